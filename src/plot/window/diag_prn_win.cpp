/*
 * Shows one diagram that the window owns and draws it either on screen or on a single printed
 * page. Both paths set the output device, map the page, paint the diagram unless stopped_ is set,
 * and release the drawing objects again. Scaling, axis and type changes alter the diagram in
 * place, mark its layout dirty and, in most cases, report through NotifyChanged. The menu,
 * clipboard and mouse handlers act on the element marked in the base window. The diagram's type
 * has to be set before default axes are made, since it decides how many there are.
 */
#include "plot/window/diag_prn_win.h"

#include "app/mdi/dmdi_child.h"
#include "app/print/app_printer.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "diagram/axis/axis.h"
#include "diagram/axis/axis_group.h"
#include "diagram/labels/label_format.h"
#include "platform/command_enabler.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "platform/paint.h"
#include "platform/printer.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "plot/control/default_layout.h"
#include "plot/draw/drag_tracker.h"
#include "plot/props/axis_dialog.h"
#include "plot/props/curve_dialog.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/legend_dialog.h"
#include "plot/props/new_diagram.h"
#include "plot/props/polynom_dialog.h"
#include "plot/window/plot_window.h"
#include "plot/window/res/object_menu_resources.h"
#include "ui/dialog/button_dialog.h"
#include "ui/dialog/client_request.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform;

namespace {

constexpr char kScaleErrorCaption[] = "Fehler bei der Achsenanpassung, Diagrammausgabe gestoppt!";
constexpr char kNoPrinter[] = "Kann Drucker nicht ansprechen!";

// One page: the diagram on the sheet.
class DiagPrintout : public Printout {
public:
  // Keeps a reference to the window, so the window has to outlive the print job; CanClose guards
  // this by asking while printing_ is set.
  explicit DiagPrintout(DiagPrnWin &w) : Printout(w.CaptionSource()), window_(w) {}
  bool HasPage(int page) override { return page == 1; }
  void BeginPrinting() override { window_.SetPrinting(true); }
  void EndPrinting() override { window_.SetPrinting(false); }
  void PrintPage(DeviceContext &dc, int, const Rect &) override {
    // The page is filled from its own origin at full page size; the rectangle handed in by the
    // caller is ignored.
    window_.PaintDiagram(dc, {0, 0, pageSize_.cx, pageSize_.cy});
  }

private:
  DiagPrnWin &window_;
};

} // namespace

DiagPrnWin::DiagPrnWin(Window *parent, const char *title, int id) : DiagWindow(parent, title, id) {
  SetCurrentDiagram(&diagram_);
  diagram_.EnableUndo(false);
  diagram_.legendX = 0.7;
  diagram_.legendY = 0.95;
  MakeDefaultAxes();
  SetAspectMode(1);
}

DiagPrnWin::~DiagPrnWin() {
  // The dialogs go first: they still see their diagram while their windows close.
  std::unique_ptr<HDialog> dialogs[] = {std::move(layoutDialog_), std::move(legendDialog_),
                                        std::move(axisDialog_), std::move(curveDialog_),
                                        std::move(polynomDialog_)};
  // The pointers were moved out of the members, so the members are already null while each dialog
  // closes.
  for (auto &d : dialogs)
    d.reset();
  retired_.clear();
  Tracker().Reset();
  objectMenu_.reset();
  // The base window is detached from the diagram before its contents go.
  SetCurrentDiagram(nullptr);
  diagram_.Clear();
}

void DiagPrnWin::SetupWindow() {
  // Set ahead of the base setup, so a paint that arrives meanwhile draws no diagram.
  stopped_ = true;
  DiagWindow::SetupWindow();
}

// The result depends on the direction: setting returns the new flags, clearing returns the flags
// as they were before. With flags 5, setting 2 returns 7, while clearing 4 returns 5 and leaves 1.
uint32_t DiagPrnWin::ModifyFlags(uint32_t bits, bool set) {
  const uint32_t old = flags_;
  if (set) {
    flags_ |= bits;
    return flags_;
  }
  flags_ &= ~bits;
  return old;
}

std::string DiagPrnWin::CaptionSource() const {
  if (const Window *p = GetParent())
    return p->GetCaption();
  return Title();
}

// ---- scaling ------------------------------------------------------------------------------------

void DiagPrnWin::ShowScaleError(const char *text) {
  GetPrompter().MessageBox(this, text ? text : "", kScaleErrorCaption, MB_OK | MB_ICONERROR);
}

void DiagPrnWin::ApplyDateFormat() {
  if (flags_ & DiagDateAxis)
    SetDateLabelFormat(diagram_.GetAxis(0, 0));
}

// Having no curves counts as success, but then neither the date format nor the notification is
// applied. A scaling error stops all further painting through stopped_.
bool DiagPrnWin::AutoScale(bool notify) {
  if (diagram_.curveCount <= 0)
    return true;
  if (const char *error = diagram_.AutoScaleAll(RoundOption())) {
    // The text is copied first because the message box dispatches other messages while it is open,
    // and these could scale again.
    const std::string text = error;
    ShowScaleError(text.c_str());
    stopped_ = true;
    return false;
  }
  ApplyDateFormat();
  if (notify)
    NotifyChanged(kAxisChange);
  return true;
}

void DiagPrnWin::ToggleAutoLayout() {
  if (flags_ & DiagFixedLayout) {
    // Only the way back to automatic layout notifies; fixing the layout changes nothing but the
    // flag.
    flags_ &= ~DiagFixedLayout;
    NotifyChanged();
  } else {
    flags_ |= DiagFixedLayout;
  }
}

void DiagPrnWin::ToggleExactLimits() {
  flags_ ^= DiagExactLimits;
  // The new setting shows at once through a rescale, whereas ToggleFixedLimits just flips its bit.
  AutoScale(true);
}

void DiagPrnWin::ToggleFixedLimits() { flags_ ^= DiagFixedLimits; }

void DiagPrnWin::CeAutoLayout(CommandEnabler &ce) const {
  // The flag means the opposite of the menu item, so the check mark is inverted.
  ce.SetCheck((flags_ & DiagFixedLayout) ? BST_UNCHECKED : BST_CHECKED);
}

void DiagPrnWin::CeExactLimits(CommandEnabler &ce) const {
  ce.SetCheck((flags_ & DiagExactLimits) ? BST_CHECKED : BST_UNCHECKED);
}

void DiagPrnWin::CeFixedLimits(CommandEnabler &ce) const {
  ce.SetCheck((flags_ & DiagFixedLimits) ? BST_CHECKED : BST_UNCHECKED);
}

// A negative group selects group 0 and refuses an undivided axis; an explicit group skips that
// test. Returns false for a missing axis or when scaling fails, and notifies only on success.
bool DiagPrnWin::SetAxisType(int kind, int group, int typeCode) {
  Axis *a = nullptr;
  if (group < 0) {
    a = diagram_.GetAxis(kind, 0);
    if (!a || a->type <= AXIS_UNDIVIDED)
      return false;
  } else {
    a = diagram_.GetAxis(kind, group);
    if (!a)
      return false;
  }
  // Code -3 is a toggle: a type below AXIS_LOG_EXP becomes code 3, anything else goes back to code
  // 0.
  if (typeCode == -3)
    typeCode = a->type < AXIS_LOG_EXP ? 3 : 0;
  a->SetTypeCode(typeCode);
  diagram_.layoutDirty = true;
  if (const char *error = diagram_.AutoScaleKind(kind, RoundOption())) {
    const std::string text = error;
    ShowScaleError(text.c_str());
    return false;
  }
  NotifyChanged(kAxisChange);
  return true;
}

bool DiagPrnWin::ToggleLogAxis(int item) {
  const bool flat = diagram_.type == Diag2D;
  switch (item) {
  case 0:
    return SetAxisType(0, -1, -3);
  case 1:
    return SetAxisType(1, -1, -3);
  case 2:
    // In a flat diagram this item means the second group of kind 1; the other types have a real
    // third kind of axis.
    return flat ? SetAxisType(1, 1, -3) : SetAxisType(2, -1, -3);
  case 3:
    return diagram_.type == Diag3D ? SetAxisType(2, -1, -3) : SetAxisType(1, -1, -3);
  default:
    return false;
  }
}

void DiagPrnWin::LogAxisChecked(int item, CommandEnabler &ce) {
  const int kind = item < 3 ? item : (diagram_.type == Diag3D ? 2 : 1);
  const Axis *a = diagram_.GetAxis(kind, 0);
  // An undivided axis is treated as missing, which disables the command and clears its check mark.
  if (a && a->type <= AXIS_UNDIVIDED)
    a = nullptr;
  ce.Enable(!stopped_ && a);
  ce.SetCheck(a && a->type > AXIS_LINEAR ? BST_CHECKED : BST_UNCHECKED);
}

int DiagPrnWin::GetAxisTypeCode(int kind, int group) const {
  const Axis *a = diagram_.GetAxis(kind, group);
  // A missing axis answers -2.
  return a ? a->TypeCode() : -2;
}

void DiagPrnWin::MakeDefaultAxes() {
  // A flat diagram gets kinds 0 and 1, every other type gets kinds 0 to 2, each in group 0.
  if (diagram_.type == Diag2D) {
    for (int k = 0; k < 2; ++k) {
      AxisSpec spec;
      spec.Init(k, 0);
      diagram_.AddAxisFromSpec(spec);
    }
    return;
  }
  for (int k = 0; k < 3; ++k) {
    AxisSpecRange spec;
    spec.Init(k, 0);
    diagram_.AddAxisCopy(spec);
  }
}

// Rebuilds the diagram for another type; a type out of range changes nothing. The legend settings
// are saved around Clear, and the type is stored before MakeDefaultAxes reads it. No notification
// is sent from here.
void DiagPrnWin::SetDiagramType(int type) {
  if (type < Diag2D || type > DiagTopView)
    return;
  Tracker().Reset();
  LegendSettings legend;
  diagram_.GetLegend(legend);
  diagram_.Clear();
  diagram_.type = static_cast<int16_t>(type);
  diagram_.x = type == Diag3D ? 0.13 : 0.15;
  diagram_.y = type == Diag3D ? 0.11 : 0.15;
  // A flat diagram spans 0.15 to 0.90 of the page both ways. The others stop earlier, at 0.13 +
  // 0.6 = 0.73 across for Diag3D, which leaves room for the depth.
  diagram_.width = diagram_.height = type == Diag2D ? 0.75 : 0.6;
  diagram_.depth = type == DiagTopView ? 0.35 : 0.3;
  diagram_.SetAngle(40);
  // The switch word after the layout values: a fresh diagram's 1, whatever a file left there.
  diagram_.reserved52 = 1;
  MakeDefaultAxes();
  diagram_.SetLegend(legend);
  diagram_.layoutDirty = true;
}

void DiagPrnWin::DefaultLayout(Diagram &d, double t, unsigned flags) {
  DefaultDiagramLayout(*this, d, t, flags);
}

bool DiagPrnWin::SetAxisTitle(int32_t axisId, const char *title) {
  Axis *a = diagram_.GetAxisById(axisId);
  if (!a)
    return false;
  a->SetTitle(title);
  diagram_.layoutDirty = true;
  NotifyChanged(kAxisChange);
  return true;
}

// Returns 1 on success and 0 on failure. A negative id rescales groups, bit 1 with a type code
// below -2 runs a command, and everything else sets values: bit 1 the type, 2 the minimum, 4 the
// maximum, 8 the step, 16 the label format. An axis id is group * 3 + kind.
int DiagPrnWin::ExecAxisRequest(const AxisRequest &r, const AxisRequestValues &v) {
  if (r.axisId < 0) {
    // -id is taken as a mask of axis groups.
    const uint32_t mask = 0u - static_cast<uint32_t>(r.axisId);
    int result = 1;
    // A group that fails sets the result to 0 but does not keep the remaining groups from being
    // scaled.
    for (int g = 0; g < 31; ++g)
      if ((mask >> g) & 1u)
        if (diagram_.AutoScaleGroup(g, RoundOption()))
          result = 0;
    NotifyChanged(kAxisChange);
    return result;
  }
  Axis *a = diagram_.GetAxisById(r.axisId);
  if ((r.flags & 1) && r.typeCode < -2) {
    if (!a)
      return 0;
    int result = 1;
    const int code = r.typeCode;
    if (code < -9) {
      // Codes from -10 downwards name the axis to link to: -10 is axis 0, -13 is axis 3. The link
      // field holds the id plus one, so that 0 can mean unlinked.
      const int32_t target = -code - 10;
      if (!diagram_.GetAxisById(target))
        return 0;
      if (a->link == target + 1)
        return 1;
      diagram_.SetAxisLink(r.axisId, target);
      diagram_.ApplyAxisLinks();
    } else if (code == -9) {
      if (a->link == 0)
        return 0;
      a->link = 0;
    } else if (code == -5) {
      // Codes -5 and -4 switch a flag of the whole window, yet the request still has to name an
      // existing axis.
      flags_ &= ~DiagFixedLimits;
    } else if (code == -4) {
      flags_ |= DiagFixedLimits;
    } else if (code == -3) {
      // The pointer a must not be used after this; the common ending below touches only the
      // diagram.
      diagram_.DeleteAxis(r.axisId);
    } else {
      return 0;
    }
    diagram_.layoutDirty = true;
    NotifyChanged(kAxisChange);
    return result;
  }
  bool changed = false;
  if (!a) {
    // A missing axis is created from its id: 7 gives kind 1 in group 2.
    a = diagram_.AddDefaultAxis(r.axisId % 3, r.axisId / 3);
    if (!a)
      return 0;
    changed = true;
  }
  // Setting a type, limit or step of its own releases the axis from its link; a new label format
  // alone keeps the link.
  if (r.flags & 15)
    a->link = 0;
  if (r.flags & 1) {
    if (!SetAxisType(r.axisId % 3, r.axisId / 3, r.typeCode)) {
      // An axis created just above has to be reported even though its type could not be set.
      if (changed)
        NotifyChanged(kAxisChange);
      return 0;
    }
    changed = true;
    // Looked up again after the rescale instead of relying on the earlier pointer.
    a = diagram_.GetAxisById(r.axisId);
    if (!a)
      return 0;
  }
  // Equal limits ask for a fit to the curves, and their sign picks the side: 0 and 0 pass 1, 0 to
  // the fit, while -1 and -1 pass 0, 1.
  if ((r.flags & 6) == 6 && v.min == v.max) {
    diagram_.FitAxisToCurves(r.axisId, v.min >= 0 ? 1 : 0, v.min < 0 ? 1 : 0);
    if ((r.flags & 8) && v.step != 0)
      a->step = std::fabs(v.step);
    flags_ |= DiagFixedLimits;
    changed = true;
  } else if (r.flags & 14) {
    // A limit not given is taken from the current range in reading direction. On a reversed axis
    // from 0 to 10 with only a new minimum of 8, lo is 8 and hi is 0, so the axis keeps running
    // downwards.
    const double lo = (r.flags & 2) ? v.min : a->reversed ? a->max : a->min;
    const double hi = (r.flags & 4) ? v.max : a->reversed ? a->min : a->max;
    int32_t intervals = 0;
    // The step becomes a rounded number of intervals: 0 to 10 with step 3 gives 3.33 and so 3.
    // Without a usable step the count stays 0. A zero step is skipped to avoid the division.
    if ((r.flags & 8) && v.step != 0)
      intervals = static_cast<int32_t>(std::fabs((hi - lo) / v.step) + 0.5);
    const int32_t order = a->SetRange(lo, hi, intervals);
    // The sign of SetRange's result tells whether the limits were given in falling order.
    a->reversed = order < 0 ? 1 : 0;
    flags_ |= DiagFixedLimits;
    changed = true;
  }
  int result = 1;
  if (r.flags & 0x10) {
    // An empty format removes the axis's own one. A format that fails the check is not set and
    // makes the result 0, but the changes made before it stay and are still reported.
    if (v.format.empty()) {
      a->SetLabelFormat(nullptr);
      changed = true;
    } else {
      char message[128] = {};
      if (CheckLabelFormat(*a, v.format.c_str(), message, sizeof message)) {
        a->SetLabelFormat(v.format.c_str());
        changed = true;
      } else {
        result = 0;
      }
    }
  }
  if (changed) {
    diagram_.layoutDirty = true;
    NotifyChanged(kAxisChange);
  }
  return result;
}

// ---- copying and printing -----------------------------------------------------------------------

Diagram *DiagPrnWin::CopyDiagramToWindow(PlotWindow &target, bool withData) {
  auto *copy = new Diagram(diagram_, withData);
  LogFont ft, fs;
  target.GetBaseFont(ft, 2);
  GetBaseFont(fs, 2);
  const double s = copy->fontFactor > 0 ? copy->fontFactor : 1;
  // Ratio of the two base font heights, with the diagram's own font factor included; it falls back
  // to 1 without a usable height. The next line corrects it for the different page proportions,
  // for horizontal use.
  const double c = fs.height > 0 ? ft.height / (fs.height * s) : 1;
  const double d = c / (target.PageWidth() / target.PageHeight()) * Aspect();
  // Margins are scaled with the font and widened by 0.025 on each side. With x 0.15, width 0.75
  // and d 0.5, the left edge is 0.1 and the width 0.825, so the right margin is 0.075, which is
  // half of 0.1 plus 0.025.
  copy->SetPosition(d * copy->x + 0.025, c * copy->y + 0.025);
  copy->SetSize(0.95 - (1 - copy->width) * d, 0.95 - (1 - copy->height) * c, 0.3);
  if (copy->type != Diag2D) {
    copy->ScaleSize(0.9, 0.85, 1);
    const double phi = copy->angle * M_PI / 180;
    // Makes room when the depth axis points left or down, by up to the depth of 0.3 set above. An
    // angle of 180 degrees moves the diagram 0.3 to the right, an angle of 40 not at all.
    copy->MovePosition(std::cos(phi) < 0 ? -0.3 * std::cos(phi) : 0,
                       std::sin(phi) < 0 ? -0.3 * std::sin(phi) : 0);
  }
  // The old factor is already contained in c and must not count twice.
  copy->fontFactor = 1;
  // The window's own diagram has undo switched off, so the copy takes the general setting instead.
  copy->EnableUndo(DiagramList::UndoEnabled());
  copy->layoutDirty = true;
  target.AddDiagram(copy, 1, nullptr, -1);
  target.SetPalette(Palette());
  return copy;
}

int DiagPrnWin::AskPrintMode() {
  ButtonInfo info;
  info.caption = "Datendiagramm drucken";
  info.message = "Diagrammansichten besitzen nur eingeschränkte Plot-Optionen.\nWenn eine "
                 "zusätzliche Formatierung des Ausdrucks benötigt wird, kann ein Plotfenster mit "
                 "den angezeigten Daten geöffnet werden.";
  info.buttons[0] = "&Direkt drucken";
  info.buttons[1] = "&Plotfenster öffnen";
  info.buttons[2] = "&Abbrechen";
  ButtonDialog(this, info).RunModal();
  // The third button cancels and is returned as 0; 1 stands for direct printing and 2 for the plot
  // window.
  return info.result == 3 ? 0 : info.result;
}

bool DiagPrnWin::PrintDiagram() {
  AppPrinter *printer = GetAppPrinter(this);
  if (!printer) {
    ErrorBox(this, kNoPrinter);
    return false;
  }
  printer->SetOrientation(Aspect());
  DiagPrintout printout(*this);
  const bool done = printer->Print(this, printout, true);
  // Cleared here as well, in case the print run ended without reaching EndPrinting.
  printing_ = false;
  // A run that did not finish but left no error text is not treated as a failure.
  return done || printer->GetError().empty();
}

// Lays out the live diagram for the page, paints it, and then puts back its geometry, the base
// font and the page mapping. Every change made for the page needs its counterpart at the end,
// otherwise the screen would show the print layout.
void DiagPrnWin::PaintDiagram(DeviceContext &dc, const Rect &rect) {
  // The screen's mapping comes back afterwards, for the mouse actions before the next paint.
  const PageMapping screen = GetPageMapping();
  SetOutputDC(&dc);
  const int saved = dc.SaveDC();
  if (MapPage(rect) && !stopped_) {
    const double x = diagram_.x, y = diagram_.y;
    const double w = diagram_.width, h = diagram_.height, depth = diagram_.depth;
    LogFont font;
    GetBaseFont(font, 0);
    DefaultLayout(diagram_, 12, 12);
    const double W = GetDeviceMetric(&dc, 1), H = GetDeviceMetric(&dc, 9);
    if (W > 0 && H > 0) {
      // Fixed margins in the units of the device metrics: 28 left, 15 right, 20 at top and bottom.
      // With W 280 and H 200, a flat diagram starts at 0.1, 0.1 and is about 0.85 wide and 0.8
      // high. The other types end at 0.63 and 0.68, leaving space for the depth.
      diagram_.SetPosition(28 / W, 20 / H);
      if (diagram_.type == Diag2D)
        diagram_.SetSize(1 - 43 / W, 1 - 40 / H, 0);
      else
        diagram_.SetSize(0.63 - 28 / W, 0.68 - 20 / H, 0.27);
    }
    diagram_.layoutDirty = true;
    const DrawError &e = diagram_.Paint(this, 0, 0);
    ReleaseObjects();
    if (e.severity > DrawErrNone)
      GetPrompter().MessageBox(this, e.Text(), "Fehler bei der Druckausgabe!",
                               MB_OK | MB_ICONERROR);
    diagram_.x = x, diagram_.y = y;
    diagram_.width = w, diagram_.height = h, diagram_.depth = depth;
    // The layout was computed for the printer, so the next screen paint has to compute it anew.
    diagram_.layoutDirty = true;
    SetBaseFont(font, 0);
  }
  // Also covers the case where nothing was painted; drawing objects are let go before the device
  // state is restored.
  ReleaseObjects();
  dc.RestoreDC(saved);
  SetOutputDC(nullptr);
  SetPageMapping(screen);
}

namespace {

// The plot window of number n (0: the current one) and its frame, from the main client.
PlotWindow *AskPlotWindow(Window *w, int32_t n, DMDIChild **frame) {
  // The request lives on the stack and is filled in by the main client during the send. If it is
  // not handled, frame stays untouched, so callers preset it to null.
  ClientRequest r;
  r.kind = n;
  if (SendToMainWindow(w, WM_CLIENT_REQUEST, kRequestFindWindow, reinterpret_cast<LParam>(&r),
                       kToClient) != kRequestHandled)
    return nullptr;
  if (frame)
    *frame = r.a.Ptr<DMDIChild>();
  // A window of another class yields null, just like no window.
  return dynamic_cast<PlotWindow *>(r.b.Ptr<Window>());
}

} // namespace

// Looks up the wanted plot and tells the user when it has gone. Without a plot, both target
// numbers end up 0 and null is returned.
PlotWindow *DiagPrnWin::FindTargetPlot(PlotTarget &target) {
  PlotWindow *plot = nullptr;
  if (target.plot > 0) {
    plot = AskPlotWindow(this, target.plot, nullptr);
    if (!plot) {
      GetPrompter().MessageBox(this, "Ziel-Plot nicht gefunden - es wird ein neuer Plot erzeugt!",
                               CaptionSource(), MB_OK | MB_ICONINFORMATION);
      target.plot = 0;
    }
  }
  if (!plot)
    target.diagram = 0;
  return plot;
}

// Keeps an existing target and otherwise proposes the current plot window, using its frame's id.
// Diagram numbers start at 1, hence the + 1 on the index; with no plot at all the result is plot
// 0, diagram 1.
void DiagPrnWin::ResolveTargetPlot(PlotTarget &target) {
  if (target.plot > 0 && AskPlotWindow(this, target.plot, nullptr)) {
    target.diagram = std::max(target.diagram, 1);
    return;
  }
  target.plot = 0;
  DMDIChild *frame = nullptr;
  if (PlotWindow *plot = AskPlotWindow(this, 0, &frame); plot && frame) {
    target.plot = frame->GetWindowId();
    target.diagram = plot->CurrentIndex() + 1;
  }
  target.diagram = std::max(target.diagram, 1);
}

// Answering no keeps the window open. After yes the job is told to stop, and the base window still
// has its say.
bool DiagPrnWin::CanClose() {
  if (printing_) {
    if (GetPrompter().MessageBox(this, "Laufenden Ausdruck abbrechen?", "Applikationsdrucker",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
    if (AppPrinter *printer = GetAppPrinter(this))
      printer->StopPrinting();
  }
  return DiagWindow::CanClose();
}

// ---- the marked element -------------------------------------------------------------------------

Menu *DiagPrnWin::BuildObjectMenu(std::string &name) {
  std::string n;
  if (!MarkedElementName(n, 80, 0) || n.empty())
    return nullptr;
  name = n;
  RegisterObjectMenuResources();
  objectMenu_ = Menu::Load(kObjectMenuId);
  return objectMenu_.get();
}

bool DiagPrnWin::InsertObjectMenu(Menu &menu, int position, unsigned flags) {
  std::string name;
  if (!BuildObjectMenu(name))
    return false;
  // A copy is handed over, so the one in objectMenu_ stays with this window.
  InsertSubMenu(menu, position, std::make_unique<Menu>(*objectMenu_), name.c_str(), flags);
  return true;
}

void DiagPrnWin::MergeObjectMenu(CommandEnabler &ce, int anchor, unsigned flags) {
  Menu *menu = ce.GetMenu();
  if (!menu)
    return;
  // The previous submenu is taken out before a new one is built, and its place is reused. If
  // nothing is marked any more, it simply stays removed.
  const int place = menuSlot_.Remove(*menu, anchor, flags);
  std::string name;
  if (place < 0 || !BuildObjectMenu(name))
    return;
  menuSlot_.Insert(*menu, place, std::make_unique<Menu>(*objectMenu_), name.c_str(), flags);
}

bool DiagPrnWin::MayRemoveCurve(int, int) { return true; }

void DiagPrnWin::CmCopy() {
  ElementRef r;
  const char *error = nullptr;
  if (MarkedElement(r)) {
    error = CopyToClipboard();
  } else {
    // Nothing marked: the whole diagram.
    XtdClipbdFile clip;
    // The clipboard is touched only if writing the diagram succeeded.
    error = clip.WriteDiagram(diagram_, DiagKindClipboard, "");
    if (!error)
      error = clip.PutOnClipboard(this, nullptr, CLIP_DIAGRAM);
  }
  if (error)
    ErrorBox(this, error);
}

void DiagPrnWin::CmEdit() {
  ElementRef r;
  if (MarkedElement(r) && !OpenElementDialog(r))
    ErrorBox(this, kNoElementDialog);
}

void DiagPrnWin::CmCut() {
  // Deletes only after a successful copy, so a failure loses nothing. Unlike CmDelete, no question
  // is asked.
  if (const char *error = CopyToClipboard()) {
    ErrorBox(this, error);
    return;
  }
  DeleteMarked();
}

void DiagPrnWin::CmDelete() {
  if (AskDeleteMarked())
    DeleteMarked();
}

void DiagPrnWin::CmPaste() { Paste(true); }

void DiagPrnWin::CeMarked(CommandEnabler &ce) {
  ElementRef r;
  ce.Enable(MarkedElement(r));
}

void DiagPrnWin::CePaste(CommandEnabler &ce) {
  const int format = FindClipFormat();
  // Curves and dataset objects keep the command disabled even when CanPaste agrees.
  ce.Enable(CanPaste() && format != CLIP_CURVE && !ClipFormatHasFlag(CLIP_DATASET_OBJECT, format));
}

std::optional<LResult> DiagPrnWin::Respond(const Message &m) {
  static const ResponseTable<DiagPrnWin> table{
      OnMessage(WM_PAINT, &DiagPrnWin::EvPaint),
      OnMessage(WM_LBUTTONDBLCLK, &DiagPrnWin::EvDoubleClick),
      OnMessage(kMsgNotifyShow, &DiagPrnWin::EvFrameShow),
      OnCommand(CM_ELEMENT_EDIT, &DiagPrnWin::CmEdit),
      OnCommand(CM_ELEMENT_COPY, &DiagPrnWin::CmCopy),
      OnCommand(CM_ELEMENT_CUT, &DiagPrnWin::CmCut),
      OnCommand(CM_ELEMENT_DELETE, &DiagPrnWin::CmDelete),
      OnCommand(CM_ELEMENT_PASTE, &DiagPrnWin::CmPaste),
      OnCommandEnable(CM_ELEMENT_CUT, &DiagPrnWin::CeMarked),
      OnCommandEnable(CM_ELEMENT_DELETE, &DiagPrnWin::CeMarked),
      OnCommandEnable(CM_ELEMENT_PASTE, &DiagPrnWin::CePaste),
  };
  if (m.msg == kMsgDialogGone)
    EvDialogGone(m); // then the default handling
  // An empty result means the table has no entry for the message, which then goes to the base
  // window.
  if (auto r = table.Find(*this, m))
    return r;
  return DiagWindow::Respond(m);
}

LResult DiagPrnWin::EvPaint(const Message &m) {
  PaintDC *dc = PaintDCOf(m);
  // An output device already set means a drawing is in progress, for instance while PaintDiagram
  // shows its error box. Painting now would replace that device.
  if (!dc || OutputDC())
    return 0;
  SetOutputDC(dc);
  if (MapPage(GetClientRect()) && !stopped_) {
    diagram_.Paint(this, 0, 0);
    ReleaseObjects();
  }
  SetOutputDC(nullptr);
  // The outline is drawn after the output device is cleared, and also when the diagram itself is
  // stopped.
  DrawMarkOutline(false);
  return 0;
}

bool DiagPrnWin::HitElement(Point logical, ElementHit &hit) {
  return HitDiagramElement(logical, hit);
}

void DiagPrnWin::OnMouseMove(unsigned flags, Point p) {
  DiagWindow::OnMouseMove(flags, p);
  ShowCoordinates(flags, 0);
  // A rubber band here also takes a range (Shift: without fitting, Ctrl: as the view).
  ShowDragHint(flags, "Bereich wählen (Shift: verschieben, Strg: 3D-Bereich) / Übernehmen "
                      "(Shift: ohne Anpassung, Strg: Ausschnitt)");
}

void DiagPrnWin::OnButtonUp(unsigned flags, Point p) {
  // The base window handles the release first, so that LastDragResult describes this drag.
  DiagWindow::OnButtonUp(flags, p);
  const unsigned options = (flags & MK_CONTROL) ? 8u : 0u;
  if (LastDragResult() == kDragMoved)
    MoveMarked(options);
  else if (LastDragResult() == kDragResized)
    ResizeMarked(options);
  else
    return;
  DrawMarkOutline(true);
}

bool DiagPrnWin::OnKey(int key) {
  ElementRef r;
  // If no dialog opens for the marked element, Return goes on to the move keys and then to the
  // base window.
  if (key == VK_RETURN && MarkedElement(r) && OpenElementDialog(r))
    return true;
  if (MoveMarkedByKey(key, IsKeyDown(VK_CONTROL), IsKeyDown(VK_SHIFT)))
    return true;
  return DiagWindow::OnKey(key);
}
