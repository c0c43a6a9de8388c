// The curve's 1718-byte block: defaults, field-by-field serialisation and the upgrade of
// blocks read from older files.

#include "diagram/curve.h"

#include "diagram/curve_layout_bytes.h"
#include "diagram/record_text.h"

#include <cstring>

using namespace curve_layout_bytes;

namespace {
// The offsets chain without gaps: three texts of 272 bytes (two doubles and 256 characters) run
// from 20 to 836, where the legend starts; 256 bytes on comes text2 at 1092, which ends at 1348,
// the offset of swap. Changing a size here shifts everything behind it, and stored blocks would no
// longer match.
constexpr uint32_t kTextsAt = 20;
constexpr uint32_t kTextSize = 272;
constexpr uint32_t kLegendAt = 836;
constexpr uint32_t kText2At = 1092;
// Six doubles take 1400 to 1448, then six 16-bit modes run up to 1460, where polyOrder follows.
constexpr uint32_t kChannelValuesAt = 1400;
constexpr uint32_t kChannelModesAt = 1448;
} // namespace

// Puts the members that are not part of the block, and kind, into the state of a curve without
// data. Contour, label and channel objects are freed here through their owning pointers.
void Curve::InitMemory() {
  next = nullptr;
  editor = nullptr;
  contour.reset();
  dataLabels.reset();
  // Only the pointer is cleared and nothing is released, so a curve that still holds data must
  // give it up before this runs.
  data = nullptr;
  kind = 0;
  depthPosition = 0;
  currentSection = 0;
  std::memset(textRects, 0, sizeof textRects);
  for (int c = 0; c < kChannels; ++c) {
    channels[c].array.reset();
    channels[c].value = 0;
    // Even channels (0, 2, 4) start as opposite and odd ones (1, 3, 5) as off.
    channels[c].mode = (c & 1) ? ChannelOff : ChannelOpposite;
  }
}

// InitMemory comes first, so the curve ends up with kind 0 and no data whatever it held before.
void Curve::InitDefaults(int diagramType) {
  InitMemory();
  version = kVersion;
  groupMask = 1;
  SetSymbol(0, 100);
  SetLineStyle(DefaultLineStyle());
  legend[0] = 0;
  // The whole field is cleared, not just its first byte, because WriteBlock copies all 256 bytes
  // and old text behind the terminator would otherwise reach the block.
  std::memset(legend, 0, sizeof legend);
  SetDrawMode(3, true);
  SetColorRecord(DefaultColorRecord());
  SetColorReference(DefaultColorReference());
  // Has to follow SetColorReference: type 3 keeps what the default record gave, other types get
  // 1.1.
  if (diagramType != 3)
    refX = 1.1;
  SetBars(DefaultBarSettings());
  polyMode = 0;
  polyColor = -1;
  polyPattern = -1111;
  polyDensity = -20;
  polyOrder = -1;
  std::memset(text2, 0, sizeof text2);
  sectionMode = -2;
  swap = 0;
  sectionPos = 0.5;
  for (CurveText &t : texts) {
    t.x = t.y = 0.05;
    std::memset(t.text, 0, sizeof t.text);
  }
  textFlags = 0;
  reserved1388 = 0;
  reserved1390 = 0;
  steepestSlope = 9000;
  flags = 0;
  errorMode = 0;
  std::memset(reserved1664, 0, sizeof reserved1664);
}

// The caller provides kBlockSize bytes at p. Values go out one at a time because the layout is
// packed: the double at 1350, for example, lies on no 8-byte boundary, so a plain struct copy
// would not match.
void Curve::WriteBlock(unsigned char *p) const {
  PutI16(p + 0, symbol);
  PutI16(p + 2, pattern);
  PutI16(p + 4, density);
  PutI16(p + 6, interpolation);
  PutI16(p + 8, color);
  PutU16(p + 10, lineWidth);
  PutI16(p + 12, groupMask);
  PutI16(p + 14, opaque);
  PutI16(p + 16, lineMode3D);
  PutI16(p + 18, legacyLowerLines);
  for (int i = 0; i < kTexts; ++i) {
    unsigned char *t = p + kTextsAt + kTextSize * i;
    PutF64(t, texts[i].x);
    PutF64(t + 8, texts[i].y);
    std::memcpy(t + 16, texts[i].text, kTextRoom);
  }
  std::memcpy(p + kLegendAt, legend, kTextRoom);
  std::memcpy(p + kText2At, text2, kTextRoom);
  PutI16(p + 1348, swap);
  PutF64(p + 1350, sectionPos);
  PutI32(p + 1358, sectionMode);
  PutI16(p + 1362, kind);
  PutI32(p + 1364, upperSide);
  PutI32(p + 1368, lowerSide);
  PutI32(p + 1372, lowerLines);
  PutI32(p + 1376, border);
  PutF64(p + 1380, refY);
  PutI16(p + 1388, reserved1388);
  PutI32(p + 1390, reserved1390);
  PutI16(p + 1394, steepestSlope);
  PutU16(p + 1396, flags);
  PutI16(p + 1398, errorMode);
  // These are the block copies of the channel descriptors, not the live channels;
  // StoreChannelDescriptors has to fill them beforehand, or older values are written.
  for (int c = 0; c < kChannels; ++c) {
    PutF64(p + kChannelValuesAt + 8 * c, blockChannelValue[c]);
    PutI16(p + kChannelModesAt + 2 * c, blockChannelMode[c]);
  }
  PutI16(p + 1460, polyOrder);
  PutI16(p + 1462, polyMode);
  // Two separate pairs in the block: for i = 1 the display value goes to 1472 and the fit value to
  // 1488.
  for (int i = 0; i < 2; ++i) {
    PutF64(p + 1464 + 8 * i, polyDisplay[i]);
    PutF64(p + 1480 + 8 * i, polyFit[i]);
  }
  for (int i = 0; i < 11; ++i)
    PutF64(p + 1496 + 8 * i, polyCoeff[i]);
  PutI16(p + 1584, polyColor);
  PutI16(p + 1586, polyPattern);
  PutI16(p + 1588, polyDensity);
  PutI16(p + 1590, textFlags);
  PutI16(p + 1592, barsDrawn);
  PutF64(p + 1594, barWidth);
  PutF64(p + 1602, barBase);
  PutI16(p + 1610, legacyBorder);
  PutI16(p + 1612, barDepth);
  PutI16(p + 1614, legacyUpper);
  PutI16(p + 1616, legacyLower);
  // Written as held, already in stored form with its two low bits permuted; no conversion happens
  // here.
  PutU16(p + 1618, codingTargets);
  PutI16(p + 1620, hueTurns);
  PutF64(p + 1622, refX);
  PutF64(p + 1630, refDepth);
  PutI16(p + 1638, refWidth);
  PutI16(p + 1640, refLabelled);
  PutI16(p + 1642, refHeight);
  PutI16(p + 1644, refFields);
  PutI16(p + 1646, lighting);
  PutI32(p + 1648, scaleLow);
  PutI32(p + 1652, scaleHigh);
  PutI16(p + 1656, version);
  PutI16(p + 1658, symbolSize);
  PutI16(p + 1660, colorSource);
  PutI16(p + 1662, emphasis);
  // Reserved bytes are carried through unchanged, so reading and rewriting a block preserves them.
  // They end at 1714 + 4 = 1718, the block size.
  std::memcpy(p + 1664, reserved1664, sizeof reserved1664);
  std::memcpy(p + 1714, reserved1714, sizeof reserved1714);
}

// Mirrors WriteBlock offset by offset, so a change to one needs the same change in the other. Only
// block fields are filled: data, contour, labels and live channels stay as they were, even though
// kind is overwritten.
void Curve::ReadBlock(const unsigned char *p) {
  symbol = GetI16(p + 0);
  pattern = GetI16(p + 2);
  density = GetI16(p + 4);
  interpolation = GetI16(p + 6);
  color = GetI16(p + 8);
  lineWidth = GetU16(p + 10);
  groupMask = GetI16(p + 12);
  opaque = GetI16(p + 14);
  lineMode3D = GetI16(p + 16);
  legacyLowerLines = GetI16(p + 18);
  for (int i = 0; i < kTexts; ++i) {
    const unsigned char *t = p + kTextsAt + kTextSize * i;
    texts[i].x = GetF64(t);
    texts[i].y = GetF64(t + 8);
    ReadCharField(texts[i].text, t + 16, kTextRoom);
  }
  ReadCharField(legend, p + kLegendAt, kTextRoom);
  ReadCharField(text2, p + kText2At, kTextRoom);
  swap = GetI16(p + 1348);
  sectionPos = GetF64(p + 1350);
  sectionMode = GetI32(p + 1358);
  kind = GetI16(p + 1362);
  upperSide = GetI32(p + 1364);
  lowerSide = GetI32(p + 1368);
  lowerLines = GetI32(p + 1372);
  border = GetI32(p + 1376);
  refY = GetF64(p + 1380);
  reserved1388 = GetI16(p + 1388);
  reserved1390 = GetI32(p + 1390);
  steepestSlope = GetI16(p + 1394);
  flags = GetU16(p + 1396);
  errorMode = GetI16(p + 1398);
  // The live channels do not change until LoadChannelDescriptors takes these values over.
  for (int c = 0; c < kChannels; ++c) {
    blockChannelValue[c] = GetF64(p + kChannelValuesAt + 8 * c);
    blockChannelMode[c] = GetI16(p + kChannelModesAt + 2 * c);
  }
  polyOrder = GetI16(p + 1460);
  polyMode = GetI16(p + 1462);
  for (int i = 0; i < 2; ++i) {
    polyDisplay[i] = GetF64(p + 1464 + 8 * i);
    polyFit[i] = GetF64(p + 1480 + 8 * i);
  }
  for (int i = 0; i < 11; ++i)
    polyCoeff[i] = GetF64(p + 1496 + 8 * i);
  polyColor = GetI16(p + 1584);
  polyPattern = GetI16(p + 1586);
  polyDensity = GetI16(p + 1588);
  textFlags = GetI16(p + 1590);
  barsDrawn = GetI16(p + 1592);
  barWidth = GetF64(p + 1594);
  barBase = GetF64(p + 1602);
  legacyBorder = GetI16(p + 1610);
  barDepth = GetI16(p + 1612);
  legacyUpper = GetI16(p + 1614);
  legacyLower = GetI16(p + 1616);
  codingTargets = GetU16(p + 1618);
  hueTurns = GetI16(p + 1620);
  refX = GetF64(p + 1622);
  refDepth = GetF64(p + 1630);
  refWidth = GetI16(p + 1638);
  refLabelled = GetI16(p + 1640);
  refHeight = GetI16(p + 1642);
  refFields = GetI16(p + 1644);
  lighting = GetI16(p + 1646);
  scaleLow = GetI32(p + 1648);
  scaleHigh = GetI32(p + 1652);
  // The stored number is kept as read, since UpgradeBlock picks its steps by it.
  version = GetI16(p + 1656);
  symbolSize = GetI16(p + 1658);
  colorSource = GetI16(p + 1660);
  emphasis = GetI16(p + 1662);
  std::memcpy(reserved1664, p + 1664, sizeof reserved1664);
  std::memcpy(reserved1714, p + 1714, sizeof reserved1714);
}

// Works on the fields ReadBlock has just filled, replacing those that blocks of the stored version
// do not supply in usable form. A block of version 3, for instance, gets emphasis 70, refY 0 and
// steepestSlope 9000, and keeps its section settings and side colours.
void Curve::UpgradeBlock() {
  // Saved first because the next statement overwrites version, while the switch still needs the
  // stored number.
  const int16_t v = version;
  // Version 0 becomes 5, versions 1 to 4 become 6, and the rest, including negative numbers,
  // become 12. Negative numbers also enter the switch as 12 and so skip its steps.
  version = v == 0 ? 5 : (v >= 1 && v <= 4) ? 6 : kVersion;
  // Each step from its version on, falling through to the later ones.
  switch (v < 0 ? 12 : v) {
  case 0:
    // Keeps the symbol type that was read and replaces only the size passed with it.
    SetSymbol(symbol, 100);
    [[fallthrough]];
  case 1:
    swap = 0;
    sectionPos = 0.5;
    sectionMode = -2;
    [[fallthrough]];
  case 2:
    // Whatever a block up to version 2 held in these fields is discarded.
    reserved1390 = 0;
    reserved1388 = 0;
    upperSide = lowerSide = lowerLines = border = 0;
    flags = 0;
    errorMode = 0;
    [[fallthrough]];
  case 3:
    emphasis = 70;
    [[fallthrough]];
  // Versions 4 to 8 share one entry point: refY is reset, then the slope.
  case 4:
  case 5:
  case 6:
  case 7:
  case 8:
    refY = 0;
    [[fallthrough]];
  case 9:
  case 10:
    steepestSlope = 9000;
    [[fallthrough]];
  case 11:
    // Matters for version 11 only, where a nonzero slope is kept; blocks arriving from earlier
    // cases already have 9000 here.
    if (steepestSlope == 0)
      steepestSlope = 9000;
    break;
  default:
    break;
  }
  // Outside the switch, so it applies to blocks of the current version too.
  if (refFields == 0)
    refFields = 64;
}
