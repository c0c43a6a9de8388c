// Reading frames ahead while the stacking job adds: a run over dithered, rotated frames through
// dark and flat with two sigma-clipping passes and an unreadable frame gives the same sums, bit
// for bit, with one or eight threads and with or without frames read and calibrated ahead (the
// workers decode them with their rows contiguous and calibrate them across the masters' layout).

#include "image/calib/corr_iter.h"
#include "image/decode/load_context.h"
#include "image/files/fits_writer.h"
#include "image/pixels/drgb16.h"
#include "platform/application.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/stack_job.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

using namespace platform;

namespace {

constexpr int32_t kW = 96, kH = 64, kFrames = 12;

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_prefetch_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

// A grey image from a function of (x, y).
template <class F> Arry Grey(F &&value) {
  Arry a;
  CreateRGB16Image(a, kW, kH);
  Arr2DIter it;
  it.Init(&a);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      dRGB16::Grey(static_cast<uint16_t>(value(x, y))).Store(it.Seek(x, y));
  return a;
}

// Noisy frames over a gradient with a dark offset, vignetting and a cosmic hit each; the first is
// the master, also kept in memory.
std::vector<std::string> WriteFrames(const Scratch &s, Arry &master) {
  std::vector<std::string> names;
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 40);
  for (int k = 0; k < kFrames; ++k) {
    const int hx = (k * 37) % kW, hy = (k * 23) % kH;
    const Arry a = Grey([&](int x, int y) {
      const double vignette =
          1.0 -
          0.2 * ((x - kW / 2) * (x - kW / 2) + (y - kH / 2) * (y - kH / 2)) / double(kW * kW / 4);
      const double v = (x == hx && y == hy) ? 60000 : 300 + (2000 + 30 * x + 20 * y) * vignette;
      return std::clamp(v + noise(rng), 0.0, 65535.0);
    });
    if (k == 0)
      master.Assign(a, 0);
    names.push_back(s.File("f" + std::to_string(k) + ".fits"));
    EXPECT_EQ(WriteFitsRGB16(names.back().c_str(), a, false, FitsModeGrey, nullptr), nullptr);
  }
  // One frame in the middle cannot be read: the run pauses there and goes on.
  names.insert(names.begin() + 5, s.File("gone.fits"));
  return names;
}

// What a run left: the sums, the clipping sums, the counts and the rejections per frame.
struct Outcome {
  std::vector<unsigned char> sums, clip;
  bool greyClip = false; // the clipping sums were held as one channel
  bool greySums = false; // so were the main sums
  uint32_t frames = 0, clipFrames = 0;
  std::vector<float> rejected;
  int takenAhead = 0, calibratedAhead = 0;
  bool masterKeptAsPlane = false;
  bool masterAsPlane = false; // the later adds would take the master as a grey plane
};

// FNV-1a over the bytes.
uint64_t Fingerprint(const std::vector<unsigned char> &bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char b : bytes)
    h = (h ^ b) * 0x100000001b3ull;
  return h;
}

class PrefetchRun : public ::testing::Test {
protected:
  // settings: the decoding of the frames (none: grey).
  Outcome Run(const std::vector<std::string> &names, const Arry &master, int threads, int readAhead,
              size_t budget, const DecodeSettings *settings = nullptr) {
#ifdef _OPENMP
    omp_set_num_threads(threads);
#else
    (void)threads;
#endif
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK, "gone.fits").AnswerMessageBox(IDOK, "gone.fits");
    auto result = std::make_unique<test::TestWindow>();
    EXPECT_TRUE(result->Create());
    ImageList list;
    for (size_t k = 0; k < names.size(); ++k) {
      ImageListEntry &e = list.AppendEntry(names[k].c_str());
      e.SetMarked(true);
      e.mismatch = 1;
      if (k == 0)
        continue;
      // Dithered by fractions of a pixel (1/256 units), every third frame slightly rotated.
      e.alignment.dx = static_cast<float>(37 * k % 700) - 350.0f + 0.5f;
      e.alignment.dy = static_cast<float>(53 * k % 500) - 250.0f;
      e.alignment.angle = k % 3 == 0 ? 0.004f * static_cast<float>(k) : 0.0f;
    }
    list.master = 0;
    list.StackOptions = 0x2080;
    StackJob job(settings, &list);
    job.SetMaster(list.MasterEntry(), false);
    job.BuildList();
    // Grey frames that clip: main sums of one channel, as the set-up allocates them.
    job.accumulator.greyStack = settings ? 0 : 1;
    job.accumulator.Allocate(kW, kH, 1.0);
    job.accumulator.includeEdges = 1;
    const Arry dark = Grey([](int x, int y) { return 300 + (x * 7 + y * 3) % 20; });
    const Arry flat = Grey([](int x, int y) {
      return 40000 * (1.0 - 0.2 * ((x - kW / 2) * (x - kW / 2) + (y - kH / 2) * (y - kH / 2)) /
                                double(kW * kW / 4));
    });
    std::vector<float> table(kFlatTableSize);
    for (int v = 0; v < kFlatTableSize; ++v)
      table[v] = v > 0 ? 32000.0f / static_cast<float>(v) : 1.0f;
    job.corr.SetDark(&dark, nullptr);
    job.corr.SetFlat(&flat, nullptr);
    job.corr.SetFlatTable(table.data());
    job.corr.SetMode(3);
    job.rejection.Attach(2, &job.accumulator, false);
    job.rejection.SetSigmaFactor(3.0f);
    job.SetReadAhead(readAhead, budget);

    bool ended = false;
    result->onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != kMsgStackJob)
        return std::nullopt;
      const int w = static_cast<int>(static_cast<intptr_t>(m.wParam));
      if (w != StackMsgPassEnd) {
        ended = true;
        return 0;
      }
      const bool first = job.rejection.pass == 0;
      job.rejection.FinishPass();
      if (first) {
        job.rejection.StartNextPass();
        return StackAnswerNextPass;
      }
      return 0;
    };
    job.Start(master, false);
    const bool keptAsPlane = job.keptPlane && job.keptMaster.Data() == nullptr;
    auto *d = new StackProgressDialog(result.get(), &job);
    d->SetDeleteOnClose(true);
    EXPECT_TRUE(d->Create());
    const Handle dialog = d->GetHandle();
    const auto running = [&] { return Window::FromHandle(dialog) != nullptr; };
    // The unreadable frame pauses the run in each pass: "&Fortsetzen" goes on.
    for (size_t left : {size_t{1}, size_t{0}}) {
      EXPECT_TRUE(uitest::PumpUntil([&] { return prompts.PendingAnswers() == left; }, 10000));
      uitest::Pump(20);
      EXPECT_TRUE(running() && d->GetRunningState() == 0);
      if (running())
        d->SendMessage(WM_COMMAND, CommandWParam(IDOK), 0);
    }
    EXPECT_TRUE(uitest::PumpUntil([&] { return ended; }, 10000));
#ifdef _OPENMP
    omp_set_num_threads(2);
#endif

    Outcome o;
    WorkImage &w = job.accumulator;
    const size_t n = size_t(w.Width()) * size_t(w.Height());
    // The main sums as three channels, whether held so or as one.
    w.WithSums([&](const auto sums) {
      for (size_t i = 0; i < n; ++i) {
        const HiResPixel &p = sums.Load(i);
        const auto *bytes = reinterpret_cast<const unsigned char *>(&p);
        o.sums.insert(o.sums.end(), bytes, bytes + sizeof p);
      }
    });
    // The clipping sums as three channels, whether held so or as one.
    if (w.HasClip())
      w.WithClip([&](const auto sums) {
        for (size_t i = 0; i < n; ++i) {
          const HiResChannelSum &a = sums.Load(i);
          const auto *bytes = reinterpret_cast<const unsigned char *>(&a);
          o.clip.insert(o.clip.end(), bytes, bytes + sizeof a);
        }
      });
    o.greyClip = w.greyClip != nullptr;
    o.greySums = w.GreySums();
    o.frames = w.frames;
    o.clipFrames = w.clipFrames;
    for (int i = 0; i < job.privateList.Size(); ++i)
      o.rejected.push_back(job.privateList.Entry(i)->alignment.transform.sy);
    o.takenAhead = job.FramesReadAhead();
    o.calibratedAhead = job.FramesCalibratedAhead();
    o.masterKeptAsPlane = keptAsPlane;
    o.masterAsPlane = job.MasterAddsAsPlane(job.accumulator);
    uitest::Pump();
    return o;
  }
};

} // namespace

TEST_F(PrefetchRun, SumsAreBitIdenticalWithAndWithoutReadingAheadOnAnyThreadCount) {
  Scratch s;
  Arry master;
  const std::vector<std::string> names = WriteFrames(s, master);
  const Outcome serial = Run(names, master, 1, 0, 0);
  // The last pass adds the master and the eleven readable frames, and rejects.
  EXPECT_EQ(serial.frames, uint32_t{kFrames});
  ASSERT_FALSE(serial.clip.empty());
  ASSERT_EQ(serial.rejected.size(), names.size());
  EXPECT_GT(serial.rejected[3], 0);
  EXPECT_EQ(serial.takenAhead, 0);

  struct Case {
    const char *what;
    int threads, readAhead;
    size_t budget;
  } cases[] = {
      {"eight threads, no read-ahead", 8, 0, 0},
      {"one thread, four ahead", 1, 4, size_t{1} << 30},
      {"eight threads, four ahead", 8, 4, size_t{1} << 30},
      {"budget for one frame ahead", 8, 4, size_t{kW} * kH * 8 * 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Run(names, master, c.threads, c.readAhead, c.budget);
    EXPECT_EQ(o.frames, serial.frames);
    EXPECT_EQ(o.clipFrames, serial.clipFrames);
    EXPECT_TRUE(o.sums == serial.sums);
    EXPECT_TRUE(o.clip == serial.clip);
    EXPECT_EQ(o.rejected, serial.rejected);
    if (c.readAhead) {
      // The frames after the first of each walk come from the workers, calibrated there.
      EXPECT_GE(o.takenAhead, 2 * (kFrames - 3));
      EXPECT_GE(o.calibratedAhead, 2 * (kFrames - 5));
    }
  }
}

// The grey master of a clipping run goes in as a grey plane, as the grey frames read ahead do:
// the sums keep the bits they had when it went in as a copy of four words a pixel, and equal those
// of a run without grey planes. The clipping sums of grey frames are held as one channel; read as
// three, they keep the bits they had when held so.
TEST_F(PrefetchRun, GreyMasterGivesTheSumsOfItsCopyToTheBit) {
  Scratch s;
  Arry master;
  const auto names = WriteFrames(s, master);
  const Outcome o = Run(names, master, 8, 4, size_t{1} << 30);
  EXPECT_EQ(Fingerprint(o.sums), 0x518aaf0cfeec1faeull);
  EXPECT_EQ(Fingerprint(o.clip), 0xa77c197793194babull);
  // The later passes take the master from its grey plane, not from a four-word copy.
  EXPECT_TRUE(o.masterKeptAsPlane);
  EXPECT_TRUE(o.greyClip);
  EXPECT_TRUE(o.greySums);
  ImageFileIter::UseGreyPlanes(false);
  const Outcome copied = Run(names, master, 8, 4, size_t{1} << 30);
  ImageFileIter::UseGreyPlanes(true);
  EXPECT_TRUE(copied.greyClip); // frames of three equal channels keep them grey too
  EXPECT_TRUE(copied.greySums);
  EXPECT_TRUE(copied.sums == o.sums);
  EXPECT_TRUE(copied.clip == o.clip);
  EXPECT_EQ(copied.rejected, o.rejected);
  EXPECT_FALSE(copied.masterKeptAsPlane);
}

// A master in colour on the same road goes in from its pixels. Reading it whole to find it in
// colour is done once: the later adds of the master (one a pass) do not try its grey plane again.
TEST_F(PrefetchRun, ColourMasterIsNotTriedAsAGreyPlaneOnEveryAdd) {
  Scratch s;
  Arry grey;
  const auto names = WriteFrames(s, grey);
  Arry colour;
  colour.Assign(grey, 0);
  Arr2DIter it;
  it.Init(&colour);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      dRGB16 p = dRGB16::Load(it.Seek(x, y));
      p.w[2] = static_cast<uint16_t>(std::min(65535, p.w[2] + 50));
      p.Store(it.Seek(x, y));
    }
  DecodeSettings plain;
  for (const bool inColour : {false, true}) {
    SCOPED_TRACE(inColour ? "colour master" : "grey master");
    const Outcome o = Run(names, inColour ? colour : grey, 8, 4, size_t{1} << 30, &plain);
    EXPECT_EQ(o.frames, uint32_t{kFrames});
    EXPECT_EQ(o.masterKeptAsPlane, !inColour);
    EXPECT_EQ(o.masterAsPlane, !inColour);
  }
}

// Mosaics decoded while they are added ("Bayer-Daten"): the workers decode them through dark and
// flat, with the colour balance and the row phase turned for the settings' odd-row bit, and the
// sums are those of the serial run to the bit. The master goes in from its grey plane as well, and
// so does the first frame of a walk, which the step decodes itself.
TEST_F(PrefetchRun, BayerFramesDecodedAheadGiveTheSerialSumsToTheBit) {
  Scratch s;
  Arry master;
  const auto names = WriteFrames(s, master);
  DecodeSettings bayer;
  bayer.decodeMode = DsModeBayer | (1 << DsModePatternShift) | 0x100;
  bayer.options |= DsOptModeFlag40;
  const Outcome serial = Run(names, master, 1, 0, 0, &bayer);
  EXPECT_EQ(serial.frames, uint32_t{kFrames});
  EXPECT_FALSE(serial.greySums);
  ASSERT_FALSE(serial.clip.empty());
  EXPECT_GT(serial.rejected[3], 0);
  // The sums the serial decoding gave before the workers decoded, and before the master was
  // decoded from its grey plane.
  EXPECT_EQ(Fingerprint(serial.sums), 0x1029110261c07669ull);
  EXPECT_EQ(Fingerprint(serial.clip), 0xa66a414d7d672b51ull);
  EXPECT_TRUE(serial.masterKeptAsPlane);
  for (const size_t budget : {size_t{1} << 30, size_t{kW} * kH * 8 * 2}) {
    SCOPED_TRACE(budget);
    const Outcome o = Run(names, master, 8, 4, budget, &bayer);
    EXPECT_EQ(o.frames, serial.frames);
    EXPECT_EQ(o.clipFrames, serial.clipFrames);
    EXPECT_TRUE(o.sums == serial.sums);
    EXPECT_TRUE(o.clip == serial.clip);
    EXPECT_EQ(o.rejected, serial.rejected);
    EXPECT_GE(o.calibratedAhead, 2 * (kFrames - 5));
    // In each pass the unreadable frame and the first frame of the walk come read only: the
    // step decodes that one itself, on all its cores.
    EXPECT_EQ(o.takenAhead - o.calibratedAhead, 2 * 2);
  }
}
