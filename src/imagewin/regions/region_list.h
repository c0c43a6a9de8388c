#pragma once
// The image window's region list ("Bereichsliste"): a 4 x N array of doubles, one column per
// region holding x start, width, y start (from the bottom row) and height as whole numbers, or
// an empty array. Besides the stored form there is the table form the user edits, copies and
// pastes (left and top distance, width, height against the current image) and the script form
// (negative x from the right edge, positive y from the top). Values read from arrays become
// integers only through RegionValue, so NaN, infinities and huge numbers are defined.

#include <cstdint>
#include <string>
#include <vector>

class Arry;
struct ImageAlignment;
struct SubField;

namespace regions {

struct ImageExtent {
  int64_t width = 0;
  int64_t height = 0;
};

struct Region {
  int32_t x = 0;
  int32_t width = 0;
  int32_t y = 0;
  int32_t height = 0;
  bool operator==(const Region &) const = default;
};

// A region value as an integer: truncated toward zero; NaN and values outside the 32-bit range
// count as -2147483648.
int32_t RegionValue(double v);

// Number of regions: the column count of a 4 x N array, 1 for a 1-D array of 4, else 0.
uint32_t RegionCount(const Arry &list);
std::vector<Region> ReadRegions(const Arry &list);
// Stores the regions as a 4 x N array of doubles; no regions empty the list.
void WriteRegions(Arry &list, const std::vector<Region> &regions);

// Region i as an area (steps 1); false when i is out of range.
bool GetRegion(const Arry &list, uint32_t i, SubField &area);
// false and nothing changed when i is out of range.
bool SetRegion(Arry &list, uint32_t i, const SubField &area);
bool RemoveRegion(Arry &list, uint32_t i);
void AddRegionToList(Arry &list, const SubField &area);
// Appends (append and a non-empty list) or replaces with an array whose dimension 0 holds 4
// values and whose rank is 1 or 2; false and nothing changed for other arrays.
bool MergeRegions(Arry &list, const Arry &array, bool append);
bool RegionListContains(const Arry &list, int32_t x, int32_t y);

// Table form of the list against the current image; without one (null) or with a height of 0
// a plain copy of the list. False without regions.
bool ExportRegionTable(const Arry &list, Arry &table, const ImageExtent *image);
// Reads a 4 x N table into the list, replacing it or (extend) appending the regions not yet in
// it. Returns the index of the first region added (the list's count when none was new), or -1
// when nothing can be imported: an image of height 0 or width 0, or an empty table. A table
// that is not 2-D throws ArryError 7, one whose dimension 0 is not 4 ArryError 4.
int64_t ImportRegionTable(Arry &list, const Arry &table, ImageExtent image, bool extend);
// Script form: the array is merged as MergeRegions does, then every new region's coordinates
// are read from the right and top edges as the script gives them. Returns the index of the first
// new region, or -1 when the array was not taken.
int64_t AddScriptRegions(Arry &list, const Arry &array, bool append, ImageExtent image);
// "left,top  widthxheight" per region (table form) followed by the separator when one is given;
// empty without an image of non-zero height.
std::string RegionListText(const Arry &list, const ImageExtent *image, const char *separator);
// Title of the copied list: "Bereichsliste <description>", cut to 76 characters and "..." when
// longer than 80.
std::string RegionListTitle(const std::string &description);

// Every value becomes floor(value x factor + 0.5); nothing for factor 1.
void ScaleRegions(Arry &list, double factor);
// Moves every region by -dx, -dy (a crop that moves the image origin).
void OffsetRegions(Arry &list, int32_t dx, int32_t dy);
// Moves every region as the alignment moves its centre (image: the size the centres are
// measured against) or, without a size, by the alignment's whole-pixel shift.
void TransformRegions(Arry &list, const ImageAlignment &alignment, const ImageExtent *image);

} // namespace regions
