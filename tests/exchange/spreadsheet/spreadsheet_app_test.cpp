/*
 * Checks the spreadsheet automation layer in two ways: pure functions for file types, filters and
 * URLs run without an office, and the CalcApp tests drive a real one. A SpreadsheetConnection
 * opens or creates a document and passes out the application object; a sheet is then selected, a
 * range chosen, and values are read or written through Variant row arrays. Saved files are mostly
 * read back by a Python script instead of the office, so a mistake shared by writing and reading
 * cannot hide. Workbooks to be opened are made by openpyxl for the same reason. Expected values
 * are compact strings that show position and content together.
 */
#include "exchange/spreadsheet/spreadsheet_app.h"
#include "script/spreadsheet_import_options.h"

#include "support/office.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using platform::AutomationError;
using platform::Variant;

namespace {

// Prints every sheet of a written file as "name: A1=text B2=1.5 ..." (numbers as Python's repr of
// the float), read with zipfile and ElementTree (xlsx, ods) or the csv module.
constexpr const char *kReadBack = R"PY(
import csv, sys, zipfile, xml.etree.ElementTree as ET

def ref(col, row):
    name = ""
    col += 1
    while col:
        col, r = divmod(col - 1, 26)
        name = chr(65 + r) + name
    return "%s%d" % (name, row + 1)

def show(v):
    try:
        return repr(float(v))
    except ValueError:
        return v

kind, path = sys.argv[1], sys.argv[2]
if kind == "xlsx":
    m = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    z = zipfile.ZipFile(path)
    names = [s.get("name") for s in ET.fromstring(z.read("xl/workbook.xml")).iter(m + "sheet")]
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).iter(m + "si"):
            shared.append("".join(t.text or "" for t in si.iter(m + "t")))
    for i, name in enumerate(names):
        cells = []
        for c in ET.fromstring(z.read("xl/worksheets/sheet%d.xml" % (i + 1))).iter(m + "c"):
            v = c.find(m + "v")
            if v is not None:
                cells.append("%s=%s" % (c.get("r"), shared[int(v.text)] if c.get("t") == "s" else show(v.text)))
        print(name + ": " + " ".join(cells))
elif kind == "ods":
    t = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    o = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
    x = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
    root = ET.fromstring(zipfile.ZipFile(path).read("content.xml"))
    for table in root.iter(t + "table"):
        cells, row = [], 0
        for tr in table.iter(t + "table-row"):
            col = 0
            for tc in tr.iter(t + "table-cell"):
                kind_ = tc.get(o + "value-type")
                if kind_ == "float":
                    cells.append("%s=%s" % (ref(col, row), show(tc.get(o + "value"))))
                elif kind_ == "string":
                    cells.append("%s=%s" % (ref(col, row), "".join(p.text or "" for p in tc.iter(x + "p"))))
                col += int(tc.get(t + "number-columns-repeated", "1"))
            row += int(tr.get(t + "number-rows-repeated", "1"))
        print(table.get(t + "name") + ": " + " ".join(cells))
else:
    with open(path, newline="", encoding="utf-8") as f:
        cells = []
        for row, line in enumerate(csv.reader(f)):
            cells += ["%s=%s" % (ref(col, row), show(v)) for col, v in enumerate(line) if v != ""]
        print("csv: " + " ".join(cells))
)PY";

// A workbook made by openpyxl: sheets Alpha (A1:C4: a title row, then numbers), Beta (active,
// one cell), Gamma.
constexpr const char *kMakeWorkbook = R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
a = wb.active
a.title = "Alpha"
a.append(["x", "y", "z"])
for r in range(3):
    a.append([r + 1, (r + 1) * 10, (r + 1) * 100])
b = wb.create_sheet("Beta")
b["B2"] = 42
wb.create_sheet("Gamma")
wb.active = 1
wb.save(sys.argv[1])
print("ok")
)PY";

// Returns the message of an AutomationError, or an empty text if the call went through. Other
// exception types are not caught here and reach the test framework, so a test that expects a
// non-empty result accepts only this one kind of failure.
std::string ErrorOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const AutomationError &e) {
    return e.what();
  }
  return "";
}

// The read values (an array of rows) as "r0c0,r0c1;r1c0,..." with numbers in %g.
std::string Cells(const Variant &rows) {
  // Cells that are neither R8 nor text print nothing but still take their comma, so a row of an
  // empty cell, 2 and 0.25 becomes ",2,0.25" and the column positions stay visible.
  std::string out;
  for (const Variant &row : rows.Elements()) {
    // The semicolon depends on text already written, not on a row count: a first row that prints
    // nothing at all, such as one with a single empty cell, gets no separator behind it.
    if (!out.empty())
      out += ';';
    bool first = true;
    for (const Variant &cell : row.Elements()) {
      if (!first)
        out += ',';
      first = false;
      if (cell.Type() == platform::VT_R8) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", cell.R8Value());
        out += buf;
      } else if (cell.Type() == platform::VT_BSTR) {
        out += cell.TextValue();
      }
    }
  }
  return out;
}

// Builds the form SetDataArray takes: a zero-based outer array whose elements are zero-based rows.
// Row lengths are not made equal, which lets a test pass a ragged block on purpose.
Variant Rows(std::initializer_list<std::initializer_list<Variant>> rows) {
  Variant out = Variant::Array1D(0, static_cast<uint32_t>(rows.size()));
  int r = 0;
  for (const auto &row : rows) {
    // A reference into the outer array, so the row created next is filled in place and needs no
    // copying back.
    Variant &line = out.At(r++);
    line = Variant::Array1D(0, static_cast<uint32_t>(row.size()));
    int c = 0;
    for (const Variant &cell : row)
      line.At(c++) = cell;
  }
  return out;
}

// The extension decides the type regardless of case, and only a dot in the last path component
// counts: "/d.x/noext" has no extension and falls to the workbook type. The URL cases cover
// percent-encoding by UTF-8 byte (ö becomes %C3%B6), the escaping of '%' itself, the removal of
// "." and "..", and relative paths completed from the current folder.
TEST(SpreadsheetFiles, TypesFiltersAndFileUrls) {
  const struct {
    const char *path;
    SpreadsheetFileType type;
    const char *filter;
  } types[] = {
      {"/d/a.CSV", SsFileCsv, "Text - txt - csv (StarCalc)"},
      {"/d/a.txt", SsFileText, "Text - txt - csv (StarCalc)"},
      {"/d/a.asc", SsFileText, "Text - txt - csv (StarCalc)"},
      {"/d/a.xlsx", SsFileOpenXml, "Calc Office Open XML"},
      {"/d/a.Ods", SsFileOpenDocument, ""},
      {"/d/a.htm", SsFileHtml, "HTML (StarCalc)"},
      {"/d/a.xls", SsFileWorkbook, "MS Excel 97"},
      {"/d.x/noext", SsFileWorkbook, "MS Excel 97"},
  };
  for (const auto &t : types) {
    EXPECT_EQ(SpreadsheetFileTypeOf(t.path), t.type) << t.path;
    EXPECT_STREQ(CalcFilterName(SpreadsheetFileTypeOf(t.path)), t.filter) << t.path;
  }
  const struct {
    std::string path, url;
  } urls[] = {
      {"/tmp/a b#c%d.ods", "file:///tmp/a%20b%23c%25d.ods"},
      {"/tmp/Größe/x.xlsx", "file:///tmp/Gr%C3%B6%C3%9Fe/x.xlsx"},
      {"/tmp/./q/../r?.csv", "file:///tmp/r%3F.csv"},
      {"rel.ods", "file://" + std::filesystem::current_path().string() + "/rel.ods"},
  };
  for (const auto &u : urls)
    EXPECT_EQ(SpreadsheetFileUrl(u.path), u.url) << u.path;
}

// A failed Connect reports false instead of throwing, with and without a path. Using the
// unconnected object afterwards does throw, so callers must look at the result of Connect first.
TEST(SpreadsheetFiles, ExcelIsNotRegistered) {
  ExcelApp excel;
  EXPECT_FALSE(excel.Connect(nullptr, 0, 0));
  EXPECT_FALSE(excel.Connect("/tmp/x.xls", 0, SsConnectReadOnly));
  EXPECT_NE(ErrorOf([&] { excel.SheetCount(); }), "");
}

class CalcApp : public ::testing::Test {
protected:
  // A skip raised in SetUp also keeps the test body from running, so a machine without the office
  // reports these tests as skipped, with the reason, not as failed.
  void SetUp() override {
    if (const std::string why = officetest::OfficeMissing(); !why.empty())
      GTEST_SKIP() << why;
  }

  // The openpyxl workbook, made once per test in its own folder.
  std::string Workbook() {
    // The blanks in the name make every test that opens this workbook go through the URL escaping
    // too.
    const std::string path = folder_.File("made by openpyxl.xlsx");
    // ADD_FAILURE is used because the fatal ASSERT macros need a function returning void. The path
    // is therefore returned even after a failure, and the test goes on to its own assertions.
    if (officetest::RunPython(kMakeWorkbook, {path}) != "ok\n")
      ADD_FAILURE() << "openpyxl could not write the workbook (python3-openpyxl missing?)";
    return path;
  }

  // The kind selects the parser in the script: "xlsx" and "ods" have their own branches and
  // anything else is read as csv. Numbers come back as floats, so a cell holding 2 prints as 2.0.
  static std::string ReadBack(const char *kind, const std::string &path) {
    return officetest::RunPython(kReadBack, {kind, path});
  }

  // The framework constructs a new fixture object for each test, so files of one test never meet
  // those of another.
  officetest::TempFolder folder_;
};

// Runs one document through its whole life: create, fill, save in several formats, overwrite,
// close and reopen. The steps build on each other, so the cells set at the top decide the expected
// texts further down.
TEST_F(CalcApp, NewWorkbookIsWrittenAndSavedInEveryType) {
  SpreadsheetConnection connection;
  // A null path asks for a new workbook instead of opening a file.
  ASSERT_EQ(connection.Connect(nullptr, SsFileOpenXml, 0), &connection.Calc());
  OpenOfficeCalc &calc = *connection.ActiveCalc();
  ASSERT_GE(calc.AttachSheets(), 1);
  // How many sheets a new document has is left open above (at least one), so the count is brought
  // to exactly one before sheets are addressed by number.
  calc.KeepSheets(1);
  EXPECT_EQ(calc.SheetCount(), 1);
  // Index -1 puts the sheet behind the existing ones, which is why "Zwei" is found at index 1
  // below.
  calc.InsertSheet(-1, "Zwei");
  ASSERT_EQ(calc.SheetCount(), 2);
  calc.SelectSheet(0);
  calc.SetSheetName("Eins");
  // Positions are given as column, then row, both from 0: the block written next at (0, 1) starts
  // in A2, and the one at (1, 0) on the second sheet starts in B1. The Null cell leaves A3 blank,
  // so A3 is missing from the expected text.
  calc.SetCellText(0, 0, "Titel #1");
  calc.SetDataArray(
      0, 1, Rows({{Variant::R8(1.5), Variant::Text("x")}, {Variant::Null(), Variant::R8(-1e308)}}));
  calc.SelectSheet(1);
  calc.SetDataArray(1, 0, Rows({{Variant::I4(2), Variant::R8(0.25)}}));
  EXPECT_EQ(calc.GetSheetName(), "Zwei");
  // Rows of different length are refused as a whole: the expected text of "Zwei" has no A1, so the
  // 1 of the first row must not have been written before the error.
  EXPECT_NE(ErrorOf([&] { calc.SetDataArray(0, 0, Rows({{Variant::I4(1)}, {}})); }), "");

  // Blanks, '#' and '%' in the folder and the name.
  const std::filesystem::path dir = folder_.path / "Ablage #2 100%";
  std::filesystem::create_directory(dir);
  const std::string sheetOne = "Eins: A1=Titel #1 A2=1.5 B2=x B3=-1e+308";
  const std::string sheetTwo = "Zwei: B1=2.0 C1=0.25";
  const struct {
    const char *name;
    const char *kind;
    std::string expected;
  } saves[] = {
      {"neu 1.xlsx", "xlsx", sheetOne + "\n" + sheetTwo + "\n"},
      {"neu #1.ods", "ods", sheetOne + "\n" + sheetTwo + "\n"},
      // A text file holds the active sheet only.
      {"neu 1.csv", "csv", "csv: A1=Titel #1 A2=1.5 B2=x B3=-1e+308\n"},
  };
  // Needed for the csv case: the second sheet was selected last, and a text file would otherwise
  // hold "Zwei" instead of "Eins".
  calc.SelectSheet(0);
  for (const auto &s : saves) {
    const std::string path = (dir / s.name).string();
    calc.SaveAs(path, SpreadsheetFileTypeOf(path));
    EXPECT_EQ(ReadBack(s.kind, path), s.expected) << s.name;
  }
  // Saving again replaces the file.
  calc.SetCellText(0, 0, "neu");
  const std::string csv = (dir / saves[2].name).string();
  calc.SaveAs(csv, SpreadsheetFileTypeOf(csv));
  EXPECT_EQ(ReadBack("csv", csv), "csv: A1=neu A2=1.5 B2=x B3=-1e+308\n");
  // .xls and .html: their signatures here, the .xls contents when loaded back below.
  const std::string xls = (dir / "alt 1.xls").string();
  calc.SaveAs(xls, SpreadsheetFileTypeOf(xls));
  const std::string html = (dir / "web 1.html").string();
  calc.SaveAs(html, SpreadsheetFileTypeOf(html));
  // Starts as eight zero bytes, so a missing or shorter file leaves zeros behind and the
  // comparison fails.
  std::string head(8, '\0');
  std::ifstream(xls, std::ios::binary).read(head.data(), 8);
  EXPECT_EQ(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  std::ifstream page(html);
  const std::string text((std::istreambuf_iterator<char>(page)), {});
  // Looks for the new content of A1 between two tags, which shows that the page was written after
  // the last change to the cell.
  EXPECT_NE(text.find(">neu<"), std::string::npos);
  calc.Close();
  EXPECT_TRUE(calc.Document().Empty());

  // Opened again: the office took the path as the same file.
  SpreadsheetConnection again;
  // The calls below go through Active(), so they use whichever application the connection settled
  // on for this file.
  ASSERT_NE(again.Connect(xls.c_str(), SsFileWorkbook, SsConnectReadOnly), nullptr);
  SpreadsheetImportOptions options;
  options.sheetName = "Zwei";
  again.Active()->OpenSheet(options);
  again.Active()->SelectRange({});
  Variant values;
  EXPECT_EQ(again.Active()->ReadValues(values, 1000000), SsReadDone);
  EXPECT_EQ(Cells(values), ",2,0.25"); // the used area starts at A1: column A is empty
  again.Active()->Close();
}

// A sheet name that is neither null nor empty beats the number, and sheet numbers count from 1
// while SelectSheet counts from 0. The cases share one open document; number 0 comes first, before
// another sheet has been opened.
TEST_F(CalcApp, OpenSheetByNumberOrNameAndKeepSheets) {
  const std::string path = Workbook();
  struct Case {
    const char *what;
    const char *name;
    uint32_t number;
    const char *sheet;
  };
  const Case cases[] = {
      {"number 0: the sheet the user sees", nullptr, 0, "Beta"},
      {"number 1", nullptr, 1, "Alpha"},
      {"number 3", nullptr, 3, "Gamma"},
      {"a name wins over the number", "Gamma", 1, "Gamma"},
      {"an empty name counts as none", "", 1, "Alpha"},
  };
  SpreadsheetConnection connection;
  SpreadSheetApp *app = connection.Connect(path.c_str(), SsFileOpenXml, SsConnectReadOnly);
  ASSERT_EQ(app, &connection.Calc());
  for (const Case &c : cases) {
    SpreadsheetImportOptions options;
    options.sheetName = c.name;
    options.sheetNumber = c.number;
    EXPECT_TRUE(app->OpenSheet(options));
    EXPECT_EQ(app->GetSheetName(), c.sheet) << c.what;
  }
  EXPECT_NE(ErrorOf([&] { app->SelectSheetByName("Delta"); }), "");
  // Keeps sheets from the front: Alpha stays, Beta and Gamma go. This changes the loaded document
  // although it was opened read-only.
  app->KeepSheets(1);
  EXPECT_EQ(app->SheetCount(), 1);
  app->SelectSheet(0);
  EXPECT_EQ(app->GetSheetName(), "Alpha");
  app->Close();
}

TEST_F(CalcApp, RangesBySpecificationAndTheFallbackAboveTheLimit) {
  const std::string path = Workbook();
  SpreadsheetConnection connection;
  SpreadSheetApp *app = connection.Connect(path.c_str(), SsFileOpenXml, SsConnectReadOnly);
  ASSERT_NE(app, nullptr);
  app->AttachSheets();
  app->SelectSheetByName("Alpha");
  Variant values;
  // Selecting a sheet does not select a range; reading before SelectRange reports this by its
  // result and does not throw.
  EXPECT_EQ(app->ReadValues(values, 0), SsReadNoRange);

  struct Case {
    const char *what;
    // The order is mode, row count, column count, row offset, column offset, and a count of 0
    // means up to the end. {0, 2, 2, 1, 0} skips the title row and takes two rows of two columns,
    // "1,10;2,20"; {0, 1, 4, 3, 1} takes B4:E4, whose last two cells are empty but still
    // delivered.
    SpreadsheetRangeSpec spec;
    const char *cells;
  };
  const Case cases[] = {
      {"used area from A1", {}, "x,y,z;1,10,100;2,20,200;3,30,300"},
      {"offsets keep the used area's end", {0, 0, 0, 2, 1}, "20,200;30,300"},
      {"counts from the offsets", {0, 2, 2, 1, 0}, "1,10;2,20"},
      {"counts beyond the used area", {0, 1, 4, 3, 1}, "30,300,,"},
      {"whole sheet with counts", {SsWholeSheet, 2, 1, 0, 0}, "x;1"},
  };
  for (const Case &c : cases) {
    app->SelectRange(c.spec);
    EXPECT_EQ(app->ReadValues(values, 1000000), SsReadDone) << c.what;
    EXPECT_EQ(Cells(values), c.cells) << c.what;
  }

  // The whole sheet has 2^20 x 2^14 cells (beyond 32 bits): above the limit, the used area of
  // the sheet the user sees (Beta) is read instead.
  app->SelectRange({SsWholeSheet, 0, 0, 0, 0});
  // The separate result tells the caller that the values are not from the selected range: Alpha is
  // selected, but the cells are A1:B2 of Beta, where only B2 is filled.
  EXPECT_EQ(app->ReadValues(values, 1000000), SsReadFallback);
  EXPECT_EQ(Cells(values), ",;,42");
  // A used area above the limit too is refused.
  app->SelectSheetByName("Alpha");
  // The fallback area is Beta's A1:B2, 2 x 2 = 4 cells and so one above the limit of 3. Alpha's
  // own used area would be 4 x 3 = 12 cells.
  app->SelectRangeByMode(SsRangeWholeSheet);
  const std::string refused = ErrorOf([&] { app->ReadValues(values, 3); });
  EXPECT_NE(refused.find("4 Zellen"), std::string::npos) << refused;
  app->Close();
}

// Documents from elsewhere load without macros and without fetching links. (The document events
// of a hidden document do not fire in a headless office even where macros are allowed, so an
// open-event macro cannot show it; the office's record of the load arguments does.)
TEST_F(CalcApp, DocumentsLoadWithoutMacrosOrLinkUpdates) {
  const std::string path = Workbook();
  // Both a hidden document and a visible, read-only one are checked, because the protection must
  // not depend on the connection flags.
  for (const unsigned flags : {0u, unsigned{SsConnectVisible | SsConnectReadOnly}}) {
    SpreadsheetConnection connection;
    ASSERT_NE(connection.Connect(path.c_str(), SsFileOpenXml, flags), nullptr);
    const Variant args = connection.Calc().Document().Call("getArgs");
    // Starts at -1 since the expected value of both arguments is 0: an argument absent from the
    // list then fails the test instead of passing by default.
    int macroMode = -1, updateMode = -1;
    for (const Variant &arg : args.Elements()) {
      const std::string name = arg.ObjectValue().Get("Name").TextValue();
      if (name == "MacroExecutionMode")
        macroMode = arg.ObjectValue().Get("Value").I4Value();
      if (name == "UpdateDocMode")
        updateMode = arg.ObjectValue().Get("Value").I4Value();
    }
    EXPECT_EQ(macroMode, 0) << "NEVER_EXECUTE, flags " << flags;
    EXPECT_EQ(updateMode, 0) << "NO_UPDATE, flags " << flags;
    connection.Active()->Close();
  }
}

TEST_F(CalcApp, ConnectionLeftWithoutCloseClosesItsHiddenDocument) {
  // Declared outside the block so that these references outlive both connections and can still
  // probe the documents after the destructors have run.
  platform::ObjectRef hidden, shown;
  {
    SpreadsheetConnection a, b;
    ASSERT_NE(a.Connect(nullptr, SsFileOpenXml, 0), nullptr);
    ASSERT_NE(b.Connect(nullptr, SsFileOpenXml, SsConnectVisible), nullptr);
    hidden = a.Calc().Document();
    shown = b.Calc().Document();
    // Proves that the hidden document answers while its connection lives; without this the error
    // expected after the block could have another cause.
    EXPECT_EQ(ErrorOf([&] { hidden.Call("getURL"); }), "");
  }                                                       // a failure path: destroyed without Close
  EXPECT_NE(ErrorOf([&] { hidden.Call("getURL"); }), ""); // disposed
  // The user's document stays for the user.
  EXPECT_EQ(ErrorOf([&] { shown.Call("getURL"); }), "");
  // Nothing else closes the visible document, so the test does it itself and leaves no open window
  // in the office.
  shown.Call("close", {Variant::I4(1)});
}

TEST_F(CalcApp, DamagedFileThrowsTheOfficesMessage) {
  const std::string path = folder_.File("kaputt.xlsx");
  // The first four bytes are those of a zip archive, the container of xlsx, but no archive
  // follows. The blank after \x04 also ends the hex escape, which would swallow a following hex
  // digit.
  std::ofstream(path) << "PK\x03\x04 this is no workbook";
  SpreadsheetConnection connection;
  std::string message;
  try {
    // A Connect that returns without throwing, even with null, leaves the message empty and fails
    // the test.
    connection.Connect(path.c_str(), SsFileOpenXml, SsConnectReadOnly);
  } catch (const AutomationError &e) {
    message = e.what();
  }
  EXPECT_NE(message, "");
}

} // namespace
