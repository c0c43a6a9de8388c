/*
 * Lists what a chosen file holds, according to its detected kind or the view the user picks, and
 * can draw its data instead. A name comes from the caller, the combo box or the file prompt and
 * ends in ListFile, which identifies the file, fills the list and sets the state the other
 * handlers rely on. kindFound_ is what the file is, kindShown_ what the user sees, and listed_
 * what the list rows mean. Copying and loading translate the selected row back into an object;
 * loading is left to the owner window, which gets a message.
 */
#include "exchange/fileinfo/file_info_dialog.h"

#include "app/client/xdf_object_record.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/curve_data.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/file_kind.h"
#include "base/datafile/random_file.h"
#include "base/datafile/unknown_file.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"
#include "exchange/binary/bin_fmt_dialog.h"
#include "exchange/clipboard_objects.h"
#include "exchange/fileinfo/file_detail_dialog.h"
#include "exchange/fileinfo/file_listing.h"
#include "platform/controls/button.h"
#include "platform/controls/list_box.h"
#include "platform/dialog.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "plot/control/default_layout.h"
#include "plot/control/diag_control.h"
#include "plot/props/new_diagram.h"
#include "ui/files/file_combo_box.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/open_settings_key.h"
#include "ui/shell/child_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace platform;

namespace {

constexpr const char *kFilter =
    "Brelix Daten (*.xdf)|*.xdf|Fitdateien (*.fmo)|*.fmo|Diagrammdateien (*.qgm)|*.qgm|"
    "Bildbearbeitungsdateien (*.qim)|*.qim|Projektdateien (*.qpr)|*.qpr|"
    "Textformate   (*.txt, *.asc, *.csv)|*.txt;*.asc;*.csv|"
    "Optik-Messungen  (*.trn, *.rfl, *.pds, *.spc)|*.trn;*.rfl;*.pds;*.spc|"
    "Optik-Daten und Referenzen (*.trd, *.ird, *.pdd, *.ord)|*.trd;*.ird;*.pdd;*.ord|"
    "ASYST-Format  (*.dat)|*.dat|Alle Dateien  (*.*)|*.*";
constexpr int kBrowseNotify = 1;
constexpr const char *kEmptyFileText = "Datei ist leer";
constexpr int32_t kWhite = 0xFFFFFF;

// The last file inspected in this program run.
std::string &LastInspected() {
  static std::string name;
  return name;
}

bool FileExists(const std::string &name) {
  // With the error code argument a path that cannot be examined counts as missing instead of
  // throwing. Directories do not count as files either.
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// XDF and ASYST pass through unchanged, so their FK_ values must equal the kInfo constants
// ListFile compares with. Other kinds from FK_TEXT upwards become text and the rest binary.
int KindOf(int16_t detected) {
  if (detected == FK_XDF || detected == FK_ASYST)
    return detected;
  return detected >= FK_TEXT ? kInfoText : kInfoUnknown;
}

// An empty diagram of type with its default axes, placed on the control's page as its
// previews are.
Diagram *NewPreview(DiagControl &control, int type) {
  Diagram *d = NewDiagramFromProfile(type, NewDiagramStandard, &control);
  if (!d)
    return nullptr;
  // The window is set before the layout and the sizes that follow. A 2D diagram gets a fixed size,
  // other types are enlarged by a tenth from their default layout.
  d->window = &control;
  DefaultDiagramLayout(control, *d, 0, 255);
  d->SetPosition(0.1, 0.07);
  if (type == Diag2D)
    d->SetSize(0.88, 0.86, 0);
  else
    d->ScaleSize(1.1, 1.1, 1);
  control.AddDiagram(d, 1, "", -1);
  return d;
}

// A curve alone in a diagram of its kind, scaled to its data.
void ShowCurve(DiagControl &control, std::unique_ptr<Curve> curve) {
  const bool space = curve->data && curve->data->HasZ();
  control.Clear();
  if (Diagram *d = NewPreview(control, space ? Diag3D : Diag2D)) {
    // The curve is released only once there is a diagram to take it; otherwise the unique_ptr
    // frees it. Scaling follows the insertion because it needs the curve's data.
    d->InsertCurve(curve.release(), 1, false);
    d->AutoScaleAll();
  }
}

} // namespace

// Without a section the combo box gets no settings key for its recent names. A non-null loadable
// list enables the load button even if it is empty, because hasLoadable_ looks at the pointer.
FileInfoDialog::FileInfoDialog(Window *parent, const char *fileName, const char *section,
                               const int32_t *loadable)
    : HDialog(parent, DialogInfo{kFileInfoHelp, RegisterFileInfoResources()}),
      combo_(new FileComboBox(this, kFileInfoComboId, kBrowseNotify,
                              section ? OpenSettingsKey(parent, section, "InfoFName%d") : nullptr)),
      list_(new ListBox(this, kFileInfoListId)),
      diagram_(new DiagControl(this, kFileInfoDiagramId)), layout_(DefaultBinaryLayout),
      fileName_(fileName ? fileName : ""), hasLoadable_(loadable != nullptr) {
  layout_.target = -1;
  // The list ends with a zero, which is not stored. The ids are copied, so the caller's array is
  // not needed later.
  for (const int32_t *id = loadable; id && *id; ++id)
    loadable_.push_back(*id);
}

void FileInfoDialog::SetupWindow() {
  HDialog::SetupWindow();
  SetCaption(CaptionWithOwnerText("Datei-Info", this));
  if (!fileName_.empty())
    combo_->PutFirst(fileName_.c_str());
  SetChoice(0);
  EnableDlgItem(*this, kFileInfoLoadId, hasLoadable_);
  EnableDlgItem(*this, kFileInfoCopyId, false);
  list_->SetHorizontalExtent(2000);
  // Lists at once. Without a given name this may fall back to the last inspected file or open the
  // file prompt.
  CmEnter();
}

void FileInfoDialog::CmEnter() { ChooseFile(false); }

void FileInfoDialog::CmBrowse() { ChooseFile(true); }

// With ask set the prompt always appears, except on a first call with a given name. Otherwise the
// combo box text is used if it names an existing file. Cancelling the prompt leaves the present
// listing untouched.
void FileInfoDialog::ChooseFile(bool ask) {
  if (firstListing_ && !fileName_.empty()) {
    // The name the dialog was opened with is listed as it is, even when it cannot be read.
    firstListing_ = false;
    ListFile();
    return;
  }
  std::string name = ask ? std::string() : combo_->GetCaption();
  if (!FileExists(name)) {
    name.clear();
    // The remembered file steps in only when nothing else is at hand: no file chosen yet and no
    // recent names in the box.
    if (!ask && fileName_.empty() && combo_->GetCount() == 0 && FileExists(LastInspected()))
      name = LastInspected();
  }
  firstListing_ = false;
  const bool chosenBefore = !fileName_.empty();
  if (name.empty()) {
    FileDialogSpec spec;
    spec.title = "Datei für Info auswählen";
    spec.filter = kFilter;
    spec.defaultExt = "xdf";
    const std::optional<FileDialogResult> chosen = GetPrompter().AskOpenFile(this, spec);
    if (!chosen || chosen->Paths().empty())
      return;
    name = chosen->Paths().front();
    // Remembered only for the first file of a dialog that had none; later choices do not change
    // it.
    if (!chosenBefore)
      LastInspected() = name;
  }
  fileName_ = name;
  combo_->PutFirst(name.c_str());
  ListFile();
}

// The four buttons have consecutive ids: 0 follows the kind found, 1 forces text, 2 the hex dump
// and 3 the diagram.
void FileInfoDialog::SetChoice(int k) {
  for (int i = 0; i < 4; ++i)
    if (auto *b = GetControlAs<Button>(kFileInfoAutoId + i))
      b->SetCheck(i == k ? BST_CHECKED : BST_UNCHECKED);
}

// List and diagram swap places, so one of them is shown at a time. Switching to the diagram also
// checks its button; switching back leaves the buttons alone, and a caller that gives up on a
// diagram calls SetChoice(0) itself.
void FileInfoDialog::ShowDiagram(bool on) {
  list_->Show(on ? SW_HIDE : SW_SHOW);
  diagram_->Show(on ? SW_SHOW : SW_HIDE);
  if (on)
    SetChoice(3);
}

// Answers the kind shown, or -1 when the file cannot be opened, which EvComboSelect uses to drop
// the name. The list is emptied first, so no rows of an earlier file remain beside the new state.
int FileInfoDialog::ListFile() {
  list_->ClearList();
  ShowDiagram(false);
  EnableDlgItem(*this, kFileInfoCopyId, false);
  int fd = -1;
  if (OpenHandle(fileName_.c_str(), false, fd)) {
    SetDlgItemText(*this, kFileInfoNameId, "");
    kindShown_ = listed_ = -1;
    return kindShown_;
  }
  SetDlgItemText(*this, kFileInfoNameId, fileName_);
  UnknownFile probe;
  probe.Identify(fd, fileName_.c_str());
  ::close(fd);
  const int found = KindOf(probe.kind);
  char format[48];
  if (found == kInfoXdf)
    std::snprintf(format, sizeof format, "XDF (Typ = %ld)", static_cast<long>(probe.detail));
  SetDlgItemText(*this, kFileInfoFormatId,
                 found == kInfoXdf     ? format
                 : found == kInfoAsyst ? "Asyst Datafile"
                 : found == kInfoText  ? "Ascii-Text"
                                       : "unbekannt/binär");
  // A file of another kind returns the choice to automatic. Going through files of the same kind
  // keeps the view the user picked.
  if (found != kindFound_)
    SetChoice(0);
  kindFound_ = found;
  auto checked = [&](int k) {
    auto *b = GetControlAs<Button>(kFileInfoAutoId + k);
    return b && b->GetCheck() == BST_CHECKED;
  };
  // A checked view overrides the kind found, so an XDF file can also be listed as text or as a hex
  // dump.
  kindShown_ = checked(1)   ? kInfoText
               : checked(2) ? kInfoUnknown
               : checked(3) ? kInfoDiagram
                            : found;
  const char *layoutError = nullptr;
  if (kindShown_ == kInfoDiagram && found != kInfoXdf) {
    // Binary data to draw: the layout first; without one the file lists by its kind (and a
    // failure to read shows below the lines).
    layoutError = ReadLayoutData();
    if (layoutError || data_.Count() == 0) {
      SetChoice(0);
      kindShown_ = found;
    }
    // The empty string means that the user cancelled the layout dialog, which is no error to
    // report.
    if (layoutError && !*layoutError)
      layoutError = nullptr;
  }
  // The list holds the lines of the kind found while a diagram is shown.
  listed_ = kindShown_ == kInfoDiagram ? found : kindShown_;

  std::vector<std::string> lines;
  const char *error = nullptr;
  // Reset for each listing, because SelectedObject subtracts it from the selected row.
  headerLines_ = 0;
  if (listed_ == kInfoXdf) {
    XtdDataFile file;
    error = file.Open(fileName_.c_str(), false);
    if (!error)
      error = ListXdfObjects(file, lines, &headerLines_);
    if (!error && kindShown_ == kInfoDiagram) {
      // Automatic drawing takes the first object. If its type cannot be drawn, the list of objects
      // stays and the choice returns to automatic; a read failure comes back through error
      // instead.
      if (!ShowXdfObject(file, 0, error)) {
        SetChoice(0);
        kindShown_ = kInfoXdf;
        ErrorBox(this, kNotDrawableText);
      }
    }
    file.Close(false);
  } else if (listed_ == kInfoAsyst) {
    error = ListAsystFile(fileName_.c_str(), lines);
  } else if (listed_ == kInfoText) {
    error = ListTextLines(fileName_.c_str(), lines);
  } else {
    error = ListHexDump(fileName_.c_str(), lines);
  }
  if (!error && kindShown_ == kInfoDiagram && found != kInfoXdf)
    ShowLayoutData();
  if (!error)
    error = layoutError;
  // Lines gathered before a failure are still listed, with the error below them.
  for (const std::string &line : lines)
    list_->AddString(line);
  if (error) {
    ShowDiagram(false);
    list_->AddString(fileName_);
    list_->AddString("Fehler :");
    list_->AddString(error);
  }
  return kindShown_;
}

// Answers null on success, an empty string when the user cancels, else the reason. After a cancel
// data_ still holds the values of an earlier run, so callers must test the result before they look
// at the count.
const char *FileInfoDialog::ReadLayoutData() {
  RandomImport file;
  if (const char *error = file.Open(fileName_.c_str(), false))
    return error;
  if (file.Length() <= 0)
    return kEmptyFileText;
  BinFmtDialog dialog(this, layout_, &file, fileName_.c_str());
  if (dialog.RunModal() != IDOK)
    return "";
  // A fresh array: the reader would keep the length of a longer one.
  data_ = Arry();
  return file.Read(data_, layout_);
}

// Draws the values over their index: five values get x from 0 to 4. The y array is a copy
// converted to double, so data_ keeps its own type.
void FileInfoDialog::ShowLayoutData() {
  const uint32_t n = data_.Count();
  if (n == 0)
    return;
  auto x = std::make_unique<Arry>(ArrDouble, n);
  x->FillLinear(0, n - 1.0);
  auto y = std::make_unique<Arry>(data_, ArrDouble, 0);
  diagram_->Clear();
  if (Diagram *d = NewPreview(*diagram_, Diag2D)) {
    d->AddCurveFromArrays(x.release(), y.release(), nullptr, 1, true, true);
    d->AutoScaleAll();
  }
  ShowDiagram(true);
}

// False means that the type cannot be drawn. A failed read answers true with error set, so callers
// must check both. The readers take n, the ordinal for the entry's type, and not the index in the
// file.
bool FileInfoDialog::ShowXdfObject(XtdDataFile &file, int index, const char *&error) {
  error = nullptr;
  const uint16_t type = file.EntryType(static_cast<uint32_t>(index));
  const int32_t n = file.EntryOrdinal(index, type);
  switch (type) {
  case XDF_ARRAY:
  case XDF_DATASET:
  case XDF_APP_DATASET: {
    auto curve = std::make_unique<Curve>(Diag2D);
    char name[96] = {};
    if ((error = file.ReadArrayIntoCurve(n, type, *curve, name)) != nullptr)
      return true;
    ShowCurve(*diagram_, std::move(curve));
    break;
  }
  case XDF_DIAGRAM:
    diagram_->Clear();
    if ((error = diagram_->LoadDiagrams(file, n, 1)) != nullptr)
      return true;
    break;
  case XDF_AXIS: {
    // The record's aux word: diagram type * 4096 + axis id.
    const int diagramType = file.GetEntryAux(n, XDF_AXIS) >> 12 == Diag3D ? Diag3D : Diag2D;
    auto axis = std::make_unique<Axis>();
    if ((error = file.ReadAxis(n, *axis, nullptr)) != nullptr)
      return true;
    diagram_->Clear();
    // Three axis ids make up a group: ids 0 to 2 give group 0, and id 4 gives group 1.
    const int group = static_cast<int>(axis->id / 3);
    if (Diagram *d = NewPreview(*diagram_, diagramType))
      d->InsertAxis(axis.release(), group);
    break;
  }
  case XDF_CURVE: {
    auto curve = std::make_unique<Curve>();
    char text[Curve::kTextRoom + 1] = {};
    if ((error = file.ReadCurve(n, *curve, text, false, false)) != nullptr)
      return true;
    ShowCurve(*diagram_, std::move(curve));
    break;
  }
  case XDF_PLOT: {
    PlotSettings settings;
    uint16_t diagrams[2] = {};
    if ((error = file.ReadPlotSettings(n, settings, diagrams)) != nullptr)
      return true;
    diagram_->SetPalette(settings.palette);
    diagram_->SetPaperColor(settings.paperColor == kNoColour ? kWhite : settings.paperColor);
    diagram_->Clear();
    // The second word is the first diagram and the first word the number of them, in the argument
    // order that the single diagram above uses with n and 1.
    if ((error = diagram_->LoadDiagrams(file, diagrams[1], diagrams[0])) != nullptr)
      return true;
    break;
  }
  default:
    return false;
  }
  ShowDiagram(true);
  return true;
}

// For an XDF file this draws the selected object; a header row stands for the first one. For other
// kinds it asks for a binary layout and draws the values, and a cancelled dialog passes silently.
void FileInfoDialog::EvListDblClk() {
  if (listed_ != kInfoXdf) {
    const char *error = ReadLayoutData();
    if (error && *error)
      FileErrorBox(this, fileName_.c_str(), error, nullptr, 0);
    else if (!error && data_.Count() > 0)
      ShowLayoutData();
    return;
  }
  XtdDataFile file;
  const char *error = file.Open(fileName_.c_str(), false);
  bool drawable = true;
  if (!error)
    drawable = ShowXdfObject(file, std::max(SelectedObject(), 0), error);
  file.Close(false);
  if (!drawable) {
    SetChoice(0);
    ErrorBox(this, kNotDrawableText);
  } else if (error) {
    FileErrorBox(this, fileName_.c_str(), error, nullptr, 0);
  }
}

// Opens the file afresh for the detail view, which borrows it until the modal run ends. The text
// for an empty file comes back as an error and gets the same box.
void FileInfoDialog::CmDetails() {
  RandomFile file;
  const char *error = file.Open(fileName_.c_str(), false);
  if (!error)
    error = ShowFileDetail(this, file, fileName_.c_str());
  if (error)
    FileErrorBox(this, fileName_.c_str(), error, nullptr, 0);
}

// With three header lines row 5 is object 2, and a header row gives 0. Without a selection or an
// XDF listing the answer is -1.
int FileInfoDialog::SelectedObject() const {
  const int sel = list_->GetSelIndex();
  if (listed_ != kInfoXdf || sel < 0)
    return -1;
  return std::max(sel - headerLines_, 0);
}

// Reads the type id out of the row's text, so "(ID = 12)" gives 12; the 6 skips the marker itself.
// The listing must keep this wording, or copying and loading of single objects stop working.
int FileInfoDialog::SelectedObjectId() const {
  const int sel = list_->GetSelIndex();
  if (sel < 0)
    return -1;
  const std::string line = list_->GetString(sel);
  const size_t at = line.find("(ID = ");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 6);
}

// The load button's text tells what CmLoad will do, so both must use the same test. Rows of an
// ASYST listing cannot be copied.
void FileInfoDialog::EvSelChange() {
  bool copy = false;
  bool object = false;
  if (list_->GetSelIndex() >= 0) {
    if (listed_ == kInfoXdf) {
      const int id = SelectedObjectId();
      copy = id > 0 && EntryTypeClipKind(static_cast<uint32_t>(id)) >= 0;
      object = id > 0 && std::find(loadable_.begin(), loadable_.end(), id) != loadable_.end();
    } else {
      copy = listed_ == kInfoText || listed_ == kInfoUnknown;
    }
  }
  EnableDlgItem(*this, kFileInfoCopyId, copy);
  SetDlgItemText(*this, kFileInfoLoadId, object ? "Objekt &laden" : "Datei &laden");
}

// The record and the name it points to are borrowed for the duration of the call, so a receiver
// must copy what it keeps. Mode 0 loads an object, 1 the file, and 2 asks the owner to copy an
// object. An answer other than 1 counts as a refusal.
bool FileInfoDialog::SendToOwner(int mode, int kind, int index) {
  Window *owner = GetParent();
  if (!owner)
    return false;
  XdfObjectRecord record{kind, index, fileName_.c_str()};
  return owner->SendMessage(kMsgOpenXdfObject, static_cast<WParam>(mode),
                            reinterpret_cast<LParam>(&record)) == 1;
}

void FileInfoDialog::CmCopy() {
  const int sel = list_->GetSelIndex();
  if (sel < 0)
    return;
  if (listed_ == kInfoText) {
    std::string line = list_->GetString(sel);
    // Cuts the row's prefix up to the first ": ", so "12: a: b" is copied as "a: b".
    const size_t at = line.find(": ");
    if (at != std::string::npos)
      line.erase(0, at + 2);
    if (const char *error = PutClipboardText(this, line.c_str(), true))
      FileErrorBox(this, fileName_.c_str(), error, nullptr, 0);
    return;
  }
  if (listed_ != kInfoXdf) {
    // The dump: the values of a run that the user describes, as an array.
    const char *error = ReadLayoutData();
    if (!error) {
      XtdClipbdFile clip;
      error = clip.WriteArray(data_, false, 0);
      if (!error)
        error = clip.PutOnClipboard(this, nullptr, CLIP_ARRAY);
    }
    if (error && *error)
      FileErrorBox(this, fileName_.c_str(), error, nullptr, 0);
    return;
  }
  const int index = SelectedObject();
  // The direct copy comes first. If it fails, the owner may copy a type that it can load, and an
  // error appears only when that way fails too.
  const char *error = CopyFileObjectToClipboard(this, fileName_.c_str(), index);
  if (!error)
    return;
  const int id = SelectedObjectId();
  const bool loadable = std::find(loadable_.begin(), loadable_.end(), id) != loadable_.end();
  if (loadable && SendToOwner(2, kInfoXdf, index))
    return;
  FileErrorBox(this, fileName_.c_str(),
               loadable ? error
                        : "Objekte dieses Typs können in diesem Umfeld nicht in die "
                          "Zwischenablage kopiert werden!",
               nullptr, 0);
}

void FileInfoDialog::CmLoad() {
  const int id = SelectedObjectId();
  if (listed_ == kInfoXdf && id > 0 &&
      std::find(loadable_.begin(), loadable_.end(), id) != loadable_.end()) {
    SendToOwner(0, kInfoXdf, SelectedObject());
    return;
  }
  int index = -1;
  // Row 1 becomes index 0 and row 5 becomes 4; row 0 and no selection both give -1.
  if (listed_ == kInfoText)
    index = std::max(list_->GetSelIndex() - 1, -1);
  SendToOwner(1, kindShown_, index);
}

void FileInfoDialog::EvComboSelect() {
  fileName_ = combo_->GetString(combo_->GetSelIndex());
  // A recent name that no longer opens leaves the list.
  if (ListFile() == -1)
    combo_->RemoveName(fileName_.c_str());
  else
    combo_->PutFirst(fileName_.c_str());
}

void FileInfoDialog::Destroy(int code) {
  // The recent names are saved while the combo box still exists, before the base class destroys
  // the windows.
  if (Exists() && combo_->Exists())
    combo_->Save();
  HDialog::Destroy(code);
}

std::optional<LResult> FileInfoDialog::Respond(const Message &m) {
  static const ResponseTable<FileInfoDialog> table{
      OnCommand(kFileInfoEnterId, &FileInfoDialog::CmEnter),
      OnCommand(kFileInfoCopyId, &FileInfoDialog::CmCopy),
      OnCommand(kFileInfoLoadId, &FileInfoDialog::CmLoad),
      OnCommand(kFileInfoDetailsId, &FileInfoDialog::CmDetails),
      OnNotify(kFileInfoListId, LBN_SELCHANGE, &FileInfoDialog::EvSelChange),
      OnNotify(kFileInfoListId, LBN_DBLCLK, &FileInfoDialog::EvListDblClk),
      OnNotify(kFileInfoComboId, CBN_SELCHANGE, &FileInfoDialog::EvComboSelect),
      OnNotify(kFileInfoComboId, kBrowseNotify, &FileInfoDialog::CmBrowse),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

// The unnamed int is ignored. The dialog lives until its modal run ends.
void ShowFileInfoDialog(Window *parent, const char *fileName, const char *section, int,
                        const int32_t *loadable) {
  FileInfoDialog(parent, fileName, section, loadable).RunModal();
}
