// The data side of the data-set grid: cell mapping and titles of the three layouts, resizing of
// all arrays at once, highlight colours.

#include "datasets/grid/dset_grid_data.h"

#include "base/text/float_specials.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Replaces the message box by a record and a preset answer, so that refusals and questions can be
// tested without a window.
class Data : public DSetGridData {
public:
  std::vector<std::string> messages;
  int answer = IDYES;

protected:
  int Message(const char *text, unsigned) override {
    messages.emplace_back(text);
    return answer;
  }
};

Arry Line(const std::vector<double> &v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  for (size_t i = 0; i < v.size(); ++i)
    reinterpret_cast<double *>(a.Data())[i] = v[i];
  return a;
}

// Reads through ElementPtr instead of running along Data(), so that a view of part of a block
// yields its own elements.
std::vector<double> Values(const Arry &a) {
  std::vector<double> v;
  for (int32_t i = 0; i < static_cast<int32_t>(a.Length()); ++i)
    v.push_back(*reinterpret_cast<const double *>(a.ElementPtr(&i, 0)));
  return v;
}

// The value 10 * i + j names its own indices: 21 can only come from i = 2, j = 1. This holds while
// ny is at most 10.
Arry Matrix(uint32_t nx, uint32_t ny) {
  const uint32_t counts[2] = {nx, ny};
  Arry z(ArrDouble, 2, counts);
  for (uint32_t j = 0; j < ny; ++j)
    for (uint32_t i = 0; i < nx; ++i) {
      const int32_t idx[2] = {static_cast<int32_t>(i), static_cast<int32_t>(j)};
      *reinterpret_cast<double *>(z.ElementPtr(idx, 1)) = 10.0 * i + j;
    }
  return z;
}

} // namespace

TEST(DSetGridData, ColumnWiseLayoutOfUnequalArrays) {
  Arry x = Line({1, 2, 3}), y = Line({10, 20, 30, 40, 50});
  Data g;
  // The last argument chooses ownership: false edits the caller's arrays in place, true works on
  // copies. Borrowed arrays must outlive their use by the grid.
  g.AttachArrays(&x, &y, nullptr, false);
  g.UpdateCounts();
  EXPECT_EQ(g.GridColumns(), 2);
  // The longest array sets the row count, here the five elements of y.
  EXPECT_EQ(g.GridRows(), 5);
  EXPECT_EQ(g.ColumnTitle(1), "X");
  EXPECT_EQ(g.ColumnTitle(2), "Y");
  EXPECT_EQ(g.RowTitle(0), "[0]");
  EXPECT_EQ(g.RowTitle(4), "[4]");
  EXPECT_EQ(g.RowTitle(5), "");
  // Rows count from 0 but data columns from 1. State 3 marks a cell with no element behind it, as
  // x ends at row 2.
  EXPECT_EQ(g.CellState(3, 1, 0), 3);
  EXPECT_EQ(g.CellState(4, 1, 0), 3);
  EXPECT_EQ(g.CellState(4, 2, 0), 0);
  // An absent cell still yields a readable zero, so callers can dereference the pointer.
  EXPECT_EQ(*g.CellData(3, 1), 0.0);
  // Borrowed arrays are edited in place; an absent cell takes nothing.
  g.StoreValue(4, 2, 7.5);
  g.StoreValue(3, 1, 9);
  EXPECT_EQ(Values(y)[4], 7.5);
  EXPECT_EQ(Values(x), (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(g.IsModified());

  g.SetRowWise(true);
  // The counts must be renewed after a change of layout or size, before cells are addressed again.
  g.UpdateCounts();
  EXPECT_EQ(g.GridColumns(), 5);
  EXPECT_EQ(g.GridRows(), 2);
  EXPECT_EQ(g.RowTitle(1), "Y: ");
  EXPECT_EQ(g.ColumnTitle(3), "[2]");
  // Row-wise, the array is chosen by the row and the element by the column: row 1 is y and column
  // 5 is element 4, stored above as 7.5.
  EXPECT_EQ(*g.CellData(1, 5), 7.5);
}

TEST(DSetGridData, CopiesLeaveTheArraysAlone) {
  Arry x = Line({1, 2});
  Data g;
  g.AttachArrays(&x, nullptr, nullptr, true);
  g.UpdateCounts();
  g.StoreValue(0, 1, 5);
  EXPECT_EQ(Values(x)[0], 1);
  EXPECT_EQ(Values(*g.arrays[0])[0], 5);
}

TEST(DSetGridData, RowInsertionAndDeletion) {
  struct Case {
    const char *what;
    std::vector<double> before;
    // A positive count inserts before position, a negative one deletes starting at it.
    int position, count;
    std::vector<double> after;
  };
  // In the case with two inserted, element 2 is repeated twice, giving 3, 3, 3 at the end. In the
  // last case only two elements remain from position 4, so the start moves back to 3 and elements
  // 3 to 5 go.
  const Case cases[] = {
      {"insert inside copies the element", {1, 2, 3}, 1, 1, {1, 2, 2, 3}},
      {"insert just after the end repeats the last", {1, 2, 3}, 3, 1, {1, 2, 3, 3}},
      {"insert at the start", {1, 2, 3}, 0, 1, {1, 1, 2, 3}},
      {"delete inside", {1, 2, 3}, 1, -1, {1, 3}},
      {"delete the last", {1, 2, 3}, 2, -1, {1, 2}},
      {"two inserted with one element after them", {1, 2, 3}, 2, 2, {1, 2, 3, 3, 3}},
      {"a deletion past the end moves back", {1, 2, 3, 4, 5, 6}, 4, -3, {1, 2, 3}},
  };
  for (const Case &c : cases) {
    Arry y = Line(c.before);
    Data g;
    g.AttachArrays(nullptr, &y, nullptr, false);
    g.UpdateCounts();
    // The first argument selects columns or rows. The fourth selects the fill value in the fifth;
    // when it is false, new elements copy a neighbour.
    EXPECT_TRUE(g.ResizeArrays(false, c.position, c.count, false, 0)) << c.what;
    EXPECT_EQ(Values(y), c.after) << c.what;
    EXPECT_TRUE(g.messages.empty()) << c.what;
  }
}

TEST(DSetGridData, ResizingUnequalArrays) {
  Arry x = Line({1, 2, 3}), y = Line({10, 20, 30, 40, 50});
  Data g;
  g.AttachArrays(&x, &y, nullptr, false);
  g.UpdateCounts();
  ASSERT_TRUE(g.ResizeArrays(false, 4, 1, false, 0));
  // x has no element at row 4, so it is padded with zeros up to and including that row, while y
  // repeats its element 4.
  EXPECT_EQ(Values(x), (std::vector<double>{1, 2, 3, 0, 0}));
  EXPECT_EQ(Values(y), (std::vector<double>{10, 20, 30, 40, 50, 50}));

  Arry x2 = Line({1, 2, 3}), y2 = Line({10, 20, 30, 40, 50});
  g.AttachArrays(&x2, &y2, nullptr, false);
  g.UpdateCounts();
  ASSERT_TRUE(g.ResizeArrays(false, 4, -1, false, 0));
  // The deleted row lies beyond the end of x, which therefore keeps its length.
  EXPECT_EQ(Values(x2), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Values(y2), (std::vector<double>{10, 20, 30, 40}));
  // Columns of a column-wise layout are the arrays themselves.
  EXPECT_FALSE(g.ResizeArrays(true, 1, 1, false, 0));

  Arry one = Line({4});
  g.AttachArrays(&one, nullptr, nullptr, false);
  g.UpdateCounts();
  EXPECT_FALSE(g.ResizeArrays(false, 0, -1, false, 0));
  // Exactly one message shows that the refused column insertion above was silent, while the
  // refusal to remove the last element is explained to the user.
  EXPECT_EQ(g.messages, std::vector<std::string>{kKeepOneElement});
  EXPECT_EQ(Values(one), std::vector<double>{4});
}

TEST(DSetGridData, SurfaceLayoutAndItsResizing) {
  Arry x = Line({0, 1, 2, 3}), y = Line({5, 6, 7}), z = Matrix(4, 3);
  Data g;
  g.AttachArrays(&x, &y, &z, false);
  ASSERT_TRUE(g.Is3D());
  g.UpdateCounts();
  // One column holds the Y values and one row the X values, so the grid is one larger than the 4
  // by 3 matrix in both directions.
  EXPECT_EQ(g.GridColumns(), 5);
  EXPECT_EQ(g.GridRows(), 4);
  EXPECT_EQ(g.ColumnTitle(1), "Y-Werte");
  EXPECT_EQ(g.ColumnTitle(3), "Z[1,y]");
  EXPECT_EQ(g.RowTitle(0), "X: ");
  EXPECT_EQ(g.RowTitle(2), "Z[x,1]");
  EXPECT_EQ(g.CellState(0, 1, 0), 3);
  EXPECT_EQ(*g.CellData(0, 3), 1.0);  // X[1]
  EXPECT_EQ(*g.CellData(2, 1), 6.0);  // Y[1]
  EXPECT_EQ(*g.CellData(3, 4), 22.0); // Z[2, 2]
  EXPECT_EQ(g.CellTextColour(0, 3, 0), MakeColour(0, 0, 255));
  EXPECT_EQ(g.CellTextColour(2, 1, 0), MakeColour(0, 0, 255));

  // Column 1 and row 0 hold the Y and X values themselves, so nothing can be inserted there.
  EXPECT_FALSE(g.ResizeArrays(true, 1, 1, false, 0));
  EXPECT_FALSE(g.ResizeArrays(false, 0, 1, false, 0));
  // Column 3 stands for X[1]; X and the first dimension of Z must grow together, while Y stays as
  // it is.
  ASSERT_TRUE(g.ResizeArrays(true, 3, 1, false, 0));
  EXPECT_EQ(Values(x), (std::vector<double>{0, 1, 1, 2, 3}));
  EXPECT_EQ(Values(y), (std::vector<double>{5, 6, 7}));
  ASSERT_EQ(z.Rank(), 2);
  EXPECT_EQ(z.DimSize(0), 5u);
  EXPECT_EQ(z.DimSize(1), 3u);
  g.UpdateCounts();
  EXPECT_EQ(*g.CellData(3, 3), 12.0); // the copied column
  EXPECT_EQ(*g.CellData(3, 4), 12.0);
  EXPECT_EQ(*g.CellData(3, 5), 22.0);

  ASSERT_TRUE(g.ResizeArrays(false, 1, -1, false, 0)); // the first Y row
  EXPECT_EQ(Values(y), (std::vector<double>{6, 7}));
  EXPECT_EQ(z.DimSize(1), 2u);
  g.UpdateCounts();
  // Row 1 is now the former Y[1], and column 5 is the former X[2] shifted by the insertion, hence
  // 10 * 2 + 1 = 21.
  EXPECT_EQ(*g.CellData(1, 5), 21.0);
}

TEST(DSetGridData, RowTitleWidth) {
  // The width follows the row count, not the last index: 100 rows end at [99], yet 5 characters
  // are reserved, as for [100].
  for (auto [rows, width] : {std::pair{99, 4}, {100, 5}, {1000, 6}}) {
    Arry y(ArrDouble, static_cast<uint32_t>(rows));
    Data g;
    g.AttachArrays(nullptr, &y, nullptr, false);
    EXPECT_EQ(g.UpdateCounts(), width) << rows;
  }
}

TEST(DSetGridData, HighlightColours) {
  Arry y = Line({-1, 0.5, QuietNan(), 3});
  Data g;
  g.AttachArrays(nullptr, &y, nullptr, false);
  g.UpdateCounts();
  const Colour text = 0x123456;
  // Initial limits 0 and unlimited: negative values red, NaN magenta.
  EXPECT_EQ(g.CellTextColour(0, 1, text), MakeColour(255, 0, 0));
  EXPECT_EQ(g.CellTextColour(1, 1, text), text);
  EXPECT_EQ(g.CellTextColour(2, 1, text), MakeColour(255, 0, 255));
  // A value equal to the upper limit already counts as reaching it, so 3 turns green.
  g.upperLimit = 3;
  EXPECT_EQ(g.CellTextColour(3, 1, text), MakeColour(0, 192, 0));
  // Equal limits switch the highlighting off, even for NaN and negative values.
  g.upperLimit = g.lowerLimit = 1;
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(g.CellTextColour(r, 1, text), text) << r;
}

TEST(DSetGridData, SharedBlockIsNotWrittenThrough) {
  // A set's Y that views another set's block: an insertion gives the set a new array and leaves
  // the other one's data alone.
  Arry other = Line({1, 2, 3});
  Arry y(other, ArrDouble, Arry::CopyShare);
  ASSERT_TRUE(y.IsShared());
  Data g;
  g.AttachArrays(nullptr, &y, nullptr, false);
  g.UpdateCounts();
  // Removing element 0 moves the later ones forward. Done inside the shared block, this would
  // change other as well, so y needs a block of its own first.
  ASSERT_TRUE(g.ResizeArrays(false, 0, -1, false, 0));
  EXPECT_EQ(Values(y), (std::vector<double>{2, 3}));
  EXPECT_EQ(Values(other), (std::vector<double>{1, 2, 3}));
}

TEST(DSetGridData, PartialDataAsksBeforeResizing) {
  Arry full = Line({1, 2, 3, 4, 5});
  Arry y(full, ArrDouble, Arry::CopyShare);
  // Leaves y as a view of 2, 3, 4 inside the block of full, which is what Partial() reports.
  y.SubRangeDim(1, 3, 1, 0);
  Data g;
  g.AttachArrays(nullptr, &y, nullptr, false);
  ASSERT_TRUE(g.Partial());
  g.UpdateCounts();
  g.answer = IDNO;
  // With IDNO the resize returns false before anything is changed.
  EXPECT_FALSE(g.ResizeArrays(false, 0, 1, false, 0));
  EXPECT_EQ(g.messages, std::vector<std::string>{kPartialDataQuestion});
  EXPECT_EQ(Values(y), (std::vector<double>{2, 3, 4}));
  g.answer = IDYES;
  // Position 3 is just past the end, so this appends, and the fill value 9 is used instead of a
  // copy of the last element.
  EXPECT_TRUE(g.ResizeArrays(false, 3, 1, true, 9));
  EXPECT_EQ(Values(y), (std::vector<double>{2, 3, 4, 9}));
  // The accepted resize gave y its own block, so it is no longer a view and full keeps its five
  // values.
  EXPECT_FALSE(g.Partial());
  EXPECT_EQ(Values(full), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(DSetGridData, AppendsWithFillGrowInPlace) {
  Arry x = Line({1}), y = Line({2}), z = Line({3});
  Data g;
  g.AttachArrays(&x, &y, &z, true);
  g.UpdateCounts();
  // Starting at 1 keeps i equal to the current length, so each round appends exactly one row.
  for (int i = 1; i <= 1000; ++i) {
    ASSERT_TRUE(g.ResizeArrays(false, i, 1, true, QuietNan()));
    // The new row must be counted before StoreValue can address it.
    g.UpdateCounts();
    g.StoreValue(i, 2, i);
  }
  ASSERT_EQ(g.GridRows(), 1001);
  const std::vector<double> ys = Values(*g.arrays[1]);
  EXPECT_EQ(ys[0], 2);
  EXPECT_EQ(ys[500], 500);
  EXPECT_EQ(ys[1000], 1000);
  // Only column 2 was written, so x still holds the fill value in its last row.
  EXPECT_TRUE(std::isnan(Values(*g.arrays[0])[1000]));
  EXPECT_FALSE(g.Partial());
}

TEST(DSetGridData, EditableKinds) {
  // z matches the lengths of x and y, two by three, while m is passed without axes: a matrix alone
  // cannot be edited, though a single line can.
  Arry x = Line({1, 2}), y = Line({1, 2, 3}), z = Matrix(2, 3), m = Matrix(2, 2);
  EXPECT_TRUE(CanEdit(ClassifyXYZ(&x, &y, &z)));
  EXPECT_TRUE(CanEdit(ClassifyXYZ(&x, nullptr, nullptr)));
  EXPECT_FALSE(CanEdit(ClassifyXYZ(nullptr, nullptr, &m)));
  EXPECT_FALSE(CanEdit(ClassifyXYZ(nullptr, nullptr, nullptr)));
}
