#pragma once
// The main client: the window that fills the main frame's client area and parents every
// document window, and the owner of all data sets, the shared file-name objects, the window
// numbering and the state the whole program shares (active data set, layer, modified mark).

#include "app/frame/window_layers.h"
#include "app/mdi/window_ids.h"
#include "app/tools/user_tool_buttons.h"
#include "datasets/model/data_head.h"
#include "datasets/palette/color_palette.h"
#include "platform/mdi_client.h"
#include "ui/files/fname.h"
#include "ui/files/recent_lists.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Menu;
class CommandEnabler;
} // namespace platform

class SettingsKey;

class Brelix : public platform::MdiClient {
public:
  Brelix();
  ~Brelix() override;

  // The one client of the process (null before it is made and after it goes).
  static Brelix *Instance();

  // Data sets.
  DDataHead dataSets;
  uint32_t DataSetCount() const { return dataSets.count; }
  BrelixData *DataSet(int index) const;
  int ActiveDataSet() const { return activeDataSet_; }

  bool InsertDataSets(int position, int count);
  bool EnsureDataSets(int index);
  bool ClearDataSetSlot(int index);
  bool MoveDataSets(int from, int to, int count);
  bool DeleteDataSets(int first, int count);
  bool SetActiveDataSet(int index);
  int SetDataSetComment(int index, const char *text);
  int AppendDataSetComment(int index, const char *text);
  int SetDataSetModified(int index, bool on);
  int SetDataSetsModified(const std::vector<int> &indexes, bool on);
  int SetDataSetModifiedQuiet(int index, bool on);
  bool EnsureInitialDataSets();

  // Windows are told about data-set changes through these (each window kind listens).
  struct DataSetListener {
    // References from position on move by count (negative: sets went); from/to of a move.
    std::function<void(int position, int count)> shifted;
    std::function<void(int from, int to, int count)> moved;
    std::function<void(int index)> removed;
    std::function<void(uint32_t flags)> refresh;
  };
  int AddDataSetListener(DataSetListener listener);
  void RemoveDataSetListener(int id);
  void DataSetsShifted(int position, int count);
  void DataSetsMoved(int from, int to, int count);
  void DataSetRemoved(int index);
  void RefreshViews(uint32_t flags);

  // The data-set title window (the toolbar's data-set field), when registered.
  void SetDataSetTitleWindow(platform::Handle window) { titleWindow_ = window; }
  // The text the title window shows for the active data set.
  std::string DataSetTitle() const;

  // State.
  bool IsModified() const { return modified_; }
  void SetModified(bool on) { modified_ = on; }
  bool ProjectLoaded() const { return projectLoaded_; }
  void SetProjectLoaded(bool on) { projectLoaded_ = on; }
  int CurrentLayer() const { return layers.Current(); }
  void SetCurrentLayer(int layer) { layers.SetCurrent(layer); }
  int ToolbarFlag() const { return toolbar_; }
  int StatusbarFlag() const { return statusbar_; }
  int PreviewLimit() const { return previewLimit_; }
  int StartupState() const { return startupState_; }
  void SetStartupState(int state) { startupState_ = state; }
  bool WaitCursor() const { return waitCursor_; }
  void SetWaitCursor(bool on);
  ColorPalette palette;
  FName importName, projectName, dataName;

  // The last window number given out per kind.
  WindowIdCounters windowIds;

  // The nine window layers, and the user tool buttons with the event bindings and their queue.
  WindowLayers layers{*this};
  UserToolButtons toolButtons;
  // Posts WM_USER + 102 with the tool list to the main window (the general bar follows).
  void PostToolButtonsChanged();

  void UpdateFrameCaption();
  void SaveSettings();
  bool OpenEmptyImageWindow();
  // The command-line and dropped files queued at the frame, each opened by its action code.
  // -1 when the queue was empty, else the number of data sets loaded.
  int OpenFilesByExtension(int mode);

  // Message boxes (texts pass the product-name rewrite, except ShowDataSetError).
  int ShowError(const char *text);
  void ShowErrorCaption(const char *text, const char *caption);
  int AskUser(const char *text, const char *caption, unsigned type);
  void ShowDataSetError(platform::Window *owner, const char *text);

  // Request 13, sub-kind 6: only code 17 (window number) is answered.
  struct RequestRecord {
    int32_t kind = 0;
    int32_t code = 0;
    std::intptr_t a = 0, b = 0, c = 0, d = 0;
  };
  void AnswerOpticsRequest(RequestRecord &r) const;

  // Crash save after an escaped exception: writes the project under a crash name through the
  // project writer, when there is one and something is unsaved. True when saved.
  using ProjectWriter = std::function<std::string(Brelix &, const std::string &file)>;
  static void SetProjectWriter(ProjectWriter writer);
  bool CrashSave();
  // The crash file name: the project file with "~.qpr", else "CrashSave.qpr" in the folder of
  // the last project name.
  std::string CrashSaveName() const;
  bool HasUnsavedData() const;

  // Recent lists of section "Client": data files and their folders (group 0 of the recent
  // lists), projects (group 7).
  RecentProfile &recentFiles = RecentLists::Instance().FileMenu(0);
  RecentProfile &recentDirs = RecentLists::Instance().DirMenu(0);
  RecentProfile &recentProjects = RecentLists::Instance().FileMenu(RecentLists::kProjects);
  // Commands 15900-16155 of the recent lists (files, folders with their extra items, projects);
  // true when one of them was carried out.
  bool HandleRecentCommand(int id);
  // A recent file or folder command given as an offset from 15900 in the low byte of wParam (the
  // child windows' open-recent message); above 0 when handled.
  int HandleRecentFileCommand(platform::WParam wParam);
  // Opens a data file by the action code of its extension in section "Links".
  bool OpenFileByLink(const std::string &file);

  // A scroll bar of the client area counts as present when its full state can be read.
  bool HasScrollBar(int bar) const;
  // Every child window redraws its frame (after the area scrolled).
  void RedrawChildFrames();

  // The client's context menu.
  const platform::Menu *ContextMenu() const { return contextMenu_.get(); }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;

protected:
  void SetupWindow() override;

private:
  void ReadSettings();
  void AttachRecentLists(std::unique_ptr<SettingsKey> key);
  void ImportFrom(const std::string &folder);
  bool OpenByCode(const std::string &file, int code);
  void DefaultLayout(BrelixData &set, int index) const;
  bool RunCommand(int id);
  void EnableCommand(platform::CommandEnabler &ce);
  void SelectByAltKey(int c);
  void ChooseActiveDataSet();
  void NotAvailable();
  std::optional<platform::LResult> MouseMessage(const platform::Message &m);

  int activeDataSet_ = 0;
  int secondaryIndex_ = -1;
  platform::Handle titleWindow_ = 0;
  bool modified_ = false;
  bool projectLoaded_ = false;
  int toolbar_ = 1;
  int statusbar_ = 1;
  int previewLimit_ = 10000;
  int startupState_ = 0;
  platform::Point dragPoint_{};
  bool waitCursor_ = false;
  std::unique_ptr<platform::Menu> contextMenu_;
  std::vector<std::pair<int, DataSetListener>> listeners_;
  int nextListener_ = 1;
};
