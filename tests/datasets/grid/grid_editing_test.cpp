// The data-set grid, the number editor and the double grid at work in a dialog: typed numbers
// and expressions reach the arrays, Ctrl+Ins / Ctrl+Del resize them, the editor steps values,
// and the dialog's owner protocol.

#include "datasets/grid/dbl_grid.h"
#include "datasets/grid/dset_grid.h"
#include "datasets/grid/grid_dialog.h"
#include "datasets/grid/res/grid_resources.h"
#include "datasets/grid/tg_double_edit.h"

#include "base/datafile/clipboard_file.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "support/child_limits.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace platform;
using platform::test::TestWindow;

namespace {

Arry Line(const std::vector<double> &v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  for (size_t i = 0; i < v.size(); ++i)
    reinterpret_cast<double *>(a.Data())[i] = v[i];
  return a;
}

std::vector<double> Values(const Arry &a) {
  std::vector<double> v;
  for (int32_t i = 0; i < static_cast<int32_t>(a.Length()); ++i)
    v.push_back(*reinterpret_cast<const double *>(a.ElementPtr(&i, 0)));
  return v;
}

void Type(TGEdit &editor, const char *text) {
  editor.SetText(text);
  editor.SetModified(true);
}

void Key(Window &target, int vk) {
  target.SendMessage(WM_KEYDOWN, static_cast<WParam>(vk), 1);
  target.SendMessage(WM_KEYUP, static_cast<WParam>(vk), 1);
}

// A captioned dialog without owner over X and Y, created modeless.
struct Shown {
  Arry x = Line({1, 2, 3});
  Arry y = Line({10, 20, 30});
  std::unique_ptr<GridDialog> dialog;
  explicit Shown(uint32_t owner = 0, Window *parent = nullptr) {
    dialog = std::make_unique<GridDialog>(parent, "Werte", owner, &x, &y, nullptr);
    EXPECT_TRUE(dialog->Create());
    dialog->Show(SW_SHOW);
    uitest::PumpUntil([this] { return !dialog->Grid()->NotPainted(); }, 3000);
  }
  DSetGrid &Grid() { return *dialog->Grid(); }
  TGDoubleEdit &Editor() { return *Grid().Editor(); }
};

} // namespace

TEST(DSetGridEditing, PastedBlockGrowsTheArraysByItsLinesOnly) {
  for (const char *end : {"", "\r\n", "\n", "\r", "\n\r", "\t"}) {
    uitest::Prompts prompts;
    Shown s;
    PutClipboardText(s.dialog.get(),
                     (std::string("4\t40\r\n5,5\t50\r\n6\t60\r\n7\t70") + end).c_str(), true);
    prompts.AnswerMessageBox(IDYES, "Block über mehrere Zellen einfügen?");
    EXPECT_TRUE(s.Grid().PasteBlock());
    EXPECT_EQ(s.Grid().RowCount(), 4) << end;
    EXPECT_EQ(s.Grid().CurrentRow(), 3) << end;
    const Edit &window = s.Editor();
    EXPECT_EQ(window.GetText(), "70") << end;
    EXPECT_TRUE(window.IsModified()) << end;
    EXPECT_TRUE(s.Grid().CommitCell());
    EXPECT_EQ(Values(s.x), (std::vector<double>{4, 5.5, 6, 7})) << end;
    EXPECT_EQ(Values(s.y), (std::vector<double>{40, 50, 60, 70})) << end;
    s.Grid().SetModified(false);
  }
}

TEST(DSetGridEditing, ARefusedPastedFieldEndsThePasteAndStaysInTheEditor) {
  uitest::Prompts prompts;
  Shown s;
  PutClipboardText(s.dialog.get(), "4\t40\r\n5\t5 +\r\n6\t60\r\n", true);
  prompts.AnswerMessageBox(IDYES, "Block über mehrere Zellen einfügen?");
  prompts.AnswerMessageBox(IDOK);
  EXPECT_TRUE(s.Grid().PasteBlock());
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(s.Grid().CurrentRow(), 1);
  EXPECT_EQ(s.Grid().CurrentColumn(), 2);
  const Edit &window = s.Editor();
  EXPECT_EQ(window.GetText(), "5 +");
  EXPECT_TRUE(window.IsModified());
  EXPECT_EQ(Values(s.x), (std::vector<double>{4, 5, 3}));
  EXPECT_EQ(Values(s.y), (std::vector<double>{40, 20, 30}));
  s.Grid().SetModified(false);
}

// A pasted field may ask for 4 GB: it ends at once with the budget's message, and the paste
// stops there. (With a point in it the field is not read again with its commas as points.)
TEST(DSetGridEditing, ACostlyPastedFieldEndsQuickly) {
  EXPECT_IN_LIMITED_CHILD(
      testlimits::Memory(200u << 20), ([] {
        uitest::Prompts prompts;
        Shown s;
        PutClipboardText(s.dialog.get(), "4\tARRSUM(MATRIX(500000000,1.5))\r\n5\t50\r\n", true);
        prompts.AnswerMessageBox(IDYES, "Block über mehrere Zellen einfügen?");
        prompts.AnswerMessageBox(IDOK);
        const bool pasted = s.Grid().PasteBlock();
        bool said = false;
        for (const auto &r : prompts.Records())
          said = said || r.text.find("Der Ausdruck braucht zu viel Speicher") != std::string::npos;
        const bool kept = Values(s.x) == std::vector<double>{4, 2, 3};
        s.Grid().SetModified(false);
        return pasted && said && kept;
      }));
}

TEST(DSetGridEditing, TypedNumbersAndExpressionsReachTheArrays) {
  uitest::Prompts prompts;
  Shown s;
  ASSERT_EQ(s.Grid().CurrentRow(), 0);
  ASSERT_EQ(s.Grid().CurrentColumn(), 1);
  // The comma is read as the decimal point; Enter commits and moves down (enterMode 1).
  Type(s.Editor(), "1,5");
  Key(s.Editor(), VK_RETURN);
  EXPECT_EQ(Values(s.x), (std::vector<double>{1.5, 2, 3}));
  EXPECT_EQ(s.Grid().CurrentRow(), 1);
  EXPECT_TRUE(s.Grid().IsModified());
  // Expressions see the grid's arrays as DX, DY, DZ.
  s.Grid().GoToCell(1, 1);
  Type(s.Editor(), "DX[2] * 2 + DY[0]");
  ASSERT_TRUE(s.Grid().CommitEdit(true));
  EXPECT_EQ(Values(s.y), (std::vector<double>{10, 16, 30}));
  // A text that is no expression shows the evaluator's text and keeps the cell.
  prompts.AnswerMessageBox(IDOK);
  Type(s.Editor(), "1 +");
  EXPECT_FALSE(s.Grid().CommitEdit(true));
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Eingabefehler!");
  EXPECT_EQ(Values(s.y), (std::vector<double>{10, 16, 30}));
}

TEST(DSetGridEditing, CtrlInsertAndDeleteResizeAllArrays) {
  uitest::Prompts prompts;
  Shown s;
  s.Grid().GoToCell(1, 0);
  s.Grid().CmInsertRow();
  EXPECT_EQ(Values(s.x), (std::vector<double>{1, 2, 2, 3}));
  EXPECT_EQ(Values(s.y), (std::vector<double>{10, 20, 20, 30}));
  EXPECT_EQ(s.Grid().RowCount(), 4);
  s.Grid().GoToCell(0, 0);
  s.Grid().CmDeleteRow();
  EXPECT_EQ(Values(s.x), (std::vector<double>{2, 2, 3}));
  // Columns are the arrays themselves in this layout.
  s.Grid().CmInsertCol();
  EXPECT_EQ(s.Grid().ColumnCount(), 2);
  // The last element stays.
  Arry one = Line({4});
  s.Grid().SetData(&one, nullptr, nullptr, false, true);
  prompts.AnswerMessageBox(IDOK, kKeepOneElement);
  s.Grid().CmDeleteRow();
  EXPECT_EQ(Values(one), std::vector<double>{4});
}

TEST(DSetGridEditing, StepsAndRange) {
  uitest::Prompts prompts;
  Shown s;
  TGDoubleEdit &e = s.Editor();
  e.SetValue(-100);
  e.StepBy(1, 1); // Ctrl with '+': one percent, towards zero for a negative value
  EXPECT_DOUBLE_EQ(Values(s.x)[0], -100 / 1.01);
  e.SetValue(100);
  e.StepBy(1, 10); // Ctrl+Shift with '+'
  EXPECT_DOUBLE_EQ(Values(s.x)[0], 100 * std::pow(1.01, 10));
  e.SetBounds(-5, 5);
  e.StepBy(-1, 0); // x = 0 jumps to the bound
  EXPECT_EQ(Values(s.x)[0], -5);
  // A stepped value beyond a bound is refused by the commit's check.
  e.SetValue(5);
  prompts.AnswerMessageBox(IDOK, "Die Eingabe liegt außerhalb des zulässigen Wertebereichs von "
                                 "-5 bis 5!");
  e.StepBy(1, 10);
  EXPECT_EQ(Values(s.x)[0], -5);
  // The key path: Ctrl and the physical '+' key.
  e.SetBounds(-1e300, 1e300);
  e.SetValue(200);
  SendKeyInput(VK_CONTROL, true, &e);
  SendKeyInput(VK_ADD, true, &e);
  SendKeyInput(VK_ADD, false, &e);
  SendKeyInput(VK_CONTROL, false, &e);
  uitest::Pump();
  EXPECT_DOUBLE_EQ(Values(s.x)[0], 200 * 1.01);
}

TEST(DSetGridEditing, DigitsAndSettings) {
  Shown s;
  s.Grid().SetPrecision(-2);
  EXPECT_EQ(s.Editor().Format(1234.5678), "1234.57");
  EXPECT_EQ(s.Grid().Precision(), -2);
  DSetGridSettings r;
  s.Grid().GetSettings(r);
  EXPECT_EQ(r.digits, -2);
  r.digits = 500;
  r.row = 99;
  r.flags |= DSetGridSettings::kRowWise;
  s.Grid().ApplySettings(r);
  EXPECT_EQ(s.Grid().Precision(), 13);
  EXPECT_TRUE(s.Grid().RowWise());
  EXPECT_EQ(s.Grid().ColumnCount(), 3);
  EXPECT_LT(s.Grid().CurrentRow(), s.Grid().RowCount());
}

TEST(DblGridEditing, OwnCopyIsWrittenBackOnCommit) {
  double values[6] = {1, 2, 3, 4, 5, 6};
  TestWindow parent;
  ASSERT_TRUE(parent.Create());
  RegisterGridResources();
  auto *grid = new DblGrid(&parent, 100, values, 3, 2, true, "%1d", nullptr);
  EXPECT_EQ(grid->Flags(), 0x10533u | TGF_COLUMNHEADER);
  ASSERT_TRUE(grid->Create());
  const double nine = 9;
  grid->StoreCell(1, 2, &nine);
  EXPECT_EQ(grid->Data()[4], 9);
  EXPECT_EQ(values[4], 5);
  EXPECT_EQ(parent.Count(kMsgDblGridModified), 1);
  EXPECT_EQ(grid->GetColTitle(1), "1");
  EXPECT_EQ(grid->GetColTitle(4), "");
  EXPECT_TRUE(grid->CommitEdits());
  EXPECT_EQ(values[4], 9);
  EXPECT_EQ(*static_cast<const double *>(grid->CellData(0, 0)), -INFINITY);
  EXPECT_EQ(DblGrid::FlagsFor(1, nullptr, nullptr), 0x18133u);
}

TEST(GridDialogProtocol, WithoutOwner) {
  uitest::Prompts prompts;
  Shown s;
  EXPECT_FALSE(s.dialog->GetControl(kGridTakeOverId)->IsVisibleItself());
  EXPECT_FALSE(s.dialog->GetControl(kGridRestoreId)->IsVisibleItself());
  prompts.AnswerMessageBox(IDOK, "Fehler bei der Datenübergabe: Keine Verbindung zum Besitzer "
                                 "der Daten!");
  EXPECT_FALSE(s.dialog->TakeOver());
  // Cancel on an unmodified grid closes without a question.
  s.dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
  uitest::Pump();
  EXPECT_FALSE(s.dialog->Exists());
}

TEST(GridDialogProtocol, OwnerAnswers) {
  uitest::Prompts prompts;
  TestWindow owner;
  ASSERT_TRUE(owner.Create());
  int takeOverResult = -4;
  Arry rx = Line({7, 8}), ry = Line({70, 80});
  int reloadResult = 100;
  owner.onMessage = [&](TestWindow &, const platform::Message &m) -> std::optional<LResult> {
    if (m.msg != kMsgGridOwner || !m.lParam)
      return std::nullopt;
    auto &r = *reinterpret_cast<GridTransfer *>(m.lParam);
    if (m.wParam == 0)
      r.param = takeOverResult;
    if (m.wParam == 1) {
      r.param = reloadResult;
      r.a = &rx;
      r.b = &ry;
      r.c = nullptr;
    }
    return kOwnerHandled;
  };
  Shown s(kMsgGridOwner, &owner);
  EXPECT_TRUE(s.dialog->GetControl(kGridTakeOverId)->IsVisibleItself());
  const double v = 5;
  s.Grid().StoreCell(0, 1, &v);
  EXPECT_EQ(Values(s.x)[0], 1); // an owner gets copies
  // -4: no box, still modified.
  EXPECT_FALSE(s.dialog->TakeOver());
  EXPECT_TRUE(s.Grid().IsModified());
  takeOverResult = 0;
  EXPECT_TRUE(s.dialog->TakeOver());
  EXPECT_FALSE(s.Grid().IsModified());
  // Reload with 100 takes the three arrays.
  s.dialog->Reload(false);
  EXPECT_EQ(s.Grid().RowCount(), 2);
  EXPECT_EQ(Values(*s.Grid().arrays[1]), (std::vector<double>{70, 80}));
  // Sync state: 1 on -9 gives 1 and tells the owner.
  s.dialog->SetSyncState(-9);
  uitest::Pump();
  const int before = owner.Count(kMsgGridOwner);
  s.dialog->SetSyncState(1);
  EXPECT_EQ(s.dialog->SyncState(), 1);
  uitest::Pump();
  EXPECT_GT(owner.Count(kMsgGridOwner), before);
  // The caption shows the star and the out-of-step remark while modified.
  s.Grid().StoreCell(0, 1, &v);
  s.dialog->UpdateCaption(nullptr);
  EXPECT_EQ(s.dialog->GetCaption(), "* [Werte - nicht synchronisiert]");
  s.dialog->ClearModified();
  s.dialog->Destroy();
}
