// Spreadsheet files and ranges read through the real office, started by the program's own
// bridge: workbooks made by openpyxl (numbers, texts, booleans, dates, two sheets) and the
// office's own xls, ods and csv copies of them, read by sheet number and name, with titles and
// in series; a damaged workbook; request 1020 from a command file; the general import of a
// workbook, where the test marks the range through the bridge before it answers the prompt;
// and, with the office run as the installed one runs (headless, not driven by a script), the
// menu's workbook import through the program's own range dialog, which gives the data OPENXLS
// gives for the same range.
// Skipped where the office or its Python module is missing.

#include "app/client/client_fixture.h"

#include "app/client/target_dialog.h"
#include "app/cmdwin/cmd_forward.h"
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "datasets/model/brelix_data.h"
#include "exchange/spreadsheet/range_marking.h"
#include "exchange/spreadsheet/sheet_range_dialog.h"
#include "exchange/spreadsheet/spreadsheet_app.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/spreadsheet/spreadsheet_read.h"
#include "exchange/targets/field_split_dialog.h"
#include "exchange/text/text_import.h"
#include "platform/automation.h"
#include "platform/controls/combo_box.h"
#include "platform/messages.h"
#include "platform/qt_prompter.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/script_values.h"
#include "script/session/script_session.h"
#include "script/symbol_table.h"
#include "script/spreadsheet_import_options.h"
#include "support/client_session.h"
#include "support/dialog_answer.h"
#include "support/office.h"
#include "support/test_window.h"
#include "ui/dialog/client_request.h"
#include "ui/files/fname.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

using V = std::vector<double>;

V Values(const Arry &a) {
  if (!a.Data() || a.Rank() == 0)
    return {};
  Arry copy(a, ArrDouble, 0);
  copy.Redim1D(copy.Count());
  const auto *p = reinterpret_cast<const double *>(copy.FirstElementPtr());
  return V(p, p + copy.Count());
}

// Sheet "Messung": titles Zeit, Strom, Spannung over three rows of numbers. Sheet "Gemischt":
// a number, a text with a decimal comma, a boolean and a date in each row, one text invalid.
constexpr const char *kMakeWorkbook = R"(
import sys, datetime, openpyxl
book = openpyxl.Workbook()
one = book.active
one.title = "Messung"
one.append(["Zeit", "Strom", "Spannung"])
for row in ([1, 0.5, 10], [2, 0.75, 20], [3, 1.0, 30]):
    one.append(row)
two = book.create_sheet("Gemischt")
two.append([1.5, "3,5", True, datetime.datetime(2023, 3, 15)])
two.append([2, "x", False, datetime.datetime(2023, 3, 16, 12, 0)])
book.save(sys.argv[1])
print("ok")
)";

class SpreadsheetOffice : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!officetest::OfficeMissing().empty())
      return;
    folder_ = new officetest::TempFolder;
    const std::string book = folder_->File("werte.xlsx");
    if (officetest::RunPython(kMakeWorkbook, {book}) != "ok\n")
      return;
    // The office's own copies of the first sheet in its other formats.
    try {
      OpenOfficeCalc calc;
      // Not read-only: the office refuses to format the cells of a read-only document.
      if (calc.Connect(book.c_str(), 0, 0)) {
        calc.AttachSheets();
        calc.SelectSheet(0);
        for (const char *name : {"werte.xls", "werte.ods", "werte.csv"})
          calc.SaveAs(folder_->File(name), SpreadsheetFileTypeOf(name));
        // A German CSV: numbers shown with a decimal comma, cells separated by semicolons.
        Variant locale = calc.ServiceManager().Call(
            "Bridge_GetStruct", {Variant::Text("com.sun.star.lang.Locale")});
        locale.ObjectValue().Put("Language", Variant::Text("de"));
        locale.ObjectValue().Put("Country", Variant::Text("DE"));
        const Variant german =
            calc.Document().Call("getNumberFormats").ObjectValue().Call(
                "getStandardFormat", {Variant::I2(16), std::move(locale)}); // NUMBER
        calc.SelectRange(SpreadsheetRangeSpec{});
        calc.Range().Put("NumberFormat", german);
        calc.SaveAs(folder_->File("deutsch.csv"), SsFileCsv, "59,34,76");
        calc.Close();
        made_ = true;
      }
    } catch (const std::exception &e) {
      ADD_FAILURE() << "fixtures: " << e.what();
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    if (const std::string why = officetest::OfficeMissing(); !why.empty())
      GTEST_SKIP() << why;
    ASSERT_TRUE(made_) << "the workbooks were not made (python3-openpyxl?)";
    InvalidCellValue() = -1;
    import.target = &view;
  }
  void TearDown() override {
    InvalidCellValue() = NAN;
    DateBaseMode() = 1;
    InvalidCellMode() = 1;
  }
  static std::string File(const char *name) { return folder_->File(name); }

  // The documents loaded in the office.
  static int OpenDocuments() {
    const ObjectRef manager =
        platform::CreateAutomationObject("com.sun.star.ServiceManager", CalcBridgeOptions());
    const ObjectRef documents =
        manager.Call("createInstance", {Variant::Text("com.sun.star.frame.Desktop")})
            .ObjectValue()
            .Call("getComponents")
            .ObjectValue()
            .Call("createEnumeration")
            .ObjectValue();
    int count = 0;
    for (; documents.Call("hasMoreElements").BoolValue(); ++count)
      documents.Call("nextElement");
    return count;
  }

  int Read(const char *file, SpreadsheetImportOptions options) {
    error.clear();
    return ImportSpreadsheet(nullptr, File(file).c_str(), import, error, options);
  }

  static inline officetest::TempFolder *folder_ = nullptr;
  static inline bool made_ = false;
  SpreadsheetImport import;
  d3DSet view;
  std::string error;
};

TEST_F(SpreadsheetOffice, EveryFormatGivesTheSameSheetWithItsTitles) {
  for (const char *file : {"werte.xlsx", "werte.xls", "werte.ods", "werte.csv"}) {
    SCOPED_TRACE(file);
    SpreadsheetImport titled;
    d3DSet values;
    titled.target = &values;
    titled.titleMode = 0;
    SpreadsheetImportOptions options;
    options.sheetNumber = 1;
    error.clear();
    ASSERT_EQ(ImportSpreadsheet(nullptr, File(file).c_str(), titled, error, options), 0) << error;
    EXPECT_EQ(Values(values.Z), (V{1, 2, 3, 0.5, 0.75, 1, 10, 20, 30}));
    ASSERT_EQ(values.Z.Rank(), 2);
    EXPECT_EQ(values.Z.DimSize(0), 3u);
    std::string joined;
    EXPECT_EQ(titled.JoinColumnTitles(joined, " vs. ", false), 3u);
    EXPECT_EQ(joined, "Zeit vs. Strom vs. Spannung");
    EXPECT_FALSE(titled.sourceName.empty());
  }
}

// The office's German CSV (semicolons, decimal commas) through the text import, which finds the
// title line and the decimal comma by itself.
TEST_F(SpreadsheetOffice, AGermanCsvOfTheOfficeReadsThroughTheTextImport) {
  const std::string path = File("deutsch.csv");
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, "Zeit;Strom;Spannung\n1;0,5;10\n2;0,75;20\n3;1;30\n");
  AsciiFile file;
  ASSERT_EQ(file.Open(path.c_str(), false), nullptr);
  FName name;
  name.Set(path.c_str(), 0x01);
  TextImportOptions options;
  options.file = &name;
  options.flags = TextNoDialog;
  options.layout = TextColumns;
  options.ordinateSets = -1;
  d3DSet set;
  ASSERT_TRUE(ImportTextFile(file, set, options));
  file.Close(false);
  EXPECT_EQ(options.decimal, ',');
  EXPECT_EQ(Values(set.X), (V{1, 2, 3}));
  EXPECT_EQ(Values(set.Y), (V{0.5, 0.75, 1}));
}

TEST_F(SpreadsheetOffice, SheetsRangesAndSeries) {
  struct Case {
    const char *what;
    const char *sheetName;
    uint32_t sheetNumber;
    uint32_t flags;
    int32_t rowOffset;
    V x, y, z;
  };
  // The office delivers booleans and dates as plain numbers: TRUE 1, dates as day counts.
  const int documentsBefore = OpenDocuments();
  const Case cases[] = {
      {"series down columns", nullptr, 1, SsSeries | SsWantX | SsWantY, 1, {1, 2, 3},
       {0.5, 0.75, 1}, {}},
      {"series along rows", nullptr, 1, SsSeries | SsSeriesAlongRows | SsWantX | SsWantY, 1,
       {1, 0.5, 10}, {2, 0.75, 20}, {}},
      {"X row, Y column, Z", nullptr, 1, SsWantX | SsWantY | SsWantZ, 1, {0.5, 10}, {2, 3},
       {0.75, 1, 20, 30}},
      {"X row and Z", nullptr, 1, SsWantX | SsWantZ, 1, {1, 0.5, 10}, {}, {2, 3, 0.75, 1, 20, 30}},
      {"name wins over number", "Gemischt", 1, SsWantZ, 0, {}, {},
       {1.5, 2, 3.5, -1, 1, 0, 45000, 45001.5}},
      {"second sheet by number", nullptr, 2, SsWantZ, 0, {}, {},
       {1.5, 2, 3.5, -1, 1, 0, 45000, 45001.5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    view.X.Clear();
    view.Y.Clear();
    view.Z.Clear();
    SpreadsheetImportOptions options;
    options.sheetName = c.sheetName;
    options.sheetNumber = c.sheetNumber;
    options.flags = c.flags;
    options.rowOffset = c.rowOffset;
    ASSERT_EQ(Read("werte.xlsx", options), 0) << error;
    EXPECT_EQ(Values(view.X), c.x);
    EXPECT_EQ(Values(view.Y), c.y);
    EXPECT_EQ(Values(view.Z), c.z);
  }
  // The imports left the closing to the office: every document is closed, and the office
  // serves the next request.
  EXPECT_EQ(OpenDocuments(), documentsBefore);
}

TEST_F(SpreadsheetOffice, BadWorkbooksAndSheetsGiveTheServersMessage) {
  const std::string broken = File("kaputt.xlsx");
  std::ofstream(broken, std::ios::binary) << std::string("PK\x03\x04", 4) << std::string(300, 'x');
  SpreadsheetImportOptions options;
  options.sheetNumber = 1;
  EXPECT_EQ(Read("kaputt.xlsx", options), -1);
  EXPECT_EQ(error.rfind("Kann Excel nicht zum Dateiimport aktivieren!\n\r(", 0), 0u) << error;
  EXPECT_GT(error.size(), 50u) << error;

  options.sheetName = "Fehlt";
  EXPECT_EQ(Read("werte.xlsx", options), -1);
  EXPECT_EQ(error.rfind("Kann Excel nicht zum Dateiimport aktivieren!\n\r(", 0), 0u) << error;

  // A text where the series wants numbers: the staged text.
  options.sheetName = nullptr;
  options.flags = SsSeries | SsWantX;
  EXPECT_EQ(Read("werte.xlsx", options), 0); // titles are not wanted: row 1 is replaced
  EXPECT_EQ(Values(view.X), (V{-1, 1, 2, 3}));
  InvalidCellMode() = 0;
  options.flags |= SsAskInvalid;
  uitest::DialogAnswer answer(
      {uitest::DialogStep{"Fehler bei der Datenübernahme aus Excel", {}, {}, IDCANCEL}});
  EXPECT_EQ(Read("werte.xlsx", options), -1);
  EXPECT_EQ(error, "Keine geeigneten Daten gefunden!");
}

TEST_F(SpreadsheetOffice, RangesMarkedByTheUser) {
  MarkingPrompts prompts;
  // A range not marked would ask for replacements: that fails instead of waiting.
  uitest::DialogAnswer unexpected(std::vector<uitest::DialogStep>{});
  const std::string book = File("werte.xlsx");
  struct Case {
    const char *what;
    int mode;
    std::vector<std::string> ranges;
    std::vector<int> answers; // after each OK of a prompt: the further boxes
    int result;
    V x, y, z;
    const char *titles;
  };
  const Case cases[] = {
      {"two columns in one step", SsRangeAnyShape, {"A2:B4"}, {}, 0, {1, 2, 3}, {0.5, 0.75, 1}, {},
       ""},
      {"a column, then a second one", SsRangeAnyShape, {"A2:A4", "C2:C4"}, {IDNO}, 0, {1, 2, 3},
       {10, 20, 30}, {}, ""},
      {"two columns under titles", SsRangeAnyShape, {"A1:B4"}, {}, 0, {1, 2, 3}, {0.5, 0.75, 1},
       {}, "Zeit vs. Strom"},
      {"an area under titles", SsRangeAnyShape, {"A1:C4"}, {}, 3, {0, 1, 2}, {0, 1, 2},
       {1, 2, 3, 0.5, 0.75, 1, 10, 20, 30}, "Zeit vs. Strom vs. Spannung"},
      {"two columns as an area in one step", SsRangeOneStep, {"B2:C3"}, {}, 0, {}, {},
       {0.5, 0.75, 10, 20}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SpreadsheetImport marked;
    d3DSet values;
    marked.target = &values;
    marked.titleMode = 0;
    prompts.ranges = c.ranges;
    for (size_t i = 0; i < c.ranges.size(); ++i) {
      prompts.AnswerMessageBox(IDOK, "Datenbereich in einem Arbeitsblatt markieren");
      if (c.mode != SsRangeOneStep && i == 0 && c.answers.size() > 0)
        prompts.AnswerMessageBox(IDYES, "Weitere Werte");
    }
    for (int answer : c.answers)
      prompts.AnswerMessageBox(answer, "Weitere Werte");
    std::string why;
    EXPECT_EQ(ImportSpreadsheetRange(nullptr, book.c_str(), marked, c.mode, why), c.result) << why;
    EXPECT_EQ(why, "");
    EXPECT_EQ(Values(values.X), c.x);
    EXPECT_EQ(Values(values.Y), c.y);
    EXPECT_EQ(Values(values.Z), c.z);
    std::string titles;
    marked.JoinColumnTitles(titles, " vs. ", false);
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(marked.sourceName, "Messung");
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
  }
  // Cancelled at the first prompt: -1 without a text.
  prompts.AnswerMessageBox(IDCANCEL, "markieren");
  SpreadsheetImport cancelled;
  std::string why = "unchanged";
  EXPECT_EQ(ImportSpreadsheetRange(nullptr, book.c_str(), cancelled, SsRangeAnyShape, why), -1);
  EXPECT_EQ(why, "");
}

// The main client's spreadsheet imports: request 1020 into a set or an array, the menu's range
// import with the split question, and the general import's detection of an .ods workbook.
class SpreadsheetClient : public ClientTest {
protected:
  void SetUp() override {
    if (const std::string why = officetest::OfficeMissing(); !why.empty())
      GTEST_SKIP() << why;
    ClientTest::SetUp();
    // The bridge is found in the program's system folder, which is the test's own here.
    const std::filesystem::path source =
        std::filesystem::path(ORV_TEST_DATA_DIR).parent_path().parent_path() / "share/orvalis";
    std::filesystem::copy_file(source / "calc_bridge.py", dir_ / "system" / "calc_bridge.py");
    Start();
    book_ = (dir_ / "werte.xlsx").string();
    ASSERT_EQ(officetest::RunPython(kMakeWorkbook, {book_}), "ok\n");
    InvalidCellValue() = -1;
  }
  void TearDown() override {
    InvalidCellValue() = NAN;
    DateBaseMode() = 1;
    InvalidCellMode() = 1;
    ClientTest::TearDown();
  }
  BrelixData &Set(int i) { return *Client()->DataSet(i); }
  int32_t Request1020(int index, const char *file, SpreadsheetImportOptions *options) {
    ClientRequest r;
    r.kind = 8;
    r.code = 1020;
    r.a.SetInt(index);
    r.b.SetPtr(file);
    r.c.SetPtr(options);
    EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, 13, reinterpret_cast<LParam>(&r)), 1000);
    return r.code;
  }
  std::string book_;
};

TEST_F(SpreadsheetClient, Request1020FillsTheSetOrTheArray) {
  ASSERT_TRUE(Client()->EnsureDataSets(2));
  SpreadsheetImportOptions options;
  options.mode = 1;
  options.sheetNumber = 1;
  options.flags = SsSeries | SsWantX | SsWantY;
  options.rowOffset = 1;
  NewStr titles;
  options.titles = &titles;
  EXPECT_EQ(Request1020(1, book_.c_str(), &options), 1);
  EXPECT_EQ(Values(Set(1).X), (V{1, 2, 3}));
  EXPECT_EQ(Values(Set(1).Y), (V{0.5, 0.75, 1}));
  EXPECT_NE(std::string(Set(1).comment).find("Messung"), std::string::npos) << Set(1).comment;
  EXPECT_STREQ(titles.GetEntry(0), "Messung"); // the source name first

  // Mode 0: the values go into the caller's array, the set stays.
  Arry array;
  SpreadsheetImportOptions into;
  into.target = &array;
  into.sheetName = "Messung";
  into.rowOffset = 1;
  EXPECT_EQ(Request1020(0, book_.c_str(), &into), 1);
  EXPECT_EQ(Values(array), (V{1, 2, 3, 0.5, 0.75, 1, 10, 20, 30}));

  // A damaged workbook: the error box with the server's message, answer 0, the set unchanged.
  const std::string broken = (dir_ / "kaputt.xlsx").string();
  std::ofstream(broken, std::ios::binary) << std::string("PK\x03\x04", 4) << std::string(300, 'x');
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Kann Excel nicht zum Dateiimport aktivieren!");
  EXPECT_EQ(Request1020(1, broken.c_str(), &options), 0);
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ(prompts.Records().back().caption, "Excel-Import");
  EXPECT_EQ(Values(Set(1).X), (V{1, 2, 3}));
}

TEST_F(SpreadsheetClient, MenuAndDetectionImportMarkedRanges) {
  MarkingPrompts marking;
  const int first = static_cast<int>(Client()->DataSetCount());
  // "&Excel Arbeitsmappe...": an area under titles, kept as one 2-D field.
  FileDialogResult chosen;
  chosen.folder = dir_.string();
  chosen.names = {"werte.xlsx"};
  marking.AnswerOpenFile(chosen);
  marking.ranges = {"A1:C4"};
  marking.AnswerMessageBox(IDOK, "markieren");
  int into = first, split = kFieldSplitFirstButtonId + 2;
  const auto importFromMenu = [&] {
    uitest::DialogAnswer answer([&](HDialog &d) {
      if (auto *target = dynamic_cast<TargetDialog *>(&d)) {
        EXPECT_GE(target->GetList()->SelectValue(into), 0);
        uitest::DialogAnswer::Press(d, IDOK);
      } else {
        EXPECT_EQ(d.GetCaption(), "2D Datenfeld importieren:");
        uitest::DialogAnswer::Press(d, split);
      }
    });
    Client()->SendMessage(WM_COMMAND, CommandWParam(7170), 0);
  };
  importFromMenu();
  ASSERT_GT(static_cast<int>(Client()->DataSetCount()), first);
  EXPECT_EQ(Values(Set(first).Z), (V{1, 2, 3, 0.5, 0.75, 1, 10, 20, 30}));
  EXPECT_EQ(Values(Set(first).X), (V{0, 1, 2}));
  EXPECT_EQ(std::string(Set(first).comment).rfind("Zeit vs. Strom vs. Spannung", 0), 0u)
      << Set(first).comment;

  // Numbers only, split by columns: the first column is X of both sets, which share it.
  marking.AnswerOpenFile(chosen);
  marking.ranges = {"A2:C4"};
  marking.AnswerMessageBox(IDOK, "markieren");
  into = static_cast<int>(Client()->DataSetCount());
  split = kFieldSplitFirstButtonId;
  const uint32_t kept = FieldSplitOptions();
  FieldSplitOptions() = kFieldFirstAsX | kFieldSheetComment;
  importFromMenu();
  FieldSplitOptions() = kept; // the options last for the program's run
  ASSERT_EQ(static_cast<int>(Client()->DataSetCount()), into + 2);
  EXPECT_EQ(Values(Set(into).X), (V{1, 2, 3}));
  EXPECT_EQ(Values(Set(into).Y), (V{0.5, 0.75, 1}));
  EXPECT_EQ(Values(Set(into + 1).X), (V{1, 2, 3}));
  EXPECT_EQ(Values(Set(into + 1).Y), (V{10, 20, 30}));
  EXPECT_EQ(std::string(Set(into + 1).comment), "Spalte 3 (Messung)");

  // The general import recognises an .ods workbook; a pair of columns gives X and Y.
  OpenOfficeCalc calc;
  ASSERT_TRUE(calc.Connect(book_.c_str(), 0, SsConnectReadOnly));
  const std::string ods = (dir_ / "werte.ods").string();
  calc.SaveAs(ods, SsFileOpenDocument);
  calc.Close();
  marking.ranges = {"A2:B4"};
  marking.file = "werte.ods";
  marking.AnswerMessageBox(IDOK, "markieren");
  const int before = static_cast<int>(Client()->DataSetCount());
  EXPECT_EQ(Client()->ImportNamedFile(12, ods.c_str(), before), 1);
  EXPECT_EQ(Values(Set(before).X), (V{1, 2, 3}));
  EXPECT_EQ(Values(Set(before).Y), (V{0.5, 0.75, 1}));
  EXPECT_EQ(marking.PendingAnswers(), 0u);
}

// Sheet "Notiz" first, then "Messung": titles t and U over 30 rows.
constexpr const char *kMakeMeasurement = R"(
import sys, openpyxl
book = openpyxl.Workbook()
note = book.active
note.title = "Notiz"
note.append(["Messreihe vom Dienstag"])
note.append(["ohne Werte"])
sheet = book.create_sheet("Messung")
sheet.append(["t", "U"])
for i in range(30):
    sheet.append([0.5 * i, 2.0 * i + 0.25])
book.save(sys.argv[1])
print("ok")
)";

// The office as the installed one runs for a user: without windows and not driven by a script.
class WindowlessOffice {
public:
  WindowlessOffice() {
    for (const char *name : kNames) {
      const char *value = std::getenv(name);
      saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~WindowlessOffice() {
    for (size_t i = 0; i < std::size(kNames); ++i)
      if (saved_[i])
        setenv(kNames[i], saved_[i]->c_str(), 1);
  }

private:
  static constexpr const char *kNames[] = {"ORVALIS_OFFICE_HEADLESS", "DISPLAY",
                                            "WAYLAND_DISPLAY"};
  std::vector<std::optional<std::string>> saved_;
};

class WorkbookWithoutWindows : public SpreadsheetClient {
protected:
  void SetUp() override {
    SpreadsheetClient::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    book_ = (dir_ / "messung.xlsx").string();
    ASSERT_EQ(officetest::RunPython(kMakeMeasurement, {book_}), "ok\n");
    windowless_.emplace();
  }
  void TearDown() override {
    windowless_.reset();
    SpreadsheetClient::TearDown();
  }

  std::optional<WindowlessOffice> windowless_;
};

TEST_F(WorkbookWithoutWindows, MenuImportChoosesInItsDialogAndMatchesOpenxls) {
  // A text that cannot be read asks for a replacement: that fails instead of waiting.
  uitest::Prompts prompts;
  FileDialogResult chosen;
  chosen.folder = dir_.string();
  chosen.names = {"messung.xlsx"};
  prompts.AnswerOpenFile(chosen);
  const int first = static_cast<int>(Client()->DataSetCount());
  std::string proposed;
  {
    uitest::DialogAnswer answer([&](HDialog &d) {
      if (auto *target = dynamic_cast<TargetDialog *>(&d)) {
        EXPECT_GE(target->GetList()->SelectValue(first), 0);
        uitest::DialogAnswer::Press(d, IDOK);
        return;
      }
      ASSERT_NE(dynamic_cast<SheetRangeDialog *>(&d), nullptr) << d.GetCaption();
      EXPECT_EQ(GetDlgItemText(d, kSheetRangePromptId).rfind("Bitte das Arbeitsblatt", 0), 0u);
      auto *combo = dynamic_cast<ComboBox *>(d.GetControl(kSheetRangeSheetId));
      ASSERT_EQ(combo->GetCount(), 2);
      EXPECT_EQ(GetDlgItemText(d, kSheetRangeRangeId), "A1:A2");
      combo->PickItem(1);
      proposed = GetDlgItemText(d, kSheetRangeRangeId);
      uitest::DialogAnswer::Press(d, IDOK);
    });
    Client()->SendMessage(WM_COMMAND, CommandWParam(7170), 0);
  }
  EXPECT_EQ(proposed, "A1:B31");
  ASSERT_GT(static_cast<int>(Client()->DataSetCount()), first);
  V t, u;
  for (int i = 0; i < 30; ++i) {
    t.push_back(0.5 * i);
    u.push_back(2.0 * i + 0.25);
  }
  EXPECT_EQ(Values(Set(first).X), t);
  EXPECT_EQ(Values(Set(first).Y), u);
  EXPECT_EQ(std::string(Set(first).comment).rfind("t vs. U", 0), 0u) << Set(first).comment;
  EXPECT_NE(std::string(Set(first).comment).find("Messung"), std::string::npos);

  // OPENXLS on the same sheet and range, X and Y as series under their titles.
  ScriptEnv env;
  SymbolTable::ClearAll();
  for (const char *name : {"D", "N", "T"})
    SymbolTable::FindOrAddVariable(name, SvNumberRef);
  env.SetDataList(&Client()->dataSets);
  ClientSession session(&env);
  session.client = Client();
  std::string output;
  session.SetOutput([&](std::string_view text) { output += text; });
  const int second = static_cast<int>(Client()->DataSetCount());
  ASSERT_TRUE(Client()->EnsureDataSets(second + 1));
  SvSetDataSetHandle(
      SymbolTable::At(SymbolTable::Find("D", symtab::kUis, symtab::kUie)).value, second);
  const std::string line = "N = D.OPENXLS(\"" + book_ + "\", \"Messung\", 11, , , , , T)";
  session.RunText(line.c_str(), true);
  EXPECT_EQ(output, "");
  EXPECT_EQ(Values(Set(second).X), t);
  EXPECT_EQ(Values(Set(second).Y), u);
  SymbolTable::ClearAll();
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(WorkbookWithoutWindows, StepsOfTheRangeImportAndCancel) {
  uitest::Prompts prompts;
  // The fit window's two single columns, one dialog each; the headings become the titles.
  prompts.AnswerMessageBox(IDYES, "Weitere Werte");
  prompts.AnswerMessageBox(IDNO, "Weitere Werte");
  std::vector<std::string> ranges = {"A2:A31", "B1:B31"};
  SpreadsheetImport import;
  import.titleMode = 0;
  d3DSet values;
  import.target = &values;
  std::string why;
  {
    uitest::DialogAnswer answer([&](HDialog &d) {
    ASSERT_NE(dynamic_cast<SheetRangeDialog *>(&d), nullptr) << d.GetCaption();
    ASSERT_FALSE(ranges.empty());
    // The sheet chosen first stays chosen for the next step.
    auto *combo = dynamic_cast<ComboBox *>(d.GetControl(kSheetRangeSheetId));
    if (ranges.size() == 2)
      combo->PickItem(1);
    EXPECT_EQ(combo->GetSelIndex(), 1);
    SetDlgItemText(d, kSheetRangeRangeId, ranges.front());
    ranges.erase(ranges.begin());
    uitest::DialogAnswer::Press(d, IDOK);
    });
    EXPECT_EQ(ImportSpreadsheetRange(nullptr, book_.c_str(), import, SsRangeLinesOnly, why), 0)
        << why;
  }
  EXPECT_TRUE(ranges.empty());
  const V x = Values(values.X), y = Values(values.Y);
  ASSERT_EQ(x.size(), 30u);
  ASSERT_EQ(y.size(), 30u);
  EXPECT_EQ(x[1], 0.5);
  EXPECT_EQ(y[0], 0.25);
  std::string titles;
  import.JoinColumnTitles(titles, " vs. ", false);
  EXPECT_EQ(titles, "U");
  EXPECT_EQ(import.sourceName, "Messung");

  // Cancelled in the dialog: -1 without a text. Without a file there is nothing to choose from.
  uitest::DialogAnswer cancel(
      std::vector<uitest::DialogStep>{{"Excel Arbeitsmappe einlesen", {}, {}, IDCANCEL}});
  SpreadsheetImport cancelled;
  why = "unchanged";
  EXPECT_EQ(ImportSpreadsheetRange(nullptr, book_.c_str(), cancelled, SsRangeAnyShape, why), -1);
  EXPECT_EQ(why, "");
  EXPECT_EQ(ImportSpreadsheetRange(nullptr, nullptr, cancelled, SsRangeAnyShape, why), -1);
  EXPECT_EQ(why, kNoSpreadsheetApp);
}

// The range prompt as the user sees it (ORV_RANGE_PROMPT_PNG, default range_prompt.png): the
// program's own prompter, photographed from the screen before a timer cancels it. Run with
// --gtest_also_run_disabled_tests under xvfb-run.
TEST_F(SpreadsheetOffice, DISABLED_PictureOfTheRangePrompt) {
  platform::QtPrompter real;
  platform::Prompter *previous = platform::SetPrompter(&real);
  const char *path = std::getenv("ORV_RANGE_PROMPT_PNG");
  const std::string file = path ? path : "range_prompt.png";
  test::TestWindow timer;
  int ticks = 0;
  timer.onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_TIMER)
      return std::nullopt;
    if (++ticks == 20) {
      const std::string cmd = "import -window root '" + file + "' >/dev/null 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
      platform::QtPrompter::PressMessageBoxButton(IDCANCEL);
    }
    return 0;
  };
  timer.Create();
  timer.SetTimer(1, 100);
  std::string why;
  EXPECT_EQ(ImportSpreadsheetRange(nullptr, File("werte.xlsx").c_str(), import, SsRangeAnyShape, why),
            -1);
  platform::SetPrompter(previous);
  EXPECT_GE(ticks, 20);
}

} // namespace
