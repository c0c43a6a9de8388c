#pragma once
// The nine window layers of the client area: which layer is current (0 shows every window),
// the layers' names, the layer menu items on the menu bar and the layer commands 7430-7467.
// Each window keeps its own membership and stacking rank (DMDIChild's layer word).

#include "platform/messages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class CommandEnabler;
class MdiChild;
class MdiClient;
class MdiFrame;
class Window;
} // namespace platform
class DMDIChild;

inline constexpr int kLayerCount = 9;
inline constexpr int kLayerNameRoom = 32;       // 31 bytes and the zero
inline constexpr int CM_LAYER_SHOW = 7430;      // 7430-7439: show layer id - 7430
inline constexpr int CM_LAYER_REMOVE = 7441;    // remove the active window from the layer
inline constexpr int CM_LAYER_MOVE = 7441;      // 7442-7450: move it to layer id - 7441
inline constexpr int CM_LAYER_CLEAR = 7452;     // 7452 current, 7453-7461 layer id - 7452
inline constexpr int CM_LAYER_CLEAR_ALL = 7462; // layers 1-9
inline constexpr int CM_LAYER_DUP_REDUCE = 7463;
inline constexpr int CM_LAYER_CHOOSE_ADD = 7464;
inline constexpr int CM_LAYER_CHOOSE_REMOVE = 7465;
inline constexpr int CM_LAYER_DUPLICATE = 7466;
inline constexpr int CM_LAYER_RENAME = 7467;

// One window in a stacking list.
struct StackEntry {
  platform::Handle handle = 0;
  DMDIChild *window = nullptr;
  int rank = 0;
};

class WindowLayers {
public:
  explicit WindowLayers(platform::MdiClient &client);

  // What the main client does for the layers: activate its placeholder child (no real window
  // active) and show the layer in the frame caption. Both may be left empty.
  std::function<void()> activatePlaceholder;
  std::function<void()> layerChanged;

  int Current() const { return current_; }
  // The index used in messages: current - 1 (-1 for layer 0).
  int CurrentIndex() const { return current_ - 1; }
  // Sets the layer without touching windows (project load, new project).
  void SetCurrent(int layer);

  // Names: slot n - 1 for layer n, at most 31 bytes, cut at a character boundary.
  const std::string &Name(int layer) const;
  void SetName(int layer, const std::string &name);
  // A slot is default when empty or the layer digit, with or without a leading '&'.
  bool IsDefaultName(int layer) const;
  // Any slot not default: the project writer stores the names.
  bool NamesChanged() const;
  // The 288-byte block of the nine slots, and back (each slot zero-terminated).
  std::vector<uint8_t> NamesBlock() const;
  void SetNamesBlock(const uint8_t *block, std::size_t size);
  // New, opened and loaded projects start with layer 0 and empty names.
  void Reset();

  // Commands and enablers of the layer items (false for other ids).
  bool RunCommand(int id);
  bool EnableCommand(platform::CommandEnabler &ce);

  void ShowLayer(int layer);
  void MoveToLayer(int command);
  void DuplicateToLayer();
  void ClearLayer(int command);
  void DuplicateOrReduceLayer();
  void ChooseWindowsForLayer(int layer, bool add);
  void RenameLayer();
  // Every window of the current layer asked, then destroyed; false when one refused.
  bool CloseChildren();

  // A window created or shown by a command of its own joins the current layer.
  bool AddToCurrentLayer(DMDIChild &child);
  bool RemoveFromCurrentLayer(DMDIChild &child);

  // Rebuilds the frame's menu bar with the layer items; child's menu merged when given.
  void UpdateLayerMenu(platform::MdiChild *activeChild, bool notifyFrame);
  std::vector<StackEntry> SaveStackingOrder();
  void RestoreStackingOrder(std::vector<StackEntry> *list);

  // The layer bits of every window ORed.
  uint32_t OccupiedLayers() const;
  // The text of a layer item after its enabler: the name in place of the digit.
  std::string LayerItemText(int layer, const std::string &current) const;
  // The text of the menu-bar item of a layer (after "ll>-   ", "-<ll   " or "l   ").
  std::string TabName(int layer);

private:
  std::vector<DMDIChild *> Windows() const;
  DMDIChild *ActiveDMDI() const;
  platform::MdiFrame *Frame() const;
  // The frame owns the layer dialogs.
  platform::Window *Owner() const;
  void EnsureActiveVisible();
  void Changed();

  platform::MdiClient &client_;
  int current_ = 0;
  std::array<std::string, kLayerCount> names_;
  int duplicateTarget_ = 1;
  int dupReduceTarget_ = 0; // 0: not asked yet
  bool dupReduceExclusive_ = false;
};
