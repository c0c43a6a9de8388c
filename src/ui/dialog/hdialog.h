#pragma once
// The base of the program's dialogs. Over the platform's dialog it adds:
// - running modally in the application's own modal loop (accelerators and message filtering
//   keep working there) or in the system's dialog loop, and placement relative to a reference
//   window by a run-mode word;
// - the Apply (1111) / auto-apply (menu item 1117) / Restore (1115) protocol of property
//   dialogs, and the messages 1186 (to the parent when the dialog goes) and 1187 (set focus);
// - control access by id, with repainting aliases for ids 65400-65499;
// - help (F1, Ctrl+F1, Help button 1113, WM_HELP, context help), Alt shortcuts that grow at run
//   time, a key list picked with Alt+1 ... Alt+0, Alt+- and Alt++, and the forwarding of shortcut
//   commands 15000 + virtual key to the parent (hdialog_keys.cpp);
// - anchoring of controls to the right and bottom edges, layout constraints, a minimum size and
//   Ctrl+wheel zoom (hdialog_layout.cpp).
//
// A dialog of the program derives from HDialog, builds its control objects in its constructor
// and reads its results from bound variables after OK:
//
//   class MyDialog : public HDialog {
//   public:
//     explicit MyDialog(platform::Window *parent)
//         : HDialog(parent, DialogInfo{5100, kMyDialogId, nullptr, kMyHelp}, kMyAnchors) {}
//   protected:
//     bool CanClose() override { /* validate, take the values over */ }
//     void Restore() override { /* put back the values it was opened with */ }
//   };
//   MyDialog(frame).RunModal();

#include "platform/accelerator.h"
#include "platform/command_enabler.h"
#include "platform/controls/static_control.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/response_table.h"
#include "ui/dialog/dialog_info.h"

#include <cstdint>
#include <vector>

// The program's messages and commands around every dialog.
inline constexpr std::uint32_t kMsgDialogGone = platform::WM_USER + 162; // 1186: to the parent
inline constexpr std::uint32_t kMsgSetFocusTo = platform::WM_USER + 163; // 1187
inline constexpr int kCmdApply = 1111;
inline constexpr int kApplyMenuButtonId = 1112;
inline constexpr int kCmdHelp = 1113;
inline constexpr int kCmdRestore = 1115;
inline constexpr int kApplyMenuId = 1116;
inline constexpr int kCmdAutoApply = 1117;
inline constexpr int kKeyLabelStaticId = 1136;
inline constexpr int kFirstMnemonicId = 1160;
inline constexpr int kCmdKeyListFirst = 1120; // Alt+1 ... Alt+9, Alt+0, Alt+-, Alt++
inline constexpr int kCmdKeyListLast = 1131;
inline constexpr int kKeyListAccelerators = 1135;

// Run-mode words: own modal loop, centred on the main window (the default of RunModal); the
// same in the system's dialog loop; centred on the screen in the system loop; left edge at the
// right edge of the parent's parent, tops aligned, flipping horizontally allowed.
inline constexpr int kRunCentredOwnLoop = 3413;
inline constexpr int kRunCentred = 3412;
inline constexpr int kRunScreenCentred = 340;
inline constexpr int kRunBesideGrandParent = 6829;

// The default help table, consulted also for the common ids.
extern const HelpIdPair kDefaultHelpTable[];

// An alias of a template control that redraws itself wholly whenever it is moved or sized.
class TRepaintingControl : public platform::Static {
public:
  using platform::Static::Static;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;
};

class HDialog : public platform::Dialog {
public:
  HDialog(platform::Window *parent, const DialogInfo &info,
          const platform::ResourceModule &module = platform::ApplicationModule());
  // With an anchor table; null means the empty table (resizable without anchored controls).
  HDialog(platform::Window *parent, const DialogInfo &info, const AnchorEntry *anchorTable,
          const platform::ResourceModule &module = platform::ApplicationModule());
  ~HDialog() override;

  // Modal with run mode 3413; the end code, -1 when the window could not be created.
  int RunModal();
  // Bit 0 of mode: the application's modal loop (when the main window is enabled), else the
  // system's dialog loop. The other bits place the dialog (PlaceWindow).
  int RunModalMode(int mode);
  int GetRunMode() const { return runMode_; }
  bool InOwnModalLoop() const { return inOwnModalLoop_; }
  // Modeless, then SetIcon; false only when the window could not be created.
  bool CreateWithIcon(const platform::ResourceModule &module, const platform::ResourceId &icon);
  using platform::Dialog::SetIcon;
  bool SetIcon(const platform::ResourceModule &module, const platform::ResourceId &icon) {
    return Dialog::SetIcon(icon, module);
  }
  // The close request with code; a dialog marked to be deleted on close is deleted by the
  // application once the message in hand has been handled.
  void CloseModeless(int code);
  // The object deletes itself (after the message in hand) once its window is gone.
  void SetDeleteOnClose(bool on) { deleteOnClose_ = on; }
  // Positions the dialog by the placement bits of mode (see the .cpp).
  void PlaceWindow(int mode);

  // Apply protocol.
  void ApplyNow();
  void ToggleAutoApply();
  bool IsAutoApply() const { return autoApply_; }
  // A MenuButton on control 1112 with menu 1116; call before the window is created.
  void AddApplyMenuButton();

  // The control with this id, or nullptr; ids 65400-65499 are TRepaintingControl aliases.
  platform::Window *GetControl(int id);
  // When the holder holds a font object, window shows it at once (the holder keeps it; the
  // window only uses it); otherwise nothing happens. Returns window.
  static platform::Window *ApplyFont(const platform::FontHolder &font, platform::Window *window);

  // Help, shortcuts and key list (hdialog_keys.cpp).
  // Registers Alt+character shortcuts (chars is UTF-8, count characters); the first command id
  // assigned, the others follow in order.
  int AddMnemonics(const char *chars, int count);
  // A list box or combo box whose items Alt+1 ... Alt+0 pick (relative to the top visible item),
  // Alt+- and Alt++ step through.
  void AttachKeyList(platform::Window *list, bool withDigits);
  platform::Window *GetKeyList() const { return platform::Window::FromHandle(keyList_); }
  // Writes "&1 &2 ... &+" for the items of the key list into a static.
  void SetKeyLabels(int staticId);
  void KeyListPick(int command);
  void ContextHelp(platform::Window *window);
  const HelpIdPair *GetHelpTable() const { return helpTable_; }
  int32_t GetHelpContext() const { return helpContext_; }

  // Resizing and layout (hdialog_layout.cpp).
  void SetAnchorTable(const AnchorEntry *table);
  void EnableResizing();
  const AnchorEntry *GetAnchorTable() const { return anchorTable_; }
  // Layout modes per edge: 0 as is, 1 keep the distance to the right / bottom edge, 2 in
  // percent of the dialog's size (x, y: left and top edge; width, height: right and bottom).
  void SetChildLayout(platform::Window *child, int xMode, int yMode, int wMode, int hMode);
  void SetControlLayout(int controlId, int xMode, int yMode, int wMode, int hMode);
  void FirstLayout();
  bool IsLayoutDone() const { return layoutDone_; }
  platform::Size GetMinTrackSize() const { return {minTrackWidth_, minTrackHeight_}; }
  void WheelResize(unsigned keys, int delta, platform::Point point);

  void Destroy(int code = 0) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  // Command 1115; the base does nothing.
  virtual void Restore() {}
  // Once before the first layout; resizable dialogs set their layout constraints here.
  virtual void SetupLayout() {}

  void SetupWindow() override;
  void RequestClose(int code) override;

  // F1 (also command 1113 and Ctrl+F1 without a table entry): the dialog's topic, else its help
  // text in a box.
  void DialogHelp(bool ctrl);

private:
  void Init(const DialogInfo &info);
  void ApplyAutoApplyState();
  bool RunsInSystemLoop() const;
  // A hidden 2 x 2 push button whose mnemonic gives the dialog a shortcut in every loop.
  void AddMnemonicButton(char32_t ch, int command);
  void OnFocusMessage(platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnHelp(platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnContextMenu(platform::WParam wParam, platform::LParam lParam);
  platform::LResult OnWindowPosChanged(const platform::Message &m);
  platform::LResult OnSize(const platform::Message &m);
  platform::LResult OnGetMinMaxInfo(const platform::Message &m);
  platform::LResult OnMouseWheel(platform::WParam wParam, platform::LParam lParam);
  void CeAutoApply(platform::CommandEnabler &ce);
  void CmHelp() { DialogHelp(false); }
  // Right click and "?" on a control: its pop-up topic from the tables, else the dialog's topic.
  void ControlHelp(platform::Handle item, int id, unsigned command);
  void ForwardKey(int command);
  // Re-lays out the children with layout constraints for the current client size.
  void LayoutChildren();
  void AnchorControls(int width, int height);

  const HelpIdPair *helpTable_ = nullptr;
  int32_t helpContext_ = 0;
  const char *helpText_ = nullptr;
  bool inOwnModalLoop_ = false;
  int runMode_ = 0;
  platform::Handle keyList_ = 0;
  platform::AcceleratorTable accelerators_;
  int nextMnemonicId_ = kFirstMnemonicId;
  int refWidth_ = 0; // client size at the last anchoring step
  int refHeight_ = 0;
  const AnchorEntry *anchorTable_ = nullptr;
  bool autoApply_ = false;
  bool layoutDone_ = false;
  int minTrackWidth_ = 0;
  int minTrackHeight_ = 0;
  bool deleteOnClose_ = false;

  struct ChildLayout {
    platform::Handle child;
    int mode[4];           // x, y, width, height
    platform::Rect at;     // the child's rectangle when the constraint was set (client coordinates)
    platform::Size client; // the dialog's client size then
  };
  std::vector<ChildLayout> layouts_;
};

// Free functions for dialog controls; missing controls are skipped.
// Whether the control was disabled before.
bool EnableDlgItem(platform::Window &dialog, int controlId, bool enable);
void EnableDlgItems(platform::Window &dialog, const uint16_t *ids, int count, bool enable);
void ShowDlgItems(platform::Window &dialog, const uint16_t *ids, int count, bool show);
// Whether the control was visible before.
bool ShowDlgItem(platform::Window &dialog, int controlId, bool show);
// The focus window when its control id is one of ids (and not 0), else nullptr.
platform::Window *GetFocusedCtrlOf(platform::Window &dialog, const uint16_t *ids, int count);
