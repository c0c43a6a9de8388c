#include "exchange/fileinfo/file_info_dialog.h"

#include "app/mdi/child_messages.h"
#include "app/settings/open_settings_key.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/file_kind.h"
#include "base/datafile/xdf_file.h"
#include "exchange/fileinfo/file_listing.h"
#include "exchange/unknown_file.h"
#include "exchange/xdfimport/xdf_object_record.h"
#include "platform/controls/button.h"
#include "platform/controls/list_box.h"
#include "platform/dialog.h"
#include "platform/prompter.h"
#include "platform/response_table.h"
#include "ui/files/file_combo_box.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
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

// The last file inspected in this program run.
std::string &LastInspected() {
  static std::string name;
  return name;
}

bool FileExists(const std::string &name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

int KindOf(int16_t detected) {
  if (detected == FK_XDF || detected == FK_ASYST)
    return detected;
  return detected >= FK_TEXT ? kInfoText : kInfoUnknown;
}

} // namespace

FileInfoDialog::FileInfoDialog(Window *parent, const char *fileName, const char *section,
                               const int32_t *loadable)
    : HDialog(parent, DialogInfo{kFileInfoHelp, RegisterFileInfoResources()}),
      combo_(new FileComboBox(this, kFileInfoComboId, kBrowseNotify,
                              section ? OpenSettingsKey(parent, section, "InfoFName%d") : nullptr)),
      list_(new ListBox(this, kFileInfoListId)), fileName_(fileName ? fileName : ""),
      hasLoadable_(loadable != nullptr) {
  for (const int32_t *id = loadable; id && *id; ++id)
    loadable_.push_back(*id);
}

void FileInfoDialog::SetupWindow() {
  HDialog::SetupWindow();
  std::string caption = "Datei-Info";
  if (Window *owner = GetParent())
    for (Window *child : owner->GetChildren())
      if (child != this && !child->GetCaption().empty()) {
        std::string text = child->GetCaption();
        if (caption.size() + text.size() + 3 > 80)
          text = text.substr(0, 80 - caption.size() - 6) + "...";
        caption += " (" + text + ")";
        break;
      }
  SetCaption(caption);
  if (!fileName_.empty())
    combo_->PutFirst(fileName_.c_str());
  if (auto *b = GetControlAs<Button>(kFileInfoAutoId))
    b->SetCheck(BST_CHECKED);
  // The diagram view and the detail view are not part of this window yet.
  EnableDlgItem(*this, kFileInfoAutoId + 3, false);
  EnableDlgItem(*this, kFileInfoDetailsId, false);
  EnableDlgItem(*this, kFileInfoLoadId, hasLoadable_);
  EnableDlgItem(*this, kFileInfoCopyId, false);
  list_->SetHorizontalExtent(2000);
  CmEnter();
}

void FileInfoDialog::CmEnter() { ChooseFile(false); }

void FileInfoDialog::CmBrowse() { ChooseFile(true); }

void FileInfoDialog::ChooseFile(bool ask) {
  std::string name = ask ? std::string() : combo_->GetCaption();
  if (firstListing_ && !fileName_.empty())
    name = fileName_;
  if (!FileExists(name)) {
    name.clear();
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
    if (!chosenBefore)
      LastInspected() = name;
  }
  fileName_ = name;
  combo_->PutFirst(name.c_str());
  ListFile();
}

int FileInfoDialog::ListFile() {
  list_->ClearList();
  EnableDlgItem(*this, kFileInfoCopyId, false);
  const int fd = ::open(fileName_.c_str(), O_RDONLY);
  if (fd < 0) {
    SetDlgItemText(*this, kFileInfoNameId, "");
    combo_->RemoveName(fileName_.c_str());
    kindShown_ = -1;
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
  if (found != kindFound_)
    for (int k = 0; k < 4; ++k)
      if (auto *b = GetControlAs<Button>(kFileInfoAutoId + k))
        b->SetCheck(k == 0 ? BST_CHECKED : BST_UNCHECKED);
  kindFound_ = found;
  auto checked = [&](int k) {
    auto *b = GetControlAs<Button>(kFileInfoAutoId + k);
    return b && b->GetCheck() == BST_CHECKED;
  };
  kindShown_ = checked(1) ? kInfoText : checked(2) ? kInfoUnknown : found;
  // Asyst files are dumped until their reader lists them.
  if (kindShown_ == kInfoAsyst)
    kindShown_ = kInfoUnknown;

  std::vector<std::string> lines;
  const char *error = nullptr;
  headerLines_ = 0;
  if (kindShown_ == kInfoXdf) {
    XtdDataFile file;
    error = file.Open(fileName_.c_str(), false);
    if (!error)
      error = ListXdfObjects(file, lines, &headerLines_);
    file.Close(false);
  } else if (kindShown_ == kInfoText) {
    error = ListTextLines(fileName_.c_str(), lines);
  } else {
    error = ListHexDump(fileName_.c_str(), lines);
  }
  for (const std::string &line : lines)
    list_->AddString(line);
  if (error) {
    list_->AddString(fileName_);
    list_->AddString("Fehler :");
    list_->AddString(error);
  }
  return kindShown_;
}

int FileInfoDialog::SelectedObject() const {
  const int sel = list_->GetSelIndex();
  if (kindShown_ != kInfoXdf || sel < 0)
    return -1;
  return std::max(sel - headerLines_, 0);
}

int FileInfoDialog::SelectedObjectId() const {
  const int sel = list_->GetSelIndex();
  if (sel < 0)
    return -1;
  const std::string line = list_->GetString(sel);
  const size_t at = line.find("(ID = ");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 6);
}

void FileInfoDialog::EvSelChange() {
  bool copy = false;
  bool object = false;
  if (list_->GetSelIndex() >= 0) {
    if (kindShown_ == kInfoText) {
      copy = true;
    } else if (kindShown_ == kInfoXdf) {
      const int id = SelectedObjectId();
      copy = id > 0 && EntryTypeClipKind(static_cast<uint32_t>(id)) >= 0;
      object = id > 0 && std::find(loadable_.begin(), loadable_.end(), id) != loadable_.end();
    }
  }
  EnableDlgItem(*this, kFileInfoCopyId, copy);
  SetDlgItemText(*this, kFileInfoLoadId, object ? "Objekt &laden" : "Datei &laden");
}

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
  if (kindShown_ == kInfoText) {
    std::string line = list_->GetString(sel);
    const size_t at = line.find(": ");
    if (at != std::string::npos)
      line.erase(0, at + 2);
    if (const char *error = PutClipboardText(this, line.c_str(), true))
      FileErrorBox(this, fileName_.c_str(), error, nullptr, 0);
    return;
  }
  if (kindShown_ != kInfoXdf)
    return;
  const int index = SelectedObject();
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
  if (kindShown_ == kInfoXdf && id > 0 &&
      std::find(loadable_.begin(), loadable_.end(), id) != loadable_.end()) {
    SendToOwner(0, kInfoXdf, SelectedObject());
    return;
  }
  int index = -1;
  if (kindShown_ == kInfoText)
    index = std::max(list_->GetSelIndex() - 1, -1);
  SendToOwner(1, kindShown_, index);
}

void FileInfoDialog::EvComboSelect() {
  fileName_ = combo_->GetString(combo_->GetSelIndex());
  ListFile();
}

std::optional<LResult> FileInfoDialog::Respond(const Message &m) {
  static const ResponseTable<FileInfoDialog> table{
      OnCommand(kFileInfoEnterId, &FileInfoDialog::CmEnter),
      OnCommand(kFileInfoCopyId, &FileInfoDialog::CmCopy),
      OnCommand(kFileInfoLoadId, &FileInfoDialog::CmLoad),
      OnNotify(kFileInfoListId, LBN_SELCHANGE, &FileInfoDialog::EvSelChange),
      OnNotify(kFileInfoComboId, CBN_SELCHANGE, &FileInfoDialog::EvComboSelect),
      OnNotify(kFileInfoComboId, kBrowseNotify, &FileInfoDialog::CmBrowse),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

void ShowFileInfoDialog(Window *parent, const char *fileName, const char *section, int,
                        const int32_t *loadable) {
  FileInfoDialog(parent, fileName, section, loadable).RunModal();
}
