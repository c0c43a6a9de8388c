// The crop of the window's input images: the crop dialogs, the change of list alignments,
// sub-fields and Bayer pattern that goes with a new crop, and masters cut to the old crop.

#include "imagewin/view/bitmap_view.h"
#include "stack/calib/crop_config.h"
#include "stack/calib/master_bad_pixels.h"
#include "ui/dialog/auto_rows.h"
#include "ui/progress/msg_box.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr const char *kFileOnlyText = "Crop und Badpixel-Korrekturen können nur an Bildern aus "
                                      "Dateien durchgeführt werden!\n\nTrotzdem fortfahren?";
constexpr const char *kFileOnlyCaption = "Crop & Badpixel-Korrektur konfigurieren";

// Switches kept for the run of the program.
struct CropSwitches {
  // The switches are int32_t because the dialog rows edit 0/1 integers of that type.
  int32_t keepMinimum = 1;
  int32_t adjustAlignment = 1;
  int32_t shiftSubFields = 1;
  int32_t clipSubFields = 1;
};
// One object shared by all image windows: an answer confirmed in one is the default in the next.
CropSwitches &Switches() {
  static CropSwitches s;
  return s;
}

} // namespace

// The crop has no field of its own; it is kept in the image of the bad-pixel master, and without
// an entry there the result depends on GetListCropRecord alone.
CropRecord BitmapView::GetCropRecord() {
  CropRecord crop;
  GetListCropRecord(masters_[MasterBadpixel].image, crop);
  return crop;
}

// Writes the crop into the bad-pixel master's array. An exception is shown to the user and turned
// into false, on which CropDialog stops before it touches settings or flags.
bool BitmapView::SetCropRecord(const CropRecord &crop) {
  try {
    SetListCropRecord(crop, masters_[MasterBadpixel].image);
    return true;
  } catch (const std::exception &) {
    ShowImageError(nullptr);
    return false;
  }
}

// The question comes only while an image is shown that HasOwnImage() does not claim; any answer
// but Yes ends the command.
void BitmapView::LoadCropAndBadPixels() {
  if (CurrentImage() && !HasOwnImage() &&
      MsgBoxEx(this, 0, kFileOnlyText, kFileOnlyCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  LoadMaster(MasterBadpixel, nullptr, true);
}

// Edits the margins, starting from the present crop or from the active sub-field, then brings
// list, sub-fields and decode mode in line and reloads. Cancelling either dialog leaves the crop
// as it was.
void BitmapView::CropDialog(bool fromSubField) {
  if (CurrentImage() && !HasOwnImage() &&
      MsgBoxEx(this, 0, kFileOnlyText, kFileOnlyCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  const CropRecord old = GetCropRecord();
  CropRecord m = old;
  const Arry *image = CurrentImage();
  if (fromSubField && image)
    if (const SubField *s = ActiveSubField()) {
      const int32_t W = static_cast<int32_t>(image->DimSize(0));
      const int32_t H = static_cast<int32_t>(image->DimSize(1));
      // Start and count are limited to the image: with W = 1000, a start of 900 and a count of 200
      // leave w = 100.
      const int32_t x = std::clamp(s->axis[0].start, 0, W);
      const int32_t y = std::clamp(s->axis[1].start, 0, H);
      const int32_t w = static_cast<int32_t>(std::min<uint64_t>(s->axis[0].count, W - x));
      const int32_t h = static_cast<int32_t>(std::min<uint64_t>(s->axis[1].count, H - y));
      m = CropFromSubField(old, x, w, y, h, W, H);
    }
  int32_t w = 0, h = 0;
  // The margins refer to the loaded frame; the size of the shown image stands in only when that
  // frame is unknown. Both stay 0 when the list has no master.
  if (list_.HasMaster()) {
    w = static_cast<int32_t>(loadedFrame_[0]);
    h = static_cast<int32_t>(loadedFrame_[1]);
    if ((w == 0 || h == 0) && image) {
      w = static_cast<int32_t>(image->DimSize(0));
      h = static_cast<int32_t>(image->DimSize(1));
    }
  }
  // Without a frame size the margins are limited only by what the crop word stores.
  const int32_t maxX = w > 0 ? w - 1 : 65535, maxY = h > 0 ? h - 1 : 65535;
  CropSwitches &sw = Switches();
  // Repeats until the margins leave an image or the user cancels. A rejected entry stays in m and
  // is offered again.
  for (;;) {
    int32_t left = std::clamp(m.left, 0, maxX), right = std::clamp(m.right, 0, maxX);
    int32_t top = std::clamp(m.top, 0, maxY), bottom = std::clamp(m.bottom, 0, maxY);
    // Edited in a copy, so that a cancelled dialog does not change the remembered switch.
    int32_t keep = sw.keepMinimum;
    AutoEditItem rl, rr, rt, rb, rk;
    rl.InitInt(&left, 0, maxX, 1);
    rr.InitInt(&right, 0, maxX, 1);
    rt.InitInt(&top, 0, maxY, 1);
    rb.InitInt(&bottom, 0, maxY, 1);
    rk.InitInt(&keep, 0, 1, 1);
    AutoEditItem *rows[] = {&rl, &rr, &rt, &rb, &rk, nullptr};
    const AutoLabel labels[] = {{"&Links", 0},
                                {"&Rechts", 0},
                                {"Obe&n", 0},
                                {"&Unten", 0},
                                {"&Mindestgröße des Bildes automatisch einhalten", 1},
                                {}};
    AutoNEditDialog dialog(this, DialogInfo{}, rows, labels, "Eingangsbilder zuschneiden (Crop):");
    dialog.RunModal();
    if (!AutoNEditDialog::WasConfirmed())
      return;
    m = {left, right, top, bottom};
    sw.keepMinimum = keep;
    // With the minimum size kept automatically the margins are accepted without the check below.
    if (keep)
      break;
    // Each margin is in range on its own, but the sum may not be: for w = 1000, 600 and 400 leave
    // nothing, 600 and 399 leave one column. An unknown size (0) is not checked.
    const char *problem = w > 0 && int64_t{left} + right >= w
                              ? "Die resultierende Bildbreite ist kleiner als ein Pixel!"
                          : h > 0 && int64_t{top} + bottom >= h
                              ? "Die resultierende Bildhöhe ist kleiner als ein Pixel!"
                              : nullptr;
    if (!problem)
      break;
    MsgBoxEx(this, 0, problem, "Eingangsbilder zuschneiden (Crop):", MB_OK | MB_ICONERROR);
  }
  // The order matters: ApplyCropChange reads the old crop from the record that SetCropRecord
  // overwrites. Swapped, it would find no change and adjust nothing.
  if (!ApplyCropChange(m) || !SetCropRecord(m))
    return;
  // Needs both crops, hence the copy taken at the start; the record already holds the new one.
  settings_.decodeMode = ModeWordAfterCrop(settings_.decodeMode, old, m);
  MarkModified();
  CalibMaster &bad = masters_[MasterBadpixel];
  // The data now differ from the file, so they must no longer count as stored there, nor wait to
  // be read from it.
  bad.Set(CalibMaster::Stored | CalibMaster::Pending, false);
  bad.weight = 0;
  const std::string file = bad.fileName.text ? bad.fileName.text : "";
  const size_t cut = file.find_last_of("/\\");
  // The description becomes the bare file name; a missing name gives an empty text.
  bad.description.Assign(cut == std::string::npos ? file.c_str() : file.c_str() + cut + 1);
  bad.Set(CalibMaster::Raw, true);
  Reload();
}

// Compares old and new crop, asks how alignments and sub-fields shall follow, and carries that
// out. Returns false only when the question is cancelled; the caller must then not store the new
// crop.
bool BitmapView::ApplyCropChange(const CropRecord &crop) {
  // Without list entries and own image there is nothing that was cut, so the change is counted
  // from a zero crop.
  const CropRecord old = list_.Size() > 0 || HasOwnImage() ? GetCropRecord() : CropRecord{};
  const CropChange change = DescribeCropChange(old, crop);
  if (change.None())
    return true;
  // Views cut to the old margins are recognised by the old record, so this has to run while it is
  // still in place.
  if (!old.IsZero())
    ResetMasterViewsToFullFrame(false);
  bool anySubField = false;
  for (SubField *s : subFields_.fields)
    anySubField = anySubField || (s && s->axis[0].IsDefined() && s->axis[1].IsDefined());
  // Moving sub-fields makes sense only if the origin moves and one of them is defined on both
  // axes.
  const bool shiftable = (change.dx != 0 || change.dy != 0) && anySubField;
  bool anyAligned = false;
  for (int i = 0; i < list_.Size(); ++i)
    anyAligned = anyAligned || list_.Entry(i)->IsAligned();
  const bool aligned = change.centreMoves && anyAligned;
  const bool clip = change.dw < 0 || change.dh < 0;
  CropSwitches &sw = Switches();
  int32_t adjust = 0, shift = 0, clipOn = 0;
  if (change.dw >= 0 && change.dh >= 0 && !shiftable && !aligned) {
    // Nothing to ask: the sizes of the entries still follow.
  } else {
    adjust = sw.adjustAlignment;
    shift = sw.shiftSubFields;
    clipOn = sw.clipSubFields;
    AutoEditItem ra, rs, rc;
    ra.InitInt(&adjust, 0, 1, aligned ? 1 : -1);
    rs.InitInt(&shift, 0, 1, shiftable ? 1 : -1);
    rc.InitInt(&clipOn, 0, 1, clip ? 1 : -1);
    AutoEditItem *rows[] = {&ra, &rs, &rc, nullptr};
    const AutoLabel labels[] = {
        {"&Ausrichtung der Bilder an die neue Crop-Einstellung anpassen?", 1},
        {"Ausschnitte so &verschieben, dass sie nach der Crop-Änderung noch den gleichen "
         "Bildbereich zeigen?",
         1},
        {"Ausschnitte an der &Crop-Kante abschneiden?\n   (Verhindert ungültige Einträge.)", 1},
        {}};
    AutoNEditDialog dialog(this, DialogInfo{}, rows, labels,
                           "Ausrichtung und Ausschnitte korrigieren nach Crop-Änderung:");
    dialog.RunModal();
    if (!AutoNEditDialog::WasConfirmed())
      return false;
    // Remembers the answers as given; the masking below affects only this change, so a question
    // that did not apply does not lose its default.
    sw.adjustAlignment = adjust;
    sw.shiftSubFields = shift;
    sw.clipSubFields = clipOn;
    adjust = adjust && aligned;
    shift = shift && shiftable;
    clipOn = clipOn && clip;
  }
  // Each entry is passed on for its size, but the master entry never has its alignment adjusted.
  const int master = list_.master;
  for (int i = 0; i < list_.Size(); ++i)
    AdjustEntryForCrop(*list_.Entry(i), change, adjust && i != master);
  if (shift) {
    const int64_t fw = int64_t{loadedFrame_[0]} + change.dw;
    const int64_t fh = int64_t{loadedFrame_[1]} + change.dh;
    for (SubField *s : subFields_.fields) {
      if (!s || !s->axis[0].IsDefined() || !s->axis[1].IsDefined())
        continue;
      s->axis[0].start += change.dx;
      s->axis[1].start += change.dy;
      if (!clipOn)
        continue;
      for (int a = 0; a < 2; ++a) {
        const int64_t extent = a == 0 ? fw : fh;
        s->axis[a].start = std::max(0, s->axis[a].start);
        // With an extent of 900, start 850 and count 100 become count 50; a start of 950 would
        // give -50 and is held at 0.
        s->axis[a].count = static_cast<uint32_t>(std::clamp<int64_t>(
            std::min<int64_t>(s->axis[a].count, extent - s->axis[a].start), 0, UINT32_MAX));
      }
    }
  }
  return true;
}

// Opens the masters cut to the present crop to their full arrays again. Views with other ranges
// are left alone, as they were not made by this crop. Returns whether a view was opened.
bool BitmapView::ResetMasterViewsToFullFrame(bool keepRawDark) {
  const CropRecord old = GetCropRecord();
  bool reset = false;
  for (const int kind : {int(MasterDark), int(MasterFlat)}) {
    if (kind == MasterDark && RawDarkFlag() && !keepRawDark)
      continue;
    CalibMaster &m = Master(kind);
    if (!m.HasImage() || m.image.Rank() < 2)
      continue;
    const ArryDim &x = m.image.Dim(0), &y = m.image.Dim(1);
    // For a frame 1000 wide with margins 10 left and 20 right the view must start at 10 and hold
    // 970 columns.
    const int64_t wantW = int64_t{loadedFrame_[0]} - old.right - old.left;
    const int64_t wantH = int64_t{loadedFrame_[1]} - old.top - old.bottom;
    // On the second axis the start is compared with the bottom margin, so low row indexes belong
    // to the lower edge here.
    if (x.step != 1 || y.step != 1 || int64_t{x.start} != old.left || int64_t{x.count} != wantW ||
        int64_t{y.start} != old.bottom || int64_t{y.count} != wantH)
      continue;
    m.image.ResetRanges();
    if (kind == MasterFlat)
      m.Set(CalibMaster::Raw, false);
    const uint16_t bit = kind == MasterDark ? DsOptApplyDark : DsOptApplyFlat;
    // Caches are dropped only for a master that is switched on.
    if (settings_.options & bit)
      DropMasterCaches(kind);
    reset = true;
  }
  return reset;
}
