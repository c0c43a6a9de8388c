// The window side of the sub-fields and the region list: choosing the shown sub-field, defining
// and deleting areas, their marks, and the region-list commands.

#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "imagewin/zoom/view_zoom.h"
#include "platform/command_enabler.h"
#include "platform/dc.h"
#include "platform/paint.h"
#include "ui/dialog/auto_rows.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <memory>
#include <new>

using namespace platform;

namespace {

// Keeps the three sub-fields, the region list and their marks on screen consistent with each
// other. A changed area is stored in subFields_ or regionList_ first, and then a redraw of the
// picture or a repaint of the marks is requested. DrawMarks later reads both stores again and
// turns each area into screen coordinates through AreaScreenRect, which the hit test of the mouse
// code uses as well. At most one sub-field is current, and it is shown instead of the whole image;
// a current index of -1 stands for the whole image.
constexpr const char *kPasteCaption = "Fehler beim Einfügen:";

} // namespace

// The extent is handed on only while an image is present; without one the set gets a null pointer
// and has to answer from the stored numbers alone.
SubField *BitmapView::GetSubField(int n) {
  const regions::ImageExtent e = ImageSize();
  return subFields_.Get(n, CurrentImage() ? &e : nullptr);
}

SubField *BitmapView::ActiveSubField() {
  const regions::ImageExtent e = ImageSize();
  return subFields_.Active(CurrentImage() ? &e : nullptr);
}

bool BitmapView::HasActiveSubField() { return ActiveSubField() != nullptr; }

// An index outside 0 to 2 counts as undefined, so the command enablers can pass a difference of
// command ids without checking it.
bool BitmapView::IsSubFieldDefined(int n) {
  if (n < 0 || n > 2)
    return false;
  const regions::ImageExtent e = ImageSize();
  return regions::IsPartialSubField(subFields_.fields[n], CurrentImage() ? &e : nullptr);
}

void BitmapView::SetCurrentSubField(int n) {
  const regions::ImageExtent e = ImageSize();
  // Filled in by SetCurrent and read only after a real change, because the None case returns
  // before the zoom is looked at.
  bool refit = false;
  switch (subFields_.SetCurrent(n, CurrentImage() ? &e : nullptr, refit)) {
  case regions::SubFieldSet::Change::None:
    return;
  case regions::SubFieldSet::Change::ShowSubField:
  case regions::SubFieldSet::Change::ShowWholeImage:
    RequestRedraw(true);
    MarkModified();
    break;
  }
  if (refit && viewzoom::NeedsRefit(zoom_, FitFactor(false)))
    SetZoom(0);
}

void BitmapView::DeleteSubField(int n) {
  if (n < 0 || n > 2)
    return;
  // Deleting the shown sub-field switches back to the whole image, which needs a new picture; for
  // another one only its mark has to vanish, so a repaint is enough.
  if (subFields_.current == n) {
    subFields_.current = -1;
    RequestRedraw(true);
  } else if (Exists()) {
    InvalidateRect(*this, nullptr, false);
  }
  // The object stays and is only emptied: DefineSubField and the marks go on using the same
  // pointer.
  subFields_.fields[n]->Reset();
  MarkModified();
}

// Stores the area by value in slot n. With current set, the view also switches to it; without it,
// the shown sub-field stays the one it was, even if that is n itself.
void BitmapView::DefineSubField(int n, const SubField &area, bool current) {
  if (n < 0 || n > 2)
    return;
  *subFields_.fields[n] = area;
  lastMarked_ = area;
  if (current && subFields_.current != n) {
    // Only the step from the whole image to a sub-field touches the fit state, and a state of 0 is
    // left as it is.
    if (subFields_.current < 0 && subFields_.fitState != 0)
      subFields_.fitState = -1;
    subFields_.current = n;
  }
  RequestRedraw(current);
  MarkModified();
}

// Runs the dialog until the numbers fit into the image or the user cancels; nothing is stored
// before that. Without a list of images the third sub-field is edited without asking.
void BitmapView::DefineSubFieldByDialog() {
  const Arry *image = CurrentImage();
  if (!image)
    return;
  const auto w = static_cast<int32_t>(std::min<int64_t>(image->DimSize(0), INT32_MAX));
  const auto h = static_cast<int32_t>(std::min<int64_t>(image->DimSize(1), INT32_MAX));
  int n = 2;
  if (list_.Count() > 0) {
    // Being static, the remembered answer is shared by all views.
    static int last = 2; // the last answer is offered the next time
    const int answer =
        AskItemNumber(this, last, 3, "Welcher Bildausschnitt soll bearbeitet werden?",
                      "Bildausschnitt definieren");
    if (answer < 0)
      return;
    n = last = answer;
  }
  SubField &s = *subFields_.fields[n];
  // The rows start from the sub-field, limited to the image; the top is counted from the top.
  int32_t left = std::clamp(s.axis[0].start, 0, w - 1);
  // The previous line keeps left at w - 1 or below, so the upper limit is at least 1 and the clamp
  // has a valid range.
  int32_t width = static_cast<int32_t>(std::clamp<int64_t>(s.axis[0].count, 1, w - left));
  int32_t height = static_cast<int32_t>(std::clamp<int64_t>(s.axis[1].count, 1, h));
  int32_t top = std::clamp(regions::DisplayEdge(s, 1, nullptr), 0, h - 1);
  if (s.axis[1].IsDefined())
    top = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{h} - s.axis[1].start - height, 0, int64_t{h} - 1));
  // Declared outside the loop like the four numbers, so that after a warning the dialog opens
  // again with what the user entered.
  int32_t limit = 0;
  const std::string caption = "Bildausschnitt " + std::to_string(n + 1) + " definieren";
  for (;;) {
    AutoEditItem rl, rw, rt, rh, rc;
    rl.InitInt(&left, 0, w - 1, 1);
    rw.InitInt(&width, 1, w, 1);
    rt.InitInt(&top, 0, h - 1, 1);
    rh.InitInt(&height, 1, h, 1);
    rc.InitInt(&limit, 0, 1, 1);
    AutoEditItem *rows[] = {&rl, &rw, &rt, &rh, &rc, nullptr};
    const AutoLabel labels[] = {
        {"Abstand des Ausschnitts vom &linken Bildrand:", 0}, {"B&reite:", 0},
        {"&Abstand des Ausschnitts vom oberen Bildrand:", 0}, {"&Höhe:", 0},
        {"Höhe und Breite automatisch begren&zen", 1},        {}};
    AutoNEditDialog dialog(this, DialogInfo{}, rows, labels, caption.c_str());
    dialog.RunModal();
    if (!AutoNEditDialog::WasConfirmed())
      return;
    // With the limit ticked, a size that is too large is cut instead of refused: for w = 1000,
    // left = 900 and width = 300 the width becomes 100.
    if (limit) {
      width = std::min(width, w - left);
      height = std::min(height, h - top);
      break;
    }
    // The sums are formed in 64 bits, since two large 32-bit numbers could overflow. Only the
    // first problem is reported, the width before the height.
    const char *problem = int64_t{left} + width > w   ? "Die Breite ist zu groß gewählt!"
                          : int64_t{top} + height > h ? "Die Höhe ist zu groß gewählt!"
                                                      : nullptr;
    if (!problem)
      break;
    MsgBoxEx(this, 0, problem, "Bildausschnitt definieren:", MB_OK | MB_ICONWARNING);
  }
  SubField area;
  area.axis[0].start = left;
  area.axis[0].count = static_cast<uint32_t>(width);
  // Areas count their rows from the bottom, the dialog from the top. With h = 1000, top = 700 and
  // height = 200 the start is 100, and the conversion before the dialog turns that back into 700.
  area.axis[1].start = h - top - height;
  area.axis[1].count = static_cast<uint32_t>(height);
  // The third sub-field is shown at once; the other two are shown only if they were current
  // already.
  DefineSubField(n, area, n == 2 || subFields_.current == n);
}

// --- marks ------------------------------------------------------------------------------------

bool BitmapView::AreaScreenRect(const SubField &area, Rect &rect) {
  const Arry *image = CurrentImage();
  if (!image || !display_)
    return false;
  const regions::ImageExtent e = ImageSize();
  if (!regions::IsPartialSubField(&area, &e))
    return false;
  // Areas are stored in coordinates of the full image, while the window may show a sub-field only;
  // its origin is passed along so that the mark lands relative to the shown part.
  int32_t ox = 0, oy = 0;
  if (const ArryRange *r = SubFieldRange()) {
    ox = r[0].start;
    oy = r[1].start;
  }
  const bool zoomed = viewFlags_ & kViewZoomToWindow;
  // zoom_ is a fixed-point factor with 256 for 1:1, so 512 gives a scale of 2.0. When the picture
  // is fitted to the window, the two axes have scales of their own and there is no scrolling.
  const double sx = zoomed ? scaleX_ : zoom_ / 256.0;
  const double sy = zoomed ? scaleY_ : zoom_ / 256.0;
  const int64_t shownHeight = zoomed ? ViewRect().Height() : displayH_;
  // The mark's formula counts its bottom edge one row below the picture's last row, so that
  // the frame encloses exactly the area's pixels.
  const int64_t bottom = shownHeight - (zoomed ? 0 : scrollY_) + 1;
  const regions::MarkRect m = regions::AreaMarkRect(area, e, sx, sy, ox, oy, bottom);
  const int64_t dx = zoomed ? 0 : scrollX_;
  // Far outside the window the 64-bit edges may exceed an int. The limit of 2^30 also leaves room
  // for the slack that the hit test adds to them.
  const auto clampInt = [](int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
  };
  rect = {clampInt(m.left - dx), clampInt(m.top), clampInt(m.right - dx), clampInt(m.bottom)};
  return true;
}

void BitmapView::DrawMarks(DeviceContext &dc) {
  if (!(viewFlags_ & kViewHideSubFieldMarks))
    for (int n = 0; n < 3; ++n) {
      // The current sub-field fills the view and gets no mark of its own.
      if (n == subFields_.current || !IsSubFieldDefined(n))
        continue;
      Rect r;
      if (!AreaScreenRect(*subFields_.fields[n], r))
        continue;
      dc.DrawFocusRect(r);
      // The second sub-field is told apart by a small square in its top right corner, left out
      // when the mark is too small for it.
      if (n == 1) {
        const regions::MarkRect m{r.left, r.top, r.right, r.bottom};
        const int e = regions::CornerSquareSide(m);
        if (e > 1)
          dc.DrawFocusRect({r.right - e, r.top, r.right, r.top + e});
      }
    }
  if (!(viewFlags_ & kViewHideRegionMarks)) {
    const uint32_t count = regions::RegionCount(regionList_);
    for (uint32_t i = 0; i < count; ++i) {
      SubField s;
      Rect r;
      if (regions::GetRegion(regionList_, i, s) && AreaScreenRect(s, r))
        dc.DrawFocusRect(r);
    }
  }
  Rect r;
  // The last marked area appears only while no mouse mode is active. It is drawn with the same
  // inverting frame as the others.
  if (lastMarked_.axis[0].IsDefined() && mouse_.mode == kMouseNone &&
      AreaScreenRect(lastMarked_, r) && lastMarkedShown_)
    dc.DrawFocusRect(r);
}

void BitmapView::CmToggleSubFieldMarks() {
  viewFlags_ ^= kViewHideSubFieldMarks;
  InvalidateRect(*this, nullptr, false);
}

void BitmapView::CmToggleRegionMarks() {
  viewFlags_ ^= kViewHideRegionMarks;
  InvalidateRect(*this, nullptr, false);
}

void BitmapView::CeToggleSubFieldMarks(CommandEnabler &e) {
  // The flag says hidden, the menu item says shown, hence the reversed check mark.
  e.SetCheck((viewFlags_ & kViewHideSubFieldMarks) ? BST_UNCHECKED : BST_CHECKED);
  // A running live video shows no sub-fields.
  e.Enable(!Capturing() && (IsSubFieldDefined(0) || IsSubFieldDefined(1)));
}

void BitmapView::CeShowSubField(CommandEnabler &e) {
  // The command ids of the sub-fields follow one another, so the distance from the first one is
  // the index.
  const int n = e.GetId() - kCmShowSubField1;
  e.SetCheck(subFields_.current == n ? BST_CHECKED : BST_UNCHECKED);
  e.Enable(!Capturing() && IsSubFieldDefined(n));
}

void BitmapView::CeDeleteSubField(CommandEnabler &e) {
  e.Enable(IsSubFieldDefined(e.GetId() - kCmDeleteSubField1));
}

void BitmapView::CeHasRegions(CommandEnabler &e) {
  e.Enable(regions::RegionCount(regionList_) > 0);
}

// --- region list ------------------------------------------------------------------------------

bool BitmapView::AddRegion(const SubField &area) {
  regions::AddRegionToList(regionList_, area);
  InvalidateRect(*this, nullptr, false);
  MarkModified();
  return true;
}

bool BitmapView::MoveRegion(uint32_t i, const SubField &area) {
  // A refused index or area leaves the view unmodified and without a repaint.
  if (!regions::SetRegion(regionList_, i, area))
    return false;
  InvalidateRect(*this, nullptr, false);
  MarkModified();
  return true;
}

// Returns what AddScriptRegions returns; a negative value means failure and causes no repaint. The
// modified mark is not set here, unlike in AddRegion.
int64_t BitmapView::AddRegions(const Arry &array, bool append) {
  const int64_t first = regions::AddScriptRegions(regionList_, array, append, ImageSize());
  if (first >= 0 && Exists())
    InvalidateRect(*this, nullptr, false);
  return first;
}

// Needs an image, because the table is read against its size. Setting the modified mark is left to
// the caller, as PasteRegionList does.
bool BitmapView::ImportRegionList(const Arry &table, bool extend) {
  if (!CurrentImage())
    return false;
  if (regions::ImportRegionTable(regionList_, table, ImageSize(), extend) < 0)
    return false;
  if (Exists())
    InvalidateRect(*this, nullptr, false);
  return true;
}

bool BitmapView::ExportRegionList(Arry &table) {
  const regions::ImageExtent e = ImageSize();
  return regions::ExportRegionTable(regionList_, table, CurrentImage() ? &e : nullptr);
}

void BitmapView::ClearRegionList() {
  regionList_.Clear();
  if (Exists())
    InvalidateRect(*this, nullptr, false);
}

void BitmapView::CopyRegionList() {
  Arry table;
  if (!ExportRegionList(table))
    return;
  const std::string title = regions::RegionListTitle(DescriptionOrDefault());
  XtdClipbdFile clip;
  // A null pointer means success in both steps, and the clipboard is reached only if the table
  // could be written.
  const char *error = clip.WriteArray(table, false, 0);
  if (!error)
    error = clip.PutOnClipboard(this, title.c_str(), CLIP_ARRAY);
  if (error)
    ErrorBox(this, error);
}

void BitmapView::PasteRegionList() {
  try {
    Arry *arrays[3] = {};
    if (const char *error = PasteDataSetArrays(this, arrays, 4, nullptr)) {
      // On an error the arrays read so far still belong to this function as plain pointers; slots
      // not filled are null, for which delete does nothing.
      for (Arry *a : arrays)
        delete a;
      // An empty error text ends the paste without a message.
      if (*error)
        MsgBoxEx(this, 0, error, kPasteCaption, MB_OK | MB_ICONERROR);
      return;
    }
    std::unique_ptr<Arry> own[3] = {std::unique_ptr<Arry>(arrays[0]),
                                    std::unique_ptr<Arry>(arrays[1]),
                                    std::unique_ptr<Arry>(arrays[2])};
    const Arry *table = nullptr;
    // The first array with two dimensions and four entries in the first one is taken as the region
    // table; the others are freed on return.
    for (const auto &a : own)
      if (a && a->Rank() == 2 && a->DimSize(0) == 4) {
        table = a.get();
        break;
      }
    if (!table) {
      MsgBoxEx(this, 0, "Die Zwischenablage enthält keine Bereichsliste!", kPasteCaption,
               MB_OK | MB_ICONERROR);
      return;
    }
    bool extend = false;
    // Asked only when there is something to lose. Cancel returns before the list is touched, No
    // replaces it and Yes appends.
    if (regions::RegionCount(regionList_) > 0) {
      const int answer = MsgBoxEx(this, 0, "Soll die Bereichsliste erweitert statt ersetzt werden?",
                                  "Bereichsliste einfügen:", MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL)
        return;
      extend = answer == IDYES;
    }
    ImportRegionList(*table, extend);
    MarkModified();
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  }
}

void BitmapView::ExtendRegionList() {
  if (!CurrentImage()) {
    ErrorBox(this, "Kein Bild vorhanden");
    return;
  }
  // Hidden marks are skipped by HitTest, so without showing them again a Ctrl-click could not find
  // a region to delete.
  if (viewFlags_ & kViewHideRegionMarks) {
    viewFlags_ &= ~kViewHideRegionMarks;
    InvalidateRect(*this, nullptr, false);
  }
  SetMouseMode(kMouseRegionList);
}

// Moves sub-fields and regions by the same distance, which keeps their positions relative to each
// other.
void BitmapView::OffsetAreas(int32_t dx, int32_t dy) {
  subFields_.Offset(dx, dy);
  regions::OffsetRegions(regionList_, dx, dy);
  if (Exists())
    InvalidateRect(*this, nullptr, false);
}
