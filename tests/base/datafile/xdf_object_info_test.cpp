/*
 * These tests cover the directory walk over compound objects: an entry such as a plot is followed
 * by its parts, and how many there are is stored in its own record. Records are built byte by
 * byte, appended as raw entries and read back from the reopened file. GetEntryInfo describes the
 * current entry by a count and a title, while SkipObject moves past an object with all its parts
 * and must stop at the end of the directory.
 */
#include "base/array/arry.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"

#include "base/datafile/support/bytes.h"
#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Appends a raw record entry.
void Record(xdfile &f, uint16_t type, const Bytes &body) {
  // The slot must be reserved before the bytes are written, and the size reported after them. A
  // failing ASSERT leaves only this helper, not the test that called it.
  uint32_t entry = 0;
  ASSERT_EQ(f.NewEntry(entry, 0), nullptr);
  ASSERT_EQ(f.WriteMsg(body.b.data(), body.b.size()), nullptr);
  f.SetEntryType(entry, type);
  f.AddDataSize(body.b.size());
}

// The size includes the 2-byte tag and must be at least 2, or the unsigned difference wraps.
Bytes Header(uint32_t size, uint16_t tag) {
  Bytes b;
  b.u16(tag).zeros(size - 2);
  return b;
}

} // namespace

TEST(XdfObjectInfo, CountsNamesAndSkips) {
  TempDir dir;
  const std::string name = dir.File("o.xdf");
  Arry a(ArrDouble, 3);
  a.FillLinear(0, 2);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    const Arry *three[3] = {&a, &a, &a};
    // Takes four slots: the data set entry itself and one for each of the three arrays.
    ASSERT_EQ(f.WriteDataSet(three, 3, true, "Messung", 0), nullptr); // 0..3
    // A plot with two diagrams, each with one axis and one curve.
    Bytes plot = Header(198, 26294);
    plot.b[4] = 2;
    Record(f, XDF_PLOT, plot); // 4
    for (int d = 0; d < 2; ++d) {
      Bytes diagram = Header(126, 28292);
      diagram.b[6] = 1;  // axes
      diagram.b[10] = 1; // curves
      Record(f, XDF_DIAGRAM, diagram);
      Record(f, XDF_AXIS, Header(548, 0));
      Record(f, XDF_CURVE, [] {
        Bytes c = Header(124, 27292);
        c.b[6] = c.b[7] = 0xFF; // no data set follows
        return c;
      }());
    }                                                      // 5..10
    ASSERT_EQ(f.WriteText("abc", 0, XDF_STRING), nullptr); // 11
    NewStr list("alpha");
    list.AddEntry("beta");
    ASSERT_EQ(f.WriteStrings(list, 0), nullptr); // 12
    Bytes fit;
    // The prefix counts the bytes behind it.
    fit.u32(1699).zeros(1699);
    Record(f, XDF_CURVE_FIT, fit); // 13: wrong size
    Bytes button;
    // The prefix 8 covers 1 + 1 + 1 + 3 + 2 bytes. The 7 and the text come back in the title as
    // "7: Go".
    button.u32(8).u8(0).u8(3).u8(7).str("Go", 3).u16(0);
    Record(f, XDF_USER_BUTTON, button); // 14
  }
  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  struct Case {
    uint32_t index, count;
    const char *name;
  };
  const Case cases[] = {
      {0, 3, "Messung"},
      {1, 0, ""},
      {4, 2, ""},
      {5, 2, ""},
      {6, 0, ""},
      {11, 0, "\"abc\""},
      {12, 0, "\"alpha\",\"beta\""},
      {13, 0, ""},
      {14, 0, "7: Go"},
  };
  for (const Case &c : cases) {
    f.SetCurrentEntry(c.index);
    // Filled beforehand, so an entry without a name shows that the title is really cleared.
    char title[80] = "x";
    // The count is the number of direct parts: 2 for the plot with its two diagrams, and 2 for a
    // diagram with one axis and one curve.
    EXPECT_EQ(f.GetEntryInfo(title), c.count) << c.index;
    EXPECT_STREQ(title, c.name) << c.index;
  }
  ASSERT_EQ(f.SkipObject(0, XDF_DATASET, false), nullptr);
  EXPECT_EQ(f.CurrentEntry(), 4u);
  // With true the walk stops on the object's last entry, 3, instead of the one after it.
  ASSERT_EQ(f.SkipObject(0, XDF_DATASET, true), nullptr);
  EXPECT_EQ(f.CurrentEntry(), 3u);
  // One plot and two groups of diagram, axis and curve are 7 entries, from 4 to 10.
  ASSERT_EQ(f.SkipObject(0, XDF_PLOT, false), nullptr);
  EXPECT_EQ(f.CurrentEntry(), 11u);
  f.SetCurrentEntry(14);
  // Index -1 starts at the current entry. The button has no parts, so the position moves by one,
  // past the last used slot.
  EXPECT_EQ(f.SkipObject(-1, XDF_USER_BUTTON, false), nullptr);
  EXPECT_EQ(f.CurrentEntry(), 15u);
}

TEST(XdfObjectInfo, ObjectRunningPastTheDirectoryEnds) {
  TempDir dir;
  const std::string name = dir.File("p.xdf");
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    Bytes plot = Header(198, 26294);
    plot.b[4] = 0xFF; // claims 255 diagrams
    plot.b[5] = 0xFF;
    Record(f, XDF_PLOT, plot);
  }
  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  // The directory holds the plot alone, so the walk runs out at the first diagram and must return
  // an error rather than read on.
  EXPECT_STREQ(f.SkipObject(0, XDF_PLOT, false), "Unerwartet Dateiende erreicht");
}
