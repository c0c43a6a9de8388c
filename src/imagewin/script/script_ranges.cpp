// SETRANGE of an image window: the region list from an array, the mouse modes that mark areas,
// and sub-fields and the marked area from numbers. Script rectangles count y from the lower
// image edge; a negative x or y is measured from the far edge.

#include "imagewin/view/bitmap_view.h"
#include "script/image_request_records.h"

#include "base/array/arry.h"
#include "ui/dialog/client_request.h"

#include <algorithm>
#include <cmath>

namespace {

// A position or size read from the script: truncated, NaN 0, saturated.
int64_t Whole(double v) {
  if (!(v == v))
    return 0;
  return static_cast<int64_t>(std::clamp(std::trunc(v), -1e15, 1e15));
}

// One axis of a rectangle measured from the near edge (x: the left one, y: the upper one).
struct Span {
  int64_t start = 0;
  int64_t count = 0;
};

// The far-edge rule and the limits of one axis of extent e: v the position (negative or, on
// the rows, 0 from the far edge), size the size as received (0 when not given).
void ApplyAxis(Span &s, bool positionGiven, int64_t v, bool sizeGiven, int64_t size, int64_t e,
               bool rows) {
  if (positionGiven) {
    if (v < 0 || (rows && v == 0))
      v = e - size + v;
    // A start still before the near edge after the rule is the near edge.
    if (v < e)
      s.start = std::max<int64_t>(v, 0);
  }
  if (sizeGiven && size > 0)
    s.count = std::min(size, e - s.start);
  if (s.count > e - s.start)
    s.count = std::max<int64_t>(e - s.start, 0);
}

} // namespace

int32_t BitmapView::AnswerRange(ClientRequest &r) {
  const auto *rec = r.b.Ptr<const RangeRecord>();
  if (!rec)
    return 0;
  const int32_t n = rec->n, mode = rec->mode;
  if (n == -2) {
    const Arry *regions = r.c.Ptr<const Arry>();
    if (mode == 2 || (mode == 0 && (!regions || !regions->Data() || regions->Count() == 0)))
      ClearRegionList();
    else if (regions)
      AddRegions(*regions, mode == 1);
    MarkModified();
    return 0;
  }
  if (n >= 0 && mode == 2) {
    if (n == 0)
      SetMouseMode(kMouseScriptArea);
    else if (n <= 3)
      SetMouseMode(n - 1);
    return 0;
  }
  SubField *rect = n == 0 ? &lastMarked_ : (n >= 1 && n <= 3) ? subFields_.fields[n - 1] : nullptr;
  if (mode == -1) {
    if (n >= 1 && n <= 3) {
      DeleteSubField(n - 1);
      MarkModified();
    }
    return 0;
  }
  bool changed = false;
  const double *xywh = r.c.Ptr<const double>();
  const regions::ImageExtent e = ImageSize();
  if (rect && xywh && CurrentImage() && e.width > 0 && e.height > 0) {
    const uint32_t given = rec->given;
    const SubField before = *rect;
    // Columns from the left; rows from the upper edge while the rules apply, stored from the
    // lower one.
    Span cols{rect->axis[0].start,
              rect->axis[0].IsDefined() ? int64_t{rect->axis[0].count} : e.width};
    const int64_t storedRows =
        rect->axis[1].IsDefined() ? int64_t{rect->axis[1].count} : e.height - rect->axis[1].start;
    Span rows{e.height - rect->axis[1].start - storedRows, storedRows};
    cols.start = std::clamp<int64_t>(cols.start, 0, e.width);
    rows.start = std::clamp<int64_t>(rows.start, 0, e.height);
    ApplyAxis(cols, given & 2, Whole(xywh[0]), given & 4, Whole(xywh[1]), e.width, false);
    ApplyAxis(rows, given & 8, -Whole(xywh[2]), given & 16, Whole(xywh[3]), e.height, true);
    rect->axis[0].start = static_cast<int32_t>(cols.start);
    rect->axis[0].count = static_cast<uint32_t>(std::max<int64_t>(cols.count, 1));
    rect->axis[1].count = static_cast<uint32_t>(std::max<int64_t>(rows.count, 1));
    rect->axis[1].start =
        static_cast<int32_t>(std::max<int64_t>(e.height - rows.start - rows.count, 0));
    changed = std::memcmp(&before, rect, sizeof(SubField)) != 0;
  }
  if (n < 0) {
    if (subFields_.current >= 0) {
      subFields_.current = -1;
      changed = true;
    }
  } else if (n >= 1 && n <= 3) {
    if (mode == 1 && subFields_.current != n - 1) {
      subFields_.current = n - 1;
      changed = true;
    } else if (mode == 0 && subFields_.current == n - 1) {
      changed = true;
    }
  }
  if (changed) {
    RequestRedraw(true);
    MarkModified();
  }
  return 0;
}
