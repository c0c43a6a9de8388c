#include "exchange/spreadsheet/spreadsheet_app.h"

#include <algorithm>
#include <cctype>

#include "app/settings/ini_import.h"
#include "exchange/spreadsheet/spreadsheet_import_options.h"

using platform::AutomationError;
using platform::ObjectRef;
using platform::Variant;

namespace {

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

} // namespace

SpreadsheetFileType SpreadsheetFileTypeOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return SsFileWorkbook;
  const std::string_view ext = path.substr(dot + 1);
  if (SameText(ext, "csv"))
    return SsFileCsv;
  if (SameText(ext, "txt") || SameText(ext, "asc"))
    return SsFileText;
  if (SameText(ext, "xlsx"))
    return SsFileOpenXml;
  if (SameText(ext, "ods"))
    return SsFileOpenDocument;
  if (SameText(ext, "html") || SameText(ext, "htm"))
    return SsFileHtml;
  return SsFileWorkbook;
}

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

SpreadsheetRangeSpec RangeSpecOf(const SpreadsheetImportOptions &options) {
  SpreadsheetRangeSpec spec;
  spec.flags = options.flags;
  spec.rowCount = options.rowCount;
  spec.columnCount = options.columnCount;
  spec.rowOffset = options.rowOffset;
  spec.columnOffset = options.columnOffset;
  return spec;
}

bool SpreadSheetApp::OpenSheet(const SpreadsheetImportOptions &options) {
  if (AttachSheets() > 0) {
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
  if (!dir.empty())
    options.script = dir + "/calc_bridge.py";
  return options;
}

// ---- Excel: not registered here ----

namespace {

[[noreturn]] void NoExcel() { throw AutomationError("Excel ist nicht verbunden."); }

} // namespace

bool ExcelApp::Connect(const char *, int32_t, unsigned) { return false; }
int ExcelApp::AttachSheets() { NoExcel(); }
void ExcelApp::SelectSheetByName(const std::string &) { NoExcel(); }
void ExcelApp::SelectSheet(int) { NoExcel(); }
std::string ExcelApp::GetSheetName() { NoExcel(); }
void ExcelApp::KeepSheets(int) { NoExcel(); }
int ExcelApp::SheetCount() { NoExcel(); }
void ExcelApp::SelectRange(const SpreadsheetRangeSpec &) { NoExcel(); }
void ExcelApp::SelectRangeByMode(int) { NoExcel(); }
int ExcelApp::ReadValues(Variant &, int64_t) { NoExcel(); }
void ExcelApp::Save() { NoExcel(); }
void ExcelApp::SaveAs(const std::string &, int32_t) { NoExcel(); }
void ExcelApp::SetSheetName(const std::string &) { NoExcel(); }
void ExcelApp::Close() {}

// ---- Connection ----

SpreadsheetConnection::~SpreadsheetConnection() {
  excel_.Release();
  calc_.Release();
}

SpreadSheetApp *SpreadsheetConnection::Connect(const char *path, int32_t type, unsigned flags) {
  active_ = nullptr;
  if (excel_.Connect(path, type, flags))
    active_ = &excel_;
  else if (calc_.Connect(path, type, flags))
    active_ = &calc_;
  return active_;
}
