/*
 * Runs a small two-field dialog built on DiagPropDialog and checks when typed values reach a
 * diagram, which notices the owner window gets and how many undo entries remain.
 * RegisterTestDialog supplies the template, SizeDialog binds its edits to the current target, and
 * Plot holds the owner window and the lists. A test either calls RunPlotPropertyDialog or brackets
 * a scripted run itself, with BeginDialogChange before it and PushAllChanges after it. The undo
 * depth is static in DiagramList, so it outlives a test and Plot sets it again.
 */
#include "plot/props/prop_dialog.h"

#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "platform/controls/combo_box.h"
#include "plot/draw/diag_window.h"
#include "plot/props/element_pickers.h"
#include "plot/props/support/modal_answer.h"
#include "ui/dialog/modal_script.h"
#include "ui/edit/typed_edit.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Type;

constexpr int kTestDialogId = 31400;
constexpr int kPickerId = 31401;
constexpr int kXEditId = 31402;
constexpr int kHeightEditId = 31403;

// Both statics are initialised on the first call alone, so several SizeDialogs in one process add
// the spec to the module just once.
int RegisterTestDialog() {
  static DialogTemplate t = [] {
    DialogTemplate d("Größe", {200, 90}, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    d.Add(ControlKind::ComboBox, kPickerId, "", DluRect(7, 7, 80, 60),
          CBS_DROPDOWNLIST | WS_TABSTOP);
    d.Add(ControlKind::Static, kKeyLabelStaticId, "&1, &2, .., +/-", DluRect(95, 9, 60, 9));
    d.Add(ControlKind::Edit, kXEditId, "", DluRect(7, 25, 60, 12), WS_BORDER | WS_TABSTOP);
    d.Add(ControlKind::Edit, kHeightEditId, "", DluRect(7, 41, 60, 12), WS_BORDER | WS_TABSTOP);
    d.Add(ControlKind::Button, IDOK, "&Ok", DluRect(7, 70, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP);
    d.Add(ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(60, 70, 50, 14), WS_TABSTOP);
    d.Add(ControlKind::Button, kCmdApply, "&Übernehmen", DluRect(113, 70, 50, 14), WS_TABSTOP);
    d.Add(ControlKind::Button, kCmdRestore, "Rü&ckgängig", DluRect(7, 56, 50, 12), WS_TABSTOP);
    return d;
  }();
  static const bool done = [] {
    ApplicationModule().Add([] {
      DialogSpec s = t.Spec();
      s.id = kTestDialogId;
      return s;
    }());
    return true;
  }();
  (void)done;
  return kTestDialogId;
}

// A size dialog on the protocol: x without range, height from 0.01 to 1.
class SizeDialog : public DiagPropDialog {
public:
  // The DialogInfo argument calls RegisterTestDialog before the base constructor runs, so the
  // template is registered by the time the base gets its id. ChangeLayout is the code the tests
  // later look for in Owner::codes.
  SizeDialog(DiagWindow *owner, Diagram *target, DiagramList *plot)
      : DiagPropDialog(owner, target, plot, kPickerId, ChangeLayout,
                       DialogInfo{0, RegisterTestDialog()}) {
    x_ = new DblEdit(this, kXEditId);
    height_ = new DblEdit(this, kHeightEditId);
    // Registering both edits ties them together: a rejected height also holds back a valid x.
    AddCheckedEdit(x_);
    AddCheckedEdit(height_);
  }

protected:
  void BindControls() override {
    // The addresses come from Target() at the time of the call, so a binding fits one diagram and
    // must be made anew when the picker switches.
    x_->Bind(&Target()->x, DblEdit::kMin, DblEdit::kMax);
    height_->Bind(&Target()->height, 0.01, 1.0);
  }

private:
  DblEdit *x_, *height_;
};

// The plot window's side: a window that counts change notices.
class Owner : public DiagWindow {
public:
  Owner() : DiagWindow(nullptr, "Plot") {}
  // Passing the call on keeps the base's own handling, which the check of Changed() relies on.
  void NotifyChanged(int change) override {
    codes.push_back(change);
    DiagWindow::NotifyChanged(change);
  }
  std::vector<int> codes;
};

struct Plot {
  // The last diagram inserted becomes the current one: with n = 3 that is index 2. New diagrams
  // have x = 0.15, the value the tests use as the untouched state.
  Plot(int n) {
    DiagramList::SetMaxUndoLevels(10);
    for (int i = 0; i < n; ++i) {
      auto *d = new Diagram(Diag2D);
      d->window = &owner;
      list.Insert(d, "", -1);
    }
    list.SetCurrent(n - 1);
    EXPECT_TRUE(owner.Create());
  }
  Diagram &At(int i) { return *list.GetAt(i); }
  // Declared before the lists and so destroyed after them, because the diagrams hold a pointer to
  // this window.
  Owner owner;
  DiagramList list, undo;
};

using Scripted = uitest::Scripted<SizeDialog>;

TEST(PropDialogProtocol, RejectedInputWritesNothing) {
  uitest::Prompts prompts;
  Plot plot(1);
  Scripted dialog(&plot.owner, nullptr, &plot.list);
  bool pickerEnabled = true, keysShown = true;
  // The answer has to be queued before Run, since the message box opens in the middle of the
  // script.
  prompts.AnswerMessageBox(IDOK);
  const int code = dialog.Run([&](SizeDialog &d) {
    pickerEnabled = d.GetControl(kPickerId)->IsEnabled();
    keysShown = d.GetControl(kKeyLabelStaticId)->IsVisibleItself();
    Type(d, kXEditId, "0.3");
    // 7 is above the limit of 1.0, so Apply is refused as a whole although 0.3 would do for x.
    Type(d, kHeightEditId, "7");
    Click(d, kCmdApply);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_FALSE(pickerEnabled) << "one diagram: the picker is off";
  EXPECT_FALSE(keysShown);
  EXPECT_EQ(prompts.Records().size(), 1u) << "the edit's own message";
  EXPECT_DOUBLE_EQ(plot.At(0).x, 0.15) << "nothing written, x neither";
  EXPECT_EQ(plot.At(0).undoSnapshot, nullptr);
  EXPECT_TRUE(plot.owner.codes.empty());
}

TEST(PropDialogProtocol, TwoStoresOnOneDiagramGiveOneUndoEntry) {
  uitest::Prompts prompts;
  Plot plot(1);
  SizeDialog dialog(&plot.owner, nullptr, &plot.list);
  plottest::ModalAnswer<SizeDialog> answer(plot.owner, [&](SizeDialog &d) {
    Type(d, kXEditId, "0.3");
    Click(d, kCmdApply);
    // The diagram already has its snapshot from the first store. x goes from 0.15 to 0.3 to 0.4,
    // and undo leads back to 0.15, not to 0.3.
    Type(d, kXEditId, "0.4");
    Click(d, IDOK);
  });
  EXPECT_EQ(RunPlotPropertyDialog(dialog, plot.list, plot.undo), IDOK);
  EXPECT_DOUBLE_EQ(plot.At(0).x, 0.4);
  ASSERT_EQ(plot.undo.Count(), 1);
  EXPECT_DOUBLE_EQ(plot.undo.UndoAt(0)->snapshot->x, 0.15) << "the state before the dialog";
  EXPECT_EQ(plot.owner.codes, (std::vector<int>{ChangeLayout, ChangeLayout}));
  EXPECT_TRUE(plot.owner.Changed());
  ASSERT_TRUE(plot.list.UndoRedo(0, false, plot.undo));
  EXPECT_DOUBLE_EQ(plot.list.GetAt(0)->x, 0.15);
}

TEST(PropDialogProtocol, PickerSwitchStoresFirstAndGivesOneEntryPerDiagram) {
  uitest::Prompts prompts;
  Plot plot(3);
  std::vector<std::string> shown;
  bool pickerEnabled = false;
  Scripted dialog(&plot.owner, nullptr, &plot.list);
  auto choose = [](SizeDialog &d, int i) {
    auto *box = dynamic_cast<ComboBox *>(d.GetControl(kPickerId));
    box->SetSelIndex(i);
    // Imitates the notice of a user's choice: the notification code in the high word, the control
    // id in the low word and the box's handle as the second parameter.
    d.SendMessage(WM_COMMAND, static_cast<WParam>(CBN_SELCHANGE << 16 | kPickerId),
                  static_cast<LParam>(box->GetHandle()));
  };
  prompts.AnswerMessageBox(IDOK);
  // The dialog is run directly here, so the test opens the change itself and collects the
  // snapshots with PushAllChanges afterwards.
  BeginDialogChange(plot.list);
  dialog.Run([&](SizeDialog &d) {
    pickerEnabled = d.GetControl(kPickerId)->IsEnabled();
    shown.push_back(GetDlgItemText(d, kXEditId)); // diagram 3, the current one
    Type(d, kXEditId, "0.5");
    choose(d, 0);
    shown.push_back(GetDlgItemText(d, kXEditId));
    Type(d, kXEditId, "0.6");
    Type(d, kHeightEditId, "2"); // rejected: the picker stays on diagram 1
    choose(d, 1);
    shown.push_back(GetDlgItemText(d, kHeightEditId));
    // Corrects the height while diagram 1 is still the target, so Ok stores 0.6 and 0.5 together
    // there.
    Type(d, kHeightEditId, "0.5");
    Click(d, IDOK);
  });
  plot.list.PushAllChanges(plot.undo);
  EXPECT_TRUE(pickerEnabled);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_DOUBLE_EQ(std::stod(shown[0]), 0.15);
  EXPECT_DOUBLE_EQ(std::stod(shown[1]), 0.15);
  EXPECT_EQ(shown[2], "2") << "the rejected input stays";
  EXPECT_DOUBLE_EQ(plot.At(2).x, 0.5);
  EXPECT_DOUBLE_EQ(plot.At(0).x, 0.6);
  EXPECT_DOUBLE_EQ(plot.At(0).height, 0.5);
  EXPECT_DOUBLE_EQ(plot.At(1).x, 0.15);
  // Diagrams 3 and 1 were stored into; diagram 2 never became the target, which leaves two
  // entries.
  EXPECT_EQ(plot.undo.Count(), 2);
  EXPECT_EQ(plot.owner.codes, (std::vector<int>{ChangeLayout})) << "picker stores send nothing";
}

TEST(PropDialogProtocol, RestoreShowsStoredValuesAndCancelKeepsApplied) {
  uitest::Prompts prompts;
  Plot plot(1);
  Scripted dialog(&plot.owner, nullptr, &plot.list);
  std::string afterRestore;
  BeginDialogChange(plot.list);
  dialog.Run([&](SizeDialog &d) {
    Type(d, kXEditId, "0.25");
    Click(d, kCmdApply);
    Type(d, kXEditId, "0.9");
    // Restore goes back to what the diagram holds, 0.25 since Apply, and not to the 0.15 from
    // before the dialog.
    Click(d, kCmdRestore);
    afterRestore = GetDlgItemText(d, kXEditId);
    Click(d, IDCANCEL);
  });
  plot.list.PushAllChanges(plot.undo);
  EXPECT_DOUBLE_EQ(std::stod(afterRestore), 0.25);
  EXPECT_DOUBLE_EQ(plot.At(0).x, 0.25);
  ASSERT_EQ(plot.undo.Count(), 1);
  ASSERT_TRUE(plot.list.UndoRedo(0, false, plot.undo));
  EXPECT_DOUBLE_EQ(plot.list.GetAt(0)->x, 0.15);
}

TEST(PropDialogProtocol, UndoOffTakesNoSnapshotAndNoCurrentDiagramRunsNothing) {
  uitest::Prompts prompts;
  Plot plot(1);
  // Must follow the construction of Plot, which sets the depth to 10.
  DiagramList::SetMaxUndoLevels(0);
  Scripted dialog(&plot.owner, nullptr, &plot.list);
  BeginDialogChange(plot.list);
  dialog.Run([&](SizeDialog &d) {
    Type(d, kXEditId, "0.3");
    Click(d, IDOK);
  });
  plot.list.PushAllChanges(plot.undo);
  EXPECT_DOUBLE_EQ(plot.At(0).x, 0.3);
  EXPECT_EQ(plot.undo.Count(), 0);
  DiagramList::SetMaxUndoLevels(10);

  DiagramList empty, undo;
  Scripted none(&plot.owner, nullptr, &empty);
  // The result 0 differs from both IDOK and IDCANCEL, so a caller can tell that no dialog ran.
  EXPECT_EQ(RunPlotPropertyDialog(none, empty, undo), 0);
  EXPECT_FALSE(none.Exists());
}

} // namespace
