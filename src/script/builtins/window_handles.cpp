// Window and object handles: making handles for windows, finding windows and data sets, the
// requests every window answers, data views' data-set lists, comments, file names, changed
// marks, selections and the colour-array form of SETCOLOR. Each function asks by a request;
// the windows and the client answer (the command window carries the requests there).

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"
#include "script/builtins/colour_channels.h"
#include "script/builtins/image_functions.h"
#include "script/builtins/object_requests.h"

#include "base/engine/element_convert.h"
#include "base/text/new_str.h"
#include "script/script_context.h"
#include "script/script_eval.h"
#include "script/script_request.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Turns script calls on windows and data sets into ScriptRequest records, sends them and converts
// the answers into script values. The receiver overwrites code, or for some texts the first field,
// so a handler reads these after sending. Texts and number lists travel as pointers stored in
// integer fields; they point to locals of the handler, which must live until the request has
// returned. CommonRequest covers requests that fit a window of whatever kind, while
// SendObjectRequest also takes data sets. A few functions, such as the array form of SETCOLOR, do
// their work without a request.
constexpr const char *kWrongType =
    "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!";
constexpr const char *kNotForDataSets =
    "Dieser Befehl kann auf Datensätze nicht angewendet werden!";
constexpr const char *kTooMany = "Zu viele Parameter!";
constexpr const char *kTooFew = "Zu wenige Parameter!";
constexpr const char *kBadHandleKind = "Ungültiger Handle-Typ!";
constexpr const char *kBadColourIndex = "Ungültiger Farbindex!";

// Request codes of windows and data sets.
enum : int32_t {
  // 17 and 18 go out without an existing target, since they make or look for one. The codes from
  // 1000 on are addressed to an object that the script already has a handle for.
  kCodeNew = 17,
  kCodeFind = 18,
  kCodeIsValid = 1000,
  kCodeClose = 1001,
  kCodeGetTitle = 1002,
  kCodeSetTitle = 1003,
  kCodeTooltip = 1004,
  kCodeShow = 1005,
  kCodeSetPos = 1006,
  kCodeSetSize = 1007,
  kCodeSetColour = 1008,
  kCodeAddSets = 1010,
  kCodeRemoveSets = 1011,
  kCodeViewSets = 1012,
  kCodeSetDirty = 1013,
  kCodeGetComment = 1014,
  kCodeSetComment = 1015,
  kCodeIsDirty = 1027,
  kCodeViewValues = 1030,
  kCodeGetFileName = 1031,
  kCodeSetFileName = 1032,
  kCodeSelect = 1037,
  kCodeRemoveCurve = 1047,
};

// Acceptance bits of the window kinds.
enum : int32_t { kAcceptPlot = 2, kAcceptFit = 4, kAcceptOptics = 8, kAcceptImage = 16 };

// FIND: the kind code of "any window" and the bits of the target field.
constexpr int32_t kAnyWindowBit = 0x200;
// Both bits lie above the low byte, which holds the kind, so they can be combined with it in one
// field.
constexpr int32_t kByNameBit = 0x100;
constexpr int32_t kUndefinedKindCode = 6;

// A selection number for a 16-bit handle field, saturated.
int16_t SelectionNumber(int32_t n) {
  // A plain cast would wrap: 40000 would become -25536 and look like an unset selection. Clamping
  // gives 32767.
  return static_cast<int16_t>(std::clamp<int32_t>(n, INT16_MIN, INT16_MAX));
}

// A text the receiver answered as a pointer in the first field; none when it left the field as
// it was sent.
std::string AnsweredText(const ScriptRequest &r, int64_t sent) {
  // The field goes out holding a window id or similar number. If the receiver does not answer,
  // that number is still there, and reading it as an address would access arbitrary memory;
  // comparing with the sent value prevents this. A null answer also gives an empty text.
  const char *text = r.first == sent ? nullptr : reinterpret_cast<const char *>(r.first);
  return text ? text : "";
}

// ---- requests every window answers (kind 11 to the window id, whatever its kind) ----

void RequireWindow(const ScriptValue &h) {
  // Data sets are handles too, so they get a message of their own before the general test.
  if (h.kind == SvDataSetHandle)
    BuiltinFail(kNotForDataSets);
  if (!IsWindowHandle(h))
    BuiltinFail(kWrongType);
}

// Checks the handle, builds and sends the request, and returns the record with the answer in it.
// Handlers that first convert further arguments call RequireWindow themselves, so that a wrong
// handle is reported before a wrong argument.
ScriptRequest CommonRequest(const ScriptValue &h, int32_t code, int64_t second = 0,
                            int64_t third = 0) {
  RequireWindow(h);
  ScriptRequest r;
  WindowQuery(r, code, h, second, third);
  return r;
}

void CloseHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  SvSetNumber(result, CommonRequest(a[0], kCodeClose).code);
}

void GetTitleHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const ScriptRequest r = CommonRequest(a[0], kCodeGetTitle);
  // The title request carries the window id in its first field, so that id is the value that means
  // "no answer".
  SetTextResult(result, AnsweredText(r, SvHandleWindow(a[0])));
}

void SetTitleHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  RequireWindow(a[0]);
  // A named string is needed: its buffer has to exist while the window reads the pointer.
  const std::string title = ScriptText(a[1]);
  SvSetNumber(result, CommonRequest(a[0], kCodeSetTitle, RequestPointer(title.c_str())).code);
}

void ShowTooltipHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  RequireWindow(a[0]);
  std::string text;
  // A missing text and an empty one differ for the receiver: the first sends 0, the second a
  // pointer to an empty string.
  const bool withText = a[1].kind != SvMissing;
  if (withText)
    text = ScriptText(a[1]);
  int32_t number = 0;
  SvOptional(a[2], number);
  SvSetNumber(
      result,
      CommonRequest(a[0], kCodeTooltip, withText ? RequestPointer(text.c_str()) : 0, number).code);
}

void ShowHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  RequireWindow(a[0]);
  SvSetNumber(result, CommonRequest(a[0], kCodeShow, SvIntOf(a[1])).code);
}

// Sends two whole numbers in the second and third fields. SETPOS and SETSIZE differ just in the
// request code.
template <int32_t Code> void PairHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  RequireWindow(a[0]);
  const int32_t x = SvIntOf(a[1]), y = SvIntOf(a[2]);
  SvSetNumber(result, CommonRequest(a[0], Code, x, y).code);
}

// ---- SETCOLOR and SETCOLOR16 ----

void ColourArray(ScriptValue &result, ScriptValue *a, bool sixteen) {
  Arry &target = SvStaticArray(a[0], true);
  int32_t channel = SvIntOf(a[1]);
  // The channel is tested before the value is looked at, so a bad index fails before the target's
  // elements change.
  if (channel < 0 || channel > 3)
    BuiltinFail(kBadColourIndex);
  const ScriptValue &value = a[2];
  if (IsArrayValue(value)) {
    const Arry &values = SvArrayOf(value);
    SvRequireData(values);
    if (sixteen)
      SetColorChannel16FromArray(target, values, channel);
    else
      SetColorChannel8FromArray(target, values, channel);
  } else {
    const double number = SvNumberOf(value);
    // A single number can colour a variable that has no data yet. It first becomes an array of one
    // element, with the default 16-bit colour or 0; this has to come before GetCounts below, which
    // takes its dimensions from the target.
    if (!target.Data() || target.Rank() == 0) {
      auto one = NewDoubles1D(1);
      DoublesOf(*one)[0] = sixteen ? ColorValue16{}.AsNumber() : 0.0;
      ReplaceContents(target, *one);
    }
    if (sixteen) {
      // The 16-bit setter takes the number directly, with its fraction cut off.
      SetColorChannel16(target, TruncToInt32(number), channel);
    } else {
      // For 8 bits, the number is spread over an array of the target's dimensions, so the same
      // setter serves as for array values. A 2 by 3 target gets six equal doubles.
      uint32_t counts[Arry::MaxRank];
      const int rank = target.GetCounts(counts);
      auto filled = NewDoubles(rank, counts);
      std::fill_n(DoublesOf(*filled), filled->Count(), number);
      SetColorChannel8FromArray(target, *filled, channel);
    }
  }
  FinishObject(result, a[0]);
}

void SetColorHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  // SETCOLOR has two meanings, told apart by the first argument. A handle colours a window and
  // allows no third argument, with 0xFFFFFF standing in for a missing colour; otherwise the call
  // sets one channel of a colour array.
  if (SvIsHandleKind(a[0].kind)) {
    RequireWindow(a[0]);
    SvRequireMissing(a[2]);
    int32_t colour = 0xFFFFFF;
    SvOptional(a[1], colour);
    SvSetNumber(result, CommonRequest(a[0], kCodeSetColour, colour).code);
    return;
  }
  ColourArray(result, a, false);
}

void SetColor16Handler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  // There is no window form here: a handle is not singled out, and the fourth argument has to stay
  // empty.
  SvRequireMissing(a[3]);
  ColourArray(result, a, true);
}

// ---- making handles ----

// PLOT, FIT, OPTICS and IMAGE: request 17 to the kind with target 0; the answer is the id.
void NewWindowHandle(ScriptValue &result, int16_t kind, int32_t requestKind,
                     const ScriptValue &arg) {
  // The mode tells the receiver how to read the second field: 0 a name, 1 a number, 2 nothing
  // given, 3 a data set index, 4 a pointer to a matrix. PLOT(3) thus sends mode 1 with 3.
  int32_t mode = 2; // a new window
  int64_t what = 0;
  // Declared outside the branches because its buffer is still needed when the request is sent at
  // the end.
  std::string name;
  if (arg.kind == SvMissing) {
  } else if (SvIsTextKind(arg.kind)) {
    mode = 0;
    name = ScriptText(arg);
    what = RequestPointer(name.c_str());
  } else if (kind == HandleImage && arg.kind == SvDataSetHandle) {
    // The two image cases have to come before the number case, which also accepts arrays.
    // Otherwise a matrix given to IMAGE would be read as a single number.
    mode = 3;
    what = SvHandleDataSet(arg);
  } else if (kind == HandleImage && IsArrayValue(arg)) {
    mode = 4; // a new image window made from the matrix
    what = RequestPointer(&SvArray2D(arg));
  } else if (SvIsScalarKind(arg.kind) || IsArrayValue(arg)) {
    mode = 1;
    what = SvIntOf(arg);
  } else {
    BuiltinFail(kWrongType);
  }
  // The handle starts with id 0 and gets the id from the answer. A wrong argument has failed by
  // now, so result is not written in that case.
  SvMakeHandle(result, 0, kind);
  ScriptRequest r;
  r.kind = requestKind;
  r.first = 0;
  r.second = what;
  r.third = mode;
  r.code = kCodeNew;
  SendScriptRequest(r);
  SvSetHandleId(result, r.code);
}

// The handle kind and the request kind are separate numberings, so each function name supplies
// both.
template <int16_t Kind, int32_t RequestKind>
void NewHandleHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  NewWindowHandle(result, Kind, RequestKind, a[0]);
}

// ---- data views ----

// VIEW's values for an image (5) or a fit or optics analysis (3): -1 for each one missing. The
// image's zoom goes as 16.16 fixed point; a missing zoom is 0, which keeps the window's zoom.
void SendViewValues(ScriptValue &result, ScriptValue *a, int32_t count) {
  const bool image = a[0].kind == HandleImage;
  const int32_t room = image ? 5 : 3;
  if (count - 1 > room)
    BuiltinFail(kTooMany);
  // The list has five entries for each kind of window. For a fit or optics analysis, the last two
  // keep their start values.
  int32_t values[5] = {-1, -1, -1, -1, 0};
  for (int32_t i = 0; i < room; ++i) {
    const ScriptValue &v = BuiltinArg(a + 1, count - 1, i);
    if (v.kind == SvMissing)
      continue;
    if (image && i == 4) {
      // A zoom of 1.5 becomes 98304. Zero and negative zooms become 1, the smallest step, because
      // 0 is taken to mean "keep the zoom"; too large ones get the highest unsigned value, which
      // is -1 as a signed number.
      const double z = std::round(SvNumberOf(v) * 65536.0);
      if (std::isnan(z))
        values[4] = 0;
      else if (z < 1)
        values[4] = 1;
      else if (z > 4294967295.0)
        values[4] = -1; // all bits
      else
        values[4] = static_cast<int32_t>(static_cast<uint32_t>(z));
    } else {
      values[i] = SvIntOf(v);
    }
  }
  ScriptRequest r;
  WindowRequest(r, a[0], kAcceptFit | kAcceptOptics | kAcceptImage);
  r.second = RequestPointer(values);
  r.code = kCodeViewValues;
  SendScriptRequest(r);
  SvSetNumber(result, r.code);
}

void NewViewHandle(ScriptValue &result, const ScriptValue *sets, int32_t count) {
  // A null handle goes with the request for a new view, as there is no view to address yet. The
  // answer is the id the handle is made from.
  const int32_t id = DataSetListRequest(kCodeNew, nullptr, sets, count);
  SvMakeHandle(result, id, HandleDataView);
}

void ViewHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  // Trailing empty arguments are dropped so that the count reflects what was given; gaps between
  // given arguments stay. The count can reach 0, which has to be handled before a[0] is looked at.
  while (count > 0 && a[count - 1].kind == SvMissing)
    --count;
  if (count == 0) {
    NewViewHandle(result, a, 0);
  } else if (a[0].kind == HandleDataView) {
    // With a data view first, the rest are the data sets for that view, and the result says
    // whether the answer was nonzero. For another first argument, apart from image, fit and optics
    // handles, the whole list goes into a new view.
    SvSetNumber(result, DataSetListRequest(kCodeViewSets, &a[0], a + 1, count - 1) != 0);
  } else if (a[0].kind == HandleImage || a[0].kind == HandleFit || a[0].kind == HandleOptics) {
    SendViewValues(result, a, count);
  } else {
    NewViewHandle(result, a, count);
  }
}

void AddHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  if (a[0].kind != HandleDataView)
    BuiltinFail(kWrongType);
  // The count includes the view's handle, so at least one more argument has to follow.
  if (count < 2)
    BuiltinFail(kTooFew);
  SvSetNumber(result, DataSetListRequest(kCodeAddSets, &a[0], a + 1, count - 1) != 0);
}

// REMOVE of a plot's curve: diagram and curve default to the handle's selection.
void RemoveCurve(ScriptValue &result, ScriptValue *a, int32_t count) {
  if (count > 3)
    BuiltinFail(kTooMany);
  // REMOVE(p, 2) sends diagram 2 with the curve selected in the handle; REMOVE(p) takes both from
  // the handle. SvOptional leaves an entry alone when its argument is left empty.
  int32_t pair[2] = {SvHandleDiagram(a[0]), SvHandleCurve(a[0])};
  if (count >= 2)
    SvOptional(a[1], pair[0]);
  if (count >= 3)
    SvOptional(a[2], pair[1]);
  ScriptRequest r;
  WindowRequest(r, a[0], kAcceptPlot);
  r.second = RequestPointer(pair);
  r.code = kCodeRemoveCurve;
  SendScriptRequest(r);
  SvSetNumber(result, r.code != 0);
}

// REMOVE of data sets: only existing ones are deleted; a missing set counts as removed.
void RemoveDataSets(ScriptValue &result, ScriptValue *a, int32_t count) {
  if (count > 2)
    BuiltinFail(kTooMany);
  int32_t n = 1;
  if (count > 1)
    SvOptional(a[1], n);
  const int32_t index = SvHandleDataSet(a[0]);
  // Tested before the lookup, so a negative index is an error, while a valid index without a data
  // set merely answers 1 and sends no request.
  if (index < 0)
    BuiltinFail("Ungültiger Datensatzindex!");
  if (!ContextHasDataSet(index)) {
    SvSetNumber(result, 1);
    return;
  }
  ScriptRequest r;
  r.kind = ReqDataSet;
  r.first = index;
  r.second = n;
  r.code = 2;
  SendScriptRequest(r);
  SvSetNumber(result, r.code);
}

// The first argument decides what is removed: sets from a data view, a curve from a plot, or the
// data sets themselves. Other handle kinds are refused.
void RemoveHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  if (count < 1)
    BuiltinFail(kTooFew);
  if (a[0].kind == HandleDataView)
    SvSetNumber(result, DataSetListRequest(kCodeRemoveSets, &a[0], a + 1, count - 1) != 0);
  else if (a[0].kind == HandlePlot)
    RemoveCurve(result, a, count);
  else if (a[0].kind == SvDataSetHandle)
    RemoveDataSets(result, a, count);
  else
    BuiltinFail(kWrongType);
}

// ---- FIND and ISVALID ----

int32_t FindKindCode(const ScriptValue &v) {
  // Gives 0 for data sets and 1 or more for windows. With no kind given, the any-window bit is set
  // on top of 1, so the low byte still passes the subtraction in FindHandler.
  if (v.kind == SvMissing)
    return 1 | kAnyWindowBit;
  if (SvIsHandleKind(v.kind))
    return WindowAnswerOfHandleKind(v.kind);
  if (!SvIsScalarKind(v.kind) && !IsArrayValue(v))
    BuiltinFail(kWrongType);
  const double k = SvNumberOf(v);
  // Written as a negated range so that NaN fails too, since its comparisons are false. Fractions
  // are cut off afterwards, so 6.9 is accepted as 6.
  if (!(k >= 0 && k < kUndefinedKindCode + 1))
    BuiltinFail(kBadHandleKind);
  return static_cast<int32_t>(k);
}

void FindHandler(ScriptValue &result, int32_t symbol, ScriptValue *a, int32_t) {
  const int32_t kindCode = FindKindCode(a[0]);
  const bool dataSets = kindCode == 0;
  // The type of the second argument decides the search and swaps the roles of the rest: a text may
  // be followed by a number, and a number by a text.
  const bool byName = SvIsTextKind(a[1].kind);
  std::string key, key2;
  int64_t second = 0, third = 0;
  if (byName) {
    key = ScriptText(a[1]);
    second = RequestPointer(key.c_str());
    int32_t n = 0;
    SvOptional(a[2], n);
    third = n;
  } else {
    const int32_t n = SvIntOf(a[1]);
    // Windows are counted from 1 in the script and from 0 in the request, whereas data set numbers
    // go out as they are. Widening before the subtraction avoids overflow for the smallest
    // int32_t.
    second = dataSets ? n : int64_t{n} - 1;
    if (a[2].kind != SvMissing) {
      key2 = ScriptText(a[2]);
      third = RequestPointer(key2.c_str());
    }
  }
  ScriptRequest r;
  if (dataSets) {
    r.kind = ReqDataSetObject;
    r.first = byName ? 1 : 0;
  } else {
    r.kind = ReqDataView;
    // Kind 3 searched by name gives 2 | 0x100 = 0x102. No kind and a number give 0x200, because
    // the low byte 1 becomes 0.
    r.first = ((kindCode & 0xFF) - 1) | (kindCode & kAnyWindowBit) | (byName ? kByNameBit : 0);
  }
  r.second = second;
  r.third = third;
  r.code = kCodeFind;
  SendScriptRequest(r);
  ScriptValue found{};
  // Starts as an undefined handle, which is returned when nothing is found, so a failed search is
  // no error and can be tested with ISVALID.
  found.kind = SvUndefHandle;
  // The answer packs two values: 0x02000005 means kind answer 2 and id 5. A negative code means
  // not found.
  const int32_t id = r.code & 0xFFFFFF;
  if (r.code >= 0) {
    if (dataSets) {
      SvSetDataSetHandle(found, id);
    } else {
      const int16_t kind = HandleKindOfWindowAnswer((r.code >> 24) & 0xFF);
      // Id 0 stands for no window, while for data sets 0 is a valid index and is accepted above.
      if (id != 0 && kind != HandleUndefined && kind != HandleDataSet)
        SvMakeHandle(found, id, kind);
    }
  }
  // An object call also stores a failed search, so the variable does not keep an older handle.
  if (IsObjectCall(symbol))
    StoreHandleVariable(a[0], found);
  SvCopy(result, found);
}

// What counts as valid depends on the kind: a window is asked by request, a data set is looked up
// in the context, an array needs data and at least one dimension, and a number must be finite. An
// undefined handle gives 0 instead of an error, so the result of FIND can be passed on directly.
void IsValidHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const ScriptValue &x = a[0];
  bool valid;
  if (IsWindowHandle(x)) {
    ScriptRequest r;
    valid = WindowQuery(r, kCodeIsValid, x, 0, 0).code != 0;
  } else if (x.kind == SvDataSetHandle) {
    valid = ContextHasDataSet(SvHandleDataSet(x));
  } else if (IsArrayValue(x)) {
    valid = SvArrayPtr(x) && SvArrayPtr(x)->Data() && SvArrayPtr(x)->Rank() > 0;
  } else if (SvIsScalarKind(x.kind)) {
    valid = std::isfinite(SvNumberOf(x));
  } else if (x.kind == SvUndefHandle) {
    valid = false;
  } else {
    BuiltinFail(kWrongType);
  }
  SvSetNumber(result, valid ? 1 : 0);
}

void GetInfoHandler(ScriptValue &result, int32_t symbol, ScriptValue *a, int32_t count) {
  // Without further arguments, a handle of whatever kind is described as text; one given argument
  // is enough to choose the image form.
  if (IsMissingArg(a, count, 1) && IsMissingArg(a, count, 2)) {
    if (!SvIsHandleKind(a[0].kind))
      BuiltinFail("Diese Funktion benötigt ein Handle");
    NewStr text;
    DescribeHandle(a[0], text);
    SvSetText(result, text);
    return;
  }
  // The forms with arguments ask image windows.
  (void)symbol;
  GetImageInfo(result, a, count);
}

// ---- comments, file names and changed marks of windows and data sets ----

void GetCommentHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  // Here the receiver gets the address of this string object and fills it, unlike titles and file
  // names, which come back as a pointer. If it writes nothing, the script gets an empty text.
  NewStr comment("");
  ScriptRequest r;
  SendObjectRequest(r, a[0], true, kCodeGetComment, RequestPointer(&comment));
  SvSetText(result, comment);
}

void SetCommentHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  // A missing comment is sent as an empty text, so the pointer in the request is not null.
  const std::string comment = a[1].kind == SvMissing ? std::string() : ScriptText(a[1]);
  ScriptRequest r;
  const bool sent =
      SendObjectRequest(r, a[0], false, kCodeSetComment, RequestPointer(comment.c_str()));
  // If no request was sent, r.code holds no answer, so 0 is returned instead.
  SvSetNumber(result, sent ? r.code : 0);
}

void IsDirtyHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  ScriptRequest r;
  SendObjectRequest(r, a[0], true, kCodeIsDirty, 0);
  SvSetNumber(result, r.code != 0 ? 1 : 0);
}

void SetDirtyHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  // SETDIRTY without a second argument sends 1; a given number is passed on as it is.
  int32_t flag = 1;
  SvOptional(a[1], flag);
  ScriptRequest r;
  SendObjectRequest(r, a[0], true, kCodeSetDirty, flag);
  SvSetNumber(result, r.code);
}

void GetFileNameHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  int32_t n = 0;
  SvOptional(a[1], n);
  ScriptRequest r;
  // ObjectRequest prepares the record without sending it, which leaves time to note the first
  // field and add the number n. If it reports false, the name is empty.
  if (!ObjectRequest(r, a[0], true, 0))
    return SetTextResult(result, "");
  // Must be saved before sending, since the receiver puts its text pointer into the same field;
  // AnsweredText needs the old value to detect an unanswered request.
  const int64_t target = r.first;
  r.third = n;
  r.code = kCodeGetFileName;
  SendScriptRequest(r);
  SetTextResult(result, AnsweredText(r, target));
}

void SetFileNameHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const std::string name = ScriptText(a[1]);
  ScriptRequest r;
  SendObjectRequest(r, a[0], true, kCodeSetFileName, RequestPointer(name.c_str()));
  SvSetNumber(result, r.code);
}

// ---- SELECT ----

void SelectHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  // Changes are made on a copy and stored at the end, so a call that fails halfway leaves the
  // script's handle as it was.
  ScriptValue h = a[0];
  if (h.kind == HandlePlot) {
    // Starting at -1 makes a missing argument and a negative one act alike: that part of the
    // selection is kept.
    int32_t diagram = -1, curve = -1, value = -1;
    SvOptional(a[1], diagram);
    SvOptional(a[2], curve);
    SvOptional(a[3], value);
    if (diagram >= 0)
      SvSetHandleDiagram(h, SelectionNumber(diagram));
    if (curve >= 0)
      SvSetHandleCurve(h, SelectionNumber(curve));
    // Diagram and curve are kept in the handle, but the value has no field there and goes to the
    // plot by request. The request is built from the changed copy, not from a[0].
    if (value >= 0) {
      ScriptRequest r;
      WindowRequest(r, h, kAcceptPlot);
      r.second = value;
      r.code = kCodeSelect;
      SendScriptRequest(r);
    }
  } else if (h.kind == HandleDataView || h.kind == HandleFit || h.kind == HandleOptics) {
    // These kinds have a single selection number, which uses the handle's diagram field, so
    // further arguments are refused.
    if (a[2].kind != SvMissing || a[3].kind != SvMissing)
      BuiltinFail(kTooMany);
    int32_t index = -1;
    SvOptional(a[1], index);
    if (index >= 0)
      SvSetHandleDiagram(h, SelectionNumber(index));
  } else {
    BuiltinFail(kWrongType);
  }
  StoreHandleVariable(a[0], h);
  SvCopy(result, h);
}

} // namespace

// Binds script names to handlers. The template instances carry what differs between related names:
// the kinds for PLOT, FIT, OPTICS and IMAGE, and the request code for SETPOS and SETSIZE. A change
// to NewWindowHandle or PairHandler therefore affects each of the names bound to it.
void RegisterWindowHandleFunctions() {
  SymbolTable::SetHandler("PLOT", NewHandleHandler<HandlePlot, ReqPlot>);
  SymbolTable::SetHandler("FIT", NewHandleHandler<HandleFit, ReqFit>);
  SymbolTable::SetHandler("OPTICS", NewHandleHandler<HandleOptics, ReqOptics>);
  SymbolTable::SetHandler("IMAGE", NewHandleHandler<HandleImage, ReqImage>);
  SymbolTable::SetHandler("VIEW", ViewHandler);
  SymbolTable::SetHandler("ADD", AddHandler);
  SymbolTable::SetHandler("REMOVE", RemoveHandler);
  SymbolTable::SetHandler("FIND", FindHandler);
  SymbolTable::SetHandler("ISVALID", IsValidHandler);
  SymbolTable::SetHandler("CLOSE", CloseHandler);
  SymbolTable::SetHandler("GETTITLE", GetTitleHandler);
  SymbolTable::SetHandler("SETTITLE", SetTitleHandler);
  SymbolTable::SetHandler("SHOW", ShowHandler);
  SymbolTable::SetHandler("SETPOS", PairHandler<kCodeSetPos>);
  SymbolTable::SetHandler("SETSIZE", PairHandler<kCodeSetSize>);
  SymbolTable::SetHandler("SHOWTOOLTIP", ShowTooltipHandler);
  SymbolTable::SetHandler("SETCOLOR", SetColorHandler);
  SymbolTable::SetHandler("SETCOLOR16", SetColor16Handler);
  SymbolTable::SetHandler("GETINFO", GetInfoHandler);
  SymbolTable::SetHandler("GETCMNT", GetCommentHandler);
  SymbolTable::SetHandler("SETCMNT", SetCommentHandler);
  SymbolTable::SetHandler("ISDIRTY", IsDirtyHandler);
  SymbolTable::SetHandler("SETDIRTY", SetDirtyHandler);
  SymbolTable::SetHandler("GETFILENAME", GetFileNameHandler);
  SymbolTable::SetHandler("SETFILENAME", SetFileNameHandler);
  SymbolTable::SetHandler("SELECT", SelectHandler);
}
