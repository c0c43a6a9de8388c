#pragma once
// The fixed binary records that carry a curve's display settings between curves, dialogs,
// data sets and files. Each record keeps its fields typed in memory and is written and read
// field by field, little-endian and packed, at the sizes below. Zero fillers are kept as read,
// so a record read from a file is written back byte for byte.

#include <cstdint>

// -5: no colour of its own; whoever draws uses its default.
constexpr int32_t kNoOwnColour = -5;

struct LineStyleRecord {
  static constexpr uint32_t kSize = 8;
  int16_t pattern = -1111;   // > 0 dashed with this pattern code
  int16_t density = 30;      // > 0 line shown; magnitude = pattern density
  int16_t width = 100;       // percent
  int16_t interpolation = 0; // 0 straight, 1 cubic splines, n >= 2 B-splines of degree n

  void Write(unsigned char *p) const;
  void Read(const unsigned char *p);
};

struct BarSettings {
  static constexpr uint32_t kSize = 24;
  double width = 0.01; // fraction of the data width
  double base = 0;     // data units
  int16_t drawn = 0;
  int16_t depth = 100; // percent (3-D)
  uint8_t filler[4] = {};

  void Write(unsigned char *p) const;
  void Read(const unsigned char *p);
};

// Colour-coding targets, logical bits.
enum : int16_t {
  CodeLines = 1,
  CodeAreas = 2,
  CodeSymbols = 4,
  CodeBars = 8,
};

struct CurveColorRecord {
  static constexpr uint32_t kSize = 38;
  int16_t colorIndex = 1; // 1-based palette index
  int16_t marker = -1;    // -1: colorIndex holds the colour; anything else means colour 2
  int32_t lowerLines = 0x0000C0;
  int32_t border = 0;
  int32_t upperSide = 0xA00000;
  int32_t lowerSide = kNoOwnColour;
  int32_t scaleLow = 0xFF0080;
  int32_t scaleHigh = 0xFF00C0;
  int16_t targets = 0; // logical bits
  int16_t source = 0;
  int16_t hueTurns = -1;
  int16_t emphasis = 70; // percent
  int16_t lighting = 0;  // percent

  void Write(unsigned char *p) const;
  void Read(const unsigned char *p);
};

// Flags of the colour reference bar.
enum : uint32_t {
  RefShown = 1,
  RefFrame = 2,
  RefLabelled = 4,
};

struct ColorReferenceSettings {
  static constexpr uint32_t kSize = 36;
  double x = 1.0;     // fraction of the data width
  double depth = 1.0; // 3-D
  double y = 0;       // fraction of the data height
  int16_t width = 100;
  int16_t height = 100; // percent
  int16_t filler = 0;
  int16_t fields = 128;
  uint32_t flags = RefShown | RefFrame | RefLabelled;

  void Write(unsigned char *p) const;
  void Read(const unsigned char *p);
};

// Room of the label formats, terminator included.
constexpr uint32_t kLabelFormatRoom = 64;

struct DataLabelSettings {
  static constexpr uint32_t kSize = 108;
  int32_t interval = -1; // every n-th point; > 0 on, <= 0 off
  int16_t angle = 30;    // degrees; negative: relative to the curve, stored as angle - 360
  int16_t size = 100;    // percent
  uint16_t align = 0x40; // bits 0-1 horizontal, 5 below, 6 middle, 7 above
  int16_t curveColor = -1;
  char format[kLabelFormatRoom] = " %!";
  uint8_t filler[32] = {};

  // The sign rule on the interval; switching on 0 gives 1.
  void Show(bool on);
  void Write(unsigned char *p) const;
  void Read(const unsigned char *p);
};

struct ContourSettings {
  static constexpr uint32_t kSize = 454;
  static constexpr int kLevels = 20;
  // Plane p (0, 1, 2): bit 5p on, 5p+1 areas, 5p+2 labelled, 5p+3 above the curve,
  // 5p+4 colour steps.
  uint16_t planes = 0x2001;
  int16_t interpolation = 3;
  char format[kLabelFormatRoom] = " %!";
  int16_t colorMode = 1; // 0 curve colours, 1 colour coding, 2 own colour
  int16_t legacyOwnColor = 1;
  int16_t legacyBoundary = 1;
  int16_t levelMode = 1; // 0, 1 like the Z axis; 2 discrete; 3 discrete, incremental
  int16_t levelCount = 2;
  int16_t labelDirection = 1; // 0..7: E, NE, N, NW, W, SW, S, SE
  int16_t labelAsContour = 1;
  int16_t labelSize = 100;
  int16_t labelAngle = 0;
  int32_t ownColor = 0xFF8080;
  int32_t boundary = 0; // -5 none
  uint8_t filler1[56] = {};
  double planeZ1 = 0; // fractions of the Z axis
  double planeZ2 = 1.0;
  uint8_t filler2[128] = {};
  double levels[kLevels] = {};

  // The planes of mask that are on: which 1 those drawn before the curve, 2 those drawn
  // above it, 3 all, 0 none. 0 for a null record.
  static uint32_t ActivePlanes(const ContourSettings *record, uint32_t mask, int which);
  // Z of projection plane 1 when plane 1 is the only one of mask, else that of plane 2.
  static double PlaneZ(const ContourSettings &record, uint32_t mask);

  void Write(unsigned char *p) const;
  void Read(const unsigned char *p);
};

const LineStyleRecord &DefaultLineStyle();
const BarSettings &DefaultBarSettings();
const CurveColorRecord &DefaultColorRecord();
const ColorReferenceSettings &DefaultColorReference();
const DataLabelSettings &DefaultDataLabels();
const ContourSettings &DefaultContourSettings();

// The sign rule of the switch fields: the magnitude kept, positive = on; switching on 0 takes
// the default magnitude.
int16_t SwitchedI16(int16_t value, bool on, int16_t defaultMagnitude);
int32_t SwitchedI32(int32_t value, bool on, int32_t defaultMagnitude);
