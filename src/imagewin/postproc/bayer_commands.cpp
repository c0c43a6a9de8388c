// Command 18445 (an RGB image encoded as a Bayer mosaic) with the pattern chooser that other
// commands share, and command 18341 (the bad-pixel list drawn as an image).

#include "base/text/any_error.h"
#include "image/calib/bad_pixel_list.h"
#include "image/decode/decode_settings.h"
#include "image/edit/image_edit_ops.h"
#include "image/pixels/bayer_code.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/postproc/bayer_pattern_dialog.h"
#include "imagewin/postproc/res/transform_resources.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/mdi_client.h"
#include "stack/calib/bad_pixel_host.h"
#include "ui/dialog/auto_dialog.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <new>
#include <string>

using namespace platform;

namespace {

constexpr const char *kAlreadyBayer = "Das Bild ist bereits Bayer-kodiert!";
constexpr const char *kNotEncodable = "Die Bilddaten sind nicht für eine Bayer-Kodierung geeignet!";
constexpr const char *kMapCaption = "Badpixeldaten (des aktuellen Ausschnitts) visualisieren";
constexpr const char *kMapPrompt = "&Verkleinerungsfaktor:";
constexpr const char *kMapMeanCheck = "&Mittelwert statt Maximum zusammengefasster Pixel anzeigen";

// Visibility mask of the chooser.
constexpr uint32_t kShowNewWindow = 1, kShowPreview = 2, kShowOddRows = 4;

// Shows the warning about an odd row count when its visibility bit is set; the two check boxes are
// governed by the enable mask in the options instead.
class BayerPatternDialog : public AutoDialog {
public:
  BayerPatternDialog(Window *parent, AutoOptions &o, uint32_t visible)
      : AutoDialog(parent, DialogInfo{kBayerHelp, RegisterBayerPatternResources()}, o),
        visible_(visible) {}

protected:
  void SetupWindow() override {
    AutoDialog::SetupWindow();
    if (visible_ & kShowOddRows)
      if (Window *w = GetControl(kBayerOddRowsId))
        w->Show(SW_SHOW);
  }

private:
  uint32_t visible_;
};

// What the chooser keeps while the program runs.
struct BayerChoice {
  // In the order the chooser's header gives, index 2 is "RG/GB".
  int index = 2;
  uint32_t flags = kBayerAskNewWindow;
};
// A function static holds the choice, so all windows share it.
BayerChoice &LastBayerChoice() {
  static BayerChoice choice;
  return choice;
}

struct BadPixelMapChoice {
  int32_t factor = 1;
  bool mean = false;
};
BadPixelMapChoice &LastMapChoice() {
  static BadPixelMapChoice choice;
  return choice;
}

} // namespace

int AskBayerPattern(Window *window, int preset, uint32_t *flags, bool oddRows) {
  BayerChoice &last = LastBayerChoice();
  // Without a flags pointer neither check box is enabled, and the caller gets just the pattern.
  const uint32_t visible =
      (flags ? kShowNewWindow | kShowPreview : 0u) | (oddRows ? kShowOddRows : 0u);
  AutoOptions o;
  o.firstRadio = kBayerGroupId;
  o.radioCount = 4;
  // A preset is reduced to two bits, so 6 selects index 2; a negative one falls back to the last
  // choice.
  o.radioIndex = static_cast<int16_t>(preset >= 0 ? (preset & 3) : last.index);
  o.firstCheck = kBayerNewWindowId;
  o.checkCount = 2;
  o.checkBits = flags ? *flags : last.flags;
  o.checkEnable = visible & (kShowNewWindow | kShowPreview);
  BayerPatternDialog(window, o, visible).RunModal();
  if (o.result != 1 || o.radioIndex < 0 || o.radioIndex > 3)
    return -1;
  last.index = o.radioIndex;
  // The remembered flags change only when the caller asked for them, so a pure pattern query does
  // not disturb the encode command's defaults.
  if (flags) {
    last.flags = o.checkBits & 3u;
    *flags = last.flags;
  }
  return o.radioIndex;
}

// Encodes a copy of the image, or of the picture as rendered when the preview box is ticked, then
// marks the window that shows the result as a mosaic with the matching pattern. An image already
// shown as a mosaic is refused, since encoding needs all three colours at each pixel.
void BitmapView::BayerEncodeCommand() {
  const Arry *image = CurrentImage();
  if (image && (EffectiveMode() & DsModeBayer)) {
    ErrorBox(this, kAlreadyBayer);
    return;
  }
  Arr2DIter area;
  // Each axis needs at least two pixels, enough for one full 2×2 cell of the mosaic.
  if (!image || !InitIter(area, *image, true) || area.cursor[0].count < 2 ||
      area.cursor[1].count < 2) {
    ErrorBox(this, kNotEncodable);
    return;
  }
  uint32_t flags = LastBayerChoice().flags;
  const int index = AskBayerPattern(this, -1, &flags, (area.cursor[1].count & 1) != 0);
  if (index < 0 || index > 3)
    return;
  const bool preview = (flags & kBayerAskPreview) != 0;
  try {
    Arry encoded;
    // Either source fills the same array, and a failure of either ends the command before anything
    // is shown.
    if (preview ? !RenderImage(&encoded, 0) : !CopyImage(encoded, true))
      return;
    const int32_t code = BayerEncode(encoded, index);
    if (code < 0)
      return;
    const std::string history =
        std::string("\r\nBayer-kodiert (") + BayerIndexName(index) + ").\r\n";
    BitmapView *shown = ShowResultWithInfo(encoded, (flags & kBayerAskNewWindow) != 0,
                                           history.c_str(), !preview, true);
    if (!shown)
      return;
    DecodeSettings &s = shown->OwnSettings();
    // The old pattern bits must be cleared before the new ones are merged in, or the two would
    // mix: pattern 1 combined with 2 would read as 3. The settings are those of the view that took
    // the result, which may be a new window.
    s.decodeMode = static_cast<uint16_t>((s.decodeMode & ~(DsModeBayer | DsModePatternMask)) |
                                         DsModeBayer | (code << DsModePatternShift));
    shown->RequestRedraw(true);
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  }
}

// Draws the bad pixels of the current area, reduced by a chosen factor, into a new image window.
// Returns silently when there is no image, no bad-pixel master or no entry in it.
void BitmapView::ShowBadPixelMap() {
  const Arry *image = CurrentImage();
  const CalibMaster &master = Master(MasterBadpixel);
  if (!image || !master.HasImage())
    return;
  try {
    if (BadPixelCount(&master.image) < 1)
      return;
    Arr2DIter area;
    if (!InitIter(area, *image, true))
      return;
    BadPixelMapArea a;
    a.width = static_cast<int32_t>(area.cursor[0].count);
    a.height = static_cast<int32_t>(area.cursor[1].count);
    // Without a sub-field range the origin keeps its default; with one the area is located in the
    // whole image, which the master lookup and the pattern shift below both need.
    if (const ArryRange *r = SubFieldRange()) {
      a.x0 = r[0].start;
      a.y0 = r[1].start;
    }
    // This is the height of the whole image, not of the area.
    a.rows = static_cast<int32_t>(image->DimSize(1));
    BadPixelMapChoice &last = LastMapChoice();
    // The factor may not exceed the shorter side: an area of 300 by 200 allows at most 200, so a
    // remembered 250 is cut to 200. The lower bound of 1 keeps the clamp's limits in order.
    const int32_t most = std::max(1, std::min(a.width, a.height));
    int32_t factor = std::clamp(last.factor, 1, most);
    InputInfo info;
    info.InitHelpText(kMapCaption, kMapPrompt, nullptr, kMapMeanCheck);
    info.SetFlag(kInputChecked, last.mean);
    if (IntInputDialog(this, info, factor, 1, most).RunModal() != IDOK)
      return;
    // The choice is remembered only after OK, with the values the dialog wrote back.
    last.factor = factor;
    last.mean = (info.flags & kInputChecked) != 0;
    a.factor = factor;
    a.mean = last.mean;
    Arry map;
    if (!MakeBadPixelMap(master.image, a, map))
      return;
    // The map shows the photosites of this window's mosaic where it lies; a camera raw mosaic
    // brings its pattern with the image, not with the settings.
    const int32_t code = ShiftBayerPattern(BayerPatternOf(EffectiveMode()), a.x0, a.y0);
    BitmapFrame *made = nullptr;
    // If the client is not an MDI client no window is made, and the error branch below reports it.
    if (auto *mdi = dynamic_cast<MdiClient *>(client_))
      made = NewImageWindow(*mdi, -1, nullptr, false);
    BitmapView *v = made ? made->View() : nullptr;
    if (!v || v->TakeResultImage(map) == 0) {
      // A window that was created but could not take the map is closed again. The close is posted,
      // so it is handled after this method has returned to the message loop.
      if (BitmapFrame *f = v ? v->Frame() : nullptr) {
        f->StateQuery(0);
        f->PostMessage(WM_CLOSE, 0, 0);
      }
      ErrorBox(this, "Kann keine neue Bildbearbeitung erzeugen!");
      return;
    }
    std::string history = std::string("Badpixel-Map ") + imageName_.Text();
    if (a.mean)
      history += "\n(Mittelwerte)";
    v->SetImageHistory(history.c_str());
    DecodeSettings &s = v->OwnSettings();
    s.decodeMode = static_cast<uint16_t>(s.decodeMode & ~(DsModeBayer | DsModePatternMask));
    // At factor 1 each map pixel is one photosite, so the map can be shown as a mosaic. At larger
    // factors a pixel merges several sites, so the pattern is noted but the mosaic mode stays off.
    // A negative code leaves both clear.
    if (code >= 0)
      s.decodeMode = static_cast<uint16_t>(s.decodeMode | (code << DsModePatternShift) |
                                           (factor == 1 ? DsModeBayer : 0));
    s.options = static_cast<uint16_t>(s.options & ~DsOptModeFlag20);
    v->RequestRedraw(true);
    v->UpdateTitle();
  } catch (const AnyError &e) {
    ShowImageError(e.GetText());
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  }
}
