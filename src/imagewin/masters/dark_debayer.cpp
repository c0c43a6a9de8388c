// Decoding the Bayer mosaic of a raw master dark, as the lights are decoded.

#include "image/decode/decode_modes.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/view/bitmap_view.h"
#include "stack/calib/dark_decode.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <string>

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

// "VNG-Debayer", "[2x2]-Debayer /1" and the like.
std::string DebayerDescription(int mode, int32_t factor, int32_t hotPixels) {
  std::string text;
  if (factor >= 2) {
    text = "[" + std::to_string(factor) + "x" + std::to_string(factor) + "]-Debayer";
    if (hotPixels > 0)
      text += " /" + std::to_string(hotPixels) + ", Max-Filter 1 aus " + std::to_string(hotPixels);
    return text;
  }
  static const char *const kNames[] = {"", "VNG-", "PPG-", "AHD-"};
  return std::string(kNames[std::clamp(mode - 2, 0, 3)]) + "Debayer";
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
  // The settings name the picture's pattern; the data start at the bottom row.
  const int32_t code =
      PictureBayerCode((word >> 5) & 3, static_cast<int32_t>(dark.image.DimSize(1)));
  const int32_t kernel = mode >= 2 && mode <= 5 ? mode - 2 : 0;
  try {
    Arry reduced;
    if (const char *error = DecodeDarkMosaic(dark.image, reduced, code, factor, hot, kernel)) {
      ShowImageError(error);
      return;
    }
    if (factor >= 2)
      dark.image.Swap(reduced);
  } catch (const std::exception &) {
    ShowImageError(nullptr);
    return;
  }
  const std::string text = ", " + DebayerDescription(factor >= 2 ? 1 : mode, factor, hot);
  dark.description.AppendFormat(static_cast<int>(text.size() + 1), "%s", text.c_str());
  dark.Set(CalibMaster::Raw, false);
  InstallMaster(MasterDark, true, 1);
}
