#pragma once
// Dockable toolbars of an MdiFrame, made of gadgets. A bar's layout is a list of command ids
// (0 for a separator); each id names a gadget descriptor in the process-wide registry: a bitmap
// button, a text button, a combo box or a control the program makes. Pressing a button posts
// WM_COMMAND (id, lParam 0) to the frame; when the program is idle the frame asks the command
// enablers of every button (enabled, checked). Tooltips show a button's tip (its string resource
// after the line feed, or its own hint); with the frame's hint mode kHintsInStatusBar the hint
// shows in the status bar while the mouse rests on the button.

#include "platform/window.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class MdiFrame;
class SettingsStore;

enum class GadgetKind { BitmapButton, TextButton, Combo, Control };

struct GadgetDesc {
  GadgetKind kind = GadgetKind::BitmapButton;
  int id = 0;       // command id of a button, control id of a combo box or control
  int bitmapId = 0; // bitmap resource of a bitmap button
  std::string text; // label of a text button
  std::string hint; // hint and tip of a text button (empty: from the string resource)
  int width = 0;    // pixels, of a combo box or control
  // Makes the control gadget as a child of the bar (its id, the width above).
  std::function<Window *(Window &bar, int id, int width)> make;
};

// The gadget descriptors of the program, by id.
class GadgetRegistry {
public:
  static GadgetRegistry &Get();
  void Add(const GadgetDesc &desc); // replaces one with the same id
  const GadgetDesc *Find(int id) const;
  // A text button's label and hint; false when there is no such text button.
  bool SetText(int id, std::string_view label, std::string_view hint);
  void Clear() { descs_.clear(); }

private:
  std::vector<GadgetDesc> descs_;
};

class Toolbar : public Window {
public:
  enum Dock { DockTop, DockBottom, DockLeft, DockRight };
  // A bar of frame with the name shown when it floats; docked at dock when created.
  Toolbar(MdiFrame *frame, int id, std::string_view name, Dock dock = DockTop);

  // Rebuilds the bar from the registry: ids without a descriptor are left out.
  void SetLayout(const std::vector<int> &ids);
  const std::vector<int> &GetLayout() const { return layout_; }
  // The gadgets on the bar now (ids, 0 for separators).
  std::vector<int> GetShownIds() const;
  // The control made for a combo or control gadget, or nullptr.
  Window *GetGadgetWindow(int id) const;
  Dock GetDock() const;
  bool IsFloating() const;

  // A button's state as the enablers left it; false for ids not on the bar.
  bool IsButtonEnabled(int id) const;
  bool IsButtonChecked(int id) const;
  // Whether a button shows a picture (else its text).
  bool ShowsPicture(int id) const;
  // The tooltip text of a button as shown now (empty while tooltips are off).
  std::string GetTip(int id) const;
  // As when a person presses the button: false when it is not on the bar or disabled.
  bool PressButton(int id);
  // As when the mouse comes to rest on the button: the real button gets the pointer's enter
  // event (and the one it was on its leave event); id 0 leaves the bar.
  void HoverButton(int id);

  // The frame's switches applied to this bar.
  void ApplySwitches();
  // Runs the enablers of the buttons from the frame.
  void UpdateButtons();

  void Destroy(int code = 0) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;
  void SetupWindow() override;

private:
  friend class ToolbarPeer;
  void Build();
  void NoteHover(int id); // the pointer entered button id (0: left it)
  MdiFrame *Frame() const;
  std::vector<int> layout_;
  int hoverId_ = 0; // the button the pointer is on
  Dock dock_;
  std::vector<Handle> gadgetWindows_;
};

// The toolbar layout of frame in the settings below the program root, key "Toolbars": the
// switches of the frame and, per bar, its name, visibility, place and layout. Save answers false
// when the settings could not be written; Load leaves what is missing as it is.
bool SaveToolbarLayout(MdiFrame &frame, SettingsStore &store);
bool LoadToolbarLayout(MdiFrame &frame, SettingsStore &store);

} // namespace platform
