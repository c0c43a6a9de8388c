/*
 * Converts a curve's drawing settings between the live curve, an in-memory layout and its 178
 * stored bytes. TakeFromCurve gathers the settings, and Write and Read move them at fixed offsets
 * that must agree with each other. ReadStored goes on top of Read for stored data: it picks a path
 * by the version word and fills in what older forms lack. CurveLayoutX adds an optional label
 * record that it owns and that is not part of those bytes.
 */
#include "diagram/curve_layout.h"

#include "diagram/curve.h"
#include "diagram/curve_layout_bytes.h"

#include <cstring>

using namespace curve_layout_bytes;

namespace {
// The parts follow without gaps: 42 + 38 colour bytes + 6 filler = 86, + 36 = 122 for the slope, +
// 2 = 124, and 54 filler bytes end at 178.
constexpr uint32_t kColorOffset = 42;
constexpr uint32_t kRefOffset = 86;
constexpr uint32_t kSlopeOffset = 122;
// Scale colours of the first format's marker value.
constexpr uint32_t kFirstFormatScaleMarker = 0x123457;

// The first format: a default layout with the fields of the old one copied over.
void ConvertFirstFormat(const unsigned char *old, unsigned char *cur) {
  CurveLayout().Write(cur);
  struct Move {
    uint32_t from, to, size;
  };
  static constexpr Move moves[] = {
      {0, 0, 2},   {2, 2, 2},   {4, 4, 8},   {16, 14, 16}, {14, 30, 2}, {36, 32, 2},
      {38, 38, 2}, {40, 40, 2}, {12, 42, 2}, {42, 46, 4},  {32, 50, 4},
  };
  for (const Move &m : moves)
    std::memcpy(cur + m.to, old + m.from, m.size);
  PutU16(cur + 36, 0);
  PutI16(cur + kSlopeOffset, CurveLayout::kDefaultSlope);
  // The old colour at 42 was just copied to 46, so a marker there is replaced by 192, the default.
  // The 32-bit 0x60004 fills two fields at once: targets 4 and source 6.
  if (GetU32(old + 42) == kFirstFormatScaleMarker) {
    PutU32(cur + 62, 255);
    PutU32(cur + 66, 0x8000FF);
    PutU32(cur + 70, 0x60004);
    PutU16(cur + 74, 0);
    PutU32(cur + 46, 192);
  }
}
} // namespace

// Unlike the general sign rule, a zero takes the default magnitude also when switched off.
void CurveLayout::ShowLine(bool on) {
  line.density = SwitchedI16(line.density ? line.density : int16_t{30}, on, 30);
}

void CurveLayout::ShowSymbols(bool on) {
  symbol = SwitchedI16(symbol ? symbol : int16_t{4}, on, 4);
}

void CurveLayout::TakeFromCurve(const Curve &curve) {
  curve.GetColorRecord(colors);
  symbol = curve.symbol;
  symbolSize = curve.symbolSize;
  curve.GetLineStyle(line);
  opaque = curve.opaque;
  lineMode3D = curve.lineMode3D;
  curve.GetBars(bars);
  curve.GetColorReference(colorRef);
  steepestSlope = curve.steepestSlope;
}

void CurveLayout::Write(unsigned char *p) const {
  PutI16(p, symbol);
  PutI16(p + 2, symbolSize);
  line.Write(p + 4);
  PutU16(p + 12, version);
  bars.Write(p + 14);
  PutI16(p + 38, opaque);
  PutI16(p + 40, lineMode3D);
  colors.Write(p + kColorOffset);
  std::memcpy(p + kColorOffset + CurveColorRecord::kSize, colorFiller, sizeof colorFiller);
  colorRef.Write(p + kRefOffset);
  PutI16(p + kSlopeOffset, steepestSlope);
  std::memcpy(p + 124, filler, sizeof filler);
}

void CurveLayout::Read(const unsigned char *p) {
  symbol = GetI16(p);
  symbolSize = GetI16(p + 2);
  line.Read(p + 4);
  version = GetU16(p + 12);
  bars.Read(p + 14);
  opaque = GetI16(p + 38);
  lineMode3D = GetI16(p + 40);
  colors.Read(p + kColorOffset);
  std::memcpy(colorFiller, p + kColorOffset + CurveColorRecord::kSize, sizeof colorFiller);
  colorRef.Read(p + kRefOffset);
  steepestSlope = GetI16(p + kSlopeOffset);
  std::memcpy(filler, p + 124, sizeof filler);
}

uint16_t CurveLayout::ReadStored(const unsigned char *p) {
  const uint16_t stored = GetU16(p + 12);
  switch (stored) {
  case kLayoutVersion:
    Read(p);
    break;
  case kLayoutVersionNoRef:
    Read(p);
    // Replaces whatever Read took from the reference bytes, which have no meaning in this version.
    colorRef = DefaultColorReference();
    version = kLayoutVersion;
    break;
  case kLayoutVersionNoSlope:
    Read(p);
    break;
  // The first format has its colour index where later ones have the version word, so any unknown
  // number there selects the conversion.
  default: {
    unsigned char converted[kSize];
    ConvertFirstFormat(p, converted);
    Read(converted);
    break;
  }
  }
  // Only older layouts get the default; a current one keeps a slope of 0.
  if (stored != kLayoutVersion && steepestSlope == 0)
    steepestSlope = kDefaultSlope;
  return stored;
}

CurveLayoutX::CurveLayoutX(const Curve &curve) {
  TakeFromCurve(curve);
  if (const DataLabelSettings *curveLabels = curve.GetDataLabels()) {
    labels = std::make_unique<DataLabelSettings>();
    labels->Show(true);
    *labels = *curveLabels;
  }
}

void CurveLayoutX::Assign(const CurveLayoutX &other) {
  if (&other == this)
    return;
  // Goes through the base part because copying the whole object is deleted; the labels need their
  // own copy.
  Layout() = other.Layout();
  SetDataLabels(other.labels.get());
}

// The record is copied last, so its own interval decides whether labels end up on.
void CurveLayoutX::SetDataLabels(const DataLabelSettings *record) {
  if (!record) {
    if (labels)
      labels->Show(false);
    return;
  }
  if (!labels)
    labels = std::make_unique<DataLabelSettings>();
  labels->Show(true);
  *labels = *record;
}

void CurveLayoutX::EnableDataLabels(bool on) {
  if (on && !labels)
    labels = std::make_unique<DataLabelSettings>();
  if (labels)
    labels->Show(on);
}
