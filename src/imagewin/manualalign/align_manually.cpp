/*
 * Runs the manual alignment from the sub-field checks to what follows the dialog. Each pass of the
 * loop reads the sub-fields afresh, asks about missing or outlying ones, fills unset display
 * levels and opens the dialog on a separate copy of the current image. A result of 2 starts
 * another pass; otherwise the window is brought up to date and the copy may go on to the stacking
 * options. The settings are kept between runs in alignBlock_.
 */
#include "image/calib/calib_master.h"
#include "imagewin/manualalign/align_dialog.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/messages.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr const char *kCaption = "Bilder ausrichten:";
constexpr const char *kWholeImage =
    "Achtung: Ausschnitt 1 ist nicht definiert!\nAusrichtung mit dem gesamten Bild durchführen?";

} // namespace

ManualAlignSettings BitmapView::ManualSettings() const {
  ManualAlignSettings s;
  s.Load(alignBlock_);
  return s;
}

void BitmapView::SetManualSettings(const ManualAlignSettings &settings) {
  settings.Store(alignBlock_);
}

void BitmapView::InitManualLevels() {
  ManualAlignSettings s = ManualSettings();
  if (!s.LevelsUnset())
    return;
  const DecodeSettings &d = ActiveSettings();
  for (int j = 0; j < 3; ++j) {
    // Adding 0.2 before rounding down lifts a gain just below a whole number: 3.85 gives 4, but
    // 3.7 gives 3. The clamp turns 0.5 into 1, and a gain that is not finite also counts as 1.
    const double g = std::floor(d.LevelGain(j) + 0.2);
    s.level[j] = static_cast<uint16_t>(std::clamp(std::isfinite(g) ? g : 1.0, 1.0, 65535.0));
    const int32_t offset = d.LevelOffset(j);
    // The background is the high byte of the offset, held at 128 from 0x8100 upwards: 0x1234 gives
    // 18.
    s.background[j] = static_cast<int16_t>(offset >= 0x8100 ? 128 : offset >> 8);
  }
  if (IsRawSource())
    s.level[0] = s.level[2] = 0;
  if (s.searchCount == 0)
    s.searchCount = 1;
  if (s.searchRadius == 0)
    s.searchRadius = 4;
  SetManualSettings(s);
}

void BitmapView::AlignManually() {
  if (!CurrentImage())
    return;
  for (;;) {
    if (list_.CountWithoutMaster() < 1)
      return;
    const regions::ImageExtent e = ImageSize();
    SubFieldCheck check[2];
    SubField fields[2];
    for (int i = 0; i < 2; ++i)
      if (IsSubFieldDefined(i))
        if (SubField *f = GetSubField(i)) {
          fields[i] = *f;
          check[i] =
              CheckSubField(f, static_cast<int32_t>(e.width), static_cast<int32_t>(e.height));
        }
    // Sub-field 2 is not used without sub-field 1: once the user agrees to the whole image, it is
    // dropped even if defined, and the dialog gets a count of 1.
    if (!check[0].defined) {
      if (MsgBoxEx(this, 0, kWholeImage, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
      fields[0].Reset();
      check[1].defined = false;
    } else {
      bool information = false;
      const std::string text = SubFieldOutsideMessage(check, information);
      if (!text.empty()) {
        if (information) {
          MsgBoxEx(this, 0, text.c_str(), kCaption, MB_OK | MB_ICONINFORMATION);
          return;
        }
        if (MsgBoxEx(this, 0, text.c_str(), kCaption, MB_OKCANCEL | MB_ICONSTOP) == IDCANCEL)
          return;
      }
    }
    InitManualLevels();
    int result = 0;
    // This and copy stand outside the try block because they are needed after it. If an exception
    // ends the block, end is still IDCANCEL and the stacking options stay closed.
    int end = IDCANCEL;
    Arry copy;
    try {
      const Arry *image = CurrentImage();
      if (!image)
        return;
      copy.Assign(*image, Arry::CopyShare);
      // Gives the copy pixels of its own, so it stays unchanged as the master when the window's
      // image is replaced.
      copy.MakeUnique();
      AlignDialogSetup setup;
      setup.fields[0] = fields[0];
      setup.fields[1] = fields[1];
      setup.count = check[1].defined ? 2 : 1;
      // A raw dark master is left out. The dialog gets only a pointer, so the dark image must stay
      // in place until the modal run ends.
      const CalibMaster &dark = Master(MasterDark);
      if (dark.HasImage() && !(dark.flags & CalibMaster::Raw))
        setup.dark = &dark.image;
      setup.partialField = HasActiveSubField();
      // The boxes of the region list mark the stars that "Entzerren" fits through.
      const uint32_t boxes = regions::RegionCount(regionList_);
      for (uint32_t i = 0; i < boxes; ++i)
        if (SubField box; regions::GetRegion(regionList_, i, box))
          setup.starBoxes.push_back(box);
      AlignDialog dialog(*this, result, copy, list_, ActiveSettings(), setup);
      end = dialog.RunModalMode(1 | 2 << 2 | 3 << 4 | 2 << 6 | 2 << 8 | 1 << 10 | 0x2000);
    } catch (const std::bad_alloc &) {
      ShowImageError(nullptr);
    } catch (const std::exception &x) {
      ShowImageError(x.what());
    }
    if (result == 2)
      continue;
    if (listPosition_ >= 0)
      RestoreFromListEntry();
    else
      UpdateTitle();
    // "Bilder addieren" goes on to the addition's options with the copied image.
    if (end == IDOK && copy.Data())
      StackOptions(copy);
    return;
  }
}
