// Image and star functions: the image form of DIM and GETINFO, SETGRADATION, SETRANGE and the
// star tools FINDSTARS, ADDSTARS, MATCHSTARS and MAPIMAGE. Each sends one request of the image
// kind; the image window (or, for star tables and plain arrays, the main client) answers and
// fills the arrays the function made.

#include "script/builtins/image_functions.h"
#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"
#include "script/builtins/object_requests.h"

#include "align/stars/star_requests.h"
#include "base/text/new_str.h"
#include "image/pixels/drgb16.h"
#include "script/image_request_records.h"
#include "script/script_request.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <cmath>
#include <cstdint>

namespace {

// Script functions for image windows and star tables. Handlers check the kind of their first
// argument, gather optional numbers over defaults, and send one request holding addresses of local
// records and arrays. The receiver fills these before the call returns, and an array made by a
// handler then becomes the script result. MATCHSTARS and MAPIMAGE also accept a plain array, which
// they put into the record and send without a window.
constexpr const char *kWrongType =
    "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!";
constexpr const char *kTooMany = "Zu viele Parameter!";
constexpr const char *kTooFew = "Zu wenige Parameter!";
constexpr const char *kBadSize = "Ungültige Bildgröße";
constexpr const char *kBadTransform = "Ungültige Transformationsmatrix!";
constexpr const char *kOnlyLinear = "Nur lineare Transformationen können invertiert werden!";
constexpr const char *kNoMoreParams = "Ausschnitt deaktivieren: Kein weiterer Parameter erlaubt!";

// These values travel in the request's code field and tell the receiver what to do, so they must
// agree with the numbers it tests for.
enum : int32_t {
  kCodeInfo = 1016,
  kCodeDim = 1038,
  kCodeGradation = 1039,
  kCodeFindStars = 1040,
  kCodeAddStars = 1041,
  kCodeMatchStars = 1042,
  kCodeMapImage = 1043,
  kCodeRange = 1045,
};

// Upper limit for width times height in DimImage.
constexpr double kMaxPixels = 1e9;

void RequireImage(const ScriptValue &v) {
  if (v.kind != HandleImage)
    BuiltinFail(kWrongType);
}

double NumberOr(const ScriptValue &v, double fallback) {
  return v.kind == SvMissing ? fallback : SvNumberOf(v);
}

int32_t IntOr(const ScriptValue &v, int32_t fallback) {
  return v.kind == SvMissing ? fallback : SvIntOf(v);
}

// A request of the image kind to no window: the main client answers on the arrays given.
void SendWindowless(int32_t code, int64_t record) {
  // The layout follows the window form of the same requests: the second field is 0 and the third
  // holds the record. A first field of 0 means that no window is addressed.
  ScriptRequest r;
  r.kind = ReqImage;
  r.first = 0;
  r.second = 0;
  r.third = record;
  r.code = code;
  SendScriptRequest(r);
}

// ---- FINDSTARS, ADDSTARS ----

void FindStarsHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  RequireImage(a[0]);
  FindStarsParams params;
  // Arguments 1 to 11 replace the defaults in p[0] to p[10] one by one, so a script can skip any
  // of them and keep its default.
  for (int i = 0; i < 11; ++i)
    params.p[i] = NumberOr(BuiltinArg(a, count, i + 1), params.p[i]);
  auto table = std::make_unique<Arry>();
  ScriptRequest r;
  ImageRequest(r, a[0], kCodeFindStars, RequestPointer(table.get()), RequestPointer(params.p));
  // The script result is the table, so the answer code is stored separately as the last star
  // status.
  SetLastStarStatus(r.code);
  SetTempResult(result, std::move(table));
}

void AddStarsHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  RequireImage(a[0]);
  const Arry &stars = SvArray2D(BuiltinArg(a, count, 1));
  PaintStarsParams params;
  for (int i = 0; i < 5; ++i)
    params.q[i] = NumberOr(BuiltinArg(a, count, i + 2), params.q[i]);
  ScriptRequest r;
  ImageRequest(r, a[0], kCodeAddStars, RequestPointer(&stars), RequestPointer(params.q));
  // The request receives the address of q, so this returns q[0] as it stands after the window has
  // answered.
  SvSetNumber(result, params.q[0]);
}

// ---- MATCHSTARS, MAPIMAGE ----

void MatchStarsHandler(ScriptValue &result, int32_t symbol, ScriptValue *a, int32_t count) {
  const ScriptValue &x = a[0];
  const bool window = x.kind == HandleImage;
  // Object notation needs an image window. The call form also takes a two-dimensional array as the
  // reference, but no other kind of handle.
  if (IsObjectCall(symbol) && !window)
    BuiltinFail(kWrongType);
  if (!window && SvIsHandleKind(x.kind))
    BuiltinFail(kWrongType);
  MatchRequestRecord record;
  // A null reference goes with the window form, where the request itself names the image.
  record.reference = window ? nullptr : &SvArray2D(x);
  record.list = &SvArray2D(BuiltinArg(a, count, 1));
  record.planeMask = IntOr(BuiltinArg(a, count, 2), 0);
  record.flags = IntOr(BuiltinArg(a, count, 3), 1);
  record.deviation = IntOr(BuiltinArg(a, count, 4), 5);
  auto match = std::make_unique<Arry>();
  // The record only borrows the array. The handler keeps ownership until SetTempResult takes it
  // after the request.
  record.result = match.get();
  if (window) {
    ScriptRequest r;
    ImageRequest(r, x, kCodeMatchStars, 0, RequestPointer(&record));
  } else {
    SendWindowless(kCodeMatchStars, RequestPointer(&record));
  }
  SetTempResult(result, std::move(match));
}

// 4 numbers, or more than 16 whose first is the transform's kind 1, 2 or 3.
int32_t TransformKind(const Arry &t) {
  const uint32_t n = t.Count();
  if (n == 4)
    return 1;
  // Counts from 5 to 16 and kinds other than exactly 1, 2 or 3 fall through to the failure, which
  // does not return. The first element is read according to the array's own type, so integer
  // tables work too.
  if (n > 16) {
    const int32_t index[1] = {0};
    const double k = SvElementAsDouble(t.ElementPtr(index, 0), t.Type());
    if (k == 1 || k == 2 || k == 3)
      return static_cast<int32_t>(k);
  }
  BuiltinFail(kBadTransform);
}

void MapImageHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const ScriptValue &x = a[0];
  const bool window = x.kind == HandleImage;
  if (!window && SvIsHandleKind(x.kind))
    BuiltinFail(kWrongType);
  MapRequestRecord record;
  record.source = window ? nullptr : &SvArray2D(x);
  const Arry &transform = SvArray1D(BuiltinArg(a, count, 1));
  const int32_t kind = TransformKind(transform);
  record.transform = &transform;
  record.mode = IntOr(BuiltinArg(a, count, 2), 0);
  record.flags = IntOr(BuiltinArg(a, count, 3), 0);
  // Bit 1 of the flags asks for the inverse transform, which is accepted only for kind 1. Four
  // plain numbers count as that kind.
  if ((record.flags & 2) && kind != 1)
    BuiltinFail(kOnlyLinear);
  auto mapped = std::make_unique<Arry>();
  record.result = mapped.get();
  if (window) {
    ScriptRequest r;
    ImageRequest(r, x, kCodeMapImage, 0, RequestPointer(&record));
  } else {
    SendWindowless(kCodeMapImage, RequestPointer(&record));
  }
  SetTempResult(result, std::move(mapped));
}

// ---- SETGRADATION, SETRANGE ----

void SetGradationHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  RequireImage(a[0]);
  // The request gets the address of this two-pointer table and not of an array, so the order of
  // the entries tells the two curves apart.
  Arry *pair[2] = {&SvArray1D(BuiltinArg(a, count, 1)), &SvArray1D(BuiltinArg(a, count, 2))};
  const int32_t kind = IntOr(BuiltinArg(a, count, 3), 0);
  ScriptRequest r;
  ImageRequest(r, a[0], kCodeGradation, RequestPointer(pair), kind);
  SvSetNumber(result, r.code);
}

void SetRangeHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  RequireImage(a[0]);
  const ScriptValue &s = BuiltinArg(a, count, 1);
  RangeRecord record;
  record.window = SvHandleWindow(a[0]);
  double numbers[4] = {0, 0, 0, 0};
  uint32_t given = 0;
  for (int i = 0; i < 4; ++i) {
    const ScriptValue &v = BuiltinArg(a, count, 3 + i);
    if (v.kind == SvMissing)
      continue;
    // Bits 1 to 4 mark which of the four numbers were passed, and bit 0 marks the mode. The first
    // and third numbers give 2 | 8 = 10, or 11 with a mode. This lets the receiver tell an omitted
    // number from a 0.
    given |= 2u << i;
    numbers[i] = SvNumberOf(v);
  }
  const ScriptValue &mode = BuiltinArg(a, count, 2);
  if (mode.kind != SvMissing) {
    record.mode = SvIntOf(mode);
    given |= 1;
  }
  record.given = given;
  int64_t second = RequestPointer(numbers);
  if (IsArrayValue(s) && SvArrayPtr(s) && SvArrayPtr(s)->Data()) {
    // The mask 0x1E covers the four number bits. An array takes the place of the numbers in the
    // request, so the two cannot be combined, though a mode is still allowed.
    if (given & 0x1E)
      BuiltinFail(kTooMany);
    // The value -2 marks the array form, and second then points to the array instead of the four
    // numbers.
    record.n = -2;
    second = RequestPointer(SvArrayPtr(s));
  } else {
    record.n = SvIntOf(s);
    // A negative n switches the range off, so numbers describing one are refused.
    if (record.n < 0 && (given & 0x1E))
      BuiltinFail(kNoMoreParams);
  }
  ScriptRequest r;
  ImageRequest(r, a[0], kCodeRange, RequestPointer(&record), second);
  SvSetNumber(result, r.code);
}

} // namespace

// ---- DIM and GETINFO of an image window (called by their general handlers) ----

void DimImage(ScriptValue &result, ScriptValue *a, int32_t count) {
  // The count includes the window itself, so 3 means width and height, and two more optional
  // values are allowed.
  if (count < 3)
    BuiltinFail(kTooFew);
  if (count > 5)
    BuiltinFail(kTooMany);
  double values[4] = {SvNumberOf(a[1]), SvNumberOf(a[2]), dRGB16Fill, 0};
  if (count > 3)
    values[2] = NumberOr(a[3], values[2]);
  if (count > 4)
    values[3] = NumberOr(a[4], values[3]);
  // NaN fails every comparison, so it is refused with the sizes below 1.
  if (!(values[0] >= 1 && values[1] >= 1 && values[0] * values[1] <= kMaxPixels))
    BuiltinFail(kBadSize);
  ScriptRequest r;
  ImageRequest(r, a[0], kCodeDim, RequestPointer(values), 0);
  SvSetNumber(result, r.code);
}

void GetImageInfo(ScriptValue &result, ScriptValue *a, int32_t count) {
  RequireImage(a[0]);
  const double what = SvNumberOf(BuiltinArg(a, count, 1));
  // The three slots are the selector, an optional extra number, and a place for a numeric answer
  // that starts at 0.
  double tiv[3] = {what, NumberOr(BuiltinArg(a, count, 2), 0), 0};
  const int32_t t = SvIntOf(BuiltinArg(a, count, 1));
  ScriptRequest r;
  // These two selectors are answered with an array, so the request carries an array's address
  // where the others carry a text's.
  if (t == 10 || t == 48) {
    auto array = std::make_unique<Arry>();
    ImageRequest(r, a[0], kCodeInfo, RequestPointer(array.get()), RequestPointer(tiv));
    SetTempResult(result, std::move(array));
    return;
  }
  NewStr text;
  ImageRequest(r, a[0], kCodeInfo, RequestPointer(&text), RequestPointer(tiv));
  // The text pointer decides the type of the result: when the window set a text it is returned,
  // otherwise the number in the third slot is.
  if (text.text)
    SvSetText(result, text);
  else
    SvSetNumber(result, tiv[2]);
}

void RegisterImageFunctions() {
  SymbolTable::SetHandler("FINDSTARS", FindStarsHandler);
  SymbolTable::SetHandler("ADDSTARS", AddStarsHandler);
  SymbolTable::SetHandler("MATCHSTARS", MatchStarsHandler);
  SymbolTable::SetHandler("MAPIMAGE", MapImageHandler);
  SymbolTable::SetHandler("SETGRADATION", SetGradationHandler);
  SymbolTable::SetHandler("SETRANGE", SetRangeHandler);
}
