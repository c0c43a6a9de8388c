#pragma once
// Camera raw files through LibRaw. DCLibRaw opens one file, keeps the photosites undecoded where
// it can, applies the program's own level, dark and bad-pixel steps to the mosaic and then calls
// the library's single development steps itself (never its all-in-one processing), writing the
// result into the image-load context.

#include "image/raw/raw_reader_install.h"
#include "image/pixels/image_iters.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <climits>
#include <cstdint>

class ImageFileIter;

// Fixed-point scaling of one mosaic colour: min(65535, max(0, s - black) * multiplier >> shift).
struct ChannelScale {
  uint32_t multiplier = 1;
  int32_t shift = 0;
  int32_t black = 0;
};

// The odd-margin switch of the raw layer, one for the whole process (off at start). Off: odd
// top and left margins of Bayer files are moved to even ones; on: they stay as the file says.
void SetRawOddMargins(bool keepOdd);
bool RawOddMargins();

// Filters word for the origin moved by (rowShift, colShift): the new colour of (r, c) is the
// old colour of (r + rowShift, c + colShift).
uint32_t ShiftRawFilters(uint32_t filters, int32_t rowShift, int32_t colShift);
// BayerCode of an identified filters word (colour 3 folded onto 1); none for non-Bayer words.
int32_t MosaicCodeOfFilters(uint32_t filters, int32_t colors, int32_t none);
// Multiplier and shift of a scale factor with at most `bits` bits of shift.
ChannelScale ChannelScaleOf(double scale, int32_t bits, int32_t black);

class DCLibRaw : public LibRaw {
public:
  ImageFileIter *context;
  croppedI output;               // the part of the image that is delivered
  int32_t matrixApplied = 0;     // always false: the camera matrix is reported, never applied
  int32_t temperature = INT_MAX; // whole degrees Celsius; INT_MAX while unknown
  bool fastPath = false;         // the mosaic is scaled by ScaleMosaic, not by the library
  float cameraMatrix[3][4] = {};
  uint32_t savedFilters = 0;
  int32_t savedBlack = 0;
  int32_t savedWhite = 0;
  int32_t formatCode = 17; // + 128 when a dark frame was subtracted
  float savedMultipliers[4] = {1, 1, 1, 1};
  bool mosaicInWordZero = false; // ScaleMosaic left every sample of `image` in word 0
  bool interpolated = false;     // Develop ran an interpolation
  bool rotatedFuji = false;      // Develop turned a rotated Fuji sensor upright
  int32_t savedColors = 3;       // the library's colour count as identified

  explicit DCLibRaw(ImageFileIter *it);
  ~DCLibRaw() override;

  // open_file with the library's memory limit bound to the file's size, then the odd-margin
  // adjustment; a LibRaw error code (0 success).
  int OpenFile(const char *name);
  // unpack, refusing sizes that the file cannot hold; a LibRaw error code.
  int Unpack();
  // Odd margins and inset crop under the process-wide switch (between open_file and unpack).
  void AdjustOddMargins();
  void TakeTemperature();

  // ---- load steps (raw_levels.cpp) ----
  void FillZeroSamples();
  void AdjustBlackLevels();
  int32_t SubtractDarkByTemperature();
  void InterpolateBadPixels(int32_t code);

  // ---- development and output (raw_develop.cpp) ----
  int32_t Develop(int32_t method);
  void ScaleMosaic();
  void ComputeChannelScales(ChannelScale scales[4], int32_t bits = 16);
  bool OutputImage(bool array16, bool colour);
  bool OutputBinned(int32_t n, bool array16);

  // ---- description (raw_describe.cpp) ----
  void DescribeRaw(int32_t method);

  // Access for the load steps and their tests.
  libraw_internal_output_params_t &OutputParams() {
    return libraw_internal_data.internal_output_params;
  }
  uint16_t *RawBuffer() { return imgdata.rawdata.raw_image; }
  int64_t RawPitch() const {
    return imgdata.sizes.raw_pitch ? imgdata.sizes.raw_pitch / 2 : imgdata.sizes.raw_width;
  }
  // Rows and columns the per-photosite steps walk: the visible image, limited to what the
  // four-word `image` holds (rotated sensors keep it in another shape).
  int32_t WalkWidth() const {
    const libraw_image_sizes_t &S = imgdata.sizes;
    if (!imgdata.image)
      return S.width;
    return std::min<int32_t>(S.width,
                             S.iwidth << libraw_internal_data.internal_output_params.shrink);
  }
  int32_t WalkHeight() const {
    const libraw_image_sizes_t &S = imgdata.sizes;
    if (!imgdata.image)
      return S.height;
    return std::min<int32_t>(S.height,
                             S.iheight << libraw_internal_data.internal_output_params.shrink);
  }
  // Sample of visible photosite (row, col), rows from the top, from `image` (the word of its
  // colour) or the raw buffer.
  uint16_t &SampleAt(int32_t row, int32_t col) {
    if (imgdata.image) {
      const int s = libraw_internal_data.internal_output_params.shrink;
      const int word = imgdata.idata.filters ? COLOR(row, col) & 3 : 0;
      return imgdata.image[(row >> s) * imgdata.sizes.iwidth + (col >> s)][word];
    }
    return imgdata.rawdata
        .raw_image[(row + imgdata.sizes.top_margin) * RawPitch() + col + imgdata.sizes.left_margin];
  }

  // Row `row` of the visible photosites for hot loops: sample col is
  // base[col * step + word[col & 1]]. False where only SampleAt applies (non-Bayer layouts).
  bool SiteRow(int32_t row, uint16_t *&base, int32_t &step, int32_t word[2]) {
    const libraw_image_sizes_t &S = imgdata.sizes;
    if (!imgdata.image) {
      base = imgdata.rawdata.raw_image + (row + S.top_margin) * RawPitch() + S.left_margin;
      step = 1;
      word[0] = word[1] = 0;
      return true;
    }
    if (imgdata.idata.filters <= 1000 || libraw_internal_data.internal_output_params.shrink ||
        libraw_internal_data.internal_output_params.fuji_width)
      return false;
    base = &imgdata.image[static_cast<int64_t>(row) * S.iwidth][0];
    step = 4;
    word[0] = FC(row, 0);
    word[1] = FC(row, 1);
    return true;
  }

private:
  bool RestoreLibraryMovedMargins();
};

// Entry points of the image-file layer.
int CountRawImages(const char *name, int fd);
int ReadRawInfo(const char *name, int fd, ImageFileIter *it);
bool LoadRawImage(const char *name, int fd, int index, bool array16, ImageFileIter *it);


inline constexpr const char *kRawReadFailedText = "Kann RAW-Datei nicht lesen!";
