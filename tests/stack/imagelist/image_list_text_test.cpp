/*
 * Checks the text form of an image list in both directions: the exact lines an export writes, and
 * what an import makes of exported, hand-written and damaged files. TextWindow plays the window
 * that owns the list, so exporter and importer reach its fields through the ImageListTextWindow
 * interface. The files live in a ListTempDir and come either from the exporter or, byte by byte,
 * from WriteText. Prompts answers the questions to the user, and its answers have to be queued
 * before the call that asks.
 */
#include "stack/imagelist/image_list_text.h"

#include "base/datafile/ascii_file.h"
#include "base/datafile/data_file.h"
#include "list_test_util.h"
#include "platform/messages.h"
#include "platform/scripted_prompter.h"
#include "stack/imagelist/image_list.h"
#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

// The accessors hand out references, so the importer writes straight into the public fields below
// and a test reads the result there. ShowMaster only counts its calls.
class TextWindow : public ImageListTextWindow {
public:
  ImageList &List() override { return list; }
  std::string &Comment() override { return comment; }
  int16_t &PixelResolution() override { return pixelResolution; }
  uint16_t &ImageFormat() override { return imageFormat; }
  SubField &OwnSubField() override { return own; }
  bool HasLocalImage() const override { return local; }
  void ShowMaster() override { ++shown; }

  ImageList list;
  std::string comment;
  int16_t pixelResolution = 0;
  uint16_t imageFormat = 0;
  SubField own;
  bool local = false;
  int shown = 0;
};

// A prompter for one test whose failures fail the test.
struct Prompts : platform::ScriptedPrompter {
  Prompts() {
    SetFailureHandler([](const std::string &what) { ADD_FAILURE() << what; });
  }
};

// Splits at CR LF pairs only. A lone CR or LF stays inside its line, so a wrong line ending in an
// export shows up as a mismatch. A closing pair adds no empty line.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      lines.push_back(line);
      line.clear();
      ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty())
    lines.push_back(line);
  return lines;
}

// Uses EXPECT because the fatal ASSERT needs a function returning void. The file is closed before
// it is read back, so that no text is still waiting in a buffer.
std::string Export(TextWindow &window, const std::string &path) {
  AsciiFile file;
  EXPECT_EQ(file.Create(path.c_str(), CreateReplace), nullptr);
  EXPECT_EQ(WriteImageListText(file, window), nullptr);
  file.Close(false);
  return ReadFileText(path);
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller imports it.
void WriteText(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sets values whose text form differs from the stored one: X and Y are stored times 256 with the
// sign turned, the angle in radians with the sign turned, the mismatch times 256 (640 is written
// as 2.5). The names hold a comma, quotes and outer blanks, which a row parser must not take for
// separators or padding.
TextWindow SampleWindow() {
  TextWindow w;
  ImageList &list = w.list;
  list.AppendEntry("/d/plain.png");
  ImageListEntry &a = list.AppendEntry("/d/mit, Komma.png");
  a.alignment.dx = -384; // X = 1.5
  a.alignment.dy = 1024;
  a.alignment.angle = static_cast<float>(-2 * 0.017453292519943295);
  a.alignment.scale = 1.25f;
  a.alignment.preamp = 0.5f;
  a.alignment.format = 17;
  // Read as a signed 16-bit number this is -32767, the value in the Select column; the import must
  // restore the same bits.
  a.flags = 0x8001;
  a.mismatch = 640;
  a.frame = 12;
  ImageListEntry &b = list.AppendEntry("/d/mit \"Zitat\".png");
  // The only row with values beyond Mismatch: the 2, the 1 and the 9 appear among the transform
  // values, 55 and 3.25 among the star properties.
  b.alignment.transform.order = 2;
  b.alignment.transform.N_match = 9;
  b.alignment.transform.cx[1] = 1;
  b.starCount = 55;
  b.meanFwhm = 3.25;
  list.AppendEntry("  vorn und hinten  .tif");
  list.master = 0;
  list.active = 1;
  list.StackOptions = 0x2804;
  // Leaves as VarianceClipHigh=250; the import puts that one number into both clipKappa and
  // clipUpper.
  list.clipKappa = 250;
  list.Dark_Intensity_Limit = 700;
  // One digit more than the export keeps: the file says 0.12345679, and the round trip compares
  // with that.
  list.MixWeight = 0.123456789;
  list.NormalGain = 2;
  list.SelectLimit = 0.5f;
  list.RangeFirst = 2;
  list.RangeLast = 3;
  list.subFields[0].axis[0] = {10, 100, 2};
  // The window's own sub-field is exported behind those of the list, so this axis becomes
  // Sub_Field_2_Y.
  w.own.axis[1] = {5, 50, 1};
  // Holds one CR LF and one LF CR. Either counts as a single break, so three Comment lines are
  // written, and the import joins them with CR LF.
  w.comment = "Zeile 1\r\nZeile 2\n\rZeile 3";
  w.pixelResolution = -2;
  w.imageFormat = 0x1234;
  return w;
}

} // namespace

// Pins the order and spelling of the lines. Zero offsets appear as -0 because their sign is
// turned, and an open sub-field axis shows its count 0xFFFFFFFF as -1.
TEST(ImageListText, ExportWritesTheLayout) {
  ListTempDir dir;
  TextWindow w = SampleWindow();
  const std::vector<std::string> lines = Lines(Export(w, dir.File("l.txt")));
  const std::vector<std::string> head = {
      "##Morvek_Image_List_Version_1_1",
      "#Comment=Zeile 1",
      "#Comment=Zeile 2",
      "#Comment=Zeile 3",
      "#Num_Images=4",
      "#Is_Active=1",
      "#Master_Index=0",
      "#PixelResolution=-2",
      "#Dark_Intensity_Limit=700",
      "#Dark_Difference_Limit=0",
      "#Image_Format=52",
      "#StackOptions=10244",
      "#StackScaling=0",
      "#ZeroOffset=512",
      "#RangeFirst=2",
      "#RangeLast=3",
      "#VarianceClipHigh=250",
      "#VarianceClipLow=10000",
      "#MixLimitLow=10240",
      "#MixLimitHigh=40960",
      "#MixWeight=0.12345679",
      "#NormalGain=2",
      "#SelectLimit=0.5",
      "#Sub_Field_0_X=10, 100, 2",
      "#Sub_Field_0_Y=0, -1, 1",
      "#Sub_Field_1_X=0, -1, 1",
      "#Sub_Field_1_Y=0, -1, 1",
      "#Sub_Field_2_X=0, -1, 1",
      "#Sub_Field_2_Y=5, 50, 1",
      "#Rows=11: Imagefile, Frameindex, X, Y, Angle, Scaling, Aspect, Preamp, Format, Select, "
      "Mismatch",
      "\"/d/plain.png\", 0, -0, -0, -0, 1, 1, 1, 0, 0, 0",
      "\"/d/mit, Komma.png\", 12, 1.5, -4, 2, 1.25, 1, 0.5, 17, -32767, 2.5",
  };
  // Fatal on a mismatch, because the indexing below would run past the end of a shorter result.
  // The two extra lines are the third and fourth image.
  ASSERT_EQ(lines.size(), head.size() + 2);
  for (std::size_t i = 0; i < head.size(); ++i)
    EXPECT_EQ(lines[i], head[i]);
  // With a fitted transform: the 23 exchange values and the seven star properties follow.
  EXPECT_EQ(lines[head.size()], "\"/d/mit \"\"Zitat\"\".png\", 0, -0, -0, -0, 1, 1, 1, 0, 0, 0, "
                                "2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, "
                                "0, 0, 55, 0, 3.25, 0, 0, 0, 0");
  EXPECT_EQ(lines.back(), "\"  vorn und hinten  .tif\", 0, -0, -0, -0, 1, 1, 1, 0, 0, 0");
}

// Some expected values differ from the sample because the text form drops something: the ninth
// digit of MixWeight, the high byte of the image format, the negative resolution.
TEST(ImageListText, RoundTripInReplaceMode) {
  ListTempDir dir;
  TextWindow w = SampleWindow();
  const std::string path = dir.File("liste.txt");
  Export(w, path);
  TextWindow back;
  Prompts prompts; // nothing to keep, master at the identity: no questions
  EXPECT_EQ(ImportImageList(back, path.c_str()), 4);
  EXPECT_TRUE(prompts.Records().empty());
  ImageList &list = back.list;
  ASSERT_EQ(list.Size(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(list.Entry(i)->name, w.list.Entry(i)->name);
  const ImageListEntry &a = *list.Entry(1);
  EXPECT_EQ(a.frame, 12);
  EXPECT_EQ(a.alignment.dx, -384);
  EXPECT_EQ(a.alignment.dy, 1024);
  EXPECT_NEAR(a.alignment.angle, w.list.Entry(1)->alignment.angle, 1e-7);
  EXPECT_EQ(a.alignment.scale, 1.25f);
  EXPECT_EQ(a.alignment.preamp, 0.5f);
  EXPECT_EQ(a.alignment.format, 17);
  EXPECT_EQ(a.flags, 0x8001);
  EXPECT_EQ(a.mismatch, 640);
  EXPECT_EQ(a.alignment.transform.order, 1); // rebuilt from the columns
  EXPECT_EQ(a.alignment.transform.N_match, 2);
  EXPECT_EQ(list.master, 0);
  EXPECT_EQ(list.active, 1);
  EXPECT_EQ(back.shown, 1);
  EXPECT_EQ(back.comment, "Zeile 1\r\nZeile 2\r\nZeile 3");
  EXPECT_EQ(back.pixelResolution, 0); // negative values count as not given
  EXPECT_EQ(back.imageFormat, 0x34);
  EXPECT_EQ(list.StackOptions, 0x2804);
  EXPECT_EQ(list.clipKappa, 250);
  EXPECT_EQ(list.clipUpper, 250);
  EXPECT_EQ(list.Dark_Intensity_Limit, 700);
  EXPECT_DOUBLE_EQ(list.MixWeight, 0.12345679);
  EXPECT_EQ(list.NormalGain, 2.0f);
  EXPECT_EQ(list.SelectLimit, 0.5f);
  EXPECT_EQ(list.RangeFirst, 2u);
  EXPECT_EQ(list.RangeLast, 3u);
  EXPECT_EQ(list.subFields[0].axis[0].step, 2);
  EXPECT_EQ(back.own.axis[1].start, 5);
  EXPECT_EQ(back.own.axis[1].count, 50u);
}

// Mixes CR LF, LF and lone CR as line ends. Eight rows give seven entries, since the row with the
// empty name is dropped. The Master_Index line keeps the message about a missing master away.
TEST(ImageListText, AwkwardNamesSurviveAndOldRowsStillRead) {
  ListTempDir dir;
  const std::string path = dir.File("rows.txt");
  WriteText(path, "#Master_Index=0\r\n"
                  "\"/q/a,b\"\"c\"\".png\", 1, 2\r\n"
                  "\"/q/nur Anfang, 3, 4, 5\n"
                  "/q/ohne.png, 7\r"
                  "\"/q/zwei.png\" 2\n"
                  "/q/bloss.png\n"
                  "\"\", 9\n"
                  "\"/q/x.png\", 0, 1.5, -2, 90, 2, 1, 1, 4, 1, 1.25, 3\n"
                  "\"/q/caf\xe9.png\"\n");
  TextWindow w;
  Prompts prompts;
  EXPECT_EQ(ImportImageList(w, path.c_str()), 7);
  ImageList &list = w.list;
  ASSERT_EQ(list.Size(), 7);
  EXPECT_EQ(list.Entry(0)->name, "/q/a,b\"c\".png");
  EXPECT_EQ(list.Entry(0)->frame, 1);
  EXPECT_TRUE(list.Entry(0)->alignment.IsIdentity()); // two numbers: X not taken
  EXPECT_EQ(list.Entry(1)->name, "/q/nur Anfang");    // no closing quote: the plain rule
  EXPECT_EQ(list.Entry(1)->frame, 3);
  // This row reads as frame 3, X = 4, Y = 5, so X is stored as -1024. The first row has an X of 2
  // but no Y, and neither is applied.
  EXPECT_EQ(list.Entry(1)->alignment.dx, -4 * 256);
  EXPECT_EQ(list.Entry(2)->name, "/q/ohne.png");
  EXPECT_EQ(list.Entry(2)->frame, 7);
  EXPECT_EQ(list.Entry(3)->frame, 2);
  EXPECT_EQ(list.Entry(4)->frame, 0);
  // X 1.5 gives -1.5 * 256 = -384, Y -2 gives 512, 90 degrees give -pi/2 and Mismatch 1.25 gives
  // 320. The lone number after Mismatch changes none of these.
  const ImageListEntry &x = *list.Entry(5);
  EXPECT_EQ(x.alignment.dx, -384);
  EXPECT_EQ(x.alignment.dy, 512);
  EXPECT_FLOAT_EQ(x.alignment.angle, -1.5707964f);
  EXPECT_EQ(x.alignment.scale, 2);
  EXPECT_EQ(x.alignment.format, 4);
  EXPECT_EQ(x.flags, 1);
  EXPECT_EQ(x.mismatch, 320);
  EXPECT_EQ(list.Entry(6)->name, "/q/caf\xc3\xa9.png"); // Windows-1252 read as such
}

// Converting a NaN or an out-of-range floating value to an integer is undefined in C++, so such
// input has to be caught before the conversion. A NaN frame becomes 0, -7e20 stops at INT32_MIN, a
// negative RangeLast becomes 0 and a NaN MixWeight leaves the 5 in place.
TEST(ImageListText, HostileNumbersStayInRange) {
  ListTempDir dir;
  const std::string path = dir.File("wild.txt");
  WriteText(path, "#Master_Index=99999999999999\n#RangeLast=-5\n#MixWeight=nan\n"
                  "/w/a.png, nan, 1e300, -inf, 1e308, nan, 0, 0, 1e30, -1e30, 1e300\n"
                  "/w/b.png, -7e20\n");
  TextWindow w;
  Prompts prompts;
  // The index names no entry, so the first row becomes master; its own wild offsets then raise the
  // second question, about the position correction.
  prompts.AnswerMessageBox(IDOK, "existiert nicht");
  prompts.AnswerMessageBox(IDNO, "Positionskorrektur");
  EXPECT_EQ(ImportImageList(w, path.c_str()), 2);
  ASSERT_EQ(w.list.Size(), 2);
  EXPECT_EQ(w.list.Entry(0)->frame, 0);
  EXPECT_EQ(w.list.Entry(1)->frame, INT32_MIN);
  EXPECT_EQ(w.list.RangeLast, 0u);
  EXPECT_EQ(w.list.MixWeight, 5.0);
}

// A missing line and a negative index both count as no master specified, while index 2 with two
// images (0 and 1) counts as naming an entry that doesn't exist. Either way the user is told and
// entry 0 takes over.
TEST(ImageListText, MasterMessagesAndQuestion) {
  ListTempDir dir;
  struct Case {
    const char *masterLine;
    const char *message;
  } cases[] = {
      {"", "In der importierten Liste ist kein Master spezifiziert! Das erste Bild wurde als "
           "Master ausgewählt."},
      {"#Master_Index=-3\n", "In der importierten Liste ist kein Master spezifiziert!"},
      {"#Master_Index=2\n", "Der in der importierten Liste als Master spezifizierte Eintrag "
                            "existiert nicht!\nDas erste Bild wurde als Master ausgewählt."},
  };
  for (const Case &c : cases) {
    const std::string path = dir.File("m.txt");
    WriteText(path, std::string(c.masterLine) + "a.png\nb.png\n");
    TextWindow w;
    Prompts prompts;
    prompts.AnswerMessageBox(IDOK, c.message);
    EXPECT_EQ(ImportImageList(w, path.c_str()), 2);
    ASSERT_EQ(prompts.Records().size(), 1u);
    EXPECT_EQ(prompts.Records()[0].caption, "Dateiliste importieren:");
    EXPECT_EQ(prompts.Records()[0].icon, platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(w.list.master, 0);
  }

  // A master with a position correction: rebase the others (Yes) or just clear it (No).
  const std::string path = dir.File("shift.txt");
  WriteText(path, "#Master_Index=1\na.png, 0, 1, 0\nb.png, 0, 3, 0\n");
  for (int answer : {IDYES, IDNO}) {
    TextWindow w;
    Prompts prompts;
    prompts.AnswerMessageBox(answer, "Soll die Position der anderen Bilder ebenfalls um diese "
                                     "Korrektur des Masters verschoben werden?");
    EXPECT_EQ(ImportImageList(w, path.c_str()), 2);
    EXPECT_TRUE(w.list.Entry(1)->alignment.IsIdentity());
    // X = 1 and X = 3 are stored as -256 and -768. Yes subtracts the master's offset, -256 -
    // (-768) = 512; No leaves the other image at -256.
    EXPECT_EQ(w.list.Entry(0)->alignment.dx, answer == IDYES ? 512 : -256);
  }
  // A single entry is cleared without asking.
  WriteText(path, "#Master_Index=0\na.png, 0, 1, 0\n");
  TextWindow single;
  Prompts none;
  EXPECT_EQ(ImportImageList(single, path.c_str()), 1);
  EXPECT_TRUE(single.list.Entry(0)->alignment.IsIdentity());
}

TEST(ImageListText, ExportedSwitchedOffMasterComesBackAsTheFirst) {
  ListTempDir dir;
  TextWindow w;
  FillList(w.list, 3);
  // The complement of index 2 is -3. A negative index counts as no master on import, so the text
  // form loses which entry was switched off and the first image is chosen.
  w.list.master = ~2;
  const std::string path = dir.File("off.txt");
  Export(w, path);
  TextWindow back;
  Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "kein Master spezifiziert");
  EXPECT_EQ(ImportImageList(back, path.c_str()), 3);
  EXPECT_EQ(back.list.master, 0);
}

TEST(ImageListText, HeaderKeys) {
  ListTempDir dir;
  const std::string path = dir.File("keys.txt");
  WriteText(path, "##Morvek_Image_List_Version_1_0\r\n"
                  "  #StackOptions=-1\r\n"
                  "#Dark_Intensity_Limit=2\r\n"
                  "#Dark_Difference_Limit=1\r\n"
                  "#Sub_Field_1_X=10, 200\r\n"
                  "#Sub_Field_1_Y=5\r\n"
                  "#Sub_Field_0_Y=1, 2, 0\r\n"
                  "#MIXWEIGHT=2.5\r\n"
                  "#Image_Format=511\r\n"
                  "#Master_Index=0\r\n"
                  "#VarianceClipHighX=7\r\n"
                  "\r\n"
                  "a.png\r\n");
  TextWindow w;
  w.imageFormat = 0xAB00;
  Prompts prompts;
  EXPECT_EQ(ImportImageList(w, path.c_str()), 1);
  ImageList &list = w.list;
  EXPECT_EQ(list.StackOptions, 0xFFFF);
  // The limits 2 and 1 of this 1_0 file come in times 256, while the 700 of the 1_1 file in the
  // round trip is taken as it stands.
  EXPECT_EQ(list.Dark_Intensity_Limit, 512);
  EXPECT_EQ(list.Dark_Difference_Limit, 256);
  // Two numbers give start and count, and the step stays 1. The Y line with its single number
  // leaves the count open at 0xFFFFFFFF.
  EXPECT_EQ(list.subFields[1].axis[0].start, 10);
  EXPECT_EQ(list.subFields[1].axis[0].count, 200u);
  EXPECT_EQ(list.subFields[1].axis[0].step, 1);
  EXPECT_EQ(list.subFields[1].axis[1].count, 0xFFFFFFFFu);
  EXPECT_EQ(list.subFields[0].axis[1].count, 0xFFFFFFFFu); // step 0: not taken
  EXPECT_EQ(list.MixWeight, 2.5);
  EXPECT_EQ(w.imageFormat, 0xFF);
  EXPECT_EQ(list.clipUpper, 1000); // a longer word is not the key
}

TEST(ImageListText, HeaderOnlyAndAppendMode) {
  ListTempDir dir;
  const std::string path = dir.File("head.txt");
  WriteText(path, "#Comment=nur Kopf\n#MixWeight=3\n#Master_Index=0\n");
  TextWindow w;
  FillList(w.list, 2);
  w.comment = "alt";
  {
    Prompts prompts;
    prompts.AnswerMessageBox(IDNO, "Sollen die bisher ausgewählten Bilder erhalten bleiben?");
    EXPECT_EQ(ImportImageList(w, path.c_str()), 0);
    EXPECT_EQ(prompts.Records()[0].caption, "Bilder-Liste laden oder einfügen");
    EXPECT_EQ(prompts.Records()[0].type & 0xF, platform::MB_YESNOCANCEL);
  }
  // A file without rows still empties the list once the user declines to keep the old images. Its
  // comment is taken, but its MixWeight of 3 is not.
  EXPECT_EQ(w.list.Size(), 0);
  EXPECT_EQ(w.list.MixWeight, 5.0);
  EXPECT_EQ(w.comment, "nur Kopf");

  // Append: the rows join the list, the comment grows, the header's settings stay out.
  const std::string more = dir.File("more.txt");
  WriteText(more, "#Comment=zwei\n#Master_Index=1\n#MixWeight=3\nc.png\nd.png\n");
  FillList(w.list, 2);
  w.list.master = 0;
  {
    Prompts prompts;
    prompts.AnswerMessageBox(IDYES, "erhalten bleiben");
    EXPECT_EQ(ImportImageList(w, more.c_str()), 2);
  }
  ASSERT_EQ(w.list.Size(), 4);
  EXPECT_EQ(w.list.Entry(3)->origin, 3);
  // The file's Master_Index of 1 is not applied to the joined list; the master set before the
  // import stays.
  EXPECT_EQ(w.list.master, 0);
  EXPECT_EQ(w.list.MixWeight, 5.0);
  EXPECT_EQ(w.list.active, 1);
  EXPECT_EQ(w.comment, "nur Kopf\r\nzwei");

  // A local image is offered to keep; Cancel ends the import.
  TextWindow local;
  local.local = true;
  Prompts prompts;
  prompts.AnswerMessageBox(IDCANCEL, "Soll das lokale Bild erhalten bleiben?");
  // A cancelled import returns -1, which sets it apart from the 0 of an import that added no
  // images.
  EXPECT_EQ(ImportImageList(local, more.c_str()), -1);
  EXPECT_EQ(local.list.Size(), 0);
}

TEST(ImageListText, FileChoiceAndNonTextFiles) {
  ListTempDir dir;
  const std::string binary = dir.File("bild.bin");
  // The length 16 is passed because the header contains zero bytes; without it the string would
  // end at the first of them.
  WriteText(binary, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(200, '\0'));
  TextWindow w;
  {
    Prompts prompts;
    prompts.AnswerMessageBox(IDNO, "Bei der Datei scheint es sich nicht um eine Textdatei zu "
                                   "handeln! Trotzdem importieren?");
    EXPECT_EQ(ImportImageList(w, binary.c_str()), 0);
  }
  {
    // A name with wildcards opens the dialog; cancelled reads nothing.
    Prompts prompts;
    prompts.AnswerOpenFile(std::nullopt);
    EXPECT_EQ(ImportImageList(w, "*.txt"), 0);
    EXPECT_EQ(prompts.Records()[0].file.title, "Bilder-Liste importieren (*.txt)");
    EXPECT_EQ(prompts.Records()[0].file.filter,
              "Textdateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*|");
  }
  {
    Prompts prompts;
    prompts.AnswerOpenFile(platform::FileDialogResult{dir.path.string(), {"fehlt.txt"}, 1});
    prompts.AnswerMessageBox(IDOK, "fehlt.txt :\n\n");
    // A null path opens the dialog too. The chosen file doesn't exist, so an error box follows the
    // dialog and is the last record.
    EXPECT_EQ(ImportImageList(w, nullptr), 0);
    EXPECT_EQ(prompts.Records().back().caption, "Fehler:");
  }
}

TEST(ImageListText, ExportCommand) {
  ListTempDir dir;
  TextWindow w;
  w.list.AppendEntry((dir.path / "nacht.cr2").c_str());
  {
    Prompts prompts;
    prompts.AnswerSaveFile(std::nullopt);
    EXPECT_FALSE(ExportImageList(w));
    const platform::PromptRecord &r = prompts.Records()[0];
    EXPECT_EQ(r.file.title, "Bilder-Liste exportieren (*.txt)");
    EXPECT_EQ(r.file.initialName, (dir.path / "nacht").string());
    EXPECT_EQ(r.file.defaultExt, "txt");
  }
  Prompts prompts;
  prompts.AnswerSaveFile(platform::FileDialogResult{dir.path.string(), {"liste"}, 1});
  EXPECT_TRUE(ExportImageList(w));
  const std::string text = ReadFileText(dir.File("liste.txt"));
  EXPECT_EQ(text.rfind("##Morvek_Image_List_Version_1_1\r\n", 0), 0u);
  EXPECT_NE(text.find("nacht.cr2\", 0, -0"), std::string::npos);
}

TEST(ImageListText, FailedExportLeavesTheOldListByteIdentical) {
  ListTempDir dir;
  const std::string old(3000, 'o');
  const std::string name = dir.Touch("liste.txt", old);
  TextWindow w;
  // 200 rows of over 40 characters exceed the child's limit of 4096 bytes, while the old list with
  // its 3000 bytes stays below it. The export therefore fails while writing, not at the start.
  for (int i = 0; i < 200; ++i)
    w.list.AppendEntry((dir.path / ("nacht" + std::to_string(i) + ".cr2")).c_str());
  // The child runs this test again from its start and checks its own folder.
  EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(4096), [&] {
    Prompts prompts;
    prompts.AnswerSaveFile(platform::FileDialogResult{dir.path.string(), {"liste.txt"}, 1});
    prompts.AnswerMessageBox(IDOK, name + " :\n\nDiskette/Platte voll");
    // The export has to run before the records are counted; two are expected, the save dialog and
    // the error box.
    const bool failed = !ExportImageList(w) && prompts.Records().size() == 2;
    // Besides the unchanged text, the list must be the only entry in the folder, so a leftover
    // temporary file fails the test as well.
    const bool kept =
        ReadFileText(name) == old && std::distance(std::filesystem::directory_iterator(dir.path),
                                                   std::filesystem::directory_iterator()) == 1;
    std::filesystem::remove_all(dir.path);
    return failed && kept;
  });
}
