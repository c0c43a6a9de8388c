// The management dialog's frame: opening and closing from the main menu, the remembered place
// and page, collapsing by tab, button and caption buttons, the set list's selection and what it
// shows of a set, the deferred refresh after the client's notices.

#include "zuws_fixture.h"

#include "platform/command_enabler.h"
#include "platform/controls/tab_control.h"
#include "platform/mdi_child.h"
#include "platform/system_commands.h"
#include "support/dialog_answer.h"
#include "ui/controls/dset_list.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/edit/typed_edit.h"

using namespace platform;

namespace {

int ClientHeight(Window *w) { return w->GetClientRect().Height(); }
int ClientWidth(Window *w) { return w->GetClientRect().Width(); }

TEST_F(ZuwsTest, MenuCommandOpensClosesAndReopensWhereItWas) {
  ZuwsDialog *d = Toggle();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ShownPage(), kZuwsPageGraphics); // the first opening
  EXPECT_EQ(d->Current(), 0);
  EXPECT_EQ(Window::GetFocus(), d->GetControl(kZuwsSetList));
  // The enabler carries the menu item's state: checked while the dialog is open, unchecked once it
  // is closed.
  CommandEnabler ce(7192);
  EXPECT_TRUE(Client()->EnableCommand(ce));
  EXPECT_EQ(ce.GetCheck(), 1);
  d->SelectPage(kFirstMnemonicId + kZuwsPageLayout);
  // The size changes along with the place, by 30 and 20, so that reopening has to restore both and
  // not merely the corner.
  const Rect moved = {40, 50, 40 + d->GetWindowRect().Width() + 30,
                      50 + d->GetWindowRect().Height() + 20};
  d->MoveWindow(moved, true);
  uitest::Pump();
  EXPECT_EQ(Toggle(), nullptr); // Ctrl+W again closes it
  CommandEnabler off(7192);
  Client()->EnableCommand(off);
  EXPECT_EQ(off.GetCheck(), 0);
  ZuwsDialog *again = Toggle();
  // Closing ends the window but not the object, which is why d may still be compared and used
  // after the dialog was closed.
  ASSERT_EQ(again, d); // the same object, back where it was, on the page it was
  EXPECT_EQ(again->GetWindowRect().left, moved.left);
  EXPECT_EQ(again->GetWindowRect().top, moved.top);
  EXPECT_EQ(again->GetWindowRect().Width(), moved.Width());
  EXPECT_EQ(again->ShownPage(), kZuwsPageLayout);
  EXPECT_TRUE(prompts.Records().empty()); // no "noch nicht verfügbar"
}

TEST_F(ZuwsTest, OpensOnAGivenPageAndSet) {
  ZuwsDialog *d = Open(kZuwsPageInput, 2);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ShownPage(), kZuwsPageInput);
  EXPECT_EQ(d->Current(), 2);
  EXPECT_EQ(d->SetList()->GetValue(), 2);
  // The dialog is already open here. The checks go on through d, so this call has to switch the
  // existing dialog to the other page and set, not make a second one.
  Open(kZuwsPageLayout, 1);
  EXPECT_EQ(d->ShownPage(), kZuwsPageLayout);
  EXPECT_EQ(d->Current(), 1);
}

TEST_F(ZuwsTest, CollapsesToTheListOrTheTopRowAndExpandsToThePageBefore) {
  ZuwsDialog *d = Open(kZuwsPageEdit, 0);
  ASSERT_NE(d, nullptr);
  const int fullWidth = ClientWidth(d), fullHeight = ClientHeight(d);
  // Taken at full width and in client coordinates. Once collapsed to the list, the dialog may be
  // no wider than this, or part of the tabs would still show.
  const int tabLeft = d->ScreenToClient({d->GetControl(kZuwsTabs)->GetWindowRect().left, 0}).x;
  // The tab "<<": the set list only, full height.
  d->SelectPage(kFirstMnemonicId + kZuwsPageNarrow);
  EXPECT_EQ(d->Collapsed(), kZuwsPageNarrow);
  EXPECT_LE(ClientWidth(d), tabLeft);
  EXPECT_EQ(ClientHeight(d), fullHeight);
  EXPECT_EQ(Text(d, kZuwsCollapse), ">>");
  // Closed while collapsed to the list: it comes back collapsed, ">>" gives the page before.
  EXPECT_EQ(Toggle(), nullptr);
  // Being collapsed to the list is remembered as the bitwise complement of the page: page p
  // becomes -p - 1. One number thus holds both the collapsed state and the page that ">>" has to
  // bring back.
  EXPECT_EQ(d->RememberedPage(), ~kZuwsPageEdit);
  ASSERT_EQ(Toggle(), d);
  EXPECT_EQ(d->Collapsed(), kZuwsPageNarrow);
  Click(d, kZuwsCollapse);
  EXPECT_EQ(d->Collapsed(), 0);
  EXPECT_EQ(d->ShownPage(), kZuwsPageEdit);
  EXPECT_EQ(ClientWidth(d), fullWidth);
  EXPECT_EQ(Text(d, kZuwsCollapse), "&^");
  // "&^": caption and top row only.
  Click(d, kZuwsCollapse);
  EXPECT_EQ(d->Collapsed(), kZuwsPageLow);
  const Rect top = d->GetControl(kZuwsCollapse)->GetWindowRect();
  // A quarter of the full height is a loose bound that needs no exact pixel height for the top
  // row. The next check sets the lower bound: the client area must reach down to the button's
  // bottom edge, or the way back would be cut off.
  EXPECT_LT(ClientHeight(d), fullHeight / 4);
  EXPECT_GE(d->ClientToScreen({0, ClientHeight(d)}).y, top.bottom);
  // Command 1164 expands a collapsed dialog.
  d->SelectPage(kFirstMnemonicId + kZuwsPageNarrow);
  // The same call collapsed the expanded dialog at the start of this test. What it does depends on
  // the state, and from the top-row form it leads back to full size instead of on to the list.
  EXPECT_EQ(d->Collapsed(), 0);
  EXPECT_EQ(ClientHeight(d), fullHeight);
}

TEST_F(ZuwsTest, CaptionButtonsCollapseAndExpandInsteadOfMinimising) {
  ZuwsDialog *d = Open(kZuwsPageGraphics, 0);
  ASSERT_NE(d, nullptr);
  const int fullHeight = ClientHeight(d);
  ASSERT_TRUE(PressCaptionButton(*d, SC_MINIMIZE));
  uitest::Pump();
  // The dialog turns SC_MINIMIZE into its own top-row form, so the window itself must not become
  // minimised. SC_MAXIMIZE below is the counterpart and only undoes the collapse.
  EXPECT_FALSE(d->IsMinimized());
  EXPECT_EQ(d->Collapsed(), kZuwsPageLow);
  EXPECT_LT(ClientHeight(d), fullHeight / 4);
  ASSERT_TRUE(PressCaptionButton(*d, SC_MAXIMIZE));
  uitest::Pump();
  EXPECT_FALSE(d->IsMaximized());
  EXPECT_EQ(d->Collapsed(), 0);
  EXPECT_EQ(d->ShownPage(), kZuwsPageGraphics);
  EXPECT_EQ(ClientHeight(d), fullHeight);
}

TEST_F(ZuwsTest, TheSelectedSetShowsItsShapeCommentAndFile) {
  Client()->DataSet(1)->SetComment("Messung");
  Client()->DataSet(1)->SetFileName("/tmp/messung.xdf");
  const uint32_t counts[2] = {2, 3};
  // Two by three elements have no single length, so the length field is expected to show "(2D)" in
  // place of a number.
  Client()->DataSet(1)->X.Resize(2, counts); // X of rank 2
  BrelixData *shared = Client()->DataSet(2);
  // Y now uses X's storage. That sharing, not equal values, is what adds "(Referenz)" to the
  // elements label.
  shared->Y.Assign(shared->X, Arry::CopyShare);
  ZuwsDialog *d = Open(kZuwsPageLayout, 0);
  ASSERT_NE(d, nullptr);
  struct Case {
    const char *what;
    int set;
    const char *caption, *x, *elements, *file;
  };
  const Case cases[] = {
      {"plain", 0, "Datensatz 1: ", "3", "Elemente", ""},
      {"X of rank 2", 1, "Datensatz 2: Messung", "(2D)", "Elemente", "/tmp/messung.xdf"},
      {"Y shares X's data", 2, "Datensatz 3: ", "3", "Elemente (Referenz)", ""},
  };
  for (const Case &c : cases) {
    DListBox *list = d->SetList();
    // The line is looked up by the set index stored with it, as a line's position need not equal
    // that index.
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->ValueAt(i) == c.set)
        list->SetSelIndex(i);
    // Selecting in code stands in for the user's click, so the notification is sent by hand to
    // make the dialog follow.
    d->SendMessage(WM_COMMAND, CommandWParam(kZuwsSetList, LBN_SELCHANGE),
                   static_cast<LParam>(list->GetHandle()));
    EXPECT_EQ(d->Current(), c.set) << c.what;
    EXPECT_EQ(d->GetCaption(), c.caption) << c.what;
    EXPECT_EQ(Text(d, kZuwsXLength), c.x) << c.what;
    EXPECT_EQ(Text(d, kZuwsElements), c.elements) << c.what;
    EXPECT_EQ(Text(d, kZuwsFileName), c.file) << c.what;
  }
}

TEST_F(ZuwsTest, UnappliedDimensionsAskBeforeAnotherSetIsShown) {
  ZuwsDialog *d = Open(kZuwsPageLayout, 0);
  ASSERT_NE(d, nullptr);
  auto *x = Control<ASTEdit>(d, kZuwsXLength);
  // The field says 7 while the set holds 3 elements. This difference is what makes the dialog ask
  // before it moves on.
  x->ShowValue(7); // typed, not applied
  // The answer is queued first, because the message box comes up inside SelectDataSet and has to
  // find it there.
  prompts.AnswerMessageBox(IDCANCEL, kZuwsApplyQuestion);
  // Cancel gives false, and the list's selection must agree with the set still shown.
  EXPECT_FALSE(d->SelectDataSet(1, false));
  EXPECT_EQ(d->Current(), 0);
  EXPECT_EQ(d->SetList()->GetValue(), 0);
  EXPECT_EQ(Client()->DataSet(0)->X.Count(), 3u);
  prompts.AnswerMessageBox(IDNO, kZuwsApplyQuestion);
  EXPECT_TRUE(d->SelectDataSet(1, false));
  EXPECT_EQ(d->Current(), 1);
  EXPECT_EQ(Client()->DataSet(0)->X.Count(), 3u); // discarded
  // Set 1 is current by now, so Yes has to resize set 1 to 5 elements before set 2 is shown.
  x->ShowValue(5);
  prompts.AnswerMessageBox(IDYES, kZuwsApplyQuestion);
  EXPECT_TRUE(d->SelectDataSet(2, false));
  EXPECT_EQ(Client()->DataSet(1)->X.Count(), 5u); // applied on the way
  // Leaving the page asks as well; the tab stays when cancelled.
  x->ShowValue(4);
  prompts.AnswerMessageBox(IDCANCEL, kZuwsApplyQuestion);
  d->SelectPage(kFirstMnemonicId + kZuwsPageEdit);
  EXPECT_EQ(d->ShownPage(), kZuwsPageLayout);
  // Four answers were queued, one for each attempt to leave. None left over means that the
  // question came up each time.
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(ZuwsTest, ClientNoticesRefreshOnceThroughOnePostedTimer) {
  ZuwsDialog *d = Open(kZuwsPageEdit, 1);
  ASSERT_NE(d, nullptr);
  const int before = d->SetList()->GetCount();
  // Bits outside 0x10-0x70 are not for the dialog.
  d->Refresh(0x01);
  EXPECT_EQ(d->Pending(), 0u);
  Client()->DataSet(1)->SetFlags(true, DsChanged);
  // Two notices in a row only add their bits to one pending mask. The work waits until messages
  // are pumped, after which the mask is back to 0.
  d->Refresh(0x10);
  d->Refresh(0x40);
  EXPECT_EQ(d->Pending(), kZuwsPendingSources | kZuwsPendingSets | kZuwsPendingReselect);
  Client()->DataSet(1)->SetFlags(false, DsChanged);
  uitest::Pump();
  EXPECT_EQ(d->Pending(), 0u);
  // A new set in the list reaches both lists through the client's notice.
  ASSERT_TRUE(Client()->InsertDataSets(3, 1));
  Client()->DataSet(3)->Y = Values({5, 6});
  Client()->DataSetChanged(3, false);
  uitest::Pump();
  EXPECT_EQ(d->SetList()->GetCount(), before + 1);
  EXPECT_EQ(d->Current(), 1);
  bool listed = false;
  for (int i = 0; i < d->SourceList()->GetCount(); ++i)
    listed = listed || d->SourceList()->ValueAt(i) == 3;
  EXPECT_TRUE(listed);
}

TEST_F(ZuwsTest, BottomRowAddsAndDeletesSetsAtTheCurrentOne) {
  ZuwsDialog *d = Open(kZuwsPageLayout, 1);
  ASSERT_NE(d, nullptr);
  const uint32_t count = Client()->DataSetCount();
  Click(d, kZuwsInsertOne);
  EXPECT_EQ(Client()->DataSetCount(), count + 1);
  EXPECT_EQ(Client()->DataSet(1)->Y.Count(), 0u); // the new one stands before the old set 2
  // After the insertion the old set 1 stands at index 2. The question counts from one and
  // therefore names it "Datensatz 3".
  prompts.AnswerMessageBox(IDYES, "Datensatz 3 löschen?");
  d->SelectDataSet(2, true);
  Click(d, kZuwsDeleteOne);
  EXPECT_EQ(Client()->DataSetCount(), count);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(ZuwsTest, TheActiveSetIsChosenStartingFromTheDialogsCurrentSet) {
  ZuwsDialog *d = Open(kZuwsPageLayout, 2);
  ASSERT_NE(d, nullptr);
  // The active set 0 and the dialog's set 2 differ on purpose: the proposal "3" can then only come
  // from the dialog. The field counts from one, so typing "2" makes index 1 active.
  Client()->SetActiveDataSet(0);
  std::string proposed;
  uitest::DialogAnswer answer([&proposed](HDialog &dialog) {
    EXPECT_EQ(dialog.GetCaption(), "Datensatzauswahl");
    proposed = GetDlgItemText(dialog, kInputEdit2Id);
    uitest::Type(dialog, kInputEdit2Id, "2");
    uitest::Click(dialog, IDOK);
  });
  d->SendMessage(WM_COMMAND, CommandWParam(kZuwsChooseActive), 0);
  uitest::Pump();
  EXPECT_EQ(proposed, "3");
  EXPECT_EQ(Client()->ActiveDataSet(), 1);
}

TEST_F(ZuwsTest, ActivationWhileAChildIsActiveHandsTheFrameToThePlaceholder) {
  ASSERT_NE(Client()->OpenGridFrame(0), nullptr);
  uitest::Pump();
  MdiChild *grid = Client()->GetActiveChild();
  ASSERT_NE(grid, nullptr);
  // Without another child in front there would be no change of the active child to wait for.
  ASSERT_NE(grid, Client()->Placeholder());
  ZuwsDialog *d = Open(kZuwsPageLayout, 0);
  ASSERT_NE(d, nullptr);
  d->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
  // 100 ms later the client hears code 1 of 1151 and the placeholder becomes the active child.
  EXPECT_TRUE(uitest::PumpUntil([&] { return Client()->GetActiveChild() != grid; }, 3000));
}

TEST_F(ZuwsTest, DroppedSetsAndEscape) {
  ZuwsDialog *d = Open(kZuwsPageLayout, 0);
  ASSERT_NE(d, nullptr);
  struct Case {
    const char *what;
    WParam kind;
    LParam index;
    LResult answer;
  };
  // The kind of request goes in the first message parameter and the set index in the second; the
  // answer is the message's return value.
  const Case cases[] = {
      {"copy of no set", 2, -1, 0},
      {"paste into no set", 3, -1, 0},
      {"a drop query", 0, 1, kDropRefused},
      {"a drop", 1, 1, kDropRefused},
  };
  for (const Case &c : cases)
    EXPECT_EQ(d->SendMessage(kMsgDropTargetQuery, c.kind, c.index), c.answer) << c.what;
  // Esc without a drag or a preview action closes the dialog.
  d->SendMessage(WM_COMMAND, CommandWParam(kZuwsEscape, 1), 0);
  uitest::Pump();
  EXPECT_EQ(OpenManagementDialog(*Client()), nullptr);
}

TEST_F(ZuwsTest, ResizingGivesTheListTheChangeAndMovesThePaneAndBottomRow) {
  ZuwsDialog *d = Open(kZuwsPageEdit, 0);
  ASSERT_NE(d, nullptr);
  // Converts to the dialog's client coordinates, so that the values before and after the resize
  // compare without regard to the dialog's place on the screen.
  auto at = [d](int id) {
    const Rect r = d->GetControl(id)->GetWindowRect();
    const Point p = d->ScreenToClient({r.left, r.top});
    return Rect{p.x, p.y, p.x + r.Width(), p.y + r.Height()};
  };
  const Rect list = at(kZuwsSetList), tabs = at(kZuwsTabs), plus = at(kZuwsInsertOne),
             source = at(kZuwsSourceList), copy = at(kZuwsSourceCopy);
  const Rect w = d->GetWindowRect();
  // Left and top stay. The two amounts differ, 60 across and 40 down, so that a mix-up of the
  // directions shows.
  d->MoveWindow({w.left, w.top, w.right + 60, w.bottom + 40}, true);
  uitest::Pump();
  // The list takes up the whole extra width. The tabs therefore move right by 60 and grow only in
  // height.
  EXPECT_EQ(at(kZuwsSetList).Width(), list.Width() + 60);
  EXPECT_EQ(at(kZuwsSetList).Height(), list.Height() + 40);
  EXPECT_EQ(at(kZuwsTabs).left, tabs.left + 60);
  EXPECT_EQ(at(kZuwsTabs).Height(), tabs.Height() + 40);
  // The bottom row follows the lower edge only: down by 40, with its left side fixed.
  EXPECT_EQ(at(kZuwsInsertOne).top, plus.top + 40);
  EXPECT_EQ(at(kZuwsInsertOne).left, plus.left);
  EXPECT_EQ(at(kZuwsSourceList).left, source.left + 60);
  EXPECT_EQ(at(kZuwsSourceList).Height(), source.Height() + 40);
  EXPECT_EQ(at(kZuwsSourceCopy).left, copy.left + 60);
  // Controls inside the pane move sideways with it but keep their distance from the top.
  EXPECT_EQ(at(kZuwsSourceCopy).top, copy.top);
}

} // namespace
