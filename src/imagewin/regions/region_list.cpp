/*
 * Edits lists of rectangular image regions kept as arrays of doubles, four values to a region: x,
 * width, y, height, with y counted from the bottom edge. Changes go through ReadRegions and
 * WriteRegions, which build a new array each time, so a one-dimensional list of four values comes
 * back two-dimensional. The table form instead measures from the top, and converting to or from it
 * needs the image's height.
 */
#include "imagewin/regions/region_list.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/regions/sub_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace regions {
namespace {

bool IsRegionArray(const Arry &a) {
  return (a.Rank() == 1 || a.Rank() == 2) && a.DimSize(0) == 4 && a.Count() > 0 && a.Data();
}

// The array's elements as doubles in memory order of the view (dimension 0 fastest).
std::vector<double> Values(const Arry &a) {
  std::vector<double> v;
  const Arry converted(a, ArrDouble, 0);
  v.reserve(converted.Count());
  Arr2DIter in;
  in.Init(&converted);
  // Takes an element before it tests for more, so callers must rule out an empty array.
  do {
    double d;
    std::memcpy(&d, in.address, 8);
    v.push_back(d);
  } while (in.Next());
  return v;
}

std::vector<Region> RegionsOf(const std::vector<double> &v) {
  std::vector<Region> r(v.size() / 4);
  for (size_t i = 0; i < r.size(); ++i)
    r[i] = {RegionValue(v[4 * i]), RegionValue(v[4 * i + 1]), RegionValue(v[4 * i + 2]),
            RegionValue(v[4 * i + 3])};
  return r;
}

Region FromArea(const SubField &a) {
  return {a.axis[0].start, static_cast<int32_t>(a.axis[0].count), a.axis[1].start,
          static_cast<int32_t>(a.axis[1].count)};
}

SubField ToArea(const Region &r) {
  SubField a;
  a.axis[0] = {r.x, static_cast<uint32_t>(r.width), 1};
  a.axis[1] = {r.y, static_cast<uint32_t>(r.height), 1};
  return a;
}

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Table form of one region: the extents limited to the image, compared as unsigned values so
// that a region starting beyond the image keeps its stored extent.
Region ToTable(const Region &r, const ImageExtent &image) {
  // With image height 100 and y 90 the rest is 10, so a height of 30 is cut to 10; with y 120 the
  // rest wraps to 4294967276 and 30 stays.
  const uint32_t hRest = static_cast<uint32_t>(image.height - r.y);
  const uint32_t wRest = static_cast<uint32_t>(image.width - r.x);
  const int32_t h = Wrap32(std::min(static_cast<uint32_t>(r.height), hRest));
  const int32_t w = Wrap32(std::min(static_cast<uint32_t>(r.width), wRest));
  // Turns the distance from the bottom into one from the top: image height 100, y 50 and h 30 give
  // 20.
  return {r.x, w, Wrap32(image.height - r.y - h), h};
}

} // namespace

// Truncates toward zero. The open bounds admit just the values whose whole part fits, and NaN
// fails the test too, so the cast is never undefined.
int32_t RegionValue(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0))
    return INT32_MIN;
  return static_cast<int32_t>(v);
}

uint32_t RegionCount(const Arry &list) {
  if (!IsRegionArray(list))
    return 0;
  return list.Rank() == 1 ? 1 : list.DimSize(1);
}

std::vector<Region> ReadRegions(const Arry &list) {
  if (!RegionCount(list))
    return {};
  return RegionsOf(Values(list));
}

// The new array is complete before it replaces the list. Elements are written in the order Values
// reads them, and an empty vector leaves an empty array.
void WriteRegions(Arry &list, const std::vector<Region> &regions) {
  if (regions.empty()) {
    list = Arry();
    return;
  }
  const uint32_t counts[2] = {4, static_cast<uint32_t>(regions.size())};
  Arry out(ArrDouble, 2, counts);
  Arr2DIter it;
  it.Init(&out);
  for (const Region &r : regions) {
    for (int32_t v : {r.x, r.width, r.y, r.height}) {
      const double d = v;
      std::memcpy(it.address, &d, 8);
      it.Next();
    }
  }
  list = std::move(out);
}

bool GetRegion(const Arry &list, uint32_t i, SubField &area) {
  if (i >= RegionCount(list))
    return false;
  area = ToArea(ReadRegions(list)[i]);
  return true;
}

bool SetRegion(Arry &list, uint32_t i, const SubField &area) {
  if (i >= RegionCount(list))
    return false;
  std::vector<Region> r = ReadRegions(list);
  r[i] = FromArea(area);
  WriteRegions(list, r);
  return true;
}

bool RemoveRegion(Arry &list, uint32_t i) {
  if (i >= RegionCount(list))
    return false;
  std::vector<Region> r = ReadRegions(list);
  r.erase(r.begin() + i);
  WriteRegions(list, r);
  return true;
}

void AddRegionToList(Arry &list, const SubField &area) {
  const Region r = FromArea(area);
  RegionList::AddRect(list, {r.x, r.width, 1}, {r.y, r.height, 1});
}

bool MergeRegions(Arry &list, const Arry &array, bool append) {
  if (!IsRegionArray(array))
    return false;
  std::vector<Region> r = append ? ReadRegions(list) : std::vector<Region>{};
  const std::vector<Region> added = RegionsOf(Values(array));
  r.insert(r.end(), added.begin(), added.end());
  WriteRegions(list, r);
  return true;
}

// The ranges are half-open: x 10 with width 5 covers 10 to 14. The sums are 64-bit so that a
// region near the int32 limit cannot overflow.
bool RegionListContains(const Arry &list, int32_t x, int32_t y) {
  for (const Region &r : ReadRegions(list))
    if (r.x <= x && x < int64_t{r.x} + r.width && r.y <= y && y < int64_t{r.y} + r.height)
      return true;
  return false;
}

bool ExportRegionTable(const Arry &list, Arry &table, const ImageExtent *image) {
  std::vector<Region> r = ReadRegions(list);
  if (r.empty())
    return false;
  // Without an image to measure against the table is a plain copy of the list.
  if (image && image->height != 0) {
    // Stored order x, width, y, height; the table reads left, top, width, height.
    for (Region &g : r) {
      const Region t = ToTable(g, *image);
      g = {t.x, t.y, t.width, t.height};
    }
  }
  WriteRegions(table, r);
  return true;
}

// Returns the index of the first added region, or -1 when the image or the table is empty; a table
// of the wrong shape throws. If extending meets only duplicates, the index equals the list's size.
int64_t ImportRegionTable(Arry &list, const Arry &table, ImageExtent image, bool extend) {
  if (image.height <= 0 || image.width <= 0 || table.Count() == 0 || !table.Data())
    return -1;
  if (table.Rank() != 2)
    throw ArryError(7, &table, table.Rank());
  if (table.DimSize(0) != 4)
    throw ArryError(4, &table, static_cast<int32_t>(table.DimSize(0)));
  const int64_t W = image.width, H = image.height;
  std::vector<Region> r = extend ? ReadRegions(list) : std::vector<Region>{};
  const int64_t first = static_cast<int64_t>(r.size());
  for (const Region &t : RegionsOf(Values(table))) {
    // t holds left, top, width, height in its x, width, y, height slots
    const int64_t left = t.x, top = t.width, width = t.y, height = t.height;
    Region g;
    const int64_t x = std::min<int64_t>(std::max<int64_t>(left, 0), W - 1);
    g.x = static_cast<int32_t>(x);
    // A negative width becomes a huge unsigned one and so takes the rest of the row: W 100, x 90
    // and width -1 give 10. A width of 0 stays 0.
    g.width = Wrap32(std::min(static_cast<uint64_t>(static_cast<uint32_t>(width)),
                              static_cast<uint64_t>(W - x)));
    // m is the height left from the top row down to the bottom edge: H 100, top 20 and height 30
    // give m 80 and y 50.
    const int64_t m = H - std::min<int64_t>(std::max<int64_t>(top, 0), H - 1);
    const int64_t h = std::min<int64_t>(std::max<int64_t>(height, 1), m);
    g.height = static_cast<int32_t>(h);
    g.y = static_cast<int32_t>(m - h);
    // Also catches repeats within the table itself, since r grows as the loop runs.
    if (extend && std::find(r.begin(), r.end(), g) != r.end())
      continue;
    r.push_back(g);
  }
  WriteRegions(list, r);
  return first;
}

int64_t AddScriptRegions(Arry &list, const Arry &array, bool append, ImageExtent image) {
  const int64_t first = append ? RegionCount(list) : 0;
  if (!MergeRegions(list, array, append))
    return -1;
  std::vector<Region> r = ReadRegions(list);
  // Regions before first are already in stored form and must not be converted again.
  for (size_t i = static_cast<size_t>(first); i < r.size(); ++i) {
    Region &g = r[i];
    // A negative x measures from the right edge: in an image 100 wide, a region 20 wide with x -5
    // starts at 75.
    if (g.x < 0)
      g.x = Clamp32(image.width - g.width + g.x);
    // A positive y measures from the top: 10 with image height 100 and region height 20 gives 70.
    // Zero or less is the negated distance from the bottom, so -5 gives 5.
    g.y = g.y > 0 ? Clamp32(image.height - g.height - g.y) : Clamp32(-int64_t{g.y});
  }
  WriteRegions(list, r);
  return first;
}

std::string RegionListText(const Arry &list, const ImageExtent *image, const char *separator) {
  std::string text;
  if (!image || image->height == 0)
    return text;
  char line[80];
  for (const Region &r : ReadRegions(list)) {
    const Region t = ToTable(r, *image);
    std::snprintf(line, sizeof line, "%d,%d  %dx%d", t.x, t.y, t.width, t.height);
    text += line;
    if (separator)
      text += separator;
  }
  return text;
}

std::string RegionListTitle(const std::string &description) {
  std::string title = "Bereichsliste " + description;
  if (title.size() > 80)
    title = title.substr(0, 76) + "...";
  return title;
}

void ScaleRegions(Arry &list, double factor) {
  if (factor == 1.0)
    return;
  std::vector<Region> r = ReadRegions(list);
  if (r.empty())
    return;
  const auto scaled = [factor](int32_t v) {
    // Halves round up, also below zero: 3 * 0.5 gives 2 and -3 * 0.5 gives -1.
    const double s = std::floor(v * factor + 0.5);
    return RegionValue(s);
  };
  for (Region &g : r)
    g = {scaled(g.x), scaled(g.width), scaled(g.y), scaled(g.height)};
  WriteRegions(list, r);
}

void OffsetRegions(Arry &list, int32_t dx, int32_t dy) {
  std::vector<Region> r = ReadRegions(list);
  if (r.empty())
    return;
  for (Region &g : r) {
    // The offset is subtracted, so x 25 with dx 10 becomes 15; results beyond int32 stop at its
    // limits.
    g.x = Clamp32(int64_t{g.x} - dx);
    g.y = Clamp32(int64_t{g.y} - dy);
  }
  WriteRegions(list, r);
}

void TransformRegions(Arry &list, const ImageAlignment &alignment, const ImageExtent *image) {
  std::vector<Region> r = ReadRegions(list);
  if (r.empty())
    return;
  for (Region &g : r) {
    SubField a = ToArea(g);
    TransformSubField(a, alignment, image);
    // Only the starts are taken over; width and height keep their stored values.
    g.x = a.axis[0].start;
    g.y = a.axis[1].start;
  }
  WriteRegions(list, r);
}

} // namespace regions
