// Stepping by keys, scroll arrows and remote keys, leaving a field, and the change notice.

#include "ui/edit/edit_test_dialog.h"

#include "platform/keyboard.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <limits>

namespace {

using namespace platform;
using namespace edittest;

// Presses vk with the modifier keys held (VK_SHIFT, VK_CONTROL) at the focused window.
void Press(std::initializer_list<int> held, int vk) {
  for (int m : held)
    SendKeyInput(m, true);
  SendKeyInput(vk, true);
  SendKeyInput(vk, false);
  for (int m : held)
    SendKeyInput(m, false);
  uitest::Pump();
}

class Stepping : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    uitest::Pump();
  }
  void TearDown() override { dialog.Destroy(0); }
  int Notices(ValueEdit &e) { return dialog.Count(CommandWParam(e.GetId(), HEN_CHANGED)); }
  // Notices of kInt in either WM_COMMAND form.
  int IntNotices() {
    return dialog.Count(CommandWParam(kInt, HEN_CHANGED)) +
           dialog.Count(MakeWParam(HEN_CHANGED, kInt));
  }

  uitest::Prompts prompts;
  EditDialog dialog;
};

TEST_F(Stepping, KeysStepAsTheTableSays) {
  struct Case {
    std::initializer_list<int> held;
    int vk;
    int32_t step;
    int32_t expected; // from 50
  };
  const Case cases[] = {
      {{}, VK_UP, 1, 51},
      {{VK_SHIFT}, VK_UP, 1, 60},
      {{VK_CONTROL}, VK_UP, 1, 51}, // a tenth of a step is one unit
      {{VK_CONTROL}, VK_UP, 5, 51},
      {{VK_CONTROL, VK_SHIFT}, VK_UP, 5, 55},
      {{}, VK_DOWN, 1, 49},
      {{}, VK_PRIOR, 1, 60},
      {{VK_SHIFT}, VK_PRIOR, 1, 150},
      {{}, VK_NEXT, 3, 20},
      {{VK_CONTROL}, VK_PRIOR, 7, IntEdit::kMax},
      {{VK_CONTROL}, VK_NEXT, 7, IntEdit::kMin},
      {{VK_CONTROL}, VK_OEM_PLUS, 1, 51},
      {{VK_CONTROL, VK_SHIFT}, VK_OEM_PLUS, 1, 60},
      {{VK_CONTROL}, VK_OEM_MINUS, 1, 49},
      {{VK_CONTROL, VK_SHIFT}, VK_OEM_MINUS, 1, 40},
      {{VK_CONTROL}, VK_ADD, 2, 52},
      {{VK_CONTROL}, VK_SUBTRACT, 2, 48},
  };
  IntEdit &e = *dialog.intEdit;
  e.SetFocus();
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "vk " << c.vk << " step " << c.step);
    dialog.i32 = 50;
    e.Bind(&dialog.i32, IntEdit::kMin, IntEdit::kMax);
    e.step = c.step;
    const int before = Notices(e);
    Press(c.held, c.vk);
    EXPECT_EQ(e.GetText(), std::to_string(c.expected)); // no '+' or '-' typed
    EXPECT_EQ(e.Value(), c.expected);
    EXPECT_EQ(dialog.i32, 50); // pending until the field is left or committed
    EXPECT_EQ(Notices(e), before + 1);
    EXPECT_EQ(e.LastReason(), 1);
  }
  // Without Ctrl the '+' key types.
  e.SetText("");
  Press({}, VK_OEM_PLUS);
  EXPECT_EQ(e.GetText(), "+");
  // Doubles step by tenths with Ctrl.
  DblEdit &d = *dialog.dbl;
  d.SetFocus();
  d.SetValueRange(0.5, -10, 10);
  Press({VK_CONTROL}, VK_UP);
  EXPECT_DOUBLE_EQ(*d.Value(), 0.6);
  Press({VK_CONTROL, VK_SHIFT}, VK_UP);
  EXPECT_DOUBLE_EQ(*d.Value(), 1.6);
  Press({VK_CONTROL}, VK_OEM_PLUS);
  EXPECT_DOUBLE_EQ(*d.Value(), 2.6);
}

TEST_F(Stepping, StepsStayInTheTypeAtItsLimits) {
  struct Case {
    const char *what;
    long long value, min, max, step;
    int direction;
    double factor;
    long long expected;
  };
  // Through each member's own StepValue.
  auto run = [](auto &edit, const Case &c) {
    using T = std::remove_reference_t<decltype(edit.value)>;
    edit.SetValueRange(static_cast<T>(c.value), static_cast<T>(c.min), static_cast<T>(c.max));
    edit.step = static_cast<T>(c.step);
    return static_cast<long long>(edit.StepValue(c.direction, c.factor));
  };
  const Case ints[] = {
      {"50 below the top, step 100", 2147483597, IntEdit::kMin, IntEdit::kMax, 100, 1, 1,
       2147483647},
      {"page up", 2147483000, IntEdit::kMin, IntEdit::kMax, 100, 10, 1, 2147483647},
      {"shift page up", 0, IntEdit::kMin, IntEdit::kMax, 2147483647, 10, 10, 2147483647},
      {"bottom", IntEdit::kMin, IntEdit::kMin, IntEdit::kMax, 1, -10, 10, IntEdit::kMin},
      {"negative step reverses", 5, 0, 10, -1, 1, 1, 4},
      {"zero step reverses", 5, 0, 10, 0, 1, 1, 4},
      {"excluded 5..10 up", 5, 10, 5, 1, 1, 1, 10},
      {"excluded 5..10 down", 10, 10, 5, 1, -1, 1, 5},
      {"excluded, outside the gap", 12, 10, 5, 1, 1, 1, 13},
      {"excluded, top of the type", 2147483647, 10, 5, 1000, 1, 1, 2147483647},
  };
  for (const Case &c : ints) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(*dialog.intEdit, c), c.expected);
  }
  const Case others[] = {
      {"S32 bottom", INT32_MIN, INT32_MIN, INT32_MAX, 100, -10, 10, INT32_MIN},
      {"U32 bottom", 0, 0, UINT32_MAX, 1, -1, 1, 0},
      {"U32 top", UINT32_MAX, 0, UINT32_MAX, 1000, 10, 10, UINT32_MAX},
      {"S16 top", 32767, -32768, 32767, 1000, 10, 10, 32767},
      {"S16 bottom excluded", -32768, 0, -10, 5, -1, 1, -32768},
      {"U16 top excluded", 65535, 100, 50, 1, 1, 1, 65535},
      {"U16 bottom excluded", 0, 100, 50, 1, -1, 1, 0},
      {"U16 into the gap", 60, 100, 50, 1, 1, 1, 100},
  };
  EXPECT_EQ(run(*dialog.s32, others[0]), others[0].expected);
  EXPECT_EQ(run(*dialog.u32, others[1]), others[1].expected);
  EXPECT_EQ(run(*dialog.ast, others[2]), others[2].expected);
  EXPECT_EQ(run(*dialog.s16, others[3]), others[3].expected);
  EXPECT_EQ(run(*dialog.s16, others[4]), others[4].expected);
  for (int i = 5; i < 8; ++i)
    EXPECT_EQ(run(*dialog.u16, others[i]), others[i].expected) << others[i].what;
  // Doubles: no overflow to infinity, NaN stays NaN.
  DblEdit &d = *dialog.dbl;
  d.SetValueRange(1.7e308, DblEdit::kMin, DblEdit::kMax);
  d.step = 1e308;
  EXPECT_EQ(d.StepValue(10, 10), DblEdit::kMax);
  d.SetValue(-1.7e308);
  EXPECT_EQ(d.StepValue(-10, 10), DblEdit::kMin);
  d.SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(d.StepValue(1, 1)));
  d.SetValue(std::numeric_limits<double>::infinity());
  EXPECT_EQ(d.StepValue(-1, 1), DblEdit::kMax);
  // Typed text is taken in before the step.
  IntEdit &e = *dialog.intEdit;
  e.SetValueRange(0, 0, 100);
  e.step = 1;
  e.SetText("2*20");
  e.MarkModified();
  e.Step(1, 1);
  EXPECT_EQ(e.Value(), 41);
}

TEST_F(Stepping, NoticeComesInThreeFormsAndTheReasonIsAlwaysWritten) {
  IntEdit &e = *dialog.intEdit;
  const Handle h = e.GetHandle();
  auto last = [&] { return dialog.commands.back(); };
  e.Step(1, 1);
  EXPECT_EQ(last().wParam, CommandWParam(kInt, HEN_CHANGED));
  EXPECT_EQ(last().lParam, static_cast<LParam>(h));
  e.flags |= EF_CMDNOTIFY;
  e.Step(1, 1);
  EXPECT_EQ(last().wParam, MakeWParam(HEN_CHANGED, kInt)); // a command with id 317
  EXPECT_EQ(last().lParam, static_cast<LParam>(h));
  const int commands = IntNotices();
  e.flags |= EF_SIBLINGNOTIFY;
  e.Step(1, 1);
  EXPECT_EQ(IntNotices(), commands);
  ASSERT_EQ(dialog.label->seen.size(), 1u);
  EXPECT_EQ(dialog.label->seen[0].wParam, static_cast<WParam>(kInt));
  EXPECT_EQ(reinterpret_cast<ValueEdit *>(dialog.label->seen[0].lParam), &e);
  // Reason bits also when no notice goes out.
  e.flags = EF_CHECKLEAVE | (1 << EF_REASONSHIFT);
  e.SetText("7");
  e.MarkModified();
  e.OnLeave();
  EXPECT_EQ(e.LastReason(), 2);
  EXPECT_EQ(e.flags & ~EF_REASONMASK, EF_CHECKLEAVE);
  e.Step(-1, 1);
  EXPECT_EQ(e.LastReason(), 1);
  EXPECT_EQ(IntNotices(), commands);
  EXPECT_EQ(dialog.label->seen.size(), 1u);
}

TEST_F(Stepping, LeavingAChangedFieldCommitsAsItsFlagsSay) {
  IntEdit &e = *dialog.intEdit;
  // Without any of the leave flags nothing is checked, even an invalid text.
  e.flags = EF_NOTIFYSTEP;
  e.SetFocus();
  e.SetText("abc(");
  e.MarkModified();
  dialog.s32->SetFocus(); // no box expected
  EXPECT_EQ(dialog.i32, 5);
  // Store and notify: typing then leaving writes the variable.
  e.flags = EF_STORE | EF_NOTIFYCOMMIT;
  e.SetFocus();
  e.SetText("");
  Press({}, '4');
  Press({}, '2');
  EXPECT_TRUE(e.IsModified());
  dialog.s32->SetFocus();
  EXPECT_EQ(dialog.i32, 42);
  EXPECT_FALSE(e.IsModified());
  EXPECT_EQ(Notices(e), 1);
  EXPECT_EQ(e.LastReason(), 2);
  // An unchanged field is not committed again.
  e.SetFocus();
  dialog.s32->SetFocus();
  EXPECT_EQ(Notices(e), 1);
  // Enter commits in place; an invalid text shows the box and the focus stays.
  e.SetFocus();
  e.SetText("17");
  e.MarkModified();
  Press({}, VK_RETURN);
  EXPECT_EQ(dialog.i32, 17);
  EXPECT_EQ(Window::GetFocus(), &e);
  prompts.AnswerMessageBox(IDOK, "(Größter erlaubter Wert ist 100)");
  e.SetText("427");
  e.MarkModified();
  dialog.s32->SetFocus();
  EXPECT_EQ(Window::GetFocus(), &e);
  EXPECT_TRUE(e.IsModified());
  EXPECT_EQ(dialog.i32, 17);
  // A step with EF_STORE writes at once and leaves nothing pending.
  e.SetText("10");
  e.MarkModified();
  e.Step(1, 1);
  EXPECT_EQ(dialog.i32, 11);
  EXPECT_FALSE(e.IsModified());
  // A field that goes with its dialog is not left by the user: no box for a pending text.
  e.SetFocus();
  e.SetText("abc(");
  e.MarkModified();
  dialog.Destroy(IDCANCEL);
  EXPECT_EQ(dialog.i32, 11);
}

TEST_F(Stepping, ScrollArrowsAndRemoteKeysStepTheField) {
  IntEditScrl &e = *dialog.intScrl;
  EXPECT_EQ(e.GetText(), "10");
  e.scrollBar->UserScroll(SB_LINEUP);
  EXPECT_EQ(e.Value(), 11);
  e.scrollBar->UserScroll(SB_LINEDOWN);
  e.scrollBar->UserScroll(SB_LINEDOWN);
  EXPECT_EQ(e.Value(), 9);
  const int notices = Notices(e);
  e.scrollBar->UserScroll(SB_PAGEUP); // page clicks and the thumb do nothing
  e.scrollBar->UserScroll(SB_THUMBTRACK);
  EXPECT_EQ(e.Value(), 9);
  EXPECT_EQ(Notices(e), notices);
  // A blank field shows its value at any scroll message, and at the focus.
  e.flags |= EF_BLANK;
  e.ShowValue(9);
  EXPECT_EQ(e.GetText(), "");
  e.SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
  EXPECT_EQ(e.GetText(), "9");
  EXPECT_FALSE(e.flags & EF_BLANK);
  IntEdit &f = *dialog.intEdit;
  f.flags |= EF_BLANK;
  f.Refresh();
  EXPECT_EQ(f.GetText(), "");
  dialog.s32->SetFocus();
  f.SetFocus();
  EXPECT_EQ(f.GetText(), "5");
  // Remote keys: arrows step, Enter commits, a non-zero lParam does nothing.
  f.flags = EF_NOTIFYSTEP | EF_NOTIFYCOMMIT;
  EXPECT_EQ(f.SendMessage(HEM_KEY, VK_UP, 0), 1);
  EXPECT_EQ(f.Value(), 6);
  EXPECT_EQ(f.SendMessage(HEM_KEY, VK_UP, 1), 0);
  EXPECT_EQ(f.Value(), 6);
  f.SendMessage(HEM_KEY, VK_DOWN, 0);
  f.SendMessage(HEM_KEY, VK_DOWN, 0);
  EXPECT_EQ(f.GetText(), "4");
  EXPECT_EQ(dialog.i32, 5);
  const int before = Notices(f);
  f.SendMessage(HEM_KEY, VK_RETURN, 0);
  EXPECT_EQ(f.LastReason(), 2);
  EXPECT_EQ(Notices(f), before + 1);
  // Other keys act as typed: the caret moves, Delete deletes.
  f.SetText("1234");
  f.SetSelection(4, 4);
  f.SendMessage(HEM_KEY, VK_LEFT, 0);
  EXPECT_EQ(f.GetSelection(), std::make_pair(3, 3));
  f.SendMessage(HEM_KEY, VK_DELETE, 0);
  EXPECT_EQ(f.GetText(), "123");
  EXPECT_TRUE(f.IsModified());
}

} // namespace
