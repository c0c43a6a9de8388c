// The command table of a fit frame: its menu commands with their enablers, the accelerators of
// the fit window, and the window messages with which the frame keeps the fit-parameter dialog
// beside it, takes dropped files and dropped data sets, and shows help.

#include "fit/window/fit_frame.h"

#include "app/client/import_request.h"
#include "app/client/plot_object_box.h"
#include "app/client/xdf_object_record.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "exchange/fileinfo/file_info_dialog.h"
#include "fit/dialogs/fit_dialog.h"
#include "fit/models/fit_model.h"
#include "fit/window/fit_window.h"
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/drop.h"
#include "platform/mouse.h"
#include "platform/response_table.h"
#include "ui/controls/dset_list.h"
#include "ui/dialog/client_request.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

// Routes what reaches a fit frame: one static table maps command ids, enabler requests and window
// messages to short handlers, and a command the table lacks goes on to the fit window. Handlers
// that load or choose data get their outcome as a text, null for success, and pass it to an error
// box. The size, move and activation handlers steer the parameter dialog together through its
// kFitDlgReopen flag, which records that a closed dialog should come back. Drops end either in
// ChooseDataSet, for data sets dragged inside the program, or in a file loader picked by the kind
// of object.
constexpr const char *kOneDataSet = "Fitfenster können nur einen Datensatz aufnehmen!";
constexpr const char *kOneFile =
    "In einem Fit-Fenster kann immer nur eine Datei geöffnet werden!\nSollen die Dateien "
    "stattdessen in neue Fenster oder Datensätze geladen werden?";
constexpr int32_t kWindowHelp = 8201;
constexpr int32_t kCapturedHelp = 8202;
// Fit records, data sets and project data sets: what the file information offers to load.
constexpr int32_t kLoadableObjects[] = {14, 29, 22, 0};
// The drag flag that asks for a reference (Ctrl).
constexpr int32_t kDragReference = 8;
// Answers of EvFitDropQuery to code 0; the Ctrl flag of the drag decides between the two.
constexpr int kDropPlain = 2;
constexpr int kDropReference = 3;

// The table is loaded on the first call and then shared by all fit frames.
const AcceleratorTable &FitKeys() {
  static const AcceleratorTable keys = AcceleratorTable::Load(kFitAccelerators);
  return keys;
}

// Enable and probe requests count as commands here, so that a menu item handled by the fit window
// also gets its state from there and not just its execution.
bool IsCommandMessage(const Message &m) {
  return m.msg == WM_COMMAND || m.msg == MSG_COMMAND_ENABLE || m.msg == MSG_COMMAND_PROBE;
}

} // namespace

// ---- commands ----

void FitFrame::OpenFitFile() {
  // The question comes only when a model exists and is modified. A "yes" whose save fails or is
  // cancelled stops the opening as well, because loading would replace the unsaved model.
  if (model_ && (GetState() & Modified)) {
    const int answer =
        MsgBoxCentered(this, "Neues Fit-Modell laden: aktuelles Modell speichern?",
                       GetCaption().c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL || (answer == IDYES && !SaveFit(false, 0, true)))
      return;
  }
  // The dialog starts in the folder of the name; a remembered folder is that folder itself.
  std::error_code ec;
  // The overload with an error code returns false for a bad or missing path instead of throwing,
  // and the name part is then cleared so that just the folder remains.
  if (!std::filesystem::is_directory(modelFile_.Text(), ec))
    modelFile_.SetNamePart("");
  // ErrorBox shows nothing for null or an empty text, so a result can be passed to it unchecked.
  ErrorBox(LoadFitModel(nullptr, -1, 0));
}

void FitFrame::CommentDialog() {
  char line[kFitCommentRoom];
  // The dialog edits a copy, so leaving it without OK keeps the old comment. The copy takes
  // kFitCommentRoom bytes, which comment_ must therefore have.
  std::memcpy(line, comment_, sizeof line);
  char caption[160];
  std::snprintf(caption, sizeof caption, "Kommentar zu %s", window_->Title());
  if (CmntDialog(this, line, nullptr, caption).RunModal() != IDOK)
    return;
  // An emptied line does not stay empty when a model with an entry is loaded: SetComment then puts
  // the entry's name in its place.
  SetComment(line);
}

namespace {

// Rows of the command table: commands, command ranges, enablers.
using Row = ResponseEntry<FitFrame>;

// Wraps a plain function as a table row for one id, used as both ends of the range. The frame
// arrives as an argument at each call, so the shared static table holds no pointer to a particular
// frame. The result 0 still counts as handled, unlike an empty optional.
Row Command(int id, void (*fn)(FitFrame &)) {
  const auto u = static_cast<std::uint32_t>(id);
  return {ResponseKind::Command, u, u, 0, [fn](FitFrame &f, const Message &) -> LResult {
            fn(f);
            return 0;
          }};
}

// One function serves a whole range of ids, both ends included; the id that was really sent is
// taken from the low word of wParam.
Row Commands(int first, int last, void (*fn)(FitFrame &, int)) {
  return {ResponseKind::Command, static_cast<std::uint32_t>(first),
          static_cast<std::uint32_t>(last), 0, [fn](FitFrame &f, const Message &m) -> LResult {
            fn(f, LowWord(m.wParam));
            return 0;
          }};
}

// lParam carries the address of the CommandEnabler to fill in, which is valid only during the
// message.
Row Enabler(int first, int last, void (*fn)(FitFrame &, CommandEnabler &)) {
  return {ResponseKind::Enabler, static_cast<std::uint32_t>(first),
          static_cast<std::uint32_t>(last), 0, [fn](FitFrame &f, const Message &m) -> LResult {
            fn(f, *reinterpret_cast<CommandEnabler *>(m.lParam));
            return 1;
          }};
}

// 0 data, 1 model curve, 2 differences.
int CurveOfCommand(int id) {
  // The data commands are not named and fall through to 0: CM_FIT_CLIP_DIFFERENCE gives 2,
  // CM_FIT_CLIP_DATA gives 0. ExportCurve takes this number as its curve selector.
  return id == CM_FIT_EXPORT_MODEL || id == CM_FIT_CLIP_MODEL                ? 1
         : id == CM_FIT_EXPORT_DIFFERENCE || id == CM_FIT_CLIP_DIFFERENCE ? 2
                                                                            : 0;
}

void ChooseModelAndEdit(FitFrame &f) {
  // A parameter dialog that is already open is left as it is; one is opened only after a model was
  // really chosen.
  if (f.ChooseModel(false) && !f.ParameterDialogOpen())
    f.OpenParameterDialog(true, false);
}

void PlotObject(FitFrame &f) {
  if (AskPlotObject(&f))
    f.FitPlotDialog();
}

void ShowModelText(FitFrame &f) {
  const FitModel *m = f.Model();
  if (!m)
    return;
  // Both the formula text and the entry's name may be null, so each is replaced by an empty string
  // before it reaches the message box.
  const char *text = m->Function().formula.text;
  const char *name = m->Entry() && m->Entry()->name ? m->Entry()->name : "";
  MsgBoxEx(&f, 0, text ? text : "", name, MB_OK);
}

void DirectHelp(FitFrame &f) {
  FitWindow &w = f.Window();
  // Help is shown only while the fit window has the focus. If that window also holds the mouse
  // capture, as during a drag, another help context is used.
  if (platform::Window::GetFocus() != &w)
    return;
  ShowHelpContext(&f, GetCapture() == &w ? kCapturedHelp : kWindowHelp);
}

// The export and clipboard enabler ranges end at the difference command while the command ranges
// run on to the data command. The data can thus be exported without a model, which ExportCurve
// allows for curve 0.
void CeWithModel(FitFrame &f, CommandEnabler &ce) { ce.Enable(f.Model() != nullptr); }

} // namespace

bool FitFrame::PreProcessMessage(const Message &m) {
  // The fit keys are tried before those of the base class, so a key defined in both belongs to the
  // fit frame.
  if (Exists() && FitKeys().Translate(*this, m))
    return true;
  return DMDIChild::PreProcessMessage(m);
}

// Called by Respond after its own table and before the base class. An empty result means that
// neither this table nor the fit window took the message, and it lets Respond go on to DMDIChild.
std::optional<LResult> FitFrame::RespondCommands(const Message &m) {
  using F = FitFrame;
  static const ResponseTable<FitFrame> table{
      Command(CM_FIT_OPEN, [](F &f) { f.OpenFitFile(); }),
      Command(CM_FIT_SAVE, [](F &f) { f.SaveFit(false, 0, true); }),
      Command(CM_FIT_SAVE_AS, [](F &f) { f.SaveFit(true, 0, true); }),
      Enabler(CM_FIT_SAVE, CM_FIT_SAVE_AS,
              [](F &f, CommandEnabler &ce) { ce.Enable(f.MenuId() == kFitMenuWithModel); }),
      Command(CM_FIT_FILE_INFO,
              [](F &f) { ShowFileInfoDialog(&f, nullptr, "Fit", 3, kLoadableObjects); }),
      Command(CM_FIT_CHOOSE_MODEL, ChooseModelAndEdit),
      Command(CM_FIT_LOAD_MODEL, [](F &f) { f.ErrorBox(f.LoadFitModelAsking(nullptr, -1, -1)); }),
      Command(CM_FIT_DATA_FILE, [](F &f) { f.LoadDataFile(nullptr, -1); }),
      Command(CM_FIT_COPY_SET, [](F &f) { f.ErrorBox(f.ChooseDataSet(kFitAskSet, false)); }),
      Command(CM_FIT_REFERENCE_SET, [](F &f) { f.ErrorBox(f.ChooseDataSet(kFitAskSet, true)); }),
      Commands(CM_FIT_EXPORT_MODEL, CM_FIT_EXPORT_DATA,
               [](F &f, int id) { f.ExportCurve(CurveOfCommand(id), false); }),
      Enabler(CM_FIT_EXPORT_MODEL, CM_FIT_EXPORT_DIFFERENCE, CeWithModel),
      Command(CM_FIT_PLOT_OBJECT, PlotObject),
      Command(CM_FIT_PLOT_OPTIONS, [](F &f) { f.PlotOptionsDialog(); }),
      Command(CM_FIT_PLOT, [](F &f) { f.FitPlotDialog(); }),
      Command(CM_FIT_PLOT_AGAIN, [](F &f) { f.FitPlotAgain(); }),
      Command(CM_FIT_PARAMETERS, [](F &f) { f.OpenParameterDialog(true, false); }),
      Enabler(CM_FIT_PARAMETERS, CM_FIT_PARAMETERS,
              [](F &f, CommandEnabler &ce) { ce.SetCheck(f.ParameterDialogOpen() ? 1 : 0); }),
      Enabler(CM_FIT_WEIGHTS, CM_FIT_WEIGHTS, CeWithModel),
      Command(CM_FIT_COMMENT, [](F &f) { f.CommentDialog(); }),
      Command(CM_FIT_AXES, [](F &f) { f.Window().ShowAxisDialog(true, 0, false); }),
      Command(CM_FIT_CURVES, [](F &f) { f.Window().ShowCurveDialog(true, -1, 0); }),
      Commands(CM_FIT_CLIP_MODEL, CM_FIT_CLIP_DATA,
               [](F &f, int id) { f.ExportCurve(CurveOfCommand(id), true); }),
      Enabler(CM_FIT_CLIP_MODEL, CM_FIT_CLIP_DIFFERENCE, CeWithModel),
      Command(CM_FIT_SHOW_MODEL, ShowModelText),
      Enabler(CM_FIT_SHOW_MODEL, CM_FIT_SHOW_MODEL, CeWithModel),
      Command(CM_FIT_MODEL_CURVE, [](F &f) { f.ToggleModelCurve(true); }),
      Enabler(CM_FIT_MODEL_CURVE, CM_FIT_MODEL_CURVE,
              [](F &f, CommandEnabler &ce) {
                // A curve still shown without a model keeps the item enabled, so that it can be
                // switched off.
                ce.Enable(f.Model() != nullptr || f.ModelShown());
                ce.SetCheck(f.ModelShown() ? 1 : 0);
              }),
      Command(CM_FIT_DIFFERENCE_CURVE, [](F &f) { f.ToggleDifferenceCurve(); }),
      Enabler(CM_FIT_DIFFERENCE_CURVE, CM_FIT_DIFFERENCE_CURVE,
              [](F &f, CommandEnabler &ce) {
                // Same rule as for the model curve: what is shown can be hidden even when no model
                // is left.
                ce.Enable(f.Model() != nullptr || f.DifferenceShown());
                ce.SetCheck(f.DifferenceShown() ? 1 : 0);
              }),
      Command(CM_FIT_HELP, DirectHelp),
      OnMessage(WM_SIZE, &F::EvFitSize),
      OnMessage(WM_MOVE, &F::EvFitMove),
      OnMessage(WM_MDIACTIVATE, &F::EvFitActivate),
      OnMessage(WM_DROPFILES, &F::EvFitDropFiles),
      OnMessage(kMsgFitPlaceParameterDialog, &F::EvPlaceParameterDialog),
      OnMessage(kMsgDropTargetQuery, &F::EvFitDropQuery),
      OnMessage(kMsgOpenXdfObject, &F::EvFitFileObject),
  };
  if (auto r = table.Find(*this, m))
    return r;
  // Commands of the fit window itself (scaling, logarithmic axes, printing, the marked element)
  // reach it also from the frame's menus and keys.
  if (window_ && IsCommandMessage(m))
    return window_->Respond(m);
  return std::nullopt;
}

// ---- window messages ----

LResult FitFrame::EvFitSize(const Message &m) {
  // The base class goes first, so that the frame has its new layout before the dialog is placed
  // beside it.
  DMDIChild::Respond(m);
  FitDialog *d = parameterDialog_;
  if (!d)
    return 0;
  if (m.wParam == static_cast<WParam>(SIZE_MINIMIZED)) {
    // The flag is what the branch for restoring and maximizing looks at, so it must still be set
    // once the dialog has been closed.
    d->SetFlags(d->Flags() | kFitDlgReopen);
    if (ParameterDialogOpen())
      CloseParameterDialog();
    return 0;
  }
  if (ParameterDialogOpen()) {
    d->Place(false);
  } else if (d->Flags() & kFitDlgReopen) {
    // Maximizing reopens the dialog in any case. Plain restoring does so only if the frame or its
    // window has the focus; otherwise restoring a frame in the background would bring up its
    // dialog over another one.
    const platform::Window *focus = platform::Window::GetFocus();
    const bool focused = focus == this || focus == window_;
    if (m.wParam == static_cast<WParam>(SIZE_MAXIMIZED) ||
        (m.wParam == static_cast<WParam>(SIZE_RESTORED) && focused))
      OpenParameterDialog(false, false);
  }
  return 0;
}

LResult FitFrame::EvFitMove(const Message &m) {
  // Moved first, then placed: the dialog's position follows from the frame's new one.
  DMDIChild::Respond(m);
  if (ParameterDialogOpen())
    parameterDialog_->Place(false);
  return 0;
}

LResult FitFrame::EvFitActivate(const Message &m) {
  // lParam of WM_MDIACTIVATE is the handle of the child being activated; any other handle means
  // that this frame is losing its activation.
  const bool activated = static_cast<Handle>(m.lParam) == GetHandle();
  if (FitDialog *d = parameterDialog_) {
    // With kFitDlgAutoHide the dialog is really closed on deactivation and created anew later;
    // without it the open dialog is just hidden and shown.
    if (d->Flags() & kFitDlgAutoHide) {
      if (!activated && ParameterDialogOpen()) {
        CloseParameterDialog();
        d->SetFlags(d->Flags() | kFitDlgReopen);
        // The focus is given explicitly to the child being activated, so that it does not stay
        // where closing the dialog left it. No window object for the handle means no change of
        // focus.
        if (platform::Window *other = FromHandle(static_cast<Handle>(m.lParam)))
          other->SetFocus();
      } else if (activated && !ParameterDialogOpen() && (d->Flags() & kFitDlgReopen)) {
        // Reached only with kFitDlgReopen set: activating the frame alone does not open a dialog.
        OpenParameterDialog(false, false);
      }
    } else if (ParameterDialogOpen()) {
      ShowParameterDialog(activated);
      // Raises the dialog without activating it, so the frame keeps its activation.
      if (activated)
        d->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  return DMDIChild::Respond(m).value_or(0);
}

LResult FitFrame::EvFitDropFiles(const Message &m) {
  const DroppedFiles *drop = DroppedFilesOf(m.wParam);
  if (!drop || drop->paths.empty())
    return 0;
  // The frame is disabled while the question is open and enabled again before any way out of the
  // handler.
  Enable(false);
  bool open = true;
  if (drop->paths.size() > 1) {
    const int answer =
        MsgBoxCentered(this, kOneFile, "Dateien öffnen", MB_YESNOCANCEL | MB_ICONQUESTION);
    // "Yes" passes the whole drop, with its original wParam, to the main window and opens nothing
    // here. "No" opens the first file alone, and cancelling does nothing: of three files dropped,
    // "no" loads paths.front() and ignores two.
    if (answer == IDYES)
      SendToMainWindow(this, WM_DROPFILES, m.wParam, 0, kToClient);
    open = answer == IDNO;
  }
  Enable(true);
  if (!open)
    return 0;
  // The files usually come from another program that is still in front. Without SWP_NOACTIVATE the
  // main window is raised and activated before loading can show a dialog.
  if (platform::Window *main = Application::Current() ? Application::Current()->GetMainWindow()
                                                      : nullptr)
    main->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ErrorBox(OpenDroppedFile(drop->paths.front().c_str()));
  return 0;
}

LResult FitFrame::EvPlaceParameterDialog(WParam, LParam) {
  if (ParameterDialogOpen())
    parameterDialog_->Place(true);
  return 0;
}

LResult FitFrame::EvFitDropQuery(WParam code, LParam lParam) {
  const auto *record = reinterpret_cast<const DragDropRecord *>(lParam);
  const bool reference = record && (record->keys & kDragReference);
  // Code 0 only asks what a drop would do and must not change anything; code 1 carries it out, and
  // other codes are refused.
  if (code == 0)
    return reference ? kDropReference : kDropPlain;
  if (code != 1)
    return kDropRefused;
  if (!record || record->dragged.count == 0)
    return 1;
  // The first set is taken even if several were dragged: with three, set one is loaded and
  // kOneDataSet tells that the others were not. An error from loading has priority over that
  // notice. The answer is 1 in either case, because the drop has been dealt with.
  const char *error = ChooseDataSet(static_cast<int32_t>(record->dragged.At(0)), reference);
  if (!error && record->dragged.count > 1)
    error = kOneDataSet;
  ErrorBox(error);
  return 1;
}

LResult FitFrame::EvFitFileObject(WParam mode, LParam lParam) {
  const auto *ref = reinterpret_cast<const XdfObjectRecord *>(lParam);
  if (!ref || !ref->fileName)
    return 0;
  // In mode 2 the sender wants to know whether it worked: 1 for a copied fit, 0 otherwise. An
  // empty text is a failure without a box, so it also answers 0.
  if (mode == 2) {
    if (ref->kind != kObjectFileXdf)
      return 0;
    const char *error = CopyFitFromFile(ref->fileName, ref->index);
    if (error && *error)
      FileErrorBox(this, ref->fileName, error, nullptr, 0);
    return error ? 0 : 1;
  }
  // A file that is not an xdf container, or another mode, is treated like a dropped file, whose
  // loader finds the type by itself.
  if (mode != 0 || ref->kind != kObjectFileXdf) {
    ErrorBox(OpenDroppedFile(ref->fileName));
    return 0;
  }
  const char *error = nullptr;
  uint16_t type = XDF_FREE;
  int32_t ordinal = -1;
  {
    // The container is opened just to turn the entry index into a type and an ordinal within that
    // type, which is what the loaders expect. It is closed before they open the file again by
    // name.
    XtdDataFile file;
    error = file.Open(ref->fileName, false);
    if (!error && ref->index >= 0) {
      type = file.EntryType(static_cast<uint32_t>(ref->index));
      ordinal = file.EntryOrdinal(ref->index, type);
    }
    file.Close(false);
  }
  // A negative index skips the lookup, leaves XDF_FREE and so ends here too.
  if (!error && (type == XDF_FREE || ordinal < 0))
    error = kBadObjectIndex;
  if (!error) {
    switch (type) {
    case XDF_DATASET:
      // Returns at once because LoadDataFile shows its own errors; going on to the box below is
      // only for loaders that return a text.
      LoadDataFile(ref->fileName, ordinal);
      return 0;
    case XDF_CURVE_FIT:
      error = LoadFitModelAsking(ref->fileName, ordinal, 0);
      break;
    case XDF_APP_DATASET:
      // Bit 31 tells ReadDataEntry that the ordinal counts project data sets: ordinal 2 travels as
      // 0x80000002, a negative index, and is masked back to 2 there.
      LoadDataFile(ref->fileName, static_cast<int32_t>(static_cast<uint32_t>(ordinal) | 0x80000000u));
      return 0;
    default:
      error = kFitObjectRefused;
    }
  }
  if (error && *error)
    FileErrorBox(this, ref->fileName, error, nullptr, 0);
  return 0;
}
