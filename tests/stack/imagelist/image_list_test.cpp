#include "stack/imagelist/image_list.h"

#include "image/decode/load_context.h"

#include "list_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Goes by storage index, not by list order, and so does Origins below.
std::vector<int> Frames(const ImageList &list) {
  std::vector<int> out;
  for (int i = 0; i < list.Size(); ++i)
    out.push_back(list.Entry(i)->frame);
  return out;
}

std::vector<int> Origins(const ImageList &list) {
  std::vector<int> out;
  for (int i = 0; i < list.Size(); ++i)
    out.push_back(list.Entry(i)->origin);
  return out;
}

} // namespace

TEST(ImageList, DefaultsOfNewListAndEntry) {
  ImageList list;
  EXPECT_EQ(list.Dark_Intensity_Limit, 512);
  EXPECT_EQ(list.StackOptions, 0xFFFF);
  EXPECT_EQ(list.MixLimitLow, 0x2800);
  EXPECT_EQ(list.MixLimitHigh, 0xA000);
  EXPECT_EQ(list.MixWeight, 5.0);
  EXPECT_EQ(list.spareIndex, -1);
  EXPECT_EQ(list.RangeFirst, 1u);
  EXPECT_EQ(list.RangeLast, 0u);
  EXPECT_EQ(list.clipUpper, 1000);
  EXPECT_EQ(list.VarianceClipLow, 10000);
  EXPECT_EQ(list.clipKappa, 300);
  EXPECT_EQ(list.master, -1);
  EXPECT_EQ(list.subFields[1].axis[0].count, 0xFFFFFFFFu);
  EXPECT_EQ(list.HeaderSize(), 280u);

  // The default header as bytes: zero except scale, aspect and preamp 1.0.
  unsigned char bytes[280];
  // A non-zero fill exposes bytes that StoreHeader leaves unwritten, the filler bytes included.
  std::memset(bytes, 0xAB, sizeof bytes);
  ImageListEntry::Defaults().StoreHeader(bytes);
  for (int at = 0; at < 280; ++at) {
    const bool one = at == 12 || at == 16 || at == 20;
    if (one) {
      EXPECT_EQ(LeF32(bytes + at), 1.0f) << at;
    } else if (!(at > 12 && at < 24)) {
      // Bytes 13 to 23 belong to the three floats at 12, 16 and 20, which are compared as whole
      // values, so they are left out of the zero check.
      EXPECT_EQ(bytes[at], 0) << at;
    }
  }
}

// Readers sit below the list and take its reading options through the hooks every list installs.
TEST(ImageList, ReadersGivenTheListTakeItsReadingOptions) {
  ImageList list;
  list.fitsFlip = 1;
  list.rawSizeCompat = 2;
  ImageFileIter it(nullptr, &list);
  EXPECT_EQ(it.fitsFlip, 1);
  EXPECT_EQ(it.rawCompatibility, 2);
  // Without a list the reader falls back to its own defaults, 0 and 1, which differ from the
  // values set above.
  ImageFileIter none(nullptr, nullptr);
  EXPECT_EQ(none.fitsFlip, 0);
  EXPECT_EQ(none.rawCompatibility, 1);
}

TEST(ImageList, EntryHeaderRoundTripsEveryField) {
  ImageListEntry e;
  e.alignment.dx = 1.5f;
  e.alignment.transform.cy[7] = -2.25;
  // The values reach the limits of the stored widths: the top bit of the flags, a width beyond
  // signed 16 bits and negative numbers. A wrong width or sign in either direction then changes
  // the second set of bytes.
  e.flags = 0x8005;
  e.mismatch = 0xFFFE;
  e.origin = -7;
  e.frame = 123456;
  e.width = 60000;
  e.height = 2;
  e.subCount = 11;
  e.starCount = -12;
  e.meanFwhm = 2.5;
  e.meanEccentricity = 0.25;
  e.meanAngle = -1;
  e.deformation = 3;
  e.drift = 4;
  e.frameTime = 99;
  e.frameWord = -98;
  e.framePos = int64_t{1} << 40;
  unsigned char bytes[280];
  e.StoreHeader(bytes);
  // Fixed offsets tie the layout down; the round trip alone would also pass if both directions had
  // the same wrong order.
  EXPECT_EQ(bytes[200] | bytes[201] << 8, 0x8005);
  EXPECT_EQ(LeU32(bytes + 208), 123456u);
  EXPECT_EQ(LeU32(bytes + 276), 0x100u); // high word of framePos
  ImageListEntry back;
  back.LoadHeader(bytes);
  unsigned char again[280];
  back.StoreHeader(again);
  EXPECT_EQ(0, std::memcmp(bytes, again, 280));
  EXPECT_EQ(back.framePos, e.framePos);
  EXPECT_EQ(back.frameWord, -98);
}

TEST(ImageListExpand, PlainRunStopsCheckingButVideosStillExpand) {
  TableFrameCounter counter;
  // The first number is the frame count. The vector starts with how many frames are listed,
  // followed by their numbers.
  counter.table["/v/clip.avi"] = {3, {3, 0, 1, 2}};
  ImageList list;
  list.SetFrameCounter(&counter);
  std::vector<std::string> names;
  // One more than 100, so that the run is just long enough to stop the checks for the FITS name
  // that follows.
  for (int i = 0; i < 101; ++i)
    names.push_back("/p/img" + std::to_string(i) + ".PNG");
  list.AddNames(names);
  EXPECT_EQ(counter.calls, 0);
  EXPECT_EQ(list.plainRun, 101);
  list.AddNames({"/p/deep.fits"});
  EXPECT_EQ(counter.calls, 0); // more than 100 plain files in a row: not checked
  // A video is still asked for its frames during such a run, and finding several ends the run. The
  // size is 101 + 1 + 3 = 105.
  EXPECT_EQ(list.AddNames({"/v/clip.avi"}), 3u);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(list.plainRun, 0);
  EXPECT_EQ(list.Size(), 105);
}

TEST(ImageListExpand, FrameModesAndIndexRecords) {
  TableFrameCounter counter;
  // 10 frames of which 3 are listed (key frames 0, 4, 8).
  counter.table["/v/keys.avi"] = {10, {3, 0, 4, 8}};
  // 3 frames without an index list, with their index records.
  counter.table["/v/rec.mlv"] = {-3, {10, 100, 1, 5000, 200, 2, 6000, 300, 3, 7000}};
  counter.table["/v/one.mlv"] = {-1, {}};

  struct Case {
    // Mode 2 takes the listed frames without the first, mode 1 all listed frames, and 0 and -1
    // every frame of the video.
    int mode;
    std::vector<int> frames;
  } cases[] = {{2, {4, 8}},
               {1, {0, 4, 8}},
               {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
               {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  for (const Case &c : cases) {
    FixedFrameModeView view(c.mode);
    ImageList list(&view);
    list.SetFrameCounter(&counter);
    list.AddNames({"/v/keys.avi", "/p/after.png"});
    // The window is asked once for the video and not for the plain image. The image is added after
    // the frames, so the origin numbers run on without a gap.
    EXPECT_EQ(view.asked, 1);
    EXPECT_TRUE(view.lastOfferSkip);
    std::vector<int> expected = c.frames;
    expected.push_back(0);
    EXPECT_EQ(Frames(list), expected) << "mode " << c.mode;
    std::vector<int> origins(expected.size());
    for (size_t i = 0; i < origins.size(); ++i)
      origins[i] = static_cast<int>(i);
    EXPECT_EQ(Origins(list), origins);
    EXPECT_STREQ(list.Name(uint32_t(list.Size() - 1)), "/p/after.png");
  }

  ImageList list; // no window: all frames
  list.SetFrameCounter(&counter);
  list.AddNames({"/v/rec.mlv", "/v/one.mlv"});
  ASSERT_EQ(list.Size(), 4);
  EXPECT_EQ(Frames(list), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(list.Entry(0)->frameTime, 100);
  EXPECT_EQ(list.Entry(2)->frameTime, 300);
  EXPECT_EQ(list.Entry(2)->frameWord, 3);
  EXPECT_EQ(list.Entry(2)->framePos, 7000);
  EXPECT_EQ(list.plainRun, 1); // the single-frame file counts as a plain one
}

TEST(ImageListExpand, BrokenFrameListsStaySingleEntries) {
  TableFrameCounter counter;
  counter.table["/v/liar.avi"] = {5, {1000}};   // claims 1000 listed frames, holds none
  counter.table["/v/short.mlv"] = {-2, {7, 1}}; // records announced but missing
  ImageList list;
  list.SetFrameCounter(&counter);
  list.AddNames({"/v/liar.avi", "/v/short.mlv"});
  // Both videos are still expanded to all their frames, five and two, from the frame count alone.
  // Only the index data is dropped, so entry 5, the first frame of the second file, has no frame
  // time.
  EXPECT_EQ(Frames(list), (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));
  EXPECT_EQ(list.Entry(5)->frameTime, 0);
}

TEST(ImageList, RemoveAtKeepsTheMasterAndRenumbers) {
  struct Case {
    // A plain value is the index of the active master and ~index that of a switched-off one; -1
    // means none. Removing an entry below the master moves either form by one: ~3 becomes ~2.
    // RemoveAt returns the size afterwards, so an unchanged 5 means that nothing was removed.
    int master;
    int remove;
    int count;
    int masterAfter;
  } cases[] = {
      {2, 1, 4, 1},                 // before the master: moves down
      {2, 2, 5, 2},                 // the master itself: refused
      {2, 3, 4, 2},                 // after the master
      {~3, 3, 4, -1},               // the switched-off master is gone
      {~3, 1, 4, ~2},               // before a switched-off master
      {-1, 0, 4, -1}, {2, 7, 5, 2}, // invalid index
  };
  for (const Case &c : cases) {
    ImageList list;
    FillList(list, 5);
    list.master = c.master;
    EXPECT_EQ(list.RemoveAt(c.remove), c.count);
    EXPECT_EQ(list.master, c.masterAfter) << c.master << " " << c.remove;
    std::vector<int> origins(static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i)
      origins[size_t(i)] = i;
    EXPECT_EQ(Origins(list), origins);
  }
}

TEST(ImageList, RemoveRangeSkipsTheMasterButNotASwitchedOffOne) {
  ImageList list;
  FillList(list, 6);
  list.master = 2;
  // Both ends belong to the range: entries 1 and 3 go, the master at 2 stays and slides to index
  // 1, leaving 4 of 6.
  EXPECT_EQ(list.RemoveRange(1, 3), 4);
  EXPECT_EQ(list.master, 1);
  EXPECT_STREQ(list.MasterFileName(), "/data/f2.png");
  EXPECT_EQ(list.RemoveRange(3, 9), 4); // beyond the end: nothing

  ImageList off;
  FillList(off, 4);
  // A switched-off master has no such protection; it is removed with the range and the master
  // becomes -1.
  off.master = ~1;
  EXPECT_EQ(off.RemoveRange(0, 1), 2);
  EXPECT_EQ(off.master, -1);
}

TEST(ImageList, FindByOriginAndMoveInOrder) {
  ImageList list;
  FillList(list, 5);
  // Only the origin numbers change, the entries stay where they are in storage. FindByOrigin turns
  // such a number back into a storage index, so number 3 is found at index 0.
  list.MoveInOrder(0, 3); // numbers become 3, 0, 1, 2, 4
  EXPECT_EQ(Origins(list), (std::vector<int>{3, 0, 1, 2, 4}));
  EXPECT_EQ(list.FindByOrigin(3), 0);
  EXPECT_EQ(list.FindByOrigin(4), 4);
  EXPECT_EQ(list.FindByOrigin(0), 1);
  EXPECT_EQ(list.FindByOrigin(5), -1);
  EXPECT_EQ(list.FindByOrigin(-1), -1);
  // The entry numbered 4 gets 0 and those before it each move up by one.
  list.MoveInOrder(4, 0);
  EXPECT_EQ(Origins(list), (std::vector<int>{4, 1, 2, 3, 0}));
}

TEST(ImageList, ApplyOrderKeepsASwitchedOffMaster) {
  ImageList list;
  FillList(list, 4);
  list.MoveInOrder(0, 3); // f0 last
  list.master = ~2;
  // Sorts the storage by origin number, giving f1, f2, f3, f0, and numbers it from 0 again. The
  // master must go on meaning the same image: f2 moves from index 2 to 1, so ~2 becomes ~1.
  list.ApplyOrder();
  EXPECT_EQ(Origins(list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_STREQ(list.Name(0), "/data/f1.png");
  EXPECT_EQ(list.master, ~1);
  EXPECT_FALSE(list.HasMaster());

  ImageList on;
  FillList(on, 3);
  on.MoveInOrder(0, 2);
  on.master = 0;
  on.ApplyOrder();
  EXPECT_EQ(on.master, 2);
  EXPECT_STREQ(on.MasterFileName(), "/data/f0.png");
}

TEST(ImageList, FindByNameAndEntry) {
  ImageList list;
  FillList(list, 3);
  list.AppendEntry("/DATA/F1.png").frame = 4;
  // Case in the name doesn't matter, a frame of -1 matches any frame, and the last argument is the
  // index where the search starts.
  EXPECT_EQ(list.FindByName("/data/f1.PNG", -1, 0), 1);
  EXPECT_EQ(list.FindByName("/data/f1.png", 4, 0), 3);
  EXPECT_EQ(list.FindByName("/data/f1.png", -1, 2), 3);
  ImageListEntry ref = *list.Entry(3);
  EXPECT_EQ(list.FindEntry(ref, 0, 0), 1);
  EXPECT_EQ(list.FindEntry(ref, 0, 4), 3);
  EXPECT_EQ(list.FindEntry(ref, 0, 8), 3);
  // Bits 4 and 8 add conditions on frame and origin number. The reference now pairs frame 4 with
  // origin 1, which no single entry has, so the search with both bits fails.
  ref.origin = 1;
  EXPECT_EQ(list.FindEntry(ref, 0, 4 | 8), -1);
}

TEST(ImageList, MasterStates) {
  ImageList list;
  FillList(list, 3);
  EXPECT_EQ(list.MasterOrigin(), -1);
  EXPECT_FALSE(list.SetMasterIndex(3));
  // The complement is checked against the size as well, so ~3 is refused for three entries just
  // like 3.
  EXPECT_FALSE(list.SetMasterIndex(~3));
  EXPECT_TRUE(list.SetMasterIndex(~2));
  EXPECT_EQ(list.master, ~2);
  EXPECT_EQ(list.MasterFileName(), nullptr);
  EXPECT_EQ(list.MasterOrigin(), ~2);
  list.SetMasterEnabled(true);
  EXPECT_EQ(list.master, 2);
  // Switching on twice must not flip the sign back, since the complement is taken only when the
  // state changes.
  list.SetMasterEnabled(true);
  EXPECT_EQ(list.master, 2);
  EXPECT_EQ(list.CountWithoutMaster(), 2);
  list.SetMasterEnabled(false);
  EXPECT_EQ(list.master, ~2);
  EXPECT_EQ(list.CountWithoutMaster(), 3);

  list.master = 1;
  // An index out of range gives -4, the current master -2, and any candidate -3 while the master
  // is switched off. Entry 0, which has no alignment, gives 1 as long as no entry is aligned and 0
  // once entry 2 has a shift; the shifted entry itself gives -1.
  EXPECT_EQ(list.CheckNewMaster(5), -4);
  EXPECT_EQ(list.CheckNewMaster(1), -2);
  EXPECT_EQ(list.CheckNewMaster(0), 1);
  list.Entry(2)->alignment.dx = 4;
  EXPECT_EQ(list.CheckNewMaster(0), 0);
  EXPECT_EQ(list.CheckNewMaster(2), -1);
  list.master = ~1;
  EXPECT_EQ(list.CheckNewMaster(0), -3);
}

TEST(ImageList, SetMasterOfTheMasterReturnsIdentity) {
  ImageList list;
  FillList(list, 3);
  list.master = 1;
  list.Entry(2)->alignment.dx = 300;
  ImageAlignment out;
  out.dx = 7;
  out.angle = 1;
  // Choosing the current master again overwrites the output with an identity and leaves the other
  // alignments alone. Without the reset a caller would go on with the stale 7 and 1.
  EXPECT_TRUE(list.SetMaster(1, &out));
  EXPECT_TRUE(out.IsIdentity());
  EXPECT_EQ(list.master, 1);
  EXPECT_EQ(list.Entry(2)->alignment.dx, 300);
  EXPECT_FALSE(list.SetMaster(3, &out));
}

TEST(ImageList, SetMasterMarksThePreviousAndRebases) {
  ImageList list;
  FillList(list, 3);
  list.master = 0;
  ImageListEntry &e1 = *list.Entry(1);
  e1.alignment.dx = 512;
  e1.alignment.dy = -256;
  e1.mismatch = 77;
  list.Entry(2)->alignment.dx = 256;
  ImageAlignment out;
  // The output receives the alignment the new master had before the rebase, so dx is 512 although
  // the entry itself ends as an identity.
  EXPECT_TRUE(list.SetMaster(1, &out));
  EXPECT_EQ(out.dx, 512);
  EXPECT_EQ(list.master, 1);
  EXPECT_TRUE(list.Entry(0)->IsMarked());
  // The old master takes over the mismatch and the mark, because the match between the two images
  // is now described from its side. Its shift is the inverse, -512 and 256, and entry 2 gets 256 -
  // 512 = -256.
  EXPECT_EQ(list.Entry(0)->mismatch, 77);
  EXPECT_EQ(list.Entry(0)->alignment.dx, -512);
  EXPECT_EQ(list.Entry(0)->alignment.dy, 256);
  EXPECT_TRUE(list.Entry(1)->alignment.IsIdentity());
  EXPECT_EQ(list.Entry(2)->alignment.dx, -256);
  EXPECT_EQ(list.Entry(2)->alignment.dy, 256);
}

TEST(ImageList, RebaseComposesWithTheMastersInverse) {
  // An entry maps a master point z to R(angle)·z/scale + shift; after the rebase, the entry
  // maps a point of the new master as it mapped that point's pre-image before.
  auto map = [](const ImageAlignment &a, double x, double y, double &ox, double &oy) {
    const double c = std::cos(a.angle), s = std::sin(a.angle);
    ox = (c * x - s * y) / a.scale + a.dx;
    oy = (s * x + c * y) / a.scale + a.dy;
  };
  ImageList list;
  FillList(list, 3);
  ImageAlignment &m = list.Entry(1)->alignment;
  m.dx = 300;
  m.dy = -120;
  m.angle = 0.2f;
  m.scale = 1.25f;
  ImageAlignment &e = list.Entry(2)->alignment;
  e.dx = -90;
  e.dy = 40;
  e.angle = -0.15f;
  e.scale = 0.8f;
  // Copies, because m and e refer to entries that the rebase changes in place.
  const ImageAlignment m0 = m, e0 = e;
  list.Entry(0)->mismatch = 9; // unmarked, identity: left alone
  ASSERT_TRUE(list.RebaseToMaster(1));
  EXPECT_EQ(list.master, 1);
  EXPECT_TRUE(list.Entry(0)->alignment.IsIdentity());
  EXPECT_TRUE(list.Entry(1)->alignment.IsIdentity());
  for (double z : {0.0, 100.0, -250.0}) {
    // Each point is taken through the new master's old alignment first. The entry's new alignment,
    // applied to that result, must land where its old alignment put the original point. The
    // tolerance allows for the float fields.
    double wx, wy, before_x, before_y, after_x, after_y;
    map(m0, z, -z / 2, wx, wy); // a point of the old master seen in the new master's frame
    map(e0, z, -z / 2, before_x, before_y);
    map(e, wx, wy, after_x, after_y);
    EXPECT_NEAR(after_x, before_x, 1e-3);
    EXPECT_NEAR(after_y, before_y, 1e-3);
  }
}

TEST(ImageList, RebaseHandsTheMastersTransformToThePrevious) {
  ImageList list;
  FillList(list, 2);
  list.master = 0;
  PolyTransform &t = list.Entry(1)->alignment.transform;
  t.order = 2;
  t.N_match = 12;
  t.cx[1] = 2; // x' = 2x
  t.cy[2] = 4; // y' = 4y
  t.cx[3] = 0.5;
  list.Entry(1)->alignment.dx = 10;
  ASSERT_TRUE(list.RebaseToMaster(1));
  const PolyTransform &p = list.Entry(0)->alignment.transform;
  // The inverse goes to the previous master: a factor of 2 becomes 0.5, a factor of 4 becomes
  // 0.25, and the second-order term just changes its sign, 0.5 to -0.5. The order is 0 on both
  // sides even though the coefficients are filled in.
  EXPECT_EQ(t.order, 0);
  EXPECT_EQ(p.order, 0);
  EXPECT_DOUBLE_EQ(p.cx[1], 0.5);
  EXPECT_DOUBLE_EQ(p.cy[2], 0.25);
  EXPECT_DOUBLE_EQ(p.cx[3], -0.5);

  // A similarity built from shift and rotation only drops both kinds.
  ImageList plain;
  FillList(plain, 2);
  plain.master = 0;
  plain.Entry(0)->alignment.transform.order = 1;
  ImageAlignment &a = plain.Entry(1)->alignment;
  a.dx = 100;
  a.BuildTransform();
  ASSERT_TRUE(plain.RebaseToMaster(1));
  EXPECT_EQ(a.transform.order, 0);
  EXPECT_EQ(plain.Entry(0)->alignment.transform.order, 0);
}

TEST(ImageList, BlockRangeAndSelection) {
  ImageList list;
  FillList(list, 6);
  // 0, 0 switches the block off: the options go from 0xFFFF to 0x80, and Range returns false but
  // still delivers the whole list as its end. A set block adds bit 0x800, and a last value of 0
  // then means the final entry.
  list.SetRange(0, 0);
  EXPECT_EQ(list.StackOptions, 0x80);
  EXPECT_FALSE(list.IsRangeActive());
  int first = -1, end = -1;
  EXPECT_FALSE(list.Range(first, end));
  EXPECT_EQ(end, 6);
  list.SetRange(2, 0);
  EXPECT_EQ(list.RangeLast, 6u);
  EXPECT_EQ(list.StackOptions, 0x880);
  // The block counts from 1 and includes both ends, while Range gives a half-open index range: 2
  // to 4 becomes 1 up to but not including 4.
  list.SetRange(2, 4);
  EXPECT_TRUE(list.Range(first, end));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(end, 4);
  EXPECT_FALSE(list.IsInRange(0));
  EXPECT_TRUE(list.IsInRange(3));
  EXPECT_FALSE(list.IsInRange(4));

  for (int i : {0, 2, 5})
    list.Entry(i)->SetMarked(true);
  list.master = 3;
  // Nothing counts as selected in an inactive list, whatever is marked. Once active, the three
  // marked entries and the master make 4.
  EXPECT_EQ(list.CountSelected(false), 0); // not active
  list.active = 1;
  EXPECT_EQ(list.CountSelected(false), 4);
  EXPECT_EQ(list.CountSelected(true), 2); // indices 1..3: marked 2, master 3
  // A block beyond the end after removals is clamped.
  list.RangeLast = 40;
  EXPECT_EQ(list.CountSelected(true), 3);
  list.RangeFirst = 0;
  EXPECT_EQ(list.CountSelected(true), 0);
}

TEST(ImageList, DefaultOptionsAndNextStackEntry) {
  ImageList list;
  FillList(list, 4);
  list.active = 1;
  list.master = 0;
  // While no entry is marked the defaults carry the extra bit 0x10000; it goes away with the first
  // mark, leaving 0x80.
  EXPECT_EQ(list.DefaultStackOptions(false), 0x10080u);
  EXPECT_EQ(list.DefaultStackOptions(true), 0x11084u);
  list.Entry(1)->SetMarked(true);
  EXPECT_EQ(list.DefaultStackOptions(false), 0x80u);

  int limit = -1;
  // The last argument leaves out the master, so entry 0 is refused with true and returned with
  // false. StackOptions is still 0xFFFF here, yet the unmarked entry 2 is refused below, so that
  // value isn't read as a set of bits.
  EXPECT_EQ(list.NextStackEntry(0, limit, true), -1);
  EXPECT_EQ(list.NextStackEntry(0, limit, false), 0);
  EXPECT_EQ(list.NextStackEntry(1, limit, true), 1);
  EXPECT_EQ(list.NextStackEntry(2, limit, true), -1); // unmarked without bit 2
  EXPECT_EQ(list.NextStackEntry(9, limit, true), -1);

  list.StackOptions = 0x4; // unmarked entries, but aligned ones only
  EXPECT_EQ(list.NextStackEntry(2, limit, true), -1);
  list.Entry(2)->alignment.dx = 3;
  EXPECT_EQ(list.NextStackEntry(2, limit, true), 2);
  // Bit 0x1000 lifts the demand for an alignment, so the untouched entry 3 is accepted.
  list.StackOptions = 0x1004;
  EXPECT_EQ(list.NextStackEntry(3, limit, true), 3);

  // Selection by mismatch with the background limits.
  list.StackOptions = 0x2;
  list.SelectLimit = 1.0f;
  list.Dark_Difference_Limit = 3 * 256;
  list.Dark_Intensity_Limit = 1000;
  ImageListEntry &e = *list.Entry(1);
  // Three bands follow. Up to SelectLimit, 256 / 256 = 1.0, the entry is taken with limit 0. Above
  // it, at 2.0, it is taken with Dark_Intensity_Limit as the limit. From Dark_Difference_Limit on,
  // at 3.0, it is refused.
  e.mismatch = 256;
  EXPECT_EQ(list.NextStackEntry(1, limit, true), 1);
  EXPECT_EQ(limit, 0);
  e.mismatch = 2 * 256;
  EXPECT_EQ(list.NextStackEntry(1, limit, true), 1);
  EXPECT_EQ(limit, 1000);
  e.mismatch = 3 * 256;
  EXPECT_EQ(list.NextStackEntry(1, limit, true), -1);
}

TEST(ImageList, AlignCandidateCountsAndScaleShifts) {
  ImageList list;
  FillList(list, 4);
  list.master = 0;
  list.Entry(1)->SetMarked(true);
  list.Entry(2)->alignment.dx = 256;
  list.Entry(3)->mismatch = 5;
  // The master is never a candidate for alignment. Bit 0x80 does the opposite of bit 2: only
  // marked entries pass.
  EXPECT_EQ(list.AlignCandidate(0, 0), -1);
  EXPECT_EQ(list.AlignCandidate(2, 0), 2);
  // Bit 2 skips the marked entries ("S&chon markierte Bilder ignorieren").
  EXPECT_EQ(list.AlignCandidate(2, 4), 2);
  EXPECT_EQ(list.AlignCandidate(1, 4), -1);
  EXPECT_EQ(list.AlignCandidate(2, 0x80), -1);
  EXPECT_EQ(list.AlignCandidate(1, 0x80), 1);
  EXPECT_EQ(list.CountAligned(), 2);
  EXPECT_EQ(list.CountUnaligned(), 1);

  for (int i = 0; i < 4; ++i)
    list.Entry(i)->width = list.Entry(i)->height = 100;
  // Halving turns the shift of 256 into 128. The master keeps its stored size, while width and
  // height of the other entries are cleared to 0.
  list.ScaleShifts(0.5);
  EXPECT_EQ(list.Entry(2)->alignment.dx, 128);
  EXPECT_EQ(list.Entry(0)->width, 100);
  EXPECT_EQ(list.Entry(1)->width, 0);
  EXPECT_EQ(list.Entry(3)->height, 0);
}

TEST(ImageList, EvaluateQualityScoresAndCounts) {
  // The first number is the limit, the second weighs sig and the fourth the unidentified fraction.
  // With (40 - 30) / 40 = 0.25 the scores are 0.5 + 1.0 = 1.5 and 1.5 + 1.0 = 2.5, stored as 384
  // and 640.
  QualityWeights w{2.0, 1.0, 0.0, 4.0, 0.0, 0.0};
  ImageList list;
  FillList(list, 4);
  // Entry 0: built from shift and rotation only.
  list.Entry(0)->alignment.BuildTransform();
  list.Entry(0)->mismatch = 33;
  for (int i = 1; i < 4; ++i) {
    PolyTransform &t = list.Entry(i)->alignment.transform;
    t.order = 1;
    t.N_match = 10;
    t.N_Master = 40;
    t.N_ok = 30; // unidentified fraction 0.25 -> 1.0
  }
  list.Entry(1)->alignment.transform.sig = 0.5; // score 1.5 < 2
  list.Entry(2)->alignment.transform.sig = 1.5; // score 2.5
  list.Entry(3)->alignment.transform.sig = 0.5;
  list.Entry(3)->SetMarked(true);
  list.Entry(2)->SetMarked(true);
  int counters[6] = {};
  // Four situations are set up: entry 0 has no matched transform and keeps its mismatch of 33,
  // entry 1 gets marked, entry 2 loses its mark, and entry 3 keeps it. With the mode 3 both
  // marking and unmarking take place.
  list.EvaluateQuality(w, 3, counters);
  EXPECT_EQ(list.Entry(0)->mismatch, 33);
  EXPECT_EQ(list.Entry(1)->mismatch, 384);
  EXPECT_EQ(list.Entry(2)->mismatch, 640);
  EXPECT_TRUE(list.Entry(1)->IsMarked());
  EXPECT_FALSE(list.Entry(2)->IsMarked());
  EXPECT_EQ(counters[0], 1);
  EXPECT_EQ(counters[1], 1);
  EXPECT_EQ(counters[2], 1);
  EXPECT_EQ(counters[3], 1);

  // Without the mode bits nothing is marked; a score that is no number is the worst.
  ImageListEntry e = *list.Entry(2);
  e.alignment.transform.N_Master = 0;
  e.alignment.transform.N_ok = 0; // 0/0
  EXPECT_EQ(e.EvaluateQuality(w, 0), 5);
  EXPECT_EQ(e.mismatch, 65535);
  e.alignment.transform.N_Master = 40;
  // N_ok is still 0, so the fraction is 1 and the score -9 + 4 = -5. It is clamped to 0, since the
  // stored mismatch is unsigned and would otherwise wrap to a large value.
  e.alignment.transform.sig = -9;
  e.EvaluateQuality(w, 0);
  EXPECT_EQ(e.mismatch, 0);
}

TEST(ImageList, CopyTakesEntriesAndSettingsButNotTheWindow) {
  FixedFrameModeView view(0);
  ImageList a(&view);
  FillList(a, 2);
  a.master = 1;
  a.active = 1;
  a.MixWeight = 2.5;
  a.RangeLast = 9;
  a.rawSizeCompat = 1;
  a.subFields[1].axis[0].start = 7;
  a.plainRun = 5;
  ImageList b;
  // Assignment, not construction: b already exists and has no window. The window pointer and the
  // run of plain files belong to the one list and must not come along, so view stays null and
  // plainRun is 0.
  b = a;
  EXPECT_EQ(b.Size(), 2);
  EXPECT_EQ(b.master, 1);
  EXPECT_EQ(b.MixWeight, 2.5);
  EXPECT_EQ(b.RangeLast, 9u);
  EXPECT_EQ(b.rawSizeCompat, 1);
  EXPECT_EQ(b.subFields[1].axis[0].start, 7);
  EXPECT_EQ(b.plainRun, 0);
  EXPECT_EQ(b.view, nullptr);
  b.Entry(0)->frame = 5; // a deep copy
  EXPECT_EQ(a.Entry(0)->frame, 0);
}
