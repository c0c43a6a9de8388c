// File names, the command window's file selection, file facts, and the clock and calendar.

#include "base/datafile/file_handles.h"
#include "base/text/date_functions.h"
#include "base/text/new_str.h"
#include "script/script_request.h"
#include "script/script_values.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Splits paths, asks for file facts, deletions and file selections by request, and works out dates
// and times. Each handler reads its arguments, lets missing optional ones keep a default, and
// leaves one number or text in r. Path splitting, the readability test, the clock and the calendar
// are handled without a request; the others send addresses of local buffers or plain numbers and
// read the answer back after SendScriptRequest. The selection itself is not kept here. Dates are
// day numbers and times are fractions of a day.
int32_t gBaseYear = 0; // nothing sets it: two-digit years stay as given

std::string TextArg(const ScriptValue &v) {
  NewStr s;
  SvTextOf(v, s);
  return s.text ? s.text : "";
}

void SetText(ScriptValue &result, const std::string &s) {
  SvSetText(result, s.c_str(), static_cast<int64_t>(s.size()));
}

void FileNameHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string path = TextArg(a[0]);
  // A bit mask: 4 is the directory, 2 the name, 1 the extension. For "/data/m31.fits", 4 gives
  // "/data/", 2 gives "m31", 1 gives "fits" and the default 3 gives "m31.fits".
  int32_t parts = 3;
  SvOptional(a[1], parts);
  // Linux paths split at '/', names stored by the Windows program at a backslash.
  const size_t slash = path.find_last_of("/\\");
  // The directory keeps its closing separator, so the rest starts right behind dir.size()
  // characters; without a separator the whole path is the rest.
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string rest = path.substr(dir.size());
  // Searching only the rest keeps a dot in a directory name from counting. The last dot splits:
  // "a.tar.gz" gives "a.tar" and "gz".
  const size_t dot = rest.rfind('.');
  const std::string name = dot == std::string::npos ? rest : rest.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
  std::string out;
  if (parts & 4)
    out += dir;
  if (parts & 2)
    out += name;
  if (parts & 1) {
    // The dot comes back only between name and extension and only if the path had one; the
    // extension alone comes without it.
    if ((parts & 2) && dot != std::string::npos)
      out += '.';
    out += ext;
  }
  // A third argument replaces each backslash of the assembled text; it may be longer than one
  // character, or empty to drop them. Forward slashes stay.
  if (a[2].kind != SvMissing) {
    const std::string sep = TextArg(a[2]);
    std::string replaced;
    for (char c : out)
      replaced += c == '\\' ? sep : std::string(1, c);
    out.swap(replaced);
  }
  SetText(r, out);
}

void GetFileInfoHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string name = TextArg(a[0]);
  const int32_t what = SvIntOf(a[1]);
  if (what == 0) {
    // A FIFO or a device counts as not readable: opening it could block or act on it.
    int fd = -1;
    // A null return from OpenHandle means success. The descriptor is closed on its own test, so
    // the probe leaves no file open.
    const bool readable = OpenHandle(name.c_str(), false, fd) == nullptr;
    if (fd >= 0)
      ::close(fd);
    SvSetNumber(r, readable ? 1 : 0);
    return;
  }
  NewStr buffer(name.c_str());
  // The buffer takes the name in and brings the answer out, so it needs its room before its
  // address is sent.
  buffer.Reserve(1024);
  ScriptRequest q;
  q.kind = 44;
  q.first = reinterpret_cast<int64_t>(&buffer);
  q.second = what;
  const char *textOut = nullptr;
  q.third = reinterpret_cast<int64_t>(&textOut);
  SendScriptRequest(q);
  if (q.code <= 0) {
    // Fact 7 reports failure with the lowest 32-bit integer, the other facts with -1. The range
    // check follows later, so an unknown fact number whose request fails also answers -1.
    SvSetNumber(r, what == 7 ? -2147483648.0 : -1);
    return;
  }
  if (what < 1 || what > 8)
    throw ScriptTextError("Ungültiger Parameterwert angegeben!");
  if (what == 1 || what == 2) {
    // Fact 2 prefers the text behind textOut if the request set it, and otherwise reads the buffer
    // like fact 1.
    SetText(r, what == 2 && textOut ? textOut : (buffer.text ? buffer.text : ""));
    return;
  }
  double d;
  // Numeric facts arrive as the raw bytes of a double at the start of the text buffer; copying
  // them avoids any alignment demand on that buffer.
  std::memcpy(&d, buffer.text, sizeof d);
  SvSetNumber(r, d);
}

void DeleteHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string name = TextArg(a[0]);
  int32_t permanently = 0;
  SvOptional(a[1], permanently);
  ScriptRequest q;
  q.kind = 45;
  q.first = reinterpret_cast<int64_t>(name.c_str());
  q.second = permanently;
  SendScriptRequest(q);
  SvSetNumber(r, q.code > 0 ? 1 : 0);
}

void SelectFilesHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t count) {
  std::string list;
  // Each name ends with a NUL and one more NUL closes the list: "a" and "b" are sent as a, NUL, b,
  // NUL, NUL.
  for (int32_t i = 0; i < count; ++i) {
    list += TextArg(a[i]);
    list += '\0';
  }
  list += '\0';
  ScriptRequest q;
  q.kind = 27;
  q.second = reinterpret_cast<int64_t>(list.data());
  SendScriptRequest(q);
  SvSetNumber(r, q.code);
}

void SelectedFileHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  // The script counts from 1 and the request from 0. Below 1 nothing is sent and the answer is
  // empty text.
  const int32_t n = SvIntOf(a[0]);
  NewStr text("");
  if (n >= 1) {
    ScriptRequest q;
    q.kind = 25;
    q.first = n - 1;
    q.second = reinterpret_cast<int64_t>(&text);
    SendScriptRequest(q);
  }
  SetText(r, text.text ? text.text : "");
}

void SelectedCountHandler(ScriptValue &r, int32_t, ScriptValue *, int32_t) {
  SvSetNumber(r, SimpleScriptRequest(26));
}

void DateHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  if (a[0].kind == SvMissing) {
    SvSetNumber(r, TodayNumber());
    return;
  }
  if (a[1].kind == SvMissing) {
    const double x = SvNumberOf(a[0]);
    // A single 0 asks for the present moment. Other numbers are cut to their whole day, rounding
    // down for negative ones too: -0.5 gives -1.
    SvSetNumber(r, x == 0 ? NowDayNumber() : std::floor(x));
    return;
  }
  int32_t year = 0;
  SvOptional(a[0], year);
  const int32_t month = SvIntOf(a[1]);
  const int32_t day = SvIntOf(a[2]);
  if (gBaseYear != 0 && year >= 0 && year < 100)
    year = year < 50 ? gBaseYear + year : gBaseYear + year - 100;
  SvSetNumber(r, DayNumber(year, month, day));
}

void TimeHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  if (a[0].kind == SvMissing) {
    SvSetNumber(r, TimeOfDay());
    return;
  }
  if (a[1].kind == SvMissing) {
    const double x = SvNumberOf(a[0]);
    // Taking the floor keeps the result from going negative: -0.25 gives 0.75.
    SvSetNumber(r, x - std::floor(x));
    return;
  }
  double seconds = 0;
  SvOptional(a[2], seconds);
  // 12:30:36 gives (12 + (30 + 36 / 60) / 60) / 24 = 0.52125. The parts are not range-checked, so
  // 25 hours give more than 1.
  SvSetNumber(r, (SvNumberOf(a[0]) + (SvNumberOf(a[1]) + seconds / 60) / 60) / 24);
}

void ClockHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  // std::clock counts the processor time of the process, not wall time, so waiting hardly advances
  // it. Passing an earlier result as start gives the time used since then.
  const auto ms = static_cast<int32_t>(static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC);
  double start = 0;
  SvOptional(a[0], start);
  SvSetNumber(r, ms / 1000.0 - start);
}

} // namespace

void RegisterFileDateFunctions() {
  SymbolTable::SetHandler("FILENAME", FileNameHandler);
  SymbolTable::SetHandler("GETFILEINFO", GetFileInfoHandler);
  SymbolTable::SetHandler("DELETE", DeleteHandler);
  SymbolTable::SetHandler("SELECTFILES", SelectFilesHandler);
  SymbolTable::SetHandler("SELECTEDFILE", SelectedFileHandler);
  SymbolTable::SetHandler("SELECTEDCOUNT", SelectedCountHandler);
  SymbolTable::SetHandler("DATE", DateHandler);
  SymbolTable::SetHandler("TIME", TimeHandler);
  SymbolTable::SetHandler("CLOCK", ClockHandler);
}
