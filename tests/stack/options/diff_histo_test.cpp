// The alignment-deviation histogram: its bins against numpy.histogram over the same values and
// range, and the dialog as the stacking options open it.

#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "imagewin/stacking/diff_histo_dialog.h"
#include "imagewin/view/image_window_fixture.h"
#include "plot/control/diag_control.h"
#include "stack/imagelist/image_list.h"
#include "stack/options/res/diff_histo_resources.h"
#include "stack/options/res/stack_options_resources.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using namespace imagewintest;

// The fixed seed gives the same values on every run with one standard library. The distribution's
// algorithm is left to the library, so tests should not rely on single values.
std::vector<uint16_t> Random(int n, int lo, int hi, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> d(lo, hi);
  std::vector<uint16_t> v(static_cast<size_t>(n));
  for (auto &x : v)
    x = static_cast<uint16_t>(d(gen));
  return v;
}

// numpy's counts for each case with our bin count over [min, max]; empty when python3 with
// numpy is missing.
std::vector<std::vector<double>> NumpyCounts(const std::vector<std::vector<uint16_t>> &cases,
                                             const std::vector<size_t> &bins) {
  // The cases are written out as a small Python script, which numpy bins and whose counts are read
  // back, one line per case.
  const auto dir = std::filesystem::temp_directory_path();
  const std::string script = (dir / "orv_diffhisto.py").string();
  const std::string out = (dir / "orv_diffhisto.txt").string();
  {
    std::ofstream s(script);
    s << "import numpy as np\ncases = [\n";
    for (size_t i = 0; i < cases.size(); ++i) {
      s << " ([";
      // The deviations are stored in steps of 1/256, so the script divides them to work in the
      // same unit as our centres.
      for (uint16_t v : cases[i])
        s << v << "/256.0,";
      s << "], " << bins[i] << "),\n";
    }
    // The range is given as the smallest and largest value, so numpy divides the same span into
    // the same number of equal bins. The block ends after this, which closes the file and flushes
    // it before Python starts.
    s << "]\nwith open('" << out << "', 'w') as f:\n"
      << "  for v, b in cases:\n"
      << "    c, _ = np.histogram(v, bins=b, range=(min(v), max(v)))\n"
      << "    f.write(' '.join(str(int(x)) for x in c) + '\\n')\n";
  }
  // Output left by an earlier run must not be taken for the result of this one.
  std::filesystem::remove(out);
  // Any failure, be it no interpreter, no numpy or an error in the script, gives an empty result,
  // which the caller turns into a skip.
  if (std::system(("/usr/bin/python3 " + script + " 2>/dev/null").c_str()) != 0)
    return {};
  std::vector<std::vector<double>> result;
  std::ifstream f(out);
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    result.emplace_back();
    for (double x; in >> x;)
      result.back().push_back(x);
  }
  return result;
}

// Supplies the window that the dialogs need as their parent, and fills image lists in the form the
// histogram expects.
class DiffHistoTest : public ImageWindowTest {
protected:
  // Entry 0 is the master; the others carry the mismatches, marked.
  static void Fill(ImageList &list, const std::vector<uint16_t> &mismatch) {
    // The master comes first, so mismatch i belongs to entry i + 1.
    list.AppendEntry("/m.fits");
    for (size_t i = 0; i < mismatch.size(); ++i) {
      ImageListEntry &e = list.AppendEntry(("/f" + std::to_string(i) + ".fits").c_str());
      e.mismatch = mismatch[i];
      e.SetMarked(true);
    }
    list.master = 0;
  }
};

} // namespace

// The number of bins and their centres are checked against fixed rules first, so they are tested
// even where numpy is missing; only the counts need the comparison.
TEST(DeviationBins, EqualNumpyHistogram) {
  const std::vector<std::vector<uint16_t>> cases = {
      Random(20, 0, 2000, 1),    // 20 values: 16 bins
      Random(9, 100, 900, 2),    // fewer than 17: one bin per value
      Random(300, 0, 60000, 3),  // many values: trunc((ln 300 / ln 16 - 1) * 12) + 16 = 28
      {512, 513, 514, 513, 512}, // within 3/256: the width grows to 1/256, 2 bins
      {700, 701, 701, 700, 701, 700, 700, 700, 701, 701,
       700, 700, 701, 701, 700, 701, 701, 700, 700, 701}, // 20 values 1/256 apart: one bin
  };
  // In the fourth case 5 values would give 5 bins, but the span is only 2/256 and no bin may be
  // narrower than the step of 1/256, which leaves 2. In the last the span is a single step, so one
  // bin remains.
  const std::vector<size_t> expectBins = {16, 9, 28, 2, 1};
  std::vector<DeviationBins> ours;
  std::vector<size_t> bins;
  for (size_t i = 0; i < cases.size(); ++i) {
    ours.push_back(BinDeviations(cases[i]));
    bins.push_back(ours.back().counts.size());
    EXPECT_EQ(bins.back(), expectBins[i]) << "case " << i;
    // Centres run from c + e/2 to d - e/2.
    const auto [lo, hi] = std::minmax_element(cases[i].begin(), cases[i].end());
    // The width of one bin. In the fourth case it is 2/256 over 2 bins = 1/256, with centres at
    // 512.5/256 and 513.5/256.
    const double e = (*hi - *lo) / 256.0 / double(bins.back());
    EXPECT_NEAR(ours.back().centres.front(), *lo / 256.0 + e / 2, 1e-12) << "case " << i;
    EXPECT_NEAR(ours.back().centres.back(), *hi / 256.0 - e / 2, 1e-12) << "case " << i;
  }
  const auto numpy = NumpyCounts(cases, bins);
  if (numpy.empty())
    GTEST_SKIP() << "python3 with numpy is not available";
  // The loop below indexes both lists by case, so a short output must stop the test here.
  ASSERT_EQ(numpy.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(ours[i].counts, numpy[i]) << "case " << i;
}

// No values, one value, or values that are all equal span no range that could be divided into
// bins.
TEST(DeviationBins, NothingToShowForFewOrEqualValues) {
  EXPECT_TRUE(BinDeviations({}).counts.empty());
  EXPECT_TRUE(BinDeviations({300}).counts.empty());
  EXPECT_TRUE(BinDeviations({300, 300, 300}).counts.empty());
}

// The entries carry 100 to 500; entry 3 is unmarked and entry 1 is the master. After the move the
// list order is 4, 0, 1, 2, 3, and the result keeps that order while leaving out the master.
TEST(DeviationBins, CollectWalksTheBlockInListOrderWithoutTheMaster) {
  ImageList list;
  for (int i = 0; i < 5; ++i) {
    ImageListEntry &e = list.AppendEntry(("/f" + std::to_string(i)).c_str());
    e.mismatch = static_cast<uint16_t>(100 * (i + 1));
    e.SetMarked(i != 3);
  }
  list.master = 1;
  list.MoveInOrder(4, 0); // entry 4 is first in list order
  // The second argument limits the walk to the block, the third takes unmarked entries as well.
  DeviationValues all = CollectDeviations(list, false, true);
  EXPECT_EQ(all.index, (std::vector<int>{4, 0, 2, 3}));
  DeviationValues marked = CollectDeviations(list, false, false);
  EXPECT_EQ(marked.index, (std::vector<int>{4, 0, 2}));
  // The range is given counting from 1, and its master is skipped inside the block too, which
  // leaves entry 2 with 300.
  list.SetRange(3, 4); // positions 2 and 3: entries 1 (the master) and 2
  DeviationValues block = CollectDeviations(list, true, true);
  EXPECT_EQ(block.mismatch, (std::vector<uint16_t>{300}));
}

// Two equal deviations cannot be binned, so the dialog shows a message in place of a diagram. No
// block was set in the list, so the choice for it must be disabled.
TEST_F(DiffHistoTest, DialogShowsTheTextForEqualValuesAndDisablesTheBlockWithoutOne) {
  uitest::Prompts prompts;
  ImageList list;
  Fill(list, {400, 400});
  std::string message;
  bool blockEnabled = true;
  std::string ok;
  {
    // The handler runs while the modal dialog is open. What it reads is copied into the variables
    // outside, since the dialog is gone once the call below returns.
    DialogAnswer answer([&](HDialog &d, int) {
      message = static_cast<DiffHistoDialog &>(d).MessageText();
      blockEnabled = d.GetControl(kDhBlockId)->IsEnabled();
      ok = GetDlgItemText(d, IDOK);
      uitest::Click(d, IDOK);
    });
    // Leaving with OK returns true; the next test leaves with Cancel and gets false.
    EXPECT_TRUE(ShowDeviationHistogram(frame, list));
  }
  EXPECT_EQ(message, "\nDie Abweichungen haben keine darstellbare Verteilung!");
  EXPECT_FALSE(blockEnabled);
  EXPECT_EQ(ok, "&Zurück");
}

// One dialog is driven through both views: first the course of the marked images, then the
// histogram of all images with its integral.
TEST_F(DiffHistoTest, CourseAndHistogramWithIntegralOnASecondAxis) {
  uitest::Prompts prompts;
  ImageList list;
  Fill(list, Random(20, 0, 1000, 7));
  list.Entry(5)->SetMarked(false); // taken only with "Auch nicht-markierte Bilder"
  struct Seen {
    size_t points = 0;
    std::string yTitle, y2Title;
    int curves = 0;
    double barWidth = 0;
  } course, histogram;
  // A failed ASSERT leaves only this lambda, not the test. The handler then goes on to its Cancel
  // click, so the modal dialog still closes.
  const auto look = [](DiffHistoDialog &d, Seen &s) {
    ::Diagram *g = d.Diagram()->Diagrams().Count() ? d.Diagram()->Diagrams().GetAt(0) : nullptr;
    ASSERT_NE(g, nullptr);
    s.curves = g->curveCount;
    Curve *c = g->CheckedCurve(0);
    ASSERT_NE(c, nullptr);
    s.points = c->GetDataArray(0) ? c->GetDataArray(0)->Length() : 0;
    // Stays 0 for a curve drawn without bars, so the width checks below also prove that bars are
    // drawn.
    s.barWidth = c->barsDrawn ? c->barWidth : 0;
    s.yTitle = g->GetAxis(1, 0)->title;
    if (Axis *y2 = g->GetAxis(1, 1))
      s.y2Title = y2->title;
  };
  bool cancelled = false;
  {
    DialogAnswer answer([&](HDialog &h, int) {
      auto &d = static_cast<DiffHistoDialog &>(h);
      // Set without a click, so it is the click on the next line that draws the course with the
      // new state.
      CheckDlgButton(d, kDhUnmarkedId, BST_UNCHECKED);
      uitest::Click(d, kDhCourseId);
      look(d, course);
      uitest::Click(d, kDhHistogramId);
      // Also only set; the click on the unmarked box that follows redraws with both changes.
      CheckDlgButton(d, kDhIntegralId, BST_CHECKED);
      uitest::Click(d, kDhUnmarkedId); // checks it and redraws
      look(d, histogram);
      uitest::Click(d, IDCANCEL);
      cancelled = true;
    });
    EXPECT_FALSE(ShowDeviationHistogram(frame, list));
  }
  // Proves that the handler ran; otherwise the values below would be the defaults of Seen.
  ASSERT_TRUE(cancelled);
  // 20 images without the unmarked entry 5.
  EXPECT_EQ(course.points, 19u);
  EXPECT_EQ(course.yTitle, "Abweichungen");
  EXPECT_EQ(course.curves, 1);
  EXPECT_NEAR(course.barWidth, 0.4 / 19, 1e-12);
  // trunc((ln 20 / ln 16 - 1) * 12) = trunc(0.97) = 0, and 0 + 16 = 16 bins.
  EXPECT_EQ(histogram.points, 16u); // 20 values
  EXPECT_EQ(histogram.yTitle, "Abweichungshistogramm");
  // The bars and the integral, which has its own axis at the right index 1.
  EXPECT_EQ(histogram.curves, 2);
  EXPECT_EQ(histogram.y2Title, "\\c(4)Integral");
  // 0.4 / 16 bins, the same rule as 0.4 / 19 for the course.
  EXPECT_NEAR(histogram.barWidth, 0.025, 1e-12);
}

// Follows the way a user takes: options, histogram, and back to the same options. The list filled
// is the one the view owns, as the command works on that.
TEST_F(DiffHistoTest, TheOptionsButtonOpensItAndZurueckReturns) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(40, 30));
  ASSERT_NE(v, nullptr);
  Fill(*v->List(), {100, 300, 200});
  std::vector<std::string> captions;
  {
    // The one handler answers each dialog as it opens and tells them apart by how many captions it
    // has seen. The caption is stored before the click, because the click opens or closes a
    // dialog. Any dialog from the third on is cancelled, so the command ends.
    DialogAnswer answer([&](HDialog &d, int) {
      captions.push_back(d.GetCaption());
      if (captions.size() == 1)
        uitest::Click(d, kSoHistogramId);
      else if (captions.size() == 2)
        uitest::Click(d, IDOK);
      else
        uitest::Click(d, IDCANCEL);
    });
    v->RunCommand(18252);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{
                          "Bilder überlagern:", "Histogramm der Ausrichtungsabweichungen",
                          "Bilder überlagern:"}));
}

// Makes a picture for viewing and compares nothing, so it runs only when disabled tests are asked
// for.
TEST_F(DiffHistoTest, DISABLED_WritesTheDialogWithAHistogram) {
  uitest::Prompts prompts;
  ImageList list;
  Fill(list, Random(40, 50, 900, 11));
  DialogAnswer answer([&](HDialog &d, int) {
    // Lets pending messages be handled first, so that the dialog is laid out and drawn before it
    // is rendered.
    uitest::Pump(10);
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(d, dc));
    // The environment variable chooses where the picture goes; without it the file lands in the
    // working directory.
    const char *path = std::getenv("ORV_DIFFHISTO_PNG");
    EXPECT_TRUE(dc.SavePng(path ? path : "diffhisto_19360.png"));
    uitest::Click(d, IDCANCEL);
  });
  ShowDeviationHistogram(frame, list);
}
