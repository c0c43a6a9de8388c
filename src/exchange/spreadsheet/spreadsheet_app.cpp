/*
 * Drives an office program by automation to read and write spreadsheets, and converts between cell
 * names and zero-based blocks. A connection asks ExcelApp first, which declines here, and then
 * OpenOfficeCalc; callers work through the object that accepted. The Calc calls build on one
 * another: connecting yields the document, attaching yields its sheets, then a sheet and a range
 * are selected, and the values of that range are read. These references stay in the object between
 * calls, so a selection remains in force until it is replaced or released. Failures in the office
 * calls arrive as AutomationError.
 */
#include "exchange/spreadsheet/spreadsheet_app.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <tuple>

#include "base/datafile/file_names.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "script/spreadsheet_import_options.h"
#include "ui/settings/ini_import.h"
#include "ui/shell/child_messages.h"

using platform::AutomationError;
using platform::ObjectRef;
using platform::Variant;

// Goes by the extension alone. A path with another extension, or with none, counts as a workbook.
SpreadsheetFileType SpreadsheetFileTypeOf(std::string_view path) {
  // A string_view need not end with a zero, which c_str() guarantees for the copy.
  const std::string own(path);
  const char *p = own.c_str();
  static const char *const text[] = {"txt", "asc", nullptr};
  static const char *const html[] = {"html", "htm", nullptr};
  if (HasExtension(p, "csv"))
    return SsFileCsv;
  if (HasExtensionIn(p, text))
    return SsFileText;
  if (HasExtension(p, "xlsx"))
    return SsFileOpenXml;
  if (HasExtension(p, "ods"))
    return SsFileOpenDocument;
  if (HasExtensionIn(p, html))
    return SsFileHtml;
  return SsFileWorkbook;
}

// These are identifiers the office looks up literally, not display texts, so they must not be
// translated. Types without a case, such as OpenDocument, get an empty name.
const char *CalcFilterName(int32_t type) {
  switch (type) {
  case SsFileCsv:
  case SsFileText:
    return "Text - txt - csv (StarCalc)";
  case SsFileWorkbook:
    return "MS Excel 97";
  case SsFileHtml:
    return "HTML (StarCalc)";
  case SsFileOpenXml:
    return "Calc Office Open XML";
  default:
    return "";
  }
}

// Takes over the range fields only; the sheet name and number are handled by OpenSheet.
SpreadsheetRangeSpec RangeSpecOf(const SpreadsheetImportOptions &options) {
  SpreadsheetRangeSpec spec;
  spec.flags = options.flags;
  spec.rowCount = options.rowCount;
  spec.columnCount = options.columnCount;
  spec.rowOffset = options.rowOffset;
  spec.columnOffset = options.columnOffset;
  return spec;
}

std::string CellBlockText(const CellBlock &block) {
  const auto cell = [](int32_t column, int32_t row) {
    std::string letters;
    // Column letters have no digit for zero, hence the c - 1 in both steps. Column 27 starts with
    // c = 28: 27 % 26 = 1 gives "B", then c = 27 / 26 = 1 gives "A", together "AB". In 64 bits the
    // + 1 cannot overflow.
    for (int64_t c = int64_t{column} + 1; c > 0; c = (c - 1) / 26)
      letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(int64_t{row} + 1);
  };
  std::string text = cell(block.left, block.top);
  // A block of one cell is written as a single name without a colon.
  if (block.right != block.left || block.bottom != block.top)
    text += ":" + cell(block.right, block.bottom);
  return text;
}

namespace {

// One cell name ("B7", "$B$7") from p on; false when there is none or it lies beyond the sheet.
bool ParseCell(std::string_view &p, int32_t &column, int32_t &row) {
  const auto skipDollar = [&] {
    if (!p.empty() && p.front() == '$')
      p.remove_prefix(1);
  };
  skipDollar();
  int64_t c = 0;
  size_t letters = 0;
  // The limits of 4 letters and 8 digits keep the numbers small. Surplus characters stay in p and
  // lead to a refusal: a fifth letter leaves no digits to read, a ninth digit is left over for
  // ParseCellBlock. "AB" gives 1 * 26 + 2 = 28, that is column 27.
  for (; !p.empty() && std::isalpha(static_cast<unsigned char>(p.front())) && letters < 4;
       ++letters, p.remove_prefix(1))
    c = c * 26 + (std::toupper(static_cast<unsigned char>(p.front())) - 'A' + 1);
  skipDollar();
  int64_t r = 0;
  size_t digits = 0;
  for (; !p.empty() && std::isdigit(static_cast<unsigned char>(p.front())) && digits < 8;
       ++digits, p.remove_prefix(1))
    r = r * 10 + (p.front() - '0');
  // Checked before narrowing to 32 bits; r < 1 refuses names such as "A0".
  if (letters == 0 || digits == 0 || c - 1 > kLastSheetColumn || r < 1 || r - 1 > kLastSheetRow)
    return false;
  column = static_cast<int32_t>(c - 1);
  row = static_cast<int32_t>(r - 1);
  return true;
}

std::string_view Trimmed(std::string_view text) {
  // The cast matters: isspace is undefined for the negative values a plain char can have in
  // non-ASCII text.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

} // namespace

// Accepts one cell or two joined by a colon, with blanks around them. The result is built in a
// local block, so out stays unchanged when the text is refused.
bool ParseCellBlock(std::string_view text, CellBlock &out) {
  std::string_view p = Trimmed(text);
  CellBlock block;
  if (!ParseCell(p, block.left, block.top))
    return false;
  block.right = block.left;
  block.bottom = block.top;
  p = Trimmed(p);
  if (!p.empty() && p.front() == ':') {
    p = Trimmed(p.substr(1));
    if (!ParseCell(p, block.right, block.bottom))
      return false;
  }
  // Refuses anything after the range, such as the second name in "A1 B2".
  if (!p.empty())
    return false;
  // Columns and rows are ordered separately, so any two opposite corners will do: "C1:A31" becomes
  // columns 0 to 2 and rows 0 to 30.
  if (block.right < block.left)
    std::swap(block.left, block.right);
  if (block.bottom < block.top)
    std::swap(block.top, block.bottom);
  out = block;
  return true;
}

bool SpreadSheetApp::OpenSheet(const SpreadsheetImportOptions &options) {
  if (AttachSheets() > 0) {
    // A name takes precedence over the number. Numbers count from 1, so 0 becomes index -1, which
    // Calc takes as the active sheet.
    if (options.sheetName && *options.sheetName)
      SelectSheetByName(options.sheetName);
    else
      SelectSheet(static_cast<int>(options.sheetNumber) - 1);
  }
  return true;
}

platform::AutomationOptions CalcBridgeOptions() {
  platform::AutomationOptions options;
  const std::string dir = SystemDir();
  // Without a system directory the script keeps its default value.
  if (!dir.empty())
    options.script = dir + "/calc_bridge.py";
  return options;
}

// ---- Excel: not registered here ----

namespace {

// noreturn allows the methods below that have a result to end with this call and no return
// statement.
[[noreturn]] void NoExcel() { throw AutomationError("Excel ist nicht verbunden."); }

} // namespace

// Answers false instead of throwing, so that SpreadsheetConnection::Connect goes on to Calc.
bool ExcelApp::Connect(const char *, int32_t, unsigned) { return false; }
int ExcelApp::AttachSheets() { NoExcel(); }
void ExcelApp::SelectSheetByName(const std::string &) { NoExcel(); }
void ExcelApp::SelectSheet(int) { NoExcel(); }
std::string ExcelApp::GetSheetName() { NoExcel(); }
void ExcelApp::KeepSheets(int) { NoExcel(); }
int ExcelApp::SheetCount() { NoExcel(); }
void ExcelApp::SelectRange(const SpreadsheetRangeSpec &) { NoExcel(); }
void ExcelApp::SelectRangeByMode(int) { NoExcel(); }
std::vector<std::string> ExcelApp::SheetNames() { NoExcel(); }
CellBlock ExcelApp::UsedBlock() { NoExcel(); }
void ExcelApp::SelectBlock(const CellBlock &) { NoExcel(); }
int ExcelApp::ReadValues(Variant &, int64_t) { NoExcel(); }
void ExcelApp::Save() { NoExcel(); }
void ExcelApp::SaveAs(const std::string &, int32_t) { NoExcel(); }
void ExcelApp::SetSheetName(const std::string &) { NoExcel(); }
// Does nothing rather than throw, so cleanup code can call it without a connection.
void ExcelApp::Close() {}

// ---- Connection ----

SpreadsheetConnection::~SpreadsheetConnection() {
  excel_.Release();
  // Also closes a hidden document that is still open, for example after an error between
  // connecting and closing.
  calc_.Release();
}

namespace {

// Does nothing without an application or an existing main window. SendMessage returns after the
// message has been handled, so the text need only live for the call.
void MainStatusText(const char *text) {
  platform::Application *app = platform::Application::Current();
  if (platform::Window *main = app ? app->GetMainWindow() : nullptr; main && main->Exists())
    main->SendMessage(kMsgStatusText, 1, reinterpret_cast<platform::LParam>(text));
}

} // namespace

OfficeWaitNotice::OfficeWaitNotice() {
  MainStatusText(kText);
  // Gives the window a chance to paint the status text before the office calls block. Other
  // waiting messages are dispatched here as well, so their handlers can run inside this
  // constructor.
  if (platform::Application *app = platform::Application::Current())
    app->PumpWaitingMessages();
  // After the pump: the pointer entering the main window there takes that window's cursor.
  cursor_ = platform::SetCursor(platform::LoadCursor(platform::IDC_WAIT));
}

OfficeWaitNotice::~OfficeWaitNotice() {
  MainStatusText("");
  platform::SetCursor(cursor_);
}

SpreadSheetApp *SpreadsheetConnection::Connect(const char *path, int32_t type, unsigned flags) {
  // Cleared first: if Calc throws below, no pointer from an earlier connection remains.
  active_ = nullptr;
  // Lives until the function is left, also by an exception, so the cursor and the status text are
  // restored in either case.
  const OfficeWaitNotice notice;
  if (excel_.Connect(path, type, flags))
    active_ = &excel_;
  else if (calc_.Connect(path, type, flags))
    active_ = &calc_;
  return active_;
}

// ---- Calc ----

namespace {

const char kNotLoaded[] = "Die Tabellenkalkulation hat das Dokument nicht geöffnet: ";

// A file URL the office reads back as the same path: absolute, every byte but letters, digits,
// "-._~" and the slashes percent-encoded (blanks, '#', '%', non-ASCII).
std::string FileUrlOf(const std::string &path) {
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec || absolute.empty())
    absolute = path;
  static const char hex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char ch : absolute) {
    // Unsigned, so that bytes above 0x7F suit isalnum and the shift gives a valid index into hex.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += ch;
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// Callers compute in 64 bits; this brings the result into the range of a 32-bit automation
// argument.
int32_t AsIndex(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX));
}

// Integers can arrive as 16-bit, 32-bit or floating values; a fraction is cut off toward zero.
// Other types throw, so that an empty answer is not taken for row or column 0.
int64_t IntOf(const Variant &v) {
  if (v.Type() == platform::VT_I4)
    return v.I4Value();
  if (v.Type() == platform::VT_I2)
    return v.I2Value();
  if (v.Type() == platform::VT_R8)
    return static_cast<int64_t>(v.R8Value());
  throw AutomationError("Die Tabellenkalkulation liefert keine Zahl.");
}

} // namespace

std::string SpreadsheetFileUrl(const std::string &path) { return FileUrlOf(path); }

void OpenOfficeCalc::CreateDesktop() {
  // Manager and desktop are reused while they exist. A new manager discards the old desktop, which
  // belonged to its predecessor.
  if (!manager_) {
    manager_ = platform::CreateAutomationObject("com.sun.star.ServiceManager", CalcBridgeOptions());
    desktop_.Release();
  }
  if (!desktop_) {
    const Variant desktop =
        manager_.Call("createInstance", {Variant::Text("com.sun.star.frame.Desktop")});
    // Otherwise desktop_ stays empty, which Connect reports as false.
    if (desktop.Type() == platform::VT_DISPATCH)
      desktop_ = desktop.ObjectValue();
  }
}

Variant OpenOfficeCalc::PropertyArray(
    std::vector<std::pair<const char *, Variant>> properties) const {
  Variant array = Variant::Array1D(0, static_cast<uint32_t>(properties.size()));
  for (size_t k = 0; k < properties.size(); ++k)
    array.At(static_cast<int64_t>(k)) =
        Variant::Object(MakeProperty(properties[k].first, std::move(properties[k].second)));
  return array;
}

// Needs a connected manager_. After the type name the arguments come in pairs of field name and
// field value.
ObjectRef OpenOfficeCalc::MakeProperty(const char *name, Variant value) const {
  // Made with its fields in one exchange.
  return manager_
      .Call("Bridge_GetStruct", {Variant::Text("com.sun.star.beans.PropertyValue"),
                                 Variant::Text("Name"), Variant::Text(name),
                                 Variant::Text("Value"), std::move(value)})
      .ObjectValue();
}

// Tells two failures apart: false means no office could be reached, so the caller may try
// something else; an exception means that the office is there but did not open the document.
bool OpenOfficeCalc::Connect(const char *path, int32_t type, unsigned flags) {
  try {
    CreateDesktop();
  } catch (const AutomationError &) {
    // Drops what CreateDesktop may have made before it failed, so that the next attempt starts
    // afresh.
    Release();
    return false;
  }
  if (!desktop_)
    return false;
  std::vector<std::pair<const char *, Variant>> properties;
  // The filter is named for text and HTML, whose content does not identify them reliably; for
  // other types the office detects the format.
  if (type == SsFileCsv || type == SsFileText || type == SsFileHtml)
    properties.emplace_back("FilterName", Variant::Text(CalcFilterName(type)));
  if (flags & SsConnectReadOnly)
    properties.emplace_back("ReadOnly", Variant::Bool(true));
  if (!(flags & SsConnectVisible))
    properties.emplace_back("Hidden", Variant::Bool(true));
  // A workbook from elsewhere runs no macros and fetches no links.
  properties.emplace_back("MacroExecutionMode", Variant::I2(0)); // NEVER_EXECUTE
  properties.emplace_back("UpdateDocMode", Variant::I2(0));      // NO_UPDATE
  Variant array = PropertyArray(std::move(properties));
  const bool withPath = path && *path;
  // Without a path the office creates a new, empty spreadsheet.
  const std::string url = withPath ? FileUrlOf(path) : "private:factory/scalc";
  const Variant document =
      desktop_.Call("loadComponentFromURL", {Variant::Text(url), Variant::Text("_blank"),
                                             Variant::I4(0), std::move(array)});
  if (document.Type() != platform::VT_DISPATCH)
    throw AutomationError(kNotLoaded + std::string(withPath ? path : url));
  document_ = document.ObjectValue();
  // Set once the document exists; Release relies on it to decide whether it must close the
  // document itself.
  hiddenDocument_ = !(flags & SsConnectVisible);
  return true;
}

int OpenOfficeCalc::AttachSheets() {
  // The sheet collection is the basis for counting and selecting, so this has to run after Connect
  // and before those calls.
  sheets_ = document_.Get("Sheets").ObjectValue();
  return SheetCount();
}

int OpenOfficeCalc::SheetCount() { return static_cast<int>(IntOf(sheets_.Get("Count"))); }

void OpenOfficeCalc::SelectSheetByName(const std::string &name) {
  sheet_ = sheets_.Call("GetByName", {Variant::Text(name)}).ObjectValue();
}

void OpenOfficeCalc::SelectSheet(int index) {
  // A negative index means the sheet that is active in the document's controller.
  if (index < 0)
    sheet_ =
        document_.Call("getCurrentController").ObjectValue().Call("getActiveSheet").ObjectValue();
  else
    sheet_ = sheets_.Call("GetByIndex", {Variant::I4(index)}).ObjectValue();
}

std::string OpenOfficeCalc::GetSheetName() {
  // If no sheet has been chosen, the active one is selected, and it stays selected afterwards.
  if (!sheet_)
    SelectSheet(-1);
  return sheet_.Get("Name").TextValue();
}

void OpenOfficeCalc::KeepSheets(int count) {
  // Runs from the end, because removing a sheet shifts the indices behind it: with three sheets
  // and count 1, index 2 goes first, then 1. Removal works by name, so the name is fetched first.
  for (int i = SheetCount() - 1; i >= count; --i) {
    const Variant name = sheets_.Call("GetByIndex", {Variant::I4(i)}).ObjectValue().Get("Name");
    sheets_.Call("removeByName", {name});
  }
}

void OpenOfficeCalc::SelectRange(const SpreadsheetRangeSpec &spec) { SelectRangeBySpec(spec); }

// Offsets give the first column and row, counts the size; without a count the range reaches to the
// end found by the cursor. An offset of 2 with a count of 3 gives columns 2 to 4. A sheet must
// have been selected.
void OpenOfficeCalc::SelectRangeBySpec(const SpreadsheetRangeSpec &spec) {
  const ObjectRef cursor =
      sheet_
          .Call("createCursorByRange",
                {sheet_.Call("getCellByPosition", {Variant::I4(0), Variant::I4(0)})})
          .ObjectValue();
  if (spec.flags & SsWholeSheet) {
    cursor.Call("expandToEntireColumns");
    cursor.Call("expandToEntireRows");
  } else {
    // The argument 0 moves the cursor without extending it. That suffices, since just its end
    // column and end row are used below.
    cursor.Call("gotoEndOfUsedArea", {Variant::I4(0)});
  }
  const ObjectRef address = cursor.Call("getRangeAddress").ObjectValue();
  int64_t right = IntOf(address.Get("endColumn"));
  int64_t bottom = IntOf(address.Get("endRow"));
  const int64_t left = spec.columnOffset > 0 ? spec.columnOffset : 0;
  const int64_t top = spec.rowOffset > 0 ? spec.rowOffset : 0;
  if (spec.columnCount > 0)
    right = left + spec.columnCount - 1;
  if (spec.rowCount > 0)
    bottom = top + spec.rowCount - 1;
  range_ = sheet_
               .Call("getCellRangeByPosition",
                     {Variant::I4(AsIndex(left)), Variant::I4(AsIndex(top)),
                      Variant::I4(AsIndex(right)), Variant::I4(AsIndex(bottom))})
               .ObjectValue();
}

void OpenOfficeCalc::SelectRangeByMode(int mode) {
  if (mode == SsRangeUserSelection) {
    // Takes what is marked in the document, independently of the sheet selected here.
    range_ = document_.Call("getCurrentSelection").ObjectValue();
    return;
  }
  SpreadsheetRangeSpec spec;
  spec.flags = mode == SsRangeWholeSheet ? uint32_t{SsWholeSheet} : 0u;
  SelectRangeBySpec(spec);
}

// An empty answer means the size is accepted; the limit itself is still allowed. With a limit of
// 20000, 100 rows by 200 columns pass and 100 by 201 are refused. Negative sizes count as zero.
std::string RangeSizeRefusal(int64_t rows, int64_t columns, int64_t limit) {
  // In 64 bits: a whole sheet has more than 2^32 cells.
  const int64_t cells = std::max<int64_t>(rows, 0) * std::max<int64_t>(columns, 0);
  if (cells <= limit)
    return std::string();
  return "Der benutzte Bereich des Arbeitsblatts ist mit " + std::to_string(cells) +
         " Zellen zu groß (höchstens " + std::to_string(limit) + ").";
}

std::vector<std::string> OpenOfficeCalc::SheetNames() {
  if (!sheets_)
    AttachSheets();
  const Variant names = sheets_.Call("getElementNames");
  std::vector<std::string> out;
  // An answer of another shape yields an empty list, not an error.
  if (names.IsArray() && names.Dimensions() == 1)
    for (const Variant &name : names.Elements())
      out.push_back(name.TextValue());
  return out;
}

CellBlock OpenOfficeCalc::UsedBlock() {
  const ObjectRef cursor = sheet_.Call("createCursor").ObjectValue();
  // The first move sets the cursor down at the start, the second extends it to the end, so it
  // spans the used area. The block therefore begins at the first used cell, while
  // SelectRangeBySpec begins at A1 unless offsets are given.
  cursor.Call("gotoStartOfUsedArea", {Variant::Bool(false)});
  cursor.Call("gotoEndOfUsedArea", {Variant::Bool(true)});
  const ObjectRef address = cursor.Call("getRangeAddress").ObjectValue();
  const auto at = [&](const char *name) {
    return static_cast<int32_t>(std::clamp<int64_t>(IntOf(address.Get(name)), 0, INT32_MAX));
  };
  return CellBlock{at("startColumn"), at("startRow"), at("endColumn"), at("endRow")};
}

// The block's corners are zero-based and both included. They are passed on unchanged, so the
// caller must supply an ordered block that lies within the sheet.
void OpenOfficeCalc::SelectBlock(const CellBlock &block) {
  range_ = sheet_
               .Call("getCellRangeByPosition",
                     {Variant::I4(block.left), Variant::I4(block.top), Variant::I4(block.right),
                      Variant::I4(block.bottom)})
               .ObjectValue();
}

namespace {

// Rows and columns of a range.
std::pair<int64_t, int64_t> RangeSize(const ObjectRef &range) {
  const ObjectRef address = range.Call("getRangeAddress").ObjectValue();
  // Start and end both belong to the range, hence the + 1: rows 0 to 30 are 31 rows.
  return {IntOf(address.Get("endRow")) - IntOf(address.Get("startRow")) + 1,
          IntOf(address.Get("endColumn")) - IntOf(address.Get("startColumn")) + 1};
}

} // namespace

// A limit of 0 or less switches the size check off. Without a selected range out is left
// untouched.
int OpenOfficeCalc::ReadValues(Variant &out, int64_t limit) {
  if (!range_)
    return SsReadNoRange;
  int result = SsReadDone;
  if (limit > 0) {
    auto [rows, columns] = RangeSize(range_);
    if (!RangeSizeRefusal(rows, columns, limit).empty()) {
      // A range that is too large is replaced by the used area of the active sheet. SsReadFallback
      // tells the caller that other cells were read than those selected; sheet_ and range_ keep
      // the new selection. If that area is too large as well, nothing is read.
      SelectSheet(-1);
      SelectRangeByMode(SsRangeUsedArea);
      result = SsReadFallback;
      std::tie(rows, columns) = RangeSize(range_);
      if (std::string refused = RangeSizeRefusal(rows, columns, limit); !refused.empty())
        throw AutomationError(std::move(refused));
    }
  }
  // The bridge fetches the cells a block at a time and refuses a reply beyond its bound.
  out = range_.Call("getDataArray");
  return result;
}

void OpenOfficeCalc::Save() { document_.Call("store"); }

void OpenOfficeCalc::SaveAs(const std::string &path, int32_t type) {
  // Calc would write a text file in an old 8-bit code page.
  SaveAs(path, type, "44,34,76");
}

// The text options reach the office for CSV and text files alone; other types ignore them. An
// existing file of the same name is overwritten without a question.
void OpenOfficeCalc::SaveAs(const std::string &path, int32_t type, const std::string &textOptions) {
  std::vector<std::pair<const char *, Variant>> properties;
  properties.emplace_back("FilterName", Variant::Text(CalcFilterName(type)));
  if (type == SsFileCsv || type == SsFileText)
    properties.emplace_back("FilterOptions", Variant::Text(textOptions));
  properties.emplace_back("Overwrite", Variant::Bool(true));
  const std::string url = path.empty() ? std::string("file:///") : FileUrlOf(path);
  document_.Call("storeAsURL", {Variant::Text(url), PropertyArray(std::move(properties))});
}

void OpenOfficeCalc::SetSheetName(const std::string &name) {
  sheet_.Put("Name", Variant::Text(name));
}

void OpenOfficeCalc::Close() { CloseDocument(true); }

void OpenOfficeCalc::CloseInBackground() { CloseDocument(false); }

// With wait the office's answer is awaited and its error reaches the caller; without it the
// request is merely posted.
void OpenOfficeCalc::CloseDocument(bool wait) {
  if (desktop_ && document_) {
    if (wait)
      document_.Call("close", {Variant::I4(1)});
    else
      document_.Post("close", {Variant::I4(1)});
  }
  // Emptied before Release, which would otherwise close a hidden document a second time.
  document_.Release();
  Release();
}

void OpenOfficeCalc::Release() {
  // The office outlives the connection (a server process would end with its last reference): a
  // hidden document left open after a failure would stay loaded, unseen, until the program ends.
  if (document_ && hiddenDocument_) {
    // Release also runs from the connection's destructor and on the failure path of Connect, so an
    // office that no longer answers must not raise an exception here.
    try {
      document_.Call("close", {Variant::I4(1)});
    } catch (...) {
    }
  }
  hiddenDocument_ = false;
  // Released from the innermost object outward, the manager last, because the others were obtained
  // through it.
  range_.Release();
  sheet_.Release();
  sheets_.Release();
  document_.Release();
  desktop_.Release();
  manager_.Release();
}

void OpenOfficeCalc::InsertSheet(int index, const std::string &name) {
  // The new sheet goes in front of the given index. A negative index appends: with three sheets it
  // becomes 3.
  sheets_.Call("insertNewByName",
               {Variant::Text(name), Variant::I4(index < 0 ? SheetCount() : index)});
}

// Column and row count from zero. setString stores the text as it is, so "12" does not become a
// number.
void OpenOfficeCalc::SetCellText(int column, int row, const std::string &text) {
  sheet_.Call("getCellByPosition", {Variant::I4(column), Variant::I4(row)})
      .ObjectValue()
      .Call("setString", {Variant::Text(text)});
}

// rows is an array of row arrays, and the target range must have exactly its shape. Three rows of
// two values at column 1, row 4 fill columns 1 to 2 and rows 4 to 6. An empty array writes
// nothing.
void OpenOfficeCalc::SetDataArray(int column, int row, const Variant &rows) {
  if (!rows.IsArray() || rows.Dimensions() != 1)
    throw AutomationError("Die Zeilen für die Tabellenkalkulation sind kein Feld.");
  const uint32_t count = rows.Count(0);
  if (count == 0)
    return;
  const Variant &first = rows.Elements().front();
  const uint32_t columns = first.IsArray() && first.Dimensions() == 1 ? first.Count(0) : 0;
  // Checks the whole array before the first call to the office, so a malformed one writes no
  // cells. If the first row is not a plain array, columns is 0 and this loop refuses it.
  for (const Variant &r : rows.Elements())
    if (!r.IsArray() || r.Dimensions() != 1 || r.Count(0) != columns)
      throw AutomationError("Die Zeilen für die Tabellenkalkulation sind ungleich lang.");
  if (columns == 0)
    return;
  const ObjectRef range =
      sheet_
          .Call("getCellRangeByPosition", {Variant::I4(column), Variant::I4(row),
                                           Variant::I4(AsIndex(int64_t{column} + columns - 1)),
                                           Variant::I4(AsIndex(int64_t{row} + count - 1))})
          .ObjectValue();
  range.Call("setDataArray", {rows});
}
