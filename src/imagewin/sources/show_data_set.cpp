// A data set of the main client as the window's image, chosen by command or dragged from a
// data-set list onto the window.
#include "app/client/brelix.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/view/bitmap_view.h"
#include "ui/controls/dset_list.h"
#include "ui/progress/msg_box.h"

using namespace platform;

namespace {

constexpr uint16_t kOptHandPattern = 0x20;
constexpr uint16_t kOptBalance = 0x40;
constexpr int32_t kDropImages = MK_CONTROL; // 8: the dragged data sets are to be images
constexpr int32_t kDropAsDark = MK_SHIFT;   // 4: the first one becomes the dark master
constexpr const char *kNotABitmap =
    "Der ausgewählte Datensatz kann nicht als Bitmap angezeigt werden!";

} // namespace

// An n of 0 or more passes straight through without a question. The preset undoes the stored form
// of a data set shown earlier: a dataSet_ of -5 gives 5 - 2 = 3, while -1 presets none. After
// false, n is not a usable number.
bool BitmapView::ChooseShownDataSet(int32_t &n) {
  if (n >= 0)
    return true;
  auto *brelix = dynamic_cast<Brelix *>(client_);
  if (!brelix)
    return false;
  // The linked data set, or the one shown last (kept as -n - 2).
  const int32_t preset = dataSet_ >= 0 ? dataSet_ : dataSet_ < -1 ? -dataSet_ - 2 : -1;
  n = brelix->AskTargetDataSet("Welcher Datensatz soll als Bitmap angezeigt werden?", preset, 0,
                               nullptr);
  return n >= 0;
}

// An n of 0 or more is shown directly, -1 asks the user first, and anything lower leaves the image
// alone and only applies scale and bayer. A negative scale or bayer means no setting was given.
bool BitmapView::ShowDataSet(int32_t n, int scale, int bayer) {
  bool changed = false;
  if (n >= -1) {
    if (!ChooseShownDataSet(n))
      return false;
    const int32_t before = dataSet_;
    // The old field is held as a share, so a failed fetch can put link, field and name back
    // together.
    Arry field;
    field.Assign(dataSetField_, Arry::CopyShare);
    const std::string name = dataSetName_;
    dataSet_ = n;
    // FetchDataSet takes no number, so dataSet_ must already hold the new one.
    if (!FetchDataSet()) {
      dataSet_ = before;
      dataSetField_ = std::move(field);
      dataSetName_ = name;
      ErrorBox(this, kNotABitmap);
      return false;
    }
    localImage_.Clear();
    image_.Clear();
    listPosition_ = -1;
    if (list_.active) {
      list_.active = 0;
      if (list_.Size() > 0)
        MsgBoxEx(this, 18162, "Achtung: Die Bilderliste wurde deaktiviert!",
                 "Bearbeitetes Bild lokal verwenden", MB_OK | MB_ICONWARNING);
    }
    SetImageSource(3);
    if (scale < 0)
      DeriveValueScale();
    history_.Assign("");
    ResetCropRecord();
    changed = true;
  }
  // Read only after DeriveValueScale, so that the store below does not overwrite what that call
  // may have set.
  uint16_t mode = settings_.decodeMode;
  uint16_t options = settings_.options;
  if (scale >= 0 && scale <= 2)
    mode = static_cast<uint16_t>((mode & ~DsModeMask) | scale);
  if (bayer >= 0) {
    // The low three bits hold the pattern plus one, and 0 there turns Bayer off but keeps the
    // pattern bits. For example, 0x10003 selects pattern 2, clears the hand-pattern option and
    // sets the balance option.
    if (bayer & 7) {
      mode = static_cast<uint16_t>((mode & ~DsModePatternMask) | DsModeBayer |
                                   (((bayer - 1) & 3) << DsModePatternShift));
      options = static_cast<uint16_t>((bayer & 0x100) ? options | kOptHandPattern
                                                      : options & ~kOptHandPattern);
      options =
          static_cast<uint16_t>((bayer & 0x10000) ? options | kOptBalance : options & ~kOptBalance);
    } else {
      mode &= static_cast<uint16_t>(~DsModeBayer);
    }
  }
  changed = changed || mode != settings_.decodeMode || options != settings_.options;
  settings_.decodeMode = mode;
  settings_.options = options;
  if (changed)
    Refresh();
  return true;
}

// A wParam of 0 only asks whether a drop is possible; 1 is the drop itself.
LResult BitmapView::EvDropQuery(const Message &m) {
  if (m.wParam == 0)
    return 1;
  if (m.wParam != 1)
    return kDropRefused;
  const auto *record = reinterpret_cast<const DragDropRecord *>(m.lParam);
  if (!record || record->dragged.count == 0)
    return 1;
  // Tested before the shift key, so holding both keys also ends in refusal.
  if (record->keys & kDropImages) {
    ErrorBox(this, "Datensätze können nicht mit anderen Bildern verrechnet werden!");
    return kDropRefused;
  }
  const int first = record->dragged.At(0);
  const bool taken =
      (record->keys & kDropAsDark) ? DropDataSetAsDark(first) : ShowDataSet(first, -1, -1);
  if (!taken)
    return kDropRefused;
  // Told only after the first data set was taken; a refused drop has already returned.
  if (record->dragged.count > 1)
    ErrorBox(this, "Nur der erste Datensatz wurde verwendet: Bildbearbeitungen können nur "
                   "einen Datensatz aufnehmen!");
  return 1;
}

bool BitmapView::DropDataSetAsDark(int) {
  MsgBoxEx(this, 0, "Diese Funktion ist noch nicht verfügbar!", "Master-Dark aus Datensatz",
           MB_OK | MB_ICONINFORMATION);
  return false;
}
