/*
 * Checks the text and curve output of an image list: the description line of an entry, the data
 * sets for plotting, and the filling of a list box. The data sets follow the list order given by
 * the origin numbers, while their X values name the storage index or, where file times can be
 * read, seconds since the first file. Files with fixed write times make the time axis predictable,
 * and paths that don't exist switch it off. A small recorder stands in for the list box and keeps
 * each line with its state.
 */
#include "stack/imagelist/image_list_reports.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/text/new_str.h"
#include "list_test_util.h"
#include "stack/imagelist/image_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The second argument of ElementPtr is the number of indices minus one: 0 here, 1 in the two-index
// form. The cast is right only for arrays of doubles.
double At(const Arry &a, int32_t i) {
  return *reinterpret_cast<const double *>(a.ElementPtr(&i, 0));
}
double At(const Arry &a, int32_t i, int32_t j) {
  const int32_t index[2] = {i, j};
  return *reinterpret_cast<const double *>(a.ElementPtr(index, 1));
}

std::string Described(const ImageListEntry &e, uint32_t flags) {
  NewStr text("");
  ImageListEntry::Describe(e, text, flags);
  return text.text;
}

void SetWriteTime(const std::string &path, time_t seconds) {
  // Sets access and write time alike, with zero nanoseconds, so that differences between files
  // come out as exact seconds.
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class Lines : public ImageListLines {
public:
  int AddLine(const char *text, int state) override {
    lines.emplace_back(text);
    states.push_back(state);
    // Returns the index of the new line, as a list box would.
    return static_cast<int>(lines.size()) - 1;
  }
  int DataOptions() const override { return options; }
  int options = -1;
  std::vector<std::string> lines;
  std::vector<int> states;
};

} // namespace

TEST(ImageListReports, DescribeLines) {
  ImageListEntry e;
  e.name = "C:\\Bilder\\m31.cr2";
  // A shift is shown negated and divided by 256: dx -320 prints as 1.25, and an untouched 0 prints
  // as -0. A mismatch of 384 prints as 1.5 by the same divisor. The line number comes from the
  // bits above the lowest eight and is shown one higher, so 4 gives "5:". A scale of exactly 1
  // prints as "1.0x", but 1.00004 as "1.0000x" unless hidden.
  struct Case {
    const char *what;
    void (*set)(ImageListEntry &);
    uint32_t flags;
    std::string expected;
  } cases[] = {
      {"identity", [](ImageListEntry &) {}, 0, "-0\t-0\t 0°   \t1.0x   \t     0\tm31.cr2"},
      {"shift", [](ImageListEntry &x) { x.alignment.dx = -320; }, 0,
       " 1.25\t-0\t 0°   \t1.0x   \t     0\tm31.cr2"},
      {"cut to six", [](ImageListEntry &x) { x.alignment.dx = -0.0001234f * 256; }, 0,
       " 0.000\t-0\t 0°   \t1.0x   \t     0\tm31.cr2"},
      {"line number, full path, frame", [](ImageListEntry &x) { x.frame = 3; },
       ImageListEntry::DescribeLineNumber | ImageListEntry::DescribeFullPath | 4u << 8,
       "5:\t-0\t-0\t 0°   \t1.0x   \t     0\t[3] C:\\Bilder\\m31.cr2"},
      {"rotation, scale, mismatch",
       [](ImageListEntry &x) {
         x.alignment.angle = static_cast<float>(0.5 * 0.017453292519943295);
         x.alignment.scale = 1.5f;
         x.mismatch = 384;
       },
       ImageListEntry::DescribeNoName, "-0\t-0\t 0.5000°\t1.5000x\t     1.5\t"},
      {"hidden unit scale", [](ImageListEntry &x) { x.alignment.scale = 1.00004f; },
       ImageListEntry::DescribeHideUnitScale | ImageListEntry::DescribeNoName,
       "-0\t-0\t 0°   \t     0\t"},
      {"shown near scale", [](ImageListEntry &x) { x.alignment.scale = 1.00004f; },
       ImageListEntry::DescribeNoName, "-0\t-0\t 0°   \t1.0000x\t     0\t"},
  };
  for (const Case &c : cases) {
    ImageListEntry x = e;
    c.set(x);
    EXPECT_EQ(Described(x, c.flags), c.expected) << c.what;
  }

  // The transform marks.
  struct Mark {
    // The mark depends on the order, except that order 1 with N_match 2 gets no mark at all. Those
    // are the values BuildTransform leaves, so the plain shift and rotation is told apart from a
    // matched transform. Order 0 prints four blanks to keep the column width.
    int order;
    int nMatch;
    const char *mark;
  } marks[] = {{1, 2, ""},    {1, 5, " + "},  {2, 5, " +-"},
               {3, 5, " ++"}, {4, 0, " ++*"}, {0, 0, "    "}};
  for (const Mark &m : marks) {
    ImageListEntry x = e;
    x.alignment.transform.order = m.order;
    x.alignment.transform.N_match = m.nMatch;
    EXPECT_EQ(Described(x, ImageListEntry::DescribeNoName),
              std::string("-0\t-0\t 0°   \t1.0x   \t") + m.mark + " 0\t")
        << m.order;
  }
}

TEST(ImageListReports, ResultSetsWithoutFileTimes) {
  ImageList list;
  // The directory doesn't exist, so no file times are found and the X axis holds storage indices.
  FillList(list, 3, "/gibt/es/nicht/");
  list.Entry(0)->alignment.dx = -320;
  list.Entry(2)->alignment.dx = 512;
  list.Entry(1)->starCount = 17;
  list.MoveInOrder(2, 0); // positions: entry 2, entry 0, entry 1
  d3DSet set;
  NewStr title("alt");
  // Kind 3 is not known: the result is 0 rows and the title must stay as it was.
  EXPECT_EQ(list.ResultDataSet(3, set, title), 0);
  EXPECT_STREQ(title.text, "alt");
  EXPECT_EQ(list.ResultDataSet(1, set, title), 3);
  EXPECT_STREQ(title.text, "X-Positionskorrektur");
  EXPECT_EQ(At(set.X, 0), 2);
  EXPECT_EQ(At(set.X, 1), 0);
  // Position 0 is entry 2, whose shift of 512 gives -512 / 256 = -2; position 1 is entry 0 with
  // 1.25.
  EXPECT_EQ(At(set.Y, 0), -2.0);
  EXPECT_EQ(At(set.Y, 1), 1.25);
  EXPECT_FALSE(set.HasZ());

  EXPECT_EQ(list.ResultDataSet(64, set, title), 3);
  EXPECT_STREQ(title.text, "Stern-Eigenschaften (N, Nsub, FWMH, Ex, phi, Chi2, Drift)");
  EXPECT_EQ(set.Y.Length(), 7u);
  // The Y axis numbers the seven columns from 1, so the last one reads 7. Row 2 below is entry 1,
  // the one with 17 stars.
  EXPECT_EQ(At(set.Y, 6), 7);
  EXPECT_EQ(At(set.Z, 2, 0), 17);

  // An identity gives order 1, cx1 = 1 and N_match = 2. The columns are the order, eight cx and
  // eight cy values, then the counts, which puts cx1 at 2 and N_match at 1 + 8 + 8 = 17.
  list.Entry(1)->alignment.BuildTransform();
  EXPECT_EQ(list.ResultDataSet(32, set, title), 3);
  EXPECT_EQ(set.Y.Length(), 23u);
  EXPECT_EQ(At(set.Z, 2, 0), 1);  // order
  EXPECT_EQ(At(set.Z, 2, 2), 1);  // cx1
  EXPECT_EQ(At(set.Z, 2, 17), 2); // N_match

  EXPECT_EQ(list.ResultDataSet(67, set, title), 3);
  EXPECT_STREQ(title.text, "Sterndurchmesser (FWHM) aus der Anpassung einer Gausskurve ");
  EXPECT_EQ(ResultKindOfMenu(18210), 67);
  EXPECT_EQ(ResultKindOfMenu(18206), 0);

  ImageList empty;
  EXPECT_EQ(empty.ResultDataSet(1, set, title), 0);
}

TEST(ImageListReports, RowsWithoutAnEntryKeepNaN) {
  ImageList list;
  FillList(list, 2, "/nirgends/");
  // No entry has number 1 now, yet two rows are still returned. The failed lookup gives -1, which
  // appears in X as the unsigned value 4294967295, and Y keeps its NaN so that the gap isn't taken
  // for a zero.
  list.Entry(1)->origin = 5; // position 1 has no entry
  d3DSet set;
  NewStr title("");
  EXPECT_EQ(list.ResultDataSet(16, set, title), 2);
  EXPECT_EQ(At(set.Y, 0), 0);
  EXPECT_TRUE(std::isnan(At(set.Y, 1)));
  EXPECT_EQ(At(set.X, 1), 4294967295.0);
}

TEST(ImageListReports, TimeAxisFromFileTimes) {
  ListTempDir dir;
  const std::string a = dir.Touch("a.avi"), b = dir.Touch("b.png");
  SetWriteTime(a, 1000000);
  SetWriteTime(b, 1000100);
  ImageList list;
  list.AppendEntry(a.c_str());
  // Frames of one file share its write time, so the frame number adds a millionth of a second each
  // to keep them in order: frame 2 lands at 2e-6. A known frameTime is in milliseconds and counts
  // instead, 1500 giving 1.5 s.
  list.AppendEntry(a.c_str()).frame = 2;
  list.AppendEntry(b.c_str());
  list.AppendEntry(a.c_str()).frameTime = 1500;
  list.AppendEntry(dir.File("fehlt.png").c_str());
  d3DSet set;
  NewStr title("");
  EXPECT_EQ(list.ResultDataSet(2, set, title), 5);
  EXPECT_STREQ(title.text, "Y-Positionskorrektur vs. t(s)");
  EXPECT_EQ(At(set.X, 0), 0);
  EXPECT_DOUBLE_EQ(At(set.X, 1), 2e-6);
  EXPECT_EQ(At(set.X, 2), 100);
  EXPECT_DOUBLE_EQ(At(set.X, 3), 1.5);
  EXPECT_EQ(At(set.X, 4), 4); // no time: its index

  // A missing first file: no time axis at all.
  ImageList missing;
  // The first file is the zero point of the axis. Without its time the second file's own time is
  // of no use, so X falls back to indices and the title loses its "vs. t(s)".
  missing.AppendEntry(dir.File("fehlt.png").c_str());
  missing.AppendEntry(b.c_str());
  EXPECT_EQ(missing.ResultDataSet(2, set, title), 2);
  EXPECT_STREQ(title.text, "Y-Positionskorrektur");
  EXPECT_EQ(At(set.X, 1), 1);
}

TEST(ImageListReports, FillListBoxInListOrder) {
  ImageList list;
  FillList(list, 3);
  // The list order is now entry 1, entry 2, entry 0. The states follow it: 2 for the master, 1 for
  // a marked entry, 0 for the rest.
  list.MoveInOrder(0, 2);
  list.master = 1;
  list.Entry(2)->SetMarked(true);
  list.Entry(0)->alignment.scale = 1.00004f;
  Lines lines;
  list.FillListBox(lines, 0x100);
  ASSERT_EQ(lines.lines.size(), 3u);
  EXPECT_EQ(lines.states, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(lines.lines[0], "-0\t-0\t 0°   \t     0\tf1.png");
  EXPECT_EQ(lines.lines[2], "-0\t-0\t 0°   \t     0\tf0.png");
  // Starts with an empty recorder, since AddLine only appends.
  lines = Lines();
  lines.options = 0x30;
  list.FillListBox(lines, 0);
  // The number in front is the storage index plus one, so entry 0 shows "1:" although it stands
  // last in the list.
  EXPECT_EQ(lines.lines[2], "1:\t-0\t-0\t 0°   \t1.0000x\t     0\t/data/f0.png");
}
