#pragma once
// The file-format, decoding and display settings of an image window. The first 252 bytes are a
// stored record (xdf entry type 39, image-edit files and clipboard data); behind them the
// settings hold the gradation curve. Fields are listed in record order with their byte offsets.
// The display filters' fields sit in slots older records left unused; the defaults switch no
// filter on.

#include "base/array/dset_views.h"

#include <cstdint>

class Arry;
class NewStr;
class xdfile;

// The part of the settings that the image readers use; each load context keeps its own copy.
struct DecodingBlock {
  double levelGain = 1.0;      // settings offset 96
  double zeroOffset = 0.0;     // 104
  int32_t rawBlack = 0;        // 132
  uint16_t rawOptions = 0;     // 112
  uint16_t decodingChoice = 0; // 114
};

// Bits of the option flags (offset 82).
enum : uint16_t {
  DsOptModeFlag20 = 0x0020,
  DsOptModeFlag40 = 0x0040, // the row decoder applies the debayer colour balance
  DsOptApplyDark = 0x0080,
  DsOptApplyFlat = 0x0200,
  DsOptKeepNegative = 0x0800,
  DsOptPatternOverrides = 0x8000, // the settings' Bayer pattern wins over the file's
};

// Bits of the decoding-mode word (offset 84).
enum : uint16_t {
  DsModeMask = 0x0007,
  DsModeBayer = 0x0010,
  DsModePatternShift = 5,
  DsModePatternMask = 0x0060,
  DsModeOddRow = 0x0100,
};

// Bits of the raw options (offset 112).
enum : uint16_t {
  DsRawNoOverflowReport = 0x01,
  DsRawSigned16 = 0x02,
  DsRawEqualGains = 0x04,
  DsRawSubtractDark = 0x08,
  DsRawFullRange = 0x10,
  DsRawBlackModeMask = 0x60,
  DsRawMonochrome = 0x80,
  DsRawNoFlatPedestal = 0x100, // the raw offset is not kept as a pedestal by the flat
};

// Gradation types (offset 120).
enum : int16_t {
  GradGamma = 0,
  GradLinear = 1,
  GradAsinh = 2,
  GradFreeLinear = 3,
  GradFreeSpline = 4,
  GradMidtone = 5,
};

class DecodeSettings {
public:
  static constexpr uint32_t RecordSize = 252;
  static constexpr int16_t CurrentVersion = 6;
  static constexpr uint32_t DisplayStateSize = 98;

  uint64_t display0 = 0;                 // 0: image window display parameter
  double gamma = 1.0;                    // 8
  double baseGain = 1.0;                 // 16
  double channelGain[2] = {1, 1};        // 24, 32: factors of colour indices 0 and 1
  double redBlueMinimum = 1.0;           // 40: limit of the colour-fringe filter, 0..1
  double debayerBalance[2] = {0.8, 0.7}; // 48, 56: colour factors of the row decoder (0x40)
  int32_t rangeLow = 0;                  // 64
  int32_t rangeHigh = 65535;             // 68
  int16_t baseOffset = 0;                // 72
  int16_t offsetDelta[2] = {0, 0};       // 74, 76
  uint16_t noiseThreshold = 0;           // 78: wavelet filter threshold (low byte); 0 = off
  uint16_t displayFlags = 0x001D;        // 80
  uint16_t options = 0x083C;             // 82
  uint16_t decodeMode = 0;               // 84
  int16_t fringeSuppression = 0;         // 86: colour-fringe strength x 10000; 0 = off
  uint16_t histogramOptions = 0;         // 88: bit 1 only the total histogram
  int16_t version = CurrentVersion;      // 90
  int32_t displayPercent = 0;            // 92
  double levelGain = 1.0;                // 96
  double zeroOffset = 0.0;               // 104
  uint16_t rawOptions = 8;               // 112
  uint16_t decodingChoice = 0;           // 114
  uint16_t reserved116 = 0;              // 116
  uint8_t curveFlags = 0;                // 118: bit 0 a gradation curve follows the record
  uint8_t reserved119 = 0;               // 119
  int16_t gradationType = GradAsinh;     // 120
  uint16_t edgeCompression = 1;          // 122: 1..1000; 0 in older records counts as 1
  uint16_t display124 = 46720;           // 124
  uint16_t display126 = 46720;           // 126
  uint16_t display128 = 1280;            // 128
  uint16_t display130 = 0xC000;          // 130
  int32_t rawBlack = 0;                  // 132
  // Calibration of the image window (136..153), then its display state.
  double darkScale = 1.0;           // 136: "Skalierung" of the master dark, 1.0 as recorded
  int16_t darkTempCode = 0;         // 144: (T + 274) x 64; positive active, negative inactive
  int16_t biasTempCode = 0;         // 146: the same; active = the bias is a second dark
  int16_t tempCoefficient = 0;      // 148: degrees per doubling x 256; 0 = not set
  uint16_t saturationLimit = 65535; // 150: "Hotpixel-Grenze"; darks above it are not scaled down
  uint16_t flatCutoff = 0;          // 152: "Flat-Cutoff" in 8-bit units
  unsigned char displayState[DisplayStateSize] = {}; // 154

  // The gradation curve: X the input levels, Y the output levels, both in 0..1.
  d3DSet curve;

  DecodeSettings() { curve.noZ = 1; }
  DecodeSettings(const DecodeSettings &other) : DecodeSettings() { Assign(other); }
  DecodeSettings &operator=(const DecodeSettings &other) {
    Assign(other);
    return *this;
  }

  // Copies every field and the curve.
  void Assign(const DecodeSettings &other);

  // ---- stored record (decode_settings_record.cpp) ----
  // The 252 bytes, then the curve as a data-set object when one exists.
  const char *Write(xdfile &file);
  // Reads record n of type 39 (n = -1: at the current entry), upgrading older versions.
  const char *Read(xdfile &file, int32_t n);

  // ---- levels per colour index (decode_settings.cpp) ----
  int32_t LevelOffset(int channel) const;
  // A divisor of 0 leaves the value undivided.
  int32_t LevelOffsetScaled(int channel, int32_t divisor) const;
  double LevelGain(int channel) const;
  double LevelGainScaled(int channel, double factor) const;
  // The Bayer pattern 0..3 of the mode word, plus 16 when the settings' pattern overrides the
  // one a file declares.
  int32_t BayerCodeForReaders() const;

  // ---- gradation (gradation.cpp) ----
  bool HasCurve() const;
  static bool IsFreeCurveType(int type);
  bool IsParametricType() const;
  double NeutralGamma() const;
  bool GammaActive() const;
  bool UsesFreeCurve() const;
  bool RangeIsPartial() const;
  bool IsIdentity() const;
  bool GradationText(NewStr &text) const;
  void ResetRange();
  bool SetGradationType(int type);
  void SetFreeCurveMode(int mode);
  const char *SetCurve(const Arry &x, const Arry &y, bool spline);
  bool ClearFreeCurve();
  void ResetDisplay();
  int32_t DisplayStrength(int32_t *second) const;
};

// The decoding block of the settings, or level gain 1.0 and zeros without settings.
void CopyDecodingBlock(DecodingBlock &target, const DecodeSettings *settings);
