#pragma once
// How a data set is drawn as a curve: the 178-byte layout kept with every data set and
// written raw with it into projects, and its form with an owned data-label record.

#include "diagram/curve_layout_records.h"

#include <cstdint>
#include <memory>

class Curve;

// Version words of the stored layout.
enum : uint16_t {
  kLayoutVersion = 47763,
  kLayoutVersionNoSlope = 47762, // a steepest slope of 0 means 9000
  kLayoutVersionNoRef = 47761,   // lacks the colour reference record
};

class CurveLayout {
public:
  static constexpr uint32_t kSize = 178;
  static constexpr int16_t kDefaultSlope = 9000; // 1/100 degree

  int16_t symbol = -4; // > 0 symbols shown; magnitude = symbol type (4 circle)
  int16_t symbolSize = 100;
  LineStyleRecord line;
  uint16_t version = kLayoutVersion;
  BarSettings bars;
  int16_t opaque = 1;
  int16_t lineMode3D = 3; // 0 none, 1 cross, 2 longitudinal, 3 grid
  CurveColorRecord colors;
  uint8_t colorFiller[6] = {};
  ColorReferenceSettings colorRef;
  int16_t steepestSlope = kDefaultSlope;
  uint8_t filler[54] = {};

  // The sign rules; a zero density becomes 30 and a zero symbol type 4, on or off.
  void ShowLine(bool on);
  void ShowSymbols(bool on);

  // The curve's display attributes (colour record, symbol, line style, surfaces, bars,
  // colour reference bar, steepest slope); Curve::ApplyLayout is the way back.
  void TakeFromCurve(const Curve &curve);

  void Write(unsigned char *p) const;
  // The bytes as they stand, without upgrading.
  void Read(const unsigned char *p);
  // Reads a stored layout of any version and brings it to the current form; the layout of the
  // first format (its fields at other offsets) is converted into a default layout. Returns the
  // version word that was stored.
  uint16_t ReadStored(const unsigned char *p);
};

// A layout with an owned data-label record (null = none): the layout part of a data set.
class CurveLayoutX : public CurveLayout {
public:
  CurveLayoutX() = default;
  // The curve's layout, with a copy of its data-label record when it has one.
  explicit CurveLayoutX(const Curve &curve);
  CurveLayoutX(const CurveLayoutX &) = delete;
  CurveLayoutX &operator=(const CurveLayoutX &) = delete;
  ~CurveLayoutX() = default;

  CurveLayout &Layout() { return *this; }
  const CurveLayout &Layout() const { return *this; }
  const DataLabelSettings *DataLabels() const { return labels.get(); }
  DataLabelSettings *DataLabels() { return labels.get(); }

  // The 178 bytes of other, then its data-label record (or none) as by SetDataLabels.
  void Assign(const CurveLayoutX &other);
  // A given record is copied (a default one is made first when there is none); null switches
  // an existing record off and keeps it.
  void SetDataLabels(const DataLabelSettings *record);
  // Makes a default record when switching on without one; then the sign rule.
  void EnableDataLabels(bool on);
  bool HasDataLabels() const { return labels && labels->interval > 0; }
  void FreeDataLabels() { labels.reset(); }

private:
  std::unique_ptr<DataLabelSettings> labels;
};
