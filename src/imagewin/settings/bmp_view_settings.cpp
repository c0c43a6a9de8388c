// The image window's settings section "BmpView": per-window folders and options, the
// program-wide FITS, raw and pixel-information options, the recent lists of the image-window
// group and the three option commands of the "Optionen" popup.

#include "image/files/fits_writer.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/command_enabler.h"
#include "platform/mdi_frame_menu.h"
#include "platform/messages.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/input_info.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"

#include <memory>
#include <string>

using namespace platform;

namespace {

constexpr const char *kSection = "BmpView";
constexpr int kImageGroup = 6;
constexpr int kRecentNameLength = 1024;
constexpr int kFullMenuId = 17810;
constexpr int kReducedMenuId = 17811;

// "/data/m31.fit" gives "/data". A name without a separator gives an empty string, which callers
// take as no folder.
std::string FolderOf(const char *name) {
  const std::string s = name ? name : "";
  const size_t slash = s.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

// A folder read from the settings becomes the folder of the file name (its name part stays).
void TakeFolder(SettingsKey &key, const char *value, FName &name) {
  char folder[SettingsKey::kFolderRoom];
  // A missing or empty value leaves the name untouched, so a later call can override an earlier
  // one.
  if (key.ReadString(value, folder, sizeof folder, "") && *folder)
    name.SetInitialDir(folder);
}

} // namespace

// One value for the whole program, shared by all image windows. The reference lets callers assign
// to it.
int &BitmapView::FitsFlipSetting() {
  static int value = 0;
  return value;
}

int &BitmapView::RawCompatibilitySetting() {
  static int value = 0;
  return value;
}

int &BitmapView::FitsCompressionSetting() {
  static int value = 0;
  return value;
}

void BitmapView::InitFileNames() {
  imageName_.SetDefaultExt("png");
  imageName_.SetFilter(nullptr);
  if (!fileName_.empty())
    imageName_.Set(fileName_.c_str(), 0x10);
  corrDir_.SetDefaultExt("png");
  flatDir_.SetDefaultExt("png");
  for (FName *n : {&imageName_, &corrDir_, &flatDir_})
    n->SetOwner(this);
}

// The recent lists are shared, so only the first window to get here sets them up. This comes
// before the section's own check and does not depend on it.
void BitmapView::LoadSettings() {
  RecentLists &lists = RecentLists::Instance();
  if (!lists.DirMenu(kImageGroup).HasList())
    lists.DirMenu(kImageGroup)
        .Setup(OpenSettingsKey(this, kSection), "MRU%dDir", 20, kRecentNameLength);
  if (!lists.FileMenu(kImageGroup).HasList())
    lists.FileMenu(kImageGroup)
        .Setup(OpenSettingsKey(this, kSection), "MRU%dFile", 10, kRecentNameLength);

  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, kSection));
  if (!key || !key->IsOpen())
    return;
  {
    char work[SettingsKey::kFolderRoom];
    key->ReadString("WorkDir", work, sizeof work, "");
    // A stored "-" leaves the edit folder unset and also skips the fallback to "RcntDir".
    // "WorkDir" holds a whole file name and must be cut to its folder, while "RcntDir" is a folder
    // already.
    if (std::string(work) != "-") {
      if (*work)
        editName_.SetInitialDir(FolderOf(work).c_str());
      else if (key->ReadString("RcntDir", work, sizeof work, "") && *work)
        editName_.SetInitialDir(work);
    }
  }
  // A window that already has an image name keeps that file's folder.
  if (!*imageName_.Text())
    TakeFolder(*key, "RcntDir", imageName_);
  TakeFolder(*key, "CorrDir", corrDir_);
  // The flat folder starts as the correction folder and is replaced only if "FlatDir" has a value,
  // so this order matters.
  TakeFolder(*key, "CorrDir", flatDir_);
  TakeFolder(*key, "FlatDir", flatDir_);
  jpegQuality_ = static_cast<uint16_t>(key->ReadInt("JPGQuality", 85));
  SetPixelInfoOption(key->ReadInt("PixelInfo", 0));
  FitsFlipSetting() = key->ReadInt("FITSFlip", 0);
  FitsCompressionSetting() = key->ReadInt("FITSCompression", 0);
  // The FITS writer has its own copy of the method, which must follow the setting here and in
  // CmFitsOptions.
  CurrentFitsWriteOptions().compression = FitsCompressionSetting();
  RawCompatibilitySetting() = key->ReadInt("LibRawOddCompatibility", 0);
  autoApplyList_ = static_cast<uint16_t>(key->ReadInt("AutoApplyList", 0));
  if (frame_)
    frame_->menuType = key->ReadInt("MenuType", 1);
}

// Each mask bit writes one group of values, so a caller saves just what it changed: 34 = 2 + 32
// writes "RcntDir" and "FlatDir". Values outside the mask keep what is stored, perhaps by another
// window.
void BitmapView::SaveSettings(int mask) {
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, kSection));
  if (!key || !key->IsOpen())
    return;
  const unsigned m = static_cast<unsigned>(mask);
  if ((m & 1) && HasEditName())
    key->WriteString("WorkDir", editName_.Text());
  if (m & 2) {
    // An image name without a folder must not wipe the remembered one.
    const std::string folder = FolderOf(imageName_.Text());
    if (!folder.empty())
      key->WriteString("RcntDir", folder.c_str());
  }
  // If no file was chosen, the initial folder from the settings is used, so saving does not lose
  // it.
  auto folderOf = [](FName &n) {
    const std::string f = FolderOf(n.Text());
    return f.empty() ? n.InitialDir() : f;
  };
  if (m & 4) {
    const std::string f = folderOf(corrDir_);
    if (!f.empty())
      key->WriteString("CorrDir", f.c_str());
  }
  if (m & 8)
    key->WriteInt("JPGQuality", jpegQuality_);
  if (m & 16)
    key->WriteInt("AutoApplyList", autoApplyList_);
  if (m & 32) {
    const std::string f = folderOf(flatDir_);
    if (!f.empty())
      key->WriteString("FlatDir", f.c_str());
  }
  if (m & 64)
    key->WriteInt("LibRawOddCompatibility", RawCompatibilitySetting());
  if (m & 128)
    key->WriteInt("PixelInfo", PixelInfoOption());
  if (m & 256) {
    key->WriteInt("FITSFlip", FitsFlipSetting());
    key->WriteInt("FITSCompression", FitsCompressionSetting());
  }
}

// Kind 1 saves the flat folder; any other kind saves the correction folder.
void BitmapView::SaveMasterFolder(int kind) { SaveSettings(kind == 1 ? 32 : 4); }

void BitmapView::SetAutoApplyList(uint16_t value) {
  if (value == autoApplyList_)
    return;
  autoApplyList_ = value;
  SaveSettings(16);
}

void BitmapView::CmJpegQuality() {
  int32_t q = jpegQuality_;
  // The dialog's limits of 0 to 100 keep the value within 16 bits. Cancelling or confirming the
  // old value writes nothing.
  if (IntInputDialog(this, "JPEG-Qualität",
                     "Qualitätsstufe für den Export von Bildern im JPEG-Format in Prozent:", q, 0,
                     100)
              .RunModal() != IDOK ||
      q == jpegQuality_)
    return;
  jpegQuality_ = static_cast<uint16_t>(q);
  SaveSettings(8);
}

void BitmapView::CmFitsOptions() {
  int32_t compression = FitsCompressionSetting();
  InputInfo info;
  info.Init("FITS Einstellungen:",
            "&Kompressionsmethode\n(0=aus, 1=GZIP1, 2=GZIP2, 3=RICE, 4=HCOMPRESS)", 7647,
            "&Vertikal spiegeln (falls nicht als TOP_DOWN gekennzeichnet)\n   (Wirkt nur auf neue "
            "Bildfenster!)");
  // The check box travels in the flags of info: set here before the dialog runs, read back after
  // OK. Cancelling returns before any setting is touched.
  info.SetFlag(kInputChecked, FitsFlipSetting() != 0);
  if (IntInputDialog(this, info, compression, 0, 4).RunModal() != IDOK)
    return;
  FitsCompressionSetting() = compression;
  CurrentFitsWriteOptions().compression = compression;
  FitsFlipSetting() = (info.flags & kInputChecked) ? 1 : 0;
  SaveSettings(256);
}

// The program-wide setting flips and is saved whatever the user answers. The answer decides only
// whether this window's list and image follow.
void BitmapView::CmRawCompatibility() {
  int &setting = RawCompatibilitySetting();
  setting = setting ? 0 : 1;
  // The list can already hold the new value, for instance when it declined an earlier switch; then
  // there is nothing to take over.
  if (setting != list_.rawSizeCompat) {
    const bool ownRaw = HasOwnImage() && (fileFormat_ & 0xFF) == 0x11;
    bool take = true;
    // Only a window with its own raw image asks, since that image would be read anew. Others take
    // the value silently; No and Cancel both leave this window as it is.
    if (ownRaw)
      take = MsgBoxEx(this, 0,
                      "Die Kompatibilität mit früheren RAW-Bildgrößen wurde geändert.\r\nSoll die "
                      "Änderung für das aktuelle Bildfenster übernommen werden?\r\n (Achtung: "
                      "Korrekturbilder müssen dann ggf. neu geladen werden!)",
                      "Kompatibilität mit früheren RAW-Bildgrößen",
                      MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
    if (take) {
      list_.rawSizeCompat = static_cast<uint8_t>(setting);
      // A raw dark that no longer fits the image read anew: read once more after the fit.
      if (ownRaw && ReloadImage(false) && RefitRawDarkAfterReread())
        ReloadImage(false);
    }
  }
  SaveSettings(64);
}

void BitmapView::CeRawCompatibility(CommandEnabler &enabler) {
  enabler.SetCheck(RawCompatibilitySetting() ? BST_CHECKED : BST_UNCHECKED);
}

// --- the frame's menu type ---------------------------------------------------------------------

void BitmapFrame::ApplyMenuType(int n) {
  // n = -1 toggles, 0 or 1 sets the type, and -2 keeps it but builds the menu anyway. Without -2,
  // an unchanged type ends the call early. The type is saved only if it changed and there is a
  // view.
  const int before = menuType;
  if (n == -1)
    menuType = menuType ? 0 : 1;
  else if (n == 0 || n == 1)
    menuType = n;
  if (menuType != before && view_) {
    std::unique_ptr<SettingsKey> key(OpenSettingsKey(view_, kSection));
    if (key && key->IsOpen())
      key->WriteInt("MenuType", menuType);
  }
  if (menuType == before && n != -2)
    return;
  MenuDescr descr(menuType == 0 ? kFullMenuId : kReducedMenuId,
                  {1, menuType == 0 ? 4 : 3, -1, 1, 0, 0});
  // The message carries a pointer to a local descriptor, which works because SendMessage returns
  // only after handling. A posted message would find it gone.
  if (Window *client = GetParent())
    client->SendMessage(kMsgProjectMenu, 0, reinterpret_cast<LParam>(&descr));
  SetMenuDescr(descr);
}

void BitmapFrame::CmMenuType() { ApplyMenuType(-1); }

void BitmapFrame::CeMenuType(CommandEnabler &enabler) {
  enabler.SetCheck(menuType == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void BitmapFrame::SetupWindow() {
  // Loading comes first because it fills menuType; -2 then builds the first menu from it without
  // writing it back.
  if (view_)
    view_->LoadSettings();
  ApplyMenuType(-2);
  DMDIChild::SetupWindow();
}
