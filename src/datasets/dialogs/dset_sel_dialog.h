#pragma once
// Choosing data sets of the main client from a list: several at once for saving or exporting
// them together (DSetSelDialog, "Datensätze speichern"), or exactly one for a client request
// (DSetSmplSelDialog). The list shows the sets the filter lets through (DListBox::Fill kinds),
// starts on the active data set and marks sets with unsaved changes; Alt+digit picks lines.

#include "ui/controls/idx_list.h"
#include "ui/dialog/hdialog.h"

class Brelix;
class DListBox;

class DSetSelDialog : public HDialog {
public:
  // indexes: out the chosen data sets in list order (on OK only). filter: the DListBox kind.
  DSetSelDialog(Brelix &client, IndexList &indexes, int filter);

  DListBox *List() const { return list_; }
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  void CmAll();
  void CmNone();
  void CmUnsaved();

  Brelix &client_;
  IndexList &indexes_;
  int filter_;
  DListBox *list_;
};

class DSetSmplSelDialog : public HDialog {
public:
  // result: -1 at first, the chosen data set on OK. caption: the window title, none keeps the
  // template's.
  DSetSmplSelDialog(Brelix &client, int &result, int filter, const char *caption = nullptr);

  DListBox *List() const { return list_; }

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  Brelix &client_;
  int &result_;
  int filter_;
  const char *caption_;
  DListBox *list_;
};
