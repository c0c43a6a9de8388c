// The image window's texts character by character: history appending, the areas text, the title
// with its description, sub-field, zoom and list parts, the settings text and the image report.
// The picture check of the "Info: Bild 1" box writes a screenshot to ORV_INFO_BOX_PNG (default
// info_box.png): run with --gtest_also_run_disabled_tests under xvfb-run.

#include "imagewin/info/info_texts.h"

#include "image/decode/load_context.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/qt_prompter.h"
#include "ui/files/res/cmnt_resources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

namespace {

using namespace imagewintest;
using namespace infotext;

// The arguments go axis by axis, x with width and then y with height, not both positions first.
SubField Area(int32_t x, uint32_t w, int32_t y, uint32_t h) {
  SubField s;
  s.axis[0] = {x, w, 1};
  s.axis[1] = {y, h, 1};
  return s;
}

// The two remarks are joined only when the old text ends in a closing bracket and the new one
// starts with a blank and an opening bracket: the pair between them becomes a comma. Otherwise the
// new text is appended unchanged, even to an empty description.
TEST(InfoTexts, HistoryAppendingJoinsABracketedRemark) {
  struct Case {
    const char *before, *text, *after;
  } cases[] = {
      {"Bild (Dark)", " (Offset 2)", "Bild (Dark, Offset 2)"},
      {"Bild", " (Offset 2)", "Bild (Offset 2)"},
      {"Bild (Dark)", ", Flat", "Bild (Dark), Flat"},
      {"", " (x)", " (x)"},
  };
  for (const Case &c : cases) {
    std::string d = c.before;
    AppendHistoryText(d, c.text);
    EXPECT_EQ(d, c.after) << c.before << " + " << c.text;
  }
}

TEST(InfoTexts, ChannelLettersAndControlCharacterRuns) {
  std::string s;
  // Without a channel nothing is appended and the result is false, so a caller can tell that no
  // prefix was written.
  EXPECT_FALSE(AppendChannelLetters(s, 0));
  EXPECT_EQ(s, "");
  // Bit 1 is red, 2 green and 4 blue, so 5 names red and blue.
  EXPECT_TRUE(AppendChannelLetters(s, 5));
  EXPECT_EQ(s, "R,B: ");
  s.clear();
  AppendChannelLetters(s, 7);
  EXPECT_EQ(s, "R,G,B: ");
  // A run of control characters becomes a single blank: the four characters of the double line
  // break give one, and so does the tab.
  EXPECT_EQ(OneLine("Bild\r\n\r\nDark\tFlat"), "Bild Dark Flat");
}

// The y shown is counted from the lower edge: in an image 60 high, start 5 and height 20 give 60 -
// 5 - 20 = 35. The width is cut at the image's edge in the shown size: from 90 only 10 of the 30
// columns remain, and from 100 none, which changes the remark from partly outside to outside.
TEST(InfoTexts, AreasInTheirThreeFormsWithOutsideRemarks) {
  struct Case {
    SubField area;
    int mode;
    const char *text;
  } cases[] = {
      {Area(10, 30, 5, 20), -2, "Sub(10,35  30x20)"},
      {Area(10, 30, 5, 20), -1, "\r\nAusschnitt 2: [*]\tx = 10, y = 35, Größe = 30 x 20 Pixel"},
      {Area(10, 30, 5, 20), 0, "\r\nAusschnitt: (10, 35), 30 x 20 Pixel"},
      {Area(90, 30, 5, 20), 0, "\r\nAusschnitt: (90, 35), 10 x 20 Pixel : teilweise außerhalb"},
      {Area(100, 30, 5, 20), 0, "\r\nAusschnitt: (100, 35), 0 x 20 Pixel : außerhalb"},
  };
  for (const Case &c : cases) {
    std::string s;
    AppendArea(s, c.mode, 2, true, c.area, 100, 60);
    EXPECT_EQ(s, c.text) << c.mode;
  }
}

class InfoWindowTest : public ImageWindowTest {
protected:
  // The number in the title is the frame's window id less 20302, so the tests compute it instead
  // of assuming a first window.
  std::string Number(BitmapView *v) { return std::to_string(v->Frame()->GetWindowId() - 20302); }
};

TEST_F(InfoWindowTest, TitleShowsDescriptionOnOneLineSubFieldAndZoom) {
  BitmapView *v = OpenWith(RampImage(100, 60));
  ASSERT_NE(v, nullptr);
  const std::string bild = "Bild " + Number(v);
  v->SetImageHistory("Zeile 1\r\nZeile 2");
  // The zoom is in 1/256, so 128 reads as 50%.
  v->ApplyZoom(128);
  v->UpdateTitle();
  EXPECT_EQ(v->Frame()->GetCaption(), bild + ": Zeile 1 Zeile 2 (50%)");

  // Sub-field 2 appears as 3 in the title because the shown number counts from 1. Its y is again
  // counted from below: 60 - 5 - 20 = 35.
  v->DefineSubField(2, Area(10, 30, 5, 20), true);
  // Only the last part of the path reaches the title, followed by a dash and the description.
  v->EditFileName().Set("/tmp/nacht.qim", 0x01);
  v->UpdateTitle();
  EXPECT_EQ(v->Frame()->GetCaption(),
            bild + ": nacht.qim - Zeile 1 Zeile 2 [3: 10, 35 - 30 x 20] (50%)");
}

TEST_F(InfoWindowTest, TitleCountsTheListAndDefaultDescriptionNamesTheMaster) {
  BitmapView *v = OpenWith(RampImage(20, 10));
  ASSERT_NE(v, nullptr);
  ImageList &list = *v->List();
  // Entries 0 to 11 are added and the first five marked, which the title gives as 12 and 5.
  for (int i = 0; i < 12; ++i)
    list.AppendEntry(("/data/m42/light_" + std::to_string(i) + ".fits").c_str()).SetMarked(i < 5);
  // The master is counted from 0 here and from 1 in the title, so entry 2 reads 3/12.
  list.master = 2;
  list.active = 1;
  list.Entry(2)->frame = 3;
  EXPECT_EQ(v->DefaultDescription(), "light_2.fits, Frame 3: ");
  v->SetFileComment("Kommentar");
  EXPECT_EQ(v->DefaultDescription(), "light_2.fits, Frame 3: \r\nKommentar");
  // The comment is taken away again, since the title and the appended history below are expected
  // without it.
  v->SetFileComment(nullptr);
  v->UpdateTitle();
  EXPECT_EQ(v->Frame()->GetCaption(),
            "Bild " + Number(v) + ": light_2.fits, Frame 3:  3/12 (5 ausgewählt)");

  // Appending to an empty description starts from the generated one.
  v->AppendHistory(" (Dark)");
  EXPECT_STREQ(v->History().text, "light_2.fits, Frame 3:  (Dark)");
  // The text now ends in the bracket of the first remark, so the second joins it instead of
  // opening a new pair.
  v->AppendHistory(" (Offset 2)");
  EXPECT_STREQ(v->History().text, "light_2.fits, Frame 3:  (Dark, Offset 2)");
}

TEST_F(InfoWindowTest, EditingTheDescriptionKeepsAnUnchangedGeneratedTextOut) {
  BitmapView *v = OpenWith(RampImage(20, 10));
  ASSERT_NE(v, nullptr);
  v->SetFileComment("aus der Datei");
  v->UpdateTitle();
  const std::string title = v->Frame()->GetCaption();
  // Two blanks follow the colon: one is the separator, the other stands for the line break that
  // the generated text puts before the comment.
  EXPECT_EQ(title, "Bild " + Number(v) + ":  aus der Datei");
  std::string caption, shown;
  // Captured by reference, so the one handler serves both rounds: while it is null the dialog is
  // confirmed as it stands, and later the new text is typed first.
  const char *typed = nullptr;
  DialogAnswer answer([&](HDialog &d, int) {
    caption = d.GetCaption();
    shown = GetDlgItemText(d, kCmntFirstEditId);
    if (typed)
      uitest::Type(d, kCmntFirstEditId, typed);
    uitest::Click(d, IDOK);
  });
  v->EditDescription();
  EXPECT_EQ(caption, "Beschreibung von " + title);
  EXPECT_EQ(shown, "\naus der Datei");
  // OK on the untouched generated text stores nothing. The description stays empty, so later
  // titles go on following the file, and the frame does not count as changed.
  EXPECT_TRUE(v->DescriptionIsEmpty());
  EXPECT_FALSE(v->Frame()->StateQuery(-1));

  typed = "M 42";
  v->EditDescription();
  EXPECT_STREQ(v->History().text, "M 42");
  EXPECT_TRUE(v->Frame()->StateQuery(-1));
  EXPECT_EQ(v->Frame()->GetCaption(), "Bild " + Number(v) + ": M 42");
  v->Frame()->StateQuery(0);
}

TEST_F(InfoWindowTest, SettingsTextReportsLevelsBayerAndChannels) {
  BitmapView *v = OpenWith(RampImage(20, 10));
  ASSERT_NE(v, nullptr);
  DecodeSettings &s = v->OwnSettings();
  // The gain is printed without its sign: -2.5 reads 2.5.
  s.levelGain = -2.5;
  s.decodeMode = static_cast<uint16_t>(1 | DsModeBayer | (2 << DsModePatternShift));
  s.options |= DsOptModeFlag40;
  s.debayerBalance[0] = 0.8;
  s.debayerBalance[1] = 0.7;
  std::string t;
  v->SettingsText(t, 0);
  // Pattern 2 on an even number of rows reads as GB/RG; the channels are all neutral.
  EXPECT_EQ(t, "\r\nPegelkorrektur = 2.5\r\nDekodiert für Bayer-Matrix GB/RG\r\nBayerbalance: Rot "
               "0.8, Grün 0.7");

  t.clear();
  s.baseOffset = 512; // 2.0 in 1/256
  s.noiseThreshold = 7;
  // With 4 instead of 0 the Bayer lines are left out, while the offsets and the noise threshold
  // are reported. The three channels share one line because their values are equal.
  v->SettingsText(t, 4);
  EXPECT_EQ(t,
            "\r\nPegelkorrektur = 2.5\r\nR,G,B: Offset = +2, Pegel = 1\r\nRauschfilterschwelle: 7");

  t.clear();
  s.noiseThreshold = 0;
  // Clears the three channel bits 0x1C and sets 0x04 alone, which leaves red as the only shown
  // channel.
  s.options = static_cast<uint16_t>((s.options & ~0x1C) | 0x04); // only red shown
  // An offset for red alone ends the common line, so red gets its own and a hidden channel is
  // marked as inactive.
  s.offsetDelta[0] = 256;
  v->SettingsText(t, 4);
  EXPECT_NE(t.find("R: Offset = +"), std::string::npos) << t;
  EXPECT_NE(t.find(", inaktiv\r\n"), std::string::npos) << t;
}

// Limits are printed in 1/256: 2560 reads 10 and 60160 reads 235. Edge 2 halves the distance to
// both ends in the output range: 10 / 2 = 5 and 256 - 21 / 2 = 245.5. Edge 1 leaves it equal to
// the input. The full range 0..65535 stands for no stretch, which leaves those rows to the
// saturation alone.
TEST_F(InfoWindowTest, SettingsTextReportsStretchAndSaturation) {
  BitmapView *v = OpenWith(RampImage(20, 10));
  ASSERT_NE(v, nullptr);
  struct Case {
    const char *what;
    int16_t type;
    double gamma;
    int32_t low, high;
    uint16_t edge, view, options;
    int32_t saturation;
    const char *text;
  } cases[] = {
      {"stretch alone, g = 1/2", GradLinear, 1.0, 2560, 60160, 2, 0, 0, 0,
       "Histogrammstreckung: [10 - 235] >> [5 - 245.5]"},
      {"after a function, all colours", GradGamma, 2.2, 2560, 60160, 1, 0x400, 0, 0,
       "Gamma = 2.2, Histogrammstreckung: [10 - 235] >> [10 - 235] (alle Farben gemeinsam)"},
      {"hue kept", GradLinear, 1.0, 0, 32768, 1, 0x402, 0, 0,
       "Histogrammstreckung: [0 - 128] >> [0 - 128] (alle Farben gemeinsam, Farbton erhalten)"},
      {"saturation", GradLinear, 1.0, 0, 65535, 1, 0, 0, 25, "Farbsättigung: +25"},
      {"non-linear, less", GradLinear, 1.0, 0, 65535, 1, 0, 0x1000, -30,
       "Farbsättigung: -30 (nichtlinear)"},
      {"non-linear, more", GradLinear, 1.0, 0, 65535, 1, 0, 0x1000, 30, "Farbsättigung: +30"},
  };
  DecodeSettings &s = v->OwnSettings();
  for (const Case &c : cases) {
    s.gradationType = c.type;
    s.gamma = c.gamma;
    s.rangeLow = c.low;
    s.rangeHigh = c.high;
    s.edgeCompression = c.edge;
    // All cases share the window's settings, so the bits a case may set are cleared first.
    // Otherwise the hue bit of one row would show in the next.
    s.displayFlags = static_cast<uint16_t>((s.displayFlags & ~0x402) | c.view);
    s.options = static_cast<uint16_t>((s.options & ~0x1000) | c.options);
    s.displayPercent = c.saturation;
    std::string t;
    v->SettingsText(t, 4);
    EXPECT_NE(t.find(std::string("\r\n") + c.text), std::string::npos) << c.what << ": " << t;
    // Comparing the last two characters shows that the report ends with the expected text and not
    // with a line break.
    EXPECT_EQ(t.substr(t.size() - 2), std::string(c.text).substr(std::strlen(c.text) - 2))
        << c.what << ": the last line break goes";
  }
}

TEST_F(InfoWindowTest, ReportOfAListMasterGivesItsRawSizeAndCrop) {
  BitmapView *v = OpenWith(RampImage(20, 10));
  ASSERT_NE(v, nullptr);
  ImageList &list = *v->List();
  list.AppendEntry("/data/m42/light_0.fits");
  list.master = 0;
  list.active = 1;
  ImageFileIter it(nullptr, nullptr);
  // The raw size less the crop must give the loaded image: 26 - 2 - 4 = 20 and 13 - 1 - 2 = 10.
  it.width = 26;
  it.height = 13;
  it.cropLeft = 2;
  it.cropRight = 4;
  it.cropTop = 1;
  it.cropBottom = 2;
  v->NoteLoadedFrame(it);
  const std::string r = v->ImageReportText(true);
  EXPECT_NE(r.find("\r\nGröße (Master):\t20 x 10 Pixel (Raw: 26 x 13), Crop(2, 4, 1, 2)\r\n"),
            std::string::npos)
      << r;
}

TEST_F(InfoWindowTest, ReportOfAnEmptyWindowAndOfAnImage) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  const std::string empty = v->ImageReportText(false);
  // Compares the head of the report up to the line that starts with a tilde; the rest is checked
  // by the search below.
  EXPECT_EQ(empty.substr(0, empty.find("\r\n~")),
            "Master-Frame:\t(Kein Bild vorhanden)\r\nDatei-Pfad:\t(Keine Datei)\r\nDatei-Liste:\t("
            "leer)\r\nMaster-Dark:     \t-\r\nMaster-Flat:     \t-\r\nMaster-Bias:     \t-");
  EXPECT_NE(empty.find("\r\n\r\nKeine Bilddaten vorhanden!\r\nSkalierung:\t100%"),
            std::string::npos)
      << empty;

  BitmapView *w = OpenWith(RampImage(20, 10));
  ASSERT_NE(w, nullptr);
  w->SetImageHistory("Zeile\r\n");
  const std::string r = w->ImageReportText(true);
  EXPECT_NE(r.find("Master-Frame:\tLokales Bild"), std::string::npos) << r;
  EXPECT_NE(r.find("\r\nGröße:\t\t20 x 10 Pixel\r\nFarbtiefe:   \t16 Bit RGB"), std::string::npos)
      << r;
  EXPECT_NE(r.find("\r\n---------- Beschreibung: ---------\r\nZeile\r\n"), std::string::npos);

  std::string info;
  w->InfoTextInto(info, " gespeichert", 1);
  // The time of the call is part of the text, so only its pattern can be checked. The description
  // comes first, then the remark, then date and time in brackets.
  EXPECT_TRUE(std::regex_match(info, std::regex("Zeile\r\n gespeichert \\(\\d\\d/\\d\\d/\\d{4} "
                                                "\\d\\d:\\d\\d:\\d\\d\\)")))
      << info;

  uitest::Prompts prompts;
  // The answer has to be queued before the report is opened, because ImageReport shows a message
  // box that waits for it.
  prompts.AnswerMessageBox(IDOK, "Master-Frame:");
  w->ImageReport(false);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Info: Bild " + Number(w));
}

TEST_F(InfoWindowTest, LongDescriptionIsCutInTheShownReportOnly) {
  BitmapView *v = OpenWith(RampImage(20, 10));
  ASSERT_NE(v, nullptr);
  std::string d;
  for (int i = 1; i <= 20; ++i)
    d += "Zeile " + std::to_string(i) + "\r\n";
  v->SetImageHistory(d.c_str());
  // The short form keeps fifteen lines and ends with dots. The form asked for with true carries
  // all twenty.
  const std::string shown = v->ImageReportText(false);
  EXPECT_NE(shown.find("Zeile 15\r\n..."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Zeile 16"), std::string::npos);
  EXPECT_NE(v->ImageReportText(true).find("Zeile 20"), std::string::npos);
}

// The box as the user sees it: a real message box under the program's own prompter,
// photographed from the screen before a timer presses OK (without a window manager the
// screen shows no title bars; the caption is checked by the test above).
TEST_F(InfoWindowTest, DISABLED_PictureOfTheInfoBox) {
  BitmapView *v = OpenWith(RampImage(320, 200));
  ASSERT_NE(v, nullptr);
  v->SetImageHistory("M 42, 12 x 120 s (Dark, Flat)");
  v->DefineSubField(0, Area(40, 160, 30, 100), true);
  platform::QtPrompter real;
  // The fixture's prompter is replaced for the duration of the box and must be put back before the
  // local one goes out of scope, or a pointer to a dead object would stay installed.
  platform::Prompter *previous = platform::SetPrompter(&real);
  const char *path = std::getenv("ORV_INFO_BOX_PNG");
  const std::string file = path ? path : "info_box.png";
  test::TestWindow timer;
  int ticks = 0;
  // The handler runs inside the message box's own loop, which keeps delivering timer messages
  // while ImageReport waits. Other messages are passed on by returning no value.
  timer.onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_TIMER)
      return std::nullopt;
    // At 100 ms a tick this is about three seconds, time enough for the box to be painted.
    // Comparing for equality takes the picture and presses OK once, even if more ticks follow.
    if (++ticks == 30) {
      const std::string cmd = "import -window root '" + file + "' >/dev/null 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
      platform::QtPrompter::PressMessageBoxButton(IDOK);
    }
    return 0;
  };
  timer.Create();
  timer.SetTimer(1, 100);
  v->ImageReport(false);
  platform::SetPrompter(previous);
  // Fewer ticks would mean that the box was closed by something other than the timer.
  EXPECT_GE(ticks, 30);
}

} // namespace
