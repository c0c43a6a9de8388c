#include "imagewin/view/bitmap_view.h"

#include "app/shell/shell_ids.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/frame/bitmap_frame.h"
#include "platform/command_enabler.h"
#include "platform/controls/range_controls.h"
#include "platform/drop.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "platform/response_table.h"
#include "stack/calib/corr_iter_flat.h"
#include "stack/calib/temperature_scaling.h"
#include "ui/dialog/client_request.h"
#include "ui/progress/msg_box.h"

#include <cstring>
#include <new>

using namespace platform;

namespace {

constexpr const char *kRenderErrorCaption = "Fehler bei der Bilderzeugung:";
constexpr const char *kNoMemory = "Nicht ausreichend Speicher verfügbar!";
constexpr uint32_t kMsgDataSetNotice = WM_USER + 121;
// Client request: does a selection concern a data set (selector)?

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

} // namespace

BitmapView::BitmapView(Window *client, int32_t dataSet, const char *fileName, int)
    : Window(nullptr, 1) {
  Init(client, dataSet, fileName);
}

BitmapView::BitmapView() : Window(nullptr, 1) { Init(nullptr, -1, nullptr); }

BitmapView::~BitmapView() { display_.reset(); }

void BitmapView::Init(Window *client, int32_t dataSet, const char *fileName) {
  client_ = client;
  dataSet_ = dataSet;
  if (fileName)
    fileName_ = fileName;
  dark_.scaling.darkTemp = kUnknownTemperature;
  dark_.scaling.biasTemp = kUnknownTemperature;
  subFields_.fields[0] = &list_.subFields[0];
  subFields_.fields[1] = &list_.subFields[1];
  subFields_.fields[2] = &subField3_;
  requestedSize_ = {640, 480};
  InitFileNames();
  if (client_ && dataSet_ >= 0 && FetchDataSet()) {
    const regions::ImageExtent e = ExtentOf(&dataSetField_);
    requestedSize_ = {static_cast<int>(std::min<int64_t>(e.width, 1024)),
                      static_cast<int>(std::min<int64_t>(e.height, 768))};
  }
}

void BitmapView::SetupWindow() {
  Window::SetupWindow();
  DragAcceptFiles(*this, true);
  hBar_ = new ScrollBar(this, 1, {0, 0, 10, 16}, SBS_HORZ);
  vBar_ = new ScrollBar(this, 2, {0, 0, 16, 10}, SBS_VERT);
  hBar_->Create();
  vBar_->Create();
  hBar_->Show(SW_HIDE);
  vBar_->Show(SW_HIDE);
  SetDefaultPrompt();
  DeriveValueScale();
  // The program-wide reading options as they are now: a later change affects new windows only.
  list_.fitsFlip = static_cast<uint8_t>(FitsFlipSetting());
  list_.rawSizeCompat = static_cast<uint8_t>(RawCompatibilitySetting());
  if (!fileName_.empty() && OpenImage(fileName_.c_str()) >= 0)
    displayState_ = 3;
  else if (CurrentImage())
    displayState_ = 3;
  UpdateTitle();
}

regions::ImageExtent BitmapView::ExtentOf(const Arry *image) const {
  if (!image || image->Rank() < 2)
    return {};
  return {image->DimSize(0), image->DimSize(1)};
}

bool BitmapView::FetchDataSet() {
  if (!client_ || dataSet_ < 0)
    return false;
  TransferRequest r;
  TransferRequest::Clear(r);
  r.source = dataSet_;
  r.field = -1;
  if (client_->SendMessage(WM_CLIENT_REQUEST, kRequestTransfer, reinterpret_cast<LParam>(&r)) !=
          kRequestHandled ||
      r.source < 0)
    return false;
  // The last two-dimensional array of the data set is its picture.
  dataSetName_ = r.name ? r.name : "";
  for (Arry *a : {r.Z, r.Y, r.X})
    if (a && a->Rank() == 2 && a->Data()) {
      dataSetField_.Clear();
      dataSetField_.Assign(*a, Arry::CopyShare);
      return true;
    }
  dataSetField_.Clear();
  return false;
}

void BitmapView::SetImage(Arry image, double intensityScale) {
  image_ = std::move(image);
  intensityScale_ = intensityScale;
  DeriveValueScale();
  displayState_ = 3;
  UpdateTitle();
  if (Exists())
    InvalidateRect(*this);
}

void BitmapView::DeriveValueScale() {
  const Arry *image = CurrentImage();
  if (!image)
    return;
  const int scale = GuessValueScale(*image);
  if (scale >= 0)
    settings_.decodeMode = static_cast<uint16_t>((settings_.decodeMode & ~7u) | scale);
  // Weights sit in the fourth word of 16-bit pixels; plain pixels carry the fixed tag there.
  hasWeights_ = false;
  if ((settings_.decodeMode & DsModeMask) == 1) {
    Arr2DIter it;
    it.Init(image);
    hasWeights_ = dRGB16::Load(it.Seek(0, 0)).w[3] != dRGB16PlainTag;
  }
}

const Arry *BitmapView::CurrentImageConst() const {
  if (listPosition_ >= 0 && HasPixels(image_))
    return &image_;
  if (dataSet_ >= 0 && HasPixels(dataSetField_))
    return &dataSetField_;
  return HasPixels(image_) ? &image_ : nullptr;
}

const Arry *BitmapView::CurrentImage() { return CurrentImageConst(); }

regions::ImageExtent BitmapView::ImageSize() const { return ExtentOf(CurrentImageConst()); }

// --- rendering --------------------------------------------------------------------------------

bool BitmapView::RenderImage(Arry *target, uint32_t flags, const RenderRect *region) {
  const Arry *image = CurrentImage();
  if (!image && !(target && (flags & RenderInPlace)))
    return false;
  RenderJob job;
  job.settings = settingsInUse_;
  job.gradation = &gradation_;
  job.image = image;
  job.intensityScale = image == &image_ ? intensityScale_ : 1.0;
  job.flags = flags;
  job.region = region;
  if (target)
    job.target = target;
  else
    job.display = &display_;
  ArryRange ranges[2];
  if (!(flags & RenderWhole))
    if (const ArryRange *r = SubFieldRange()) {
      ranges[0] = r[0];
      ranges[1] = r[1];
      job.subField = ranges;
    }
  try {
    CorrIter corr;
    const uint16_t options = settingsInUse_->options;
    if (!(flags & RenderNoCorrection) && (options & (DsOptApplyDark | DsOptApplyFlat)) &&
        !(rawFlags_ & 1 && !(rawFlags_ & 2))) {
      wholeImageRender_ = (flags & RenderWhole) != 0;
      const bool active = InitCorrIter(*this, corr, true, -1);
      wholeImageRender_ = false;
      if (active)
        job.corr = &corr;
    }
    const char *error = nullptr;
    if (::RenderImage(job, &error))
      return true;
    if (error && !region)
      ShowImageError(error);
    return false;
  } catch (const std::bad_alloc &) {
    ShowImageError(kNoMemory);
  } catch (const std::exception &e) {
    ShowImageError(e.what());
  }
  return false;
}

void BitmapView::UpdateDisplay() {
  if (displayState_ <= 0)
    return;
  const int level = displayState_;
  bool fit = false;
  if (level >= 2)
    flatTable_.Invalidate();
  if (level == 3 && (viewFlags_ & kViewFitWindow) && zoom_ == 256)
    fit = true;
  if (RenderImage(nullptr, 0)) {
    if (fit)
      SetZoom(0);
    ShowDib();
    if (eventRecorded_ && GetKeyState(VK_LBUTTON) >= 0) {
      std::vector<double> again = lastEvent_;
      const double code = level == 1 ? 256 : 768;
      again[5] = static_cast<double>((static_cast<int64_t>(again[5]) & ~0x300) | int64_t(code));
      std::vector<double> sent;
      SendEventRequest(this, again.data(), sent, true);
    }
  } else {
    display_.reset();
  }
  displayState_ = 0;
}

void BitmapView::Refresh() {
  gradation_ = GradationLut();
  flatTable_.Invalidate();
  if (dataSet_ >= 0)
    FetchDataSet();
  displayState_ = std::max(displayState_, 2);
  UpdateTitle();
  if (Exists())
    InvalidateRect(*this, nullptr, false);
  MarkModified();
}

void BitmapView::RequestRedraw(bool recompute) {
  if (recompute) {
    displayState_ = std::max(displayState_, 2);
    UpdateTitle();
  } else if (displayState_ == 0) {
    displayState_ = 1;
  }
  if (Exists())
    InvalidateRect(*this, nullptr, false);
}

std::unique_ptr<Arry> BitmapView::RenderImage(int renderFlags) {
  auto target = std::make_unique<Arry>();
  if (!RenderImage(target.get(), static_cast<uint32_t>(renderFlags)))
    return nullptr;
  return target;
}

std::unique_ptr<::Dib> BitmapView::RenderDisplayDib(int renderFlags) {
  if (renderFlags == 0) {
    UpdateDisplay();
    if (!display_)
      return nullptr;
    return std::make_unique<::Dib>(*display_);
  }
  // The display bitmap is set aside while the copy renders and then put back.
  std::unique_ptr<::Dib> saved = std::move(display_);
  std::unique_ptr<::Dib> made;
  if (RenderImage(nullptr, static_cast<uint32_t>(renderFlags)))
    made = std::move(display_);
  display_ = std::move(saved);
  return made;
}

// --- host interfaces --------------------------------------------------------------------------

CalibMaster &BitmapView::Master(int kind) {
  if (kind <= MasterDark || kind >= kMasterSlots)
    return dark_.dark;
  return masters_[kind];
}

bool BitmapView::RawLevelFactors(float[3]) {
  // Raw levels come with images read from camera files, which this window does not hold yet.
  return false;
}

const ArryRange *BitmapView::SubFieldRange() {
  if (wholeImageRender_)
    return nullptr;
  const SubField *s = ActiveSubField();
  if (!s)
    return nullptr;
  const regions::ImageExtent e = ImageSize();
  for (int a = 0; a < 2; ++a) {
    const int64_t extent = a == 0 ? e.width : e.height;
    int64_t start = std::clamp<int64_t>(s->axis[a].start, 0, std::max<int64_t>(extent - 1, 0));
    int64_t count =
        s->axis[a].count >= static_cast<uint64_t>(extent) ? extent - start : s->axis[a].count;
    count = std::clamp<int64_t>(count, 1, std::max<int64_t>(extent - start, 1));
    subFieldRange_[a] = {static_cast<int32_t>(start), static_cast<int32_t>(count), 1};
  }
  return subFieldRange_;
}

int BitmapView::DarkMatchesImage(int kind, int) {
  const CalibMaster &m = Master(kind);
  const Arry *image = CurrentImage();
  if (!m.HasImage() || !image)
    return 0;
  return m.image.Rank() >= 2 && m.image.DimSize(0) == image->DimSize(0) &&
                 m.image.DimSize(1) == image->DimSize(1)
             ? 1
             : 0;
}

int BitmapView::FitMasterToImage(int kind) {
  // A master of another size is not applied: switched off, so nothing wrong is subtracted.
  return EnableMaster(kind, 0) ? 1 : 0;
}

bool BitmapView::EnableMaster(int kind, int state) {
  const uint16_t bit = kind == MasterDark   ? DsOptApplyDark
                       : kind == MasterFlat ? DsOptApplyFlat
                                            : 0;
  if (!bit)
    return false;
  const uint16_t before = settings_.options;
  settings_.options = static_cast<uint16_t>(state ? before | bit : before & ~bit);
  return settings_.options != before;
}

const char *BitmapView::PrepareDarkScaling() {
  if (!CheckBias())
    return nullptr;
  return ::PrepareDarkScaling(dark_, DarkScalingOf(*settingsInUse_),
                              dark_.dark.Has(CalibMaster::Raw));
}

void BitmapView::PrepareFlatForBayer() {
  const int code = BayerPatternOf(settingsInUse_->decodeMode);
  if (code >= 0 && masters_[MasterFlat].HasImage())
    ::PrepareFlatForBayer(masters_[MasterFlat], code);
}

void BitmapView::ShowImageError(const char *text) {
  MsgBoxEx(this, 0, text && *text ? text : kNoMemory, kRenderErrorCaption, MB_OK | MB_ICONERROR);
}

bool BitmapView::ApplyCropChange(const CropRecord &crop) {
  // The areas keep their place on the sky: a crop that moves the image origin moves them back.
  BadPixelList current;
  BadPixelList::Parse(current, &masters_[MasterBadpixel].image);
  const CropRecord old = current.Crop();
  OffsetAreas(crop.left - old.left, crop.bottom - old.bottom);
  return true;
}

void BitmapView::RefreshForMaster(int) { Refresh(); }

void BitmapView::MarkModified() {
  if (frame_)
    frame_->StateQuery(1);
}

bool BitmapView::CheckBias() {
  const CalibMaster &bias = masters_[MasterBias];
  const Arry *image = CurrentImage();
  return !bias.HasImage() || !image ||
         (bias.image.DimSize(0) == image->DimSize(0) && bias.image.DimSize(1) == image->DimSize(1));
}

bool BitmapView::CanClose() { return AskSaveEdit("Bildbearbeitung speichern?"); }

LResult BitmapView::EvDataSetNotice(const Message &m) {
  if (dataSet_ < 0)
    return 0;
  if (m.wParam == 17 && m.lParam) {
    // Data sets moved: the link follows its data set.
    const int n = MapMovedIndex(dataSet_, *reinterpret_cast<const IndexMove *>(m.lParam));
    if (n != dataSet_) {
      dataSet_ = n;
      UpdateTitle();
    }
  } else if (m.wParam == 22) {
    // A selection changed: the client tells whether it concerns this data set.
    ClientRequest r;
    r.kind = dataSet_;
    r.a.SetPtr(reinterpret_cast<const void *>(m.lParam));
    const LResult answer = client_
                               ? client_->SendMessage(WM_CLIENT_REQUEST, kRequestInPlotSelection,
                                                      reinterpret_cast<LParam>(&r))
                               : 0;
    if (answer != kRequestHandled || r.code != 0)
      Refresh();
  }
  return 0;
}

// --- messages ---------------------------------------------------------------------------------

std::optional<LResult> BitmapView::Respond(const Message &m) {
  static const ResponseTable<BitmapView> table{
      OnMessage(WM_PAINT, &BitmapView::EvPaint),
      OnMessage(WM_ERASEBKGND, &BitmapView::EvEraseBackground),
      OnMessage(WM_SIZE, &BitmapView::EvSize),
      OnMessage(WM_HSCROLL, &BitmapView::EvScroll),
      OnMessage(WM_VSCROLL, &BitmapView::EvScroll),
      OnMessage(WM_LBUTTONDOWN, &BitmapView::EvLButtonDown),
      OnMessage(WM_MOUSEMOVE, &BitmapView::EvMouseMove),
      OnMessage(WM_LBUTTONUP, &BitmapView::EvLButtonUp),
      OnMessage(WM_LBUTTONDBLCLK, &BitmapView::EvLButtonDblClk),
      OnMessage(WM_MOUSEWHEEL, &BitmapView::EvMouseWheel),
      OnMessage(WM_MOUSEHWHEEL, &BitmapView::EvMouseWheel),
      OnMessage(WM_SETCURSOR, &BitmapView::EvSetCursor),
      OnMessage(kMsgDataSetNotice, &BitmapView::EvDataSetNotice),
      OnCommandRange(kCmScrollFirst, kCmScrollLast, &BitmapView::ScrollCommand),
      OnCommand(kCmEndMouseMode, &BitmapView::CmEscape),
      OnCommand(kCmZoomIn, &BitmapView::CmZoomIn),
      OnCommand(kCmZoomOut, &BitmapView::CmZoomOut),
      OnCommand(kCmZoomToWindow, &BitmapView::CmZoomToWindow),
      OnCommandEnable(kCmZoomToWindow, &BitmapView::CeZoomToWindow),
      OnCommand(kCmFitWindowToImage, &BitmapView::CmFitWindowToImage),
      OnCommandEnable(kCmFitWindowToImage, &BitmapView::CeFitWindowToImage),
      OnCommand(kCmFitImageToFrame, &BitmapView::CmFitImageToFrame),
      OnCommandRange(kCmChannelsAll, kCmChannelsAll + 3, &BitmapView::CmChannels),
      OnCommandEnableRange(kCmChannelsAll, kCmChannelsAll + 3, &BitmapView::CeChannels),
      OnCommand(kCmToggleSubFieldMarks, &BitmapView::CmToggleSubFieldMarks),
      OnCommandEnable(kCmToggleSubFieldMarks, &BitmapView::CeToggleSubFieldMarks),
      OnCommandRange(kCmShowSubField1, kCmShowSubField1 + 2, &BitmapView::CmShowSubField),
      OnCommandEnableRange(kCmShowSubField1, kCmShowSubField1 + 2, &BitmapView::CeShowSubField),
      OnCommandRange(kCmDefineSubField1, kCmDefineSubField1 + 3, &BitmapView::CmDefineSubField),
      OnCommandRange(kCmDeleteSubField1, kCmDeleteSubField1 + 2, &BitmapView::CmDeleteSubField),
      OnCommandEnableRange(kCmDeleteSubField1, kCmDeleteSubField1 + 2,
                           &BitmapView::CeDeleteSubField),
      OnCommand(kCmToggleRegionMarks, &BitmapView::CmToggleRegionMarks),
      OnCommand(kCmExtendRegionList, &BitmapView::ExtendRegionList),
      OnCommand(kCmClearRegionList, &BitmapView::ClearRegionList),
      OnCommandEnable(kCmClearRegionList, &BitmapView::CeHasRegions),
      OnCommand(kCmCopyRegionList, &BitmapView::CopyRegionList),
      OnCommandEnable(kCmCopyRegionList, &BitmapView::CeHasRegions),
      OnCommand(kCmPasteRegionList, &BitmapView::PasteRegionList),
      OnCommand(kCmPixelInfoShift, &BitmapView::CmPixelInfoShift),
      OnCommandEnable(kCmPixelInfoShift, &BitmapView::CePixelInfoShift),
      OnCommand(kCmPixelInfoCopy, &BitmapView::CmPixelInfoCopy),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return Window::Respond(m);
}
