// Command files set and read the image window's pixels: the image, a sub-field of it or a
// master from an array or a number, the image or a master into an array, a new image of a given
// size, and an image pasted into an area.

#include "imagewin/clipboard/image_clipboard.h"
#include "imagewin/view/bitmap_view.h"
#include "script/image_request_records.h"

#include "base/array/arr_iter.h"
#include "base/engine/element_convert.h"
#include "image/calib/calib_master.h"
#include "image/calibrated/calibrated_image.h"
#include "image/decode/load_context.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "stack/imagelist/image_list_entry.h"
#include "ui/dialog/client_request.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

using namespace platform;

namespace {

constexpr const char *kPasteSizeQuestion =
    "Das Bild passt nicht in den aktuellen Ausschnitt! Soll es trotzdem eingefügt werden?";
constexpr const char *kPasteSizeCaption = "Bild in Ausschnitt einfügen:";
constexpr const char *kMasterPasteSize =
    "Das einzufügende Bild passt nicht zum aktuellen Ausschnitt!";
constexpr const char *kPasteError = "Fehler beim Einfügen";
constexpr const char *kMasterNoMemory =
    "Nicht ausreichend Speicher verfügbar!\nDas Master-%s wird abgeschaltet.";

bool HasPixels(const Arry &a) { return a.Rank() == 2 && a.Data() && a.Count() > 0; }

// The area's ranges inside an image of w x h; false when nothing of it lies inside.
bool AreaRanges(const SubField &area, int64_t w, int64_t h, ArryRange out[2]) {
  // Clips each axis to the image. On a width of 100, start 90 with count 20 gives 10 columns from
  // 90, while start 100 leaves none and fails. An axis that is not defined runs from its start to
  // the image's edge.
  const int64_t size[2] = {w, h};
  for (int a = 0; a < 2; ++a) {
    const int64_t start = std::clamp<int64_t>(area.axis[a].start, 0, size[a]);
    const int64_t count =
        std::min<int64_t>(area.axis[a].IsDefined() ? area.axis[a].count : size[a], size[a] - start);
    if (count <= 0)
      return false;
    out[a] = {static_cast<int32_t>(start), static_cast<int32_t>(count), 1};
  }
  return true;
}

// The pixels of a two-dimensional 8-byte array set to one bit pattern, column after column.
void FillElements(Arry &a, uint64_t bits) {
  // Moves by the iterator's byte steps, so an array narrowed to a range has only that range
  // filled, without touching the pixels between its columns. Taking raw bits lets one loop serve
  // any 8-byte element.
  Arr2DIter it;
  if (!it.Init(&a))
    return;
  const int64_t w = it.cursor[0].count, h = it.cursor[1].count;
  const int64_t s0 = it.cursor[0].step, s1 = it.cursor[1].step;
  for (int64_t x = 0; x < w; ++x) {
    char *column = it.address + x * s0;
    for (int64_t y = 0; y < h; ++y)
      std::memcpy(column + y * s1, &bits, 8);
  }
}

} // namespace

// Brings an array into the 8-byte elements of an image. Elements that already have 8 bytes,
// doubles as well as packed colour pixels, are copied bit for bit; other types, and complex ones
// in any case, are converted to double. A false result means no two-dimensional array or no
// pixels.
bool AsImageElements(const Arry &source, Arry &out) {
  if (source.Rank() != 2 || !source.Data())
    return false;
  if (source.ElementSize() == 8 && source.Type() != ArrComplex) {
    out.CopyFrom(source, 0);
    return out.Data() != nullptr;
  }
  Arry converted(source, ArrDouble, 0);
  out.Swap(converted);
  return out.Data() != nullptr;
}

bool BitmapView::CopyImage(Arry &target, bool subFieldOnly) {
  const Arry *image = CurrentImage();
  if (!image)
    return false;
  Arry view;
  // The ranges are set on a sharing view, so the window's own image keeps its full extent. The
  // copy then holds just the sub-field, and the target changes only once the copy is made.
  view.Assign(*image, Arry::CopyShare);
  if (subFieldOnly)
    if (const ArryRange *r = SubFieldRange()) {
      view.SetRange(r[0], 0);
      view.SetRange(r[1], 1);
    }
  Arry copy;
  copy.CopyFrom(view, 0);
  target.Swap(copy);
  return target.Data() != nullptr;
}

// To be called before pixels are written in place. It succeeds at once when the window has its own
// image and no data set is shown over it; otherwise a copy of the shown image becomes the window's
// own, so that later writes do not reach the data set's pixels.
bool BitmapView::EnsureOwnImage() {
  if (HasPixels(image_) && (dataSet_ < 0 || !HasPixels(dataSetField_)))
    return true;
  const Arry *shown = CurrentImage();
  if (!shown)
    return false;
  Arry copy;
  copy.CopyFrom(*shown, 0);
  return UseLocalImage(copy, true);
}

bool BitmapView::TakeScriptImage(const Arry &array, bool keepCorrections) {
  Arry copy;
  if (!AsImageElements(array, copy))
    return false;
  // Read before UseLocalImage, because the dark and flat switches are put back from this value
  // once the new image is in place.
  const uint16_t options = settings_.options;
  if (!UseLocalImage(copy, true))
    return false;
  if (keepCorrections) {
    EnableMaster(MasterDark, (options & DsOptApplyDark) != 0);
    EnableMaster(MasterFlat, (options & DsOptApplyFlat) != 0);
  }
  return true;
}

// Without an area the array replaces the whole image; with one it overwrites that part of image_.
// The value of force decides about differing sizes: -1 refuses, 0 asks the user, any other value
// pastes without asking.
bool BitmapView::PasteIntoArea(const SubField *area, const Arry &image, int force) {
  if (!area) {
    if (!TakeScriptImage(image, false))
      return false;
    RequestRedraw(true);
    return true;
  }
  // Must come before the ranges are computed, since it may exchange image_ and with it the size
  // they are clipped to.
  if (!EnsureOwnImage())
    return false;
  ArryRange range[2];
  if (!AreaRanges(*area, image_.DimSize(0), image_.DimSize(1), range) || image.Rank() != 2)
    return false;
  Arry source;
  if (!AsImageElements(image, source))
    return false;
  int64_t w = range[0].count, h = range[1].count;
  const int64_t sw = source.DimSize(0), sh = source.DimSize(1);
  if (w != sw || h != sh) {
    if (force == -1)
      return false;
    if (force == 0 && GetPrompter().MessageBox(this, kPasteSizeQuestion, kPasteSizeCaption,
                                               MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
    // On each axis the larger part is narrowed to the smaller; rows share their top edge.
    const int64_t cw = std::min(w, sw), ch = std::min(h, sh);
    // An area of 100 x 80 and a source of 120 x 60 share 100 x 60: the source loses its last 20
    // columns.
    if (sw > cw)
      source.SetRangeDim(0, static_cast<int32_t>(cw), 1, 0);
    // The top edge is at the high end of axis 1, so rows are dropped from the low end: with 100
    // source rows for an area of 80, rows 20 to 99 are used.
    if (sh > ch)
      source.SetRangeDim(static_cast<int32_t>(sh - ch), static_cast<int32_t>(ch), 1, 1);
    range[0].count = static_cast<int32_t>(cw);
    // The same rule for the area: with 80 rows for a source of 60, its start moves up by 20 and
    // the lowest 20 rows keep their old pixels.
    if (h > ch) {
      range[1].start += static_cast<int32_t>(h - ch);
      range[1].count = static_cast<int32_t>(ch);
    }
    w = cw;
    h = ch;
  }
  Arry target;
  // The target shares the pixels of image_, so SetValues writes straight into the window's image,
  // within the two ranges.
  target.Assign(image_, Arry::CopyShare);
  target.SetRange(range[0], 0);
  target.SetRange(range[1], 1);
  target.SetValues(source);
  // If the local image still holds other pixels, it is pointed at the edited ones, so both members
  // show the same picture after the paste.
  if (HasPixels(localImage_) && localImage_.Data() != image_.Data())
    localImage_.Assign(image_, Arry::CopyShare);
  RequestRedraw(true);
  MarkModified();
  return true;
}

// Does one of three things: without an array it clears the master and switches it off, unless
// ImgDataNoDelete forbids that; without an area it replaces the whole master; with an area it
// overwrites that part of an existing master. Returns 1 when done, also for the forbidden
// deletion, and 0 on failure.
int32_t BitmapView::SetMasterData(int kind, const Arry *array, const SubField *area, uint32_t flags,
                                  const char *text) {
  CalibMaster &m = Master(kind);
  if (!array) {
    if (flags & ImgDataNoDelete)
      return 1;
    m.ClearImage();
    EnableMaster(kind, 0);
    MarkModified();
    RequestRedraw(true);
    return 1;
  }
  if (!area) {
    Arry copy;
    try {
      // Lack of memory is caught here and not left to AnswerRequest, because this master must also
      // be switched off and named in the message.
      if (!AsImageElements(*array, copy))
        return 0;
    } catch (const std::bad_alloc &) {
      const NewStr message = MasterText(kind, kMasterNoMemory);
      MsgBoxEx(this, 0, message.text, kPasteError, MB_OK | MB_ICONERROR);
      EnableMaster(kind, 0);
      return 0;
    }
    m.image.Swap(copy);
    // These flags belonged to the former image. Raw and Grey may be set again below, judged by the
    // new pixels.
    m.flags &= ~(CalibMaster::Stored | CalibMaster::Pending | CalibMaster::Raw |
                 CalibMaster::RawConfirmed | CalibMaster::Grey);
  } else {
    ArryRange range[2];
    // Unlike PasteIntoArea, nothing is fitted: the array must have exactly the size of the area
    // after clipping to the master. An area of 20 columns that sticks out by 10 needs an array of
    // 10 columns.
    if (!m.HasImage() || !AreaRanges(*area, m.image.DimSize(0), m.image.DimSize(1), range) ||
        array->Rank() != 2 || range[0].count != static_cast<int64_t>(array->DimSize(0)) ||
        range[1].count != static_cast<int64_t>(array->DimSize(1))) {
      MsgBoxEx(this, 0, kMasterPasteSize, kPasteError, MB_OK | MB_ICONERROR);
      return 0;
    }
    Arry source;
    if (!AsImageElements(*array, source))
      return 0;
    Arry part;
    // Shares the master's pixels, so SetValues changes the master in place.
    part.Assign(m.image, Arry::CopyShare);
    part.SetRange(range[0], 0);
    part.SetRange(range[1], 1);
    part.SetValues(source);
  }
  m.description.Assign(text ? text : "");
  // A grey master of a raw image is raw data.
  if (IsRawSource() && CountNonZeroGrey(m.image) >= 0)
    m.Set(CalibMaster::Raw | CalibMaster::Grey, true);
  MarkModified();
  RequestRedraw(true);
  return 1;
}

int32_t BitmapView::AnswerSetData(ClientRequest &r, bool dataSet) {
  if (dataSet) {
    // 1033: a data set by its index, complemented when it is to be shown.
    const int64_t k = r.c.word;
    // The complement is used because a minus sign could not mark index 0: -1 shows data set 0, -4
    // shows data set 3.
    if (k < 0)
      return ShowDataSet(static_cast<int32_t>(~k), -2, -1) ? 1 : 0;
    TransferRequest t;
    TransferRequest::Clear(t);
    t.source = static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX));
    t.field = -1;
    // SendMessage returns only after the client has dealt with the request, so the record can live
    // on the stack and its fields can be read right afterwards.
    if (!client_ ||
        client_->SendMessage(WM_CLIENT_REQUEST, kRequestTransfer, reinterpret_cast<LParam>(&t)) !=
            kRequestHandled ||
        t.source < 0 || !t.Z || t.Z->Rank() != 2)
      return 0;
    TakeScriptImage(*t.Z, false);
    return 0;
  }
  if (!r.c.Ptr<const SetDataRecord>())
    return 0;
  const auto &rec = *r.c.Ptr<const SetDataRecord>();
  const uint32_t f = static_cast<uint32_t>(rec.flags);
  // A pure redraw request: the rest of the record and slot b are ignored.
  if (f & ImgDataRedraw) {
    RequestRedraw(true);
    return 0;
  }
  // This flag decides how slot b is read, as a pointer to a double or to an array. Only one of the
  // two pointers is set, so the later cases cannot mistake one for the other.
  const bool number = f & ImgDataNumber;
  const Arry *array = number ? nullptr : r.b.Ptr<const Arry>();
  const double *value = number ? r.b.Ptr<const double>() : nullptr;
  // Stays null when no sub-field is wanted or no image is there; the request then applies to the
  // whole image.
  const SubField *area = (f & ImgDataSubField) && CurrentImage() ? ActiveSubField() : nullptr;
  // The masked value selects the goal: 0 the image, 1 the dark, 2 the flat. Others are refused
  // below before anything has changed.
  const uint32_t k = f & ImgDataMasterMask;
  if (k == 1 || k == 2) {
    // A number is no master: nothing is deleted for it.
    if (number)
      return 0;
    const int kind = k == 1 ? MasterDark : MasterFlat;
    const int32_t done = SetMasterData(kind, array, area, f, rec.text);
    if (!done)
      return 0;
    if (rec.text)
      history_.Assign(rec.text);
    // Comes after SetMasterData, which requests a redraw, so that the value set here is the last
    // one.
    if (f & ImgDataKeepRender)
      displayState_ = 0;
    return 1;
  }
  if (k != 0)
    return 0;
  if (rec.text) {
    history_.Assign(rec.text);
    UpdateTitle();
  }
  if (number) {
    // Makes the image the window's own before it is filled, as the sharing target below writes
    // directly into image_.
    if (!value || !EnsureOwnImage())
      return 0;
    Arry target;
    target.Assign(image_, Arry::CopyShare);
    if (area) {
      ArryRange range[2];
      if (!AreaRanges(*area, image_.DimSize(0), image_.DimSize(1), range))
        return 0;
      target.SetRange(range[0], 0);
      target.SetRange(range[1], 1);
    }
    // The number is stored with the bit pattern of its double, the same in each pixel; nothing is
    // converted to packed colour words.
    FillElements(target, std::bit_cast<uint64_t>(*value));
    RequestRedraw(true);
    MarkModified();
  } else if (!array) {
    // No array means delete the image, unless the flag forbids it. The list is switched off and
    // both image members are emptied together, so that neither keeps the old picture.
    if (!(f & ImgDataNoDelete)) {
      list_.active = 0;
      image_.Clear();
      localImage_.Clear();
      rawFlags_ = 0;
      Refresh();
    }
  } else if (area && (HasPixels(image_) || EnsureOwnImage())) {
    // Force 0 lets the user decide about a differing size; a no ends the request with 0, though a
    // new comment has been taken by then.
    if (!PasteIntoArea(area, *array, 0))
      return 0;
  } else if (!TakeScriptImage(*array, f & ImgDataKeepCorr)) {
    return 0;
  }
  // Bits 0x08 and 0x10 work as a pair: 0x08 alone switches the Bayer decoding off, 0x10 alone
  // switches it on with the pattern bits of f, which lie where decodeMode keeps them. With both or
  // neither the mode stays as it is.
  if ((f & 0x18) == 0x08) {
    settings_.decodeMode &= static_cast<uint16_t>(~DsModeBayer);
  } else if ((f & 0x18) == 0x10) {
    settings_.decodeMode = static_cast<uint16_t>((settings_.decodeMode & ~DsModePatternMask) |
                                                 DsModeBayer | (f & DsModePatternMask));
  }
  if (f & ImgDataKeepRender)
    displayState_ = 0;
  return 1;
}

// Expects four numbers: width, height, fill value and flags. Flag 1 keeps the old pixels instead
// of filling, flag 2 resets displayState_.
int32_t BitmapView::AnswerDim(const double *v) {
  const double w = v[0], h = v[1];
  // Written as a negated condition so that NaN is refused too, since each comparison with it is
  // false. The limit of 1e9 pixels also keeps both sizes within the integer casts below.
  if (!(w >= 1 && h >= 1 && w * h <= 1e9))
    return 0;
  const uint32_t flags = static_cast<uint32_t>(TruncToInt32(v[3]));
  Arry fresh;
  {
    // Made before anything changes, so a failed allocation keeps the old image.
    const uint32_t counts[2] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    Arry made(ArrDouble, 2, counts);
    if (flags & 1) {
      // The pixels of the old image stay where both sizes overlap, the rest is empty.
      made.SetZero();
      // From 100 x 50 to 80 x 60 the overlap is 80 x 50: columns from 80 on are lost, and rows 50
      // to 59 stay zero.
      if (HasPixels(image_)) {
        const int32_t cw = static_cast<int32_t>(std::min<int64_t>(image_.DimSize(0), counts[0]));
        const int32_t ch = static_cast<int32_t>(std::min<int64_t>(image_.DimSize(1), counts[1]));
        Arry from, to;
        from.Assign(image_, Arry::CopyShare);
        from.SetRangeDim(0, cw, 1, 0);
        from.SetRangeDim(0, ch, 1, 1);
        to.Assign(made, Arry::CopyShare);
        to.SetRangeDim(0, cw, 1, 0);
        to.SetRangeDim(0, ch, 1, 1);
        // Both views share their pixels, so this copies the overlap from the old image straight
        // into the new one.
        to.SetValues(from);
      }
    } else {
      // Without flag 1 the third number fills all pixels, again as the bits of a double.
      FillElements(made, std::bit_cast<uint64_t>(v[2]));
    }
    fresh.Swap(made);
  }
  // The list goes off with its warning as the image is taken.
  rawFlags_ = 0;
  UseLocalImage(fresh, true);
  if (flags & 2)
    displayState_ = 0;
  return 0;
}

// Reads an image of the list without making it the window's current one. Stored values are cut to
// the sub-field here; rendered ones leave that to RenderImage, which is told by RenderWhole when
// the whole image is wanted.
bool BitmapView::LoadListImage(Arry &target, int index, uint32_t flags, bool sub) {
  ImageListEntry *entry = list_.Entry(index);
  if (!entry)
    return false;
  // A copy, so the pointer given to ReadImageData stays valid whatever happens to the entry while
  // it is opened.
  const std::string name = entry->name;
  ImageFileIter it(settingsInUse_, &list_);
  Arry loaded;
  if (!OpenListEntry(it, *entry, 0, 0) || !ReadImageData(it, loaded, name.c_str()))
    return false;
  // Rendering in place overwrites its input, so it works on a separate copy of the loaded pixels.
  Arry copy;
  copy.CopyFrom(loaded, 0);
  if (!(flags & ImgDataStored)) {
    const uint32_t render =
        (sub ? 0u : uint32_t(RenderWhole)) | ((flags & 8) ? uint32_t(RenderMosaic) : 0u);
    // With RenderInPlace the array is source and target at once, and the window's own image is not
    // used.
    if (!RenderImage(&copy, render | RenderInPlace))
      return false;
  } else if (sub) {
    if (const ArryRange *range = SubFieldRange()) {
      Arry view;
      view.Assign(copy, Arry::CopyShare);
      view.SetRange(range[0], 0);
      view.SetRange(range[1], 1);
      Arry cut;
      cut.CopyFrom(view, 0);
      copy.Swap(cut);
    }
  }
  target.Swap(copy);
  return target.Data() != nullptr;
}

bool BitmapView::DemosaicResult(Arry &made, bool sub) {
  // The result is already what was asked for (stored words, a rendering, a list image or a
  // master): only decoded, never calibrated once more.
  uint16_t mode = static_cast<uint16_t>((EffectiveMode() & ~kModeNoInterpolation) | kModeBayer |
                                        kModeNoCorrection);
  if (sub)
    if (const ArryRange *range = SubFieldRange()) {
      // Cutting at an odd column or row shifts the colour pattern against the pixels. Only the
      // parity counts: a start of 5 shifts by one, a start of 6 not at all.
      const int32_t code = ShiftBayerPattern((mode & DsModePatternMask) >> DsModePatternShift,
                                             range[0].start & 1, range[1].start & 1);
      mode = static_cast<uint16_t>((mode & ~DsModePatternMask) | (code << DsModePatternShift));
    }
  // The result is source and target of the decoding, so the caller's array holds the colour pixels
  // afterwards.
  return CalibrateImage(made, made, kDebayerLinear, 1, 0, mode, false);
}

// Reduces each pixel to one double. For colour pixels p from 1 to 4 picks word p - 1 and p from 5
// up gives the luminance. For a mosaic p from 1 to 4 picks one cell of the 2 x 2 pattern, which
// halves the size, and a larger p takes word 0 at full size.
void BitmapView::SelectChannel(Arry &made, uint32_t p, bool mosaic, bool sub, bool by256) {
  // Column and row of cell p within a 2 x 2 block for pattern code 0: 1 is at (0,1), 2 at (1,1), 3
  // at (1,0) and 4 at (0,0).
  static constexpr int kParityA[4] = {0, 1, 1, 0};
  static constexpr int kParityB[4] = {1, 1, 0, 0};
  Arr2DIter it;
  it.Init(&made);
  const int64_t w = it.cursor[0].count, h = it.cursor[1].count;
  const int64_t s0 = it.cursor[0].step, s1 = it.cursor[1].step;
  // Division by 256 brings 16-bit words to the 8-bit range without rounding: 384 becomes 1.5.
  const double divisor = by256 ? 256.0 : 1.0;
  if (mosaic && p <= 4) {
    int32_t code = (settingsInUse_->decodeMode & DsModePatternMask) >> DsModePatternShift;
    if (sub)
      if (const ArryRange *range = SubFieldRange())
        code = ShiftBayerPattern(code, range[0].start & 1, range[1].start & 1);
    // Bit 0 of the code swaps the columns and bit 1 the rows: cell 1 moves from (0,1) to (1,0)
    // with code 3.
    const int64_t x0 = (kParityA[p - 1] + (code & 1)) & 1;
    const int64_t y0 = (kParityB[p - 1] + ((code >> 1) & 1)) & 1;
    // Rounds up, so an odd edge is counted: a width of 5 has 3 cells from column 0 but 2 from
    // column 1. A width of 1 has none from column 1, and the array is then left as it is.
    const int64_t cw = (w - x0 + 1) / 2, ch = (h - y0 + 1) / 2;
    if (cw <= 0 || ch <= 0)
      return;
    const uint32_t counts[2] = {static_cast<uint32_t>(cw), static_cast<uint32_t>(ch)};
    Arry cell(ArrDouble, 2, counts);
    Arr2DIter out;
    out.Init(&cell);
    for (int64_t x = 0; x < cw; ++x)
      for (int64_t y = 0; y < ch; ++y) {
        // In a mosaic word 0 carries the value, so the other words are not looked at.
        const double v = dRGB16::Load(it.address + (x0 + 2 * x) * s0 + (y0 + 2 * y) * s1).w[0];
        const double scaled = v / divisor;
        std::memcpy(out.address + x * out.cursor[0].step + y * out.cursor[1].step, &scaled, 8);
      }
    made.Swap(cell);
    return;
  }
  for (int64_t x = 0; x < w; ++x)
    for (int64_t y = 0; y < h; ++y) {
      // Works in place: all words are loaded before the double overwrites the same 8 bytes.
      char *e = it.address + x * s0 + y * s1;
      const dRGB16 px = dRGB16::Load(e);
      const double value = mosaic   ? px.w[0]
                           : p >= 5 ? 0.299 * px.w[0] + 0.58699 * px.w[1] + 0.114 * px.w[2]
                                    : px.w[p - 1];
      const double out = value / divisor;
      std::memcpy(e, &out, 8);
    }
}

// Runs in three steps: choose the source, get its pixels as a copy, a rendering or a shared view,
// then decode and select a channel where asked. Slot c points to two numbers, the flags and n.
int32_t BitmapView::AnswerGetData(ClientRequest &r) {
  Arry *result = r.b.Ptr<Arry>();
  const int32_t *fn = r.c.Ptr<const int32_t>();
  if (!result || !fn)
    return 0;
  const uint32_t f = static_cast<uint32_t>(fn[0]);
  const int32_t n = fn[1];
  const bool sub = !(f & ImgDataWhole);
  const uint32_t render =
      (sub ? 0u : uint32_t(RenderWhole)) | ((f & 8) ? uint32_t(RenderMosaic) : 0u);
  // Sharing is possible only while the window shows no list position and holds pixels itself;
  // otherwise the request falls back to a copy.
  const bool share =
      (f & ImgDataShare) && listPosition_ < 0 && (HasPixels(image_) || HasPixels(dataSetField_));
  // The low two bits name the source: 0 the image, 1 the dark, 2 the flat. With 3 the number n
  // decides: 0 the image, -1 the dark, -2 the flat, and a positive n the list entry counted from
  // 1.
  int source = static_cast<int>(f & 3);
  if (source == 3)
    source = n == -2 ? 2 : n == -1 ? 1 : n == 0 ? 0 : 3;
  Arry made;
  bool shared = false;
  if (source == 0) {
    if (!(f & ImgDataStored)) {
      if (!RenderImage(&made, render))
        return 0;
    } else if (share) {
      const Arry *image = CurrentImage();
      if (!image)
        return 0;
      made.Assign(*image, Arry::CopyShare);
      shared = true;
    } else if (!CopyImage(made, sub)) {
      return 0;
    }
  } else if (source == 3) {
    // A list entry is read with the window's decoding settings.
    if (n > list_.Size() || !LoadListImage(made, n - 1, f, sub))
      return 0;
  } else {
    const int kind = source == 1 ? MasterDark : MasterFlat;
    CalibMaster &m = Master(kind);
    // A dark flagged as raw is not handed out when stored values are asked for.
    if (!m.HasImage() || (kind == MasterDark && (f & ImgDataStored) && m.Has(CalibMaster::Raw)))
      return 0;
    if (share) {
      made.Assign(m.image, Arry::CopyShare);
      shared = true;
    } else {
      Arry view;
      view.Assign(m.image, Arry::CopyShare);
      if (sub)
        if (const ArryRange *range = SubFieldRange()) {
          view.SetRange(range[0], 0);
          view.SetRange(range[1], 1);
        }
      made.CopyFrom(view, 0);
    }
  }
  // Shared arrays skip decoding and channel selection, because both write in place and would
  // change the window's own pixels.
  if (shared) {
    // Ranges inherited from the source are dropped first, so the result covers either the whole
    // image or exactly the sub-field.
    made.ResetRanges();
    if (sub)
      if (const ArryRange *range = SubFieldRange()) {
        made.SetRange(range[0], 0);
        made.SetRange(range[1], 1);
      }
  } else {
    // A mosaic unless the display decodes it and rendered values were asked for; the flat never,
    // a dark beside undecoded raw data only when it is raw as well.
    const DecodeSettings &s = *settingsInUse_;
    bool mosaic = (s.decodeMode & DsModeBayer) &&
                  !((s.options & DsOptModeFlag20) && !(f & ImgDataStored)) && source != 2;
    if (source == 1 && HoldsRawData() && !(s.rawOptions & DsRawSubtractDark))
      mosaic = false;
    // Once decoded, the result counts as colour pixels, so the channel selection below takes words
    // and not pattern cells.
    if (mosaic && (f & ImgDataDemosaic) && HasPixels(made)) {
      if (!DemosaicResult(made, sub))
        return 0;
      mosaic = false;
    }
    // Channel selection: one word of every pixel as a number, or the luminance; of a mosaic one
    // colour cell of the pattern, or word 0.
    const uint32_t p = (f >> 6) & 7;
    // ImgDataKeepCorr has a second use here: when reading it asks for the division by 256.
    if (p != 0 && HasPixels(made))
      SelectChannel(made, p, mosaic, sub, (f & ImgDataKeepCorr) != 0);
  }
  // The caller's array is touched only here, so each failure above leaves it as it was.
  result->Swap(made);
  return 1;
}
