// The image window's anti-blooming correction: the dialog, the optional flat weight, the
// correction of every colour plane and the rectangle mode for local corrections.

#include "align/antibloom/anti_bloom.h"
#include "imagewin/postproc/res/correction_resources.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/cursor.h"
#include "ui/dialog/auto_rows.h"
#include "ui/progress/msg_box.h"

using namespace platform;

namespace {

constexpr const char *kCaption = "AntiBlooming-Korrektur:";
constexpr int kRectangleMode = 101;
constexpr int kSingleMode = 100;

// The settings live for the program's run.
AntiBloomSettings &BloomSettings() {
  static AntiBloomSettings s;
  return s;
}

// Edits a copy of the settings, so a cancelled dialog leaves the stored ones as they were. Returns
// true after a confirmed dialog.
bool AskSettings(Window *owner, bool rectangle) {
  AntiBloomSettings v = BloomSettings();
  AutoEditItem rows[4];
  rows[0].InitInt(&v.strength, -65535, 65535, 1);
  rows[1].InitInt(&v.decay, 0, 2147483647, 1);
  rows[2].InitInt(&v.tolerance, 0, 2147483647, 1);
  rows[3].InitInt(&v.useFlat, 0, 1, 1);
  // The flat option has no effect on a marked rectangle, since AntiBlooming reads useFlat only
  // when it gets none; its row therefore gets edit id -1.
  if (rectangle)
    rows[3].editId = -1;
  AutoEditItem *list[] = {&rows[0], &rows[1], &rows[2], &rows[3], nullptr};
  const AutoLabel texts[] = {
      {"&Korrekturstärke für die Anti-AntiBlooming-Korrektur:\n (+/- 16-Bit Intensitätswert)", 0},
      {"&Abklingstrecke (Pixel):\n (Nicht abklingend mit 0)", 0},
      {"&Intensitäts-Toleranz (Promille unter Maximum):", 0},
      {"&Master-Flat invertiert anwenden (ggf. auswählen lassen)", 1},
      {}};
  AutoNEditDialog(owner, DialogInfo{0, RegisterCorrectionRows(4)}, list, texts, kCaption)
      .RunModal();
  if (!AutoNEditDialog::WasConfirmed())
    return false;
  BloomSettings() = v;
  return true;
}

} // namespace

void BitmapView::CmAntiBlooming() { AntiBlooming(nullptr, 0); }

void BitmapView::CmSingleAntiBlooming() {
  if (CurrentImage())
    SetMouseMode(kSingleMode);
}

// Called when a mouse action ends. Returning false for other modes lets CorrectionMark go on with
// its own switch. A plain click just arms the mode again. A rectangle drawn in mode 100 passes 0
// on, so the dialog comes first; one drawn in mode 101 runs at once with the stored settings.
bool BitmapView::AntiBloomingMark(int mode, bool click, const SubField &area) {
  if (mode != kSingleMode && mode != kRectangleMode)
    return false;
  if (click)
    SetMouseMode(mode);
  else
    AntiBlooming(&area, mode == kRectangleMode ? kRectangleMode : 0);
  return true;
}

// Corrects a copy of the image and hands it to the window only if some plane was changed. Without
// a rectangle the active sub-field is the area. With one, mode 101 marks a repeated run that skips
// both the settings dialog and the closing question.
void BitmapView::AntiBlooming(const SubField *rect, int mode) {
  Arry copy;
  if (!CopyImage(copy, false))
    return;
  const bool again = mode == kRectangleMode;
  if (!again && !AskSettings(this, rect != nullptr))
    return;
  const AntiBloomSettings s = BloomSettings();
  const Cursor previous = SetCursor(LoadCursor(IDC_WAIT));
  const int current = subFields_.current;
  const auto w = static_cast<int32_t>(copy.DimSize(0)), h = static_cast<int32_t>(copy.DimSize(1));
  const SubField *area = rect ? rect : ActiveSubField();

  // Whole-image mode may weight the test with a flat that fits the image, chosen when needed.
  bool flatLoaded = false;
  const Arry *flat = nullptr;
  if (!rect && s.useFlat) {
    if (!DarkMatchesImage(MasterFlat, 0)) {
      // The normal cursor returns while the user may have to choose a file; the wait cursor comes
      // back once the flat is settled.
      SetCursor(previous);
      // A cancelled choice or a failed load (reported) ends the run before any change.
      if (!LoadMaster(MasterFlat, nullptr, false))
        return;
      flatLoaded = true;
      EnableMaster(MasterFlat, 0);
      // A flat that was loaded but does not fit is deleted again. Then a bit of the image format
      // decides whether the run ends or goes on without weighting.
      if (!DarkMatchesImage(MasterFlat, 0)) {
        if (flatLoaded)
          DeleteMaster(MasterFlat);
        flatLoaded = false;
        if (ImageFormat() & 0x200)
          return;
      }
      SetCursor(LoadCursor(IDC_WAIT));
    }
    if (DarkMatchesImage(MasterFlat, 0))
      flat = &Master(MasterFlat).image;
  }

  int runs = 0;
  AntiBloomArea a;
  if (AntiBloomAreaOf(area, w, h, rect != nullptr, a)) {
    const bool mosaic = (ImageFormat() & 0x10) != 0;
    // A mosaic is corrected in four planes, 3 down to 0, any other image in three, 2 down to 0.
    // The sum of the results tells later whether anything was corrected.
    for (int plane = mosaic ? 3 : 2; plane >= 0; --plane)
      runs += AntiBloomPlane(copy, s, plane, mosaic, a, flat);
  }
  SetCursor(previous);
  if (runs == 0) {
    MsgBoxEx(this, 0, "Keine ausreichend hellen Pixel gefunden!", kCaption, MB_OK | MB_ICONERROR);
  } else {
    TakeResultImage(copy);
    // The sub-field index saved at the start is set again after the new image has been taken over.
    SetCurrentSubField(current);
  }

  if (rect) {
    if (again) {
      SetMouseMode(kRectangleMode);
      return;
    }
    if (runs && MsgBoxEx(this, 0,
                         "Weitere AntiBlooming-Korrekturen mit den gewählten Parametern "
                         "durchführen?\n\n(Danach beenden mit <Esc>)",
                         kCaption, MB_YESNOCANCEL | MB_ICONINFORMATION) == IDYES)
      SetMouseMode(kRectangleMode);
    return;
  }
  // A yes leaves before the question about the flat, so a flat loaded for this run then stays
  // loaded.
  if (runs && MsgBoxEx(this, 0,
                       "Noch lokale AntiBlooming-Korrekturen mit den gewählten Parametern "
                       "durchführen?\n\n(Danach beenden mit <Esc>)",
                       kCaption, MB_YESNOCANCEL | MB_ICONINFORMATION) == IDYES) {
    SetMouseMode(kRectangleMode);
    return;
  }
  // flatLoaded is set only when this run loaded the flat, so one that was already there is not
  // offered for deletion.
  if (flatLoaded && MsgBoxEx(this, 0, "Geladenes Master-Flat wieder löschen?", kCaption,
                             MB_YESNO | MB_ICONQUESTION) == IDYES)
    DeleteMaster(MasterFlat);
}
