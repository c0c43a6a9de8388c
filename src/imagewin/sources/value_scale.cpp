// The value-scale and Bayer-pattern commands 18421-18427, which no menu carries.
#include "image/decode/load_context.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/command_enabler.h"

namespace {

constexpr int kCmScaleGrey = 18421; // value scale 2, Bayer off
constexpr int kCmScalePacked = 18422;
constexpr int kCmScale16 = 18423;
constexpr int kCmBayer0 = 18424; // .. 18427
constexpr uint16_t kPatternShift = 5;
constexpr uint16_t kPatternBits = 0x60;
constexpr uint16_t kOptHandPattern = 0x20;
constexpr uint16_t kOptResultImage = 0x2000;

int ScaleOf(int id) { return id == kCmScalePacked ? 0 : id == kCmScale16 ? 1 : 2; }

} // namespace

void BitmapView::CmValueScale(int id) {
  uint16_t mode = settings_.decodeMode;
  mode = static_cast<uint16_t>((mode & ~DsModeMask) | ScaleOf(id));
  if (id == kCmScaleGrey)
    mode &= static_cast<uint16_t>(~DsModeBayer);
  settings_.decodeMode = mode;
  MarkModified();
  RequestRedraw(true);
}

void BitmapView::CeValueScale(platform::CommandEnabler &enabler) {
  const int scale = settings_.decodeMode & DsModeMask;
  enabler.SetCheck(scale == ScaleOf(enabler.GetId()) ? 1 : 0);
  // The scale of a list master comes from its file, unless that file is a data field of any
  // format; a result knows its own.
  const bool listMaster = ImageListActive() && list_.HasMaster();
  enabler.Enable(listMaster ? HasOwnImage() && (fileFormat_ & 0x7F) == ImgFmtXdfField
                            : !HasLocalImage() || !(settings_.options & kOptResultImage));
}

void BitmapView::CmBayerPattern(int id) {
  const int chosen = id - kCmBayer0;
  const Arry *image = CurrentImage();
  // The pattern is stored for the first row of an odd row count: bit 1 flips for even counts.
  const int flip = image && !(image->DimSize(1) & 1) ? 2 : 0;
  uint16_t mode = settings_.decodeMode;
  const int shown = ((mode & kPatternBits) >> kPatternShift) ^ flip;
  if ((mode & DsModeBayer) && shown == chosen) {
    mode &= static_cast<uint16_t>(~DsModeBayer);
  } else {
    mode = static_cast<uint16_t>((mode & ~kPatternBits) | DsModeBayer |
                                 ((chosen ^ flip) << kPatternShift));
    settings_.options |= kOptHandPattern;
  }
  settings_.decodeMode = mode;
  MarkModified();
  RequestRedraw(true);
}

void BitmapView::CeBayerPattern(platform::CommandEnabler &enabler) {
  const uint16_t mode = settings_.decodeMode;
  const Arry *image = CurrentImage();
  const int flip = image && !(image->DimSize(1) & 1) ? 2 : 0;
  const int shown = ((mode & kPatternBits) >> kPatternShift) ^ flip;
  enabler.Enable((mode & DsModeMask) != 2);
  enabler.SetCheck((mode & DsModeBayer) && shown == enabler.GetId() - kCmBayer0 ? 1 : 0);
}
