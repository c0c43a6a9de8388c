#pragma once
// The stars found in one colour plane of an image, with the detection settings that produced
// them: the search, the list operations (copy, sort, statistics and their texts, distortion,
// sub-field) and the conversion to and from the command language's star tables.

#include "align/stars/star_detect_settings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Arry;
class ChannelImage;
class NewStr;
struct PolyTransform;
struct SubField;
struct AlignSettings;

// One star.
struct StarRec {
  double peak = 0; // above the background; /65535 in normal mode, 16-bit units in raw mode
  double fwhm = 0; // full-resolution pixels
  double eccentricity = 0;
  double angle = 0;   // long axis, radians
  double quality = 0; // fit quality (0 without fit)
  double x = 0;       // normal mode: from the image centre; raw mode: absolute
  double y = 0;
  double sortKey = 0; // −peak
};

// Per axis: during a search the plane's offset (first) and sampling factor (second); after
// SetSubField the sub-field's first pixel and its end (exclusive), absolute.
struct StarListAxis {
  int32_t first = 0;
  int32_t second = 1;
  float half = 0;
};

class StarList {
public:
  // Flags of Search and Detect.
  enum : int { SearchRaw = 1 };
  // Columns of a star table.
  static constexpr int kTableColumns = 17;

  static const StarDetectSettings Defaults;

  StarList() = default;
  StarList(const StarList &other) { *this = other; }
  StarList &operator=(const StarList &other);

  StarDetectSettings header = Defaults;
  int32_t subCount = -1;
  double meanFwhm = 0;
  double meanEccentricity = 0;
  double meanAngle = 0;
  double deformation = 0;
  double drift = 0;
  double minX = 1e22, minY = 1e22, maxX = -1e22, maxY = -1e22;
  StarListAxis axis[2];

  // Stars held: 0 without array whatever the stored count.
  int32_t Count() const { return hasArray ? count : 0; }
  int32_t StoredCount() const { return count; }
  int32_t Capacity() const { return capacity; }
  bool HasArray() const { return hasArray; }
  StarRec &operator[](int32_t i) { return records[i]; }
  const StarRec &operator[](int32_t i) const { return records[i]; }

  // One plane of a dRGB16 image by the header's planes; formatWord bit 4 raw Bayer data with
  // the phase in bits 5-6; crop (may be null) selects a part of the image.
  int Detect(const Arry &image, int32_t formatWord, const SubField *crop, int flags);
  // The same over a grey plane (w x h samples, rows contiguous) as over the dRGB16 image of
  // three equal channels it stands for.
  int DetectGrey(const uint16_t *samples, int32_t w, int32_t h, int32_t formatWord,
                 const SubField *crop, int flags);
  int Search(const ChannelImage &plane, int flags);
  // Re-measures every star in another plane; returns the successful Gaussian fits.
  int Remeasure(const ChannelImage &plane, int flags);

  void Allocate(int32_t n);
  void Clear(); // the stored count stays
  void SetStars(std::vector<StarRec> stars, int32_t n, int32_t capacity);
  bool Append(const StarRec &star);
  void SortByPeak();

  int ComputeStats(bool withDrift);
  void AppendStats(NewStr &text, bool longForm) const;

  bool ApplyDistortion(const PolyTransform &transform);
  bool ApplyDistortionBlock(const Arry *block);

  int SetSubField(const SubField *subField);
  bool GetSubField(SubField &out) const;
  bool HasSubField() const { return subCount >= 0; }
  bool InSubField(const StarRec &s) const;
  StarRec *PrevInSubField(int32_t &position);

  int FromTable(const Arry &table, int planeMask);
  void ToTable(Arry &table, int plane) const;

  // Matches this (frame) list against the master; null on success, else the matcher's text.
  const char *MatchToMaster(StarList &master, AlignSettings &settings);

private:
  // Search over the plane extract(plane) fills (true on success), with a pooled buffer of samples.
  template <class ExtractFn> int DetectIn(std::size_t samples, ExtractFn &&extract, int flags);
  std::vector<StarRec> records;
  int32_t count = 0;
  int32_t capacity = 0;
  bool hasArray = false;
};
