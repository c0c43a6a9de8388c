// Data sets as type-29 groups: what the header's flags and the arrays' aux say, the layouts of
// older versions, keeping the layout, and damaged groups.

#include "project_fixture.h"

#include "base/array/arry.h"
#include "diagram/curve_layout_bytes.h"

#include <cstring>

using namespace projtest;

namespace {

// Checks how the client writes data sets into a file as groups of entries and reads them back.
// Sets are filled in memory, written with WriteSets, and then either compared with the file's
// directory and raw bytes or read into other sets with ReadDataSetEntry. Some tests overwrite
// bytes in the closed file before reading, to imitate an older layout or damage. File calls that
// yield text return null for success, so the tests compare with nullptr.
Arry Doubles(uint32_t n, double first) {
  Arry a(ArrDouble, n);
  a.FillLinear(first, first + n - 1);
  return a;
}

// An array of another type gives zeros of the right count, so a wrong type shows up as wrong
// values in the comparison.
std::vector<double> Values(const Arry &a) {
  std::vector<double> v(a.Count());
  if (a.Type() == ArrDouble && !v.empty())
    std::memcpy(v.data(), a.Data(), 8 * v.size());
  return v;
}

// Set makes sure the data set exists before handing it out, so tests can fill any index directly.
class DataSetEntryTest : public ProjectTest {
protected:
  // Writes the data sets into a new file; null or the error.
  const char *WriteSets(const std::string &file, std::vector<int> indexes) {
    XtdDataFile xdf;
    if (const char *text = xdf.Create(file.c_str(), 0, "Daten"))
      return text;
    // The groups stand in the file in the order of the indexes given, and the first error ends the
    // writing.
    for (int i : indexes)
      if (const char *text = Client()->WriteDataSetEntry(xdf, i))
        return text;
    return xdf.Close(true);
  }
  BrelixData &Set(int i) {
    Client()->EnsureDataSets(i);
    return *Client()->DataSet(i);
  }
};

} // namespace

// Writes one set with Y alone and one with everything filled, checks the directory and head bytes,
// then reads both groups back in turn.
TEST_F(DataSetEntryTest, FlagsAndAuxTellWhichArraysFollow) {
  Brelix &c = *Client();
  BrelixData &onlyY = Set(0);
  onlyY.Y = Doubles(5, 1);
  BrelixData &solid = Set(1);
  solid.X = Doubles(3, 0);
  solid.Y = Doubles(2, 10);
  // Three by two matches the lengths of X and Y; the fill then gives the six values 1 to 6.
  const uint32_t counts[2] = {3, 2};
  solid.Z = Arry(ArrDouble, 2, counts);
  solid.Z.FillLinear(1, 6);
  solid.noZ = 0;
  solid.SetComment("Fläche");
  solid.SetFileName("/data/flaeche.xdf");
  solid.EnableDataLabels(true);
  solid.DataLabels()->angle = 45;
  const std::string file = PathOf("sets.xdf");
  ASSERT_EQ(WriteSets(file, {0, 1}), nullptr);

  // Y alone: shape bits of Y, one array with aux 1.
  const auto dir = Directory(file);
  // Pairs of entry type and aux. The first group takes entries 0 to 2, so the head of the second
  // is entry 3, which is read below.
  const std::vector<std::pair<int, int>> expected = {{XDF_APP_DATASET, 0},
                                                     {XDF_DATASET, 1},
                                                     {XDF_ARRAY, 0},
                                                     {XDF_APP_DATASET, 1},
                                                     {XDF_STRINGS, 0},
                                                     {XDF_STRINGS, 0},
                                                     {XDF_DATALABEL_PARAMS, 0},
                                                     {XDF_DATASET, 30000},
                                                     {XDF_ARRAY, 0},
                                                     {XDF_ARRAY, 0},
                                                     {XDF_ARRAY, 0}};
  EXPECT_EQ(dir, expected);
  const auto head0 = EntryBytes(file, 0, 44);
  ASSERT_EQ(head0.size(), 44u);
  // The head begins with the tag at byte 0, followed by the set's index at 4 and the flags at 8,
  // each four bytes; the rest up to byte 44 is expected to be zero in the second head.
  EXPECT_EQ(GetU32(head0.data()), 26191u);
  EXPECT_EQ(GetU32(head0.data() + 8), uint32_t{XyzHasY | XyzY1D});
  const auto head1 = EntryBytes(file, 3, 44);
  EXPECT_EQ(GetU32(head1.data() + 4), 1u);
  // Besides the shape bits, bits 17 to 19 are set here; the first set, with no comment, file name
  // or labels, has none of them.
  EXPECT_EQ(GetU32(head1.data() + 8),
            0xE0000u | XyzHasX | XyzHasY | XyzHasZ | XyzX1D | XyzY1D | XyzZ2D);
  for (int k = 12; k < 44; ++k)
    EXPECT_EQ(head1[static_cast<size_t>(k)], 0) << k;

  // Back into other data sets: the stored index (-2) and a given one.
  XtdDataFile xdf;
  ASSERT_EQ(xdf.Open(file.c_str(), false), nullptr);
  int32_t target = 5;
  // With -1 as entry the read goes on from where the file stands, so the second call below gets
  // the second group.
  ASSERT_EQ(c.ReadDataSetEntry(xdf, -1, target, false), nullptr);
  EXPECT_EQ(target, 5);
  EXPECT_TRUE(c.DataSet(5)->X.Count() == 0);
  EXPECT_EQ(Values(c.DataSet(5)->Y), (std::vector<double>{1, 2, 3, 4, 5}));
  target = -2;
  // Set 1 still holds the comment that was written, so it is changed first; otherwise the check
  // would pass even if nothing had been read.
  c.DataSet(1)->SetComment("alt");
  ASSERT_EQ(c.ReadDataSetEntry(xdf, -1, target, false), nullptr);
  EXPECT_EQ(target, 1);
  const BrelixData &back = *c.DataSet(1);
  EXPECT_STREQ(back.comment, "Fläche");
  EXPECT_EQ(back.fileName, "/data/flaeche.xdf");
  ASSERT_NE(back.DataLabels(), nullptr);
  EXPECT_EQ(back.DataLabels()->angle, 45);
  EXPECT_EQ(Values(back.Z), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(back.Z.Rank(), 2);
  EXPECT_EQ(back.flags & DsModified, 0u);
  xdf.Close(false);
}

// Patches a stored layout to look old, then reads the same group twice into set 2: first keeping
// that set's layout, then taking the stored one.
TEST_F(DataSetEntryTest, OlderLayoutsAreBroughtToTheCurrentOneUnlessKept) {
  Brelix &c = *Client();
  BrelixData &set = Set(0);
  set.Y = Doubles(2, 1);
  set.symbol = 7;
  set.EnableDataLabels(true);
  const std::string file = PathOf("old.xdf");
  ASSERT_EQ(WriteSets(file, {0}), nullptr);
  // The stored layout made version 47761 with a zero slope word.
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Open(file.c_str(), true), nullptr);
    // The layout's bytes follow the 44 of the head; its version word lies at 12 and the slope word
    // at 122.
    ASSERT_GE(xdf.Seek(xdf.Entry(0).offset + 44 + 12), 0);
    // Low byte first: 0xBA91 is 47761.
    const unsigned char version[2] = {0x91, 0xBA}; // 47761
    ASSERT_EQ(xdf.WriteCode(version, 2), 0);
    ASSERT_GE(xdf.Seek(xdf.Entry(0).offset + 44 + 122), 0);
    const unsigned char zero[2] = {0, 0};
    ASSERT_EQ(xdf.WriteCode(zero, 2), 0);
    ASSERT_EQ(xdf.Close(false), nullptr);
  }
  XtdDataFile xdf;
  ASSERT_EQ(xdf.Open(file.c_str(), false), nullptr);
  int32_t target = 2;
  // Differs from the stored 7, so the symbol tells which layout survived the read.
  c.DataSet(2)->symbol = -3;
  // Entry 0 is named instead of -1, which lets the second read start at the same group again.
  ASSERT_EQ(c.ReadDataSetEntry(xdf, 0, target, true), nullptr);
  // Kept: the layout and its data-label switch stay, the label entry is passed over.
  EXPECT_EQ(c.DataSet(2)->symbol, -3);
  EXPECT_EQ(c.DataSet(2)->DataLabels(), nullptr);
  EXPECT_EQ(Values(c.DataSet(2)->Y), (std::vector<double>{1, 2}));
  target = 2;
  ASSERT_EQ(c.ReadDataSetEntry(xdf, 0, target, false), nullptr);
  EXPECT_EQ(c.DataSet(2)->symbol, 7);
  EXPECT_EQ(c.DataSet(2)->version, kLayoutVersion);
  // The zero patched in above must come back as 9000, which shows the layout was converted and not
  // merely given a new version number.
  EXPECT_EQ(c.DataSet(2)->steepestSlope, 9000);
  EXPECT_TRUE(c.DataSet(2)->HasDataLabels());
  xdf.Close(false);
}

// Each case damages a fresh copy of one good file, so the damages do not add up, and expects both
// the message and an unchanged number of data sets.
TEST_F(DataSetEntryTest, DamagedGroupsEndWithTheirMessage) {
  Brelix &c = *Client();
  Set(0).Y = Doubles(3, 1);
  const std::string file = PathOf("bad.xdf");
  ASSERT_EQ(WriteSets(file, {0}), nullptr);
  struct Case {
    const char *what;
    std::function<void(xdfile &)> damage;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"index of a million",
       [](xdfile &f) {
         f.Seek(f.Entry(0).offset + 4);
         // Low byte first: 0x000F4240 is 1000000, written over the index at byte 4 of the head.
         const unsigned char big[4] = {0x40, 0x42, 0x0F, 0x00};
         f.WriteCode(big, 4);
       },
       "Zu viele Datensätze!"},
      {"wrong tag",
       [](xdfile &f) {
         f.Seek(f.Entry(0).offset);
         const unsigned char tag[4] = {1, 2, 3, 4};
         f.WriteCode(tag, 4);
       },
       DataFile::ErrorText(DFE_UNKNOWN_TYPE)},
  };
  for (const Case &k : cases) {
    std::filesystem::copy_file(file, PathOf("damaged.xdf"),
                               std::filesystem::copy_options::overwrite_existing);
    {
      XtdDataFile xdf;
      ASSERT_EQ(xdf.Open(PathOf("damaged.xdf").c_str(), true), nullptr);
      k.damage(xdf);
      // Closed before the copy is opened again for reading, so that the read starts from the file
      // as damaged.
      xdf.Close(false);
    }
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Open(PathOf("damaged.xdf").c_str(), false), nullptr);
    // With -2 the index comes from the file, which is what brings the damaged index into play.
    int32_t target = -2;
    const uint32_t before = c.DataSetCount();
    const char *text = c.ReadDataSetEntry(xdf, -1, target, false);
    EXPECT_EQ(std::string(text ? text : "(null)"), k.message) << k.what;
    EXPECT_EQ(c.DataSetCount(), before) << k.what;
    xdf.Close(false);
  }
}

TEST_F(DataSetEntryTest, AShortGroupHeadIsABadObjectSize) {
  // A type-29 entry of 100 bytes with the right tag, then a text entry.
  const std::string file = PathOf("short.xdf");
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Create(file.c_str(), 0, ""), nullptr);
    uint32_t entry = 0;
    ASSERT_EQ(xdf.NewEntry(entry, 0), nullptr);
    unsigned char bytes[100] = {};
    // The right tag, with zeros after it that give index 0, leaves the size as the thing to be
    // rejected.
    PutU32(bytes, 26191);
    ASSERT_EQ(xdf.WriteCode(bytes, sizeof bytes), 0);
    // The bytes were written raw, so the entry's type and size are set by hand before the next
    // entry follows.
    xdf.SetEntryType(entry, XDF_APP_DATASET);
    xdf.AddDataSize(sizeof bytes);
    ASSERT_EQ(xdf.WriteText("danach", 0, XDF_STRINGS), nullptr);
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  XtdDataFile xdf;
  ASSERT_EQ(xdf.Open(file.c_str(), false), nullptr);
  int32_t target = -2;
  EXPECT_STREQ(Client()->ReadDataSetEntry(xdf, -1, target, false),
               DataFile::ErrorText(DFE_BAD_OBJECT_SIZE));
  xdf.Close(false);
}
