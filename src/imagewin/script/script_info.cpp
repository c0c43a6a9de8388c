// GETINFO of an image window: texts, Bayer pattern, colour-cell parities, the image list and
// its entries, the masters, and the areas as one array.

#include "imagewin/view/bitmap_view.h"

#include "base/engine/element_convert.h"
#include "base/text/new_str.h"
#include "image/calib/calib_master.h"
#include "image/decode/decode_modes.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "image/pixels/bayer_code.h"
#include "imagewin/regions/region_list.h"
#include "stack/imagelist/image_list_entry.h"
#include "ui/dialog/client_request.h"

#include <algorithm>
#include <cmath>

namespace {

// For code 0, the column (A) and row (B) parity of R, G, B and G in the 2x2 cell named by
// kPatternNames[0]. Bit 0 of a code flips the columns and bit 1 the rows, so these tables and the
// names must change together.
constexpr int kParityA[4] = {0, 1, 1, 0};
constexpr int kParityB[4] = {1, 1, 0, 0};
constexpr const char *kPatternNames[4] = {"GB/RG", "BG/GR", "RG/GB", "GR/BG"};

// Without a text target the answer is dropped, and the request still counts as answered.
void Put(NewStr *text, const std::string &value) {
  if (text)
    text->Assign(value.c_str());
}

} // namespace

// The request's c points to three doubles: selector, index and result. Window-wide selectors are
// answered first, then the parities 16 to 31. What is left goes to a subject picked by the index;
// there, a result of -1 means that nothing was found for the selector.
int32_t BitmapView::AnswerInfo(ClientRequest &r) {
  double *tiv = r.c.Ptr<double>();
  if (!tiv)
    return 1;
  const int32_t t = TruncToInt32(tiv[0]);
  const int32_t i = TruncToInt32(tiv[1]);
  double &v = tiv[2];
  // Selectors 10 and 48 pass an array in b, so b must not be read as a text for them.
  NewStr *text = (t == 10 || t == 48) ? nullptr : r.b.Ptr<NewStr>();
  const int32_t stored = (settingsInUse_->decodeMode & DsModePatternMask) >> DsModePatternShift;
  const regions::ImageExtent extent = ImageSize();
  // Zero-based: the position in the list if one is set, else the master of an active list. It may
  // be -1 or out of range, hence the check that follows.
  const int32_t current = listPosition_ >= 0 ? listPosition_ : list_.active ? list_.master : -1;
  const bool hasCurrent = list_.IsValidIndex(current);

  switch (t) {
  case 0:
    // With an index, selector 0 asks for the text of a list entry or master and is answered
    // further down.
    if (i != 0)
      break;
    if (!hasCurrent && dataSet_ >= 0)
      Put(text, dataSetName_);
    else
      Put(text, DefaultDescription());
    return 1;
  case 1:
    Put(text, DescriptionIsEmpty() ? DefaultDescription()
                                   : std::string(history_.text ? history_.text : ""));
    return 1;
  case 2:
    Put(text, history_.text ? history_.text : "");
    return 1;
  case 10:
    if (Arry *areas = r.b.Ptr<Arry>())
      InfoAreas(*areas);
    v = 1;
    return 1;
  case 13:
    v = PictureBayerCode(stored, extent.height);
    return 1;
  case 14: {
    const int32_t code = PictureBayerCode(stored, extent.height);
    Put(text, kPatternNames[code & 3]);
    return 1;
  }
  case 15:
    v = stored;
    return 1;
  case 32:
    v = list_.active ? 1 : 0;
    return 1;
  case 33:
    // One-based, so that 0 can mean no current entry.
    v = hasCurrent ? current + 1 : 0;
    return 1;
  case 34:
    v = list_.Size();
    return 1;
  case 35: {
    int marked = 0;
    if (list_.active)
      for (int k = 0; k < list_.Size(); ++k)
        marked += list_.Entry(k)->IsMarked() ? 1 : 0;
    v = marked;
    return 1;
  }
  case 39: {
    // Zero-based, unlike selector 33. If several entries share the origin, the first one counts.
    v = -1;
    for (int k = 0; k < list_.Size(); ++k)
      if (list_.Entry(k)->origin == i) {
        v = k;
        break;
      }
    return 1;
  }
  default:
    break;
  }
  // The low two bits pick the table column, bit 4 picks rows over columns, and bit 8 ignores the
  // sub-field. For t = 22 that is c = 2 and the row parity; with code 2 the result is (0 + 1) & 1
  // = 1.
  if (t >= 16 && t <= 31) {
    const int c = t & 3;
    int32_t code = stored;
    // A sub-field starting on an odd column or row sees the pattern shifted. Only the parity of
    // the start matters, since the pattern repeats every two pixels.
    if (!(t & 8))
      if (const ArryRange *range = SubFieldRange())
        code = ShiftBayerPattern(code, range[0].start & 1, range[1].start & 1);
    v = (t & 4) ? (kParityB[c] + ((code >> 1) & 1)) & 1 : (kParityA[c] + (code & 1)) & 1;
    return 1;
  }
  if (!((t >= 40 && t <= 60) || t == 0)) {
    v = 0;
    return 1;
  }
  // Subjects: a list entry, the own image or shown data set, or a master.
  v = -1;
  if (i < -2)
    return 1;
  // Index 0 is the current entry and 1 the first of the list, so index 3 gives entry 2.
  const int32_t entry = i == 0 ? current : i - 1;
  // Answered before the entry is looked up, so a missing entry gives 0 instead of -1.
  if (t == 54 && i >= 0) {
    v = list_.IsValidIndex(entry) ? 1 : 0;
    return 1;
  }
  if (i < 0) {
    CalibMaster &m = Master(i == -1 ? MasterDark : MasterFlat);
    switch (t) {
    case 0:
      Put(text, m.description.text ? m.description.text : "");
      break;
    case 40:
      Put(text, (m.flags & 3) == 1 && m.fileName.text ? m.fileName.text : "");
      break;
    case 42:
      v = m.flags & 4 ? 0 : 1;
      break;
    case 51:
    case 52:
      if (m.HasImage())
        v = m.image.DimSize(t == 51 ? 0 : 1);
      break;
    case 54:
      v = m.HasImage() ? 1 : 0;
      break;
    default:
      break;
    }
    return 1;
  }
  // An invalid index leaves -1. Only index 0 falls back to the window's own image.
  if (!list_.IsValidIndex(entry)) {
    if (i != 0)
      return 1;
    // The own image or the shown data set.
    switch (t) {
    case 40:
      Put(text, dataSet_ >= 0 ? fileComment_ : "");
      break;
    case 41:
    case 43:
    case 44:
    case 45:
    case 46:
      v = 0;
      break;
    case 42:
    case 47:
    case 48:
    case 49:
    case 53:
      v = 1;
      break;
    case 50:
      v = EffectiveDecodeMode(*settingsInUse_, fileFlags_) & 0xFF;
      break;
    case 51:
    case 52:
      v = t == 51 ? extent.width : extent.height;
      break;
    default:
      break;
    }
    return 1;
  }
  ImageListEntry &e = *list_.Entry(entry);
  switch (t) {
  case 0: {
    ImageFileIter it(settingsInUse_, &list_);
    NewStr note;
    it.description = &note;
    if (ReadImageFileInfo(it, e.name.c_str(), e.frame, 1) && it.note.text)
      Put(text, it.note.text);
    else
      Put(text, "");
    break;
  }
  case 40:
    Put(text, e.name);
    break;
  case 41:
    v = e.frame;
    break;
  case 42:
    v = e.flags & 1;
    break;
  case 43:
    // Stored in steps of 1/256: 384 gives 1.5.
    v = e.mismatch / 256.0;
    break;
  case 44:
    v = e.alignment.dx;
    break;
  case 45:
    v = e.alignment.dy;
    break;
  case 46:
    v = e.alignment.angle;
    break;
  case 47:
    v = e.alignment.scale;
    break;
  case 48:
    // The matrix is delivered through the array alone; the numeric result stays -1.
    if (Arry *target = r.b.Ptr<Arry>()) {
      Arry made;
      e.alignment.transform.ToArray(made);
      target->Swap(made);
    }
    break;
  case 49:
    v = e.alignment.preamp;
    break;
  case 50:
    // Format 0 means the entry has none of its own, so the window's effective decode mode stands
    // in.
    v = e.alignment.format != 0 ? e.alignment.format
                                : (EffectiveDecodeMode(*settingsInUse_, fileFlags_) & 0xFF);
    break;
  case 51:
  case 52:
    if (e.width == 0 || e.height == 0) {
      // Read from the file once; the entry keeps the size.
      ImageFileIter it(settingsInUse_, &list_);
      if (ReadImageFileInfo(it, e.name.c_str(), e.frame, 1)) {
        // The entry keeps 16-bit sizes. Clamping turns 70000 into 65535, where a bare cast would
        // wrap to 4464. After a failed read the size stays as it was, and the next request tries
        // the file again.
        e.width = static_cast<uint16_t>(std::clamp(it.width, 0, 65535));
        e.height = static_cast<uint16_t>(std::clamp(it.height, 0, 65535));
      }
    }
    v = t == 51 ? e.width : e.height;
    break;
  case 53:
    v = (e.flags >> 1) & 1;
    break;
  default:
    break;
  }
  return 1;
}

// Layout: four header numbers, five rectangles at 4 to 23 (active area, three sub-fields, marked
// area), then the regions from 24 on. Each rectangle is x, width, y, height.
void BitmapView::InfoAreas(Arry &target) {
  const regions::ImageExtent e = CurrentImage() ? ImageSize() : regions::ImageExtent{};
  // Without an image no region lies inside it.
  const std::vector<regions::Region> list =
      e.width > 0 ? regions::ReadRegions(regionList_) : std::vector<regions::Region>{};
  const uint32_t n = static_cast<uint32_t>(list.size());
  Arry made(ArrDouble, 24 + 4 * n);
  double *out = reinterpret_cast<double *>(made.Data());
  std::fill(out, out + 24 + 4 * n, 0.0);
  const int current = subFields_.current;
  const SubField *active = ActiveSubField();
  out[0] = n;
  out[1] = active ? current + 1 : 0;
  out[2] = static_cast<double>(e.width);
  out[3] = static_cast<double>(e.height);
  const auto put = [&](int slot, const SubField &s, bool whole) {
    double *p = out + 4 + 4 * slot;
    if (whole) {
      p[0] = 0;
      p[1] = static_cast<double>(e.width);
      p[2] = 0;
      p[3] = static_cast<double>(e.height);
      return;
    }
    // If either axis is undefined, both sizes are reported as 0, while the starts are still passed
    // on.
    const bool defined = s.axis[0].IsDefined() && s.axis[1].IsDefined();
    p[0] = s.axis[0].start;
    p[1] = defined ? static_cast<double>(s.axis[0].count) : 0;
    p[2] = s.axis[1].start;
    p[3] = defined ? static_cast<double>(s.axis[1].count) : 0;
  };
  if (e.width > 0) {
    if (active)
      put(0, *active, false);
    else
      put(0, SubField{}, true);
  }
  for (int k = 0; k < 3; ++k)
    put(1 + k, *subFields_.fields[k], false);
  put(4, lastMarked_, false);
  for (uint32_t k = 0; k < n; ++k) {
    regions::Region g = list[k];
    double *p = out + 24 + 4 * k;
    // Cuts the size at the far edge: x = 90 and width 30 in an image 100 wide give 10. A region
    // starting beyond the edge gets 0. The start itself is passed on unchanged.
    const int64_t w = std::max<int64_t>(0, std::min<int64_t>(g.width, e.width - g.x));
    const int64_t h = std::max<int64_t>(0, std::min<int64_t>(g.height, e.height - g.y));
    p[0] = g.x;
    p[1] = static_cast<double>(w);
    p[2] = g.y;
    p[3] = static_cast<double>(h);
  }
  target.Swap(made);
}
