// Files and folders taken into the image list: by the open dialogs and by drag and drop.
#include "app/mdi/dmdi_child.h"
#include "base/datafile/file_kind.h"
#include "base/text/new_str.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/sources/drop_dialog.h"
#include "imagewin/sources/res/drop_resources.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/drop.h"
#include "stack/calib/master_bad_pixels.h"
#include "ui/files/dropped_files.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"

#include <cstring>
#include <filesystem>
#include <strings.h>

using namespace platform;

namespace {

// Project files are taken into the list only when the user says so.
const char *const kProjectExtensions[] = {"qpr", nullptr};

bool IsFolder(const std::string &name) {
  std::error_code ec;
  return std::filesystem::is_directory(name, ec);
}

bool HasExtension(const std::string &name, const char *ext) {
  return strcasecmp(TypeExtension(name.c_str()).c_str(), ext) == 0;
}

// The multi-select open dialog on a file name object; the offset of the first name (0: none).
int AskImageFiles(Window *owner, FName &name, const char *title, const std::string &start) {
  name.SetOwner(owner);
  name.SetFilter(ImageFileFilter);
  name.SetDlgFlags(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
  if (!start.empty())
    name.Set(start.c_str(), 0x01);
  return name.AskOpen(title);
}

std::string FolderOf(const std::string &name) {
  const size_t cut = name.find_last_of('/');
  return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

// The start of an image dialog in the folder of name (name itself when it is a folder); empty
// when there is none, so that the dialog opens in the home folder and not in "/".
std::string StartFolder(const std::string &name) {
  const std::string folder = IsFolder(name) ? name : FolderOf(name);
  return folder.empty() ? folder : folder + "/";
}

// The folder of the window's image file name; a new window has only its initial folder, the
// remembered "RcntDir".
std::string StartFolder(const FName &imageName) {
  const std::string start = StartFolder(std::string(imageName.Text()));
  return start.empty() ? StartFolder(imageName.InitialDir()) : start;
}

} // namespace

bool &BitmapView::EditSettingsOnFirstImage() {
  static bool on = false;
  return on;
}

bool BitmapView::SettingsOnFirstImageSwitch(bool askMenu) const {
  return EditSettingsOnFirstImage() && (!askMenu || (frame_ && frame_->menuType == 1));
}

bool BitmapView::IsEmptyWindow() const {
  return list_.Size() == 0 && !CurrentImageConst() && fileState_ == 0;
}

bool BitmapView::SelectImages() {
  const bool settingsFirst = IsEmptyWindow() && SettingsOnFirstImageSwitch(true);
  if (!ConfirmListOverwrite())
    return false;
  FName names;
  const int offset = AskImageFiles(this, names, "Bilder auswählen", StartFolder(imageName_));
  if (offset <= 0)
    return false;
  list_.SetFromMultiSel(names.Buffer(), offset);
  list_.active = 1;
  history_.Assign("");
  SetImageSource(1);
  if (list_.Size() == 0)
    return false;
  list_.SetMasterIndex(0);
  list_.active = 1;
  const bool shown = ShowMaster(true);
  if (shown && list_.Size() == 1)
    RecentLists::Instance().Add(6, list_.Name(0));
  // The chosen images' folder is where the next dialog starts, in this run and the next.
  imageName_.Set(list_.Name(0), 0x01);
  SaveSettings(2);
  if (settingsFirst)
    ShowFormatDialog();
  return shown;
}

bool BitmapView::AddImages() {
  FName names;
  // In the folder of the list's last image, where further ones most likely lie.
  const char *last = list_.Size() > 0 ? list_.Name(uint32_t(list_.Size() - 1)) : nullptr;
  const std::string start = last ? StartFolder(std::string(last)) : StartFolder(imageName_);
  const int offset = AskImageFiles(this, names, "Weitere Bilder auswählen (*.bmp)", start);
  if (offset <= 0)
    return false;
  list_.AddFromMultiSel(names.Buffer(), offset);
  ActivateList();
  return true;
}

int BitmapView::SelectImagesNamed(const char *startName) {
  if (!ConfirmListOverwrite())
    return 0;
  FName names;
  const int offset = AskImageFiles(this, names, "Bilder auswählen", startName ? startName : "");
  if (offset <= 0)
    return 0;
  list_.SetFromMultiSel(names.Buffer(), offset);
  list_.active = 1;
  history_.Assign("");
  SetImageSource(1);
  return list_.Size();
}

void BitmapView::DropFiles(const platform::DroppedFiles &drop, bool shift, bool ctrl) {
  const uint32_t count = static_cast<uint32_t>(drop.paths.size());
  NewStr firstName;
  if (count > 0)
    GetDroppedFile(&drop, 0, firstName, 260, true);
  const std::string first = firstName.text ? firstName.text : "";
  const bool folder = count == 1 && IsFolder(first);
  if (count == 1) {
    if (first.empty()) {
      ErrorBox(this, "Unbekannte Objekte, nicht verwertbar!");
      return;
    }
    if (!shift && !ctrl && !folder && HasExtension(first, "qcm")) {
      if (Window *main = DMDIChild::MainClient())
        main->SendMessage(kMsgRunCommandFile, 0, reinterpret_cast<LParam>(first.c_str()));
      return;
    }
  }
  const int files = folder ? 0 : static_cast<int>(count);

  bool settingsFirst = IsEmptyWindow();
  if (shift)
    settingsFirst = settingsFirst && SettingsOnFirstImageSwitch(true);
  int action = shift ? kDropDarksId : ctrl ? kDropAppendId : 0;
  bool overwrite = false;
  if (!action) {
    DropChoice choice;
    choice.oneFile = files == 1;
    if (folder)
      choice.title = "Bild-Verzeichnis laden:";
    else if (files > 1)
      choice.title = NewStr("%i Bilder laden:", files).text;
    choice.settingsEnabled = IsEmptyWindow();
    choice.overwriteEnabled = list_.Size() >= 2 && frame_ && frame_->StateQuery(-1);
    choice.settingsChecked = EditSettingsOnFirstImage();
    action = DropDialog(this, choice).RunModal();
    EditSettingsOnFirstImage() = choice.settingsChecked;
    overwrite = choice.overwriteEnabled && choice.overwriteChecked;
    settingsFirst = settingsFirst && choice.settingsChecked;
  }

  switch (action) {
  case kDropDarksId:
  case kDropFlatsId:
    ComputeMasterFromDrop(action == kDropDarksId ? MasterDark : MasterFlat, drop);
    return;
  case kDropMasterDarkId:
  case kDropMasterBiasId:
  case kDropMasterFlatId:
    // As the menu loads them: installed, fitted, derived forms of the old master dropped.
    LoadMasterWithTemperature(action == kDropMasterDarkId   ? MasterDark
                              : action == kDropMasterBiasId ? MasterBias
                                                            : MasterFlat,
                              first.c_str());
    return;
  case kDropBadPixelsId:
    if (LoadBadPixelFile(*this, first))
      Refresh();
    return;
  case kDropLightId:
  case kDropAppendId:
    break;
  default:
    return;
  }

  // Light frames: the dropped names, folders searched, project files only when wanted.
  DropScan scan(&drop, kProjectExtensions, 0);
  if (scan.skipped > 0) {
    const int answer =
        MsgBoxEx(this, 0, "Auch Projekt-Dateien in die Bilderliste aufnehmen?",
                 "Bilder-Liste laden oder einfügen", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return;
    if (answer == IDYES)
      scan = DropScan(&drop, nullptr, 0);
  }
  if (action == kDropAppendId) {
    list_.AddFromScan(scan);
    ActivateList();
  } else {
    if (overwrite && frame_)
      frame_->StateQuery(0);
    if (files == 1) {
      settingsFirst = OpenImage(first.c_str()) >= 0 && settingsFirst;
    } else {
      if (!ConfirmListOverwrite())
        return;
      list_.SetFromScan(scan);
      StartList();
    }
  }
  if (settingsFirst)
    ShowFormatDialog();
}
