// What the result window says at the end of a run, once and after the sum is shown: a sum that
// calibration turned black, half of the frames lost (a box and the description); float values
// clipped at white while frames were read (the description only, once for the run); nothing on a
// sound run. A float master read before the lights is settled beside them before the run, and
// its reading kept in the description.

#include "../align/align_fixture.h"
#include "../mastercalc/master_test_support.h"

#include "image/calib/calib_master.h"
#include "image/decode/decode_settings.h"
#include "imagewin/frame/bitmap_frame.h"
#include "stack/imagelist/list_float_scale.h"
#include "stack/job/stack_job.h"
#include "stack/options/res/stack_options_resources.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace imagewintest;
using mastertest::Scratch;

constexpr int kW = 160, kH = 120;

// The words of frame k of one star field, sky 1000.
Arry Frame(int k) {
  const auto field = synth::RandomStars(40, kW, kH, 17, 12);
  return synth::Render(kW, kH, field, {1000, true, 0, static_cast<uint32_t>(k + 1)});
}

uint16_t WordAt(const Arry &a, int x, int y) { return dRGB16Word(synth::PixelAt(a, x, y), 1); }

// n frames of 16-bit words.
std::vector<std::string> WordFrames(const Scratch &s, int n) {
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) {
    names.push_back(s.File("frame" + std::to_string(k) + ".fits"));
    EXPECT_EQ(WriteFitsRGB16(names.back().c_str(), Frame(k), false, FitsModeGrey, nullptr),
              nullptr);
  }
  return names;
}

// n frames of float data of 0..1 (the words / 65534); `hot` puts one pixel at 1.5 in each.
std::vector<std::string> UnitFrames(const Scratch &s, int n, bool hot) {
  std::vector<Arry> frames;
  for (int k = 0; k < n; ++k)
    frames.push_back(Frame(k));
  std::vector<std::string> names =
      mastertest::WriteFloatFrames(s, "unit", n, kW, kH, [&](int i, int x, int y) {
        return hot && x == 7 && y == 9 ? 1.5 : WordAt(frames[size_t(i)], x, y) / 65534.0;
      });
  for (std::string &n : names)
    n = s.File(n);
  return names;
}

void SetDark(BitmapView &v, uint16_t level) {
  CalibMaster &dark = v.Master(MasterDark);
  CreateRGB16Image(dark.image, kW, kH);
  Arr2DIter it;
  it.Init(&dark.image);
  do
    dRGB16::Grey(level).Store(it.address);
  while (it.Next());
  v.OwnSettings().options |= DsOptApplyDark;
}

class StackWarningsTest : public ImageWindowTest {
protected:
  // A window listing the files, the first the master, the others marked and aligned.
  BitmapView *Listed(const std::vector<std::string> &names) {
    BitmapView *v = OpenEmpty();
    if (!v)
      return nullptr;
    for (const std::string &n : names)
      v->List()->AppendEntry(n.c_str());
    v->StartList();
    aligntest::MarkFramesAligned(*v->List());
    Paint(*v);
    return v;
  }
  // Ctrl+I with the options as they stand, the questions between passes cancelled, a run paused
  // by an unreadable frame resumed; the result window once its job is done, else null.
  BitmapView *Stacked(BitmapView &v) {
    uitest::DialogAnswer answer([](HDialog &d, int) {
      if (!dynamic_cast<StackProgressDialog *>(&d))
        uitest::Click(d, d.GetControl(kSoOkId) ? kSoOkId : IDCANCEL);
    });
    std::vector<Handle> before;
    for (Window *c : client->GetChildren())
      before.push_back(c->GetHandle());
    v.RunCommand(18252);
    BitmapView *result = nullptr;
    for (Window *c : client->GetChildren())
      if (auto *f = dynamic_cast<BitmapFrame *>(c);
          f && f->View() && std::find(before.begin(), before.end(), c->GetHandle()) == before.end())
        result = f->View();
    if (!result)
      return nullptr;
    const bool done = uitest::PumpUntil(
        [&] {
          if (!result->CurrentStackJob())
            return true;
          if (StackProgressDialog *d = result->RunningStackDialog(); d && d->GetRunningState() == 0)
            d->SendMessage(WM_COMMAND, CommandWParam(IDOK), 0); // "&Fortsetzen"
          return false;
        },
        60000);
    return done ? result : nullptr;
  }
  static std::string HistoryOf(const BitmapView &v) {
    return v.History().text ? v.History().text : "";
  }
  static void Close(uitest::Prompts &prompts, BitmapView *v) {
    prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
    v->Frame()->CloseWindow(0);
    uitest::Pump(5);
  }
  // The boxes of that caption recorded so far.
  static std::vector<std::string> Said(const uitest::Prompts &prompts, const char *caption) {
    std::vector<std::string> out;
    for (const platform::PromptRecord &r : prompts.Records())
      if (r.caption == caption)
        out.push_back(r.text);
    return out;
  }
};

} // namespace

TEST_F(StackWarningsTest, EndOfTheRunTellsWhatWentWrongOnceAndNothingOnASoundRun) {
  struct Case {
    const char *name;
    bool floatFrames, hot;
    int dark;          // level of a dark applied; 0 none
    int unreadable;    // of the frames after the master, this many made unreadable
    uint16_t options;  // the list's stacking options
    std::string said;  // the start of the end's box; empty: none
    std::string also;  // further text in it
    std::string noted; // in the result's description, without a box
  };
  const std::string clipped = "In 3 von 4 Bildern wurden Gleitkommawerte beim Lesen auf Weiß "
                              "begrenzt (zuerst in \"";
  const std::string overflow = "Überlauf beim Lesen von Float-Daten aus der FITS-Datei: Werte "
                               "über 1 wurden bei der Skalierung mit Faktor 65534 auf Weiß "
                               "(65535) begrenzt!";
  const Case cases[] = {
      {"sound words", false, false, 100, 0, 0x80, "", ""},
      {"sound float data of 0..1", true, false, 0, 0, 0x80, "", ""},
      {"clipped floats", true, true, 0, 0, 0x80, "", "", clipped},
      {"clipped floats, two passes", true, true, 0, 0, 0x2080, "", "", clipped},
      {"black", false, false, 3000, 0, 0x80,
       "Das Summenbild ist schwarz: die Kalibrierung hat die Lichtbilder (Median ",
       "\nWahrscheinliche Ursache: das Master-Dark liegt mit Median 3000 nicht unter den "
       "Lichtbildern."},
      {"one of three lost", false, false, 0, 1, 0x80, "", ""},
      {"two of three lost", false, false, 0, 2, 0x80,
       "Nur 2 von 4 Bildern wurden aufaddiert!\n2 Bilder konnten nicht gelesen werden.", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uitest::Prompts prompts;
    Scratch scratch;
    const std::vector<std::string> names =
        c.floatFrames ? UnitFrames(scratch, 4, c.hot) : WordFrames(scratch, 4);
    BitmapView *v = Listed(names);
    ASSERT_NE(v, nullptr);
    v->List()->StackOptions = c.options;
    if (c.dark)
      SetDark(*v, static_cast<uint16_t>(c.dark));
    for (int k = 0; k < c.unreadable; ++k) {
      const std::string &name = names[size_t(4 - c.unreadable + k)];
      std::ofstream(name, std::ios::trunc) << "no picture";
      prompts.AnswerMessageBox(IDOK, name);
    }
    if (!c.said.empty())
      prompts.AnswerMessageBox(IDOK, c.said);
    BitmapView *result = Stacked(*v);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    const std::vector<std::string> said = Said(prompts, "Bildaddition:");
    const std::string history = HistoryOf(*result);
    if (!c.noted.empty()) {
      const size_t at = history.find(c.noted);
      ASSERT_NE(at, std::string::npos) << history;
      EXPECT_NE(history.find(overflow, at), std::string::npos) << history;
      EXPECT_EQ(history.find(c.noted, at + 1), std::string::npos) << history; // once
    }
    if (c.said.empty()) {
      EXPECT_TRUE(said.empty()) << said.front();
    } else {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0].rfind(c.said, 0), 0u) << said[0];
      EXPECT_NE(said[0].find(c.also), std::string::npos) << said[0];
      // Kept with the result, in its line breaks.
      EXPECT_NE(history.find(c.said.substr(0, 30)), std::string::npos) << history;
    }
    Close(prompts, result);
    Close(prompts, v);
  }
}

TEST_F(StackWarningsTest, FloatDarkReadBeforeTheLightsIsSettledAndItsReadingKeptWithTheSum) {
  // A bias-subtracted master dark in ADU of a cooled camera: nearly all values under 2, read as
  // data of 0..1 while no light is known; beside lights of 1000 it is read as its values.
  uitest::Prompts prompts;
  Scratch scratch;
  const std::string dark = scratch.File(mastertest::WriteFloatFrames(
      scratch, "dark", 1, kW, kH, [](int, int x, int y) { return 0.1 * ((x + 3 * y) % 7); })[0]);
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  prompts.AnswerMessageBox(IDOK, "noch kein Lichtbild");
  ASSERT_TRUE(v->LoadMasterFile(MasterDark, dark.c_str(), true));
  v->OwnSettings().options |= DsOptApplyDark;
  for (const std::string &n : WordFrames(scratch, 4))
    v->List()->AppendEntry(n.c_str());
  v->StartList();
  aligntest::MarkFramesAligned(*v->List());
  v->List()->StackOptions = 0x80;
  Paint(*v);
  const size_t beforeRun = prompts.Records().size();
  BitmapView *result = Stacked(*v);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(prompts.Records().size(), beforeRun); // the run is not held up
  EXPECT_DOUBLE_EQ(v->Master(MasterDark).floatFactor, 1.0);
  const std::string history = HistoryOf(*result);
  EXPECT_NE(history.find("Master-Dark: Die Gleitkommawerte wurden als Werte (ADU) gelesen: als "
                         "Daten von 0..1 gelesen läge es über den Lichtbildern."),
            std::string::npos)
      << history;
  // Next to nothing taken off the lights: the sum is not black.
  const Arry *sum = result->CurrentImage();
  ASSERT_NE(sum, nullptr);
  EXPECT_GT(ImageWordQuantile(*sum, 0.5), 900);
  Close(prompts, result);
  Close(prompts, v);
}
