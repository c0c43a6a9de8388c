/*
 * Tests, chooses, moves and marks rectangular areas given as a start and count per axis, with y
 * counted from the bottom row, and cuts arrays down to them. SubFieldSet refers to up to three
 * such areas by pointer and passes its adjustments on to the free functions, one area at a time.
 * The partial test decides which area may become current and which is transformed. Array cuts
 * start from a sharing view, which is then copied or kept.
 */
#include "imagewin/regions/sub_fields.h"

#include "base/array/arry.h"
#include "image/geometry/image_alignment.h"

#include <algorithm>
#include <cmath>

namespace regions {
namespace {

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// floor(v x factor + 0.5) made an integer only after clamping.
int32_t ScaledValue(int64_t v, double factor) {
  const double r = std::floor(static_cast<double>(v) * factor + 0.5);
  // Only NaN differs from itself. It must leave here, because clamp would hand it on to the cast,
  // whose result is then undefined.
  if (!(r == r))
    return INT32_MIN;
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

int64_t FloorScaled(int64_t v, double scale) {
  // Clamped far beyond any screen so that the rectangle arithmetic cannot overflow.
  const double r = std::floor(static_cast<double>(v) * scale);
  if (!(r == r))
    return 0;
  return static_cast<int64_t>(std::clamp(r, -1e15, 1e15));
}

bool AxisPartial(const SubFieldAxis &a, int64_t extent) {
  // The count is widened without a sign, so a stored -1 reads as 4294967295 and covers the extent
  // instead of making the axis partial.
  return a.start != 0 || static_cast<int64_t>(a.count) < extent;
}

} // namespace

bool SubFieldIsPartialFor(int64_t width, int64_t height, const SubField *area) {
  if (!area || height == 0)
    return false;
  return AxisPartial(area->axis[0], width) || AxisPartial(area->axis[1], height);
}

bool IsPartialSubField(const SubField *area, const ImageExtent *image) {
  if (!area)
    return false;
  if (!image)
    return area->axis[0].start != 0 || area->axis[1].start != 0;
  return AxisPartial(area->axis[0], image->width) || AxisPartial(area->axis[1], image->height);
}

int32_t DisplayEdge(const SubField &area, int which, const ImageExtent *image) {
  if (which == 0)
    return std::max(area.axis[0].start, 0);
  if (!image)
    return 0;
  const int64_t top = image->height - area.axis[1].start - int64_t{area.axis[1].count};
  return ClampToInt32(std::max<int64_t>(top, 0));
}

void ScaleSubField(SubField &area, double factor) {
  if (factor == 1.0)
    return;
  for (SubFieldAxis &a : area.axis) {
    // Read as signed, a count of 0 or -1 leaves the whole axis alone, its start included.
    if (static_cast<int32_t>(a.count) <= 0)
      continue;
    a.start = ScaledValue(a.start, factor);
    a.count = static_cast<uint32_t>(ScaledValue(static_cast<int32_t>(a.count), factor));
  }
}

void OffsetSubField(SubField &area, int32_t dx, int32_t dy) {
  const int32_t d[2] = {dx, dy};
  for (int i = 0; i < 2; ++i)
    if (static_cast<int32_t>(area.axis[i].count) > 0)
      area.axis[i].start = ClampToInt32(int64_t{area.axis[i].start} - d[i]);
}

void TransformSubField(SubField &area, const ImageAlignment &alignment, const ImageExtent *image) {
  if (!image) {
    alignment.ShiftSubField(area);
    return;
  }
  const int64_t extent[2] = {image->width, image->height};
  int32_t c[2];
  for (int i = 0; i < 2; ++i) {
    const SubFieldAxis &a = area.axis[i];
    const int32_t count = static_cast<int32_t>(a.count); // a region's width may be negative
    // The area centre's distance from the image centre in 1/256 pixel, which keeps the half pixel
    // of odd sizes: extent 100, start 10 and count 20 give (20 - 100 + 20) x 128 = -7680, that is
    // -30 pixels. A count of -1 is taken as centred on the image.
    c[i] = count == -1 ? 0 : ClampToInt32((2 * int64_t{a.start} - extent[i] + count) * 128);
  }
  int32_t mapped[2] = {c[0], c[1]};
  alignment.MapPoint(mapped);
  for (int i = 0; i < 2; ++i) {
    // The shift rounds down, so a move of 255/256 pixel counts as 0 but one of -1/256 as -1.
    const int64_t start = area.axis[i].start + ((int64_t{mapped[i]} - c[i]) >> 8);
    area.axis[i].start = ClampToInt32(std::max<int64_t>(start, 0));
  }
}

SubField *SubFieldSet::Get(int n, const ImageExtent *image) const {
  if (n >= 0 && n <= 2)
    return fields[n];
  if (n != -2)
    return nullptr;
  if (SubField *a = Active(image))
    return a;
  // A second defined area makes the choice ambiguous and gives null. Missing entries fail the
  // partial test and are skipped.
  SubField *only = nullptr;
  for (SubField *f : fields) {
    if (!IsPartialSubField(f, image))
      continue;
    if (only)
      return nullptr;
    only = f;
  }
  return only;
}

SubField *SubFieldSet::Active(const ImageExtent *image) const {
  if (current < 0 || current > 2)
    return nullptr;
  SubField *f = fields[current];
  return IsPartialSubField(f, image) ? f : nullptr;
}

SubFieldSet::Change SubFieldSet::SetCurrent(int n, const ImageExtent *image, bool &refit) {
  refit = false;
  SubField *p = Get(n, image);
  const bool isCurrent = p && current >= 0 && current <= 2 && fields[current] == p;
  if (p && !isCurrent) {
    if (!IsPartialSubField(p, image))
      return Change::None;
    // Fitting is suspended only when leaving the whole image. A change between two sub-fields
    // keeps the stored -1, which the return to the whole image turns into a refit.
    if (current < 0 && fitState != 0)
      fitState = -1;
    for (int i = 0; i < 3; ++i)
      if (fields[i] == p)
        current = i;
    return Change::ShowSubField;
  }
  if (current < 0)
    return Change::None;
  current = -1;
  if (fitState < 0) {
    refit = true;
    fitState = 1;
  }
  return Change::ShowWholeImage;
}

void SubFieldSet::Scale(double factor) {
  for (SubField *f : fields)
    if (f)
      ScaleSubField(*f, factor);
  if (saved)
    ScaleSubField(*saved, factor);
}

void SubFieldSet::Offset(int32_t dx, int32_t dy) {
  for (SubField *f : fields)
    if (f)
      OffsetSubField(*f, dx, dy);
  if (saved)
    OffsetSubField(*saved, dx, dy);
}

void SubFieldSet::Transform(const ImageAlignment &alignment, const ImageExtent *image) {
  if (saved)
    TransformSubField(*saved, alignment, image);
  // Unlike in Scale and Offset, areas that are not partial stay put, so a shifted start cannot
  // make them partial.
  for (SubField *f : fields)
    if (IsPartialSubField(f, image))
      TransformSubField(*f, alignment, image);
}

MarkRect AreaMarkRect(const SubField &area, const ImageExtent &image, double scaleX, double scaleY,
                      int32_t originX, int32_t originY, int64_t bottomEdge) {
  const auto count = [](const SubFieldAxis &a, int64_t extent) {
    return static_cast<int64_t>(a.count) >= extent ? extent : static_cast<int64_t>(a.count);
  };
  const int64_t x0 = int64_t{area.axis[0].start} - originX;
  const int64_t y0 = int64_t{area.axis[1].start} - originY;
  MarkRect r;
  r.left = FloorScaled(x0, scaleX);
  r.right = r.left + FloorScaled(count(area.axis[0], image.width), scaleX);
  const int64_t h = FloorScaled(count(area.axis[1], image.height), scaleY);
  // Screen y runs downward from the top: at scale 1 with bottomEdge 100, y0 10 and h 30 the mark
  // spans 59 to 89.
  r.top = bottomEdge - FloorScaled(y0, scaleY) - h - 1;
  r.bottom = r.top + h;
  return r;
}

int32_t CornerSquareSide(const MarkRect &rect) {
  const int64_t side = std::min(rect.right - rect.left, rect.bottom - rect.top);
  return static_cast<int32_t>(std::min<int64_t>(side / 3 + 1, 6));
}

namespace {

// Narrows a view to the area, start and count kept inside the array.
bool NarrowToArea(Arry &view, const SubField &area) {
  if (view.Rank() < 2)
    return false;
  for (int d = 0; d < 2; ++d) {
    const int64_t n = view.DimSize(d);
    if (n == 0)
      return false;
    // The start is fixed first because it limits the count: with n 100, start 90 and count 30
    // become 90 and 10, and a start of 120 becomes 99 with count 1.
    const int64_t start = std::clamp<int64_t>(area.axis[d].start, 0, n - 1);
    const int64_t count = std::clamp<int64_t>(area.axis[d].count, 1, n - start);
    view.SubRangeDim(static_cast<int32_t>(start), static_cast<int32_t>(count), 1, d);
  }
  return true;
}

} // namespace

void ArrayRef::MakeOwn() {
  if (isOwn) {
    own.MakeUnique();
    return;
  }
  if (!borrowed)
    return;
  own = Arry(*borrowed, borrowed->Type(), 0);
  isOwn = true;
}

// Starts from the borrowed array each time, so a second call does not narrow the first result, and
// a private copy made by MakeOwn is dropped. For a private part, call this first and MakeOwn
// afterwards.
void ArrayRef::RestrictTo(const SubField &area) {
  if (!borrowed)
    return;
  Arry view(*borrowed, borrowed->Type(), Arry::CopyShare);
  if (!NarrowToArea(view, area))
    return;
  own = std::move(view);
  isOwn = true;
}

bool CropToSubField(Arry &array, const SubField *area) {
  if (!area)
    return false;
  Arry view(array, array.Type(), Arry::CopyShare);
  if (!NarrowToArea(view, *area))
    return false;
  array = Arry(view, view.Type(), 0);
  return true;
}

bool CopySubFieldPart(Arry &target, const Arry &source, const SubField *area, bool always) {
  if (area) {
    Arry view(source, source.Type(), Arry::CopyShare);
    if (NarrowToArea(view, *area)) {
      target = Arry(view, view.Type(), 0);
      return true;
    }
  }
  // Also reached with an area when the source has fewer than two dimensions or an empty one among
  // the first two.
  if (!always)
    return false;
  target = Arry(source, source.Type(), 0);
  return true;
}

} // namespace regions
