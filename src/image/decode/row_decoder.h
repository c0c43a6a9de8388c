#pragma once
// Turns rows of a Bayer mosaic into RGB pixels one column at a time, through a
// window of three rows (previous, current, next) with a pad element on either
// side, applying the calibration of a correction iterator, a level factor and
// two colour factors while the rows are read. Every working image carries one:
// it also keeps the sub-pixel coverage statistics of Bayer accumulation without
// interpolation, from which per-cell colour vectors are formed.

#include "base/array/arr_iter.h"
#include "image/pixels/hires_pixel.h"
#include "image/pixels/image_iters.h"

#include <cstdint>
#include <memory>

class CorrIter;
class DecodeSettings;
class ImageFileIter;

// Bits of the mode byte.
enum : uint8_t {
  RdInputMask = 0x03, // 0 8-bit from a double, 1 16-bit word, 2 third byte, 3 i32
  RdInput8Double = 0,
  RdInput16 = 1,
  RdInputByte2 = 2,
  RdInputInt32 = 3,
  RdStreaming = 0x04, // rows are fetched from the frame on demand
  RdPlainRGB = 0x08,  // no Bayer decoding
  RdRawDisabled = 0x10,
  RdOption20 = 0x20, // kept for the stacking set-up, not read here
};

class RowDecoder {
public:
  uint8_t phaseX = 255; // 255: no pattern
  uint8_t phaseY = 0;
  int32_t *prev = nullptr; // each points one element into its row: [-1] .. [end] valid
  int32_t *cur = nullptr;
  int32_t *next = nullptr;
  std::unique_ptr<int32_t[]> block;
  uint32_t capacity = 0;
  uint32_t column = 0;
  uint32_t row = 0;
  uint32_t width = 0;
  int32_t startColumn = 0;
  uint32_t endColumn = 0;
  int32_t out0 = 0, out1 = 0, out2 = 0;
  int32_t factor0 = 0, factor1 = 0; // 16.16; factor0 0 = neutral
  uint32_t level = 256;             // 256 = 1.0
  double coverX = 0, coverY = 0, coverXY = 0;
  uint32_t coveredFrames = 0;
  uint32_t gridSize = 1;
  uint8_t cellXor = 0;
  uint32_t rowFlag = 0;
  uint8_t mode = 0;
  int8_t interpolation = 1; // > 0 bilinear, < 0 simple, 0 none
  uint8_t signedOutput = 0;
  ImageFileIter *stream = nullptr; // the frame of a streaming source

  RowDecoder() = default;
  RowDecoder(const RowDecoder &) = delete;
  RowDecoder &operator=(const RowDecoder &) = delete;

  // ---- set-up ----
  // The decoder as the decoding settings describe it (none: plain RGB): Bayer phase from the
  // pattern, turned for an odd first row and re-based on the crop offset; colour balance;
  // 16-bit input for value scale 1; no interpolation without the settings' option 0x20.
  // Defined with the frame preparation.
  void Init(const DecodeSettings *settings, int32_t cropX, int32_t cropY, bool oddRow);
  void SetSimpleMode(bool on) { SetRawInputDisabled(on); }
  void ResetLevels();
  void SetPhase(int32_t code); // Bayer code 0..3, anything else = none
  void SetBayerInput(bool bayer);
  void SetRawInputDisabled(bool on);
  void SetOption20(bool on);
  bool SetColorScale(const DecodeSettings *settings);
  bool SetColorFactors(double a, double b);
  void SetCellXor(const croppedI &crop);
  void SetInputKind(ImageFileIter &frame);
  int32_t ModeWord() const;
  void SetModeWord(int32_t word);
  void ReserveRows(uint32_t n);

  // ---- decoding ----
  void Start(Arr2DIter &frame, CorrIter *corr);
  void StartAt(Arr2DIter &frame, CorrIter *corr, int32_t firstRow, int32_t firstColumn,
               int32_t count);
  bool NextRow(Arr2DIter &frame, CorrIter *corr);
  void DecodePixel();
  void ClampOutputs();
  void DecodeRow16(Arr2DIter &target);
  void DecodeRowRGB16(Arr2DIter &target);
  void DecodeRowSigned16(Arr2DIter &target);
  void DecodeRowHiRes(Arr2DIter &target);

  // Channel of the photosite at column x of the current row: 0, 1 (green), 2.
  int SiteChannel(uint32_t x) const {
    if (((x + phaseX) & 1u) == rowFlag)
      return 1;
    return rowFlag ? 0 : 2;
  }

  // ---- colour and statistics ----
  bool ChannelFactors(double x, double out[3]) const;
  int ColorVectors(double out[4][3], double x) const;
  bool CellColorVectors(double out[4][3], double x) const;
  void AddCoverage(double dx, double dy);
  int CoverageEvenness(int *percent) const;
  void ClearStatistics() { coverX = coverY = coverXY = 0, coveredFrames = 0; }

private:
  void ReadRow(int32_t *dst, Arr2DIter &frame, CorrIter *corr, int32_t frameRow);
  void FillBorderRow(int32_t *target);
  bool HasBayer() const { return phaseX != 255 && !(mode & RdPlainRGB); }
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
};

// How a decoder decodes (mode, phase, interpolation, colour factors; not the level), taken from
// one decoder for another that decodes on another thread.
struct RowDecoderSetup {
  uint8_t mode = 0, phaseX = 255, phaseY = 0;
  int8_t interpolation = 1;
  int32_t factor0 = 0, factor1 = 0;

  RowDecoderSetup() = default;
  explicit RowDecoderSetup(const RowDecoder &d)
      : mode(d.mode), phaseX(d.phaseX), phaseY(d.phaseY), interpolation(d.interpolation),
        factor0(d.factor0), factor1(d.factor1) {}
  void Apply(RowDecoder &d) const {
    d.mode = mode, d.phaseX = phaseX, d.phaseY = phaseY, d.interpolation = interpolation;
    d.factor0 = factor0, d.factor1 = factor1;
  }
  bool operator==(const RowDecoderSetup &) const = default;
};

// Walks one Bayer sub-lattice (every second column and row) of a working
// image's pixels; serves the pixel-map searches.
class HiResBayerIter : public HiResIter {
public:
  uint8_t phaseX = 255;
  uint8_t phaseY = 255;
  HiResPixel *pixels = nullptr;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  int64_t stride0 = 0, stride1 = 0;
  int32_t xParity = 0, yParity = 0, channel = 0;

  HiResBayerIter(const HiResBuffer &image, int32_t pattern);
  virtual ~HiResBayerIter() = default;
  void SelectCell(int n);
  // Full-image x (axis 0) or y (axis 1) of the current photosite.
  virtual int32_t SitePosition(int axis) const;
  virtual void Init(char *first, uint32_t w, uint32_t h, int64_t step0, int64_t step1);
};
