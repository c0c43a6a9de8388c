/*
 * Tests a TGEdit both as the cell editor of a grid and alone in a plain window. Drawing is judged
 * by reading pixels back from a memory device context, text handling by loading, setting and
 * transferring strings.
 */
#include "datasets/grid/support/grid_fixture.h"

#include "platform/dc.h"

namespace {

using namespace platform;
using namespace gridtest;

// The rightmost column of pixels that differ from the background, -1 for none.
int RightmostInk(MemoryDC &dc, const Rect &cell, Colour back) {
  for (int x = cell.right - 1; x >= cell.left; --x)
    for (int y = cell.top; y < cell.bottom; ++y)
      if (dc.GetPixel({x, y}) != back)
        return x;
  return -1;
}

TEST(TGEdit, MarkedRowsDrawInHighlightWithTwoPixelsMoreRoom) {
  GridWindow w(TGF_SINGLEMARK, -1, {10, 10, 310, 210});
  w.grid->ToggleMark(1);
  MemoryDC dc({100, 60});
  const Rect plain{0, 0, 60, 19}, marked{0, 20, 60, 39};
  w.editor->DrawCell(dc, plain, 1, "88", 2);
  w.editor->DrawCell(dc, marked, 1, "88", 2);
  EXPECT_EQ(dc.GetPixel({1, 1}), w.editor->GetBackColor());
  EXPECT_EQ(dc.GetPixel({1, 21}), w.grid->MarkBackColor());
  const int a = RightmostInk(dc, plain, w.editor->GetBackColor());
  const int b = RightmostInk(dc, marked, w.grid->MarkBackColor());
  // A cell without ink would yield -1. Both cells start at x 0 and are 60 wide, so the two columns
  // compare directly.
  ASSERT_GT(a, 0);
  EXPECT_EQ(b - a, 2);
}

TEST(TGEdit, LoadedTextLosesTrailingBlanksAndTransferKeepsTheLimit) {
  test::TestWindow parent;
  TGEdit edit(&parent, 5, "", 0, 0, 50, 18, 4);
  edit.SetLoadedText("ab  ");
  EXPECT_EQ(edit.GetText(), "ab");
  EXPECT_EQ(*edit.LoadedText(), "ab");
  edit.SetLoadedText("   ");
  EXPECT_EQ(*edit.LoadedText(), "");
  // With a null buffer the call reports the size needed: the limit of 4 characters plus the
  // terminator.
  EXPECT_EQ(edit.Transfer(nullptr, TransferDirection::Get), 5u);
  ASSERT_TRUE(parent.Create());
  edit.SetText("abc");
  // Prefilled with x, so the terminator after abc must come from Transfer.
  char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
  edit.Transfer(buffer, TransferDirection::Get);
  EXPECT_STREQ(buffer, "abc");
  edit.Transfer(const_cast<char *>("zz"), TransferDirection::Set);
  EXPECT_EQ(edit.GetText(), "zz");
  // Outside a grid the edit keeps the dialog's keys and steps nothing.
  EXPECT_FALSE(edit.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS);
  EXPECT_FALSE(edit.StepValue(0, 0));
}

} // namespace
