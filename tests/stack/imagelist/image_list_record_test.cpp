/*
 * Checks how an image list is stored in a data file and read back, down to single bytes. Expected
 * records are put together by hand from a record header and length-prefixed items, so they don't
 * depend on the code that writes lists. Some tests save a sample list and compare its bytes or
 * load it again; others write hand-made records with older headers or damage, then look at the
 * loaded entries, the settings and the error text. Each helper closes its file before a later step
 * opens it again by path.
 */
#include "stack/imagelist/image_list.h"

#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "list_test_util.h"
#include "stack/imagelist/image_list_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kRadPerDeg = 0.017453292519943295;

// The fields of one expected 280-byte entry header.
struct Fields {
  // Scale, aspect and preamp start at 1 and the rest at zero, as in a new list entry. An untouched
  // Fields{} is therefore the expected header of a plainly appended entry with order number 0, and
  // a test sets just what differs.
  float dx = 0, dy = 0, angle = 0, scale = 1, aspect = 1, preamp = 1;
  int32_t format = 0;
  int32_t N = 0, order = 0;
  double cx[8] = {}, cy[8] = {};
  int32_t N_match = 0, N_ok = 0;
  double sig = 0, N_Master = 0, sy = 0;
  uint16_t flags = 0, mismatch = 0;
  int32_t origin = 0, frame = 0;
  uint16_t width = 0, height = 0;
  int32_t subCount = 0, starCount = 0;
  double stats[5] = {};
  int32_t frameTime = 0, frameWord = 0;
  int64_t framePos = 0;

  // The first-order transform from shift, angle and scale.
  Fields &Built() {
    // Shifts are in 1/256 units but the constant coefficients are in whole ones, so a dx of 512
    // gives cx[0] = 2.0. Call this after dx, dy, angle and scale are set, and again when one of
    // them changes, because nothing recomputes the coefficients later.
    order = 1;
    N_match = 2;
    cx[0] = dx / 256.0;
    cy[0] = dy / 256.0;
    cx[1] = std::cos(double(angle)) / scale;
    cx[2] = -std::sin(double(angle)) / scale;
    cy[1] = std::sin(double(angle)) / scale;
    cy[2] = std::cos(double(angle)) / scale;
    return *this;
  }
};

// Writes the header little-endian in stored order: coefficients from offset 36, four filler bytes
// at 196, flags at 200, frame at 208, statistics from 224, frameTime at 264. The 64-bit framePos
// goes out as its low word at 272 and its high word at 276. The size check at the end catches a
// field that was added or dropped here by mistake.
std::vector<unsigned char> HeaderBytes(const Fields &f) {
  LeBytes b;
  b.f32(f.dx).f32(f.dy).f32(f.angle).f32(f.scale).f32(f.aspect).f32(f.preamp).i32(f.format);
  b.i32(f.N).i32(f.order);
  for (double v : f.cx)
    b.f64(v);
  for (double v : f.cy)
    b.f64(v);
  b.i32(f.N_match).i32(f.N_ok).f64(f.sig).f64(f.N_Master).f64(f.sy).zeros(4);
  b.u16(f.flags).u16(f.mismatch).i32(f.origin).i32(f.frame).u16(f.width).u16(f.height);
  b.i32(f.subCount).i32(f.starCount);
  for (double v : f.stats)
    b.f64(v);
  b.i32(f.frameTime).i32(f.frameWord);
  b.u32(static_cast<uint32_t>(f.framePos)).u32(static_cast<uint32_t>(f.framePos >> 32));
  EXPECT_EQ(b.b.size(), 280u);
  return b.b;
}

// A record header with the given item header size and count; owner bytes as given.
std::vector<unsigned char> RecordHeader(uint32_t itemSize, uint32_t count,
                                        const std::vector<unsigned char> &owner = {}) {
  // Twelve fixed bytes come first; the third is the width of the length in front of each item, 4
  // to match the u32 written by AddItem. The owner bytes start at offset 12 and zeros fill up to
  // 172. An owner block may have at most 160 bytes, since the unsigned subtraction below would
  // wrap for a longer one.
  LeBytes b;
  b.u16(172).u8(4).u8(0).u32(itemSize).u32(count).append(owner);
  b.zeros(172 - b.b.size());
  return b.b;
}

// The length counts the header and the name but not its own four bytes. The name has no
// terminator, so its end is known from the length alone: a 280-byte header with "/x.png" is stored
// as length 286.
void AddItem(LeBytes &record, const std::vector<unsigned char> &header, const std::string &name) {
  record.u32(static_cast<uint32_t>(header.size() + name.size())).append(header).str(name);
}

// Writes raw record bytes as an entry of type 38 of a new file.
void WriteRecordFile(const std::string &path, const std::vector<unsigned char> &bytes) {
  // The entry is opened first, then filled, and only then given its type and data size, as the raw
  // write does neither. ASSERT needs a function returning void, and a failure ends just this
  // helper, not the calling test.
  XtdDataFile f;
  ASSERT_EQ(f.Create(path.c_str(), 0, "T"), nullptr);
  uint32_t entry = 0;
  ASSERT_EQ(f.NewEntry(entry, 0), nullptr);
  ASSERT_EQ(f.WriteMsg(bytes.data(), bytes.size()), nullptr);
  f.SetEntryType(entry, XDF_IMAGE_FILE_LIST);
  f.AddDataSize(bytes.size());
  ASSERT_EQ(f.Close(true), nullptr);
}

void SaveList(const ImageList &list, const std::string &path) {
  XtdDataFile f;
  ASSERT_EQ(f.Create(path.c_str(), 0, "T"), nullptr);
  // The 3 is the version stored with the entry; the round-trip test gets it back through the
  // version argument of LoadList.
  ASSERT_EQ(list.Save(f, 3), nullptr);
  ASSERT_EQ(f.Close(true), nullptr);
}

// Returns the loader's error text, or an empty string when Load gave null for success. EXPECT is
// used instead of ASSERT because the function returns a value.
std::string LoadList(ImageList &list, const std::string &path, uint16_t *version = nullptr) {
  XtdDataFile f;
  EXPECT_EQ(f.Open(path.c_str(), false), nullptr);
  const char *text = list.Load(f, 0, version);
  f.Close(false);
  return text ? text : "";
}

// The bytes of the record of type 38 in a file.
std::vector<unsigned char> RecordBytes(const std::string &path) {
  XtdDataFile f;
  EXPECT_EQ(f.Open(path.c_str(), false), nullptr);
  const int32_t index = f.FindEntry(0, XDF_IMAGE_FILE_LIST);
  EXPECT_GE(index, 0);
  const uint32_t offset = f.Entry(uint32_t(index)).offset;
  f.Close(false);
  const std::vector<unsigned char> all = ReadFileBytes(path);
  // The result runs from the start of the record to the end of the file, not to the end of the
  // record. Callers therefore compare a prefix of the length they expect and check first that
  // enough bytes are there.
  return {all.begin() + offset, all.end()};
}

// The first entry keeps its defaults and the second gets distinct values, so a swapped or skipped
// field shows up in the byte comparison. The saving and loading tests share this list; a value
// changed here must be changed in their expectations too.
ImageList SampleList() {
  ImageList list;
  list.AppendEntry("/a/first.fits");
  ImageListEntry &e = list.AppendEntry("/b/zweite Aufnahme.cr2");
  e.alignment.dx = -320;
  e.alignment.dy = 12.5f;
  e.alignment.angle = 0.01f;
  e.alignment.scale = 1.001f;
  e.alignment.preamp = 1.5f;
  e.alignment.format = 0x31;
  e.alignment.transform.order = 2;
  e.alignment.transform.cx[4] = 1e-6;
  e.alignment.transform.N_match = 17;
  e.flags = 5;
  e.mismatch = 0x1234;
  e.frame = 3;
  e.width = 4000;
  e.height = 3000;
  e.starCount = 120;
  e.meanFwhm = 2.75;
  // Needs more than 32 bits, so both stored halves are tested: low word 0x23456789, high word 1.
  e.framePos = 0x123456789LL;
  list.subFields[0].axis[0] = {10, 200, 1};
  list.subFields[0].axis[1] = {20, 300, 2};
  list.subFields[1].axis[0] = {-1, 5, 3};
  list.master = 0;
  list.active = 1;
  list.Dark_Intensity_Limit = 700;
  list.Dark_Difference_Limit = 800;
  list.StackOptions = 0x2884;
  list.StackScaling = -3;
  list.MixLimitLow = 0x1111;
  list.MixLimitHigh = 0xEEEE;
  list.MixWeight = 0.1; // not exact in 32 bits
  list.SelectLimit = 2.5f;
  list.ZeroOffset = 300;
  list.clipKappa = 250;
  list.NormalGain = 0.75f;
  list.spareIndex = 4;
  list.RangeFirst = 2;
  list.RangeLast = 9;
  list.clipUpper = -20;
  list.VarianceClipLow = 5000;
  list.fitsFlip = 1;
  list.rawSizeCompat = 0;
  return list;
}

} // namespace

TEST(ImageListRecord, SavedBytesAreTheLayout) {
  ListTempDir dir;
  const std::string path = dir.File("list.xdf");
  const ImageList list = SampleList();
  SaveList(list, path);
  const std::vector<unsigned char> record = RecordBytes(path);

  LeBytes owner;
  owner.i32(10).u32(200).i32(1).i32(20).u32(300).i32(2); // sub-field 0
  // Master index 0, then a word of bits in which 0x1 is the active state. The test of the old
  // record writes only 0x1 here and gets defaults for the settings stored behind this block, so
  // these bits matter for reading as well.
  owner.i32(0).u32(0x1 | 0x3FC | 0x400 | 0x800).u16(700).u16(800);
  owner.i32(-1).u32(5).i32(3).i32(0).u32(0xFFFFFFFF).i32(1); // sub-field 1
  // StackScaling is stored in 16 bits as two's complement: -3 becomes 0xFFFD. MixWeight is a
  // double in the list but takes only 32 bits here.
  owner.u16(0x2884).u16(0xFFFD).u32(0x1111).u32(0xEEEE).f32(0.1f);
  owner.f32(2.5f).u16(300).u16(250);
  owner.f32(0.75f).i32(4);
  owner.u32(2).u32(9);
  // The signed clipUpper of -20 is stored as 65536 - 20 = 0xFFEC.
  owner.u16(0xFFEC).u16(5000);
  LeBytes expected;
  expected.append(RecordHeader(280, 2, owner.b));

  Fields first;
  AddItem(expected, HeaderBytes(first), "/a/first.fits");
  Fields second;
  second.dx = -320;
  second.dy = 12.5f;
  second.angle = 0.01f;
  second.scale = 1.001f;
  second.preamp = 1.5f;
  second.format = 0x31;
  second.order = 2;
  second.cx[4] = 1e-6;
  second.N_match = 17;
  second.flags = 5;
  second.mismatch = 0x1234;
  // SampleList never sets this; AppendEntry numbers the entries in the order they were added, so
  // the second one gets 1.
  second.origin = 1;
  second.frame = 3;
  second.width = 4000;
  second.height = 3000;
  second.starCount = 120;
  second.stats[0] = 2.75;
  second.framePos = 0x123456789LL;
  AddItem(expected, HeaderBytes(second), "/b/zweite Aufnahme.cr2");
  // Guards the iterator arithmetic below, which would run past the end for a record that is too
  // short.
  ASSERT_GE(record.size(), expected.b.size());
  EXPECT_EQ(std::vector<unsigned char>(record.begin(), record.begin() + expected.b.size()),
            expected.b);
}

TEST(ImageListRecord, SaveThenLoadGivesEveryField) {
  ListTempDir dir;
  const std::string path = dir.File("list.xdf");
  const ImageList list = SampleList();
  SaveList(list, path);
  ImageList back;
  uint16_t version = 0;
  ASSERT_EQ(LoadList(back, path, &version), "");
  EXPECT_EQ(version, 3);
  ASSERT_EQ(back.Size(), 2);
  EXPECT_STREQ(back.Name(1), "/b/zweite Aufnahme.cr2");
  unsigned char a[280], b[280];
  // Comparing the stored form covers all header fields at once and leaves out padding inside the
  // C++ object. It also needs StoreHeader to write the filler bytes, because both buffers start
  // uninitialised.
  list.Entry(1)->StoreHeader(a);
  back.Entry(1)->StoreHeader(b);
  EXPECT_EQ(0, std::memcmp(a, b, 280));
  EXPECT_EQ(back.master, 0);
  EXPECT_EQ(back.active, 1);
  EXPECT_EQ(back.fitsFlip, 1);
  EXPECT_EQ(back.rawSizeCompat, 0);
  EXPECT_EQ(back.subFields[0].axis[1].step, 2);
  EXPECT_EQ(back.subFields[1].axis[0].start, -1);
  EXPECT_EQ(back.Dark_Intensity_Limit, 700);
  EXPECT_EQ(back.Dark_Difference_Limit, 800);
  EXPECT_EQ(back.StackOptions, 0x2884);
  EXPECT_EQ(back.StackScaling, -3);
  EXPECT_EQ(back.MixLimitLow, 0x1111);
  EXPECT_EQ(back.MixLimitHigh, 0xEEEE);
  // The detour through 32 bits loses digits, so the result equals double(0.1f) and not 0.1.
  EXPECT_EQ(back.MixWeight, double(0.1f));
  EXPECT_EQ(back.SelectLimit, 2.5f);
  EXPECT_EQ(back.ZeroOffset, 300);
  EXPECT_EQ(back.clipKappa, 250);
  EXPECT_EQ(back.NormalGain, 0.75f);
  EXPECT_EQ(back.spareIndex, 4);
  EXPECT_EQ(back.RangeFirst, 2u);
  EXPECT_EQ(back.RangeLast, 9u);
  EXPECT_EQ(back.clipUpper, -20);
  EXPECT_EQ(back.VarianceClipLow, 5000);
}

TEST(ImageListRecord, LoadingIntoAFilledListAppends) {
  ListTempDir dir;
  const std::string path = dir.File("list.xdf");
  SaveList(SampleList(), path);
  ImageList list;
  // Three entries are already there, so the loaded ones are numbered on from 3. The master, weight
  // and options of the filled list must survive, as a load takes the settings of the record only
  // into an empty list.
  FillList(list, 3);
  list.master = 2;
  list.MixWeight = 9;
  ASSERT_EQ(LoadList(list, path), "");
  ASSERT_EQ(list.Size(), 5);
  EXPECT_EQ(list.Entry(3)->origin, 3);
  EXPECT_EQ(list.Entry(4)->origin, 4);
  EXPECT_EQ(list.master, 2);
  EXPECT_EQ(list.MixWeight, 9);
  EXPECT_EQ(list.StackOptions, 0xFFFF);

  ImageList replaced;
  FillList(replaced, 3);
  XtdDataFile f;
  ASSERT_EQ(f.Open(path.c_str(), false), nullptr);
  // Replace drops the three old entries first, and so takes the settings of the record too.
  ASSERT_EQ(replaced.Replace(f, 0, nullptr), nullptr);
  EXPECT_EQ(replaced.Size(), 2);
  EXPECT_EQ(replaced.StackOptions, 0x2884);
}

TEST(ImageListRecord, OldRecordWithoutBlocks) {
  ListTempDir dir;
  const std::string path = dir.File("old.xdf");
  LeBytes owner;
  // Holds just the first sub-field, master, bits and the two limits; the rest of the owner area is
  // zero. The limits are 8-bit values here and are widened on loading: 3 becomes 3 << 8 = 768.
  owner.i32(1).u32(2).i32(1).i32(3).u32(4).i32(1).i32(0).u32(0x1).u16(3).u16(2);
  LeBytes record;
  record.append(RecordHeader(280, 1, owner.b));
  AddItem(record, HeaderBytes(Fields{}), "/x.png");
  WriteRecordFile(path, record.b);
  ImageList list;
  // Limits missing from the old record are widened from what the list holds: 0x28 becomes 0x2800
  // and a ZeroOffset of 2 becomes 512. The start of 44 below must be replaced by the default 0,
  // which proves that the second sub-field is reset rather than left as it was.
  list.MixLimitLow = 0x28;
  list.MixLimitHigh = 0xA0;
  list.ZeroOffset = 2;
  list.subFields[1].axis[0].start = 44;
  ASSERT_EQ(LoadList(list, path), "");
  EXPECT_EQ(list.active, 1);
  EXPECT_EQ(list.rawSizeCompat, 1);
  EXPECT_EQ(list.subFields[0].axis[1].count, 4u);
  EXPECT_EQ(list.subFields[1].axis[0].start, 0);
  EXPECT_EQ(list.subFields[1].axis[0].count, 0xFFFFFFFFu);
  EXPECT_EQ(list.NormalGain, 1.0f);
  EXPECT_EQ(list.spareIndex, -1);
  EXPECT_EQ(list.RangeFirst, 1u);
  EXPECT_EQ(list.RangeLast, 0u);
  EXPECT_EQ(list.clipUpper, 1000);
  EXPECT_EQ(list.VarianceClipLow, 10000);
  EXPECT_EQ(list.clipKappa, 300);
  EXPECT_EQ(list.Dark_Intensity_Limit, 3 << 8);
  EXPECT_EQ(list.Dark_Difference_Limit, 2 << 8);
  EXPECT_EQ(list.ZeroOffset, 2 << 8);
  EXPECT_EQ(list.MixLimitLow, 0x2800);
  EXPECT_EQ(list.MixLimitHigh, 0xA000);
}

TEST(ImageListRecord, LegacyEntryHeadersConvertToTheCurrentBytes) {
  struct Case {
    const char *what;
    // Must equal the number of bytes in stored; the loop checks this before it uses the case. The
    // expected fields are always written in the current 280-byte form.
    uint32_t size;
    std::vector<unsigned char> stored;
    Fields expected;
  };
  std::vector<Case> cases;

  Fields full;
  full.dx = 7;
  full.flags = 1;
  full.frame = 2;
  full.stats[4] = 0.5;
  full.frameTime = 40;
  full.framePos = 99;
  {
    std::vector<unsigned char> b = HeaderBytes(full);
    // Cuts off the last 16 bytes, which hold frameTime, frameWord and framePos; the loader has to
    // deliver zeros for them.
    b.resize(264);
    Fields e = full;
    e.frameTime = 0;
    e.framePos = 0;
    cases.push_back({"264", 264, b, e});
  }
  {
    // Linear coefficients packed x then y in cx0..cx5.
    LeBytes b;
    // This header lacks the four filler bytes and the 16 frame bytes at the end: 280 - 4 - 16 =
    // 260. Everything from the flags on sits four bytes lower than today.
    b.f32(256).f32(0).f32(0).f32(1).f32(1).f32(1).i32(0).i32(8).i32(1);
    // On loading, the six packed values are split: 1, 2, 3 stay in cx[0..2], and 4, 5, 6 move to
    // cy[0..2], leaving cx[3..5] zero. The 9 already stored in cy[3] must not be overwritten by
    // the move.
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 0.0, 0.0})
      b.f64(v);
    for (double v : {0.0, 0.0, 0.0, 9.0, 0.0, 0.0, 0.0, 0.0})
      b.f64(v);
    b.i32(12).i32(10).f64(0.25).f64(30).f64(0.5);
    b.u16(1).u16(512).i32(4).i32(6).u16(640).u16(480).i32(3).i32(33);
    for (double v : {2.0, 0.1, 0.2, 0.3, 0.4})
      b.f64(v);
    Fields e;
    e.dx = 256;
    e.N = 8;
    e.order = 1;
    e.cx[0] = 1;
    e.cx[1] = 2;
    e.cx[2] = 3;
    e.cy[0] = 4;
    e.cy[1] = 5;
    e.cy[2] = 6;
    e.cy[3] = 9;
    e.N_match = 12;
    e.N_ok = 10;
    e.sig = 0.25;
    e.N_Master = 30;
    e.sy = 0.5;
    e.flags = 1;
    e.mismatch = 512;
    e.origin = 4;
    e.frame = 6;
    e.width = 640;
    e.height = 480;
    e.subCount = 3;
    e.starCount = 33;
    e.stats[0] = 2;
    e.stats[1] = 0.1;
    e.stats[2] = 0.2;
    e.stats[3] = 0.3;
    e.stats[4] = 0.4;
    cases.push_back({"260", 260, b.b, e});
  }
  {
    // No coefficients are stored at this size, so the loader derives them from shift, angle and
    // scale, as Built does: cx[0] is 512.5 / 256 and cy[0] is -1.
    LeBytes b;
    b.f32(512.5f).f32(-256).f32(0.1f).f32(1.5f).f32(0.9f).f32(2).i32(7);
    b.u16(1).u16(300).i32(0).i32(3).u16(640).u16(480);
    Fields e;
    e.dx = 512.5f;
    e.dy = -256;
    e.angle = 0.1f;
    e.scale = 1.5f;
    e.aspect = 0.9f;
    e.preamp = 2;
    e.format = 7;
    e.flags = 1;
    e.mismatch = 300;
    e.frame = 3;
    e.width = 640;
    e.height = 480;
    e.Built();
    cases.push_back({"44", 44, b.b, e});

    // Without preamp and format the loader falls back to 1 and 0. The transform of the previous
    // case stays valid, because neither value enters it.
    LeBytes c;
    c.f32(512.5f).f32(-256).f32(0.1f).f32(1.5f).f32(0.9f);
    c.u16(1).u16(300).i32(0).i32(3).u16(640).u16(480);
    Fields f = e;
    f.preamp = 1;
    f.format = 0;
    cases.push_back({"36", 36, c.b, f});
  }
  {
    LeBytes b;
    // Integers in place of floats: the angle counts 1/256 degree, so 256 is one degree, and the
    // scale has 24 fraction bits, so 1 << 23 is 0.5.
    b.i32(512).i32(-768).i32(256).i32(1 << 23).u16(4).u16(5).i32(1).i32(2).u16(8).u16(9);
    Fields e;
    e.dx = 512;
    e.dy = -768;
    e.angle = static_cast<float>(kRadPerDeg);
    e.scale = 0.5f;
    e.flags = 4;
    e.mismatch = 5;
    e.origin = 1;
    e.frame = 2;
    e.width = 8;
    e.height = 9;
    e.Built();
    cases.push_back({"32", 32, b.b, e});

    LeBytes c;
    c.i32(512).i32(-768).i32(256).u16(4).u16(5).i32(1).i32(2).u16(8).u16(9);
    Fields f = e;
    f.scale = 1;
    // The stored form has no scale, so it becomes 1, and the coefficients copied from the previous
    // case, which were divided by 0.5, have to be built again.
    f.Built();
    cases.push_back({"28", 28, c.b, f});
  }
  {
    LeBytes b;
    // Sixteen-bit values in coarser steps: shifts are multiplied by 32, so 16 gives 512 and
    // 0xFFF8, which is -8, gives -256. The angle counts 1/128 degree.
    b.u16(16).u16(0xFFF8).u16(128).u16(1).u16(7).i32(2).i32(5);
    Fields e;
    e.dx = 512;
    e.dy = -256;
    e.angle = static_cast<float>(kRadPerDeg);
    e.flags = 1;
    e.mismatch = 7;
    e.origin = 2;
    e.frame = 5;
    e.Built();
    cases.push_back({"18", 18, b.b, e});

    LeBytes c;
    c.u16(16).u16(0xFFF8).u16(128).u16(1).u16(7).i32(2);
    Fields f = e;
    f.frame = 0;
    cases.push_back({"14", 14, c.b, f});
  }

  ListTempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.stored.size(), c.size);
    LeBytes record;
    record.append(RecordHeader(c.size, 1));
    AddItem(record, c.stored, "C:\\Bilder\\alt.bmp");
    const std::string old = dir.File(std::string("old") + c.what + ".xdf");
    WriteRecordFile(old, record.b);
    ImageList list;
    ASSERT_EQ(LoadList(list, old), "");
    ASSERT_EQ(list.Size(), 1);
    EXPECT_STREQ(list.Name(0), "C:\\Bilder\\alt.bmp");
    // Saving again turns the loaded entry into the current form, so one byte comparison checks the
    // conversion of all fields and the name. The item starts at 172, right after the record
    // header.
    const std::string again = dir.File(std::string("new") + c.what + ".xdf");
    SaveList(list, again);
    const std::vector<unsigned char> saved = RecordBytes(again);
    LeBytes item;
    AddItem(item, HeaderBytes(c.expected), "C:\\Bilder\\alt.bmp");
    ASSERT_GE(saved.size(), 172 + item.b.size());
    EXPECT_EQ(std::vector<unsigned char>(saved.begin() + 172, saved.begin() + 172 + item.b.size()),
              item.b);
  }
}

TEST(ImageListRecord, UnknownOldSizeKeepsItsBytes) {
  ListTempDir dir;
  const std::string path = dir.File("odd.xdf");
  LeBytes record;
  record.append(RecordHeader(8, 1));
  // The eight bytes are taken as the start of the current header, which makes them dx and dy. The
  // rest is zero and not the defaults, hence the scale of 0 instead of 1.
  AddItem(record, LeBytes().f32(256).f32(512).b, "/y.png");
  WriteRecordFile(path, record.b);
  ImageList list;
  ASSERT_EQ(LoadList(list, path), "");
  ASSERT_EQ(list.Size(), 1);
  EXPECT_EQ(list.Entry(0)->alignment.dx, 256);
  EXPECT_EQ(list.Entry(0)->alignment.dy, 512);
  EXPECT_EQ(list.Entry(0)->alignment.scale, 0); // zeroed rest
  EXPECT_STREQ(list.Name(0), "/y.png");
}

TEST(ImageListRecord, DamagedRecordsEndInAnErrorAndKeepWhatWasRead) {
  const std::vector<unsigned char> entry = HeaderBytes(Fields{});
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
    std::string error;
    int entries;
  };
  std::vector<Case> cases;
  {
    LeBytes r;
    // An item header larger than the current 280 bytes can't be understood here, so loading stops
    // before the first item.
    r.append(RecordHeader(300, 1));
    cases.push_back({"newer", r.b,
                     "Falscher Objekttyp (aus neuerer Programm-Version oder beschädigter Datei)!",
                     0});
  }
  {
    LeBytes r;
    r.append(RecordHeader(280, 2));
    AddItem(r, entry, "/ok.png");
    r.u32(100).zeros(100); // shorter than the entry header
    cases.push_back({"short item", r.b,
                     "Ungültige Datenobjektgröße (aus neuerer Programm-Version oder beschädigter "
                     "Datei)",
                     1});
  }
  {
    LeBytes r;
    r.append(RecordHeader(280, 2));
    AddItem(r, entry, "/ok.png");
    r.u32(0x7FFFFFFF).append(entry); // beyond the record's end
    cases.push_back({"long item", r.b, "Unerwartet Dateiende erreicht", 1});
  }
  {
    LeBytes r;
    // Reading must end at the end of the data, not at the count, and the entry read before that
    // stays in the list.
    r.append(RecordHeader(280, 0xFFFFFFFF)); // count far beyond the data
    AddItem(r, entry, "/ok.png");
    cases.push_back({"huge count", r.b, "Unerwartet Dateiende erreicht", 1});
  }
  {
    std::vector<unsigned char> r = RecordHeader(280, 1);
    r[2] = 3; // no such length width
    cases.push_back({"width", r,
                     "Ungültige Datenobjektgröße (aus neuerer Programm-Version oder beschädigter "
                     "Datei)",
                     0});
  }
  ListTempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File(std::string(c.what) + ".xdf");
    WriteRecordFile(path, c.bytes);
    ImageList list;
    EXPECT_EQ(LoadList(list, path), c.error);
    EXPECT_EQ(list.Size(), c.entries);
    EXPECT_EQ(list.StackOptions, 0xFFFF); // settings of a broken record are not taken
  }
}

TEST(ImageListRecord, ItemLengthStopsAtTheNextEntry) {
  // A second entry follows the record: an item reaching into it is refused.
  ListTempDir dir;
  const std::string path = dir.File("two.xdf");
  LeBytes r;
  r.append(RecordHeader(280, 1));
  // The stored length is 320, but header and name give only 286.
  r.u32(280 + 40).append(HeaderBytes(Fields{})).str("/n.png"); // 34 bytes short
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(path.c_str(), 0, "T"), nullptr);
    uint32_t entry = 0;
    ASSERT_EQ(f.NewEntry(entry, 0), nullptr);
    ASSERT_EQ(f.WriteMsg(r.b.data(), r.b.size()), nullptr);
    f.SetEntryType(entry, XDF_IMAGE_FILE_LIST);
    f.AddDataSize(r.b.size());
    // These bytes put more than the missing 34 behind the record, so the file itself is long
    // enough. Only a limit at the record's own end makes the load fail.
    const unsigned char blob[64] = {};
    ASSERT_EQ(f.WriteBlob(XDF_INT32, blob, sizeof blob, 0), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  ImageList list;
  EXPECT_EQ(LoadList(list, path), "Unerwartet Dateiende erreicht");
  EXPECT_EQ(list.Size(), 0);
}
