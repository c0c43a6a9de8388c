// The plot window's own small commands of menu 6800 (page orientation, printed file name,
// description, palette, outline and aspect modes, zoom), its enablers, the context menu, the
// accelerators and the quick choice of a diagram.

#include "plot/window/plot_commands.h"
#include "base/datafile/clip_formats.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "platform/mouse.h"
#include "platform/prompter.h"
#include "plot/draw/drag_tracker.h"
#include "plot/settings/plot_profile.h"
#include "plot/window/diag_prn_win.h"
#include "plot/window/plot_hooks.h"
#include "plot/window/plot_window.h"
#include "plot/window/res/object_menu_resources.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

constexpr char kPlotObjectText[] =
    "Plots werden in andere Dokumente eingebettet, indem sie in die Zwischenablage kopiert "
    "werden ('Bearbeiten | Alles kopieren') oder als '.qgm'-Datei gespeichert werden.\n\n"
    "Soll der Plot jetzt gespeichert werden?";
constexpr int32_t kPlotObjectHelp = 4320;
// The object kinds the file information offers to load into a plot.
constexpr int32_t kLoadableObjects[] = {13, 14, 29, 15, 16, 20, 27, 21, 0};

// The table is built on the first call and then kept. The resources must be registered before
// Load, which looks the table up by its id.
const AcceleratorTable &PlotKeys() {
  static const AcceleratorTable keys = [] {
    RegisterPlotMenuResources();
    return AcceleratorTable::Load(kPlotAcceleratorsId);
  }();
  return keys;
}

} // namespace

// Offers the command to this window, then to its frame, then to the main window, and stops at the
// first that answers. Keys and the context menu both come through here.
void PlotWindow::RunCommand(int id) {
  const Message m{WM_COMMAND, CommandWParam(id, 0), 0};
  // Taken while the window surely exists: a command may close it, and the handle is then the means
  // to find out.
  const Handle self = GetHandle();
  if (Respond(m))
    return;
  // Compares the pointer without using the object behind it. If the window is gone, GetParent
  // below would work on a deleted object.
  if (FromHandle(self) != this)
    return;
  if (Window *frame = GetParent(); frame && frame->Respond(m))
    return;
  if (Window *main = Application::Current() ? Application::Current()->GetMainWindow() : nullptr)
    RouteCommand(*main, id, 0);
}

// A matching key counts as handled even if no window answers its command; other messages go on to
// the base class.
bool PlotWindow::PreProcessMessage(const Message &m) {
  if (Exists())
    if (const int id = PlotKeys().Match(m)) {
      RunCommand(id);
      return true;
    }
  return DiagWindow::PreProcessMessage(m);
}

// ---- page ---------------------------------------------------------------------------------------

void PlotWindow::CmPageOrientation(int id) {
  // Both sides are read before SetPageSize, which gets them swapped. Landscape turns 210 x 297
  // into 297 x 210; a square page, or one that already lies the right way, stays unchanged and is
  // not reported as changed.
  const double w = PageWidth(), h = PageHeight();
  if ((id == CM_LANDSCAPE && w < h) || (id == CM_PORTRAIT && w > h)) {
    SetPageSize(h, w);
    NotifyChanged();
  }
}

// On a square page neither this item nor landscape is checked.
void PlotWindow::CePortrait(CommandEnabler &ce) { ce.SetCheck(PageHeight() > PageWidth()); }

void PlotWindow::CeLandscape(CommandEnabler &ce) { ce.SetCheck(PageWidth() > PageHeight()); }

// The ids follow one another, so the first gives position 1 and the next 2. Choosing the position
// that is already set goes back to 0, which no item shows as checked.
void PlotWindow::CmFileNamePosition(int id) {
  const int position = id - CM_NAME_BOTTOM_LEFT + 1;
  SetFileNamePosition(FileNamePosition() == position ? 0 : position);
  NotifyChanged();
}

void PlotWindow::CeFileNamePosition(CommandEnabler &ce) {
  ce.SetCheck(FileNamePosition() == ce.GetId() - CM_NAME_BOTTOM_LEFT + 1);
}

void PlotWindow::CmDescription() {
  char text[81] = {};
  // Copies at most 80 bytes; the zeroed array supplies the end of the text.
  std::memcpy(text, Title(), std::min(std::strlen(Title()), sizeof text - 1));
  if (CmntDialog(this, text, static_cast<int>(sizeof text), nullptr, "Plot-Beschreibung bearbeiten")
          .RunModal() != IDOK)
    return;
  // The caption is updated after the title is set, as it would otherwise be built from the old
  // one.
  SetTitle(text);
  SetModified(true);
  UpdateCaption(nullptr);
}

void PlotWindow::CmDefaultPalette() {
  if (GetPrompter().MessageBox(
          this, "Einträge in der Palette der Linienfarben durch Vorgabewerte ersetzen?",
          "Standard-Palette", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  ColorPalette palette;
  palette.SetDefault();
  SetPalette(palette);
  NotifyChanged();
}

void PlotWindow::CmPlotObject() {
  // The help number is set outside the call and stays in force, so it is put back to 0 after the
  // answer; later message boxes would otherwise keep this one.
  SetMsgBoxHelp(kPlotObjectHelp);
  const int answer = GetPrompter().MessageBox(this, kPlotObjectText, "Plot als Objekt exportieren",
                                              MB_YESNO | MB_ICONINFORMATION);
  SetMsgBoxHelp(0);
  if (answer == IDYES)
    SavePlot();
}

void PlotWindow::CmFileInfo() {
  ShowPlotFileInfo(this, nullptr, kPlotWinSection, 3, kLoadableObjects);
}

void PlotFunctionMissing(Window *owner) { MsgNotAvailable(owner); }

void ShowPlotFileInfo(Window *parent, const char *fileName, const char *section, int format,
                      const int32_t *loadable) {
  // The file information is supplied through a hook. While none is set, the user gets the message
  // for an unavailable function.
  if (const PlotFileHooks &hooks = ThePlotFileHooks(); PlotHookSet(hooks.showFileInfo))
    hooks.showFileInfo(parent, fileName, section, format, loadable);
  else
    PlotFunctionMissing(parent);
}

void PlotWindow::CmStoreDefaults() { StorePlotDefaults(*this, CurrentDiagram(), list_.Count()); }

void PlotWindow::CmCaptureRange() { AskCaptureRange(); }
void PlotWindow::CmHitTolerance() { AskHitTolerance(); }

void PlotWindow::CmCopyReadout() {
  if (const char *error = CopyReadout())
    GetPrompter().MessageBox(this, error, Title(), MB_OK | MB_ICONERROR);
}

// ---- view ---------------------------------------------------------------------------------------

void PlotWindow::CmOutline() {
  // From 0 or -1 the mode goes to 1, from 1 back to 0, from 2 to -1. Coming from -1, the command
  // thus switches over to 1 and not off.
  outlineMode_ = outlineMode_ == 0 || outlineMode_ == -1 ? 1
                 : outlineMode_ == 1                     ? 0
                 : outlineMode_ == 2                     ? -1
                                                         : outlineMode_;
  Invalidate(true);
}

void PlotWindow::CmOutlineAll() {
  // Turns -1 off to 0; from 0, 1 or other values it goes to -1.
  outlineMode_ = outlineMode_ == -1 ? 0 : -1;
  Invalidate(true);
}

void PlotWindow::CeOutline(CommandEnabler &ce) {
  // The two items stand for different values of one variable, so at most one is checked.
  ce.SetCheck(outlineMode_ == (ce.GetId() == CM_OUTLINE ? 1 : -1));
}

namespace {

// The one mapping for command and check mark; an id not named here means mode 0.
int AspectOf(int id) {
  switch (id) {
  case CM_ASPECT_FIT:
    return 2;
  case CM_ASPECT_FIT_LIMIT:
    return 3;
  case CM_ASPECT_IGNORE:
    return 1;
  default:
    return 0;
  }
}

} // namespace

void PlotWindow::CmAspect(int id) {
  const int mode = AspectOf(id);
  if (mode != 0) {
    // Choosing the mode in force again causes no repaint.
    if (AspectMode() != mode) {
      SetAspectMode(mode);
      Invalidate(true);
    }
    return;
  }
  if (AspectMode() == 0)
    return;
  // Mode 0 also fits the window to the page, using the client area as it is now. It is set before
  // KeepPageAspect and once more after it, so that it holds during the call and at the end.
  SetAspectMode(0);
  const Rect client = GetClientRect();
  KeepPageAspect(client.Width(), client.Height());
  SetAspectMode(0);
  Invalidate(true);
}

void PlotWindow::CeAspect(CommandEnabler &ce) { ce.SetCheck(AspectMode() == AspectOf(ce.GetId())); }

void PlotWindow::CmZoom() {
  zoom_ = !zoom_;
  Invalidate(true);
}

void PlotWindow::CeZoom(CommandEnabler &ce) { ce.SetCheck(zoom_); }

void PlotWindow::CmShowPrintable() {
  showPrintable_ = !showPrintable_;
  Invalidate(true);
}

void PlotWindow::CeShowPrintable(CommandEnabler &ce) { ce.SetCheck(showPrintable_); }

// ---- help, target diagram, quick choice ---------------------------------------------------------

void PlotWindow::CmHelpWindow() {
  ElementRef r;
  ShowHelpContext(this, MarkedElement(r) ? kPlotElementHelp : kPlotHelp);
}

void PlotWindow::CmTargetDiagram() {
  list_.SetMarked(list_.CurrentIndex()); // the marked index is the target
  if (Window *frame = GetParent())
    frame->SendMessage(WM_COMMAND, CommandWParam(kCmSelectWindow, kCmCurrentWindow), 0);
}

LResult PlotWindow::EvRepaint(const Message &) {
  Invalidate(true);
  return 0;
}

LResult PlotWindow::EvQuickSelect(const Message &m) {
  const auto code = static_cast<int>(m.wParam);
  const int32_t count = list_.Count();
  const int32_t current = list_.CurrentIndex();
  // Codes up to 8 are the index itself, 9 is the last diagram, 10 the previous and higher ones the
  // next. With 12 diagrams and index 3 current, 9 gives 11, 10 gives 2 and 11 gives 4.
  const int32_t index = code <= 8    ? code
                        : code == 9  ? count - 1
                        : code == 10 ? current - 1
                                     : current + 1;
  // Stepping does not wrap around: before the first, past the last or at a number without a
  // diagram the choice stays as it is. The message counts as handled even then.
  if (index >= 0 && index < count)
    SetCurrentDiagram(index, 0);
  return 1;
}

// ---- enablers -----------------------------------------------------------------------------------

void PlotWindow::CeTwoDiagrams(CommandEnabler &ce) { ce.Enable(list_.Count() > 1); }

void PlotWindow::CeMarked(CommandEnabler &ce) {
  ElementRef r;
  ce.Enable(MarkedElement(r));
}

// Plot and diagram are tested apart from CanPaste because Paste handles these two formats itself,
// also without a current diagram.
void PlotWindow::CePasteable(CommandEnabler &ce) {
  const int format = FindClipFormat();
  ce.Enable(CanPaste() || format == CLIP_PLOT || format == CLIP_DIAGRAM);
}

// ---- context menu -------------------------------------------------------------------------------

std::unique_ptr<Menu> PlotWindow::BuildContextMenu(Point client) {
  auto menu = std::make_unique<Menu>();
  std::string name;
  if (MarkedElementName(name, 80, -1) && !name.empty()) {
    RegisterObjectMenuResources();
    if (std::unique_ptr<Menu> element = Menu::Load(kObjectMenuId)) {
      const std::string label = MarkedElementLabel();
      if (!label.empty())
        element->AppendItem(0, CM_ELEMENT_TEXT, label);
      AddReadoutItem(*element, client);
      // The move hands the submenu over and leaves element empty, so label and readout item have
      // to be appended before it.
      menu->AppendPopup(std::move(element), name);
    }
  }
  menu->AppendItem(0, CM_ELEMENT_PASTE, "&Einfügen\tStrg+V");
  menu->AppendItem(0, CM_CURVE_DISPLAY, "&Kurven + Symbole...\tStrg+K");
  menu->AppendItem(0, CM_AXES, "&Achsen skalieren...\tStrg+A");
  menu->AppendSeparator();
  menu->AppendItem(0, CM_PLOT_PRINT, "Drucken...\tStrg+P");
  if (list_.Count() > 1)
    menu->AppendItem(0, CM_SELECT_DIAGRAM, "&Diagramm auswählen...\tStrg+D");
  menu->AppendItem(0, CM_SIZE_LAYOUT, "Diagramm &Größe, Lage...\tStrg+G");
  menu->AppendItem(0, CM_LABELS, "Diagramm &Beschriftung...\tStrg+B");
  menu->AppendSeparator();
  if (list_.Count() > 1)
    menu->AppendItem(0, CM_OUTLINE, "Ent&wurfsmodus\tStrg+E");
  // Ctrl+Z is undo: the zoom item shows no key.
  menu->AppendItem(0, CM_ZOOM, "&Zoom");
  return menu;
}

// Serves the right button and the menu key. The point is in client coordinates; -1/-1 stands for
// the keyboard and puts the menu at the upper left corner.
void PlotWindow::ShowContextMenu(Point client) {
  if (client.x == -1 && client.y == -1)
    client = {0, 0};
  std::unique_ptr<Menu> menu = BuildContextMenu(client);
  // Messages are still dispatched while the menu is open, so the window may be closed meanwhile;
  // the handle is compared again before the command runs.
  const Handle self = GetHandle();
  // TPM_RETURNCMD makes the call return the chosen id, 0 if the menu was dismissed, in place of
  // sending WM_COMMAND. The choice can thus take the same way as a key.
  const int id =
      TrackPopupMenu(*menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, ClientToScreen(client), *this);
  if (id && FromHandle(self) == this)
    RunCommand(id);
}

// The button message already carries client coordinates, so nothing is converted here.
LResult PlotWindow::EvRButtonDown(const Message &m) {
  ShowContextMenu(PointOfLParam(m.lParam));
  return 0;
}

LResult PlotWindow::EvContextMenu(const Message &m) {
  Point p = PointOfLParam(m.lParam);
  // From the keyboard the point is -1/-1; else it is a screen point.
  p = p.x == -1 && p.y == -1 ? p : ScreenToClient(p);
  ShowContextMenu(p);
  return 0;
}

// ---- curve data ---------------------------------------------------------------------------------

void PlotWindow::CmCurveDataCommand(int id) {
  switch (id) {
  case CM_CURVE_FROM_SET:
  case CM_CURVE_FROM_SET + 1:
    CmReplaceFromDataSet(id == CM_CURVE_FROM_SET + 1);
    break;
  case CM_REFERENCED_TO_COPY:
    CmDereferenceCurves();
    break;
  case CM_REFERENCED_TO_COPY + 1:
  case CM_REFERENCED_TO_COPY + 2:
    CmStoreInDataSets(id == CM_REFERENCED_TO_COPY + 1);
    break;
  default:
    CmCopyFromCurve(id == CM_CURVE_FROM_CURVE_ALL);
    break;
  }
}

void PlotWindow::CmCurveFromFile() {
  // Filled in by AskCurve; if the user cancels, no file is asked for.
  int32_t index = -1;
  if (AskCurve(index, "Kurve, deren Daten ersetzt werden sollen, aus&wählen:", nullptr))
    LoadCurveDataFromFile(index);
}

void PlotWindow::CeReferencingCurve(CommandEnabler &ce) {
  const Diagram *d = list_.GetAt(list_.CurrentIndex());
  bool referencing = false;
  // Stops at the first curve that refers to a data set, since one is enough. Without a current
  // diagram the loop does not start and the command stays disabled.
  for (const Curve *c = d ? d->curves : nullptr; c && !referencing; c = c->next)
    referencing = c->DataSetIndex() >= 0;
  ce.Enable(referencing);
}

// ---- curve list and template --------------------------------------------------------------------

void PlotWindow::CeTwoCurves(CommandEnabler &ce) {
  const Diagram *d = list_.GetAt(list_.CurrentIndex());
  ce.Enable(d && d->curveCount > 1);
}

void PlotWindow::CeTemplate(CommandEnabler &ce) {
  const Diagram *d = list_.GetAt(list_.CurrentIndex());
  ce.Enable(d && d->curveTemplate);
}

// Needs both the template and at least one curve, whereas CeTemplate is content with the template.
void PlotWindow::CeCurvesAndTemplate(CommandEnabler &ce) {
  const Diagram *d = list_.GetAt(list_.CurrentIndex());
  ce.Enable(d && d->curveTemplate && d->curveCount > 0);
}

void PlotWindow::CeTemplateRule(CommandEnabler &ce) {
  // Each rule is one bit, counted from CM_RULE_COLOURS as bit 0: a value of 5 checks the first and
  // the third item.
  ce.SetCheck((templateRules_ >> (ce.GetId() - CM_RULE_COLOURS)) & 1);
}

// The check mark shows the setting of the window even while the item is disabled, for example with
// a diagram that is not 2D.
void PlotWindow::CeIndexing(CommandEnabler &ce) {
  const Diagram *d = list_.GetAt(list_.CurrentIndex());
  ce.Enable(d && d->type == Diag2D && d->curveCount > 0);
  ce.SetCheck(indexing_);
}
