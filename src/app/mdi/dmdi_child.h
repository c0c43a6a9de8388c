#pragma once
// The base of every window in the main client's area: its window id, the state flags that
// projects and the close logic read, its layer word (membership of the nine layers and the
// stacking rank in the current one), its status-bar text, its tooltip, its recent-file commands
// and the two operations through which a project saves it.

#include "app/mdi/window_ids.h"
#include "base/text/new_str.h"
#include "platform/mdi_child.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {
class CommandEnabler;
class MdiClient;
class ToolTip;
} // namespace platform
class xdfile;
struct ChildQuery;
struct ProjectWindowRecord;

class DMDIChild : public platform::MdiChild {
public:
  // State flags.
  static constexpr uint32_t Changed = 1u << 0;   // changed since last saved with a project
  static constexpr uint32_t Saved = 1u << 1;     // content saved, may close without asking
  static constexpr uint32_t Modified = 1u << 2;  // content modified
  static constexpr uint32_t SavedOnce = 1u << 3; // part of a saved or loaded project
  static constexpr uint32_t Hidden = 1u << 4;    // hides itself; layer switching leaves it

  // Restore form: takes the id as given (windows rebuilt from a project, single-id kinds).
  DMDIChild(platform::MdiClient *parent, std::string_view title, int32_t windowId,
            platform::Window *clientWindow);
  // New window: draws its id from counter (the fallback counter when null).
  DMDIChild(platform::MdiClient *parent, std::string_view title, int32_t *counter,
            platform::Window *clientWindow);
  ~DMDIChild() override;

  int32_t GetWindowId() const { return windowId_; }
  uint32_t GetState() const { return state_; }
  uint32_t GetLayerWord() const { return layerWord_; }
  uint16_t GetLayerMask() const { return static_cast<uint16_t>(layerWord_ & 0xFFFF); }
  uint16_t GetStackRank() const { return static_cast<uint16_t>(layerWord_ >> 16); }
  // The layer mask (bits 0-15); the rank stays.
  void SetLayerMask(uint16_t mask) { layerWord_ = (layerWord_ & 0xFFFF0000u) | mask; }
  const NewStr &GetStatusText() const { return statusText_; }

  // The client window that fills the frame (the view, the editor control, ...).
  void SetClientWindow(platform::Window *window);

  // Sets the size, the place when both x and y are >= 0, adds the window to layer index (0-8;
  // -1 adds nothing) and creates it.
  bool CreateShown(int width, int height, int layerIndex,
                   std::optional<platform::Point> position = std::nullopt);
  // Place, size and style from a project record, the whole layer word; then creates it.
  bool CreateFromRecord(const platform::Rect &rect, uint32_t style, uint32_t layerWord);

  // Virtual operations (slots 0-5).
  virtual void OpenRecentFile(int commandId);
  virtual void OpenRecentDir(int commandId);
  virtual bool NotifyShow(int showCommand);
  virtual bool StateQuery(int code);
  // version points to two words (save version and a second one), extra to capacity i32 values,
  // all 0 on entry; a kind that saves data sets the version.
  virtual void GetSaveInfo(uint16_t *version, int32_t *extra, int capacity);
  // Writes the window's own entries after its record; null on success, else a message.
  virtual const char *SaveData(xdfile &file);
  // A data-set notice of the main client (codes 0-9). By the kind of the id: grids, fit, plot
  // and image windows get their messages here; data views override it.
  virtual void DataSetNotice(ChildQuery &query);

  bool CanClose() override;
  void Destroy(int code = 0) override;
  // A Hidden window is not shown (anything but SW_HIDE answers false); otherwise NotifyShow,
  // then the frame's show. Answers whether the window was visible before.
  bool ShowWindow(int command);

  bool IsVisibleInLayer();
  bool ShowInLayer(int layerIndex);
  // Stores the text when given, then posts it to the main frame's status bar.
  void SetStatusText(const char *text);
  bool ShowTooltip(const char *text, int maxWidth, bool force);
  // The tooltip of the client window; null before the first tip.
  platform::ToolTip *Tooltip() { return tooltip_.get(); }
  using MdiChild::SetIcon;
  bool SetIcon(const platform::ResourceModule &module, const platform::ResourceId &icon) {
    return MdiChild::SetIcon(icon, module);
  }
  // The recent-list group of the window's id, none read as 0.
  int MruGroup() const;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

  // The program's recent-list set: passed as lParam of the open-recent message, and the routine
  // that rebuilds, in the menu of the exit item's enabler, the recent-file and recent-folder runs
  // of a document type (none for -1) and always the common ones of the projects (type 7).
  // Installed by the main client, which makes the children.
  struct RecentLists {
    void *set = nullptr;
    std::function<void(int type, platform::CommandEnabler &enabler)> fillMenu;
  };
  static void SetRecentLists(RecentLists lists);

  // Milliseconds for the tooltip's forced-tip pause (a steady clock unless replaced).
  static void SetClock(std::function<int64_t()> clock);

  // The main frame and the main client (the client window of the main frame); nullptr when the
  // application has no main window.
  static platform::Window *MainFrame();
  static platform::Window *MainClient();

protected:
  void SetupWindow() override;
  void SetStateBits(uint32_t bits, bool on);

private:
  void EvSelectWindow();
  platform::LResult EvMdiActivate(const platform::Message &m);
  platform::LResult EvSizeOrMove(const platform::Message &m);
  platform::LResult EvMouseWheel(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvDropFiles(const platform::Message &m);
  platform::LResult EvHideShow(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvStackRank(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvLayer(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvStateAccess(platform::WParam wParam, platform::LParam lParam);
  platform::LResult EvDropTargetQuery(const platform::Message &m);
  void CeExit(platform::CommandEnabler &enabler);
  void CmRecentFile(int id) { OpenRecentFile(id); }
  void CmRecentDir(int id) { OpenRecentDir(id); }
  // The main client's current layer index (-1 = all).
  int CurrentLayer() const;
  bool InLayer(int layerIndex) const;

  int32_t windowId_;
  uint32_t state_ = Changed;
  uint32_t layerWord_ = 0;
  NewStr statusText_;
  std::optional<platform::Size> initialSize_;
  std::unique_ptr<platform::ToolTip> tooltip_;
  platform::Handle tooltipOwner_ = 0;
};
