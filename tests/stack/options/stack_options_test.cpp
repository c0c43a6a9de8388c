// The options of an addition: what dialog 19100 shows and enables for a list and a window, what
// it stores back, the refusals that bring it back, and the dialogs between passes and at the end
// (deviation limits, sigma export, combination).

#include "image/decode/decode_settings.h"
#include "imagewin/view/image_window_fixture.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/stack_job.h"
#include "stack/options/res/stack_options_resources.h"
#include "stack/options/stack_options_dialog.h"
#include "ui/dialog/res/auto_resources.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace {

using namespace imagewintest;

// n entries, the first the master; aligned entries get a shift.
ImageList ListOf(int n, bool aligned = true) {
  // The names only need to differ. The appended entries keep their defaults except for the shift
  // set below.
  ImageList list;
  for (int i = 0; i < n; ++i) {
    list.AppendEntry(("/f" + std::to_string(i) + ".fits").c_str());
    // Entry 0 is left as appended because it becomes the master. With n = 4 the others get 256,
    // 512 and 768, and with aligned false no entry is touched.
    if (aligned && i > 0)
      list.Entry(i)->alignment.dx = 256.0f * static_cast<float>(i);
  }
  list.master = 0;
  return list;
}

// Drives AskStackOptions through scripted dialogs. Tests read `shown` after Ask to learn how often
// the dialog came up, so a refusal that brings it back shows as a count of 2.
class StackOptionsDialogTest : public ImageWindowTest {
protected:
  // Runs the options dialog with one action per dialog shown; unscripted dialogs are cancelled.
  std::optional<uint32_t> Ask(ImageList &list, const StackOptionsWindow &w,
                              std::vector<std::function<void(HDialog &)>> steps,
                              const std::function<bool()> &histogram = nullptr) {
    // Reset on each call, since one test may call Ask several times and compares the count of the
    // last call only.
    shown = 0;
    // The answerer has to stay alive until AskStackOptions returns. n counts the dialogs from 0
    // and picks the step; a dialog beyond the script is cancelled, which ends the loop of a dialog
    // that keeps coming back and leaves the result empty.
    DialogAnswer answer([&](HDialog &d, int n) {
      ++shown;
      if (n < static_cast<int>(steps.size()))
        steps[n](d);
      else
        uitest::Click(d, IDCANCEL);
    });
    return AskStackOptions(frame, list, w, histogram);
  }
  static void Ok(HDialog &d) { uitest::Click(d, kSoOkId); }
  int shown = 0;
};

} // namespace

TEST(StackOptionValues, LoadEnablesByListAndWindow) {
  constexpr uint32_t sub = StackOptSubField, auto16 = StackOptAutoAlign, sign = StackOptSigned,
                     drizzle = StackOptBayerDrizzle, alpha = StackOptAlpha, block = StackOptBlock;
  struct Case {
    const char *what;
    int entries;
    bool alignedFrames;
    StackOptionsWindow w;
    // Bits that must all be enabled and bits that must all be disabled. A bit named in neither
    // mask is not checked, so a row with 0 makes no demand on that side.
    uint32_t enabled, disabled;
  } cases[] = {
      {"plain image, aligned list", 5, true, {}, alpha | block, sub | auto16 | sign | drizzle},
      {"sub-field, unaligned frames", 5, false, {true}, sub | auto16, 0},
      {"decoded raw", 5, true, {false, true, true}, sign, alpha | drizzle},
      {"undecoded raw", 5, true, {false, true, false}, 0, sign | alpha},
      {"Bayer data", 5, true, {false, false, false, true}, drizzle, alpha | sign},
      {"one entry", 1, true, {}, 0, block},
  };
  for (const Case &c : cases) {
    ImageList list = ListOf(c.entries, c.alignedFrames);
    // Set in each case, so that the last check of the loop can tell whether Load took the bit away
    // or left it standing.
    list.StackOptions = StackOptAlpha;
    AutoOptions o;
    StackOptionValues v;
    v.Load(o, list, c.w);
    EXPECT_EQ(o.checkEnable & c.enabled, c.enabled) << c.what;
    EXPECT_EQ(o.checkEnable & c.disabled, 0u) << c.what;
    // Bit 10 is cleared, not only disabled, for raw and Bayer images.
    EXPECT_EQ((o.checkBits & alpha) != 0, (o.checkEnable & alpha) != 0) << c.what;
  }
}

TEST(StackOptionValues, BlockFollowsTheList) {
  // An end of 0 or one past the list gives the whole list: 2..0 and 3..9 of six entries both show
  // 1..6. A start behind the end falls back to 1 while the end stays, so 5..4 shows 1..4.
  struct Case {
    int entries;
    uint32_t first, last;
    int32_t shownFirst, shownLast;
  } cases[] = {{1, 1, 0, 1, 1}, {6, 2, 4, 2, 4}, {6, 2, 0, 1, 6}, {6, 3, 9, 1, 6}, {6, 5, 4, 1, 4}};
  for (const Case &c : cases) {
    ImageList list = ListOf(c.entries);
    list.RangeFirst = c.first;
    list.RangeLast = c.last;
    AutoOptions o;
    StackOptionValues v;
    v.Load(o, list, {});
    EXPECT_EQ(v.first, c.shownFirst) << c.entries << " " << c.first << ".." << c.last;
    EXPECT_EQ(v.last, c.shownLast) << c.entries << " " << c.first << ".." << c.last;
  }
}

TEST(StackOptionValues, ProgramBitsSurviveUnlessTheListWordIsUnset) {
  ImageList onlyMaster = ListOf(3);
  for (int i = 0; i < 3; ++i)
    onlyMaster.Entry(i)->SetMarked(false);
  onlyMaster.active = 1;
  AutoOptions o;
  StackOptionValues v;
  // An unset word: the default (automatic alignment, limited interpolation) is the whole word.
  ProgramStackOptions() = StackOptRejectionMap | StackOptShowFirst;
  // The expected 0x10080 is bits 16 and 7 alone. The two program bits set just above must not show
  // up, because the default replaces the word instead of being joined to it.
  v.Load(o, onlyMaster, {});
  EXPECT_EQ(o.checkBits, 0x10080u);
  // A set word keeps the program's bits 16 to 19 beside the list's 16 bits.
  ProgramStackOptions() = StackOptRejectionMap | StackOptShowFirst | StackOptSigma;
  // StackOptSigma is put in the program's word as a trap: it belongs to the low 16 bits, which
  // come from the list alone once its word is set, so it is missing from the expected bits.
  ImageList other = ListOf(3);
  other.StackOptions = StackOptDeviation;
  v.Load(o, other, {});
  EXPECT_EQ(o.checkBits, StackOptRejectionMap | StackOptShowFirst | StackOptDeviation);
  // The window's flag for negative sums is bit 6 both ways.
  uint16_t flags = DsOptKeepNegative;
  StackOptionsWindow w;
  // Load reads the flag through this pointer and Store writes it back, so the variable has to
  // outlive both calls.
  w.keepNegative = &flags;
  v.Load(o, other, w);
  EXPECT_TRUE(o.checkBits & StackOptSigned);
  o.checkBits &= ~StackOptSigned;
  v.Store(other, o, w);
  EXPECT_EQ(flags, 0);
  // The program's bits were still in checkBits when Store ran, yet the list's word receives none
  // of them.
  EXPECT_EQ(other.StackOptions, StackOptDeviation);
}

TEST(StackOptionValues, StoreConvertsUnitsAndHoldsTheUpperLimitToSixteenBits) {
  ImageList list = ListOf(4);
  AutoOptions o;
  StackOptionValues v;
  v.Load(o, list, {});
  // What a fresh list shows. These values are in the units the user types, while the list holds
  // scaled integers.
  EXPECT_DOUBLE_EQ(v.backgroundIntensity, 2.0);
  EXPECT_DOUBLE_EQ(v.kappa, 3.0);
  EXPECT_DOUBLE_EQ(v.upper, 10.0);
  EXPECT_DOUBLE_EQ(v.lower, -100.0);
  v.backgroundDeviation = 255.99; // 65533.44 truncates
  // The background limits and the zero offset are stored in 1/256 steps. 1/512 becomes 0.5 and
  // truncates to 0, while the offset of 1.5 becomes 384.
  v.backgroundIntensity = 1.0 / 512;
  v.zeroOffset = 1.5;
  v.kappa = 2.496; // rounds up from 0.501 on
  // Kappa and the deviation limits are stored in hundredths: 2.496 gives 249.6 and rounds to 250,
  // 300 gives 30000, which still fits 16 bits, and the lower limit of -0.01 is stored without its
  // sign as 1.
  v.upper = 300;
  v.lower = -0.01;
  v.first = 2;
  v.last = 3;
  o.radioIndex = 5;
  v.Store(list, o, {});
  EXPECT_EQ(list.Dark_Difference_Limit, 65533);
  EXPECT_EQ(list.Dark_Intensity_Limit, 0);
  EXPECT_EQ(list.ZeroOffset, 384);
  EXPECT_EQ(list.clipKappa, 250);
  EXPECT_EQ(list.clipUpper, 30000);
  EXPECT_EQ(list.VarianceClipLow, 1);
  EXPECT_EQ(list.RangeFirst, 2u);
  EXPECT_EQ(list.RangeLast, 3u);
  EXPECT_EQ(list.StackScaling, 5);

  // The upper limit keeps its sign, so -99 becomes -9900. 327.67 gives 32767, the largest signed
  // 16-bit value; 327.68 would give 32768 and is held at 32767 instead of wrapping to a negative
  // number.
  struct Case {
    double percent;
    int16_t stored;
  } upper[] = {{10, 1000}, {-99, -9900}, {327.67, 32767}, {327.68, 32767}, {500, 32767}};
  for (const Case &c : upper)
    EXPECT_EQ(StoredUpperDeviation(c.percent), c.stored) << c.percent;
  // The lower limit is stored as a positive amount below the mean, so -100 becomes 10000 and a
  // negative zero gives plain 0.
  EXPECT_EQ(StoredLowerDeviation(-100), 10000);
  EXPECT_EQ(StoredLowerDeviation(-0.0), 0);
}

TEST_F(StackOptionsDialogTest, RefusedCombinationsShowTheirTextsAndTheDialogAgain) {
  uitest::Prompts prompts;
  ImageList list = ListOf(4);
  list.StackOptions =
      StackOptSigma | StackOptDeviation | StackOptMasterTemplate | StackOptCombineMaster;
  // A single answer is queued because all refusals of one OK are gathered in one message box. The
  // dialog then returns and Ask cancels it, hence two dialogs and no result.
  prompts.AnswerMessageBox(IDOK);
  EXPECT_FALSE(Ask(list, {}, {Ok}));
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Ungültige Option oder Kombination von Optionen:");
  const std::string &text = prompts.Records()[0].text;
  // The ordered comparison below also proves that all three texts were found: npos is the largest
  // size_t, so a missing first or second text could not be smaller than the next one.
  const size_t a = text.find("als Vorlage und zur Kombination");
  const size_t b = text.find("für die gewichtete Addition und die Bildkombination nicht");
  const size_t c = text.find("'Sigma-Clipping' und 'Abweichung vom Mittel begrenzen' sind nicht");
  EXPECT_TRUE(a < b && b < c && c != std::string::npos) << text;
  // The refused values stay in the list.
  EXPECT_EQ(list.StackOptions & (StackOptSigma | StackOptDeviation),
            StackOptSigma | StackOptDeviation);
}

TEST_F(StackOptionsDialogTest, BayerDrizzleIsRefusedWithAReduction) {
  StackOptionsWindow bayer;
  bayer.bayer = true;
  for (int16_t scale : {4, 5, 6, 0, 1}) {
    // Created anew for each scale, so that a message box expected for one case cannot serve
    // another.
    uitest::Prompts prompts;
    ImageList list = ListOf(4);
    list.StackOptions = StackOptBayerDrizzle;
    list.StackScaling = scale;
    // The bound lies a little above one half, so a factor of exactly 0.5 counts as a reduction
    // whatever its rounding. Factors above the bound must pass without a message box.
    const bool refused = StackScaleFactor(scale) <= 0.51;
    if (refused)
      prompts.AnswerMessageBox(IDOK, "'Bayer-Drizzle' und Verkleinerung sind nicht kombinierbar!");
    const auto word = Ask(list, bayer, {Ok});
    EXPECT_EQ(word.has_value(), !refused) << scale;
    if (word) {
      EXPECT_EQ(*word, StackOptBayerDrizzle) << scale;
    }
  }
}

TEST_F(StackOptionsDialogTest, OkReturnsTheWordWithTypedValuesAndOnlyChoosableProgramBits) {
  uitest::Prompts prompts;
  ImageList list = ListOf(4); // all aligned: bit 16 cannot be chosen
  list.StackOptions = StackOptSubField | StackOptSigma;
  // Of these two program bits only the rejection map may come back: with each frame aligned,
  // automatic alignment cannot be chosen and drops out of the returned word.
  ProgramStackOptions() = StackOptAutoAlign | StackOptRejectionMap;
  const auto word = Ask(list, {}, {[](HDialog &d) {
                          uitest::Type(d, kSoKappaId, "2.5");
                          // The first 1 steps from the group's id to its first button, the second
                          // picks the button with index 1, which is the value StackScaling is
                          // expected to hold.
                          uitest::Click(d, kSoScaleGroupId + 1 + 1); // 2x
                          Ok(d);
                        }});
  ASSERT_TRUE(word);
  // Bit 0 cannot be chosen without a sub-field: it leaves the word and the list.
  EXPECT_EQ(*word, StackOptSigma | StackOptRejectionMap);
  // The returned word joins the list's and the program's bits, but the list keeps only its own, so
  // the rejection map is absent here.
  EXPECT_EQ(list.StackOptions, StackOptSigma);
  EXPECT_EQ(list.clipKappa, 250);
  EXPECT_EQ(list.StackScaling, 1);
}

TEST_F(StackOptionsDialogTest, CancelStoresNothingAndTheHistogramButtonReturnsToTheDialog) {
  uitest::Prompts prompts;
  ImageList list = ListOf(4);
  list.StackOptions = 0x80;
  EXPECT_FALSE(Ask(list, {}, {[](HDialog &d) {
                     uitest::Type(d, kSoKappaId, "7");
                     uitest::Click(d, IDCANCEL);
                   }}));
  // Still the default kappa of 3.0 in hundredths; the typed 7 was dropped with the dialog.
  EXPECT_EQ(list.clipKappa, 300);
  int histograms = 0;
  int kappaSeen = 0;
  // The histogram button closes the first dialog, its values are stored, the callback runs, and
  // the dialog comes up a second time, where Ask cancels it. That gives one histogram, two dialogs
  // and a stored kappa of 700.
  EXPECT_FALSE(Ask(
      list, {},
      {[](HDialog &d) {
        uitest::Type(d, kSoKappaId, "7");
        uitest::Click(d, kSoHistogramId);
      }},
      [&] {
        ++histograms;
        kappaSeen = list.clipKappa; // stored before the histogram
        return true;
      }));
  EXPECT_EQ(histograms, 1);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(kappaSeen, 700);
  // Without a histogram to show the button cannot be pressed.
  bool enabled = true;
  // No callback is passed here, so the std::function is empty and the button must be grey.
  // `enabled` starts as true, so the check fails if the handler never ran.
  EXPECT_FALSE(Ask(list, {}, {[&](HDialog &d) {
                     enabled = d.GetControl(kSoHistogramId)->IsEnabled();
                     uitest::Click(d, IDCANCEL);
                   }}));
  EXPECT_FALSE(enabled);
}

TEST_F(StackOptionsDialogTest, DeviationLimitsStoreClampedAndTakeTheJobFlags) {
  uitest::Prompts prompts;
  ImageList list = ListOf(3);
  // Bits of the job that the dialog does not ask about. They must still be there after OK, when
  // bit 0 for iterating has joined them.
  int32_t flags = 0x2 | 0x10;
  int button = -1;
  {
    DialogAnswer answer([](HDialog &d, int) {
      uitest::Type(d, kDlUpperId, "500");
      uitest::Type(d, kDlLowerId, "-12.5");
      uitest::Click(d, kDlIterateId);
      uitest::Click(d, kDlOkId);
    });
    button = AskDeviationLimits(frame, list, flags, false);
  }
  EXPECT_EQ(button, DeviationOk);
  // The typed 500 exceeds what the stored field can hold and is capped, while -12.5 is kept as
  // 1250.
  EXPECT_EQ(list.clipUpper, kMaxUpperDeviation);
  EXPECT_EQ(list.VarianceClipLow, 1250);
  EXPECT_EQ(flags, 0x1 | 0x2 | 0x10);
  // After a skipped pass nothing can be shown; Cancel keeps flags and limits.
  bool showEnabled = true;
  {
    // The click on the iterate box would change bit 0 if it were stored; Cancel must discard it,
    // so the flags stay as the first dialog left them.
    DialogAnswer answer([&](HDialog &d, int) {
      showEnabled = d.GetControl(kDlShowId)->IsEnabled();
      uitest::Click(d, kDlIterateId);
      uitest::Click(d, IDCANCEL);
    });
    button = AskDeviationLimits(frame, list, flags, true);
  }
  EXPECT_EQ(button, DeviationCancelled);
  EXPECT_FALSE(showEnabled);
  EXPECT_EQ(flags, 0x1 | 0x2 | 0x10);
  EXPECT_EQ(list.clipUpper, kMaxUpperDeviation);
}

TEST_F(StackOptionsDialogTest, CombinationAutoWeightAndLimitOrder) {
  uitest::Prompts prompts;
  ImageList list = ListOf(3);
  double measuredLow = 0;
  // Reads the lower limit from the list it is handed. Seeing 20 there proves that the typed limit
  // was stored before the measurement began.
  const auto measure = [&](const ImageList &l) {
    measuredLow = l.MixLimitLow / 256.0;
    return 7.25;
  };
  bool test = true;
  std::vector<double> weights;
  prompts.AnswerMessageBox(IDOK, "Die Obergrenze muss über der Untergrenze liegen!");
  // The dialog comes three times: Auto measures and returns to it, OK with an upper limit of 20
  // equal to the lower one is refused, and OK with 100 is accepted. Equal limits are refused
  // because the upper one has to be strictly greater.
  DialogAnswer answer([&](HDialog &d, int n) {
    if (n == 0) {
      uitest::Type(d, kCoLowId, "20");
      uitest::Click(d, kCoAutoId);
    } else if (n == 1) {
      weights.push_back(std::stod(d.GetControl(kCoWeightId)->GetCaption()));
      uitest::Type(d, kCoHighId, "20");
      uitest::Click(d, kCoTestImageId);
      uitest::Click(d, kCoOkId);
    } else {
      uitest::Type(d, kCoHighId, "100");
      uitest::Click(d, kCoOkId);
    }
  });
  EXPECT_TRUE(AskCombination(frame, list, test, measure));
  EXPECT_EQ(answer.answered, 3);
  EXPECT_DOUBLE_EQ(measuredLow, 20.0);
  EXPECT_DOUBLE_EQ(list.MixWeight, 7.25);
  ASSERT_EQ(weights.size(), 1u);
  EXPECT_DOUBLE_EQ(weights[0], 7.25); // shown again after the measurement
  // The mix limits are kept in 1/256 steps, so 20 is stored as 5120 and 100 as 25600.
  EXPECT_EQ(list.MixLimitLow, 20 * 256);
  EXPECT_EQ(list.MixLimitHigh, 100 * 256);
  EXPECT_TRUE(test);
}

TEST_F(StackOptionsDialogTest, SigmaExportRowsStoreOnlyWhenConfirmed) {
  uitest::Prompts prompts;
  SigmaExportSettings s;
  s.threshold = 3;
  {
    DialogAnswer answer([](HDialog &d, int) {
      uitest::Type(d, 1222, "2");
      uitest::Click(d, 1234); // interpolate
      uitest::Type(d, 1225, "4.5");
      uitest::Click(d, IDOK);
    });
    EXPECT_TRUE(AskSigmaExport(frame, s));
  }
  EXPECT_DOUBLE_EQ(s.exportScale, 2);
  EXPECT_TRUE(s.interpolate);
  EXPECT_DOUBLE_EQ(s.threshold, 4.5);
  EXPECT_FALSE(s.showSigma);
  {
    // The settings confirmed above are passed in again, so a threshold of 4.5 afterwards shows
    // that Cancel left them untouched by the typed 9.
    DialogAnswer answer([](HDialog &d, int) {
      uitest::Type(d, 1225, "9");
      uitest::Click(d, IDCANCEL);
    });
    EXPECT_FALSE(AskSigmaExport(frame, s));
  }
  EXPECT_DOUBLE_EQ(s.threshold, 4.5);
  EXPECT_DOUBLE_EQ(ProgramSigmaExport(0).threshold, 0.01);
}

TEST_F(StackOptionsDialogTest, SigmaExportLabelsFitOnOneLine) {
  uitest::Prompts prompts;
  SigmaExportSettings s;
  int measured = 0;
  DialogAnswer answer([&](HDialog &d, int) {
    // Nothing is drawn into it; the small context only serves to measure text.
    MemoryDC dc({8, 8});
    for (int i = 0; i < 7; ++i)
      for (int id : {kAutoLabelId + i, kAutoCheckId + i}) {
        Window *c = d.GetControl(id);
        // Not each row has both a label and a check box on show, so absent and hidden controls are
        // passed over.
        if (!c || !c->IsVisible())
          continue;
        std::string text = GetDlgItemText(d, id);
        // The ampersand marks the shortcut letter and takes no room on screen; left in, it would
        // make the text measure too wide.
        std::erase(text, '&');
        // Has to come before the measuring, since the extent depends on the selected font and the
        // control's own is the one that counts.
        dc.SelectFont(c->GetShownFont());
        // A check box gives its box and gap about a character height.
        const int box = id >= kAutoCheckId ? dc.GetTextExtent("M").cy + 6 : 0;
        EXPECT_LE(dc.GetTextExtent(text).cx + box, c->GetClientRect().Width()) << text;
        ++measured;
      }
    uitest::Click(d, IDCANCEL);
  });
  AskSigmaExport(frame, s);
  // Guards the loop itself: if no control were found, the width checks would pass without having
  // measured anything.
  EXPECT_EQ(measured, 7);
}

TEST_F(StackOptionsDialogTest, CombinationKeepsTheTypedRatioWhenNothingWasMeasured) {
  uitest::Prompts prompts;
  ImageList list = ListOf(3);
  bool test = false;
  DialogAnswer answer([](HDialog &d, int n) {
    if (n == 0)
      uitest::Type(d, kCoWeightId, "2.5");
    uitest::Click(d, n == 0 ? kCoAutoId : kCoOkId);
  });
  // NaN stands for "nothing measured". The 2.5 typed before Auto must survive it, and the OK in
  // the second dialog then stores it.
  EXPECT_TRUE(AskCombination(frame, list, test, [](const ImageList &) { return std::nan(""); }));
  EXPECT_DOUBLE_EQ(list.MixWeight, 2.5);
}
