#pragma once
// What the road tests share: the frames written by the python writers of tests/stack/road/ into a
// folder of the test's own, and an image window taken as a user takes it: frames listed, aligned
// by their stars (Ctrl+A), added with sigma clipping (Ctrl+I), each stack set beside its twin.

#include "align/autoalign/res/auto_match_resources.h"
#include "base/array/arr_iter.h"
#include "image/pixels/drgb16.h"
#include "image/raw/raw_reader_install.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/image_window_fixture.h"
#include "stack/mastercalc/master_options.h"
#include "stack/options/res/stack_options_resources.h"
#include "support/dialog_answer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace roadtest {

using namespace imagewintest;
using namespace platform;
using uitest::DialogStep;

// Debian's interpreter, the one python3-numpy, -astropy, -scipy and -photutils belong to.
inline constexpr const char *kPython = "/usr/bin/python3";

// Milliseconds the road waits for a job (alignment, stacking, conversion) or its dialog: a bound
// for one that hangs, which the whole suite beside other work on a busy machine must not reach.
inline constexpr int kWaitMs = 600000;

// Whether kPython imports the modules ("numpy, astropy.io.fits").
inline bool PythonHas(const std::string &modules) {
  const std::string probe = std::string(kPython) + " -c 'import " + modules + "' >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

inline bool HasCommand(const char *name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The float roads' writers need numpy and astropy; false with the reason in `missing`.
inline bool FloatRoadWriters(std::string &missing) {
  if (PythonHas("numpy, astropy.io.fits"))
    return true;
  missing = "python3 with numpy and astropy is missing: the float roads' frames need them";
  return false;
}

inline std::string Script(const char *name) {
  return std::string(ORV_TEST_DATA_DIR) + "/../stack/road/" + name;
}

// Runs a command; its exit status, its output in out.
inline int RunShell(const std::string &command, std::string &out) {
  out.clear();
  FILE *p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return -1;
  std::array<char, 512> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), p))
    out.append(buffer.data(), n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The test's own folder, removed at the end.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_road_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  // ORV_KEEP_ROAD keeps the folder for a look after a failure.
  ~Scratch() {
    if (std::getenv("ORV_KEEP_ROAD"))
      std::printf("frames kept in %s\n", dir.c_str());
    else
      std::filesystem::remove_all(dir);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

// Runs a writer of tests/stack/road/ on the folder with its arguments; a failure is reported.
inline bool Write(const Scratch &s, const char *script, const std::string &args) {
  const std::string run =
      std::string(kPython) + " -B '" + Script(script) + "' '" + s.dir.string() + "' " + args;
  std::string out;
  if (RunShell(run, out) == 0)
    return true;
  ADD_FAILURE() << run << "\n" << out;
  return false;
}

// stem0.ext .. stem<n-1>.ext, or stem00.ext .. with two digits.
inline std::vector<std::string> Names(const std::string &stem, int n, const char *ext,
                                      bool twoDigits = false) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, twoDigits ? "%s%02d.%s" : "%s%d.%s", stem.c_str(), i, ext);
    names.push_back(name);
  }
  return names;
}

// The median of a word (0 red) over a box of w x h pixels of the image.
inline double BoxMedian(const Arry &a, int x0, int y0, int w, int h, int word = 0) {
  Arr2DIter it;
  std::vector<uint16_t> v;
  if (!it.Init(const_cast<Arry *>(&a)))
    return 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      v.push_back(dRGB16Word(it.Seek(x, y), word));
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The words of a layer (1 green) of an image.
inline std::vector<double> Layer(const Arry &a, int word = 1) {
  Arr2DIter it;
  std::vector<double> v;
  if (!it.Init(const_cast<Arry *>(&a)))
    return v;
  for (int64_t y = 0; y < it.cursor[1].count; ++y)
    for (int64_t x = 0; x < it.cursor[0].count; ++x)
      v.push_back(dRGB16Word(it.Seek(x, y), word));
  return v;
}

inline double Median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The stack's sky (its median) and its stars' flux (all that lies above the sky), beside those of
// its twin in words: within 1 %, or `absolute` words for a faint sky.
inline void ExpectLikeTwin(const BitmapView *stack, const BitmapView *twin, double absolute) {
  ASSERT_TRUE(stack && twin && stack->CurrentImageConst() && twin->CurrentImageConst());
  const std::vector<double> a = Layer(*stack->CurrentImageConst());
  const std::vector<double> b = Layer(*twin->CurrentImageConst());
  ASSERT_EQ(a.size(), b.size());
  const double skyA = Median(a), skyB = Median(b);
  EXPECT_NEAR(skyA, skyB, std::max(absolute, 0.01 * skyB)) << "sky";
  double fluxA = 0, fluxB = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    fluxA += std::max(0.0, a[i] - skyA);
    fluxB += std::max(0.0, b[i] - skyB);
  }
  ASSERT_GT(fluxB, 0);
  EXPECT_NEAR(fluxA / fluxB, 1.0, 0.01) << "star flux";
}

inline FileDialogResult Chosen(const std::string &folder, const std::vector<std::string> &names) {
  FileDialogResult r;
  r.folder = folder;
  r.names = names;
  r.filterIndex = 1;
  return r;
}

class RoadFixture : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    FlatOptionRecord() = FlatMasterOptions{};
    DarkOptionRecord() = DarkMasterOptions{};
    RawComputationChoice() = -1;
    InstallRawFileReader(); // as the program does at start
  }

  // A window (v, or a new one) with the frames of the folder listed through "Bilder auswählen"
  // (the first is the master); `note`: a message box that comes with the listing.
  BitmapView *ListFrames(uitest::Prompts &prompts, const std::string &folder,
                         const std::vector<std::string> &names, BitmapView *v = nullptr,
                         const char *note = nullptr) {
    if (!v)
      v = OpenEmpty();
    if (!v)
      return nullptr;
    prompts.AnswerOpenFile(Chosen(folder, names));
    if (note)
      prompts.AnswerMessageBox(IDOK, note);
    v->RunCommand(18125);
    uitest::Pump();
    return v;
  }

  // Ctrl+A: the alignment dialog confirmed, the job run, its log taken.
  static void AlignAll(BitmapView &v) {
    uitest::DialogAnswer answer({DialogStep{"Bilder automatisch ausrichten:", {}, {}, kAmOkId},
                                 DialogStep{"Ausrichtungs-Ergebnis", {}, {}, IDOK}});
    v.RunCommand(18250);
    EXPECT_TRUE(uitest::PumpUntil([&] { return answer.answered == 2; }, kWaitMs));
  }

  // Ctrl+I with kappa 3 and sigma clipping, no sigma export (unclipped: the plain mean): the
  // result window, its job ended; null when none appeared.
  BitmapView *StackSigmaClipped(BitmapView &v, bool clipped = true) {
    std::vector<DialogStep> steps = {
        {"Bilder überlagern:", {{kSoKappaId, "3"}}, {{kSoFirstCheckId + 13, true}}, kSoOkId},
        {"Sigma-Export und Interpolation", {}, {}, IDCANCEL}};
    if (!clipped)
      steps = {{"Bilder überlagern:",
                {},
                {{kSoFirstCheckId + 13, false},
                 {kSoFirstCheckId + 14, false},
                 {kSoFirstCheckId + 16, false}},
                kSoOkId}};
    uitest::DialogAnswer answer(steps);
    v.RunCommand(18252);
    BitmapView *result = NewestOther({&v});
    if (result) {
      EXPECT_TRUE(uitest::PumpUntil([&] { return !result->CurrentStackJob(); }, kWaitMs));
    }
    return result;
  }

  // The image window other than these that appeared last.
  BitmapView *NewestOther(std::initializer_list<BitmapView *> known) {
    BitmapView *found = nullptr;
    for (Window *c : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(c); f && f->Exists() && f->View())
        if (std::find(known.begin(), known.end(), f->View()) == known.end())
          found = f->View();
    return found;
  }

  static std::string HistoryOf(const BitmapView &v) {
    return v.History().text ? v.History().text : "";
  }

  // Whether the stack's description counts all `frames`.
  static bool StackedAll(const BitmapView *v, int frames) {
    const std::string h = v ? HistoryOf(*v) : "";
    const std::string count = " : Stack(" + std::to_string(frames) + ")";
    EXPECT_NE(h.find(count), std::string::npos) << h;
    return h.find(count) != std::string::npos;
  }
};

} // namespace roadtest
