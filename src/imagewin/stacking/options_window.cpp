// The window's side of the addition's options: what the dialog needs to know of the window's
// image, then the set-up once the options are accepted.

#include "image/decode/decode_settings.h"
#include "imagewin/stacking/diff_histo_dialog.h"
#include "imagewin/view/bitmap_view.h"
#include "stack/options/stack_options_dialog.h"

#include <new>

bool BitmapView::StackOptions(Arry &image) {
  std::optional<uint32_t> options;
  try {
    StackOptionsWindow w;
    w.subFieldEnabled = HasActiveSubField();
    w.rawType = (RawFlags() & 1) != 0;
    w.rawDecoded = !(RawFlags() & 2);
    w.bayer = CarriesBayerData();
    w.imageHasWeights = HasWeights();
    uint16_t keepNegative = ActiveSettings().options;
    w.keepNegative = &keepNegative;
    options = AskStackOptions(this, list_, w, [this] { return ShowDeviationHistogram(this, list_); });
    OwnSettings().options = static_cast<uint16_t>((OwnSettings().options & ~DsOptKeepNegative) |
                                                  (keepNegative & DsOptKeepNegative));
  } catch (const std::bad_alloc &) {
    ShowImageError("Bildaddition abgebrochen: Nicht genug Speicher verfügbar!");
    return false;
  }
  return options && StackSetup(image, *options) != nullptr;
}
