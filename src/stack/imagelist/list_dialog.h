#pragma once
// The image-list dialog "Bilderliste": one row per entry of the window's list in a reorderable
// check-box list. ImageListData carries the rows' changes over to the list and answers the
// list's questions; what it needs of the image window is ImageListHost.

#include "ui/controls/drag_list.h"
#include "ui/dialog/drag_list_dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class ImageList;

// Bits of the option word (setting "AutoApplyList").
enum : uint32_t {
  ListOptAutoApply = 0x01,
  ListOptPaths = 0x10,
  ListOptIndex = 0x20,
  ListOptMasterNoConfirm = 0x40,
};

// Context commands of the list beyond the drag list's own.
inline constexpr int kCmListChangePaths = 18130;
inline constexpr int kCmListShowPaths = 1373;
inline constexpr int kCmListShowIndex = 1374;
inline constexpr int kCmListMasterNoConfirm = 1375;

class ImageListHost {
public:
  virtual ~ImageListHost() = default;
  virtual ImageList &HostList() = 0;
  // Owner of questions and messages.
  virtual platform::Window *HostWindow() = 0;
  virtual uint16_t ListOptions() = 0;
  virtual void StoreListOptions(uint16_t options) = 0;
  // Shows entry index in the window (flags as BitmapView::ShowListEntry); whether it was shown.
  virtual bool ShowEntry(int index, int flags) = 0;
  // Makes entry index the master, asking first when ask; whether it changed.
  virtual bool SelectMasterEntry(int index, bool ask) = 0;
  // The window is marked changed and its title renewed.
  virtual void ListChanged() = 0;
  // The path-replacement command for the entry numbered origin (-1 the master); the number of
  // entries changed.
  virtual int ChangeEntryPath(int origin) = 0;
  // The entry dialog for entry index.
  virtual void EditEntry(int index) = 0;
  // Describe flags the window adds to every row (hiding a scale of 1).
  virtual uint32_t EntryTextOptions() = 0;
  // Moves a file to the trash (false when it cannot) or deletes it for good.
  virtual bool TrashFile(const char *path) = 0;
  virtual bool DeleteFile(const char *path) = 0;
};

class ImageListData : public DragListData {
public:
  explicit ImageListData(ImageListHost &host);

  void Fill(HDragList &list) override;
  bool Apply(HDragList *list) override;
  platform::LResult Command(HDragList &list, uint32_t code, platform::LResult arg) override;

  // The entry a row stands for, -1 for none.
  int EntryOfRow(int row) const;
  // After a cancel: the entries naming files deleted since the last apply leave the list, so
  // that none names a file that is gone. Whether any did.
  bool DropEntriesOfDeletedFiles();

private:
  platform::LResult DeleteFileOfRow(HDragList &list, int row, bool forGood);
  void StoreOptions();

  ImageListHost &host_;
  ImageList &list_;
  std::string deleted_; // the file name answered to codes 3 and 4
  std::vector<std::string> deletedFiles_;
};

class ImageListDialog : public DragListDialog {
public:
  ImageListDialog(platform::Window *parent, ImageListData &data, bool withMaster);

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  platform::LResult EvMouseWheel(platform::WParam wParam, platform::LParam lParam);
  void CmCancel();

  ImageListData &data_;
};

// The new height of a dialog of height h for a wheel delta: at most a tenth of h per message.
int WheelHeight(int h, int delta);

// Command 18129: the activation question for an inactive list with entries, then the dialog
// when the list is active and not empty. Whether the dialog ran.
bool EditImageList(ImageListHost &host);
