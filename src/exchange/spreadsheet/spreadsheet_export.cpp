#include "exchange/spreadsheet/spreadsheet_export.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/data_file_error.h"
#include "base/text/any_error.h"
#include "exchange/spreadsheet/spreadsheet_app.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "platform/safe_file.h"
#include "platform/safe_file_errors.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>

using platform::AutomationError;
using platform::Variant;

namespace {

constexpr const char *kOneSheetOnly =
    "Excel/Calc kann nur immer ein Arbeitsblatt (bzw. Datensatz) in eine Textdatei exportieren!\n"
    "Bitte für mehrere Datensätze pro Textdatei den Export als Textformat wählen.";
constexpr const char *kNoApplication = "Kann Excel oder OpenOffice/Calc nicht aktivieren!";
constexpr const char *kTargetNotReplaced =
    "Die vorhandene Zieldatei konnte nicht gelöscht werden!\n"
    "Bitte in der Tabellenkalkulation einen neuen Namen wählen.";
constexpr const char *kTooLarge =
    "Die installierte Tabellenkalkulation kann kein Feld der Größe %u x %u aufnehmen!";
constexpr const char *kNoMemory = "Nicht genug Speicher verfügbar!";

bool Present(const Arry &a) { return a.Dims() && a.Count() > 0; }

bool Taken(const std::vector<std::string> &names, std::string_view name) {
  for (const std::string &n : names)
    if (platform::SameText(n, name))
      return true;
  return false;
}

std::vector<std::string> SheetNames(OpenOfficeCalc &calc) {
  std::vector<std::string> names;
  const Variant list = calc.Sheets().Call("getElementNames");
  if (list.IsArray())
    for (const Variant &name : list.Elements())
      if (name.Type() == platform::VT_BSTR)
        names.push_back(name.TextValue());
  return names;
}

// The set's arrays from row top: X along the row and Y down column 0 around a 2-D Z over them;
// else X, Y and Z side by side from column 0, each 1-D array one column, a 2-D one a matrix.
void WriteSetValues(OpenOfficeCalc &calc, const d3DSet &set, int top) {
  const Arry *z = set.noZ ? nullptr : &set.Z;
  if (ClassifyXYZ(&set.X, &set.Y, z) & XyzSurface) {
    WriteVector(calc, set.X, 1, top, false);
    WriteVector(calc, set.Y, 0, top + 1, true);
    WriteMatrix(calc, *z, 1, top + 1);
    return;
  }
  int column = 0;
  for (const Arry *a : {&set.X, &set.Y, z}) {
    if (!a || !Present(*a))
      continue;
    if (a->Rank() == 1) {
      WriteVector(calc, *a, column, top, true);
      ++column;
    } else if (a->Rank() == 2) {
      column += WriteMatrix(calc, *a, column, top);
    }
  }
}

// One sheet per record from sheet index first on.
void WriteSheets(OpenOfficeCalc &calc, int first, const SpreadsheetImport *records, int count) {
  int i = first;
  for (int d = 0; d < count; ++d, ++i) {
    const SpreadsheetImport &record = records[d];
    const int n = static_cast<int>(record.TitleCount());
    std::string label;
    record.GetText(label, 0);
    bool existed = true;
    if (i >= calc.SheetCount()) {
      // A label some sheet already carries gets a number, as a second sheet of that name would
      // be refused and end the export.
      calc.InsertSheet(i, FreeSheetName(SheetNames(calc), label));
      existed = false;
    }
    calc.SelectSheet(i);
    if (n > 1)
      for (int j = 0; j < n; ++j) {
        std::string text;
        record.GetText(text, static_cast<uint64_t>(j));
        calc.SetCellText(0, j, text);
      }
    if (existed && n > 0) {
      try {
        calc.SetSheetName(label);
      } catch (const AutomationError &) {
        // The sheet keeps its name.
      }
    }
    if (record.target)
      WriteSetValues(calc, *record.target, n);
  }
}

// A block of columns x rows from (column, row) must fit on the current sheet; the office's own
// refusal would not say why.
void RequireRoom(OpenOfficeCalc &calc, int column, int row, uint32_t columns, uint32_t rows) {
  const auto count = [&](const char *what) {
    return int64_t{calc.Sheet().Call(what).ObjectValue().Call("getCount").I4Value()};
  };
  if (column + int64_t{columns} > count("getColumns") || row + int64_t{rows} > count("getRows")) {
    char text[128];
    std::snprintf(text, sizeof text, kTooLarge, columns, rows);
    throw AutomationError(text);
  }
}

// The text of a temporary place that SafeFile could not prepare or commit.
const char *SaveFailedText(int error, bool replaceFailed) {
  return error == EISDIR || replaceFailed ? kTargetNotReplaced : DataFileErrorText(error);
}

} // namespace

Variant ValueToVariant(double value) {
  if (std::isnan(value))
    return Variant::Null();
  if (std::isinf(value))
    return Variant::R8(value > 0 ? 1e308 : -1e308);
  return Variant::R8(value);
}

Variant BuildRowArrays(const Arry &array, bool vertical) {
  if (!Present(array) || array.Rank() > 2)
    return {};
  const Arry values(array, ArrDouble, 0);
  const double *v = reinterpret_cast<const double *>(values.Data());
  const bool matrix = values.Rank() == 2;
  const uint32_t columns = matrix ? values.DimSize(0) : vertical ? 1 : values.DimSize(0);
  const uint32_t rows = matrix ? values.DimSize(1) : vertical ? values.DimSize(0) : 1;
  Variant out = Variant::Array1D(0, rows);
  for (uint32_t r = 0; r < rows; ++r) {
    Variant row = Variant::Array1D(0, columns);
    // Element (c, r) of a matrix: its second index runs fastest in memory.
    for (uint32_t c = 0; c < columns; ++c)
      row.At(c) = ValueToVariant(v[size_t{c} * rows + r]);
    out.At(r) = std::move(row);
  }
  return out;
}

void WriteVector(OpenOfficeCalc &calc, const Arry &array, int column, int row, bool vertical) {
  if (!Present(array) || array.Rank() != 1)
    return;
  const uint32_t n = array.DimSize(0);
  RequireRoom(calc, column, row, vertical ? 1 : n, vertical ? n : 1);
  calc.SetDataArray(column, row, BuildRowArrays(array, vertical));
}

int WriteMatrix(OpenOfficeCalc &calc, const Arry &array, int column, int row) {
  if (!Present(array) || array.Rank() != 2)
    return 0;
  RequireRoom(calc, column, row, array.DimSize(0), array.DimSize(1));
  calc.SetDataArray(column, row, BuildRowArrays(array, false));
  return static_cast<int>(array.DimSize(0));
}

std::string FreeSheetName(const std::vector<std::string> &names, std::string_view label) {
  std::string name(label);
  for (int k = 2; Taken(names, name); ++k)
    name = std::string(label) + " (" + std::to_string(k) + ")";
  return name;
}

bool ExportSpreadsheet(const char *path, bool append, const SpreadsheetImport *records, int count,
                       std::string &error) {
  error.clear();
  const int32_t type = SpreadsheetFileTypeOf(path ? path : "");
  if ((type == SsFileCsv || type == SsFileText) && (count > 1 || append)) {
    error = kOneSheetOnly;
    return false;
  }
  SpreadsheetConnection connection;
  OpenOfficeCalc *calc = nullptr;
  int first = 0;
  try {
    connection.Connect(append ? path : nullptr, type, 0);
    calc = connection.ActiveCalc();
    if (!calc) {
      error = kNoApplication;
      return false;
    }
    const int sheets = calc->AttachSheets();
    if (append) {
      first = sheets;
    } else {
      try {
        calc->KeepSheets(count);
      } catch (const AutomationError &) {
        // Surplus sheets of a new document are harmless.
      }
    }
  } catch (const AutomationError &e) {
    error = e.what();
    return false;
  }
  // A new file is stored under a temporary name beside the target and takes its place only
  // after the document was closed (the office keeps a lock file beside a stored document).
  platform::SafeFile file;
  try {
    if (const int e = append ? 0 : file.Begin(path)) {
      error = SaveFailedText(e, false);
    } else {
      WriteSheets(*calc, first, records, count);
      if (append)
        calc->Save();
      else
        calc->SaveAs(file.TempName(), type);
    }
  } catch (const AutomationError &e) {
    error = e.what();
  } catch (const AnyError &e) {
    error = e.Message();
  } catch (const std::bad_alloc &) {
    error = kNoMemory;
  }
  try {
    calc->Close();
  } catch (const AutomationError &e) {
    if (error.empty())
      error = e.what();
    calc->Release();
  }
  if (error.empty() && file.Pending())
    if (const int e = file.Commit())
      error = SaveFailedText(e, file.ReplaceFailed());
  return error.empty();
}
