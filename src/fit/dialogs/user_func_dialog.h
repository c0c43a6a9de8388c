#pragma once
// The editor of a user-defined fit function: the formula with syntax check, a test at one x,
// the insertion of ready-made terms, and Ok with fresh or kept parameters.
//
//   if (UserFuncDialog(frame, model.Function()).RunModal() == IDOK) ... // the formula was set

#include "base/text/new_str.h"
#include "ui/dialog/hdialog.h"

#include <chrono>
#include <string>

class DblEdit;
class StrComboBox;
class TxtEdit;
class UserFitFunction;

// One ready-made term: "?" stands for the index (the polynomial's term and declaration are made
// from its order instead).
struct FitInsertEntry {
  const char *name;
  const char *term;
  const char *declaration;
};
inline constexpr int kFitInsertCount = 8;
inline constexpr int kFitInsertPolynomial = 6;
extern const FitInsertEntry kFitInsertList[kFitInsertCount];

class UserFuncDialog : public HDialog {
public:
  UserFuncDialog(platform::Window *parent, UserFitFunction &function);

  // The x of the test, one value for the whole program run.
  static double &TestX();
  // Inserts entry at the caret as a pick from the list does (asking for its index or order).
  void InsertEntry(int entry);
  // The index proposed for the next insertion (-1 before the first one with an index).
  int RunningIndex() const { return runningIndex_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;
  void Restore() override;

private:
  // The editor's text with CR LF line ends, and back.
  std::string EditorText();
  void SetEditorText(const std::string &crlf);
  void CmSyntaxCheck();
  void CmTest();
  void CmOkFresh();
  void CmOkKeep();
  void CmNothing() {}
  void EvListFocus();
  void EvListPicked();
  void EvListClosed();
  void MaybeInsert();

  UserFitFunction &function_;
  NewStr copy_; // the editor's text
  TxtEdit *editor_;
  DblEdit *x_;
  StrComboBox *list_;
  bool keep_ = false;
  int runningIndex_ = -1;
  std::chrono::steady_clock::time_point picked_{};
  std::chrono::steady_clock::time_point closed_{};
};
