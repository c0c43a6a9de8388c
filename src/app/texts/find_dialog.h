#pragma once
// The editor's find and replace dialog: modeless, one at a time, over the search of the editor
// control it was opened for (what, with what, direction, case, whole words).

#include "ui/dialog/hdialog.h"

class FileEdit;

class FindDialog : public HDialog {
public:
  // Shows the dialog for edit (a dialog open for another editor, or of the other kind, goes
  // first); the dialog, or nullptr when it could not be made.
  static FindDialog *Show(FileEdit &edit, bool replace);
  // The dialog open now, or nullptr.
  static FindDialog *Current();

  ~FindDialog() override;

  bool IsReplace() const { return replace_; }
  FileEdit *Editor() const;

  void Destroy(int code = 0) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  FindDialog(FileEdit &edit, bool replace);
  // The fields into the editor's search; false when there is nothing to search for.
  bool TakeFields();
  void CmFindNext();
  void CmReplace();
  void CmReplaceAll();

  platform::Handle edit_;
  bool replace_;
};
