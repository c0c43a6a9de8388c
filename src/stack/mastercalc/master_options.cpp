/*
 * Holds the window-free logic of the master dialogs. A source's file kind or format word becomes
 * capability bits; the RAW options travel from the decoding settings through MasterRawOptions to
 * the check boxes and back, and AppendRawOptionsText describes those the capabilities admit. The
 * option records are function statics handed out by reference, so a change made by one caller is
 * seen by the next. The rest are small calculations on temperature, weight, tiles and names.
 */
#include "stack/mastercalc/master_options.h"

#include "image/decode/decode_settings.h"
#include "image/surface/tile_iter.h"
#include "image/calib/temperature_scaling.h"

#include <cmath>

namespace {

// File kinds of the plain file lists that decide the RAW options.
constexpr int kKindUnknownBinary = 1; // camera raw files among them
constexpr int kKindMlv = 71;

// Format codes of the camera-raw and video readers.
constexpr int32_t kFormatCameraRaw = 17;
constexpr int32_t kFormatMlv = 21;
constexpr int32_t kRawFlags = 0x40 | 0x10;

} // namespace

uint32_t SourceCapsOfFileKind(int fileKind, bool empty) {
  if (empty)
    return 0;
  if (fileKind == kKindMlv)
    return CapRawSource | CapAutoBlack | CapRawData | CapAutoSaturation;
  if (fileKind == kKindUnknownBinary)
    return CapRawSource | CapAutoBlack | CapRawData | CapAutoSaturation | CapWhiteBalance;
  return CapRawSource | CapRawData | CapBias16;
}

uint32_t SourceCapsOfFormat(int32_t format, bool rawData, bool whiteBalanceSwitchOff) {
  const int32_t code = format & 0xFF;
  const bool rawFlags = (format & kRawFlags) != 0;
  // Codes 17 (0x11) and 21 (0x15) contain bit 0x10 of kRawFlags themselves, so rawFlags is true
  // for both readers; the bias case below must therefore exclude rawReader.
  const bool rawReader = code == kFormatCameraRaw || code == kFormatMlv;
  uint32_t caps = 0;
  if (rawFlags || rawReader || code == 2)
    caps |= CapRawSource;
  if (rawReader)
    caps |= CapAutoBlack | CapAutoSaturation;
  if (code == kFormatCameraRaw && !whiteBalanceSwitchOff)
    caps |= CapWhiteBalance;
  if (rawData)
    caps |= CapRawData;
  if (rawFlags && !rawReader)
    caps |= CapBias16;
  return caps;
}

MasterRawOptions MasterRawOptions::Of(const DecodeSettings *s) {
  MasterRawOptions r;
  if (!s)
    return r;
  r.gain = s->levelGain;
  r.offset = s->zeroOffset;
  r.bias = s->rawBlack;
  r.flags = s->rawOptions;
  r.choice = static_cast<int16_t>(s->decodingChoice);
  return r;
}

void MasterRawOptions::WriteTo(DecodeSettings &s) const {
  s.levelGain = gain;
  s.zeroOffset = offset;
  s.rawBlack = bias;
  s.rawOptions = flags;
  s.decodingChoice = static_cast<uint16_t>(choice);
}

// Bit base + 2 is left free because the dialogs use it otherwise: with FlatRawBase 11 the boxes
// are bits 11, 12 and 14, and 13 is FlatRadial; with DarkRawBase 4, bit 6 is DarkRawResult.
uint32_t MasterRawOptions::Bits(int base) const {
  uint32_t bits = 0;
  if (WhiteBalance())
    bits |= 1u << base;
  if (AutoBlack())
    bits |= 1u << (base + 1);
  if (AutoSaturation())
    bits |= 1u << (base + 3);
  return bits;
}

void MasterRawOptions::TakeBits(uint32_t bits, int base) {
  flags = static_cast<uint16_t>((bits & (1u << base)) ? flags & ~MrWhiteBalanceOff
                                                      : flags | MrWhiteBalanceOff);
  // The black mode is a two-bit field, not a switch. A ticked box clears it only when it says
  // MrNoAutoBlack, so that another mode such as 0x40 survives a pass through the dialog.
  if (bits & (1u << (base + 1))) {
    if ((flags & MrBlackModeMask) == MrNoAutoBlack)
      flags = static_cast<uint16_t>(flags & ~MrBlackModeMask);
  } else {
    flags = static_cast<uint16_t>((flags & ~MrBlackModeMask) | MrNoAutoBlack);
  }
  flags = static_cast<uint16_t>((bits & (1u << (base + 3))) ? flags & ~MrNoAutoSaturation
                                                            : flags | MrNoAutoSaturation);
}

void AppendRawOptionsText(NewStr &text, bool rawResult, uint32_t caps,
                          const MasterRawOptions &raw) {
  if (rawResult)
    text.AppendFormat("%s", " RAW");
  int items = 0;
  // The first entry opens the bracket and later ones are joined, as in " (auto-black&white,
  // gain=2)". Both lambdas count in items, which also decides whether a closing bracket is due.
  const auto item = [&](const char *format) {
    text.AppendFormat(format, items == 0 ? " (auto-" : "&");
    ++items;
  };
  if ((caps & CapAutoBlack) && raw.AutoBlack())
    item("%sblack");
  if ((caps & CapAutoSaturation) && raw.AutoSaturation())
    item("%ssaturation");
  if ((caps & CapWhiteBalance) && raw.WhiteBalance())
    item("%swhite");
  const auto lead = [&] {
    text.AppendFormat("%s", items == 0 ? " (auto-" : ", ");
    ++items;
  };
  if ((caps & CapRawSource) && raw.gain != 1.0) {
    lead();
    text.AppendFormat("gain=%.3g", raw.gain);
  }
  if (caps & CapRawSource) {
    if (caps & CapBias16) {
      if (raw.bias != 0) {
        lead();
        text.AppendFormat("bias=%d", raw.bias);
      }
    } else if (raw.offset != 0) {
      lead();
      // The field shows the offset negated.
      text.AppendFormat("offset=%.3g", -raw.offset);
    }
  }
  if (items > 0)
    text.AppendFormat("%s", ")");
}

FlatMasterOptions &FlatOptionRecord() {
  static FlatMasterOptions record;
  return record;
}

DarkMasterOptions &DarkOptionRecord() {
  static DarkMasterOptions record;
  return record;
}

HotMasterOptions &HotOptionRecord() {
  static HotMasterOptions record;
  return record;
}

int &RawComputationChoice() {
  static int choice = -1;
  return choice;
}

// k must be set before the first Add and then stay, as the terms are summed relative to it. With k
// = 6, temperatures 20 and 26 give 1 + 2 = 3, and Mean answers 6 * log2(1.5) + 20, about 23.5:
// warmer frames weigh more than in a plain mean.
void TemperatureAverage::Add(double t) {
  if (!TemperatureKnown(t))
    return;
  if (count == 0) {
    first = t;
    sum = 1.0;
  } else if (k > 0) {
    sum += std::exp2((t - first) / k);
  }
  ++count;
}

double TemperatureAverage::Mean() const {
  // Without a coefficient the frames cannot be averaged: the temperature stays unknown.
  if (count == 0 || !(k > 0))
    return kUnknownTemperature;
  return k * std::log2(sum / count) + first;
}

// 20 degrees give 294 * 64 = 18816, stored as -18816. The clamp takes effect above 238 degrees,
// where the code would leave 16 bits.
int16_t StoredDarkTemperatureCode(double teff) {
  const double product = std::trunc((teff + 274.0) * 64.0);
  const double code = product > 0 ? -product : product;
  return static_cast<int16_t>(code < -32768 ? -32768 : code);
}

// The constant is just under one half, so 2.5 becomes 2 and 2.6 becomes 3. The clamps keep the
// cast within 32 bits.
int32_t StoredMasterWeight(double p) {
  const double w = std::floor(p + 0.49999971);
  return w >= 2147483647.0 ? 2147483647 : w <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(w);
}

bool PolynomialTilesFit(int32_t order, int32_t tileWidth, int32_t w, int32_t h) {
  if (order <= 0 || tileWidth <= 0)
    return true;
  for (const int32_t n : {w, h}) {
    TileAxis a;
    a.Adjust(tileWidth, n);
    // The overlap is taken off both sides: size 20 with overlap 4 leaves 12, so order 11 fits and
    // order 12 does not.
    if (order >= a.size - 2 * a.overlap)
      return false;
  }
  return true;
}

char ChannelLetter(int channel) { return channel >= 0 && channel < 3 ? "RGB"[channel] : '?'; }

const char *FlatPatternName(int code) {
  static const char *const names[] = {"GB/RG", "BG/GR", "RG/GB", "GR/BG"};
  // The mask keeps the index inside the table for codes beyond 3 too.
  return names[code & 3];
}
