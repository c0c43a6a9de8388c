// The image window's side of the format and preview dialog: opening it over the working copy,
// the preview pointer, and the deferred render the dialog waits for.

#include "image/decode/load_context.h"
#include "image/pixels/bayer_code.h"
#include "imagewin/format/histo_dialog.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/view/bitmap_view.h"

#include "platform/messages.h"
#include "platform/paint.h"
#include "ui/progress/msg_box.h"

using namespace platform;

bool BitmapView::ShowFormatDialog() {
  previewState_ = 0;
  const int32_t widthBefore = ImageSize().width;
  DecodeSettings &work = FormatWorkingCopy();
  work = settings_;
  int result;
  {
    HistoDialog dialog(*this, work);
    result = dialog.RunModal();
  }
  if (result == IDOK) {
    settings_ = work;
    formatConfirmed_ = true;
    previewState_ = 0;
    MarkModified();
    // An image already reloaded with the new settings stays.
    settingsInUse_ = &settings_;
    RequestRedraw(true);
  } else {
    settingsInUse_ = &settings_;
    if (previewState_ == 2)
      ReloadImage(false);
    if (previewState_ != 0) {
      previewState_ = 0;
      RequestRedraw(true);
    }
  }
  // Binning or another decoding changed the width: the areas follow the image.
  const int32_t widthAfter = ImageSize().width;
  if (widthBefore > 0 && widthAfter > 0 && widthAfter != widthBefore && scaleAreas_) {
    resizeFactor_ = double(widthAfter) / widthBefore;
    subFields_.Scale(resizeFactor_);
    regions::ScaleRegions(regionList_, resizeFactor_);
  }
  formatDialog_ = 0;
  return result == IDOK;
}

void BitmapView::UsePreviewSettings(const DecodeSettings *settings) {
  if (settings) {
    settingsInUse_ = settings;
    previewState_ = std::max(previewState_, 1);
  } else {
    settingsInUse_ = &settings_;
    if (previewState_ == 2)
      ReloadImage(false);
    previewState_ = 0;
  }
  RequestRedraw(true);
}

int BitmapView::BayerPatternForImage(int index) const {
  const regions::ImageExtent e = ImageSize();
  return e.height > 0 ? PictureBayerCode(index & 3, e.height) : index & 3;
}

int BitmapView::FileBayerPattern() const {
  if (!(fileFormat_ & ImgFmtPatternWithData) || !(fileFlags_ & kFileFlagPattern))
    return -1;
  return static_cast<int>((fileFlags_ & DsModePatternMask) >> DsModePatternShift);
}

bool BitmapView::FormatUnsetForBayerFile() const {
  // The file itself named the pattern (not the settings), and the mosaic was kept.
  const bool mosaicWithPattern = FileBayerPattern() >= 0 && (fileFlags_ & DsModeBayer);
  // Camera raw mosaics carry their Bayer data in their raw flags.
  return mosaicWithPattern && !CarriesBayerData() && !formatConfirmed_ && !HasLocalImage();
}

bool BitmapView::ShowFormatDialogForFilePattern() {
  const DecodeSettings before = settings_;
  if (FormatUnsetForBayerFile()) {
    settings_.decodeMode = static_cast<uint16_t>((settings_.decodeMode & ~DsModePatternMask) |
                                                 DsModeBayer | (fileFlags_ & DsModePatternMask));
    settings_.options |= DsOptModeFlag20;
    RequestRedraw(true);
  }
  if (ShowFormatDialog())
    return true;
  settings_ = before;
  RequestRedraw(true);
  return false;
}

bool BitmapView::AskFormatOfBayerFiles(const char *question, const char *caption) {
  if (!FormatUnsetForBayerFile())
    return true;
  switch (MsgBoxEx(this, 0, question, caption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
  case IDYES:
    return ShowFormatDialogForFilePattern();
  case IDNO:
    return true; // read as grey, as chosen
  default:
    return false;
  }
}

LResult BitmapView::EvFormatDialog(const Message &m) {
  formatDialog_ = static_cast<Handle>(m.wParam);
  UpdateDisplay();
  if (Exists())
    InvalidateRect(*this, nullptr, false);
  if (Window *dialog = Window::FromHandle(formatDialog_))
    dialog->PostMessage(kMsgViewRendered, 0, 0);
  return 0;
}
