// The total-size run: how far each placed frame stretches the sum (rotation, scale, shifts that
// would wrap 32 bits, alignments that are not numbers), and the dialog's walk over the job's
// images: one header per step, sizes already known taken without a file, the same-size button,
// cancelling.

#include "image/files/fits_writer.h"
#include "image/geometry/image_alignment.h"
#include "image/pixels/drgb16.h"
#include "platform/dc.h"
#include "platform/messages.h"
#include "stack/convert/total_size_dialog.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/stack_job.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using namespace platform;

namespace {

ImageAlignment Placed(float dx, float dy, float angle = 0, float scale = 1) {
  ImageAlignment a;
  a.dx = dx, a.dy = dy, a.angle = angle, a.scale = scale;
  return a;
}

struct Extents {
  int64_t firstX, firstY, secondX, secondY;
  bool operator==(const Extents &) const = default;
};
Extents Of(const TotalSizeRecord &r) { return {r.firstX, r.firstY, r.secondX, r.secondY}; }

} // namespace

TEST(TotalSize, FrameExtentsAfterShiftRotationAndScale) {
  constexpr float kHalfPi = 1.5707963267948966f;
  struct Case {
    const char *what;
    ImageAlignment a;
    int64_t w, h;
    Extents expected; // starting from {W, H, 0, 0} with W x H = 400 x 300
  };
  const Case cases[] = {
      {"unmoved", Placed(0, 0), 400, 300, {400, 300, 0, 0}},
      // 10.5 px in x, 3 px in y: whole pixels of the shift
      {"shifted", Placed(2688, 768), 400, 300, {400, 300, 10, 3}},
      // 1/256 px to the left is the pixel left of it
      {"shifted left", Placed(-1, 0), 400, 300, {401, 300, 0, 0}},
      // 400 x 300 turned by 90 degrees spans 300 x 400, centred on the reference
      {"rotated", Placed(0, 0, kHalfPi), 400, 300, {400, 350, 0, 50}},
      {"scaled twice", Placed(0, 0, 0, 2), 400, 300, {600, 450, 200, 150}},
      // larger frame than the reference
      {"larger", Placed(0, 0), 500, 300, {450, 300, 50, 0}},
  };
  for (const Case &c : cases) {
    TotalSizeRecord r = TotalSizeRecord::Initial(400, 300, false);
    EXPECT_TRUE(GrowTotalSize(r, c.a, c.w, c.h)) << c.what;
    EXPECT_EQ(Of(r), c.expected) << c.what;
  }
}

TEST(TotalSize, AlignmentsThatAreNoNumbersAreSkippedAndHugeOnesDoNotWrap) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const ImageAlignment &a :
       {Placed(nan, 0), Placed(0, inf), Placed(0, 0, nan), Placed(0, 0, 0, -inf)}) {
    TotalSizeRecord r = TotalSizeRecord::Initial(400, 300, false);
    EXPECT_FALSE(GrowTotalSize(r, a, 400, 300));
    EXPECT_EQ(Of(r), (Extents{400, 300, 0, 0}));
  }
  // A shift of 2^40 pixels and a scale of 1e9 overflow 32 bits; the extents keep their sign
  // and the size they give is refused instead of wrapping to a small allocation.
  for (const ImageAlignment &a : {Placed(256.0f * 1099511627776.0f, 0), Placed(0, 0, 0, 1e9f)}) {
    TotalSizeRecord r = TotalSizeRecord::Initial(400, 300, false);
    ASSERT_TRUE(GrowTotalSize(r, a, 400, 300));
    const int64_t w = r.firstX + r.secondX, h = r.firstY + r.secondY;
    EXPECT_GT(w, int64_t{std::numeric_limits<int32_t>::max()});
    EXPECT_GE(h, 300);
    EXPECT_FALSE(FitsWorkImage(w, h, 1.0));
  }
}

namespace {

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_totalsize_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

std::string WriteFrame(const Scratch &s, const std::string &name, int32_t w, int32_t h) {
  Arry a;
  CreateRGB16Image(a, w, h);
  const std::string path = s.File(name);
  EXPECT_EQ(WriteFitsRGB16(path.c_str(), a, false, FitsModeGrey, nullptr), nullptr);
  return path;
}

// Master first (skipped by the walk), all marked and aligned.
void Fill(ImageList &list, const std::vector<std::string> &names) {
  for (const std::string &n : names) {
    ImageListEntry &e = list.AppendEntry(n.c_str());
    e.SetMarked(true);
    e.mismatch = 1;
  }
  list.master = 0;
}

// Steps by hand: the run is never started by its window.
struct Walk : TotSizeProgressDialog {
  using TotSizeProgressDialog::Step;
  using TotSizeProgressDialog::TotSizeProgressDialog;
  void SetupWindow() override { SimpleProgressDialog::SetupWindow(); }
};

} // namespace

TEST(TotalSizeDialog, KnownSizesFinishInTheFirstStepAndHeadersOneAStep) {
  Scratch s;
  ImageList list;
  Fill(list, {s.File("master.fits"), s.File("a.fits"), WriteFrame(s, "b.fits", 40, 30),
              s.File("missing.fits"), WriteFrame(s, "c.fits", 50, 20)});
  for (int i : {0, 1}) {
    list.Entry(i)->width = 40;
    list.Entry(i)->height = 30;
  }
  list.Entry(1)->alignment.dx = -5 * 256; // 5 px left
  StackJob job(nullptr, &list);
  TotalSizeRecord r = TotalSizeRecord::Initial(40, 30, false);
  {
    Walk d(nullptr, r, job);
    EXPECT_EQ(d.Step(), 2); // a known, b read
    EXPECT_EQ(d.Step(), 3); // the missing file's header fails
    EXPECT_EQ(d.Step(), 4); // c read
    EXPECT_EQ(d.Step(), -1);
    EXPECT_EQ(d.CountedImages(), 4);
  }
  EXPECT_EQ(list.Entry(2)->width, 40);
  EXPECT_EQ(list.Entry(2)->height, 30);
  EXPECT_EQ(list.Entry(3)->width, 0); // unknown, counted as 0 x 0
  EXPECT_EQ(list.Entry(4)->width, 50);
  EXPECT_EQ(list.Entry(4)->height, 20);
  // a, 5 px to the left, widens the first x extent; c, 10 px wider, reaches 5 px beyond the
  // second; the unknown frame (0 x 0) changes nothing.
  EXPECT_EQ(Of(r), (Extents{45, 30, 5, 0}));

  // All sizes known now: the whole walk happens in the first step, through the modal run.
  list.Entry(3)->width = 40;
  list.Entry(3)->height = 30;
  TotalSizeRecord again = TotalSizeRecord::Initial(40, 30, true);
  EXPECT_EQ(MeasureTotalSize(nullptr, again, job), 1);
  EXPECT_EQ(Of(again), (Extents{45, 30, 5, 0}));
}

TEST(TotalSizeDialog, SameSizeButtonStopsOpeningFilesAndCancelEndsWithTwo) {
  uitest::Prompts prompts;
  Scratch s;
  ImageList list;
  // Only the first frame exists: the others must take its size without being opened.
  Fill(list, {s.File("master.fits"), WriteFrame(s, "a.fits", 64, 48), s.File("gone1.fits"),
              s.File("gone2.fits")});
  StackJob job(nullptr, &list);
  TotalSizeRecord r = TotalSizeRecord::Initial(64, 48, false);
  Walk d(nullptr, r, job);
  ASSERT_TRUE(d.Create());
  EXPECT_EQ(d.Step(), 1);
  d.SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(d.SameSize());
  EXPECT_FALSE(d.GetControl(IDOK)->IsEnabled());
  EXPECT_EQ(d.Step(), -1);
  for (int i : {2, 3}) {
    EXPECT_EQ(list.Entry(i)->width, 64) << i;
    EXPECT_EQ(list.Entry(i)->height, 48) << i;
  }
  d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !d.Exists(); }, 2000));
  EXPECT_EQ(d.GetResultCode(), IDCANCEL);
}

TEST(TotalSizeDialog, DISABLED_Picture) {
  Scratch s;
  ImageList list;
  Fill(list, {s.File("m.fits"), WriteFrame(s, "a.fits", 8, 8), s.File("b.fits")});
  StackJob job(nullptr, &list);
  TotalSizeRecord r = TotalSizeRecord::Initial(8, 8, false);
  Walk d(nullptr, r, job);
  ASSERT_TRUE(d.Create());
  d.SetPos(d.Step());
  uitest::Pump(20);
  const Rect rc = d.GetClientRect();
  MemoryDC dc({rc.Width(), rc.Height()});
  ASSERT_TRUE(RenderWindow(d, dc));
  const char *path = std::getenv("ORV_TOTAL_SIZE_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "total_size_dialog.png"));
  d.Destroy(IDCANCEL);
}
