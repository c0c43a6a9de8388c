#pragma once
// One interface to a spreadsheet application, whichever is installed: open, read, write, save
// and close workbooks. Excel is not available on this system (its Connect fails at once); Calc
// runs through the platform's automation service. Failing calls throw platform::AutomationError,
// whose text callers show.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation.h"
#include "platform/cursor.h"

struct SpreadsheetImportOptions;

// File formats, numbered as the spreadsheet applications number them; other numbers are allowed
// and store in the application's own format.
enum SpreadsheetFileType : int32_t {
  SsFileCsv = 6,
  SsFileText = 20,
  SsFileWorkbook = 39, // .xls
  SsFileHtml = 44,
  SsFileOpenXml = 51,      // .xlsx
  SsFileOpenDocument = 60, // .ods
};

// By the path's extension, case-insensitive: csv 6; txt or asc 20; xlsx 51; ods 60; html or htm
// 44; any other 39.
SpreadsheetFileType SpreadsheetFileTypeOf(std::string_view path);
// Calc's filter name of a type; "" for types Calc stores in its own format.
const char *CalcFilterName(int32_t type);

// The office's URL of a file path: "file://" + the absolute path, percent-encoded (blanks, '#',
// '%' and non-ASCII bytes).
std::string SpreadsheetFileUrl(const std::string &path);

// Connect flags.
enum : unsigned {
  SsConnectVisible = 0x1,
  SsConnectReadOnly = 0x2,
};

// The part of a sheet to read: counts and offsets, each not given when <= 0.
struct SpreadsheetRangeSpec {
  uint32_t flags = 0; // SsWholeSheet (0x20): from the whole sheet instead of the used area
  int32_t rowCount = 0;
  int32_t columnCount = 0;
  int32_t rowOffset = 0;
  int32_t columnOffset = 0;
};
SpreadsheetRangeSpec RangeSpecOf(const SpreadsheetImportOptions &options);

// "" when an import can take a range of rows x columns (at most limit cells), else the German
// refusal. Checked on the range's address, before the office is asked for any of its cells.
std::string RangeSizeRefusal(int64_t rows, int64_t columns, int64_t limit);

// A block of cells by 0-based column and row, as "A1:C31" names it.
struct CellBlock {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// The largest column and row a sheet can have (XFD, 1048576), 0-based.
inline constexpr int32_t kLastSheetColumn = 16383;
inline constexpr int32_t kLastSheetRow = 1048575;
// "A1:C31" ("A1" for a single cell).
std::string CellBlockText(const CellBlock &block);
// Reads "A1:C31", "C31:A1", "b2" or "$A$1:$C$31" (blanks around allowed); false for anything
// else or beyond the sheet's last column and row.
bool ParseCellBlock(std::string_view text, CellBlock &out);

// Modes of SelectRangeByMode.
enum : int {
  SsRangeWholeSheet = 0,
  SsRangeUsedArea = 1,
  SsRangeUserSelection = 2,
};

// Results of ReadValues.
enum : int {
  SsReadNoRange = 0,
  SsReadDone = 1,
  SsReadFallback = 2, // the selection was above the limit: the used area of the active sheet
};

// Sheet indexes are 0-based.
class SpreadSheetApp {
public:
  virtual ~SpreadSheetApp() = default;

  // Attaches the sheets; when there are any, a non-empty sheet name in the options selects by
  // name, else SelectSheet(sheet number - 1) (number 0: the sheet the user sees). True.
  bool OpenSheet(const SpreadsheetImportOptions &options);

  virtual int AttachSheets() = 0; // answers the sheet count
  virtual void SelectSheetByName(const std::string &name) = 0;
  virtual void SelectSheet(int index) = 0; // < 0: the sheet the user sees
  virtual std::string GetSheetName() = 0;  // selects the visible sheet first when none is
  virtual void KeepSheets(int count) = 0;  // removes the sheets from index count on
  virtual int SheetCount() = 0;
  virtual void SelectRange(const SpreadsheetRangeSpec &spec) = 0;
  virtual void SelectRangeByMode(int mode) = 0;
  // The names of all sheets, in their order.
  virtual std::vector<std::string> SheetNames() = 0;
  // The used area of the current sheet, from its first to its last used cell.
  virtual CellBlock UsedBlock() = 0;
  virtual void SelectBlock(const CellBlock &block) = 0;
  // out = the values of the current range: an array of rows, each an array of cells (Calc) or
  // one 2-D array (Excel). With limit > 0 a range above limit cells reads the used area of the
  // active sheet instead. SsReadNoRange without a current range.
  virtual int ReadValues(platform::Variant &out, int64_t limit) = 0;
  virtual void Save() = 0;
  virtual void SaveAs(const std::string &path, int32_t type) = 0;
  virtual void SetSheetName(const std::string &name) = 0;
  // Closes the document (the application keeps running for later connections) and releases the
  // references.
  virtual void Close() = 0;
  // The same without waiting for the application, which closes the document while the caller
  // goes on; an error of the close is thrown by the next call to the application.
  virtual void CloseInBackground() { Close(); }
  // Releases the references without closing (after a failure); Calc still closes a hidden
  // document, which nobody could close later.
  virtual void Release() = 0;
};

// Excel is not registered on this system: Connect answers false at once and every other
// operation throws AutomationError.
class ExcelApp final : public SpreadSheetApp {
public:
  bool Connect(const char *path, int32_t ignored, unsigned flags);

  int AttachSheets() override;
  void SelectSheetByName(const std::string &name) override;
  void SelectSheet(int index) override;
  std::string GetSheetName() override;
  void KeepSheets(int count) override;
  int SheetCount() override;
  void SelectRange(const SpreadsheetRangeSpec &spec) override;
  void SelectRangeByMode(int mode) override;
  std::vector<std::string> SheetNames() override;
  CellBlock UsedBlock() override;
  void SelectBlock(const CellBlock &block) override;
  int ReadValues(platform::Variant &out, int64_t limit) override;
  void Save() override;
  void SaveAs(const std::string &path, int32_t type) override;
  void SetSheetName(const std::string &name) override;
  void Close() override;
  void Release() override {}
};

class OpenOfficeCalc final : public SpreadSheetApp {
public:
  // Opens path (null or empty: a new spreadsheet) in the office, which starts at the first
  // connection. Flags: SsConnectVisible (else a hidden document), SsConnectReadOnly. Macros never
  // run and links are not updated. False when the office cannot be started; a document that
  // does not load throws.
  bool Connect(const char *path, int32_t type, unsigned flags);

  int AttachSheets() override;
  void SelectSheetByName(const std::string &name) override;
  void SelectSheet(int index) override;
  std::string GetSheetName() override;
  void KeepSheets(int count) override;
  int SheetCount() override;
  void SelectRange(const SpreadsheetRangeSpec &spec) override;
  void SelectRangeByMode(int mode) override;
  std::vector<std::string> SheetNames() override;
  CellBlock UsedBlock() override;
  void SelectBlock(const CellBlock &block) override;
  int ReadValues(platform::Variant &out, int64_t limit) override;
  void Save() override;
  // csv and txt files are UTF-8, with commas between the cells and texts in double quotes.
  void SaveAs(const std::string &path, int32_t type) override;
  // The same with the office's options of a text file ("44,34,76": separator, text quote and
  // character set as numbers; ignored for other types).
  void SaveAs(const std::string &path, int32_t type, const std::string &textOptions);
  void SetSheetName(const std::string &name) override;
  void Close() override;
  void CloseInBackground() override;
  void Release() override;

  // Inserts a sheet named name at index (< 0: behind the last).
  void InsertSheet(int index, const std::string &name);
  void SetCellText(int column, int row, const std::string &text);
  // Writes rows (an array of rows, each an array of cells of equal count) into the current sheet
  // from (column, row); VT_EMPTY and VT_NULL cells stay empty.
  void SetDataArray(int column, int row, const platform::Variant &rows);

  // The references (empty when not obtained).
  const platform::ObjectRef &ServiceManager() const { return manager_; }
  const platform::ObjectRef &Desktop() const { return desktop_; }
  const platform::ObjectRef &Document() const { return document_; }
  const platform::ObjectRef &Sheets() const { return sheets_; }
  const platform::ObjectRef &Sheet() const { return sheet_; }
  const platform::ObjectRef &Range() const { return range_; }

private:
  void CreateDesktop();
  platform::ObjectRef MakeProperty(const char *name, platform::Variant value) const;
  // An array of the office's property values.
  platform::Variant PropertyArray(
      std::vector<std::pair<const char *, platform::Variant>> properties) const;
  void SelectRangeBySpec(const SpreadsheetRangeSpec &spec);
  void CloseDocument(bool wait);

  platform::ObjectRef manager_, desktop_, document_, sheets_, sheet_, range_;
  bool hiddenDocument_ = false;
};

// The office takes seconds to start at its first connection: while an object lives, the wait
// shows (the wait cursor, a notice in the main window's status bar), and the windows have
// repainted before it returns, so that a file dialog just closed does not stay on screen.
class OfficeWaitNotice {
public:
  static constexpr const char *kText = "Die Tabellenkalkulation wird geöffnet, bitte warten ...";
  OfficeWaitNotice();
  ~OfficeWaitNotice();
  OfficeWaitNotice(const OfficeWaitNotice &) = delete;
  OfficeWaitNotice &operator=(const OfficeWaitNotice &) = delete;

private:
  platform::Cursor cursor_;
};

// One export or import: tries Excel, then Calc, and remembers which one connected. The
// destructor releases the references without closing.
class SpreadsheetConnection {
public:
  SpreadsheetConnection() = default;
  SpreadsheetConnection(const SpreadsheetConnection &) = delete;
  SpreadsheetConnection &operator=(const SpreadsheetConnection &) = delete;
  ~SpreadsheetConnection();

  // Excel, else Calc, on path (null: a new workbook); the application connected or null.
  SpreadSheetApp *Connect(const char *path, int32_t type, unsigned flags);

  ExcelApp &Excel() { return excel_; }
  OpenOfficeCalc &Calc() { return calc_; }
  SpreadSheetApp *Active() const { return active_; }
  // The active application when it is Calc, else null.
  OpenOfficeCalc *ActiveCalc() { return active_ == &calc_ ? &calc_ : nullptr; }

private:
  ExcelApp excel_;
  OpenOfficeCalc calc_;
  SpreadSheetApp *active_ = nullptr;
};

// The bridge options the connections use: the bridge from the program's system folder, the
// bounded wait.
platform::AutomationOptions CalcBridgeOptions();
