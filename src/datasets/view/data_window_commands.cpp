// The user's side of the data view: its command table with the enablers, the context menu, the
// mouse actions (zoom, exact limits, subrange), dropped files and data sets, copy, cut, delete
// and paste.

#include "datasets/view/data_window.h"

#include "app/client/brelix.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/le_bytes.h"
#include "base/text/text_encoding.h"
#include "datasets/dialogs/manage/zuws_manager.h"
#include "datasets/view/res/data_view_resources.h"
#include "diagram/axis/axis.h"
#include "platform/command_enabler.h"
#include "platform/cursor.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "plot/draw/drag_tracker.h"
#include "plot/props/new_diagram.h"
#include "plot/window/framed_plot_window.h"
#include "ui/controls/dset_list.h"
#include "ui/controls/menu_build.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

// The data-set header of a data-set object.
constexpr size_t kAppHeaderBytes = 44;
constexpr char kNoCurveCopy[] = "Fehler beim Kopieren des Datensatzes!";
constexpr char kNoDiagrams[] = "Diagramme und Kurven können nicht in Datenansichten eingefügt "
                               "werden!";
constexpr char kOnlyObjects[] = "Datenansichten können nur Datensatz-Objekte darstellen!";
constexpr char kPasteNotDrawable[] = "Der Datensatz in der Zwischenablage ist nicht in "
                                     "Datenansichten darstellbar!";
constexpr char kNoneDrawable[] = "Der oder die übergebenen Datensätze sind nicht in "
                                 "Datenansichten darstellbar!";
constexpr char kSomeDrawable[] = "Nicht alle übergebenen Datensätze sind in Datenansichten "
                                 "darstellbar!";
constexpr char kTitleCaption[] = "Titel für Datenansicht vorgeben (leer für automatische "
                                 "Titelerzeugung)";

} // namespace

// The view's own table is searched first and the base class answers what it leaves unclaimed, so
// an entry here takes precedence over DiagPrnWin's handling of the same message. A handler that
// wants the base behaviour too has to call DiagPrnWin itself, as EvSetCursor does.
std::optional<LResult> DataWindow::Respond(const Message &m) {
  using W = DataWindow;
  // Built on the first call and shared by all views: it holds member pointers, and Find supplies
  // the window. Several range handlers turn the command id into an index by subtracting the first
  // id of the range, so those ids must stay consecutive and in the order the handlers expect.
  static const ResponseTable<W> table{
      OnMessage(WM_PAINT, &W::EvPaint),
      OnMessage(kMsgShowDrawError, &W::EvShowDrawError),
      OnMessage(kMsgRebuildView, &W::EvRebuild),
      OnMessage(WM_DROPFILES, &W::EvDropFiles),
      OnMessage(kMsgDropTargetQuery, &W::EvDropDataSets),
      OnMessage(WM_CONTEXTMENU, &W::EvContextMenu),
      OnMessage(WM_RBUTTONDOWN, &W::EvRButtonDown),
      OnMessage(WM_SETCURSOR, &W::EvSetCursor),
      OnCommand(kCmViewCopy, &W::CmCopy),
      OnCommand(kCmViewCopyCurve, &DiagPrnWin::CmCopy),
      OnCommand(kCmViewCut, &W::CmCut),
      OnCommand(kCmViewDelete, &W::CmDelete),
      OnCommand(kCmViewPaste, &W::CmPaste),
      OnCommand(kCmViewComment, &W::CmManagement),
      OnCommand(kCmViewReadout, &W::CmManagement),
      OnCommand(kCmViewPrint, &W::CmPrint),
      OnCommand(kCmViewHelp, &W::CmHelp),
      OnCommand(kCmViewSelect, &W::CmSelect),
      OnCommand(kCmViewToPlot, &W::CmToPlot),
      OnCommandRange(ViewType2D, ViewTypeAuto, &W::CmType),
      OnCommandRange(kCmViewLogX, kCmViewLogValue, &W::CmLog),
      OnCommand(kCmViewFitLimits, &W::CmFitLimits),
      OnCommand(kCmViewExactLimits, &W::CmExactLimits),
      OnCommand(kCmViewFixLimits, &W::CmFixLimits),
      OnCommand(kCmViewTitle, &W::CmTitle),
      OnCommandRange(kCmViewLayoutDialog, kCmViewPolynomialDialog, &W::CmPropertyDialog),
      OnCommand(kCmViewLegend, &W::CmLegend),
      OnCommand(kCmViewAutoLayout, &W::CmAutoLayout),
      OnCommandRange(kCmViewLine, kCmViewDataLabels, &W::CmEntryFlag),
      OnCommand(kCmViewOwnSettings, &W::CmOwnSettings),
      OnCommandEnable(kCmViewCut, &W::CeDeletable),
      OnCommandEnable(kCmViewDelete, &W::CeDeletable),
      OnCommandEnable(kCmViewPaste, &W::CePaste),
      OnCommandEnable(kCmViewPrint, &W::CePrint),
      OnCommandEnableRange(ViewType2D, ViewTypeAuto, &W::CeType),
      OnCommandEnableRange(kCmViewLogX, kCmViewLogValue, &W::CeLog),
      OnCommandEnable(kCmViewAutoLayout, &W::CeAutoLayout),
      OnCommandEnable(kCmViewFixLimits, &W::CeFixLimits),
      OnCommandEnable(kCmViewExactLimits, &W::CeExactLimits),
      OnCommandEnable(kCmViewLegend, &W::CeLegend),
      OnCommandEnable(kCmViewTitle, &W::CeTitle),
      OnCommandEnableRange(kCmViewLine, kCmViewDataLabels, &W::CeEntryFlag),
      OnCommandEnable(kCmViewOwnSettings, &W::CeOwnSettings),
      OnCommandEnable(kCmViewResetPalette, &W::CeResetPalette),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return DiagPrnWin::Respond(m);
}

// ---- clipboard and deleting ---------------------------------------------------------------------

void DataWindow::CmCopy() {
  ElementRef r;
  // A marked curve is copied as the data set behind it; anything else, including no mark at all,
  // goes to the base copy. kCmViewCopyCurve is bound straight to the base handler and so bypasses
  // this choice.
  if (!MarkedElement(r) || r.kind != ElemCurve) {
    DiagPrnWin::CmCopy();
    return;
  }
  // Curve numbers count shown plottable sets, not the client's sets: with sets 0, 2 and 5 shown,
  // curve 1 stands for set 2.
  const int index = ShownIndex(static_cast<int>(r.index));
  if (index < 0 || !client_.CopyDataSetToClipboard(index))
    ErrorBox(this, kNoCurveCopy);
}

void DataWindow::CmCut() {
  // An error text from the copy ends the cut, so nothing leaves the view unless it reached the
  // clipboard first.
  if (const char *error = CopyToClipboard()) {
    ErrorBox(this, error);
    return;
  }
  DeleteMarked();
}

void DataWindow::CmDelete() { DeleteMarked(); }

// Deleting a curve clears its set's PsSelected flag and leaves the data set with the client. The
// diagram mirrors the selection, so the change is made there and Rebuild carries it over to the
// curves.
void DataWindow::DeleteMarked() {
  ElementRef r;
  if (!MarkedElement(r))
    return;
  TellFrame();
  if (r.kind == ElemDiagram || r.kind == 2) {
    selection_.SetFlagOnAll(PsSelected, false);
  } else if (r.kind == ElemCurve) {
    const int index = ShownIndex(static_cast<int>(r.index));
    if (index >= 0 && selection_.MoveTo(static_cast<uint32_t>(index)))
      selection_.CurrentEntry()->flags &= ~PsSelected;
  } else {
    // Elements that have no counterpart in the selection are left to the base class, and no
    // rebuild follows.
    DiagPrnWin::DeleteMarked();
    return;
  }
  // Reset comes before Rebuild because curve numbers shift: after removing curve 1 of the sets 0,
  // 2 and 5, number 1 belongs to set 5, and state kept from the old numbering would point at the
  // wrong curve.
  Tracker().Reset();
  Rebuild();
  Invalidate(true);
}

// The clipboard format decides: plot elements and bare data sets are refused with a message, a
// data-set object is shown in the view, and any other format goes to the base class.
void DataWindow::Paste() {
  const int format = FindClipFormat();
  switch (format) {
  case CLIP_CURVE:
  case CLIP_DIAGRAM:
  case CLIP_PLOT:
  case CLIP_POLYNOMIAL:
  case CLIP_ARRAY:
    ErrorBox(this, kNoDiagrams);
    return;
  case CLIP_DATASET:
    ErrorBox(this, kOnlyObjects);
    return;
  case CLIP_DATASET_OBJECT:
    break;
  default:
    DiagPrnWin::Paste(true);
    return;
  }
  uint32_t index = 0;
  {
    // The inner block destroys the clipboard file before the view is rebuilt and before an error
    // box can open.
    XtdClipbdFile clip(this, CLIP_DATASET_OBJECT);
    unsigned char header[kAppHeaderBytes] = {};
    if (!clip.Holds() || clip.ReadAppDataSetHeader(0, header))
      return; // read errors end the paste quietly
    // The object's contents are not taken over. Bytes 4 to 7 of its header, read as a
    // little-endian number, are the index of one of the client's sets, and the paste merely shows
    // that set.
    index = GetU32(header + 4);
  }
  // An undrawable set still leads to the rebuild and repaint below; the message comes last, when
  // the view is already up to date.
  const bool drawable = Plottable(index);
  if (drawable)
    ShowEntry(index);
  TellFrame();
  Rebuild();
  Invalidate(true);
  if (!drawable)
    ErrorBox(this, kPasteNotDrawable);
}

// ---- commands -----------------------------------------------------------------------------------

void DataWindow::CmManagement(int id) {
  if (!LocateMarkedCurve())
    return;
  // Page 0 shows the set's comment, page 3 its values.
  const int page = id == kCmViewReadout ? 3 : 0;
  // Page and set share one number, with the page in the low three bits: the values page of set 5
  // is 3 + 8 * 5 = 43. LocateMarkedCurve has put the selection on the marked curve's set, which is
  // where the index comes from.
  ShowManagementDialog(client_, page + 8 * static_cast<int>(selection_.index));
}

void DataWindow::CmPrint() {
  const int mode = AskPrintMode();
  if (mode == 1)
    PrintDiagram();
  else if (mode == 2)
    ToPlot();
}

void DataWindow::CmHelp() {
  // One topic for the view, the next one for its marked element (element kinds are bits:
  // adding them would land on unrelated topics).
  ElementRef r;
  const int marked = MarkedElement(r) ? 1 : 0;
  ShowHelp(GetHandle(), HELP_CONTEXT, static_cast<uint32_t>(kDataViewHelpTopic + marked));
}

void DataWindow::CmSelect() { OpenSelectionDialog(); }

void DataWindow::CmToPlot() {
  ToPlot();
  SetFocus();
  // The close is posted, not sent, so the frame handles it after this handler has returned and the
  // view is not destroyed while its own code is running.
  if (Window *frame = GetParent())
    frame->PostMessage(WM_CLOSE, 0, 0);
}

void DataWindow::CmType(int id) {
  typeCommand_ = id;
  // SetDiagramType is not told the type, so the command must be stored before the call. The curves
  // are rebuilt if it returns true; the repaint happens either way.
  if (SetDiagramType(false)) {
    Rebuild();
    if (Flags() & DiagFixedLimits)
      AutoScale(false);
  }
  Invalidate(true);
}

void DataWindow::CmLog(int id) {
  // The distance from the first command is the axis number, so kCmViewLogX itself gives 0.
  ToggleLogAxis(id - kCmViewLogX);
  Invalidate(true);
}

void DataWindow::CmFitLimits() { AutoScale(true); }
void DataWindow::CmExactLimits() { ToggleExactLimits(); }
void DataWindow::CmFixLimits() { ToggleFixedLimits(); }
void DataWindow::CmAutoLayout() { ToggleAutoLayout(); }

void DataWindow::CmTitle() {
  NewStr text(titleTemplate_);
  InputInfo info;
  // The long text is the caption: the prompt line holds only a short label.
  info.InitHelpText(kTitleCaption, "Fenster&titel:", "&Automatischer Titel");
  TxtInputDialog dialog(this, info, text);
  // OK takes over the text, the extra button passes null to go back to the automatic title, and
  // cancelling leaves the present title alone.
  if (dialog.RunModal() == IDOK)
    SetUserTitle(text.text);
  else if (dialog.ExtraPressed())
    SetUserTitle(nullptr);
}

void DataWindow::CmPropertyDialog(int id) {
  switch (id - kCmViewLayoutDialog) {
  case 0:
    ShowLayoutDialog(true);
    break;
  case 1:
    ShowAxisDialog(true, -1, false);
    break;
  case 2:
    ShowCurveDialog(true, -1, 0);
    break;
  case 3:
    ShowLegendDialog(true, -2);
    break;
  default:
    ShowPolynomDialog(true, -1);
    break;
  }
}

void DataWindow::CmLegend() {
  Diagram &d = GetDiagram();
  // In automatic mode a hidden legend gets its automatic place before it appears. The flag is
  // tested here and cleared just below, so the order matters.
  if ((Flags() & DiagAutoLegend) && !d.legendShown)
    PlaceAutoLegend();
  ModifyFlags(DiagAutoLegend, false);
  d.ShowLegend(2);
  Invalidate(true);
  TellFrame();
}

void DataWindow::CmEntryFlag(int id) {
  // The order must match the ids from kCmViewLine to kCmViewDataLabels; CeEntryFlag holds the same
  // table, and both must change together.
  static constexpr uint16_t bits[] = {PsLine, PsSymbols, PsDataLabels};
  ToggleEntryFlag(bits[id - kCmViewLine]);
}

void DataWindow::CmOwnSettings() { ToggleOwnSettings(); }

// ---- enablers -----------------------------------------------------------------------------------

void DataWindow::CeDeletable(CommandEnabler &ce) {
  ElementRef r;
  ce.Enable(MarkedElement(r));
}

void DataWindow::CePaste(CommandEnabler &ce) {
  const int format = FindClipFormat();
  // Plots and polynomials are ruled out before CanPaste is asked. Other formats that Paste
  // refuses, such as a curve, may still be enabled here and then get its message.
  ce.Enable(format != CLIP_PLOT && format != CLIP_POLYNOMIAL && CanPaste());
}

void DataWindow::CePrint(CommandEnabler &ce) {
  ce.Enable(!OutputStopped() && GetDiagram().curveCount > 0);
}

void DataWindow::CeType(CommandEnabler &ce) {
  ce.SetCheck(ce.GetId() == typeCommand_ ? BST_CHECKED : BST_UNCHECKED);
}

void DataWindow::CeLog(CommandEnabler &ce) {
  // With output stopped the check mark is cleared as well, so no stale state remains in the menu,
  // and the axes are not consulted.
  if (OutputStopped()) {
    ce.Enable(false);
    ce.SetCheck(BST_UNCHECKED);
    return;
  }
  LogAxisChecked(ce.GetId() - kCmViewLogX, ce);
}

void DataWindow::CeAutoLayout(CommandEnabler &ce) { DiagPrnWin::CeAutoLayout(ce); }
void DataWindow::CeFixLimits(CommandEnabler &ce) { DiagPrnWin::CeFixedLimits(ce); }
void DataWindow::CeExactLimits(CommandEnabler &ce) { DiagPrnWin::CeExactLimits(ce); }

void DataWindow::CeLegend(CommandEnabler &ce) {
  ce.SetCheck(GetDiagram().legendShown ? BST_CHECKED : BST_UNCHECKED);
}

void DataWindow::CeTitle(CommandEnabler &ce) {
  ce.SetCheck((Flags() & ViewUserTitle) ? BST_CHECKED : BST_UNCHECKED);
}

void DataWindow::CeEntryFlag(CommandEnabler &ce) {
  static constexpr uint16_t bits[] = {PsLine, PsSymbols, PsDataLabels};
  const uint16_t bit = bits[ce.GetId() - kCmViewLine];
  // LocateMarkedCurve moves the selection, and asking for a check mark must not have that side
  // effect, so the position is put back afterwards. Without a marked curve the item is unchecked.
  const uint32_t saved = selection_.index;
  const bool on = LocateMarkedCurve() && (selection_.CurrentEntry()->flags & bit);
  selection_.MoveTo(saved);
  ce.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

void DataWindow::CeOwnSettings(CommandEnabler &ce) {
  ce.SetCheck((Flags() & ViewOwnSettings) ? BST_CHECKED : BST_UNCHECKED);
}

void DataWindow::CeResetPalette(CommandEnabler &ce) {
  ce.Enable(true);
  // The marked element's menu is merged as a side effect of asking for this item's state; dropping
  // the enabler from the table would lose the merge too.
  MergeObjectMenu(ce, kCmViewSelect, 0);
}

// ---- context menu -------------------------------------------------------------------------------

Menu *DataWindow::BuildObjectMenu(std::string &name) {
  Menu *menu = DiagPrnWin::BuildObjectMenu(name);
  if (!menu)
    return nullptr;
  // Locating the curve moves the selection, so its position is saved here and restored before the
  // menu is returned. The set's items are added for a marked curve only, and the comment entry
  // only if the comment is not empty.
  const uint32_t saved = selection_.index;
  if (LocateMarkedCurve()) {
    const BrelixData *set = selection_.Current();
    menu->AppendSeparator();
    menu->AppendItem(0, kCmViewLine, "K&urvenlinie");
    menu->AppendItem(0, kCmViewSymbols, "&Symbole");
    menu->AppendItem(0, kCmViewDataLabels, "&Datenpunktbeschriftung");
    menu->AppendItem(0, kCmViewOwnSettings, "&Eigene Einstellungen");
    if (set && set->comment[0])
      AppendTextMenu(*menu, set->comment, kCmViewComment);
  }
  selection_.MoveTo(saved);
  return menu;
}

void DataWindow::ShowContextMenu(Point p) {
  std::unique_ptr<Menu> bar = Menu::Load(kDataViewMenu);
  // The popup belongs to the loaded bar, which therefore has to live until TrackPopupMenu has
  // returned.
  Menu *popup = bar ? bar->GetSubMenu(0) : nullptr;
  if (!popup)
    return;
  std::string name;
  if (Menu *object = BuildObjectMenu(name)) {
    // The additions go into a copy, which InsertSubMenu then takes over; the menu returned by
    // BuildObjectMenu stays unchanged.
    auto copy = std::make_unique<Menu>(*object);
    // A test for the beginning of the name: the element counts as a curve if its menu name starts
    // with this word, so the wording of the name matters here.
    if (name.rfind("Kurve", 0) == 0) {
      copy->InsertItem(kCmViewCopy, MF_BYCOMMAND, kCmViewCopyCurve, "K&opieren als Kurve");
      if (LocateMarkedCurve())
        AddReadoutItem(*copy, p);
    }
    InsertSubMenu(*popup, 0, std::move(copy), name.c_str(), kSubMenuSeparatorAfter);
  }
  // Brings typeCommand_ up to date before it decides which type item is checked.
  SyncTypeCommand();
  popup->CheckItem(typeCommand_, MF_BYCOMMAND | MF_CHECKED);
  TrackPopupMenu(*popup, TPM_RIGHTBUTTON, ClientToScreen(p), *this);
}

LResult DataWindow::EvContextMenu(const Message &m) {
  // The halves are cast to signed 16 bits so that 0xFFFF reads as -1; unsigned, the keyboard test
  // below would never match.
  const int x = static_cast<int16_t>(m.lParam & 0xFFFF), y = static_cast<int16_t>(m.lParam >> 16);
  // From the keyboard (-1, -1) the menu opens at the client origin; a mouse's request follows
  // the right button's press, which showed the menu already.
  if (x == -1 && y == -1)
    ShowContextMenu({0, 0});
  return 0;
}

LResult DataWindow::EvRButtonDown(const Message &m) {
  ShowContextMenu({static_cast<int16_t>(m.lParam & 0xFFFF), static_cast<int16_t>(m.lParam >> 16)});
  return 0;
}

LResult DataWindow::EvSetCursor(const Message &m) {
  if (client_.WaitCursor()) {
    SetCursor(LoadCursor(IDC_WAIT));
    return 1;
  }
  // The arrow, unless the drag tracker shows its own.
  if (auto r = DiagPrnWin::Respond(m); r && *r)
    return *r;
  SetCursor(LoadCursor(IDC_ARROW));
  return 1;
}

// ---- mouse and keys -----------------------------------------------------------------------------

bool DataWindow::OnKey(int key) {
  if (key == VK_DELETE) {
    DeleteMarked();
    return true;
  }
  return DiagPrnWin::OnKey(key);
}

void DataWindow::OnButtonUp(unsigned flags, Point p) {
  // The base has to finish the drag first; its result is read right afterwards.
  DiagPrnWin::OnButtonUp(flags, p);
  if (LastDragResult() == kDragRectangle)
    EndMouseAction(flags);
}

void DataWindow::EndMouseAction(unsigned keyFlags) {
  TellFrame();
  Diagram &d = GetDiagram();
  if (keyFlags & MK_CONTROL) {
    double first[2] = {}, second[2] = {};
    if (!TrackerRangeOnAxis(0, first[0], first[1]))
      return;
    if (d.type != Diag2D && !TrackerRangeOnAxis(1, second[0], second[1]))
      return;
    // One range is enough in 2-D, with mode 1 for at most one curve and mode 2 for several. The
    // other types use mode 3 and need a range on axis 1 as well; if a needed range is missing, no
    // dialog opens.
    const int mode = d.type == Diag2D ? (d.curveCount < 2 ? 1 : 2) : 3;
    OpenSubrangeDialog(mode, first, second);
    return;
  }
  // Runs from the highest axis down to axis 0, with axis 2 taking part only in 3-D.
  for (int i = d.type == Diag3D ? 2 : 1; i >= 0; --i) {
    double lo = 0, hi = 0;
    Axis *a = d.GetAxis(i, 0);
    // An axis without a usable range keeps its limits while the others are still zoomed. Written
    // as a negation, the last test also rejects NaN.
    if (!a || !TrackerRangeOnAxis(i, lo, hi) || !(hi > lo))
      continue;
    if (keyFlags & MK_SHIFT) {
      a->SetRange(lo, hi, 0);
      a->AutoTicks();
    } else {
      a->FitRange(lo, hi, true);
      if (i == 0)
        ApplyDateFormat();
    }
    d.layoutDirty = true;
    // Reached only for an axis that took a new range, so a drag that yields none leaves the limits
    // mode as it was.
    ModifyFlags(DiagFixedLimits, true);
    NotifyChanged(kAxisChange);
  }
}

// ---- drops --------------------------------------------------------------------------------------

LResult DataWindow::EvDropFiles(const Message &m) {
  DropFiles(m.wParam);
  return 0;
}

void DataWindow::DropFiles(WParam drop) {
  // The import below is a synchronous call in which further messages may arrive; the flag turns
  // away a second drop until the first has ended.
  if (droppingFiles_)
    return;
  droppingFiles_ = true;
  DragAcceptFiles(*this, false);
  SyncTypeCommand();
  // Sent, not posted: the loop below looks for the sets this import has loaded, so it must have
  // finished by then.
  client_.SendMessage(kMsgImportDropped, drop, 0);
  DragAcceptFiles(*this, true);
  droppingFiles_ = false;
  bool any = false;
  for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next())
    if ((set->flags & DsNewlyLoaded) && GetPlotDim(*set) > 1) {
      ShowEntry(selection_.index);
      any = true;
    }
  if (any) {
    Rebuild();
    Invalidate(true);
  }
}

LResult DataWindow::EvDropDataSets(WParam wParam, LParam lParam) {
  return DropDataSets(wParam, lParam);
}

LResult DataWindow::DropDataSets(WParam wParam, LParam lParam) {
  // The sender's wParam selects the step: 0 is answered with 2 and changes nothing, 1 carries out
  // the drop and returns 1, and any other value is refused.
  if (wParam == 0)
    return 2;
  if (wParam != 1)
    return kDropRefused;
  const auto *record = reinterpret_cast<const DragDropRecord *>(lParam);
  int listed = 0, counted = 0;
  // A null record skips the loop and ends in the message that nothing is drawable.
  for (uint32_t k = 0; record && k < record->dragged.count; ++k) {
    const int i = record->dragged.At(k);
    ++listed;
    const BrelixData *set = client_.DataSet(i);
    if (!set || GetPlotDim(*set) == 0)
      continue;
    ++counted;
    ShowEntry(static_cast<uint32_t>(i));
  }
  TellFrame();
  Rebuild();
  Invalidate(true);
  // Three dragged sets of which one no longer exists give listed 3 and counted 2: two are shown
  // and the partial message appears.
  if (counted == 0)
    ErrorBox(this, kNoneDrawable);
  else if (counted < listed)
    ErrorBox(this, kSomeDrawable);
  return 1;
}

// ---- conversion into a plot ---------------------------------------------------------------------

void DataWindow::ToPlot() {
  std::string caption = "Plot von " + CaptionSource();
  // Leaves one byte of the caption room for the terminator and shortens without splitting a UTF-8
  // character.
  CutUtf8(caption, kCaptionRoom - 1);
  FramedPlotWindow *plot = OpenPlotFrame(client_, nullptr, caption.c_str(), nullptr);
  if (!plot)
    return;
  Diagram *copy = CopyDiagramToWindow(*plot, true);
  if (!copy)
    return;
  const uint32_t saved = selection_.index;
  int i = 0;
  for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next()) {
    // Skips the sets that have no curve. The counter advances only for the rest, which keeps curve
    // i paired with the i-th shown set.
    if (!(selection_.CurrentEntry()->flags & PsSelected) || GetPlotDim(*set) < 2)
      continue;
    if (Curve *c = copy->GetCurve(i++)) {
      c->SetLegendText(set->comment, 3);
      c->SetChainedText(set->comment);
    }
  }
  selection_.MoveTo(saved);
  copy->SetFreeTextColor(kNoColour);
  PageRect r;
  // A legend hidden in the view is switched on in the plot and put at a fixed place.
  if (!copy->legendShown) {
    copy->ShowLegend(1);
    copy->SetLegendPosition(0.1, 0.9, 0);
  } else if ((copy->legendFlags & (LegendLeftwards | LegendInPage)) ==
                 (LegendLeftwards | LegendInPage) &&
             copy->LegendRect(r) && copy->width > 0 && copy->height > 0) {
    // The legend stays where the view drew it, now relative to the data area.
    copy->UpdateProjection();
    // The clamping keeps the legend on the page: with width 0.3 and left edge 0.8, x becomes 0.7,
    // and with height 0.2 an upper edge of 0.1 is raised to 0.2.
    const double w = r.x1 - r.x0, h = r.y1 - r.y0;
    const double x = std::max(0.0, std::min(r.x0, 1 - w));
    const double y = std::min(1.0, std::max(r.y1, h));
    // Converts page coordinates into fractions of the data area: x = 0.7 with the area starting at
    // 0.1 and 0.8 wide gives 0.75. The branch condition has already excluded a zero width or
    // height.
    copy->SetLegendPosition((x - copy->x) / copy->width, (y - copy->y) / copy->height, 0);
  }
  plot->Invalidate(true);
}
