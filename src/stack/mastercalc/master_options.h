#pragma once
// The choices of a master computation that do not need a window: the program-wide option
// records of the flat, dark and hot-pixel dialogs, the RAW options of a run and the capability
// bits of its source, the options text, the mean sensor temperature of the frames, the stored
// weight and the tile check of the polynomial flat smoothing.

#include "base/text/new_str.h"

#include <cstdint>

class DecodeSettings;

// What a source offers to the RAW options of the dialogs.
enum MasterSourceCaps : uint32_t {
  CapRawSource = 0x01,
  CapAutoBlack = 0x02,
  CapRawData = 0x04, // the window's current image holds undecoded raw data
  CapAutoSaturation = 0x08,
  CapWhiteBalance = 0x10,
  CapBias16 = 0x20, // the offset field is a 16-bit bias
};

// A plain file list, by the FileKind of its first file (0: empty list).
uint32_t SourceCapsOfFileKind(int fileKind, bool empty);
// The window's own list or image, by its format word.
uint32_t SourceCapsOfFormat(int32_t format, bool rawData, bool whiteBalanceSwitchOff);

// Bits of the RAW flags of a run (the decoding settings' raw options).
enum : uint16_t {
  MrWhiteBalanceOff = 0x04,
  MrNoAutoSaturation = 0x10,
  MrNoAutoBlack = 0x20,
  MrBlackModeMask = 0x60,
};

struct MasterRawOptions {
  double gain = 1.0;
  double offset = 0.0;
  int32_t bias = 0; // 16-bit scale
  uint16_t flags = 0;
  int16_t choice = 0;

  // The raw part of the settings (gain 1.0 without settings).
  static MasterRawOptions Of(const DecodeSettings *settings);
  void WriteTo(DecodeSettings &settings) const;

  bool WhiteBalance() const { return !(flags & MrWhiteBalanceOff); }
  bool AutoBlack() const { return (flags & MrBlackModeMask) != MrNoAutoBlack; }
  bool AutoSaturation() const { return !(flags & MrNoAutoSaturation); }
  // The check boxes at base bit s: s white balance, s + 1 black, s + 3 saturation.
  uint32_t Bits(int base) const;
  void TakeBits(uint32_t bits, int base);
};

// The RAW part of the options text: " RAW" for a raw result, then " (auto-...)" with the
// automatic items that are on and offered, the gain and the offset or bias.
void AppendRawOptionsText(NewStr &text, bool rawResult, uint32_t caps, const MasterRawOptions &raw);

// The option records of the three dialogs: kept for the run of the program.
enum : uint32_t {
  FlatRed = 1u << 0,
  FlatGreen = 1u << 1,
  FlatBlue = 1u << 2,
  FlatSubtractDark = 1u << 3,
  FlatDebayer = 1u << 4,
  FlatMonochrome = 1u << 5,
  FlatMedian = 1u << 6,
  FlatMean = 1u << 7,
  FlatRemovePixels = 1u << 8,
  FlatSelected = 1u << 10,
  FlatRawBase = 11,
  FlatRadial = 1u << 13,
  FlatEqualise = 1u << 15,
  FlatProportional = 1u << 16,
  FlatBadPixelsNow = 1u << 17,
};
enum : uint32_t {
  DarkCutOut = 1u << 0,
  DarkSelected = 1u << 1,
  DarkRelative = 1u << 2,
  DarkFillGaps = 1u << 3,
  DarkRawBase = 4,
  DarkRawResult = 1u << 6,
  DarkBadPixelsNow = 1u << 8,
};
enum : uint32_t {
  HotSelected = 1u << 0,
  HotMerge = 1u << 1,
  HotMedian = 1u << 2,
  HotMean = 1u << 3,
  HotSubtractDark = 1u << 4,
  HotRawBase = 5,
  HotRawResult = 1u << 7,
  HotBadPixelsNow = 1u << 9,
};

struct FlatMasterOptions {
  uint32_t bits = FlatRed | FlatGreen | FlatEqualise | FlatProportional;
  int16_t pattern = 2;
  int32_t medianRadius = 5;
  int32_t medianCount = 0;
  int32_t meanRadius = 5;
  int32_t polyOrder = 0;
  int32_t tileWidth = 0;
  double lowLimit = 10.0;
  double highLimit = 255.9961;
};

struct DarkMasterOptions {
  uint32_t bits = DarkFillGaps;
  double limit[3] = {255.996, 255.996, 255.996};
  double meanLimit = 255.996;
  double percent = 90;
  double fixedLevel = 0;
};

struct HotMasterOptions {
  uint32_t bits = HotMedian | HotSubtractDark;
  double threshold = 1.0;
  double saturation = 256.0;
  int32_t radius = 1;
};

FlatMasterOptions &FlatOptionRecord();
DarkMasterOptions &DarkOptionRecord();
HotMasterOptions &HotOptionRecord();
// The RAW computation choice shared by the dark and hot-pixel dialogs (-1 until answered).
int &RawComputationChoice();

// The mean sensor temperature of the frames of a run, for a dark signal that doubles every k
// degrees: the first known temperature T1 and the mean of 2^((T - T1) / k).
struct TemperatureAverage {
  double k = 0;
  int32_t count = 0;
  double first = 0;
  double sum = 0;

  void Add(double t);
  // -274 when no frame had a temperature (or the coefficient is unknown).
  double Mean() const;
};

// The dark temperature code of the decoding settings for a mean temperature: the negated
// (inactive) code.
int16_t StoredDarkTemperatureCode(double teff);

// The weight a master stores for P frames.
int32_t StoredMasterWeight(double p);

// Whether the tiles of the polynomial flat smoothing leave an inner size above the order on
// both axes of a w x h image.
bool PolynomialTilesFit(int32_t order, int32_t tileWidth, int32_t w, int32_t h);

// The letter of a channel of the channel mask (R, G, B).
char ChannelLetter(int channel);
// The Bayer pattern name of a code 0..3 ("GB/RG", "BG/GR", "RG/GB", "GR/BG").
const char *FlatPatternName(int code);
