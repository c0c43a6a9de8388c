// Decoding the Bayer mosaic of a raw master dark, as the lights are decoded.

#include "image/decode/decode_modes.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/view/bitmap_view.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <algorithm>

using namespace platform;

namespace {

// Kept for the run of the program.
int32_t &LastFactor() {
  static int32_t factor = 2;
  return factor;
}
int32_t &LastHotPixels() {
  static int32_t n = 0;
  return n;
}

} // namespace

void BitmapView::DecodeBayerDark(int mode) {
  CalibMaster &dark = Master(MasterDark);
  if (!dark.HasImage() || dark.image.Rank() != 2)
    return;
  const int32_t smaller =
      static_cast<int32_t>(std::min(dark.image.DimSize(0), dark.image.DimSize(1)));
  if (smaller <= 1)
    return;
  int32_t factor = 1;
  if (mode == -1) {
    int32_t b = std::clamp(LastFactor(), 2, smaller);
    if (IntInputDialog(this, "Bayer-Darkframe dekodieren", "Verkleinerungsfaktor:", b, 2, smaller)
            .RunModal() != IDOK)
      return;
    factor = LastFactor() = b;
  } else if (mode == 1) {
    factor = 2;
  } else if (mode > 1002) {
    factor = mode - 1000;
  }
  const uint16_t word = static_cast<uint16_t>(
      (EffectiveDecodeMode(*settingsInUse_, HasOwnImage() ? fileFlags_ : 0) | 0x10 | 0x1000) &
      ~(0x400 | 0x800));
  int32_t hot = 0;
  if (factor >= 2) {
    hot = std::min(LastHotPixels(), GreenSitesInBlock(factor));
    if (IntInputDialog(this, "Bayer-Bild dekodieren",
                       "Hellste Farbwerte als Hotpixel entfernen? Je einen aus n =\nAbschalten "
                       "mit n = 0, genau einen je Farbe mit n = 1.",
                       hot, 0, GreenSitesInBlock(factor))
            .RunModal() != IDOK)
      return;
    LastHotPixels() = hot;
  }
  const uint32_t rows = dark.image.DimSize(1);
  // Interpolations keep the size and write back; reductions make a new image.
  Arry decoded;
  if (!CalibrateImage(dark.image, factor >= 2 ? decoded : dark.image, mode, factor, hot, word,
                      false))
    return;
  if (factor >= 2)
    dark.image.Swap(decoded);
  dark.description.AppendN(", ", 2);
  DescribeDebayer(dark.description, mode, factor, hot, word, rows);
  dark.Set(CalibMaster::Raw, false);
  InstallMaster(MasterDark, true, 1);
}
