/*
 * Connects the drawing surface of a diagram page to a real window: it opens settings sections,
 * tells the parent about changes, answers measuring questions and routes messages. A message first
 * goes through the response table, then a key press to the tracker, and what remains to the
 * framework. Size messages may resize the parent frame to the page's proportions before the
 * repaint is asked for. The drag tracker holds a DC on this window, so it is reset before the
 * window goes. The change notifications share the changed and full-redraw flags with the painting
 * code.
 */
#include "plot/draw/diag_window.h"

#include "base/text/text_encoding.h"
#include "platform/paint.h"
#include "platform/printer.h"
#include "platform/response_table.h"
#include "platform/settings_store.h"
#include "plot/draw/drag_tracker.h"
#include "ui/dialog/client_request.h"
#include "ui/print/printer_measure.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform;

DiagWindow::DiagWindow(Window *parent, const char *title, int id)
    : Window(parent, id), tracker_(std::make_unique<DragTracker>()) {
  if (title) {
    std::string t(title);
    // The array has 81 bytes, so 80 are left for the text and one for the terminator that the copy
    // below includes.
    CutUtf8(t, sizeof title_ - 1);
    std::memcpy(title_, t.c_str(), t.size() + 1);
  }
  // OpenSettings is virtual, but during construction the call reaches this class's version, not an
  // override in a derived window.
  ReadMouseThresholds();
}

DiagWindow::~DiagWindow() {
  // The tracker's DC draws on this window: it goes first.
  tracker_->Reset();
}

void DiagWindow::LoadDefaults() {
  ResetDrawingDefaults();
  title_[0] = 0;
  ReadMouseThresholds();
}

SettingsKey *DiagWindow::OpenSettings(const char *section) {
  if (SettingsKey *key = OpenSettingsKey(this, section))
    return key;
  // Nobody answers (no main window yet): the section below the program's root itself.
  auto *key = new SettingsKey(platform::kSettingsRoot, section, true);
  // On success the key passes to the caller, who deletes it; a key that did not open is deleted
  // here and reported as null.
  if (key->IsOpen())
    return key;
  delete key;
  return nullptr;
}

SettingsKey *DiagWindow::OpenDiagProfile(bool is3D) {
  return OpenSettings(is3D ? "Diag3D" : "Diag2D");
}

void DiagWindow::Destroy(int code) {
  tracker_->Reset();
  Window::Destroy(code);
}

std::optional<LResult> DiagWindow::Respond(const Message &m) {
  static const ResponseTable<DiagWindow> table{
      OnMessage(WM_SIZE, &DiagWindow::EvSize),
      OnMessage(WM_LBUTTONDOWN, &DiagWindow::EvLButtonDown),
      OnMessage(WM_MOUSEMOVE, &DiagWindow::EvMouseMove),
      OnMessage(WM_MOUSELEAVE, &DiagWindow::EvMouseLeave),
      OnMessage(WM_LBUTTONUP, &DiagWindow::EvLButtonUp),
  };
  if (auto r = table.Find(*this, m))
    return r;
  // Keys the tracker does not take, and the focus, go on to the default processing.
  if (m.msg == WM_KEYDOWN && OnKey(static_cast<int>(m.wParam)))
    return 0;
  // The focus message is noted and still passed on. The flag makes OnButtonDown swallow the click
  // that brought the focus, unless a mouse move clears it first.
  if (m.msg == WM_SETFOCUS)
    focusClick_ = true;
  return Window::Respond(m);
}

void DiagWindow::Invalidate(bool erase) {
  if (Exists())
    InvalidateRect(*this, nullptr, erase && PaperColor() == kNoColour);
}

std::unique_ptr<DeviceContext> DiagWindow::CreateOutputDC() {
  if (!Exists())
    return nullptr;
  return std::make_unique<OverlayDC>(*this);
}

// --- Notifications ---

void DiagWindow::NotifyChanged(int) {
  if (Window *p = GetParent())
    p->SendMessage(kMsgContentsChanged, 0, 1);
  changed_ = true;
  SetFullRedraw(true);
  Invalidate(true);
}

void DiagWindow::NotifyChangedQuiet() {
  if (Window *p = GetParent())
    p->SendMessage(kMsgContentsChanged, 0, 1);
  changed_ = true;
  SetFullRedraw(true);
  // With redrawing switched off the request is remembered instead, and TakeMissedRedraw hands it
  // out once.
  if (!noInvalidate_)
    Invalidate(true);
  else
    missedRedraw_ = true;
}

void DiagWindow::SetChanged(bool flag) {
  if (flag)
    if (Window *p = GetParent())
      p->SendMessage(kMsgContentsChanged, 0, 1);
  changed_ = flag;
}

// --- Page and device ---

void DiagWindow::KeepPageAspect(int width, int height) {
  Window *frame = GetParent();
  if (AspectMode() != 0 || !frame || frame->IsMinimized() || frame->IsMaximized())
    return;
  if (width < 6 || height < 6)
    return;
  // Example: page 200 x 100 gives c = 2. A client area of 300 x 200 has ratio 1.5, so the height
  // changes by 150 - 200 = -50; one of 500 x 200 has 2.5, so the width changes by 400 - 500 =
  // -100. The frame therefore shrinks to fit. Deviations up to 5 percent are accepted, which
  // normally stops the size message caused by our own MoveWindow from resizing again.
  const double c = PageWidth() / PageHeight();
  const double ratio = static_cast<double>(width) / height;
  if (std::abs(c / ratio - 1) <= 0.05)
    return;
  Rect wr = frame->GetWindowRect();
  Point topLeft{wr.left, wr.top};
  // GetWindowRect gives screen coordinates, but a child window is positioned in its parent's
  // client coordinates.
  if (Window *outer = frame->GetParent())
    topLeft = outer->ScreenToClient(topLeft);
  int w = wr.Width(), h = wr.Height();
  if (ratio < c)
    h += static_cast<int>(std::floor(width / c + 0.5)) - height;
  else
    w += static_cast<int>(std::floor(height * c + 0.5)) - width;
  frame->SetWindowPos(0, topLeft.x, topLeft.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  MoveWindow(frame->GetClientRect());
}

LResult DiagWindow::EvSize(const Message &m) {
  const int type = static_cast<int>(m.wParam);
  KeepPageAspect(LowWord(static_cast<std::uintptr_t>(m.lParam)),
                 HighWord(static_cast<std::uintptr_t>(m.lParam)));
  if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED)
    Invalidate(true);
  return 0;
}

int DiagWindow::GetMetric(int kind) {
  switch (kind) {
  case 0:
    return OutputDC() && OutputDC()->GetDeviceCaps(TECHNOLOGY) == DT_METAFILE;
  case 1:
    return HitTolerance();
  default:
    break;
  }
  // Our layer keeps logical and device units equal, so the conversion is the identity.
  const bool small = kind == 8 || kind == 9;
  // The lower limit of 1 keeps the divisions below defined when the scale is under one. Example: a
  // scale of 3.78 is cut to 3, so a tolerance of 10 becomes 10000 / 3 = 3333.
  const int cx = std::max(1, small ? 3 : static_cast<int>(sx_));
  const int cy = std::max(1, small ? 3 : static_cast<int>(sy_));
  switch (kind) {
  case 2:
  case 8:
    return cx;
  case 3:
  case 9:
    return cy;
  case 4:
    return static_cast<int>(CaptureRange() * 1000.0 / cx);
  case 5:
    return static_cast<int>(CaptureRange() * 1000.0 / cy);
  case 6:
    return static_cast<int>(HitTolerance() * 1000.0 / cx);
  case 7:
    return static_cast<int>(HitTolerance() * 1000.0 / cy);
  default:
    return 0;
  }
}

double DiagWindow::GetDeviceMetric(DeviceContext *dc, int code) {
  if (!dc)
    dc = OutputDC();
  return dc ? PrinterMeasure(*dc, code) : 0;
}

void DiagWindow::GetPaperSize(double out[4], bool usePrinter) {
  out[0] = PageWidth();
  out[1] = PageHeight();
  out[2] = out[3] = 0;
  if (!usePrinter)
    return;
  auto *printer = reinterpret_cast<Printer *>(SendToMainWindow(this, WM_APP_PRINTER, 0, 0, 0));
  if (!printer)
    return;
  auto dc = printer->CreateDC();
  if (!dc)
    return;
  const double physW = dc->GetDeviceCaps(PHYSICALWIDTH), physH = dc->GetDeviceCaps(PHYSICALHEIGHT);
  if (physW <= 0 || physH <= 0)
    return;
  double fx = dc->GetDeviceCaps(PHYSICALOFFSETX) / physW;
  double fy = dc->GetDeviceCaps(PHYSICALOFFSETY) / physH;
  // The offsets are fractions of the sheet, so they fit any page size, but they change places when
  // sheet and page differ in orientation. Example: sheet 2000 x 3000 with offsets 100 and 60 gives
  // 0.05 and 0.02; on a 300 x 200 page they are swapped and yield margins of 6 and 10.
  if ((physW > physH) != (PageWidth() > PageHeight()))
    std::swap(fx, fy);
  out[2] = fx * PageWidth();
  out[3] = fy * PageHeight();
}
