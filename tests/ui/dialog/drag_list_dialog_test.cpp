/*
 * Runs the list-ordering dialog against a text model and checks when a new order or a changed mark
 * reaches that model. Drags, keys and commands go to the dialog's window and alter the list first;
 * the model follows on Apply or OK, or straight away while auto-apply is on. A successful Apply
 * refills the list and so ends its modified state, while a refused one leaves list and model as
 * they were.
 */
#include "ui/dialog/drag_list_dialog.h"

#include "../controls/drag_list_fixture.h"
#include "platform/controls/button.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using uitest::DragListHost;
using uitest::ListTexts;
using uitest::TextModel;

// Passes just the id, so the notification code in the high word is 0, the value of BN_CLICKED. The
// pump then handles whatever the command has left in the queue.
void Click(Window &dialog, int id) {
  dialog.SendMessage(WM_COMMAND, static_cast<WParam>(id), 0);
  uitest::Pump();
}

TEST(DragListDialog, ApplyRefillsAndAutoApplyTellsTheModel) {
  TextModel model{"A", "B", "C", "D"};
  DragListHost host(model, 0x1C93);
  ChkDragList &list = host.List();
  host.Drag(host.OnRow(0), host.OnRow(3));
  EXPECT_EQ(ListTexts(list), "BCDA");
  // A model that did not apply leaves the list as it is.
  model.applyAnswer = false;
  // Row 0 shows B after the drag, so this change has to turn up in the model's entry 0 once the
  // order BCDA has been applied.
  list.SetChecks(0, 0);
  Click(host.dialog, kCmdApply);
  EXPECT_TRUE(list.IsModified());
  EXPECT_EQ(model.Texts(), "ABCD");
  model.applyAnswer = true;
  Click(host.dialog, kCmdApply);
  EXPECT_EQ(model.Texts(), "BCDA");
  EXPECT_EQ(model.entries[0].data & kDragMarked, 0u);
  EXPECT_FALSE(list.IsModified()); // refilled
  EXPECT_EQ(ListTexts(list), "BCDA");
  EXPECT_EQ(list.ItemData(0) & kDragMarked, 0u);
  // Auto-apply: the flag takes the coming state and the model hears of it.
  auto *apply = host.dialog.GetControl(kCmdApply);
  ASSERT_NE(apply, nullptr);
  Click(host.dialog, kCmdAutoApply);
  EXPECT_TRUE(host.dialog.IsAutoApply());
  EXPECT_TRUE(model.flags & kDragDataAutoApply);
  EXPECT_EQ(model.flagNotices, 1);
  EXPECT_FALSE(apply->IsEnabled());
  list.SetSelIndex(0);
  // Row 0 lost its mark above, so the space bar sets it again.
  host.Key(VK_SPACE);
  EXPECT_EQ(model.entries[0].data & kDragMarked, kDragMarked); // applied at once
  Click(host.dialog, kCmdAutoApply);
  EXPECT_FALSE(model.flags & kDragDataAutoApply);
  // The counter adds up over both switches: one notice for on, one for off.
  EXPECT_EQ(model.flagNotices, 2);
}

TEST(DragListDialog, OkAppliesAndCancelDoesNot) {
  for (int button : {IDOK, IDCANCEL}) {
    TextModel model{"A", "B", "C"};
    DragListHost host(model, 0x1C93);
    // Row 2 lands before row 0, so the list turns from ABC into CAB; the button decides whether
    // the model sees it.
    host.Drag(host.OnRow(2), host.OnRow(0));
    host.dialog.SendMessage(WM_COMMAND, static_cast<WParam>(button), 0);
    uitest::Pump();
    EXPECT_FALSE(host.dialog.Exists()) << button;
    EXPECT_EQ(model.Texts(), button == IDOK ? "CAB" : "ABC") << button;
  }
}

TEST(DragListDialog, TemplateCaptionHelpAndThePlainList) {
  TextModel model{"Kurve 1", "Kurve 2"};
  DragListDialog dialog(nullptr, &model, "Kurven ordnen:");
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.GetCaption(), "Kurven ordnen:");
  EXPECT_EQ(dialog.GetHelpContext(), 7730);
  ASSERT_NE(dialog.GetHelpTable(), nullptr);
  EXPECT_EQ(dialog.GetHelpTable()[0].controlId, kDragListId);
  EXPECT_EQ(dialog.GetHelpTable()[0].helpContext, 5207);
  HDragList &list = *dialog.GetList();
  EXPECT_EQ(dynamic_cast<ChkDragList *>(&list), nullptr);
  EXPECT_EQ(list.GetFlags(), kDragReorder);
  EXPECT_EQ(ListTexts(list), "Kurve 1Kurve 2");
  for (int id : {IDOK, kCmdApply, IDCANCEL, kCmdHelp})
    EXPECT_NE(dialog.GetControl(id), nullptr) << id;
  EXPECT_EQ(dialog.GetControl(IDCANCEL)->GetCaption(), "A&bbrechen");
  EXPECT_EQ(dialog.GetMinTrackSize().cx, 100);
  EXPECT_EQ(dialog.GetMinTrackSize().cy, 100);
  dialog.Destroy(IDCANCEL);
  // The template without a caption keeps its own.
  DragListDialog plain(nullptr, &model);
  ASSERT_TRUE(plain.Create());
  EXPECT_EQ(plain.GetCaption(), "Einträge neu anordnen:");
  plain.Destroy(IDCANCEL);
}

} // namespace
