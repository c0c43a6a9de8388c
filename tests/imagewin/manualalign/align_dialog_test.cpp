/*
 * Drives the manual alignment dialog the way a user would, by sending it window messages, and
 * checks its texts, the image list and the settings afterwards. StarFrame draws the same stars for
 * each frame at a chosen offset, ListWindow writes such frames as PNG files and loads them as a
 * list with the master at index 0, and Open puts a modeless dialog on that list. Because the
 * offsets are known in advance, the expected shifts can be written as literals. Runs advance only
 * while messages are pumped, and answers to modal boxes have to be registered before the command
 * that raises them.
 */
#include "align/autoalign/res/auto_match_resources.h"
#include "image/files/image_writers.h"
#include "imagewin/align/auto_match_dialog.h"
#include "imagewin/manualalign/align_dialog.h"
#include "imagewin/manualalign/picture_window.h"
#include "imagewin/manualalign/res/align_dialog_resources.h"
#include "imagewin/qim/edit_state_record.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/controls/button.h"
#include "platform/controls/static_control.h"
#include "platform/mouse.h"

#include "base/datafile/support/temp_dir.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

using namespace imagewintest;

// The literal boxes in the tests are placed relative to this size, so changing it alters which of
// them count as outside in AlignSubFieldCheck.
constexpr int kW = 160, kH = 120;

// A star field seen with the frame shifted by (dx, dy) pixels: the stars sit dx, dy further.
// Each frame has noise of its own, as real frames do (identical crops would compare as 100).
struct Star {
  double x, y, peak;
};

// The field every frame shows.
std::vector<Star> FieldStars() {
  // The fixed seed makes each call return the same 70 stars. StarFrame relies on that for matching
  // frames, and the polynomial test relies on it to place its boxes on stars that are really in
  // the images. The braces evaluate x, y and peak left to right, so the draw order is fixed too.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> px(0, kW), py(0, kH), pk(20000, 50000);
  std::vector<Star> stars;
  for (int i = 0; i < 70; ++i)
    stars.push_back({px(rng), py(rng), pk(rng)});
  return stars;
}

// The sky level is 2000 and sigma 150 is small against peaks of 20000 to 50000. A caller can pass
// a much larger sigma to get a frame that is in the right place but matches badly.
Arry StarFrame(double dx, double dy, unsigned noiseSeed, double sigma = 150) {
  std::mt19937 noiseRng(noiseSeed);
  std::normal_distribution<double> noise(0, sigma);
  const std::vector<Star> stars = FieldStars();
  Arry a;
  CreateRGB16Image(a, kW, kH);
  Arr2DIter it;
  it.Init(&a);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      double v = 2000 + noise(noiseRng);
      for (const Star &s : stars) {
        // Subtracting the offset moves the star forward: with dx = 3 a star at x = 50 has its peak
        // at pixel 53.
        const double ex = x - dx - s.x, ey = y - dy - s.y;
        // Stars ten or more pixels away are skipped for speed. At that distance the Gaussian is
        // exp(-100 / 4.5), about 2e-10, so even the brightest star would add far less than one
        // count.
        const double d2 = ex * ex + ey * ey;
        if (d2 < 100)
          v += s.peak * std::exp(-d2 / (2 * 1.5 * 1.5));
      }
      // The clamp has to come before the cast, because converting a double outside the range of
      // uint16_t is undefined. Values below 0 do occur with sigma 6000 around a level of 2000, and
      // overlapping stars can exceed 65535.
      dRGB16::Grey(static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0))).Store(it.Seek(x, y));
    }
  return a;
}

// Takes a start and a size per axis, not two corners. The sizes become unsigned, so a negative
// width would turn into a huge one.
SubField Box(int x, int y, int w, int h) {
  SubField s;
  s.axis[0] = {x, static_cast<uint32_t>(w), 1};
  s.axis[1] = {y, static_cast<uint32_t>(h), 1};
  return s;
}

// Owns what the dialog works on while it is open. The dialog writes to result after its
// construction, so result has to outlive it; the tests keep their dialogs as locals, which are
// destroyed before the fixture's members.
class AlignDialogTest : public ImageWindowTest {
protected:
  // A list window: the master and frames shifted by the given whole pixels.
  BitmapView *ListWindow(const std::vector<std::pair<int, int>> &shifts) {
    std::filesystem::create_directories(dir.path);
    BitmapView *v = OpenEmpty();
    if (!v)
      return nullptr;
    v->SetViewFlags(kViewFitWindow, true);
    PlainSettings(v->OwnSettings());
    int n = 0;
    for (auto [dx, dy] : shifts) {
      // n is raised here, before it serves as the noise seed below: f0.png gets seed 1, f1.png
      // seed 2 and so on, so no two frames of a list share their noise. The names restart at
      // f0.png on each call, so a second list in the same test overwrites the files of the first.
      const std::string path = (dir.path / ("f" + std::to_string(n++) + ".png")).string();
      EXPECT_EQ(
          WritePng(path.c_str(), StarFrame(dx, dy, static_cast<unsigned>(n)), true, false, false),
          nullptr);
      v->List()->AppendEntry(path.c_str());
    }
    // Started only after all entries are appended. Open needs the image this leaves current in the
    // window, because it takes that as the master.
    v->StartList();
    uitest::Pump();
    return v;
  }

  // The dialog modeless on a window's list, with sub-field 1 (and 2).
  std::unique_ptr<AlignDialog> Open(BitmapView &v, int fields = 1,
                                    SubField first = Box(40, 30, 48, 48)) {
    AlignDialogSetup setup;
    setup.fields[0] = first;
    setup.fields[1] = Box(100, 50, 40, 40);
    setup.count = fields;
    // Comes before the settings are read, so that the levels chosen below are the last ones
    // written.
    v.InitManualLevels();
    // Starts from the window's present settings and overrides only some fields. A test can
    // therefore set limit and stopAbove before calling Open and find them in the dialog, as the
    // limit run test does.
    ManualAlignSettings s = v.ManualSettings();
    s.level[0] = s.level[1] = s.level[2] = 1;
    s.searchRadius = 4;
    s.searchCount = 3;
    s.method = ManualAlignSettings::MethodQuadratic;
    s.flags |= ManualAlignSettings::FlagAutoAdjust | ManualAlignSettings::FlagFromStored;
    v.SetManualSettings(s);
    // The master has to be filled before the dialog is constructed with it.
    master.Assign(*v.CurrentImage(), Arry::CopyShare);
    auto d = std::make_unique<AlignDialog>(v, result, master, *v.List(), v.ActiveSettings(), setup);
    // An EXPECT and not an ASSERT, because ASSERT macros return without a value and cannot be used
    // in a function that returns a pointer.
    EXPECT_TRUE(d->Create());
    uitest::Pump();
    return d;
  }

  // A missing control gives an empty string, so the comparison in the test fails instead of
  // dereferencing null.
  static std::string Text(AlignDialog &d, int id) {
    Window *w = d.GetControl(id);
    return w ? w->GetCaption() : std::string();
  }

  TempDir dir;
  Arry master;
  // Starts at a value that no test expects, so the 2 checked after a change of master must have
  // come from the dialog.
  int result = -1;
};

TEST(AlignSubFieldCheck, MessagesJoinTheOutsideCases) {
  struct Case {
    const char *what;
    SubField one, two;
    bool twoDefined;
    const char *text;
    bool information;
  } cases[] = {
      {"1 partly, 2 wholly outside", Box(150, 10, 20, 20), Box(170, 10, 20, 20), true,
       "Achtung: Ausschnitt 1 + 2 liegen ganz oder teilweise außerhalb des Masters!", true},
      {"only 2 partly", Box(10, 10, 20, 20), Box(150, 10, 20, 20), true,
       "Achtung: Ausschnitt 2 liegt teilweise außerhalb des Masters!", false},
      {"1 wholly below", Box(10, 130, 20, 20), Box(0, 0, 1, 1), false,
       "Achtung: Ausschnitt 1 liegt außerhalb des Masters!", true},
      {"1 reaches below the bottom edge", Box(10, 110, 20, 20), Box(0, 0, 1, 1), false,
       "Achtung: Ausschnitt 1 liegt teilweise außerhalb des Masters!", false},
      {"both inside", Box(10, 10, 20, 20), Box(40, 40, 20, 20), true, "", false},
  };
  // The master is 160 x 120. A box from 150 with width 20 ends at 170 and crosses the right edge,
  // so it is partly outside; one starting at 170 is wholly outside. Downwards, 110 + 20 = 130
  // crosses the edge at 120, while a start at 130 lies wholly below it. The flag is expected to be
  // true as soon as one box is wholly outside.
  for (const Case &c : cases) {
    // An undefined second sub-field is passed as a default check, which must add nothing to the
    // message. Its box in the table is only a filler.
    SubFieldCheck check[2] = {CheckSubField(&c.one, kW, kH),
                              c.twoDefined ? CheckSubField(&c.two, kW, kH) : SubFieldCheck{}};
    // Preset to the opposite of the expected value, so the test fails if the function leaves the
    // flag unwritten, also when the message is empty.
    bool information = !c.information;
    EXPECT_EQ(c.text, SubFieldOutsideMessage(check, information)) << c.what;
    EXPECT_EQ(c.information, information) << c.what;
  }
}

TEST_F(AlignDialogTest, SearchesEachShownImageAndAcceptsWithEnter) {
  BitmapView *v = ListWindow({{0, 0}, {3, -2}, {4, -1}});
  ASSERT_TRUE(v);
  auto d = Open(*v);
  // Entry 0 is the master and is skipped, so the first image shown is index 1. The caption counts
  // from one and includes the master, hence 2/3.
  ASSERT_EQ(1, d->Position());
  EXPECT_EQ("Ausrichten (2/3) - f1.png", d->GetCaption());
  EXPECT_TRUE(d->Adjusted());
  // The automatic search found the shift: shown as minus the stars' displacement.
  EXPECT_EQ("-3  2", d->ShiftText());
  EXPECT_EQ("-3  2", Text(*d, kAlShiftText));
  // Accepting does three things that are checked below: it stores the alignment, marks the entry
  // and moves on to the next image.
  d->SendMessage(WM_COMMAND, IDOK, 0);
  const ImageListEntry &e1 = *v->List()->Entry(1);
  EXPECT_TRUE(e1.IsMarked());
  // Stored shifts are in 1/256 pixel and have the sign of the stars' displacement, opposite to the
  // text: "-3  2" is stored as 768 and -512.
  EXPECT_FLOAT_EQ(3 * 256, e1.alignment.dx);
  EXPECT_FLOAT_EQ(-2 * 256, e1.alignment.dy);
  EXPECT_LT(e1.mismatch, 256);
  EXPECT_EQ(2, d->Position());
  EXPECT_EQ("-4  1", d->ShiftText());
  // Discarding stores the result unmarked; there is no further image.
  d->SendMessage(WM_COMMAND, kAlDiscard, 0);
  EXPECT_FALSE(v->List()->Entry(2)->IsMarked());
  EXPECT_FLOAT_EQ(4 * 256, v->List()->Entry(2)->alignment.dx);
  // Esc closes without the end prompt and remembers where to resume.
  uitest::Prompts prompts;
  d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  // The remembered index is one below the image that was shown: 1 for position 2 here, and 0 for
  // position 1 in the test of the command.
  EXPECT_EQ(1, v->List()->spareIndex);
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(AlignDialogTest, ArrowsAndKeysMoveTheFirstSubField) {
  BitmapView *v = ListWindow({{0, 0}, {2, 1}});
  ASSERT_TRUE(v);
  auto d = Open(*v);
  ASSERT_EQ(1, d->Position());
  ASSERT_EQ("-2  -1", d->ShiftText());
  struct Case {
    int command;
    const char *shift;
  } cases[] = {{kAlRight, "-1  -1"}, {kAlUp, "-1  0"},        {kAlLeft, "-2  0"},
               {kAlDown, "-2  -1"},  {kAlCtrlRight, "8  -1"}, {kAlCtrlLeft, "-2  -1"}};
  // The cases build on each other, so their order matters. From "-2  -1" the four plain arrows
  // each move by one pixel and return to the start; the Ctrl steps then move by ten, from -2 to 8
  // and back.
  for (const Case &c : cases) {
    d->SendMessage(WM_COMMAND, static_cast<WParam>(c.command), 0);
    EXPECT_EQ(c.shift, d->ShiftText()) << c.command;
  }
  // One sub-field: the second pad is hidden and its text never written.
  EXPECT_FALSE(d->GetControl(kAlRotationText)->IsVisibleItself());
  EXPECT_EQ("...", Text(*d, kAlRotationText));
  // At half-pixel resolution an arrow moves half a pixel.
  CheckDlgButton(*d, 19481, BST_CHECKED);
  d->SendMessage(WM_COMMAND, MakeWParam(kAlResolutionGroup, 1), 0);
  d->SendMessage(WM_COMMAND, kAlRight, 0);
  // Half a pixel right of -2 is -1.5, which is written as -1'4; the digit after the quote is not a
  // decimal place.
  EXPECT_EQ("-1'4  -1", d->ShiftText());
  d->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

TEST_F(AlignDialogTest, LimitRunMarksTheGoodImagesAndStopsAboveTheStopValue) {
  // Frames 1, 2 and 4 match well; frame 3 is very noisy (a poor match at the right place).
  BitmapView *v = ListWindow({{0, 0}, {1, 0}, {0, 1}, {0, 0}, {2, 2}});
  ASSERT_TRUE(v);
  // Overwrites the file of frame 3 before a dialog opens on it. The list entry stays the same;
  // only the pixels behind its name change.
  ASSERT_EQ(
      WritePng(v->List()->Entry(3)->name.c_str(), StarFrame(0, 0, 9, 6000), true, false, false),
      nullptr);
  // The limit decides which images are marked, the stop value whether the run goes on past a bad
  // one. With 0 the run halts at the noisy frame 3 and never reaches 4; with 999 it leaves frame 3
  // unmarked, continues and marks frame 4.
  struct Case {
    uint16_t stopAbove;
    int lastPosition;
    bool fourthMarked;
  } cases[] = {{0, 3, false}, {999, 4, true}};
  for (const Case &c : cases) {
    // Both the marks and the resume position survive in the list from the case before. Without
    // this reset the second case would start further on and could pass on old marks.
    for (int i = 1; i < 5; ++i)
      v->List()->Entry(i)->SetMarked(false);
    v->List()->spareIndex = -1;
    ManualAlignSettings s = v->ManualSettings();
    s.stopAbove = c.stopAbove;
    s.limit = 2; // good frames compare near 1, the noisy one far above
    v->SetManualSettings(s);
    auto d = Open(*v);
    ASSERT_EQ(1, d->Position());
    d->SendMessage(WM_COMMAND, kAlLimitRun, 0);
    // The run proceeds through the message loop, so it needs pumping; RunMode is 0 once it has
    // ended. The timeout turns a run that never ends into a failure instead of a hang.
    ASSERT_TRUE(uitest::PumpUntil([&] { return d->RunMode() == 0; }, 5000));
    EXPECT_TRUE(v->List()->Entry(1)->IsMarked()) << c.stopAbove;
    EXPECT_TRUE(v->List()->Entry(2)->IsMarked()) << c.stopAbove;
    EXPECT_FALSE(v->List()->Entry(3)->IsMarked()) << c.stopAbove;
    EXPECT_EQ(c.fourthMarked, v->List()->Entry(4)->IsMarked()) << c.stopAbove;
    EXPECT_EQ(c.lastPosition, d->Position()) << c.stopAbove;
    EXPECT_EQ("     ... bis &Limit:", Text(*d, kAlLimitRun));
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  }
}

TEST_F(AlignDialogTest, MosaicDataStepsTwoPixelsWithoutResolutionChoice) {
  BitmapView *v = ListWindow({{0, 0}, {2, 0}});
  ASSERT_TRUE(v);
  // Changed before Open, because the dialog is constructed with the window's active settings.
  v->OwnSettings().decodeMode |= DsModeBayer;
  v->OwnSettings().options &= static_cast<uint16_t>(~DsOptModeFlag20);
  auto d = Open(*v);
  // 512 is two pixels in units of 1/256. A Bayer pattern repeats every two pixels, so only such
  // steps compare samples of the same colour.
  EXPECT_EQ(512, d->Views().ResolutionStep());
  for (int id : {19480, 19481, 19482, 19483, kAlInterpRadius})
    EXPECT_FALSE(d->GetControl(id)->IsEnabled()) << id;
  const int32_t x0 = d->Views().View(0).posX;
  d->SendMessage(WM_COMMAND, kAlRight, 0);
  // Moving the picture to the right means that the view reads further left in the image, so posX
  // goes down.
  EXPECT_EQ(x0 - 512, d->Views().View(0).posX);
  d->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

TEST_F(AlignDialogTest, LimitRunFromZeroTakesTheCurrentMatch) {
  BitmapView *v = ListWindow({{0, 0}, {1, 0}});
  ASSERT_TRUE(v);
  auto d = Open(*v);
  // Read before the run, since this is the match that the run should adopt as its limit.
  const double t = d->Views().TotalMatch();
  ASSERT_EQ(0, d->Settings().limit);
  d->SendMessage(WM_COMMAND, kAlLimitRun, 0);
  ASSERT_TRUE(uitest::PumpUntil([&] { return d->RunMode() == 0; }, 5000));
  EXPECT_EQ(t, d->Settings().limit);
  EXPECT_EQ(t, v->ManualSettings().limit);
  // The image's own match has become the limit, and it is still marked: a match equal to the limit
  // counts as good.
  EXPECT_TRUE(v->List()->Entry(1)->IsMarked());
  d->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

TEST_F(AlignDialogTest, StarFieldMatchGoesThroughTheWindowsAlignmentSettings) {
  BitmapView *v = ListWindow({{0, 0}, {3, -2}});
  ASSERT_TRUE(v);
  v->AutoAlignSettings().detect.threshold = 2;
  v->AutoAlignSettings().detect.minDistance = 1;
  auto d = Open(*v);
  uitest::Prompts prompts;
  // One scripted reaction per expected settings dialog, picked by the number already shown. A
  // dialog beyond the script is cancelled so that the test cannot hang in it, and the count in
  // shown then exposes it.
  std::vector<std::function<void(HDialog &)>> steps;
  size_t shown = 0;
  DialogAnswer answer([&](HDialog &dialog, int) {
    // The handler may be called for other dialogs as well; these are neither answered nor counted.
    if (!dynamic_cast<AutoMatchDialog *>(&dialog))
      return;
    if (shown < steps.size())
      steps[shown](dialog);
    else
      uitest::Click(dialog, IDCANCEL);
    ++shown;
  });
  const auto ok = [](HDialog &dialog) { uitest::Click(dialog, kAmOkId); };
  // The master has no stars yet: the window's dialog analyses it first. The match then brings
  // the view from the wrong place to the stars.
  steps = {ok};
  // Moves the view ten pixels away, from "-3  2" to "7  2". That is beyond the search radius of 4
  // set in Open, so the return to "-3  2" has to come from the star match.
  d->SendMessage(WM_COMMAND, kAlCtrlRight, 0);
  d->SendMessage(WM_COMMAND, kAlStarMatch, 0);
  ASSERT_TRUE(prompts.Records().empty()) << prompts.Records().back().text;
  EXPECT_EQ(1u, shown);
  EXPECT_GT(v->MasterStars().Count(), 10);
  EXPECT_GE(v->List()->Entry(1)->alignment.transform.N_ok, 2);
  EXPECT_EQ("-3  2", d->ShiftText());
  EXPECT_TRUE(d->Adjusted());
  // With the master's stars known "Ausrichten wie eingestellt" asks nothing.
  d->SendMessage(WM_COMMAND, kAlCtrlRight, 0);
  d->SendMessage(WM_COMMAND, kAlStarMatch, 0);
  EXPECT_EQ(1u, shown);
  EXPECT_EQ("-3  2", d->ShiftText());
  // "Ausrichten mit neuen Einstellungen" always asks: Cancel leaves everything, OK keeps what
  // was typed in the window's settings and matches with them.
  d->SendMessage(WM_COMMAND, kAlCtrlRight, 0);
  const std::string moved = d->ShiftText();
  // Appended at index 1, which is the value of shown at this point. The steps have to be added in
  // the order in which the dialogs will appear.
  steps.push_back([](HDialog &dialog) { uitest::Click(dialog, IDCANCEL); });
  d->SendMessage(WM_COMMAND, kAlStarMatchNew, 0);
  EXPECT_EQ(2u, shown);
  EXPECT_EQ(moved, d->ShiftText());
  steps.push_back([&](HDialog &dialog) {
    uitest::Type(dialog, kAmThresholdId, "2.5");
    ok(dialog);
  });
  d->SendMessage(WM_COMMAND, kAlStarMatchNew, 0);
  EXPECT_EQ(3u, shown);
  // 2.5 is exact in binary, so the typed value can be compared without a tolerance.
  EXPECT_EQ(2.5, v->AutoAlignSettings().detect.threshold);
  EXPECT_EQ("-3  2", d->ShiftText());
  EXPECT_TRUE(prompts.Records().empty());
  d->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

TEST_F(AlignDialogTest, EscStopsARunAndTheEndPromptGuardsAnAdjustment) {
  BitmapView *v = ListWindow({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  ASSERT_TRUE(v);
  uitest::Prompts prompts;
  {
    // The inner scope destroys the first dialog before a second one is opened on the same window
    // and list.
    auto d = Open(*v);
    d->SendMessage(WM_COMMAND, kAlAutoLimit, 0);
    ASSERT_EQ(3, d->RunMode());
    // A stop request ends the run at the next tick; the dialog stays.
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
    // The first Esc only requests the stop, so RunMode is still to be waited for. Sending the
    // second Esc earlier would reach a dialog that is still running.
    ASSERT_TRUE(uitest::PumpUntil([&] { return d->RunMode() == 0; }, 5000));
    EXPECT_TRUE(d->Exists());
    // A second Esc closes without the end prompt.
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(d->Exists());
    EXPECT_TRUE(prompts.Records().empty());
  }
  // Before any run the limit is infinite: an adjusted image always asks; Cancel keeps the dialog.
  v->List()->spareIndex = -1;
  auto d = Open(*v);
  d->SendMessage(WM_COMMAND, kAlRight, 0);
  prompts.AnswerMessageBox(IDCANCEL,
                           "Anpassung des aktuellen Bildes übernehmen und Bild markieren?");
  d->SendMessage(WM_COMMAND, kAlClose, 0);
  EXPECT_TRUE(d->Exists());
  // An ASSERT, because calling back() on an empty list in the next check would be undefined.
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ("Bildausrichtung beenden", prompts.Records().back().caption);
  // Yes accepts the adjustment (marked) before closing.
  v->List()->Entry(1)->SetMarked(false);
  prompts.AnswerMessageBox(IDYES, "Anpassung des aktuellen Bildes übernehmen und Bild markieren?");
  d->SendMessage(WM_COMMAND, kAlClose, 0);
  EXPECT_FALSE(d->Exists());
  EXPECT_TRUE(v->List()->Entry(1)->IsMarked());
}

TEST_F(AlignDialogTest, BothMarkOptionsWarnAndChooseNothing) {
  BitmapView *v = ListWindow({{0, 0}, {1, 0}});
  ASSERT_TRUE(v);
  ManualAlignSettings s;
  // Loads the block, adds the two flags and stores it back, which leaves the other settings as
  // they were.
  s.Load(v->AlignBlock());
  s.flags |= ManualAlignSettings::FlagLockMarked | ManualAlignSettings::FlagOnlyMarked;
  s.Store(v->AlignBlock());
  uitest::Prompts prompts;
  // Registered before the dialog is built, because the warning appears while it is being set up
  // and not on a later command.
  prompts.AnswerMessageBox(
      IDOK, "Die gewählten Optionen schließen sowohl markierte als auch unmarkierte Bilder aus!");
  AlignDialogSetup setup;
  setup.fields[0] = Box(40, 30, 48, 48);
  master.Assign(*v->CurrentImage(), Arry::CopyShare);
  AlignDialog d(*v, result, master, *v->List(), v->ActiveSettings(), setup);
  ASSERT_TRUE(d.Create());
  // One option excludes the marked images and the other the unmarked ones, so no entry is left to
  // become current.
  EXPECT_EQ(nullptr, d.Views().Current());
  EXPECT_EQ("Achtung:", prompts.Records().back().caption);
  d.SendMessage(WM_COMMAND, IDCANCEL, 0);
}

TEST_F(AlignDialogTest, PreviewClickCentresTheClickedPoint) {
  BitmapView *v = ListWindow({{0, 0}, {0, 0}});
  ASSERT_TRUE(v);
  auto d = Open(*v, 1, Box(40, 20, 80, 80));
  // A reference to the live view: posX read through it changes with each action, which is why the
  // tests copy it to x0 and x1 first.
  const SubFieldView &view = d->Views().View(0);
  // The smaller quotient counts, rounded down: 250 / 80 is 3.1 and 350 / 80 is 4.4, which gives 3.
  ASSERT_EQ(3, view.zoom); // 250 / 80 across, 350 / 80 down
  XPictureWindow *cur = d->Picture(0, 1);
  ASSERT_TRUE(cur);
  const Rect c = cur->GetClientRect();
  const int32_t x0 = view.posX;
  // 30 display pixels right of the centre: the view moves 10 image pixels right.
  SendMouseInput(*cur, WM_LBUTTONDOWN, {c.Width() / 2 + 30, c.Height() / 2}, MK_LBUTTON);
  SendMouseInput(*cur, WM_LBUTTONUP, {c.Width() / 2 + 30, c.Height() / 2}, 0);
  uitest::Pump();
  // 30 display pixels at zoom 3 are 10 image pixels, or 2560 units of 1/256.
  EXPECT_EQ(x0 + 10 * 256, view.posX);
  // Slow dragging: a third of a pixel per display pixel adds up; the view moves by whole steps.
  const int32_t x1 = view.posX;
  const Point at{c.Width() / 2, c.Height() / 2};
  SendMouseInput(*cur, WM_LBUTTONDOWN, at, MK_LBUTTON);
  // The first move is worth a third of an image pixel and must not shift the view yet; it has to
  // be kept, or three such moves would never add up to one pixel. Dragging pulls the picture
  // along, so the view goes left, opposite to a click on the right side.
  for (int i = 1; i <= 3; ++i) {
    SendMouseInput(*cur, WM_MOUSEMOVE, {at.x + i, at.y}, MK_LBUTTON);
    if (i == 1) {
      EXPECT_EQ(x1, view.posX);
    }
  }
  SendMouseInput(*cur, WM_LBUTTONUP, {at.x + 3, at.y}, 0);
  uitest::Pump();
  EXPECT_EQ(x1 - 256, view.posX);
  // A double-click on the difference window shows the whole image there, and back.
  d->SendMessage(kMsgPictureNotice, 2 * 16 + kPictureDoubleClick, 0);
  EXPECT_TRUE(view.showWhole);
  d->SendMessage(kMsgPictureNotice, 2 * 16 + kPictureDoubleClick, 0);
  EXPECT_FALSE(view.showWhole);
  d->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

TEST_F(AlignDialogTest, ANewMasterFromTheListReopensTheDialog) {
  BitmapView *v = ListWindow({{0, 0}, {1, 0}, {0, 1}});
  ASSERT_TRUE(v);
  auto d = Open(*v);
  d->SendMessage(kMsgAlignList, AlignListMakeMaster, 1);
  // The result is set at once, while the dialog itself goes away only when messages are pumped.
  EXPECT_EQ(2, result);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !d->Exists(); }, 5000));
  EXPECT_EQ(1, v->List()->master);
}

TEST_F(AlignDialogTest, OldSettingsBlocksAreUpgradedInTheNamedFields) {
  // The state reader's upgrade of a block without the layout bit: interpolation radius 1 for a
  // set bit 8, stop value 999 for a clear bit 0, bits 2 and 6 inverted, bit 15 set.
  ManualAlignSettings old;
  // Of the two inverted bits, one starts set and ends clear and the other does the reverse, so the
  // exact comparison of the flags covers both directions.
  old.flags = ManualAlignSettings::FlagSnapScale | ManualAlignSettings::FlagAutoAdjust;
  unsigned char block[ManualAlignSettings::kSize];
  old.Store(block);
  UpgradeAlignBlock(block);
  ManualAlignSettings now;
  now.Load(block);
  EXPECT_EQ(1, now.interpRadius);
  EXPECT_EQ(999, now.stopAbove);
  EXPECT_EQ(ManualAlignSettings::FlagCurrentLayout | ManualAlignSettings::FlagFromStored,
            now.flags);
}

TEST_F(AlignDialogTest, CommandAsksForTheWholeImageWithoutSubField) {
  BitmapView *v = ListWindow({{0, 0}, {1, 0}});
  ASSERT_TRUE(v);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(
      IDNO,
      "Achtung: Ausschnitt 1 ist nicht definiert!\nAusrichtung mit dem gesamten Bild durchführen?");
  // No sub-field was defined in this window, which is what raises the question. Answering No ends
  // the command without a dialog.
  v->AlignManually();
  EXPECT_EQ("Bilder ausrichten:", prompts.Records().back().caption);
  // A list of the master alone: nothing starts.
  BitmapView *alone = ListWindow({{0, 0}});
  ASSERT_TRUE(alone);
  // Comparing the count before and after shows that with no image to align not even the question
  // is asked.
  const size_t asked = prompts.Records().size();
  alone->AlignManually();
  EXPECT_EQ(asked, prompts.Records().size());
}

TEST_F(AlignDialogTest, CommandOpensTheDialogAndEscEndsIt) {
  BitmapView *v = ListWindow({{0, 0}, {2, 0}});
  ASSERT_TRUE(v);
  v->DefineSubField(0, Box(40, 30, 48, 48), true);
  bool seen = false;
  // Installed before AlignManually, which returns only after the dialog has closed; the handler
  // both inspects the dialog and ends it.
  DialogAnswer answer([&](HDialog &d, int) {
    auto *a = dynamic_cast<AlignDialog *>(&d);
    ASSERT_TRUE(a);
    seen = a->Position() == 1;
    a->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  v->AlignManually();
  EXPECT_TRUE(seen);
  EXPECT_EQ(0, v->List()->spareIndex);
}

TEST_F(AlignDialogTest, MarkedStarsLetTheAcceptFitAPolynomial) {
  BitmapView *v = ListWindow({{0, 0}, {3, -2}});
  ASSERT_TRUE(v);
  v->DefineSubField(0, Box(40, 30, 48, 48), true);
  // Boxes of the region list around stars clear of the edges mark the stars.
  std::vector<regions::Region> boxes;
  // Each box is 13 pixels wide and starts 6 before the star, which puts the star's pixel in the
  // middle. The margin of 15 leaves room for the box and for the frame's shift of up to 3 pixels.
  for (const Star &s : FieldStars())
    if (s.x > 15 && s.x < kW - 15 && s.y > 15 && s.y < kH - 15 && boxes.size() < 7)
      boxes.push_back({static_cast<int32_t>(s.x) - 6, 13, static_cast<int32_t>(s.y) - 6, 13});
  // Has to hold before the loop below, which takes iterators up to seven boxes from the start.
  ASSERT_EQ(7u, boxes.size());
  v->InitManualLevels();
  // Repeats the settings made in Open, because here the command creates the dialog itself.
  ManualAlignSettings s = v->ManualSettings();
  s.level[0] = s.level[1] = s.level[2] = 1;
  s.searchRadius = 4;
  s.searchCount = 3;
  s.method = ManualAlignSettings::MethodQuadratic;
  s.flags |= ManualAlignSettings::FlagAutoAdjust | ManualAlignSettings::FlagFromStored |
             ManualAlignSettings::FlagPolynomial;
  v->SetManualSettings(s);
  struct Case {
    size_t stars;
    bool enabled;
    int order;
  } cases[] = {{4, false, PolyTransform::KindLinear}, {7, true, PolyTransform::KindCubic}};
  for (const Case &c : cases) {
    regions::WriteRegions(v->RegionList(), {boxes.begin(), boxes.begin() + long(c.stars)});
    v->List()->spareIndex = -1;
    // Preset to the wrong value, so a dialog that never opens makes the check fail.
    bool enabled = !c.enabled;
    DialogAnswer answer([&](HDialog &d, int) {
      enabled = d.GetControl(19457)->IsEnabled();
      d.SendMessage(WM_COMMAND, kAlAccept, 0);
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    v->AlignManually();
    EXPECT_EQ(c.enabled, enabled) << c.stars;
    const ImageListEntry &e = *v->List()->Entry(1);
    EXPECT_TRUE(e.IsMarked()) << c.stars;
    ASSERT_EQ(c.order, e.alignment.transform.order) << c.stars;
    // The fitted surface keeps the shift of the frame: the stars sit 3 right and 2 down.
    EXPECT_NEAR(3, e.alignment.transform.cx[0], 0.2) << c.stars;
    EXPECT_NEAR(-2, e.alignment.transform.cy[0], 0.2) << c.stars;
    // A factor near 1 for x in cx and for y in cy means no change of scale: the fit is roughly x +
    // 3 and y - 2.
    EXPECT_NEAR(1, e.alignment.transform.cx[1], 0.02) << c.stars;
    EXPECT_NEAR(1, e.alignment.transform.cy[2], 0.02) << c.stars;
  }
}

// The picture check: the dialog with one and with two sub-fields (ORV_ALIGN1_PNG, ORV_ALIGN2_PNG).
TEST_F(AlignDialogTest, DISABLED_WritesTheDialogWithOneAndTwoSubFields) {
  // GoogleTest skips tests with the DISABLED_ prefix unless told to run them, so the pictures are
  // written only on request.
  BitmapView *v = ListWindow({{0, 0}, {3, 2}});
  ASSERT_TRUE(v);
  for (int n : {1, 2}) {
    // Closing the first dialog leaves a resume position in the list; without the reset the two
    // pictures might not show the same image.
    v->List()->spareIndex = -1;
    auto d = Open(*v, n);
    d->Show(SW_SHOW);
    uitest::Pump(20);
    const Rect r = d->GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(*d, dc));
    const char *path = std::getenv(n == 1 ? "ORV_ALIGN1_PNG" : "ORV_ALIGN2_PNG");
    EXPECT_TRUE(dc.SavePng(path ? path : (n == 1 ? "align_dialog1.png" : "align_dialog2.png")));
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  }
}

} // namespace
