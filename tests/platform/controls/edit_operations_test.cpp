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

} // namespace
} // namespace platform
