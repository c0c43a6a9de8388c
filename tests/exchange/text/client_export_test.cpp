// The client's export front ends driven as a person or a command file drives them: the menu's
// text export read back by Python's csv module and by Octave, the xdf save with its comments,
// bitmaps checked by ImageMagick, the requests of the command language, and a failed export
// that must leave the old file as it was.

#include "app/client/client_fixture.h"

#include "base/array/arry.h"
#include "base/array/arry_test_util.h"
#include "base/datafile/support/temp_dir.h"
#include "base/datafile/xdf_file.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "datasets/model/brelix_data.h"
#include "exchange/spreadsheet/sheet_dump.h"
#include "exchange/text/text_export.h"
#include "image/files/bmp_file.h"
#include "support/child_limits.h"
#include "support/dialog_answer.h"
#include "support/office.h"
#include "support/run_capturing.h"
#include "ui/dialog/client_request.h"
#include "ui/files/res/cmnt_resources.h"
#include "ui/settings/ini_import.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

Arry Vector(const std::vector<double> &v) {
  return arrytest::Make(ArrDouble, {static_cast<uint32_t>(v.size())}, v);
}

std::vector<double> Numbers(const std::string &text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (double d; in >> d;)
    v.push_back(d);
  return v;
}

bool Installed(const char *program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Text(const std::string &name) {
  const std::vector<unsigned char> bytes = ReadAll(name);
  return std::string(bytes.begin(), bytes.end());
}

class ClientExportTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    Client()->DeleteDataSets(1, Client()->DataSetCount() - 1);
  }
  BrelixData &Set(int i) {
    EXPECT_TRUE(Client()->EnsureDataSets(i));
    return *Client()->DataSet(i);
  }
  FileDialogResult In(const char *name) { return FileDialogResult{dir.path.string(), {name}, 1}; }
  // Client request 13, sub-kind 8, on data set index; the answer.
  int32_t Request(int32_t code, int index, const void *first, const void *second) {
    ClientRequest r;
    r.kind = 8;
    r.code = code;
    r.a.SetInt(index);
    r.b.SetPtr(first);
    r.c.SetPtr(second);
    EXPECT_EQ(Client()->HandleRequest(kRequestScript, reinterpret_cast<LParam>(&r)),
              kRequestHandled);
    return r.code;
  }

  TempDir dir;
  uitest::Prompts prompts;
};

// Both forms of the menu's dialog: decimal point with tabs, decimal comma with "; ".
TEST_F(ClientExportTest, MenuTextExportReadsBackInPythonAndOctave) {
  const std::vector<double> x{1.5, -2.25, 1e-07, 123456}, y{0.001, 2, -3.5, 42};
  Set(0).X = Vector(x);
  Set(0).Y = Vector(y);
  Set(0).SetComment("Messung");
  const bool octave = Installed("octave-cli");
  for (bool comma : {false, true}) {
    const char *file = comma ? "komma.txt" : "tab.txt";
    const std::string name = dir.File(file);
    prompts.AnswerSaveFile(In(file));
    {
      uitest::DialogAnswer answer(std::vector<uitest::DialogStep>{
          {"Datensätze als Text exportieren:",
           {},
           {{kTextExportLayoutGroupId + 2, true},
            {kTextExportFirstCheckId, comma},
            {kTextExportFirstCheckId + 1, comma},
            {kTextExportFirstCheckId + 2, !comma}}},
          {"Datensätze speichern", {}, {}},
          {"Kommentar(e) zu Datensatz 1:", {}, {}}});
      Client()->ExportCommand(7172);
    }
    const std::string text = Text(name);
    EXPECT_NE(text.find(comma ? "1,5; 0,001\r\n" : "1.5\t0.001\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("Messung\r\n", 0), 0u) << text;
    std::vector<double> expected;
    for (size_t i = 0; i < x.size(); ++i)
      expected.insert(expected.end(), {x[i], y[i]});

    const std::string python =
        "import csv, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], newline=''), delimiter=sys.argv[2]))[1:]\n"
        "print(' '.join(repr(float(v.strip().replace(',', '.'))) for r in rows for v in r))\n";
    const std::string fromPython =
        testrun::RunCapturing({"/usr/bin/python3", "-c", python, name, comma ? ";" : "\t"});
    EXPECT_EQ(Numbers(fromPython), expected) << fromPython;
    if (!octave)
      continue;
    // dlmread knows only the decimal point: the comma form is read from a converted copy.
    const std::string script =
        "f = '" + name + "'; " +
        (comma ? "t = strrep(fileread(f), ',', '.'); f = [f '.oct']; "
                 "h = fopen(f, 'w'); fputs(h, t); fclose(h); "
               : "") +
        "m = dlmread(f, '" + (comma ? ";" : "\\t") + "', 1, 0); printf('%.17g ', m');";
    const std::string fromOctave = testrun::RunCapturing({"octave-cli", "--eval", script});
    EXPECT_EQ(Numbers(fromOctave), expected) << fromOctave;
  }
  EXPECT_EQ(Set(0).fileName, dir.File("tab.txt")); // a set without a file remembers the first
  EXPECT_FALSE(Set(0).flags & DsModified);
  if (!octave)
    GTEST_SKIP() << "octave-cli is not installed; Python's reading was checked";
}

TEST_F(ClientExportTest, SavedSetsCarryTheirCommentsAndOnlyTheFirstIsAsked) {
  Set(0).X = Vector({1, 2});
  Set(0).Y = Vector({3, 4});
  Set(0).SetComment("Alt");
  Set(1).Y = Vector({5, 6, 7});
  Set(1).SetComment("Zweiter");
  Client()->SetDataSetsModified({0, 1}, true);
  prompts.AnswerSaveFile(In("sets.xdf"));
  {
    uitest::DialogAnswer answer([](HDialog &d, int n) {
      if (n == 0) {
        EXPECT_EQ(d.GetCaption(), "Datensätze speichern");
        uitest::DialogAnswer::Press(d, kDSetSelAllId);
        uitest::DialogAnswer::Press(d, IDOK);
        return;
      }
      EXPECT_EQ(n, 1) << d.GetCaption();
      EXPECT_EQ(d.GetCaption(), "Kommentar zu Datensatz 1");
      uitest::DialogAnswer::Answer(d, {"", {{kCmntFirstEditId, "Erster"}}, {}, kCmntSkipId});
    });
    Client()->ExportCommand(7163);
    EXPECT_EQ(answer.answered, 2);
  }
  const std::string name = dir.File("sets.xdf");
  xdfile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  const char *names[] = {"Erster", "Zweiter"};
  const std::vector<double> ys[] = {{3, 4}, {5, 6, 7}};
  for (int n = 0; n < 2; ++n) {
    d2DSet set;
    char text[80] = {};
    ASSERT_EQ(f.ReadDataSetObject(n, set, 0, text, nullptr), nullptr) << n;
    EXPECT_STREQ(text, names[n]);
    EXPECT_EQ(arrytest::Values(set.Y), ys[n]);
  }
  f.Close(false);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Set(i).fileName, name);
    EXPECT_FALSE(Set(i).flags & DsModified);
  }
  EXPECT_STREQ(Set(0).comment, "Erster");
}

TEST_F(ClientExportTest, BitmapsOfThreeSetsWhereTwoCannotBeConverted) {
  Set(0).Y = Vector({1, 2});
  Set(1).X = Vector({3});
  const uint32_t counts[2] = {3, 2};
  Arry field(ArrDouble, 2, counts);
  for (int i = 0; i < 6; ++i)
    reinterpret_cast<double *>(field.Data())[i] = 0x102030 + i;
  Set(2).Z = std::move(field);
  Set(2).noZ = 0;
  prompts.AnswerSaveFile(In("bild.bmp"));
  prompts.AnswerMessageBox(IDOK, "Mehrere Datensätze konnten nicht in Bitmaps umgewandelt werden!");
  {
    uitest::DialogAnswer answer([](HDialog &d) {
      uitest::DialogAnswer::Press(d, kDSetSelAllId);
      uitest::DialogAnswer::Press(d, IDOK);
    });
    Client()->ExportCommand(7173);
  }
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  const std::string name = dir.File("bild.bmp");
  EXPECT_EQ(Set(2).fileName, name);
  std::unique_ptr<Dib> dib;
  ASSERT_TRUE(ReadDibFile(name.c_str(), dib));
  EXPECT_EQ(dib->width, 3);
  EXPECT_EQ(dib->height, 2);
  EXPECT_EQ(dib->Row(1)[3 * 2 + 2], 0x35); // red: the low byte of element 2 x 2 + 1
  if (!Installed("identify"))
    GTEST_SKIP() << "ImageMagick's identify is not installed; the bitmap was read back";
  EXPECT_EQ(testrun::RunCapturing({"identify", "-format", "%m %w %h", name}), "BMP3 3 2");
}

TEST_F(ClientExportTest, RequestsAnswerAsTheirModesSay) {
  Set(0).X = Vector({1, 2, 3});
  Set(0).Y = Vector({4, 5, 6});
  Client()->SetDataSetModified(0, true);
  // 1022 in mode 3 only clears the modified mark.
  EXPECT_EQ(Request(1022, 0, reinterpret_cast<const void *>(intptr_t{3}), nullptr), 1);
  EXPECT_FALSE(Set(0).flags & DsModified);
  // 1024: rows, a given name without a dialog, texts from the request.
  const std::string name = dir.File("req.txt");
  const char *texts[4] = {name.c_str(), ",", "[", "]"};
  const int32_t words[3] = {1, TextExpRows, 0};
  EXPECT_EQ(Request(1024, 0, texts, words), 1);
  EXPECT_EQ(Text(name), "[1,2,3]\r\n[4,5,6]\r\n");
  EXPECT_EQ(Set(0).fileName, name);
  // A set the export cannot take is refused before any file is chosen.
  Set(1).X = Vector({1, 2});
  Set(1).Z = Vector({1, 2, 3});
  prompts.AnswerMessageBox(IDOK, "Datensatz 2 ist für den Export nicht geeignet initialisiert!");
  EXPECT_EQ(Request(1024, 1, texts, words), 0);
  // 1023 with a name that presets the dialog, and no comment question.
  const std::string xdf = dir.File("req.xdf");
  prompts.AnswerSaveFile(In("req.xdf"));
  EXPECT_EQ(Request(1023, 0, xdf.c_str(), reinterpret_cast<const void *>(intptr_t{1})), 1);
  xdfile f;
  ASSERT_EQ(f.Open(xdf.c_str(), false), nullptr);
  EXPECT_EQ(f.CountDataSets(0), 1u);
  f.Close(false);
  // A cancelled comment before anything was written leaves the file alone.
  const int32_t ask[3] = {1, TextExpRows, TextExpAskComments};
  {
    uitest::DialogAnswer answer(std::vector<uitest::DialogStep>{
        {"Kommentar(e) zu Datensatz 1:", {}, {}, IDCANCEL}});
    EXPECT_EQ(Request(1024, 0, texts, ask), 0);
  }
  EXPECT_EQ(Text(name), "[1,2,3]\r\n[4,5,6]\r\n");
  // The plot object's note, declined.
  prompts.AnswerMessageBox(IDNO, "Plots können als Objekte");
  Client()->ExportCommand(7179);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

// The menu's workbook export of two sets into a text file is refused before the office is asked,
// in a file error box; nothing is written.
TEST_F(ClientExportTest, WorkbookMenuRefusesTwoSetsForOneTextFile) {
  Set(0).Y = Vector({1, 2});
  Set(1).Y = Vector({3});
  prompts.AnswerSaveFile(In("zwei.csv"));
  prompts.AnswerMessageBox(IDOK, "Excel/Calc kann nur immer ein Arbeitsblatt (bzw. Datensatz) in "
                                 "eine Textdatei exportieren!");
  {
    uitest::DialogAnswer answer([](HDialog &d) {
      uitest::DialogAnswer::Press(d, kDSetSelAllId);
      uitest::DialogAnswer::Press(d, IDOK);
    });
    Client()->ExportCommand(7177);
  }
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_NE(prompts.Records().back().text.find(dir.File("zwei.csv") + " :\n\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("zwei.csv")));
  EXPECT_TRUE(Set(0).fileName.empty());
}

// Request 1026 writes a workbook through the office (mode 1 creates, mode 2 appends a sheet): each
// sheet holds the set's label, name and comment above its values; the set remembers the file and
// is no longer modified. Read back by sheet_dump.py.
TEST_F(ClientExportTest, WorkbooksByRequestCreateAndAppend) {
  if (const std::string why = officetest::OfficeMissing(); !why.empty())
    GTEST_SKIP() << why;
  // The shell's own system folder lacks the office bridge.
  const std::filesystem::path system = std::getenv("ORVALIS_SYSTEM_DIR");
  std::filesystem::create_directories(system);
  std::filesystem::copy_file(
      SystemDirBeside(std::filesystem::read_symlink("/proc/self/exe")) + "/calc_bridge.py",
      system / "calc_bridge.py", std::filesystem::copy_options::overwrite_existing);
  Set(0).X = Vector({1, 2});
  Set(0).Y = Vector({3, 4});
  Set(0).SetComment("Messung");
  Set(0).SetFileName("/daten/alt.xdf"); // not written: the texts are label, name and comment
  Set(1).Y = Vector({5});
  Client()->SetDataSetsModified({0, 1}, true);
  const std::string name = dir.File("req.xlsx");
  const int32_t create[3] = {1, 0, 0}, append[3] = {2, 0, 0};
  EXPECT_EQ(Request(1026, 0, name.c_str(), create), 1);
  EXPECT_EQ(Request(1026, 1, name.c_str(), append), 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Set(i).fileName, name);
    EXPECT_FALSE(Set(i).flags & DsModified);
  }
  TempDir scratch;
  EXPECT_EQ(SheetDump(name, scratch), "sheet Datensatz1\n"
                                      "Datensatz1!0,0=s:Datensatz1\n"
                                      "Datensatz1!0,1=s:Messung\n"
                                      "Datensatz1!0,2=s:Messung\n"
                                      "Datensatz1!0,3=1.0\nDatensatz1!1,3=3.0\n"
                                      "Datensatz1!0,4=2.0\nDatensatz1!1,4=4.0\n"
                                      "sheet Datensatz2\n"
                                      "Datensatz2!0,0=s:Datensatz2\n"
                                      "Datensatz2!0,3=5.0\n");
}

// A file-size limit stops each export halfway: the old file stays byte for byte, and the user
// is told.
TEST_F(ClientExportTest, AFailedExportKeepsTheOldFile) {
  const uint32_t counts[2] = {100, 100};
  Arry field(ArrDouble, 2, counts);
  field.FillLinear(0, 1e6);
  Set(0).Z = std::move(field);
  Set(0).noZ = 0;
  const std::string old = "alter Inhalt\n";
  struct Case {
    const char *what;
    int32_t code;
    const char *file;
  } cases[] = {{"text", 1024, "alt.txt"}, {"xdf", 1023, "alt.xdf"}, {"bitmap", 1025, "alt.bmp"}};
  for (const Case &c : cases) {
    const std::string name = dir.File(c.file);
    WriteAll(name, std::vector<unsigned char>(old.begin(), old.end()));
    SCOPED_TRACE(c.what);
    const auto check = [&] {
      const char *texts[4] = {name.c_str(), " ", nullptr, nullptr};
      const int32_t words[3] = {1, TextExpMatrix, 0};
      int32_t answer = 0;
      // The xdf and bitmap requests ask the name, preset with the given one.
      if (c.code != 1024)
        prompts.AnswerSaveFile(In(c.file));
      prompts.AnswerMessageBox(IDOK);
      if (c.code == 1024)
        answer = Request(c.code, 0, texts, words);
      else if (c.code == 1023)
        answer = Request(c.code, 0, name.c_str(), reinterpret_cast<const void *>(intptr_t{1}));
      else
        answer = Request(c.code, 0, name.c_str(), words);
      return answer == 0 && prompts.PendingAnswers() == 0 && Text(name) == old;
    };
    EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(4096), check);
  }
}

} // namespace
