// The fit frame: construction, caption, comment, menu, error box, close query, window messages
// and the project slots.

#include "fit/window/fit_frame.h"

#include "app/client/brelix.h"
#include "app/project/project_records.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "diagram/curve.h"
#include "fit/models/fit_model.h"
#include "fit/window/fit_sub_dialog.h"
#include "fit/window/fit_window.h"
#include "fit/window/res/fit_window_resources.h"
#include "platform/drop.h"
#include "platform/mdi_frame_menu.h"
#include "platform/response_table.h"
#include "ui/dialog/client_request.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/packed_window_pos.h"
#include "ui/shell/shell_ids.h"

#include <cstdio>
#include <cstring>

using namespace platform;

namespace {

// Builds the frame around its fit window, names it and carries it through closing, saving and
// restoring. Both constructors share one setup, but data and models are loaded only once the
// window exists. The frame's arrays are handed to the window by address, so they have to outlive
// it. Caption, comment and modified state are kept in step: a change of comment marks the frame
// modified and renews the caption. Messages pass through the table here, then the command table
// and the fit window, and last the base class.
constexpr const char *kDataFilter =
    "Brelix Daten (*.xdf, *.mmp)|*.xdf; *.mmp|Excel Arbeitsmappe (*.xls)|*.xls|Textformate "
    "(*.txt, *.asc, *.csv)|*.txt;*.asc;*.csv|Fit-Modell (*.fmo)|*.fmo|Alle Dateien  (*.*)|*.*|";
constexpr const char *kSaveOnClose =
    "Funktions-Fit beenden: soll das Fit-Modell gespeichert werden?";
constexpr const char *kSaveBeforeOpen =
    "Soll das aktuelle Fit-Modell vor dem Öffnen einer Datei gespeichert werden?";
constexpr const char *kKeepFolder =
    "Soll das aus der Liste gewählte Verzeichnis als aktuelles Arbeitsverzeichnis verwendet "
    "werden?";

// Stores the bit pattern, low half first, so that GetF64 returns exactly the same value.
void PutF64(unsigned char *p, double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(p, static_cast<uint32_t>(bits));
  PutU32(p + 4, static_cast<uint32_t>(bits >> 32));
}

double GetF64(const unsigned char *p) {
  const uint64_t bits = GetU32(p) | static_cast<uint64_t>(GetU32(p + 4)) << 32;
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The part after the last separator.
std::string_view NamePart(std::string_view path) {
  // A path without a separator is returned whole; one that ends in a separator gives an empty
  // name.
  const size_t at = path.find_last_of("/\\");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

} // namespace

// Writes a fixed block of 32 bytes, for which p must have room. Read uses the same offsets, so a
// field can only be moved or widened in both at once, and existing files would then no longer
// match.
void FitFrameBlock::Write(uint8_t *p) const {
  PutU32(p, static_cast<uint32_t>(dataSetIndex));
  PutU32(p + 4, static_cast<uint32_t>(simulationMode));
  PutF64(p + 8, simulationLower);
  PutF64(p + 16, simulationUpper);
  PutU16(p + 24, static_cast<uint16_t>(weightMode));
  PutU16(p + 26, static_cast<uint16_t>(arrayCount));
  PutU16(p + 28, static_cast<uint16_t>(displayFlags));
  PutU16(p + 30, static_cast<uint16_t>(plotOptions));
}

void FitFrameBlock::Read(const uint8_t *p) {
  dataSetIndex = static_cast<int32_t>(GetU32(p));
  simulationMode = static_cast<int32_t>(GetU32(p + 4));
  simulationLower = GetF64(p + 8);
  simulationUpper = GetF64(p + 16);
  weightMode = GetI16(p + 24);
  arrayCount = GetI16(p + 26);
  displayFlags = GetI16(p + 28);
  plotOptions = GetI16(p + 30);
}

// ---- construction ----

FitFrame::FitFrame(MdiClient *client, int32_t *counter, const char *file)
    : DMDIChild(client, "", counter, nullptr) {
  // The name is only remembered here; SetupWindow loads the file once the window exists and can
  // show an error.
  if (file)
    openAtSetup_ = file;
  block_.dataSetIndex = kFitCurrentSet;
  Init();
}

FitFrame::FitFrame(MdiClient *client, int32_t windowId) : DMDIChild(client, "", windowId, nullptr) {
  // A frame created with a given window id starts with the default line, so SetupWindow does not
  // ask the client for a data set.
  block_.dataSetIndex = kFitDefaultData;
  Init();
}

void FitFrame::Init() {
  // Comes first, as the menu and the icon set below are taken from these resources.
  RegisterFitWindowResources();
  char title[32];
  // The number is the distance from the id base: base + 3 gives "Kurvenfit 3".
  std::snprintf(title, sizeof title, "Kurvenfit %d", GetWindowId() - kFitWindowIdBase);
  window_ = new FitWindow(*this, title);
  SetClientWindow(window_);
  SetMenu(kFitMenuNoModel);
  SetIcon(ApplicationModule(), kFitIconId);
  dataKind_ = FitDataReference;
  modelFile_.SetFilter(kModelFilter);
  modelFile_.SetDefaultExt("fmo");
  dataFile_.SetFilter(kDataFilter);
  dataFile_.SetDefaultExt("xdf");
  for (auto &style : styles_)
    style = std::make_unique<Curve>(2);
  // Needs window_, because the curves are created in the window's slots.
  SetupSlots();
  SetCaption(title);
}

void FitFrame::SetupSlots() {
  // The curves keep the addresses of the frame's arrays. New values must therefore be swapped into
  // these members, as SetFitData does, and the members never moved. The differences have no x
  // array of their own and use that of the data.
  window_->SetSlotCurve(kFitSlotData, &dataX_, &dataY_, 1);
  window_->SetSlotCurve(kFitSlotDifference, &dataX_, &differenceY_, 3);
  if (Curve *model = window_->SetSlotCurve(kFitSlotModel, &modelX_, &modelY_, 2)) {
    model->SetTextChained(0, true);
    model->SetTextPos(0, 0.03, 0.5);
  }
}

FitFrame::~FitFrame() {
  // The dialogs and the window go before the arrays their curves and edits point into.
  delete rangeDialog_;
  rangeDialog_ = nullptr;
  // Members are destroyed after this body but before the base class, so a window left to the base
  // class would outlive the arrays it draws.
  delete window_;
  window_ = nullptr;
}

// Null if the parent is not a Brelix; callers have to test for it.
Brelix *FitFrame::Client() const { return dynamic_cast<Brelix *>(GetParent()); }

void FitFrame::SetupWindow() {
  DMDIChild::SetupWindow();
  ReadSettings();
  // A remembered file has priority over a data set. The name is moved out and the member cleared,
  // so it is loaded just once.
  if (!openAtSetup_.empty()) {
    const std::string name = std::move(openAtSetup_);
    openAtSetup_.clear();
    if (const char *error = LoadFitModel(name.c_str(), -1, 0); error && *error)
      ErrorBox(error);
  } else if (const char *error = ChooseDataSet(block_.dataSetIndex, true); error && *error) {
    ErrorBox(error);
  }
  DragAcceptFiles(*this, true);
}

// Keeps the copy flag in the block in line with the kind. The block has no field for the kind
// itself, so only this flag goes into the stored bytes.
void FitFrame::SetDataKind(int16_t kind) {
  dataKind_ = kind;
  if (kind == FitDataCopy)
    block_.displayFlags |= kFitDataIsCopy;
  else
    block_.displayFlags &= ~kFitDataIsCopy;
}

// ---- caption, comment, menu, errors ----

std::string FitFrame::DataSetName() const {
  const Brelix *client = Client();
  // Without a client or without a set at this index the name is simply empty.
  const BrelixData *set = client ? client->DataSet(block_.dataSetIndex) : nullptr;
  return set ? std::string(set->comment) : std::string();
}

void FitFrame::UpdateCaption(std::string &out) {
  char number[32];
  out.clear();
  // The model file has priority over the origin of the data. Data sets are numbered from 1: a
  // reference to index 2 with the comment "Probe" gives "(D3, Probe)", a copy "(Kopie D3)". Own
  // data give an empty text.
  if (boundToFile_) {
    out = modelFile_.Text();
  } else if (dataKind_ == FitDataCopy) {
    std::snprintf(number, sizeof number, "(Kopie D%d)", block_.dataSetIndex + 1);
    out = number;
  } else if (dataKind_ == FitDataReference) {
    std::snprintf(number, sizeof number, "(D%d", block_.dataSetIndex + 1);
    out = number;
    if (const std::string name = DataSetName(); !name.empty())
      out += ", " + name;
    out += ")";
  } else if (dataKind_ == FitDataFile) {
    out = dataFile_.Text();
  }
  out = std::string(Utf8HeadChars(out, 256));
}

void FitFrame::UpdateCaption() {
  std::string desc;
  UpdateCaption(desc);
  // Lengths are counted in characters, not bytes, so that umlauts are neither split nor counted
  // twice.
  std::string caption(Utf8HeadChars(window_->Title(), 164));
  if (caption.empty())
    caption = "KurvenFit";
  caption += ": ";
  const std::string_view comment(comment_);
  const size_t n = Utf8CharCount(caption);
  const bool fileDesc = boundToFile_ || dataKind_ == FitDataFile;
  // If the caption would get too long, a path is first reduced to its file name, before the
  // comment is shortened.
  if (fileDesc && n + Utf8CharCount(desc) + Utf8CharCount(comment) + 1 > kFitCaptionRoom)
    desc = std::string(NamePart(desc));
  const size_t d = Utf8CharCount(desc);
  size_t c = Utf8CharCount(comment);
  // Room for the " - " that stands between description and comment when both exist.
  if (c && d)
    c += 3;
  const size_t limit = kFitCaptionRoom - 1;
  if (n + d + c <= limit) {
    caption += desc;
    if (!desc.empty() && !comment.empty())
      caption += " - ";
    caption += comment;
  } else {
    // Too long by excess characters: the comment is cut if more than six would remain, dropped if
    // that is enough, and otherwise the description is cut. With a comment part of 40 and an
    // excess of 10 it is shortened, with 12 and 10 it is left out, with 12 and 20 the description
    // must give way.
    const size_t excess = n + d + c - limit;
    if (excess + 6 < c) {
      caption += desc;
      if (!desc.empty())
        caption += " - ";
      caption += Utf8HeadChars(comment, 162 - d - n);
      caption += "...";
    } else if (excess <= c) {
      caption += desc;
    } else if (n < 163) {
      caption += Utf8HeadChars(desc, 165 - n);
      caption += "...";
    }
  }
  SetCaption(caption);
}

// Null keeps the comment and only applies what follows from it: an empty one takes the name of the
// model's entry, the model receives the text, and the caption is renewed. The frame counts as
// modified after each call, also with null.
void FitFrame::SetComment(const char *text) {
  if (text) {
    std::string s(text);
    CutUtf8(s, kFitCommentRoom - 1);
    std::memcpy(comment_, s.c_str(), s.size() + 1);
  }
  if (model_) {
    if (!comment_[0] && model_->Entry()) {
      std::string s(model_->Entry()->name);
      CutUtf8(s, kFitCommentRoom - 1);
      std::memcpy(comment_, s.c_str(), s.size() + 1);
    }
    model_->SetComment(comment_);
  }
  MarkModified();
  UpdateCaption();
}

// CanClose and the open commands look at Modified when they decide whether to offer saving.
void FitFrame::MarkModified() { SetStateBits(Modified | Changed, true); }

void FitFrame::SetMenu(int id) {
  // With a model: File, Edit and Container popups; without: File and Edit only.
  MenuDescr descr(id, id == kFitMenuWithModel ? MenuDescr::Counts{1, 1, 1, 0, 0, 0}
                                              : MenuDescr::Counts{1, 1, 0, 0, 0, 0});
  // The main window gets the descriptor before it is set, so that additions it makes to the menu
  // take effect.
  SendToMainWindow(this, kMsgProjectMenu, 0, reinterpret_cast<LParam>(&descr), kToClient);
  SetMenuDescr(descr);
  // The enabler of the save commands compares this id, so saving is possible only under the menu
  // with a model.
  menuId_ = id;
}

// Null and empty texts are ignored, which lets callers pass on results such as that of CopyFit
// directly.
void FitFrame::ErrorBox(const char *text) {
  if (!text || !*text)
    return;
  std::string caption(Utf8HeadChars(window_->Title(), 90));
  caption += ", Fehler:";
  MsgBoxCentered(this, text, caption.c_str(), MB_OK | MB_ICONERROR);
}

// ---- closing, recent lists, project slots ----

bool FitFrame::CanClose() {
  // Asked only for a modified model that is not yet marked as saved. Cancelling, or a save that
  // does not succeed, keeps the window open.
  if (!(GetState() & Saved) && model_ && (GetState() & Modified)) {
    const int answer =
        MsgBoxCentered(this, kSaveOnClose, GetCaption().c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return false;
    if (answer == IDYES && !SaveFit(false, 0, true))
      return false;
  }
  // Written only once the user has agreed to close; the base class can still refuse.
  WriteSettings();
  return DMDIChild::CanClose();
}

void FitFrame::OpenRecentFile(int commandId) {
  std::string name;
  if (!::RecentLists::Instance().ResolveFile(this, kFitMruGroup, commandId, name) || name.empty())
    return;
  if (const char *error = OpenDroppedFile(name.c_str()); error && *error)
    ErrorBox(error);
}

void FitFrame::OpenRecentDir(int commandId) {
  std::string dir;
  if (!::RecentLists::Instance().ResolveDir(this, kFitMruGroup, commandId, dir) || dir.empty())
    return;
  if (model_ && (GetState() & Modified)) {
    const int answer = MsgBoxCentered(this, kSaveBeforeOpen, GetCaption().c_str(),
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL || (answer == IDYES && !SaveFit(false, 0, true)))
      return;
  }
  // The whole name is kept, so that refusing the new folder later restores the file name along
  // with the directory.
  const FName previous = modelFile_;
  modelFile_.SetDirectory(dir.c_str());
  if (modelFile_.AskOpen("Fitmodell und -daten laden (*.fmo)")) {
    if (const char *error = LoadFitModelAsking(modelFile_.Text(), -1, 0); error && *error)
      ErrorBox(error);
    return;
  }
  // Reached only if the file dialog was cancelled: the folder from the list then stays current
  // only on request.
  if (MsgBoxCentered(this, kKeepFolder, "Verzeichnisauswahl", MB_YESNO | MB_ICONQUESTION) != IDYES)
    modelFile_ = previous;
}

bool FitFrame::NotifyShow(int showCommand) {
  // The parameter dialog is a separate window, so it is hidden together with a hidden or minimized
  // frame.
  ShowParameterDialog(showCommand != SW_HIDE && showCommand != SW_MINIMIZE);
  return DMDIChild::NotifyShow(showCommand);
}

bool FitFrame::StateQuery(int code) {
  // Code -4 releases the frame from its model file; the next caption names the data instead.
  if (code == -4)
    boundToFile_ = false;
  return DMDIChild::StateQuery(code);
}

void FitFrame::GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) {
  if (version) {
    version[0] = kFitProjectEntries ? kFitSaveVersion : 0;
    version[1] = kFitProjectEntries ? 1 : 0;
  }
  if (extra && capacity >= 2) {
    // The first value is left 0. From extra[1] RestoreFromProject takes the window's flags, so
    // fewer than two values are not filled at all.
    extra[0] = 0;
    // The places of the diagram property dialogs follow; their count rides in the top byte.
    window_->PackToolDialogs(extra, capacity);
  }
}

const char *FitFrame::SaveData(xdfile &file) {
  // The fit comes first and the file name after it; RestoreFromProject relies on this order.
  if (const char *error = WriteFit(file, 2))
    return error;
  return modelFile_.WriteTo(file, boundToFile_);
}

const char *FitFrame::RestoreFromProject(const ProjectWindowRecord &record, xdfile &project) {
  // Clears all flags before setting the stored ones, so none of the new window's defaults remain.
  // The mask removes the dialog count: 0x02000005 gives the flags 5 and two dialogs.
  window_->ModifyFlags(0xFFFFFFFFu, false);
  window_->ModifyFlags(static_cast<uint32_t>(record.extra[1]) & 0x00FFFFFFu, true);
  // A project's own data are taken without asking, a referenced set is linked again.
  const char *error = ReadFit(project, kFitReadTakeData | kFitReadRestoreWindow);
  if (!error) {
    // The mode comes from the block that ReadFit has just filled, so the grid cannot be built
    // earlier.
    BuildSimulationGrid(block_.simulationMode);
    window_->ReopenToolDialogs(record.extra);
    // Steps from the fit to the entry with the file name, which SaveData wrote behind it.
    project.NextEntry();
    bool flag = false;
    error = modelFile_.ReadFrom(-1, project, flag);
    // A fit from a project is not tied to its model file, so its caption names the data.
    boundToFile_ = false;
  }
  UpdateCaption();
  return error;
}

// ---- messages ----

std::optional<LResult> FitFrame::Respond(const Message &m) {
  // Built once for all frames; the frame is passed to each lookup. Ids listed here win over the
  // command table, and the base class gets what both leave.
  static const ResponseTable<FitFrame> table{
      OnCommand(CM_FIT_RECOMPUTE, &FitFrame::CmRecompute),
      OnCommand(CM_FIT_EDIT_FUNCTION, &FitFrame::CmEditFunction),
      OnCommand(CM_FIT_WEIGHTS, &FitFrame::CmWeights),
      OnCommand(CM_FIT_DLG_WEIGHTS, &FitFrame::CmWeights),
      OnCommand(CM_FIT_RANGE, &FitFrame::CmRange),
      OnCommand(CM_FIT_DLG_RANGE, &FitFrame::CmRange),
      OnCommand(CM_FIT_SIMULATION, &FitFrame::CmSimulation),
      OnCommand(CM_FIT_DLG_SIMULATION, &FitFrame::CmSimulation),
      OnCommand(CM_FIT_RESCALE, &FitFrame::CmRescale),
      OnCommand(CM_FIT_COPY, &FitFrame::CmCopyFit),
      OnCommand(CM_FIT_PASTE, &FitFrame::CmPasteFit),
      OnMessage(kMsgModelessClosing, &FitFrame::EvModelessClosing),
      OnMessage(WM_SAVE_SETTINGS, &FitFrame::EvSaveSettings),
      OnMessage(kMsgDataSetNotice, &FitFrame::EvDataSetNotice),
      OnMessage(kMsgFitPlaceRangeDialog, &FitFrame::EvPlaceRangeDialog),
  };
  if (auto r = table.Find(*this, m))
    return r;
  if (auto r = RespondCommands(m))
    return r;
  return DMDIChild::Respond(m);
}

void FitFrame::CmRecompute() { Recompute(); }
void FitFrame::CmEditFunction() { EditFitFunction(); }
void FitFrame::CmWeights() { WeightsDialog(); }
// Null bounds make the dialog start from the first and last x value of the data.
void FitFrame::CmRange() { OpenRangeDialog(nullptr, 0); }
void FitFrame::CmSimulation() { SimulationRangeDialog(); }
void FitFrame::CmRescale() { RescaleNow(true); }
void FitFrame::CmCopyFit() { ErrorBox(CopyFit()); }
void FitFrame::CmPasteFit() { PasteFit(true); }

LResult FitFrame::EvModelessClosing(WParam wParam, LParam lParam) {
  // Only a closing with this bit set ends the dialog object, and only then may the pointers be
  // dropped.
  if (!(wParam & 2))
    return 0;
  // The address is compared but never read through, so it does not matter how far the dialog has
  // been taken down. With the pointer cleared, the next opening creates a new dialog, and the
  // size, move and activation handlers skip the missing one.
  const auto *dialog = reinterpret_cast<const void *>(lParam);
  if (dialog == static_cast<const void *>(rangeDialog_))
    rangeDialog_ = nullptr;
  if (dialog == static_cast<const void *>(parameterDialog_))
    parameterDialog_ = nullptr;
  return 0;
}

LResult FitFrame::EvPlaceRangeDialog(WParam, LParam packed) {
  // The request can arrive while the dialog has no window; it is then ignored.
  if (rangeDialog_ && rangeDialog_->Exists())
    PlaceWindowAtPackedPos(*rangeDialog_, static_cast<uint32_t>(packed), this);
  return 0;
}

LResult FitFrame::EvSaveSettings(WParam, LParam) {
  WriteSettings();
  return 0;
}
