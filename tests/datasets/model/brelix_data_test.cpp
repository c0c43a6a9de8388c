/*
 * Tests the data set's comment, file name, flags and reset, and two helpers that derive a plot
 * dimension and a check box state. Most cases sit in tables that are run against a fresh object.
 */
#include "datasets/model/brelix_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(BrelixData, AppendComment) {
  struct Case {
    std::string before;
    const char *text;
    bool result;
    std::string after;
  };
  const std::string s76(76, 'c'), s77(77, 'c');
  // A comment holds 79 bytes and the separator takes two. After 76 characters one is left, so
  // abcdef is cut to a and still counts as appended; after 77 none is left and the call fails
  // without change.
  const Case cases[] = {
      {"", "abc", true, "abc"},           {"x", "abc", true, "x, abc"}, {s77, "abc", false, s77},
      {s76, "abcdef", true, s76 + ", a"}, {"x", "", false, "x"},        {"x", nullptr, false, "x"},
  };
  for (const Case &c : cases) {
    BrelixData set;
    set.SetComment(c.before.c_str());
    EXPECT_EQ(set.AppendComment(c.text), c.result) << c.before;
    EXPECT_EQ(std::string(set.comment), c.after) << c.before;
  }
}

TEST(BrelixData, CommentCopiesStayInTheField) {
  BrelixData set;
  const std::string longText(200, 'z');
  set.SetComment(longText.c_str());
  EXPECT_EQ(std::strlen(set.comment), 79u);
  // A character that would not fit whole is left out.
  const std::string umlaut = std::string(78, 'a') + "\xC3\xA4";
  set.SetComment(umlaut.c_str());
  EXPECT_EQ(std::string(set.comment), std::string(78, 'a'));
  set.SetComment(nullptr);
  EXPECT_STREQ(set.comment, "");

  auto buffer = NewCommentBuffer(longText.c_str());
  EXPECT_EQ(std::strlen(buffer.get()), 79u);
  EXPECT_STREQ(NewCommentBuffer(nullptr).get(), "");
}

TEST(BrelixData, ResetKeepsNoZAndOtherFlags) {
  BrelixData set;
  set.X.Resize1D(3);
  set.Z.Resize1D(3);
  set.noZ = 1;
  set.SetFlags(true, DsModified | DsMarked | DsNewlyLoaded);
  set.SetFileName("/data/a.xdf");
  set.SetComment("abc");
  set.EnableDataLabels(true);
  set.symbol = 7;
  set.Reset();
  EXPECT_EQ(set.X.Dims(), nullptr);
  EXPECT_EQ(set.Z.Dims(), nullptr);
  EXPECT_EQ(set.noZ, 1);
  // Of the three flags set, Reset clears DsModified alone.
  EXPECT_EQ(set.flags, uint32_t{DsMarked | DsNewlyLoaded});
  EXPECT_EQ(set.FileName(), nullptr);
  EXPECT_STREQ(set.comment, "");
  EXPECT_EQ(set.DataLabels(), nullptr);
  EXPECT_EQ(set.symbol, 7); // the layout itself stays

  set.SetFileName("x");
  EXPECT_STREQ(set.FileName(), "x");
  set.SetFileName("");
  EXPECT_EQ(set.FileName(), nullptr);
  set.SetFlags(false, DsMarked);
  EXPECT_EQ(set.flags, uint32_t{DsNewlyLoaded});
}

TEST(BrelixData, PlotDimFromTheShape) {
  struct Case {
    uint32_t nx, ny, zx, zy; // zy 0: 1-D Z of zx, zx 0: no Z
    int dim;
  };
  // X and Y of equal length give 2. A two-dimensional Z gives 3 when its counts match X and Y in
  // that order, so 5 by 4 fails for 4 and 5. A one-dimensional Z must match their length; with 3
  // values against 4 it is passed over and the result stays 2.
  const Case cases[] = {
      {4, 4, 0, 0, 2}, {4, 5, 0, 0, 0}, {4, 5, 4, 5, 3},
      {4, 5, 5, 4, 0}, {4, 4, 4, 0, 3}, {4, 4, 3, 0, 2},
  };
  for (const Case &c : cases) {
    BrelixData set;
    set.X.Resize1D(c.nx);
    set.Y.Resize1D(c.ny);
    if (c.zy) {
      const uint32_t counts[] = {c.zx, c.zy};
      set.Z.Resize(2, counts);
    } else if (c.zx) {
      set.Z.Resize1D(c.zx);
    }
    EXPECT_EQ(GetPlotDim(set), c.dim) << c.nx << " " << c.ny << " " << c.zx << " " << c.zy;
  }
}

TEST(MergeCheckState, TakesTheFirstValueAndStaysIndeterminate) {
  struct Case {
    std::initializer_list<int32_t> fed;
    int32_t value;
  };
  const Case cases[] = {{{1, 1, 1}, 1}, {{1, 0}, 2}, {{1, 0, 1}, 2}, {{0, 0}, 0}, {{}, 2}};
  for (const Case &c : cases) {
    // A first element of 2 can mean nothing fed yet or mixed values. The second element is there
    // to tell these apart, so that 1, 0, 1 does not fall back to 1.
    int32_t state[2] = {2, 2};
    for (int32_t v : c.fed)
      MergeCheckState(state, v);
    EXPECT_EQ(state[0], c.value);
  }
}
