// The edit menu's operations on single- and multi-line edits: cut, copy and paste through the
// clipboard, delete, undo and redo, the text limit on paste.

#include "platform/controls/edit.h"

#include "platform/application.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(EditOperations, CutCopyPasteDeleteUndoAndRedo) {
  test::TestWindow parent;
  ASSERT_TRUE(parent.Create());
  for (std::uint32_t style : {0u, static_cast<std::uint32_t>(ES_MULTILINE)}) {
    Edit edit(&parent, 5, "", {0, 0, 200, 60}, WS_CHILD | WS_VISIBLE | style);
    ASSERT_TRUE(edit.Create());
    edit.SetText("Alpha Beta");
    edit.SetSelection(0, 6); // "Alpha "
    edit.Cut();
    EXPECT_EQ(edit.GetText(), "Beta") << style;
    edit.SetSelection(4, 4);
    edit.Paste();
    EXPECT_EQ(edit.GetText(), "BetaAlpha ") << style;
    EXPECT_TRUE(edit.IsModified());
    ASSERT_TRUE(edit.CanUndo());
    edit.Undo();
    EXPECT_EQ(edit.GetText(), "Beta") << style;
    edit.Redo();
    EXPECT_EQ(edit.GetText(), "BetaAlpha ") << style;
    edit.SetSelection(0, 4);
    edit.Copy();
    edit.DeleteSelection();
    EXPECT_EQ(edit.GetText(), "Alpha ") << style;
    // A paste stays within the limit, as typing does.
    edit.LimitText(8);
    edit.SetSelection(6, 6);
    edit.Paste();
    EXPECT_EQ(edit.GetText(), "Alpha Be") << style;
    edit.Destroy();
  }
  parent.Destroy();
}

TEST(EditOperations, RemoveTextKeepsTheSelectionWithTheTextThatStays) {
  test::TestWindow parent;
  ASSERT_TRUE(parent.Create());
  for (std::uint32_t style : {0u, static_cast<std::uint32_t>(ES_MULTILINE)}) {
    Edit edit(&parent, 5, "", {0, 0, 200, 60}, WS_CHILD | WS_VISIBLE | style);
    ASSERT_TRUE(edit.Create());
    edit.SetText("Alpha Beta Gamma");
    edit.SetModified(false);
    edit.SetSelection(11, 16); // "Gamma"
    edit.RemoveText(0, 6);
    EXPECT_EQ(edit.GetText(), "Beta Gamma") << style;
    EXPECT_TRUE(edit.IsModified());
    if (style) { // a line edit sets its text anew, which ends its selection
      EXPECT_EQ(edit.GetSelection(), std::make_pair(5, 10));
    }
    // Ranges beyond the text are cut to it; an empty one changes nothing.
    edit.RemoveText(4, 100);
    EXPECT_EQ(edit.GetText(), "Beta") << style;
    edit.RemoveText(3, 3);
    edit.RemoveText(-5, 1);
    EXPECT_EQ(edit.GetText(), "eta") << style;
    edit.Destroy();
  }
  parent.Destroy();
}

} // namespace
} // namespace platform
