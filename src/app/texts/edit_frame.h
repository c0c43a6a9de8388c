#pragma once
// The text editor window: a child of the main client (ids 5202-5301) filled by its editor
// control. It carries the editor's menu and keys, the recent lists of section "Edit", dropped
// files, keyword help, printing, and the editor's part of a project (its text as RTF with a
// text record, then its title and file name).

#include "app/mdi/dmdi_child.h"
#include "app/texts/file_edit.h"

#include "platform/accelerator.h"

#include <cstdint>
#include <string>
#include <vector>

class BlockChain;
class Brelix;

inline constexpr int kEditorMenuId = 16201;
inline constexpr int kEditorIconId = 16200;
inline constexpr int kCmPageSetup = 16214;
inline constexpr int kCmPreview = 16215;
inline constexpr int kCmPrint = 16216;
inline constexpr int kCmMainPrint = 7180;
inline constexpr int kCmActiveWindowHelp = 11702;
inline constexpr int kEditorHelpContext = 7687;
inline constexpr int32_t kEditorIdBase = 5202;

class EditFrame : public DMDIChild {
public:
  // A new editor: id 0 draws one from the client's editor counter. Caption "Editor %d", menu,
  // keys and icon are set; the window is not created yet.
  static EditFrame *CreateEditor(Brelix &client, int32_t id);

  ~EditFrame() override;

  FileEdit &Editor() { return *edit_; }
  // Sets Changed (a file was loaded), as the close and project logic read it.
  void MarkChanged();
  // The frame's own title, which the caption starts with.
  const std::string &FrameTitle() const { return title_; }

  void OpenRecentFile(int commandId) override;
  void OpenRecentDir(int commandId) override;
  bool StateQuery(int code) override;
  void GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) override;
  const char *SaveData(xdfile &file) override;
  // The editor's entries of a project, after its window record; null or the message.
  const char *LoadData(xdfile &file);

  void DropFiles(const std::vector<std::string> &paths);
  void ContextHelp();
  void Print();
  void PageSetup();
  void Preview();

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  // description: the project description's frame (fixed id, control in insert mode).
  EditFrame(Brelix *client, int32_t id, bool description);
  void SetupWindow() override;
  // Menu, keys and icon of the kind; the editor's by default.
  virtual void InstallMenu();
  bool acceptDrops_ = true;
  platform::AcceleratorTable keys_;
  std::string title_;

private:
  void CmPrint() { Print(); }
  void CmPageSetup() { PageSetup(); }
  void CmPreview() { Preview(); }
  void CmHelp() { ContextHelp(); }
  platform::LResult EvDropFiles(const platform::Message &m);
  void AttachRecentLists();

  Brelix *client_;
  FileEdit *edit_; // owned as the client window
};

// The control's text as RTF into chain, headed by a text record (rich flag, selection,
// margins) when the stream gave anything; false when it gave nothing.
bool PutRichText(BlockChain &chain, FileEdit &edit);
// The chain's text into the control: the mode from its record (RTF without one), the margins
// when the record has them, the text streamed as RTF, then the modified flag cleared and the
// record's selection restored. False when streaming failed.
bool GetRichText(const BlockChain &chain, FileEdit &edit);
