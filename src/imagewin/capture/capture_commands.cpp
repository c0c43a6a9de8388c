// The image window's video menu (18101-18107): connecting a capture device, its live preview in
// the window, taking one frame as the window's image, the preview rate, the device's controls,
// and the long-exposure pulses on the parallel port's data lines.

#include "base/text/any_error.h"
#include "image/pixels/dib.h"
#include "image/video/capture_image.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/command_enabler.h"
#include "platform/messages.h"
#include "platform/paint.h"
#include "platform/video_capture.h"
#include "ui/dialog/auto_rows.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

// Connects a capture device, previews it in the window and turns a single frame into the window's
// image; separately, it pulses parallel port lines for long exposures. CmVideo starts the actions,
// and three timers return through EvCaptureTimer to grab a frame, refresh the preview or pulse the
// port. Their common state is a CaptureState that Capture() makes on first use. The preview
// replaces display_ and leaves the stored image alone, so StopCapture requests a redraw to bring
// that image back.
constexpr unsigned kGrabTimer = 1;
constexpr unsigned kPreviewTimer = 2;
constexpr unsigned kPortTimer = 3;
// Rows of the controls dialog.
constexpr int kMaxControlRows = 10;

} // namespace

// A null device means not connected, and a null port means that no exposure is running.
struct BitmapView::CaptureState {
  CaptureBackend *backend = nullptr; // null: the system's devices and port
  std::unique_ptr<CaptureDevice> device;
  // -2 stands for no driver; StartPreview treats any negative index as not connected.
  int32_t driverIndex = -2;
  std::string driverName;
  int32_t width = 0, height = 0;
  // AskFrameRate keeps this within 1 to 1000, so the division in CapturePreviewPeriod never meets
  // zero and yields at least 1 ms.
  int32_t framesPerSecond = 15;
  int32_t exposureSeconds = 1;
  // The bits a pulse raises and lowers; the other data lines are written back as read.
  uint8_t portMask = 1; // D0
  std::unique_ptr<ParallelPort> port;
  bool portTimer = false;
  bool grabTimer = false;
  // Milliseconds from the grab command to the reading of the frame.
  int32_t grabDelay = 1000;
  bool capturing = false;
  bool repaint = false;
  // Set by GrabFrame. The grab timer reads a frame only while this is set.
  bool frameCallback = false;
  // Counts expiries of the grab timer, including those that brought no usable frame.
  int32_t framesTaken = 0;

  CaptureBackend &Backend() { return backend ? *backend : SystemCaptureBackend(); }
};

// Gives callers a valid reference at any time. The const queries test capture_ themselves and
// return defaults, so that asking creates no state.
BitmapView::CaptureState &BitmapView::Capture() {
  if (!capture_)
    capture_ = std::make_shared<CaptureState>();
  return *capture_;
}

void BitmapView::SetCaptureBackend(CaptureBackend *backend) { Capture().backend = backend; }

bool BitmapView::Capturing() const { return capture_ && capture_->capturing; }

std::string BitmapView::CaptureSourceName() const {
  return capture_ ? capture_->driverName : std::string();
}

int BitmapView::CaptureDriverIndex() const { return capture_ ? capture_->driverIndex : -2; }

int BitmapView::CapturePreviewPeriod() const {
  // Whole milliseconds, rounded down: 15 frames per second give 66.
  return 1000 / (capture_ ? capture_->framesPerSecond : 15);
}

// Returns true with c.device connected. A single driver is taken without asking, and a cancelled
// choice leaves an existing connection untouched.
bool BitmapView::ChooseVideoDriver() {
  CaptureState &c = Capture();
  const std::vector<CaptureDriver> drivers = c.Backend().Drivers();
  if (drivers.empty()) {
    ErrorBox(this, "Kann keine Video-Quelle finden!");
    return false;
  }
  size_t n = 0;
  if (drivers.size() > 1) {
    int32_t chosen = 1;
    if (IntInputDialog(this, "Video-Treiber auswählen", "Video-Treiber:", chosen, 1,
                       static_cast<int32_t>(drivers.size()))
            .RunModal() != IDOK)
      return false;
    // The dialog counts from 1, the vector from 0.
    n = size_t(std::clamp<int32_t>(chosen, 1, int32_t(drivers.size())) - 1);
  }
  // The old device is released before the new connection, so the same driver can be chosen again.
  // This also stops a running preview.
  if (c.device)
    DisconnectVideo();
  c.device = c.Backend().Connect(drivers[n].index);
  if (!c.device) {
    ErrorBox(this, "Kann nicht mit der Video-Quelle verbinden!");
    return false;
  }
  c.driverIndex = drivers[n].index;
  c.driverName = drivers[n].card + " (" + drivers[n].driver + ")";
  c.width = static_cast<int32_t>(c.device->Format().width);
  c.height = static_cast<int32_t>(c.device->Format().height);
  return true;
}

bool BitmapView::StartPreview() {
  CaptureState &c = Capture();
  // Taken before ChooseVideoDriver can run, so that further down it still tells an earlier
  // connection from a new one.
  const bool connected = c.driverIndex >= 0 && c.device;
  if (!connected && !ChooseVideoDriver())
    return false;
  // The timer is set only after the device has started; the preview counts as running when both
  // succeed.
  c.capturing = c.device->Start() && SetTimer(kPreviewTimer, unsigned(CapturePreviewPeriod()));
  if (c.capturing) {
    c.repaint = connected;
    // A new source is shown scaled to the window, at 1:1 once scaling is switched off.
    if (!connected) {
      SetViewFlags(kViewZoomToWindow, false);
      if (ZoomStep(0))
        ApplyZoom(zoom_);
    }
    // Shows a picture at once instead of after the first timer period.
    ShowPreviewFrame();
  }
  UpdateTitle();
  if (!c.capturing)
    ErrorBox(this, "Kann die ausgewählte Video-Quelle nicht darstellen!");
  return c.capturing;
}

// A frame that cannot be read or converted is dropped without a message and the previous picture
// stays. An error box here could come back at every tick.
void BitmapView::ShowPreviewFrame() {
  CaptureState &c = Capture();
  CaptureFrame frame;
  if (!c.device || !c.device->Read(frame))
    return;
  CaptureFrame converted;
  const CaptureFrame *shown = &frame;
  if (!IsPlainPixelFormat(frame.fourcc)) {
    if (ConvertToBgr24(frame, converted) != 1)
      return;
    shown = &converted;
  }
  Arry image;
  std::unique_ptr<::Dib> dib;
  if (!CaptureFrameToImage(shown->data.data(), shown->data.size(), shown->width, shown->height,
                           shown->topDown, image) ||
      !RGB16ToDib24(dib, image))
    return;
  // The video takes the display's place while the preview runs.
  display_ = std::move(dib);
  // The background is not erased, which would flicker at the preview rate.
  InvalidateRect(*this, nullptr, false);
}

void BitmapView::TogglePreview() {
  if (Capturing())
    StopCapture();
  else
    StartPreview();
}

// Does not read a frame itself: it starts the preview if needed and sets a timer, whose expiry
// passes a frame to OnCaptureFrame.
void BitmapView::GrabFrame() {
  if (!Capturing() && !StartPreview())
    return;
  CaptureState &c = Capture();
  c.frameCallback = true;
  c.grabTimer = SetTimer(kGrabTimer, unsigned(c.grabDelay));
}

// Returns true once the frame has become the window's image. Frames that are no key frames or have
// a zero side are refused.
bool BitmapView::OnCaptureFrame(const CaptureFrame &frame) {
  CaptureState &c = Capture();
  if (!frame.keyFrame || !frame.width || !frame.height)
    return false;
  try {
    CaptureFrame converted;
    const CaptureFrame *use = &frame;
    if (!IsPlainPixelFormat(frame.fourcc)) {
      const int r = ConvertToBgr24(frame, converted);
      // 0 means that no decoder exists for the format, so the grab is given up with a message. A
      // negative result drops this frame silently.
      if (r == 0) {
        c.frameCallback = false;
        char text[128];
        std::snprintf(text, sizeof text, "Kann keinen %s Dekoder für den Bildeinzug finden!",
                      FourCCText(frame.fourcc).c_str());
        ErrorBox(this, text);
        return false;
      }
      if (r < 0)
        return false;
      use = &converted;
    }
    Arry image;
    // A frame of another pixel size leaves the window's image as it was.
    if (!CaptureFrameToImage(use->data.data(), use->data.size(), use->width, use->height,
                             use->topDown, image))
      return false;
    c.frameCallback = false;
    // The preview ends before the new image is set; otherwise its next tick would paint over it.
    StopCapture();
    // A description already present is kept.
    if (DescriptionIsEmpty())
      SetImageHistory("(Bildeinzug)");
    SetImage(std::move(image));
    return true;
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  } catch (const AnyError &e) {
    ShowImageError(e.Message());
  }
  return false;
}

// Keeps the device connected, so that StartPreview can resume without asking for a driver. It may
// be called when nothing is running.
void BitmapView::StopCapture() {
  CaptureState &c = Capture();
  if (c.capturing) {
    KillTimer(kPreviewTimer);
    if (c.device)
      c.device->Stop();
    c.capturing = false;
    // The window shows its own image again.
    RequestRedraw(true);
  }
  // Stands outside the condition because an exposure can run without a preview.
  StopLptExposure();
}

void BitmapView::DisconnectVideo() {
  CaptureState &c = Capture();
  // StopCapture still needs the device, so it comes before the reset below.
  if (c.capturing)
    StopCapture();
  if (c.grabTimer) {
    KillTimer(kGrabTimer);
    c.grabTimer = false;
  }
  c.device.reset();
  c.driverIndex = -2;
  c.driverName.clear();
}

void BitmapView::AskFrameRate() {
  CaptureState &c = Capture();
  int32_t fps = c.framesPerSecond;
  if (IntInputDialog(this, "Bildwiederholrate einstellen", "Bilder pro Sekunde:", fps, 1, 1000)
              .RunModal() != IDOK ||
      fps == c.framesPerSecond)
    return;
  c.framesPerSecond = std::clamp(fps, 1, 1000);
  // Setting a timer again under the same id replaces its period, so a running preview changes its
  // rate at once.
  if (c.capturing)
    SetTimer(kPreviewTimer, unsigned(CapturePreviewPeriod()));
}

void BitmapView::AskLptExposure() {
  CaptureState &c = Capture();
  int32_t seconds = c.exposureSeconds;
  if (IntInputDialog(this, "Langzeit-Belichtung via LPT:",
                     "Belichtungszeit in Sekunden:\n (0, um Langzeit-Belichtung abzuschalten)",
                     seconds, 0, 2147483)
          .RunModal() != IDOK)
    return;
  // Stored even if an exposure is already running, and offered as the default next time.
  c.exposureSeconds = seconds;
  if (seconds == 0) {
    StopLptExposure();
    return;
  }
  if (c.port)
    return; // a running exposure keeps its period
  c.port = c.Backend().OpenPort();
  if (!c.port) {
    ErrorBox(this, "Zugriff auf den Parallelport nicht möglich!\n (Ist Porttalk installiert?)");
    return;
  }
  uint8_t value = 0;
  // This trial read shows whether the port answers and fetches the levels of the lines outside the
  // mask.
  if (!c.port->ReadData(value)) {
    // A port left open here would pass for a running exposure at the next attempt.
    c.port.reset();
    ErrorBox(this, "Lesen und Schreiben des Parallelport ist fehlgeschlagen!\n (Sind Busy und "
                   "nAck beschaltet? Druckertreiber?)");
    return;
  }
  // The masked lines start low and the others keep their level: with mask 1, 0x35 becomes 0x34.
  c.port->WriteData(static_cast<uint8_t>(value & ~c.portMask));
  // The dialog's limit of 2147483 seconds gives 2147483000 ms, which still fits a signed 32-bit
  // integer.
  if (!c.portTimer)
    c.portTimer = SetTimer(kPortTimer, unsigned(seconds) * 1000u);
}

// Tests capture_ directly, so that stopping creates no state. Releasing the port is what allows
// AskLptExposure to start again.
void BitmapView::StopLptExposure() {
  if (!capture_)
    return;
  CaptureState &c = *capture_;
  if (c.portTimer)
    KillTimer(kPortTimer);
  c.portTimer = false;
  c.port.reset();
}

LResult BitmapView::EvCaptureTimer(const Message &m) {
  if (!capture_)
    return 0;
  CaptureState &c = *capture_;
  switch (m.wParam) {
  case kGrabTimer: {
    // Window timers repeat, so this one is ended first to give a single grab. OnCaptureFrame may
    // open a message box, during which another tick could arrive.
    KillTimer(kGrabTimer);
    c.grabTimer = false;
    CaptureFrame frame;
    if (c.frameCallback && c.device && c.device->Read(frame))
      OnCaptureFrame(frame);
    ++c.framesTaken;
    break;
  }
  case kPreviewTimer:
    // Ignores a tick that was still queued when the preview stopped.
    if (c.capturing)
      ShowPreviewFrame();
    break;
  case kPortTimer:
    // A short pulse on the masked data lines at every period.
    if (c.port) {
      // The port is read again for each pulse, so that the other lines keep their present level.
      // With mask 1, 0x34 goes to 0x35 and back.
      uint8_t value = 0;
      if (c.port->ReadData(value)) {
        c.port->WriteData(static_cast<uint8_t>(value | c.portMask));
        c.port->WriteData(static_cast<uint8_t>(value & ~c.portMask));
      }
    }
    break;
  default:
    break;
  }
  return 0;
}

// With connect set, a missing device may be chosen here. CmVideo passes false after making the
// choice itself.
void BitmapView::VideoSourceDialog(bool connect) {
  CaptureState &c = Capture();
  if (!c.device && (!connect || !ChooseVideoDriver()))
    return;
  std::vector<CaptureControl> controls = c.device->Controls();
  if (controls.empty()) {
    MsgBoxEx(this, 0, "Die Video-Quelle bietet keine Einstellungen an.",
             "Video-Quelle:", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The arrays below have a fixed size, so controls beyond the tenth are not offered.
  if (controls.size() > kMaxControlRows)
    controls.resize(kMaxControlRows);
  AutoEditItem rows[kMaxControlRows];
  int32_t values[kMaxControlRows];
  // The extra zeroed entry ends the list even when all ten rows are in use.
  AutoEditItem *list[kMaxControlRows + 1] = {};
  AutoLabel texts[kMaxControlRows + 1] = {};
  for (size_t i = 0; i < controls.size(); ++i) {
    const CaptureControl &k = controls[i];
    values[i] = k.value;
    const bool flag = k.kind == CaptureControl::Boolean;
    // A Boolean runs from 0 to 1. For other kinds std::max prevents a reversed range: minimum 10
    // with maximum 0 becomes 10 to 10.
    rows[i].InitInt(&values[i], flag ? 0 : k.minimum, flag ? 1 : std::max(k.minimum, k.maximum), 1);
    list[i] = &rows[i];
    texts[i] = {controls[i].name.c_str(), flag ? 1 : 0};
  }
  const std::string caption = "Video-Quelle: " + c.driverName;
  AutoNEditDialog(this, DialogInfo{}, list, texts, caption.c_str()).RunModal();
  if (!AutoNEditDialog::WasConfirmed())
    return;
  // Only values the user changed are sent to the device.
  for (size_t i = 0; i < controls.size(); ++i)
    if (values[i] != controls[i].value)
      c.device->SetControl(controls[i].id, values[i]);
}

void BitmapView::CmVideo(int id) {
  switch (id) {
  case 18101:
    TogglePreview();
    break;
  case 18102:
    // Command 18102 asks for a driver even when one is connected, while 18105 asks only if there
    // is none. A cancelled choice opens no controls dialog.
    if (ChooseVideoDriver())
      VideoSourceDialog(false);
    break;
  case 18103:
    DisconnectVideo();
    break;
  case 18104:
    AskFrameRate();
    break;
  case 18105:
    VideoSourceDialog(true);
    break;
  case 18106:
    AskLptExposure();
    break;
  case 18107:
    GrabFrame();
    break;
  default:
    break;
  }
}

void BitmapView::CeVideo(CommandEnabler &e) {
  // No entry is greyed out, since the commands deal with a missing device themselves.
  e.Enable(true);
  if (e.GetId() == 18101)
    e.SetCheck(Capturing() ? BST_CHECKED : BST_UNCHECKED);
}
