// A data set of the main client as the window's image, chosen by command or dragged from a
// data-set list onto the window.
#include "imagewin/view/bitmap_view.h"
#include "ui/controls/dset_list.h"
#include "ui/progress/msg_box.h"

using namespace platform;

namespace {

constexpr uint16_t kOptHandPattern = 0x20;
constexpr uint16_t kOptBalance = 0x40;
constexpr int32_t kDropImages = MK_CONTROL; // 8: the dragged data sets are to be images
constexpr int32_t kDropAsDark = MK_SHIFT;   // 4: the first one becomes the dark master

} // namespace

bool BitmapView::ShowDataSet(int32_t n, int scale, int bayer) {
  bool changed = false;
  if (n >= -1) {
    if (!SelectShownDataSet(n))
      return false;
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
    ClearCropMargins();
    changed = true;
  }
  uint16_t mode = settings_.decodeMode;
  uint16_t options = settings_.options;
  if (scale >= 0 && scale <= 2)
    mode = static_cast<uint16_t>((mode & ~DsModeMask) | scale);
  if (bayer >= 0) {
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

LResult BitmapView::EvDropQuery(const Message &m) {
  if (m.wParam == 0)
    return 1;
  if (m.wParam != 1)
    return kDropRefused;
  const auto *record = reinterpret_cast<const DragDropRecord *>(m.lParam);
  if (!record || record->dragged.count == 0)
    return 1;
  if (record->keys & kDropImages) {
    ErrorBox(this, "Datensätze können nicht mit anderen Bildern verrechnet werden!");
    return kDropRefused;
  }
  const int first = record->dragged.At(0);
  const bool taken = (record->keys & kDropAsDark) ? ImportMasterFromDataSet(kDropAsDark, first)
                                                  : ShowDataSet(first, -1, -1);
  if (!taken)
    return kDropRefused;
  if (record->dragged.count > 1)
    ErrorBox(this, "Nur der erste Datensatz wurde verwendet: Bildbearbeitungen können nur "
                   "einen Datensatz aufnehmen!");
  return 1;
}
