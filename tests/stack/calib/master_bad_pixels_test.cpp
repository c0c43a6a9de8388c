/*
 * Runs the loading of bad pixel text files and the interpolation of master images against a fake
 * window, with scripted answers to the message boxes. A test fills the window's slots, queues the
 * answer before the call that will ask, runs the command and then compares the slots with what the
 * window recorded. The slots are shared state: the commands change them in place and the tests
 * read them back.
 */
#include "base/array/arry.h"
#include "platform/scripted_prompter.h"
#include "stack/calib/master_bad_pixels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

// The cast to a reference throws std::bad_cast if another kind of prompter is installed, so
// callers need no null check.
platform::ScriptedPrompter &Prompter() {
  return dynamic_cast<platform::ScriptedPrompter &>(platform::GetPrompter());
}

// The plain flags set what the window reports, while cropChanges and the counters record what the
// commands did to it. The counters are not reset, so a test with several calls sees their sum.
struct FakeWindow : BadPixelHost {
  CalibMaster slots[kMasterSlots];
  Arry shown;
  bool hasImage = true;
  uint32_t modeWord = 0;
  bool rawDark = false;
  bool acceptCrop = true;
  std::vector<CropRecord> cropChanges;
  int reloads = 0, refreshes = 0, modified = 0, prepared = 0;

  platform::Window *Owner() override { return nullptr; }
  // Hands out the slot itself, so a command's changes are visible to the test. The kind is used as
  // an index unchecked and must be below kMasterSlots.
  CalibMaster &Master(int kind) override { return slots[kind]; }
  const Arry *CurrentImage() override { return hasImage ? &shown : nullptr; }
  uint32_t DecodeModeWord() override { return modeWord; }
  bool RawDarkFlag() override { return rawDark; }
  bool ApplyCropChange(const CropRecord &c) override {
    // Recorded before the answer is given, so a refused change shows up in the list as well.
    cropChanges.push_back(c);
    return acceptCrop;
  }
  void Reload() override { ++reloads; }
  void RefreshForMaster(int) override { ++refreshes; }
  void MarkModified() override { ++modified; }
  bool CheckBias() override { return slots[MasterBias].HasImage(); }
  void PrepareFlatForBayer() override { ++prepared; }

  // Parses the slot's array anew at each call; take a new list after a command instead of keeping
  // an earlier one.
  BadPixelList List() {
    BadPixelList v;
    BadPixelList::Parse(v, &slots[MasterBadpixel].image);
    return v;
  }
  // Writes the array straight into the slot without ApplyCropChange, so the setup leaves
  // cropChanges and the counters untouched.
  void SetList(std::vector<BadPixelEntry> e, CropRecord crop) {
    BadPixelList v;
    BadPixelList::Build(v, e.data(), static_cast<uint32_t>(e.size()), &crop, 0,
                        slots[MasterBadpixel].image);
  }
};

// The file lives as long as the object. Its name comes from the running test, so two objects alive
// in one test would share a path, and the first one destroyed would delete the file of the other.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string &text) {
    path = testing::TempDir() + "badpix_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // loader opens the path. Binary mode keeps the bytes and line ends as written.
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempFile() { std::remove(path.c_str()); }
};

// A copy of the list array's bytes, to tell that nothing changed.
std::vector<unsigned char> Bytes(const Arry &a) {
  if (a.Rank() == 0)
    return {};
  const auto *p = reinterpret_cast<const unsigned char *>(a.FirstElementPtr());
  // Eight bytes are taken per element of dimension 0.
  return std::vector<unsigned char>(p, p + a.DimSize(0) * 8);
}

} // namespace

TEST(BadPixelFileLoad, ReadsEntriesCropAndHeight) {
  FakeWindow w;
  TempFile f("10 20\n11 20 g\ncrop 2 2 4 4\nheight 480\n");
  // The slot is empty beforehand, so there is nothing to ask about and no answer is queued.
  EXPECT_TRUE(LoadBadPixelFile(w, f.path));
  BadPixelList v = w.List();
  EXPECT_EQ(v.count, 2u);
  EXPECT_EQ(v.Crop(), (CropRecord{2, 2, 4, 4}));
  EXPECT_EQ(v.height, 480);
  ASSERT_EQ(w.cropChanges.size(), 1u);
  const CalibMaster &slot = w.slots[MasterBadpixel];
  // The slot keeps the full path as its file name, but just the last path component as its
  // description.
  EXPECT_STREQ(slot.fileName.text, f.path.c_str());
  EXPECT_STREQ(slot.description.text,
               ("badpix_" + std::string("ReadsEntriesCropAndHeight.txt")).c_str());
  EXPECT_EQ(slot.flags, CalibMaster::Raw);
  EXPECT_EQ(w.reloads, 1);
}

TEST(BadPixelFileLoad, BadFilesChangeNothing) {
  const char *files[] = {
      "garbage\n\x01\x02\xff\xfe\n",
      "99999 99999\n-5 3\n",
      "crop -1 2 3 4\ncrop 1 2 3\ncrop 70000 0 0 0\n",
      "height -3\n",
      "",
  };
  for (const char *text : files) {
    FakeWindow w;
    w.SetList({{3, 3, 7}}, CropRecord{1, 1, 1, 1});
    const auto before = Bytes(w.slots[MasterBadpixel].image);
    TempFile f(text);
    // The window already has data, so a file that yields none leads to a question; No keeps the
    // list.
    Prompter().AnswerMessageBox(IDNO, "keine Badpixel- oder Crop-Angaben");
    // Declining still returns true; further down, the unreadable path returns false.
    EXPECT_TRUE(LoadBadPixelFile(w, f.path));
    EXPECT_EQ(Bytes(w.slots[MasterBadpixel].image), before) << text;
    // Both counters can only grow, so a sum of 0 proves that neither was touched.
    EXPECT_EQ(w.reloads + w.modified, 0) << text;
    EXPECT_TRUE(w.cropChanges.empty());
  }
  // Without data in the window the file only earns a warning.
  FakeWindow empty;
  TempFile f("nothing here\n");
  Prompter().AnswerMessageBox(IDOK, "Die ausgewählte Datei enthält keine");
  EXPECT_TRUE(LoadBadPixelFile(empty, f.path));
  EXPECT_EQ(Prompter().Records().back().caption, "Achtung:");
  EXPECT_EQ(empty.slots[MasterBadpixel].image.Rank(), 0);
  // A file that cannot be read.
  Prompter().AnswerMessageBox(IDOK);
  EXPECT_FALSE(LoadBadPixelFile(empty, "/nonexistent/bad.txt"));
}

TEST(BadPixelFileLoad, EmptyFileMayDeleteTheData) {
  FakeWindow w;
  w.SetList({{3, 3, 7}}, CropRecord{1, 1, 1, 1});
  TempFile f("# only a comment\n");
  Prompter().AnswerMessageBox(IDYES, "Sollen die aktuellen Badpixel- und Crop-Daten gelöscht");
  EXPECT_TRUE(LoadBadPixelFile(w, f.path));
  EXPECT_EQ(w.slots[MasterBadpixel].image.Rank(), 0);
  ASSERT_EQ(w.cropChanges.size(), 1u);
  // Deleting the data also removes the crop, which the window is told as a change to zero margins.
  EXPECT_TRUE(w.cropChanges[0].IsZero());
  EXPECT_EQ(w.reloads, 1);
  // A refused crop change keeps the data.
  FakeWindow keep;
  keep.SetList({{3, 3, 7}}, CropRecord{1, 1, 1, 1});
  keep.acceptCrop = false;
  Prompter().AnswerMessageBox(IDYES);
  EXPECT_TRUE(LoadBadPixelFile(keep, f.path));
  // The list may go only if the window accepts the crop change; here it refuses, so the entry
  // stays and no reload follows.
  EXPECT_EQ(keep.List().count, 1u);
  EXPECT_EQ(keep.reloads, 0);
}

TEST(BadPixelFileLoad, CropOnlyFileMayKeepTheList) {
  FakeWindow w;
  w.SetList({{3, 3, 7}, {5, 5, 1}}, CropRecord{});
  TempFile f("crop 8 8 6 6\n");
  // Yes merges the two sources: both old entries stay and the margins come from the file.
  Prompter().AnswerMessageBox(IDYES, "Soll die aktuelle Badpixel-Liste erhalten bleiben?");
  EXPECT_TRUE(LoadBadPixelFile(w, f.path));
  BadPixelList v = w.List();
  EXPECT_EQ(v.count, 2u);
  EXPECT_EQ(v.Crop(), (CropRecord{8, 8, 6, 6}));
  // Cancel changes nothing.
  FakeWindow c;
  c.SetList({{3, 3, 7}}, CropRecord{});
  const auto before = Bytes(c.slots[MasterBadpixel].image);
  Prompter().AnswerMessageBox(IDCANCEL);
  // Cancel returns false, unlike the declined deletion above, which returns true.
  EXPECT_FALSE(LoadBadPixelFile(c, f.path));
  EXPECT_EQ(Bytes(c.slots[MasterBadpixel].image), before);
}

TEST(BadPixelFileLoad, FileWithoutCropMayKeepTheWindowsCrop) {
  FakeWindow w;
  w.SetList({{3, 3, 7}}, CropRecord{4, 4, 4, 4});
  TempFile f("7 7\n");
  Prompter().AnswerMessageBox(IDYES, "Soll die aktuelle Crop-Einstellung erhalten bleiben?");
  EXPECT_TRUE(LoadBadPixelFile(w, f.path));
  BadPixelList v = w.List();
  EXPECT_EQ(v.count, 1u);
  // A line without a channel letter gives the channel value 7.
  EXPECT_EQ(v.ChannelsAt(7, 7), 7);
  EXPECT_EQ(v.Crop(), (CropRecord{4, 4, 4, 4}));
  // The kept margins equal those already in force, so the window gets no crop change.
  EXPECT_TRUE(w.cropChanges.empty());
}

TEST(MasterBadPixels, InterpolatingTheDarkMarksItChanged) {
  FakeWindow w;
  w.SetList({{1, 1, 7}, {2, 2, 7}}, CropRecord{});
  CalibMaster &dark = w.slots[MasterDark];
  const uint32_t counts[2] = {4, 4};
  dark.image.Create(ArrDouble, 2, counts);
  FillWithBlackPixels(dark.image);
  dark.description.Assign("dark.fits");
  dark.flags = CalibMaster::Stored;
  InterpolateMasterCommand(w, MasterBias); // no bias: no question, nothing changes
  EXPECT_EQ(w.modified, 0);
  InterpolateMasterCommand(w, MasterDark);
  // The number in the prefix matches the two entries of the list, and the old description follows
  // it.
  EXPECT_STREQ(dark.description.text, "BadPix(2)dark.fits");
  EXPECT_FALSE(dark.Has(CalibMaster::Stored));
  EXPECT_EQ(w.refreshes, 1);
  // Counted over both commands: the one for the missing bias added nothing.
  EXPECT_EQ(w.modified, 1);
}

TEST(MasterBadPixels, QuestionsBeforeInterpolating) {
  FakeWindow w;
  w.SetList({{1, 1, 7}}, CropRecord{});
  w.hasImage = false;
  const uint32_t counts[2] = {4, 4};
  w.slots[MasterDark].image.Create(ArrDouble, 2, counts);
  Prompter().AnswerMessageBox(IDNO, "Erst nach Auswahl der Lights");
  InterpolateMasterCommand(w, MasterDark);
  EXPECT_EQ(w.modified, 0);
  // A raw dark asks first.
  w.hasImage = true;
  w.rawDark = true;
  // The window's raw flag and the slot's Raw flag are both set for this question.
  w.slots[MasterDark].flags = CalibMaster::Raw;
  Prompter().AnswerMessageBox(IDNO, "Raw-Darks und -Bias brauchen nicht interpoliert werden");
  InterpolateMasterCommand(w, MasterDark);
  EXPECT_EQ(w.modified, 0);
  // Asked from elsewhere without an image: the information only.
  w.hasImage = false;
  Prompter().AnswerMessageBox(IDOK, "Nach Auswahl der Lights");
  // With true as the last argument and no image, the box just informs and the call reports
  // failure.
  EXPECT_FALSE(ApplyBadPixels(w, MasterDark, true));
}

TEST(MasterBadPixels, GreyFlatUnderBayerStaysGrey) {
  FakeWindow w;
  w.modeWord = 0x10 | (2 << 5);
  w.SetList({{2, 2, 7}}, CropRecord{});
  CalibMaster &flat = w.slots[MasterFlat];
  const uint32_t counts[2] = {6, 6};
  flat.image.Create(ArrDouble, 2, counts);
  const uint16_t px[4] = {800, 800, 800, 1};
  for (int i = 0; i < 36; ++i)
    std::memcpy(flat.image.FirstElementPtr() + 8 * i, px, 8);
  const uint16_t hot[4] = {9, 9, 9, 1};
  // Sets one pixel to 9 amid the 800s. The list names row 2, the array index is 3: with 6 rows, 5
  // - 2 = 3, the same row counted from the other end.
  std::memcpy(flat.image.Dim(0).Offset(2) + flat.image.Dim(1).Offset(3) +
                  flat.image.FirstElementPtr(),
              hot, 8);
  flat.flags = CalibMaster::Raw | CalibMaster::Grey | (2u << CalibMaster::kPatternShift);
  EXPECT_TRUE(ApplyBadPixels(w, MasterFlat, false));
  EXPECT_EQ(w.prepared, 1);
  EXPECT_FALSE(flat.Has(CalibMaster::Raw));
  for (int i = 0; i < 36; ++i) {
    uint16_t v[4];
    std::memcpy(v, flat.image.FirstElementPtr() + 8 * i, 8);
    // Covers the whole image, so it shows both that the 9 was replaced and that its neighbours
    // kept their value. The two checks after it require equal channels, which is what keeps the
    // flat grey.
    EXPECT_EQ(v[0], 800) << i;
    EXPECT_EQ(v[1], v[0]);
    EXPECT_EQ(v[2], v[0]);
  }
}
