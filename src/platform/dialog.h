#pragma once
// A dialog made from a template: its controls are child windows in template order, attached to
// control objects the dialog's class made for their ids (others get a plain object of their
// kind). It runs modeless (Create), in the system's dialog loop (Execute: the application's
// pre-translation does not run inside), or modeless inside the application's modal loop.
//
// Keyboard: Tab and Shift+Tab move through the controls with WS_TABSTOP, Enter presses the
// focused push button or else the default button (IDOK when there is none), Esc sends IDCANCEL
// (also where the Cancel button is hidden or missing), Alt+letter (and the letter alone outside
// text fields) acts on the control whose text marks that letter with '&': a label moves the focus
// to the control after it, a check box or radio button takes the focus and is clicked, a push
// button is clicked, also a hidden one (hidden 2x2 buttons give a dialog shortcuts in every
// loop; Tab never stops on them). F1 sends WM_HELP to the focused control (which hands it to the
// dialog).
// Right click sends WM_CONTEXTMENU; the "?" button of DS_CONTEXTHELP sends WM_HELP for the
// control clicked.
//
// A template with WS_CHILD is a captionless child inside its parent's client area.
//
// IDOK asks RequestClose (the close check, then EndDialog); IDCANCEL and the close box end the
// dialog with IDCANCEL. WM_GETMINMAXINFO is asked whenever the dialog's size may change and
// limits how far a person can size it (only WS_THICKFRAME dialogs are sizable by hand).

#include "platform/controls/control.h"
#include "platform/font.h"
#include "platform/resources.h"
#include "platform/window.h"

#include <memory>
#include <vector>

namespace platform {

class Dialog : public Window {
public:
  // The template must outlive the dialog.
  Dialog(Window *parent, const DialogSpec &spec);
  // The template with this id of module; a missing template makes Execute answer -1 and
  // Create fail.
  Dialog(Window *parent, const ResourceId &id, const ResourceModule &module = ApplicationModule());

  bool HasTemplate() const { return hasSpec_; }
  const DialogSpec &GetTemplate() const { return spec_; }

  // Runs the dialog in the system's dialog loop with its parent's top-level window disabled;
  // the end code, or -1 when the window could not be created. A quit request ends it with
  // IDCANCEL.
  int Execute();
  // Executed by the system's dialog loop (also while it is being set up for it).
  bool IsExecuting() const { return executing_; }
  // Ends the dialog with code: the system's loop returns it; a modeless dialog is destroyed
  // with it.
  void EndDialog(int code);
  // The code the dialog ended with last (IDCANCEL before that).
  int GetEndCode() const { return endCode_; }

  // The control with this id, or nullptr.
  Window *GetControl(int id) const { return GetChild(id); }
  template <class T> T *GetControlAs(int id) const { return dynamic_cast<T *>(GetChild(id)); }
  // The controls in template order, then those the program added.
  std::vector<Window *> GetControlsInOrder() const;

  // Dialog units of the template's font to pixels.
  DialogBaseUnits GetBaseUnits() const { return base_; }
  Rect MapDialogRect(const Rect &dlu) const { return DialogUnitsToPixels(dlu, base_); }

  // The default push button's id (DM_GETDEFID); 0 when there is none.
  int GetDefaultId() const { return defId_; }
  void SetDefaultId(int id);

  // The caption's small icon from a resource; false when module has no such icon.
  bool SetIcon(const ResourceId &icon, const ResourceModule &module = ApplicationModule());

  void Destroy(int code = 0) override;
  std::optional<LResult> Respond(const Message &m) override;

  // The dialog's keyboard handling (see above) for a key the focused control left; true when
  // the key did something. vk is the virtual key, ch the character typed (0 for none).
  bool HandleDialogKey(int vk, char32_t ch, bool alt);
  // Asks WM_GETMINMAXINFO and applies the tracking limits to the window.
  void UpdateTrackLimits();

protected:
  // Builds the controls of the template, then the base creates them; sets tab order, mnemonic
  // buddies, the default button and the focus on the first control with WS_TABSTOP.
  void SetupWindow() override;
  // The close request of IDOK: CanClose, then EndDialog(code).
  virtual void RequestClose(int code);
  LResult DefaultProcessing(const Message &m) override;
  std::unique_ptr<WindowPeer> MakePeer() override;
  // A template with WS_CHILD makes a child dialog inside its parent's client area (the client
  // of a frame window); every other dialog is a window of its own.
  bool IsTopLevelWindow() const override { return !IsChildForm(); }
  bool IsChildForm() const { return hasSpec_ && (spec_.style & WS_CHILD) && GetParent(); }

private:
  void CmOk();
  void CmCancel();
  // The control of kind and style for a template line nobody attached an object to.
  Control *MakeControl(const ControlSpec &spec);
  bool Mnemonic(char32_t ch);

  DialogSpec spec_;
  bool hasSpec_ = false;
  // The template's font as a font object: the dialog's font and its template controls'.
  std::unique_ptr<Font> templateFont_;
  DialogBaseUnits base_;
  std::vector<Handle> order_; // the template's controls
  int setups_ = 0;            // window set-ups so far: a second run keeps its control objects
  int defId_ = 0;
  bool executing_ = false;
  bool ended_ = false;
  int endCode_ = IDCANCEL;
};

// What the window system does when a person presses the caption's minimise (SC_MINIMIZE) or
// maximise (SC_MAXIMIZE) button of a dialog whose template has WS_MINIMIZEBOX / WS_MAXIMIZEBOX:
// the dialog gets WM_SYSCOMMAND with the code and decides; one that leaves it to the default is
// minimised or maximised. Tests press the buttons this way. False without a window.
bool PressCaptionButton(Dialog &dialog, unsigned code);

// Messages and texts of dialog controls by id; nothing happens (0, "") for a missing control.
LResult SendDlgItemMessage(Window &dialog, int id, std::uint32_t msg, WParam wParam = 0,
                           LParam lParam = 0);
bool SetDlgItemText(Window &dialog, int id, std::string_view text);
std::string GetDlgItemText(Window &dialog, int id);

} // namespace platform
