/*
 * Holds the picture of one image window, renders it and routes the window's messages. The picture
 * is either the view's own image or the field fetched from a client's data set, and
 * CurrentImageConst() decides between them. displayState_ records the pending work: 0 none, 1
 * redraw, 2 recompute, 3 new image. SetImage, Refresh and RequestRedraw raise it and invalidate
 * the window, and UpdateDisplay does the work through RenderImage and sets it back to 0. Messages
 * and commands reach their handlers through one table shared by the views.
 */
#include "imagewin/view/bitmap_view.h"

#include "image/calib/temperature_scaling.h"
#include "image/decode/load_context.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/commands/command_lists.h"
#include "imagewin/frame/bitmap_frame.h"
#include "platform/command_enabler.h"
#include "platform/controls/range_controls.h"
#include "platform/drop.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "platform/response_table.h"
#include "stack/calib/corr_iter_flat.h"
#include "stack/imagelist/entry_format.h"
#include "stack/job/align_job.h"
#include "stack/job/stack_job.h"
#include "ui/dialog/client_request.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace platform;

namespace {

constexpr const char *kRenderErrorCaption = "Fehler bei der Bilderzeugung:";
constexpr const char *kNoMemory = "Nicht ausreichend Speicher verfügbar!";
// Client request: does a selection concern a data set (selector)?

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

} // namespace

BitmapView::BitmapView(Window *client, int32_t dataSet, const char *fileName, int)
    : Window(nullptr, 1) {
  Init(client, dataSet, fileName);
}

BitmapView::BitmapView() : Window(nullptr, 1) { Init(nullptr, -1, nullptr); }

BitmapView::~BitmapView() { display_.reset(); }

// Common to both constructors and run before the window exists, so it only fills fields.
// Everything that needs a window waits for SetupWindow.
void BitmapView::Init(Window *client, int32_t dataSet, const char *fileName) {
  client_ = client;
  dataSet_ = dataSet;
  if (fileName)
    fileName_ = fileName;
  dark_.scaling.darkTemp = kUnknownTemperature;
  dark_.scaling.biasTemp = kUnknownTemperature;
  // These are pointers into this object and its list, so a change to a list sub-field shows here
  // too, and the view must not be copied or moved as plain data.
  subFields_.fields[0] = &list_.subFields[0];
  subFields_.fields[1] = &list_.subFields[1];
  subFields_.fields[2] = &subField3_;
  requestedSize_ = {640, 480};
  InitFileNames();
  // The data set is fetched this early so that the requested size can follow it. If that fails,
  // 640 x 480 remains.
  if (client_ && dataSet_ >= 0 && FetchDataSet()) {
    const regions::ImageExtent e = ExtentOf(&dataSetField_);
    // Each side is limited separately: a field of 3000 x 500 asks for 1024 x 500.
    requestedSize_ = {static_cast<int>(std::min<int64_t>(e.width, 1024)),
                      static_cast<int>(std::min<int64_t>(e.height, 768))};
  }
}

void BitmapView::SetupWindow() {
  // The base class goes first, since the calls after it need the finished window.
  Window::SetupWindow();
  DragAcceptFiles(*this, true);
  hBar_ = new ScrollBar(this, 1, {0, 0, 10, 16}, SBS_HORZ);
  vBar_ = new ScrollBar(this, 2, {0, 0, 16, 10}, SBS_VERT);
  hBar_->Create();
  vBar_->Create();
  hBar_->Show(SW_HIDE);
  vBar_->Show(SW_HIDE);
  SetDefaultPrompt();
  // Covers a field that Init already fetched. Without an image it does nothing.
  DeriveValueScale();
  // The program-wide reading options as they are now: a later change affects new windows only.
  list_.fitsFlip = static_cast<uint8_t>(FitsFlipSetting());
  list_.rawSizeCompat = static_cast<uint8_t>(RawCompatibilitySetting());
  ClearCropMargins();
  // A file name takes precedence over a data set. If the file cannot be opened the data set branch
  // is skipped, and only an image that is already there is shown.
  if (!fileName_.empty() && OpenImage(fileName_.c_str()) >= 0) {
    displayState_ = 3;
  } else if (fileName_.empty() && dataSet_ >= 0) {
    // A new window that shows a data set holds no work of its own yet.
    if (ShowDataSet(dataSet_, -1, -1) || CurrentImage())
      displayState_ = 3;
    if (frame_)
      frame_->StateQuery(0);
  } else if (CurrentImage()) {
    displayState_ = 3;
  }
  UpdateTitle();
}

// Dimension 0 is the width and dimension 1 the height. A missing image or one of lower rank gives
// an empty extent.
regions::ImageExtent BitmapView::ExtentOf(const Arry *image) const {
  if (!image || image->Rank() < 2)
    return {};
  return {image->DimSize(0), image->DimSize(1)};
}

// Two failures differ here: a refused request leaves the previous field in place, while a data set
// without a two-dimensional array clears it.
bool BitmapView::FetchDataSet() {
  if (!client_ || dataSet_ < 0)
    return false;
  TransferRequest r;
  TransferRequest::Clear(r);
  // The index goes in through source, and a negative source on return means that there is nothing
  // to take, even if the request was handled.
  r.source = dataSet_;
  r.field = -1;
  if (client_->SendMessage(WM_CLIENT_REQUEST, kRequestTransfer, reinterpret_cast<LParam>(&r)) !=
          kRequestHandled ||
      r.source < 0)
    return false;
  // The last two-dimensional array of the data set is its picture.
  dataSetName_ = r.name ? r.name : "";
  // Z is tried first, then Y, then X, and the first one that fits wins.
  for (Arry *a : {r.Z, r.Y, r.X})
    if (a && a->Rank() == 2 && a->Data()) {
      dataSetField_.Clear();
      dataSetField_.Assign(*a, Arry::CopyShare);
      return true;
    }
  dataSetField_.Clear();
  return false;
}

// Takes the array by value, so a caller can move its pixels in without a copy. intensityScale
// belongs to this image only, see RenderIntensityScale.
void BitmapView::SetImage(Arry image, double intensityScale) {
  image_ = std::move(image);
  intensityScale_ = intensityScale;
  // Must follow the assignment, since the scale is read from the current image. With a data set
  // linked and no list position, that is still the data set's field.
  DeriveValueScale();
  displayState_ = 3;
  UpdateTitle();
  // The image may be set before the window exists. The pending level in displayState_ is kept
  // until the first update.
  if (Exists())
    InvalidateRect(*this);
}

// Brings the low bits of decodeMode and hasWeights_ into line with the current image. Call it
// whenever the image is replaced. colour16 is for callers that know the pixels are 16-bit colour,
// and it skips the guess.
void BitmapView::DeriveValueScale(bool colour16) {
  const Arry *image = CurrentImage();
  if (!image)
    return;
  // The guess reads every pixel and misreads 16-bit pixels that carry weights.
  const int scale = colour16 ? 1 : GuessValueScale(*image);
  // Only the low three bits change: mode 0x2A with scale 1 becomes 0x29. A negative guess leaves
  // the mode as it was.
  if (scale >= 0)
    settings_.decodeMode = static_cast<uint16_t>((settings_.decodeMode & ~7u) | scale);
  // Weights sit in the fourth word of 16-bit pixels; plain pixels carry the fixed tag there.
  hasWeights_ = false;
  if ((settings_.decodeMode & DsModeMask) == 1) {
    Arr2DIter it;
    it.Init(image);
    // One pixel decides for the whole image, so weights must be written to all pixels or to none.
    hasWeights_ = dRGB16::Load(it.Seek(0, 0)).w[3] != dRGB16PlainTag;
  }
}

// An image from the list comes first, then the linked data set, then the view's own image. A
// source without pixels is passed over, so an empty data set field falls back to image_.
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

double BitmapView::RenderIntensityScale() const {
  // Compares addresses, not contents: intensityScale_ was given for image_, and a data set's field
  // is rendered with 1.0.
  return CurrentImageConst() == &image_ ? intensityScale_ : 1.0;
}

// Writes into target if there is one and into display_ otherwise. Returns false on failure, with
// std exceptions caught and reported here, so callers need no handler of their own for them.
bool BitmapView::RenderImage(Arry *target, uint32_t flags, const RenderRect *region) {
  const Arry *image = CurrentImage();
  // Without an image there is only one thing left to do: work on the pixels already in target.
  if (!image && !(target && (flags & RenderInPlace)))
    return false;
  RenderJob job;
  // Rendering reads settingsInUse_, whereas DeriveValueScale writes to settings_. A change reaches
  // the picture only if the pointer refers to those settings.
  job.settings = settingsInUse_;
  job.gradation = &gradation_;
  job.image = image;
  job.intensityScale = RenderIntensityScale();
  job.flags = flags;
  job.region = region;
  if (target)
    job.target = target;
  else
    job.display = &display_;
  ArryRange ranges[2];
  if (!(flags & RenderWhole))
    if (const ArryRange *r = SubFieldRange()) {
      // SubFieldRange() returns a buffer of the view that its next call overwrites, so the job
      // gets its own copy for the whole render.
      ranges[0] = r[0];
      ranges[1] = r[1];
      job.subField = ranges;
    }
  try {
    // Declared outside the condition because job.corr points to it until the render has finished.
    CorrIter corr;
    const uint16_t options = settingsInUse_->options;
    // A camera raw image developed while it was read took its corrections then.
    if (!(flags & RenderNoCorrection) && (options & (DsOptApplyDark | DsOptApplyFlat)) &&
        (RawFlags() & 0x11) != 1) {
      // While this is set SubFieldRange() returns nullptr, so the corrections are set up for the
      // whole image, just as the job is. It has to be cleared again before normal rendering.
      wholeImageRender_ = (flags & RenderWhole) != 0;
      const bool active = InitCorrIter(*this, corr, true, -1);
      wholeImageRender_ = false;
      if (active)
        job.corr = &corr;
    }
    const char *error = nullptr;
    // The global function does the work. Without the scope operator the name would find this
    // class's own overloads.
    if (::RenderImage(job, &error))
      return true;
    // A failed part is not reported here, because RedrawImagePart then asks for a full redraw, and
    // that one shows the error if it persists.
    if (error && !region)
      ShowImageError(error);
    return false;
  } catch (const std::bad_alloc &) {
    // Must stand before the std::exception handler, which would otherwise catch bad_alloc as well
    // and show its what() text.
    ShowImageError(kNoMemory);
  } catch (const std::exception &e) {
    ShowImageError(e.what());
  }
  return false;
}

void BitmapView::UpdateDisplay() {
  if (displayState_ <= 0)
    return;
  // Kept in a local because the steps below depend on the level with which the update started.
  const int level = displayState_;
  bool fit = false;
  // From level 2 on, the image or its settings may have changed, so the cached flat table is no
  // longer valid. A plain redraw keeps it.
  if (level >= 2)
    flatTable_.Invalidate();
  // Fitting applies to a new image alone, and only while the zoom is still 256, so a zoom set
  // otherwise survives.
  if (level == 3 && (viewFlags_ & kViewFitWindow) && zoom_ == 256)
    fit = true;
  if (RenderImage(nullptr, 0)) {
    if (fit)
      SetZoom(0);
    ShowDib();
    // The last mouse event is sent again so that its receiver can follow the new picture.
    // GetKeyState is negative while the button is down, and then the user's own events are still
    // coming.
    if (eventRecorded_ && GetKeyState(VK_LBUTTON) >= 0) {
      std::vector<double> again = lastEvent_;
      const double code = level == 1 ? 256 : 768;
      // Replaces bits 8 and 9 in the copy and keeps the others: 513 becomes 257 after a plain
      // redraw and 769 after a recompute. lastEvent_ itself stays unchanged and must hold at least
      // six values.
      again[5] = static_cast<double>((static_cast<int64_t>(again[5]) & ~0x300) | int64_t(code));
      std::vector<double> sent;
      SendEventRequest(this, again.data(), sent, true);
    }
  } else {
    // The old bitmap no longer matches the image, so it is dropped instead of being shown further.
    display_.reset();
  }
  // Also reached after a failed render, so the error is not raised again until something requests
  // new work.
  displayState_ = 0;
}

// Starts over from the source: the gradation is reset, the flat table dropped and a linked data
// set fetched again.
void BitmapView::Refresh() {
  gradation_ = GradationLut();
  flatTable_.Invalidate();
  if (dataSet_ >= 0)
    FetchDataSet();
  // max keeps a pending level 3, which would otherwise lose its fit to the window.
  displayState_ = std::max(displayState_, 2);
  UpdateTitle();
  if (Exists())
    InvalidateRect(*this, nullptr, false);
  // Unlike RequestRedraw, a refresh marks the window as modified.
  MarkModified();
}

// The level is only ever raised: a recompute asks for at least 2, and a plain redraw sets 1 only
// if nothing is pending.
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

// Renders the rectangle from x0, y0 up to but not including x1, y1, in image coordinates, into the
// existing bitmap. Whenever that is not possible it falls back to a full recompute.
void BitmapView::RedrawImagePart(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  // The noise filter's result at a pixel depends on pixels far around it.
  if (displayState_ > 0 || !display_ || (settingsInUse_->noiseThreshold & 0xFF)) {
    RequestRedraw(true);
    return;
  }
  const regions::ImageExtent e = ImageSize();
  // The bitmap covers just the active sub-field, so its origin and size replace those of the
  // image.
  int64_t ox = 0, oy = 0, w = e.width, h = e.height;
  if (const ArryRange *r = SubFieldRange()) {
    ox = r[0].start;
    oy = r[1].start;
    w = r[0].count;
    h = r[1].count;
  }
  // A different size means that the bitmap was rendered for another area, and the part would land
  // in the wrong place.
  if (display_->width != w || display_->height != h) {
    RequestRedraw(true);
    return;
  }
  // Shifts into the bitmap and clips: with a sub-field starting at 100 and 200 wide, x from 90 to
  // 150 becomes 0 to 50.
  const int64_t left = std::max<int64_t>(x0 - ox, 0), bottom = std::max<int64_t>(y0 - oy, 0);
  const int64_t right = std::min(x1 - ox, w), top = std::min(y1 - oy, h);
  // The change lies wholly outside the shown area, so the bitmap is still right.
  if (left >= right || bottom >= top)
    return;
  const RenderRect part{static_cast<int32_t>(left), static_cast<int32_t>(bottom),
                        static_cast<int32_t>(right - left), static_cast<int32_t>(top - bottom)};
  if (!RenderImage(nullptr, 0, &part)) {
    RequestRedraw(true);
    return;
  }
  const Rect shown = DisplayPartOnScreen(part);
  // The part may be scrolled out of view. The bitmap is then up to date and nothing needs
  // painting.
  if (Exists() && shown.right > shown.left && shown.bottom > shown.top)
    InvalidateRect(*this, &shown, false);
}

// The caller owns the new array. display_ is not touched, and nullptr means that the render
// failed, which has been reported by then.
std::unique_ptr<Arry> BitmapView::RenderImage(int renderFlags) {
  auto target = std::make_unique<Arry>();
  if (!RenderImage(target.get(), static_cast<uint32_t>(renderFlags)))
    return nullptr;
  return target;
}

// Returns a bitmap that belongs to the caller. Without flags it is a copy of the display, brought
// up to date first, otherwise a separate render with those flags.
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
  // A render without a target always writes to display_, which is why the result is moved out from
  // there.
  if (RenderImage(nullptr, static_cast<uint32_t>(renderFlags)))
    made = std::move(display_);
  // Runs after a failed render too, so the window keeps its bitmap in either case.
  display_ = std::move(saved);
  return made;
}

// --- host interfaces --------------------------------------------------------------------------

CalibMaster &BitmapView::Master(int kind) {
  // A kind outside the slots, or one up to MasterDark, yields the dark master, so the index into
  // masters_ stays in range.
  CalibMaster &m = kind <= MasterDark || kind >= kMasterSlots ? dark_.dark : masters_[kind];
  // Running jobs share the masters' pixels (CorrIterCopy); whoever asks here may change them.
  m.image.UnshareBlock();
  return m;
}

// True for a camera raw image, or for the view's own image if it came from a FITS file. The format
// is in the low five bits of fileFormat_, and the other bits are masked off.
bool BitmapView::HasRawLevels() const {
  if (RawFlags() & EntryFormatRaw)
    return true;
  return HasOwnImage() && fileState_ != 0 && (fileFormat_ & 0x1F) == ImgFmtFits;
}

// On false the factors are left untouched, so the caller must check the result before using them.
bool BitmapView::RawLevelFactors(float factors[3]) {
  if (!HasRawLevels())
    return false;
  std::copy_n(rawLevels_, 3, factors);
  return true;
}

// nullptr means the whole image. Otherwise the result is the view's own buffer with two ranges, x
// then y, valid until the next call.
const ArryRange *BitmapView::SubFieldRange() {
  if (wholeImageRender_)
    return nullptr;
  const SubField *s = ActiveSubField();
  if (!s)
    return nullptr;
  const regions::ImageExtent e = ImageSize();
  for (int a = 0; a < 2; ++a) {
    const int64_t extent = a == 0 ? e.width : e.height;
    // The stored sub-field may come from an image of another size, so the start is brought to 0
    // ... extent - 1. The inner max keeps the upper limit at 0 for an empty image, since clamp
    // needs ordered limits.
    int64_t start = std::clamp<int64_t>(s->axis[a].start, 0, std::max<int64_t>(extent - 1, 0));
    // A count that reaches the full extent means everything from the start to the edge.
    int64_t count =
        s->axis[a].count >= static_cast<uint64_t>(extent) ? extent - start : s->axis[a].count;
    // At least one pixel remains and the range ends at the edge: with extent 1000, start 900 and
    // count 300 the result is 100.
    count = std::clamp<int64_t>(count, 1, std::max<int64_t>(extent - start, 1));
    subFieldRange_[a] = {static_cast<int32_t>(start), static_cast<int32_t>(count), 1};
  }
  return subFieldRange_;
}

void BitmapView::PrepareFlatForBayer() {
  // A camera raw mosaic brings its pattern with the image, not with the settings.
  const int code = BayerPatternOf(EffectiveMode());
  // A negative code means that there is no Bayer pattern, and the flat then stays as it is.
  if (code >= 0 && masters_[MasterFlat].HasImage())
    ::PrepareFlatForBayer(masters_[MasterFlat], code);
}

// A null or empty text is replaced by the memory message, so the box is never blank.
void BitmapView::ShowImageError(const char *text) {
  MsgBoxEx(this, 0, text && *text ? text : kNoMemory, kRenderErrorCaption, MB_OK | MB_ICONERROR);
}

void BitmapView::MarkModified() {
  if (frame_)
    frame_->StateQuery(1);
}

bool BitmapView::CanClose() { return AskSaveEdit("Bildbearbeitung speichern?"); }

// Keeps the link to the data set right when the client's data sets change. Views without a linked
// data set ignore the notice.
LResult BitmapView::EvDataSetNotice(const Message &m) {
  if (dataSet_ < 0)
    return 0;
  if (m.wParam == 17 && m.lParam) {
    // Data sets moved: the link follows its data set.
    const int n = MapMovedIndex(dataSet_, *reinterpret_cast<const IndexMove *>(m.lParam));
    // Only the index is replaced. The pixels are those of the same data set, so no fetch or redraw
    // is needed, but the title is updated.
    if (n != dataSet_) {
      dataSet_ = n;
      UpdateTitle();
    }
  } else if (m.wParam == 22) {
    // A selection changed: the client tells whether it concerns this data set.
    ClientRequest r;
    // kind carries the index of the data set and a the selector from the notice. The answer is
    // read from r.code.
    r.kind = dataSet_;
    r.a.SetPtr(reinterpret_cast<const void *>(m.lParam));
    const LResult answer = client_
                               ? client_->SendMessage(WM_CLIENT_REQUEST, kRequestInPlotSelection,
                                                      reinterpret_cast<LParam>(&r))
                               : 0;
    // The refresh is skipped only if the client handled the request and left the code at 0. In
    // every other case the picture is renewed.
    if (answer != kRequestHandled || r.code != 0)
      Refresh();
  }
  return 0;
}

// --- messages ---------------------------------------------------------------------------------

const ResponseTable<BitmapView> &BitmapView::CommandTable() {
  using View = BitmapView;
  // Built on the first call and then shared by all views, so rows may hold member functions but no
  // state of a single window.
  static const ResponseTable<View> table([] {
    // One row per line, so that the groups' rows merge apart.
    // clang-format off
    std::vector<ResponseEntry<View>> t{
        OnMessage(WM_PAINT, &View::EvPaint),
        OnMessage(WM_ERASEBKGND, &View::EvEraseBackground),
        OnMessage(WM_SIZE, &View::EvSize),
        OnMessage(WM_HSCROLL, &View::EvScroll),
        OnMessage(WM_VSCROLL, &View::EvScroll),
        OnMessage(WM_LBUTTONDOWN, &View::EvLButtonDown),
        OnMessage(WM_MOUSEMOVE, &View::EvMouseMove),
        OnMessage(WM_LBUTTONUP, &View::EvLButtonUp),
        OnMessage(WM_LBUTTONDBLCLK, &View::EvLButtonDblClk),
        OnMessage(WM_RBUTTONUP, &View::EvRButtonUp),
        OnMessage(WM_CONTEXTMENU, &View::EvContextMenu),
        OnMessage(WM_MOUSEWHEEL, &View::EvMouseWheel),
        OnMessage(WM_MOUSEHWHEEL, &View::EvMouseWheel),
        OnMessage(WM_SETCURSOR, &View::EvSetCursor),
        OnMessage(kMsgDataSetNotice, &View::EvDataSetNotice),
        // View and areas.
        OnCommandRange(kCmScrollFirst, kCmScrollLast, &View::ScrollCommand),
        OnCommand(kCmEndMouseMode, &View::CmEscape),
        OnCommand(kCmZoomIn, &View::CmZoomIn),
        OnCommand(kCmZoomOut, &View::CmZoomOut),
        OnCommand(kCmZoomToWindow, &View::CmZoomToWindow),
        OnCommandEnable(kCmZoomToWindow, &View::CeZoomToWindow),
        OnCommand(kCmFitWindowToImage, &View::CmFitWindowToImage),
        OnCommandEnable(kCmFitWindowToImage, &View::CeFitWindowToImage),
        OnCommand(kCmFitImageToFrame, &View::CmFitImageToFrame),
        OnCommandRange(kCmChannelsAll, kCmChannelsAll + 3, &View::CmChannels),
        OnCommandEnableRange(kCmChannelsAll, kCmChannelsAll + 3, &View::CeChannels),
        OnCommand(kCmToggleSubFieldMarks, &View::CmToggleSubFieldMarks),
        OnCommandEnable(kCmToggleSubFieldMarks, &View::CeToggleSubFieldMarks),
        OnCommandRange(kCmShowSubField1, kCmShowSubField1 + 2, &View::CmShowSubField),
        OnCommandEnableRange(kCmShowSubField1, kCmShowSubField1 + 2, &View::CeShowSubField),
        OnCommandRange(kCmDefineSubField1, kCmDefineSubField1 + 3, &View::CmDefineSubField),
        OnCommandEnableRange(kCmDefineSubField1, kCmDefineSubField1 + 1, &View::CeDefineSubField),
        OnCommandRange(kCmDeleteSubField1, kCmDeleteSubField1 + 2, &View::CmDeleteSubField),
        OnCommandEnableRange(kCmDeleteSubField1, kCmDeleteSubField1 + 2, &View::CeDeleteSubField),
        OnCommand(kCmToggleRegionMarks, &View::CmToggleRegionMarks),
        OnCommand(kCmExtendRegionList, &View::ExtendRegionList),
        OnCommand(kCmClearRegionList, &View::ClearRegionList),
        OnCommandEnable(kCmClearRegionList, &View::CeHasRegions),
        OnCommand(kCmCopyRegionList, &View::CopyRegionList),
        OnCommandEnable(kCmCopyRegionList, &View::CeHasRegions),
        OnCommand(kCmPasteRegionList, &View::PasteRegionList),
        OnCommand(kCmPixelInfoShift, &View::CmPixelInfoShift),
        OnCommandEnable(kCmPixelInfoShift, &View::CePixelInfoShift),
        OnCommand(kCmPixelInfoCopy, &View::CmPixelInfoCopy),
        // Popups, main-menu letters and help.
        OnCommandRange(17825, 17827, &View::CmMainMenuPopup),
        OnCommandRange(17830, 17831, &View::CmAltPopup),
        OnCommandRange(17833, 17836, &View::CmAltPopup),
        OnCommand(11702, &View::CmDirectHelp),
        OnCommand(18108, &View::CmNothing),
        OnCommandEnable(18162, &View::CeUseList),
        OnCommandEnable(18236, &View::CeEffectiveSubField),
        OnCommandEnable(18149, &View::CeListUnaligned),
        OnCommandEnable(18074, &View::CeListAligned),
        OnCommandEnableRange(18274, 18275, &View::CeGradationCurve),
        // Image sources and image-edit files.
        OnMessage(WM_DROPFILES, &View::EvDropFiles),
        OnMessage(kMsgOpenRecent, &View::EvOpenRecent),
        OnMessage(kMsgOpenXdfObject, &View::EvFileObject),
        OnCommand(17843, &View::CmOpenEdit),
        OnCommand(17845, &View::CmSaveEditAs),
        OnCommand(18125, &View::CmSelectImages),
        OnCommand(18127, &View::CmAddImages),
        OnCommand(18162, &View::ToggleList),
        OnMessage(kMsgDropTargetQuery, &View::EvDropQuery),
        OnCommand(18272, &View::CmShowDataSet),
        OnCommandRange(18421, 18423, &View::CmValueScale),
        OnCommandEnableRange(18421, 18423, &View::CeValueScale),
        OnCommandRange(18424, 18427, &View::CmBayerPattern),
        OnCommandEnableRange(18424, 18427, &View::CeBayerPattern),
        // Opening and saving, information texts and settings.
        OnCommand(17844, &View::SaveChooser),
        OnCommand(17846, &View::CmFileInfo),
        OnCommand(18244, &View::EditDescription),
        OnCommand(18245, &View::CmShowInfo),
        OnCommand(18246, &View::CmCopyInfo),
        OnCommand(18435, &View::CmReload),
        OnCommand(17922, &View::CmJpegQuality),
        OnCommand(17923, &View::CmRawCompatibility),
        OnCommandEnable(17923, &View::CeRawCompatibility),
        OnCommand(17924, &View::CmFitsOptions),
        // Calibration masters.
        OnCommandRange(18281, 18281, &View::CmMasterCommand),
        OnCommandEnableRange(18281, 18281, &View::CeMasterCommand),
        OnCommandRange(18285, 18286, &View::CmMasterCommand),
        OnCommandEnableRange(18285, 18286, &View::CeMasterCommand),
        OnCommandRange(18289, 18293, &View::CmMasterCommand),
        OnCommandEnableRange(18291, 18293, &View::CeMasterCommand),
        OnCommandRange(18310, 18314, &View::CmMasterCommand),
        OnCommandEnableRange(18310, 18314, &View::CeMasterCommand),
        OnCommandRange(18324, 18328, &View::CmMasterCommand),
        OnCommandEnableRange(18325, 18328, &View::CeMasterCommand),
        OnCommandRange(18331, 18332, &View::CmMasterCommand),
        OnCommandEnableRange(18332, 18332, &View::CeMasterCommand),
        OnCommandRange(18334, 18340, &View::CmMasterCommand),
        OnCommandEnableRange(18336, 18336, &View::CeMasterCommand),
        OnCommandEnableRange(18338, 18340, &View::CeMasterCommand),
        OnCommandRange(18401, 18401, &View::CmMasterCommand),
        OnCommandEnableRange(18401, 18401, &View::CeMasterCommand),
        OnCommandRange(18404, 18406, &View::CmMasterCommand),
        OnCommandEnableRange(18405, 18406, &View::CeMasterCommand),
        OnCommandRange(18409, 18412, &View::CmMasterCommand),
        OnCommandEnableRange(18411, 18412, &View::CeMasterCommand),
        OnCommandRange(18416, 18419, &View::CmMasterCommand),
        OnCommandEnableRange(18416, 18419, &View::CeMasterCommand),
        // (end of calibration masters)
        // Master computation.
        OnCommand(18282, &View::CmCreateMaster),
        OnCommand(18283, &View::CmCreateMaster),
        OnCommand(18295, &View::CmCreateMaster),
        OnCommand(18296, &View::CmCreateMaster),
        OnCommandEnable(18296, &View::CeCreateMasterInList),
        OnCommand(18297, &View::CmCreateMaster),
        OnCommand(18298, &View::CmCreateMaster),
        OnCommand(18402, &View::CmCreateMaster),
        OnCommand(18403, &View::CmCreateMaster),
        OnCommand(18414, &View::CmCreateMaster),
        OnCommand(18415, &View::CmCreateMaster),
        OnCommandEnable(18415, &View::CeCreateMasterInList),
        // (end of master computation)
        // Calibrated images and line profiles.
        OnCommandEnable(18439, &View::EnableDebayerMenu),
        OnCommandEnable(18309, &View::EnableDarkDebayerMenu),
        OnCommandRange(18440, 18444, &View::CmDebayer),
        OnCommand(18446, &View::MakeResultImage),
        OnCommand(18448, &View::ReduceToSubField),
        OnCommandEnable(18448, &View::EnableReduceToSubField),
        // (end of calibrated images and line profiles)
        // Transformation, Bayer encoding, bad-pixel map, border fade and pixel weights.
        OnCommand(18438, &View::TransformImage),
        OnCommand(18445, &View::BayerEncodeCommand),
        OnCommand(18341, &View::ShowBadPixelMap),
        OnCommandRange(18447, 18447, &View::CmFadeBorders),
        OnCommandRange(17978, 17978, &View::CmFadeBorders),
        OnCommandRange(17993, 17993, &View::CmFadeBorders),
        OnCommandRange(17930, 17930, &View::CmWeight),
        OnCommandRange(17932, 17937, &View::CmWeight),
        OnCommandRange(17950, 17950, &View::CmWeight),
        OnCommandRange(17952, 17957, &View::CmWeight),
        OnCommandRange(17970, 17970, &View::CmWeight),
        OnCommandRange(17972, 17977, &View::CmWeight),
        OnCommandRange(17985, 17985, &View::CmWeight),
        OnCommandRange(17987, 17992, &View::CmWeight),
        // (end of transformation, Bayer encoding, fade and weights)
        // Automatic alignment.
        OnMessage(kMsgAlignJob, &View::EvAlignJob),
        OnMessage(kMsgAlignResult, &View::EvAlignResult),
        OnCommand(18250, &View::AlignAutomatically),
        OnCommand(18254, &View::CorrectForResize),
        OnCommand(18255, &View::CmEditMatchWeights),
        OnCommandEnableRange(18250, 18252, &View::CeAlignJob),
        OnCommandRange(18143, 18149, &View::CmListCommand),
        OnCommandRange(18157, 18159, &View::CmListCommand),
        OnCommandRange(18163, 18165, &View::CmListCommand),
        OnCommandRange(18167, 18170, &View::CmListCommand),
        OnCommand(18171, &View::CmMatchRating),
        OnCommandRange(18129, 18131, &View::CmListFiles),
        OnCommandRange(18133, 18136, &View::CmListFiles),
        OnCommandRange(18160, 18161, &View::CmListFiles),
        OnCommand(17892, &View::EditRegionList),
        // (end of automatic alignment)
        // Interactive alignment.
        OnCommand(18251, &View::AlignManually),
        // (end of interactive alignment)
        // Script and star requests.
        // (end of script and star requests)
        // Image transfer and tool scripts.
        OnCommandRange(18265, 18270, &View::CmExportImage),
        OnCommandRange(18287, 18288, &View::CmExportImage),
        OnCommandRange(18407, 18408, &View::CmExportImage),
        OnCommand(18273, &View::CmImportGradation),
        OnCommand(18274, &View::CmExportGradation),
        OnCommand(18294, &View::CmImportMaster),
        OnCommand(18413, &View::CmImportMaster),
        OnCommandRange(18471, 18474, &View::RunImageTool),
        OnCommandRange(18480, 18499, &View::RunImageTool),
        // (end of image transfer and tool scripts)
        // Stacking.
        OnCommand(18252, &View::StackCommand),
        OnMessage(WM_DESTROY, &View::EvStackDestroy),
        // (end of stacking)
        // Stacking result.
        OnMessage(kMsgStackJob, &View::EvStackNotify),
        // (end of stacking result)
        // Image conversion and total size.
        OnCommand(18253, &View::ConvertCommand),
        // (end of image conversion and total size)
        // Image clipboard.
        OnCommandRange(18190, 18198, &View::CmClipboardCopy),
        OnCommand(18155, &View::CmClipboardCopy),
        OnCommand(18275, &View::CmClipboardCopy),
        OnCommandRange(18200, 18205, &View::CmClipboardCopy),
        OnCommandRange(18207, 18214, &View::CmClipboardCopy),
        OnCommand(18156, &View::CmClipboardPaste),
        OnCommand(18219, &View::CmClipboardPaste),
        OnCommand(18221, &View::CmClipboardPaste),
        OnCommandRange(18225, 18226, &View::CmClipboardPaste),
        OnCommandRange(18230, 18238, &View::CmClipboardPaste),
        OnCommand(18276, &View::CmClipboardPaste),
        // (end of image clipboard)
        // Format and preview dialog.
        OnCommand(kCmFormatDialog, &View::CmFormatDialog),
        OnMessage(kMsgFormatDialog, &View::EvFormatDialog),
        // (end of format and preview dialog)
        // Anti-blooming, Bayer artefacts, distortion templates, live capture.
        OnCommand(17855, &View::CmAntiBlooming),
        OnCommand(17856, &View::CmSingleAntiBlooming),
        OnCommand(17857, &View::CorrectBayerArtefacts),
        OnCommandRange(18070, 18075, &View::DistortionCommand),
        OnCommandEnableRange(18070, 18072, &View::CeDistortion),
        OnCommandRange(18101, 18107, &View::CmVideo),
        OnCommandEnableRange(18101, 18107, &View::CeVideo),
        OnMessage(WM_TIMER, &View::EvCaptureTimer),
        // (end of anti-blooming, Bayer artefacts, distortion templates, live capture)
        // Image corrections.
        OnCommandRange(17850, 17851, &View::CmPolynomCorrection),
        OnCommand(17852, &View::CmManualBackground),
        OnCommand(17853, &View::CmReflexImage),
        OnCommand(17858, &View::CmReflexImage),
        OnCommand(17854, &View::CmPeakCorrection),
        OnCommand(17859, &View::CmPeakCorrection),
        OnCommand(18434, &View::CmPeakAnalysis),
        // (end of image corrections)
    };
    // clang-format on
    // The rows of the command lists: one entry per id.
    using Enabler = void (View::*)(CommandEnabler &);
    // The order counts: an id that occurs in several lists gets the enabler of the first list that
    // names it, because the check below also sees the rows added before.
    const std::pair<std::span<const int>, Enabler> rules[] = {
        {imagecommands::ImageShownIds(), &View::CeImageShown},
        {imagecommands::ImageBayerIds(), &View::CeImageBayer},
        {imagecommands::ImagePartialIds(), &View::CeImagePartial},
        {imagecommands::ImageWeightsIds(), &View::CeImageWeights},
        {imagecommands::ImageWeightsPartialIds(), &View::CeImageWeightsPartial},
        {imagecommands::ListEntriesIds(), &View::CeListEntries},
        {imagecommands::ListActiveIds(), &View::CeListActive},
        {imagecommands::AlwaysIds(), &View::CeAlways},
        {imagecommands::RegionWeightIds(), &View::CeRegionWeights},
        {imagecommands::MasterIds(), &View::CeMaster},
        // Alignment and stacking (18250-18252) and the value-scale and Bayer commands
        // (18421-18427) have enablers of their own above.
    };
    // A command or enabler of its own above takes the place of the generic row.
    const auto has = [&t](ResponseKind kind, int id) {
      // Range rows count as well, so 18422 is found through the row for 18421-18423.
      for (const auto &e : t)
        if (e.kind == kind && e.InRange(static_cast<std::uint32_t>(id)))
          return true;
      return false;
    };
    // Only enabler rows are looked for. An id that has just a command row above still gets its
    // generic enabler here.
    for (const auto &[ids, enabler] : rules)
      for (const int id : ids)
        if (!has(ResponseKind::Enabler, id))
          t.push_back(OnCommandEnable(id, enabler));
    return t;
  }());
  return table;
}

std::optional<LResult> BitmapView::Respond(const Message &m) {
  // An empty result means that no row matched, and the message then goes to the base class. A
  // handler's result of 0 is still a result and ends the search.
  if (auto r = CommandTable().Find(*this, m))
    return r;
  return Window::Respond(m);
}
