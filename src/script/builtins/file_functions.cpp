// Loading and saving files: a text variable reads and writes through the command window
// (environment request 18); windows and data sets load and save themselves on request. The
// script chooses the target, the name with its default extension and the options.
//
// Fields of the window requests: second = the file name (SAVE: the packed options), third =
// the options (OPENTXT: TextImportOptions; OPENBIN: BinaryLayout; both null when the receiver
// uses its own; OPENXLS: SpreadsheetImportOptions; OPENIMG: int32[2] a, b; SAVEIMG: int32[3]
// a, b, c; SAVEXLS: int32[3] a, b, 0;
// SAVETXT: int32[3] a, b, c, with the second field pointing to const char *[4]: file, text 1,
// text 2, text 3, a missing text null).

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"
#include "script/builtins/object_requests.h"

#include "base/datafile/binary_layout.h"
#include "base/datafile/file_names.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "script/spreadsheet_import_options.h"
#include "script/symbol_table.h"
#include "script/text_import_options.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr const char *kWrongType =
    "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!";
constexpr const char *kTooMany = "Zu viele Parameter!";

enum : int32_t {
  kReqTextFile = 18,
  kCodeOpen = 1017,
  kCodeOpenText = 1018,
  kCodeOpenBinary = 1019,
  kCodeOpenSheet = 1020,
  kCodeOpenImage = 1021,
  kCodeSave = 1022,
  kCodeSaveAs = 1023,
  kCodeSaveText = 1024,
  kCodeSaveImage = 1025,
  kCodeSaveSheet = 1026,
};

// Operations of request 18.
enum : int32_t { kReadLines = 0, kReadBytes = 1, kReadPipe = 2, kWriteFile = 3, kWritePipe = 4 };

// The default extension of OPEN and SAVEAS by target; data views and image windows have none.
const char *TargetExtension(int16_t kind) {
  switch (kind) {
  case HandlePlot:
    return ".qgm";
  case HandleFit:
    return ".fmo";
  case HandleOptics:
    return ".trd";
  case HandleDataSet:
    return ".xdf";
  default:
    return nullptr;
  }
}

// A file-name argument with its default extension (not for pipe paths or names holding a dot);
// a missing name is empty and the receiver asks for one.
std::string FileArg(const ScriptValue &v, const char *ext) {
  if (v.kind == SvMissing)
    return std::string();
  NewStr name;
  SvTextOf(v, name);
  if (ext)
    SetDefaultExt(name, ext);
  return name.text ? name.text : "";
}

int32_t IntArg(const ScriptValue &v, int32_t value) {
  SvOptional(v, value);
  return value;
}

// Request 18; the third field carries two 32-bit numbers (low first).
int32_t TextFileRequest(int32_t operation, NewStr &text, const std::string &name, int32_t low,
                        int32_t high) {
  ScriptRequest r;
  r.kind = kReqTextFile;
  r.first = RequestPointer(&text);
  r.second = RequestPointer(name.c_str());
  r.third = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                 static_cast<uint32_t>(low));
  r.code = operation;
  SendScriptRequest(r);
  return r.code;
}

// Reads into the text variable target; the answer only when the text was stored, else 0.
int32_t ReadIntoVariable(ScriptValue &target, int32_t operation, const std::string &name,
                         int32_t low, int32_t high) {
  NewStr text("");
  const int32_t answer = TextFileRequest(operation, text, name, low, high);
  if (answer <= 0)
    return 0;
  SymbolTable::MakeTextVariable(target, text);
  return answer;
}

// A window request to what is no window or data set has nobody to answer it.
void RequireReceiver(const ScriptValue &target) {
  if (!IsWindowHandle(target) && target.kind != SvDataSetHandle)
    throw AnyError("Dieser Befehl ist im aktuellen Kontext nicht verfügbar!");
}

// Sends code to an ensured window or data set; 0 when it could not be made.
int32_t OpenObject(const ScriptValue &target, int32_t code, const std::string &name,
                   int64_t third) {
  RequireReceiver(target);
  ScriptRequest r;
  if (!SendObjectRequest(r, target, false, code, RequestPointer(name.c_str()), third))
    return 0;
  return r.code;
}

int32_t PackedSaveOptions(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(b) * 256u + (static_cast<uint32_t>(a) & 255u));
}

// OPENTXT's arguments 3-10 over a copy of the remembered text-import options: the first data
// line (0-based, kept as a minimum for probing), the X index, the layout, the Y and Z indexes,
// one more index the record has no field for, the ordinate sets (1 unless given) and the
// decimal character (a point unless given; fixed, so probing keeps it).
TextImportOptions TextOptionsOf(const ScriptValue *a, int32_t count) {
  TextImportOptions o = ClientTextImportOptions();
  if (!IsMissingArg(a, count, 2))
    o.commentLines = static_cast<int32_t>(static_cast<uint32_t>(IntArg(a[2], 0)) | 0x80000000u);
  o.x = IntArg(BuiltinArg(a, count, 3), o.x);
  o.layout = IntArg(BuiltinArg(a, count, 4), o.layout);
  o.y = IntArg(BuiltinArg(a, count, 5), o.y);
  o.z = IntArg(BuiltinArg(a, count, 6), o.z);
  o.ordinateSets = IntArg(BuiltinArg(a, count, 8), 1);
  char decimal = '.';
  if (!IsMissingArg(a, count, 9)) {
    const std::string text = ScriptText(a[9]);
    if (!text.empty())
      decimal = text[0];
  }
  o.decimal = static_cast<int8_t>(-decimal);
  o.file = nullptr;
  return o;
}

// OPENBIN's arguments 3-8 over a copy of the remembered binary layout: the type (1-8), the
// count, the start, the gap, the target (0-2), and -1 to read without asking (the type is sent
// complemented).
BinaryLayout BinaryLayoutOf(const ScriptValue *a, int32_t count) {
  BinaryLayout l = ClientBinaryLayout();
  l.type = std::clamp(IntArg(BuiltinArg(a, count, 2), l.type), 1, kBinaryTypeCount - 1);
  l.count = IntArg(BuiltinArg(a, count, 3), -1);
  l.start = IntArg(BuiltinArg(a, count, 4), l.start);
  l.gap = IntArg(BuiltinArg(a, count, 5), l.gap);
  l.target =
      static_cast<int16_t>(std::clamp<int32_t>(IntArg(BuiltinArg(a, count, 6), l.target), 0, 2));
  if (IntArg(BuiltinArg(a, count, 7), 0) == -1)
    l.type = ~l.type;
  return l;
}

void OpenHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  ScriptValue &target = a[0];
  if (SvIsHandleKind(target.kind)) {
    SvRequireMissing(a[3]);
    const std::string name = FileArg(a[1], TargetExtension(target.kind));
    SvSetNumber(result, OpenObject(target, kCodeOpen, name, IntArg(a[2], 0)));
    return;
  }
  SvRequireStringTarget(target);
  const std::string name = FileArg(a[1], ".txt");
  SvSetNumber(result,
              ReadIntoVariable(target, kReadBytes, name, IntArg(a[2], 0), IntArg(a[3], -1)));
}

void OpenTextHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  if (count < 1)
    BuiltinFail("Diese Funktion benötigt mindestens einen Zielparameter!");
  ScriptValue &target = a[0];
  const std::string name = FileArg(BuiltinArg(a, count, 1), ".txt");
  if (!SvIsHandleKind(target.kind)) {
    if (count > 4)
      BuiltinFail(kTooMany);
    SvRequireStringTarget(target);
    const int32_t operation = IsPipeName(name.c_str()) ? kReadPipe : kReadLines;
    SvSetNumber(result,
                ReadIntoVariable(target, operation, name, IntArg(BuiltinArg(a, count, 2), 0),
                                 IntArg(BuiltinArg(a, count, 3), -1)));
    return;
  }
  if (count > 10)
    BuiltinFail(kTooMany);
  if (count >= 9) {
    const int32_t sets = IntArg(a[8], 1);
    if (sets > 1000 || sets < -1000)
      BuiltinFail("Zu viele Datensätze verlangt!");
  }
  if (count < 3) {
    SvSetNumber(result, OpenObject(target, kCodeOpenText, name, 0));
    return;
  }
  TextImportOptions options = TextOptionsOf(a, count);
  SvSetNumber(result, OpenObject(target, kCodeOpenText, name, RequestPointer(&options)));
}

void OpenBinaryHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  if (count < 1)
    BuiltinFail("Diese Funktion benötigt mindestens ein Handle!");
  if (count > 8)
    BuiltinFail(kTooMany);
  const ScriptValue &target = a[0];
  if (!IsWindowHandle(target) && target.kind != SvDataSetHandle) {
    SvSetNumber(result, 0);
    return;
  }
  const std::string name = FileArg(BuiltinArg(a, count, 1), nullptr);
  if (count < 3) {
    SvSetNumber(result, OpenObject(target, kCodeOpenBinary, name, 0));
    return;
  }
  BinaryLayout layout = BinaryLayoutOf(a, count);
  SvSetNumber(result, OpenObject(target, kCodeOpenBinary, name, RequestPointer(&layout)));
}

void OpenImageHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const ScriptValue &target = a[0];
  const bool image = target.kind == HandleImage;
  int32_t pair[2] = {image ? 1 : 0, 0};
  if (image)
    SvOptional(a[3], pair[1]);
  else
    SvRequireMissing(a[3]);
  SvOptional(a[2], pair[0]);
  const std::string name = FileArg(a[1], image ? nullptr : ".bmp");
  SvSetNumber(result, OpenObject(target, kCodeOpenImage, name, RequestPointer(pair)));
}

// OPENXLS: a data set (ensured) has data sets made from the sheet; an array, or a variable
// that becomes one, receives the values itself (only Z is asked for then). Arguments 3-9: the
// sheet number or a range text, the wanted arrays, the range's counts and offsets, and a text
// variable for the titles.
void OpenSheetHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  if (count > 9)
    BuiltinFail(kTooMany);
  ScriptValue &target = a[0];
  const bool dataSet = target.kind == SvDataSetHandle;
  if (!dataSet && SvIsHandleKind(target.kind))
    BuiltinFail(kWrongType);
  SpreadsheetImportOptions options;
  const std::string name = FileArg(BuiltinArg(a, count, 1), ".xls");
  const ScriptValue &sheet = BuiltinArg(a, count, 2);
  std::string range;
  if (SvIsTextKind(sheet.kind)) {
    range = ScriptText(sheet);
    options.sheetName = range.c_str();
  } else {
    options.sheetNumber = static_cast<uint32_t>(std::max(IntArg(sheet, 1), 0));
  }
  options.flags = static_cast<uint32_t>(IntArg(BuiltinArg(a, count, 3), SsWantZ));
  options.rowCount = IntArg(BuiltinArg(a, count, 4), 0);
  options.columnCount = IntArg(BuiltinArg(a, count, 5), -1);
  options.rowOffset = IntArg(BuiltinArg(a, count, 6), 0);
  options.columnOffset = IntArg(BuiltinArg(a, count, 7), 0);
  ScriptValue *receiver = count > 8 && a[8].kind != SvMissing ? &a[8] : nullptr;
  if (receiver)
    SvRequireStringTarget(*receiver);
  NewStr titles("");
  if (receiver)
    options.titles = &titles;
  ScriptRequest r;
  if (dataSet) {
    options.mode = 1;
    if (!SendObjectRequest(r, target, false, kCodeOpenSheet, RequestPointer(name.c_str()),
                           RequestPointer(&options))) {
      SvSetNumber(result, 0);
      return;
    }
  } else {
    options.target = &SvStaticArray(target, true);
    options.flags = (options.flags & ~(SsWantX | SsWantY)) | SsWantZ;
    // The request needs a data set to travel to; the first one always exists and stays as it
    // is, the values go into the array.
    r.kind = ReqDataSetObject;
    r.first = 0;
    r.second = RequestPointer(name.c_str());
    r.third = RequestPointer(&options);
    r.code = kCodeOpenSheet;
    SendScriptRequest(r);
  }
  if (receiver && r.code != 0)
    SymbolTable::MakeTextVariable(*receiver, titles);
  SvSetNumber(result, r.code);
}

// ---- saving ----

// Sends code to the existing window or data set target; 1 when the answer is not 0.
int32_t SaveObject(const ScriptValue &target, int32_t code, int64_t second, int64_t third) {
  RequireReceiver(target);
  ScriptRequest r;
  SendObjectRequest(r, target, true, code, second, third);
  return r.code != 0 ? 1 : 0;
}

void SaveHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const int32_t options = PackedSaveOptions(IntArg(a[1], 0), IntArg(a[2], 1));
  SvSetNumber(result, SaveObject(a[0], kCodeSave, options, 0));
}

void SaveAsHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const ScriptValue &target = a[0];
  if (SvIsTextKind(target.kind)) {
    SvRequireMissing(a[3]);
    NewStr text;
    SvTextOf(target, text);
    const std::string name = FileArg(a[1], ".txt");
    const int32_t operation = IsPipeName(name.c_str()) ? kWritePipe : kWriteFile;
    const int32_t mode = 256 + (IntArg(a[2], 0) & 255);
    SvSetNumber(result, TextFileRequest(operation, text, name, mode, 0) != 0 ? 1 : 0);
    return;
  }
  const std::string name =
      FileArg(a[1], SvIsHandleKind(target.kind) ? TargetExtension(target.kind) : nullptr);
  const int32_t options = PackedSaveOptions(IntArg(a[2], 0), IntArg(a[3], 1));
  SvSetNumber(result, SaveObject(target, kCodeSaveAs, RequestPointer(name.c_str()), options));
}

void SaveImageHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const ScriptValue &target = a[0];
  if (target.kind != HandleImage && target.kind != SvDataSetHandle)
    BuiltinFail(kWrongType);
  const std::string name = FileArg(a[1], ".bmp");
  int32_t options[3] = {IntArg(a[2], 0), IntArg(a[3], 0), IntArg(a[4], 0)};
  SvSetNumber(result, SaveObject(target, kCodeSaveImage, RequestPointer(name.c_str()),
                                 RequestPointer(options)));
}

void SaveTextHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const ScriptValue &target = a[0];
  if (target.kind != SvDataSetHandle)
    BuiltinFail(kWrongType);
  const std::string name = FileArg(a[1], ".txt");
  int32_t options[3] = {IntArg(a[2], 0), IntArg(a[3], 0), IntArg(a[4], 3)};
  std::string texts[3] = {" ", "", ""};
  const char *fields[4] = {name.c_str(), nullptr, nullptr, nullptr};
  for (int i = 0; i < 3; ++i) {
    if (a[5 + i].kind != SvMissing)
      texts[i] = ConvertEscapes(ScriptText(a[5 + i]));
    if (i == 0 || a[5 + i].kind != SvMissing)
      fields[1 + i] = texts[i].c_str();
  }
  SvSetNumber(result,
              SaveObject(target, kCodeSaveText, RequestPointer(fields), RequestPointer(options)));
}

void SaveSheetHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const ScriptValue &target = a[0];
  if (target.kind != SvDataSetHandle)
    BuiltinFail(kWrongType);
  const std::string name = FileArg(a[1], ".xls");
  int32_t options[3] = {IntArg(a[2], 0), IntArg(a[3], -1), 0};
  SvSetNumber(result, SaveObject(target, kCodeSaveSheet, RequestPointer(name.c_str()),
                                 RequestPointer(options)));
}

} // namespace

void RegisterFileFunctions() {
  SymbolTable::SetHandler("OPEN", OpenHandler);
  SymbolTable::SetHandler("OPENTXT", OpenTextHandler);
  SymbolTable::SetHandler("OPENBIN", OpenBinaryHandler);
  SymbolTable::SetHandler("OPENIMG", OpenImageHandler);
  SymbolTable::SetHandler("OPENXLS", OpenSheetHandler);
  SymbolTable::SetHandler("SAVE", SaveHandler);
  SymbolTable::SetHandler("SAVEAS", SaveAsHandler);
  SymbolTable::SetHandler("SAVEIMG", SaveImageHandler);
  SymbolTable::SetHandler("SAVETXT", SaveTextHandler);
  SymbolTable::SetHandler("SAVEXLS", SaveSheetHandler);
}
