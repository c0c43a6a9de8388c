#pragma once
// The program's main window: the MDI frame around the main client, with the status bar and the
// program-wide services that every window reaches by messages to the main window (status texts,
// the queue of pending file names, settings keys, saving all settings, the window list of
// menus, synthetic key strokes).

#include "app/frame/toolbars.h"
#include "platform/accelerator.h"
#include "platform/font.h"
#include "platform/mdi_frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Brelix;
namespace platform {
class Menu;
class MdiChild;
} // namespace platform

// Filled by the next-pending-file request (WM_USER + 180).
class AppPrinter;

struct PendingFileRecord {
  int32_t link = 0;  // the value of section "Links" under the file's extension, 0 when none
  int32_t count = 0; // pending names before this call
  const char *name = nullptr;
};

class DecMDIFrame : public platform::MdiFrame {
public:
  DecMDIFrame(const char *title, const char *className, Brelix *client, int argc, char **argv);
  ~DecMDIFrame() override;

  const std::string &ClassName() const { return className_; }
  void SetAccelerators(platform::AcceleratorTable table) { accelerators_ = std::move(table); }
  Brelix *GetBrelix() const;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

  // The general and the window-specific toolbar.
  ToolbarSet toolbars{*this};

  // The hint text of the status bar's progress line (WM_USER + 100, wParam 2).
  int ProgressCounter() const { return progressCounter_; }
  // The window list of the last menu that was built.
  const std::vector<platform::Handle> &WindowList() const;
  // Appends the window list to popup (steps of WM_USER + 199).
  void AppendWindowList(platform::Menu &popup);
  // WM_INITMENUPOPUP's refresh: removes the list items and, when there were any, appends the
  // live list again.
  void RefreshWindowList(platform::Menu &popup);
  // The application's printer, made on first use (asking for the default printer loads the
  // system's print support); nullptr before the window is set up or when it could not be made.
  AppPrinter *GetPrinter();

protected:
  void SetupWindow() override;
  void MakeBars() override;
  platform::LResult DefaultProcessing(const platform::Message &m) override;

private:
  void StatusText(platform::WParam which, const char *text);
  void NextPendingFile(PendingFileRecord &record);
  void SaveSettings();
  // Section "Frame": the normal place and the maximised state, written as one record.
  void SaveFrameRecord();
  void DropFiles(const platform::Message &m);
  void FrameMoved();
  void ChooseWindow();
  bool ActivateListed(int position);

  std::string className_;
  platform::AcceleratorTable accelerators_;
  int pendingCount_ = 0;
  char **pending_ = nullptr;
  std::vector<std::string> dropped_;
  std::vector<char *> droppedPointers_;
  platform::Point dropPoint_{-1, -1};
  platform::Point lastPos_{2147483647, 0};
  int progressCounter_ = 0;
  std::unique_ptr<AppPrinter> printer_;
  // The status bar's font as an object, for windows that take it over with WM_SETFONT.
  platform::FontHolder statusFont_;
  bool printerDue_ = false; // set up, and no printer made since
};

// Window ids of the list items: 32001-32009 for the first nine, 32011 upwards from the tenth.
int WindowListId(int position);
// The list position of a window-list command; -1 for 32010 and ids outside the list range.
int WindowListPosition(int id);
