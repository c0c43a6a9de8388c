// COPY and PASTE: values go to and come from the clipboard through the command window
// (environment requests 33 and 34); windows and data sets copy and paste themselves.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"
#include "script/builtins/object_requests.h"

#include "base/text/new_str.h"
#include "base/text/text_scanner.h"
#include "base/text/value_parse.h"
#include "script/script_context.h"
#include "script/script_eval.h"
#include "script/script_request.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char *kCannotCopy = "Dieser Datentyp kann nicht kopiert werden!";
constexpr const char *kCannotPaste = "In diesen Datentyp kann nicht eingefügt werden!";

// Environment requests and window codes.
enum : int32_t { kReqCopy = 33, kReqPaste = 34, kCodeCopy = 1028, kCodePaste = 1029 };
// What request 33 carries in its first field.
enum : int32_t { kCopyText = 0, kCopyArray = 2, kCopyNumber = 3 };
// What PASTE can take (request 34's first field) and what the window pasted (its answer).
enum : int32_t { kTakesText = 1, kTakesArray = 4, kTakesNumber = 8 };
enum : int32_t { kPastedArray = 4, kPastedText = 8 };

std::vector<std::string> Entries(const NewStr &list) {
  std::vector<std::string> out;
  for (int n = 0; list.text; ++n) {
    const char *e = list.GetEntry(n);
    if (!e)
      break;
    out.emplace_back(e);
  }
  if (out.empty())
    out.emplace_back(list.text ? list.text : "");
  return out;
}

// A text list joined by "\n", or by the entries of a separator list in turn.
std::string JoinedText(const ScriptValue &text, const ScriptValue &separator) {
  NewStr list;
  SvTextOf(text, list);
  std::vector<std::string> separators{"\n"};
  if (separator.kind != SvMissing) {
    NewStr s;
    SvTextOf(separator, s);
    separators = Entries(s);
  }
  const std::vector<std::string> entries = Entries(list);
  std::string joined;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0)
      joined += separators[(i - 1) % separators.size()];
    joined += entries[i];
  }
  return joined;
}

int32_t SendCopy(int32_t what, int64_t second, int64_t third) {
  ScriptRequest r;
  r.kind = kReqCopy;
  r.first = what;
  r.second = second;
  r.third = third;
  SendScriptRequest(r);
  return r.code;
}

// A window or data set copies itself; only image windows take a second argument: another
// image window's id or an option 0-100.
int32_t CopyObject(const ScriptValue &x, const ScriptValue &option) {
  const bool exists =
      IsWindowHandle(x) || (x.kind == SvDataSetHandle && ContextHasDataSet(SvHandleDataSet(x)));
  if (!exists)
    BuiltinFail(kCannotCopy);
  int64_t third = 0;
  if (option.kind != SvMissing) {
    if (x.kind != HandleImage)
      BuiltinFail("Zu viele Parameter!");
    if (option.kind == HandleImage) {
      third = SvHandleWindow(option);
    } else {
      const int32_t o = SvIntOf(option);
      if (o < 0 || o > 100)
        BuiltinFail("Ungültige Copy-Option!");
      third = o;
    }
  }
  ScriptRequest r;
  ObjectRequest(r, x, true, 0);
  r.third = third;
  r.code = kCodeCopy;
  SendScriptRequest(r);
  return r.code;
}

void CopyHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const ScriptValue &x = a[0];
  const ScriptValue &option = a[1];
  if (SvIsHandleKind(x.kind)) {
    SvSetNumber(result, CopyObject(x, option));
    return;
  }
  if (SvIsTextKind(x.kind)) {
    const std::string text = JoinedText(x, option);
    SvSetNumber(result, SendCopy(kCopyText, RequestPointer(text.c_str()), 0));
    return;
  }
  if (!SvIsScalarKind(x.kind) && !IsArrayValue(x))
    BuiltinFail(kCannotCopy);
  SvRequireMissing(option);
  if (IsArrayValue(x)) {
    const Arry &array = SvArrayOf(x);
    SvRequireData(array);
    SvSetNumber(result, SendCopy(kCopyArray, RequestPointer(&array), 0));
    return;
  }
  const double number = SvNumberOf(x);
  char text[64];
  std::snprintf(text, sizeof text, "%.13lg", number);
  SvSetNumber(result, SendCopy(kCopyNumber, RequestPointer(&number), RequestPointer(text)));
}

// ---- PASTE ----

// Numbers of a pasted text: lines before the first one with data are skipped; a decimal comma
// (decided by the text import's scanner) reads as a point. columns: values on the first line.
struct PastedNumbers {
  std::vector<double> values;
  uint32_t columns = 0;
};

bool IsFieldSeparator(char c, bool commaSeparates) {
  return c == ' ' || c == '\t' || c == ';' || (commaSeparates && c == ',');
}

void ReadLineValues(std::string line, bool decimalComma, std::vector<double> &out) {
  if (decimalComma)
    std::replace(line.begin(), line.end(), ',', '.');
  const char *p = line.c_str();
  while (*p) {
    while (*p && IsFieldSeparator(*p, !decimalComma))
      ++p;
    if (!*p)
      break;
    const char *end = p;
    const double v = ParseValue(p, &end);
    if (end == p) { // no number here: skip the word
      while (*p && !IsFieldSeparator(*p, !decimalComma))
        ++p;
      continue;
    }
    out.push_back(v);
    p = end;
  }
}

PastedNumbers ReadPastedNumbers(const char *text) {
  PastedNumbers numbers;
  const size_t length = std::strlen(text);
  numbers.values.reserve(std::min<size_t>(10000, (length + 1) / 2));
  TextScanner scanner(text);
  bool found = false;
  while (scanner.ReadLine()) {
    double first = 0;
    if (scanner.ScanNumber(first, 0)) {
      found = true;
      break;
    }
  }
  if (!found)
    return numbers;
  const bool decimalComma = scanner.decimal == ',';
  ReadLineValues(scanner.Line(), decimalComma, numbers.values);
  numbers.columns = static_cast<uint32_t>(numbers.values.size());
  while (scanner.ReadLine())
    ReadLineValues(scanner.Line(), decimalComma, numbers.values);
  return numbers;
}

// The values as an array: with f > 1 values on the first line, f columns (zero padded) shaped
// like MATRIX's result; else one dimension.
std::unique_ptr<Arry> PastedArray(PastedNumbers &numbers) {
  std::vector<double> &v = numbers.values;
  const uint32_t f = numbers.columns;
  if (f <= 1) {
    auto out = NewDoubles1D(static_cast<uint32_t>(v.size()));
    std::copy(v.begin(), v.end(), DoublesOf(*out));
    return out;
  }
  v.resize((v.size() + f - 1) / f * f, 0.0);
  uint32_t counts[2] = {static_cast<uint32_t>(v.size() / f), f};
  auto rows = NewDoubles(2, counts);
  std::copy(v.begin(), v.end(), DoublesOf(*rows));
  rows->Transpose();
  return DenseDoubles(*rows);
}

// The bits of what x can take; 0 for what PASTE cannot fill.
int32_t Accepted(const ScriptValue &x) {
  switch (x.kind) {
  case SvTextVar:
    return kTakesText | kTakesArray;
  case SvNumberRef:
    return kTakesArray | kTakesNumber;
  case SvElementRef:
    return kTakesNumber;
  default:
    return SvIsStaticArray(x) ? kTakesArray : 0;
  }
}

// Whether x's array may take a new shape: variables and arrays owned by a variable or data set
// (a view sharing another array's data keeps its shape).
bool Reshapable(const ScriptValue &x) {
  return SvIsVariableKind(x.kind) || x.kind == SvForeignArray;
}

// x's array for new contents (a number or text variable becomes an array variable).
Arry &ArrayToFill(ScriptValue &x) {
  if (SvIsVariableKind(x.kind) && x.kind != SvArrayVar)
    SymbolTable::MakeArrayVariable(x);
  return *SvArrayPtr(x);
}

int32_t PasteText(ScriptValue &x, NewStr &text) {
  if (x.kind == SvTextVar) {
    SymbolTable::MakeTextVariable(x, text);
    return 1;
  }
  PastedNumbers numbers = ReadPastedNumbers(text.text ? text.text : "");
  if (numbers.values.empty()) {
    if (!SvIsVariableKind(x.kind))
      return 0;
    SymbolTable::MakeTextVariable(x, text);
    return 1;
  }
  const double first = numbers.values.front();
  // A number variable stays a number for a single value.
  if (x.kind == SvElementRef || (x.kind == SvNumberRef && numbers.values.size() == 1)) {
    SvStore(SvGet<double *>(x), first);
    SvNotifyWrite(x, false);
  } else if (Reshapable(x)) {
    auto values = PastedArray(numbers);
    ReplaceContents(ArrayToFill(x), *values);
    SvNotifyWrite(x, true);
  } else {
    FillArray(*SvArrayPtr(x), first);
    SvNotifyWrite(x, true);
  }
  return 1;
}

int32_t PasteArray(ScriptValue &x, std::unique_ptr<Arry> pasted) {
  if (!(Accepted(x) & kTakesArray) || !pasted)
    return 0;
  Arry &target = ArrayToFill(x);
  if (!pasted->Data() || pasted->Rank() == 0) {
    target.Clear();
  } else if (pasted->Type() == ArrDouble && Reshapable(x)) {
    ReplaceContents(target, *pasted);
  } else {
    ScriptValue source{};
    SvSetTempArray(source, pasted.release());
    AssignValue(x, source);
    SvRelease(source);
  }
  SvNotifyWrite(x, true);
  return 1;
}

int32_t PasteObject(ScriptValue &x) {
  if (!IsWindowHandle(x) && x.kind != SvDataSetHandle)
    BuiltinFail(kCannotPaste);
  ScriptRequest r;
  if (!ObjectRequest(r, x, false, 0))
    return 0;
  r.code = kCodePaste;
  SendScriptRequest(r);
  if (r.code <= 0)
    return r.code;
  if (x.kind == SvDataSetHandle)
    MarkSetChanged(x);
  return SvTypeCode(x);
}

void PasteHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  ScriptValue &x = a[0];
  if (SvIsHandleKind(x.kind)) {
    SvSetNumber(result, PasteObject(x));
    return;
  }
  const int32_t accepted = Accepted(x);
  if (!accepted)
    BuiltinFail(kCannotPaste);
  NewStr text;
  Arry *array = nullptr;
  ScriptRequest r;
  r.kind = kReqPaste;
  r.first = accepted;
  r.second = RequestPointer(&array);
  r.third = RequestPointer(&text);
  SendScriptRequest(r);
  std::unique_ptr<Arry> pasted(array); // the window hands the array over
  int32_t answer = 0;
  if (r.code == kPastedText)
    answer = PasteText(x, text);
  else if (r.code == kPastedArray)
    answer = PasteArray(x, std::move(pasted));
  else
    answer = r.code < 0 ? r.code : 0;
  SvSetNumber(result, answer);
}

} // namespace

void RegisterClipboardFunctions() {
  SymbolTable::SetHandler("COPY", CopyHandler);
  SymbolTable::SetHandler("PASTE", PasteHandler);
}
