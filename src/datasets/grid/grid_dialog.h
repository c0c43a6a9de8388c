#pragma once
// GridDialog: the data-entry dialog. A DSetGrid with OK, take-over, restore and cancel buttons
// that edits a data set or X/Y/Z arrays for an owner window and hands the edited data back
// through the owner protocol (message ownerMessage to the parent, wParam the code, lParam a
// GridTransfer). With an owner the grid works on private copies; without one it edits the
// arrays in place.
//
// Codes: 0 take over the grid's data (a, b, c = its X, Y, Z); 1 reload (the owner fills a, b, c,
// param 100, or a data set in a); 2 the dialog goes or switches to other data; 3 context menu
// (param in: key state; a: the screen point); 4 state changed (posted, no record); 5 help. The
// owner answers 1000 when it handled the code; param carries its result.

#include "ui/dialog/hdialog.h"

#include "platform/accelerator.h"
#include "ui/shell/child_messages.h"

#include <cstdint>
#include <string>

class Arry;
class DSetGrid;
class d2DSet;

// The pop-up topics of the grid dialog's controls.
extern const HelpIdPair kGridHelpTable[];

class GridDialog : public HDialog {
public:
  // caption non-null: the captioned popup, else the captionless child form.
  GridDialog(platform::Window *parent, const char *caption, uint32_t ownerMessage, Arry *x, Arry *y,
             Arry *z);
  GridDialog(platform::Window *parent, const char *caption, uint32_t ownerMessage, d2DSet *dataSet);
  ~GridDialog() override;

  DSetGrid *Grid() const { return grid_; }
  uint32_t OwnerMessage() const { return ownerMessage_; }

  // Hands the data to the owner; true when it took them.
  bool TakeOver();
  void Reload(bool ask);
  // False when the user cancelled or the data could not be handed over.
  bool SwitchData(d2DSet *dataSet, bool ask);
  void SetSyncState(int code);
  int SyncState() const { return syncState_; }
  // Asks question when the grid is modified; false for Cancel or a failed take-over.
  bool AskTakeOver(const char *question);
  void ClearModified();
  void DiscardAndCancel();
  bool ConfirmDiscard();
  // Sends code with the grid's X, Y, Z; true when the owner handled it.
  bool NotifyOwner(int code);
  // The caption of window (null: the dialog) by modification and sync state; force rewrites it
  // even when the state did not change.
  void UpdateCaption(platform::Window *window, bool force = false);
  void SetTitle(const std::string &title) { title_ = title; }
  const std::string &Title() const { return title_; }
  bool HasFocus() const;
  int Message(const char *text, unsigned style);
  void SetSpecialValues(bool on);
  // The owner's data changed elsewhere (state -9): asks whether to take them.
  void CheckOwnerChange();

  bool CanClose() override;
  void Destroy(int code = 0) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void Restore() override;
  void RequestClose(int code) override;

private:
  void Init(const char *caption);
  platform::LResult SendOwner(int code, GridTransfer &record);
  void PostOwnerState();
  void LayoutControls();
  void CmOk();
  void CmCancel();
  void CmTakeOver() { TakeOver(); }
  void CmHelpContext();
  platform::LResult EvContextMenuRequest(platform::WParam keys, platform::LParam point);
  platform::LResult EvGridModified(platform::WParam changed, platform::LParam flag);
  platform::LResult EvOwnerNotice(platform::WParam kind, platform::LParam);
  platform::LResult EvRightButtonDown(platform::WParam keys, platform::LParam point);
  platform::LResult EvWindowPosChanged(const platform::Message &m);
  platform::LResult EvEnable(platform::WParam enable, platform::LParam);

  uint32_t ownerMessage_ = 0;
  int syncState_ = 0;
  int captionState_ = 0;
  DSetGrid *grid_ = nullptr;
  std::string title_;
  bool captioned_ = false;
  platform::AcceleratorTable accelerators_;
  platform::Size laidOut_{-1, -1};
};
