#pragma once
// Sub-fields ("Ausschnitt 1" to "Ausschnitt 3") of the image window as data: the defined test,
// the choice of the current one, their adjustment when the image is cropped, scaled or
// re-aligned, the screen rectangles of their marks and the narrowing of an array to one. The
// window hands in its current image's size; nothing here draws.

#include "base/array/arry.h"
#include "image/geometry/sub_field.h"
#include "imagewin/regions/region_list.h"

#include <cstdint>

struct ImageAlignment;

namespace regions {

// Defined (partial) against a size: a start other than 0 or a count (unsigned) below the extent.
// False when the height is 0 or there is no area.
bool SubFieldIsPartialFor(int64_t width, int64_t height, const SubField *area);
// The same against the current image; without one only a non-zero start makes it defined.
bool IsPartialSubField(const SubField *area, const ImageExtent *image);

// which 0: the x start (0 when negative); 1: the distance of the area's top edge from the
// image's top edge (0 when negative or without an image).
int32_t DisplayEdge(const SubField &area, int which, const ImageExtent *image);

// On each axis of positive count: start and count become floor(value x factor + 0.5).
void ScaleSubField(SubField &area, double factor);
// Moves each axis of positive count by -dx, -dy.
void OffsetSubField(SubField &area, int32_t dx, int32_t dy);
// With a size: the start moves by the whole pixels that the alignment moves the area's centre
// (not below 0); counts stay. Without: the alignment's whole-pixel shift.
void TransformSubField(SubField &area, const ImageAlignment &alignment, const ImageExtent *image);

// The window's three sub-fields: 1 and 2 live in the image list, 3 in the window; a null entry is
// one that does not exist. saved is the copy kept while a list image is shown temporarily.
struct SubFieldSet {
  enum class Change { None, ShowSubField, ShowWholeImage };

  SubField *fields[3] = {};
  SubField *saved = nullptr;
  int current = -1; // 0..2, -1 none
  int fitState = 0; // 1 zoom fits the window, -1 fitting suspended by a sub-field, 0 none

  // n 0..2: that sub-field; -2: the current one when defined, else the only defined one.
  SubField *Get(int n, const ImageExtent *image) const;
  SubField *Active(const ImageExtent *image) const;
  bool HasActive(const ImageExtent *image) const { return Active(image) != nullptr; }

  // Makes sub-field n current, or shows the whole image again when n is none or already current.
  // refit is set when the window must fit its zoom again (only reducing it, see NeedsRefit).
  Change SetCurrent(int n, const ImageExtent *image, bool &refit);

  void Scale(double factor);
  void Offset(int32_t dx, int32_t dy);
  void Transform(const ImageAlignment &alignment, const ImageExtent *image);
};

// Screen rectangle of an area's mark: left/top inclusive, right/bottom exclusive.
struct MarkRect {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;
};
// scaleX/Y: display scale; origin: the current sub-field's start (0, 0 without one); bottomEdge:
// the bottom of the image's display rectangle. A count covering the image is taken as the image's
// extent.
MarkRect AreaMarkRect(const SubField &area, const ImageExtent &image, double scaleX, double scaleY,
                      int32_t originX, int32_t originY, int64_t bottomEdge);
// Side of the square in the top right corner of sub-field 2's mark; drawn when above 1.
int32_t CornerSquareSide(const MarkRect &rect);

// View flag bits of the window that hide the marks.
constexpr uint32_t kHideSubFieldMarks = 0x04;
constexpr uint32_t kHideRegionMarks = 0x40;

// The array a tool works on: the window's array, borrowed, or an own one (a private copy, or a
// shared view narrowed to a sub-field).
class ArrayRef {
public:
  explicit ArrayRef(const Arry *borrowed = nullptr) : borrowed(borrowed) {}

  const Arry *Get() const { return isOwn ? &own : borrowed; }
  bool IsOwn() const { return isOwn; }
  // Replaces the borrowed array by a private copy; an own array gets unshared data.
  void MakeOwn();
  // The own array becomes a view sharing the borrowed one's data, narrowed to the area.
  void RestrictTo(const SubField &area);

private:
  const Arry *borrowed = nullptr;
  Arry own;
  bool isOwn = false;
};

// The array narrowed to the area (x on dimension 0, y on dimension 1) as a compact copy; false
// and the array unchanged without a defined area.
bool CropToSubField(Arry &array, const SubField *area);
// target = a compact copy of the source's part inside the area, or (always) of the whole source;
// false only without a defined area when always is not set.
bool CopySubFieldPart(Arry &target, const Arry &source, const SubField *area, bool always);

} // namespace regions
