// Plot functions: diagrams and curves added to plots, their axes, texts and styles, the
// selection of a plot handle, and the data of plots, fits and images. Each builds one request
// to the window (or data set) a handle names; the window answers.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"
#include "script/builtins/object_requests.h"

#include "base/text/new_str.h"
#include "script/image_request_records.h"
#include "script/plot_request_records.h"
#include "script/script_eval.h"
#include "script/script_request.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr const char *kWrongType =
    "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!";
constexpr const char *kTooMany = "Zu viele Parameter!";
constexpr const char *kNoSingleArrays =
    "Einzelfelder können von Kurven derzeit nicht referenziert werden!";
constexpr const char *kNoGroupValues =
    "Zu Achsengruppen kann kein weiterer Parameter angegeben werden!";
constexpr const char *kNoSectionValues = "Ausschnitt deaktivieren: Kein weiterer Parameter erlaubt!";
constexpr const char *kNothingAfterSource =
    "Nach einem Handle als Farbquelle sind keine weiteren Angaben erlaubt!";

constexpr int32_t kAcceptPlot = 2;
constexpr int32_t kAcceptPlotFitOptics = 1 | 2 | 4 | 8;
// Requests of fits and images that are not plot codes.
constexpr int32_t kCodeSetDataSet = 1033;
constexpr int32_t kCodeSetData = 1034;
constexpr int32_t kCodeGetData = 1035;
constexpr int32_t kCodeSetComment = 1015;
constexpr int32_t kCodeImageRange = 1045;
// Added to the flags of a SETDATA request to an image when the source is a single number and not
// an array.
constexpr uint32_t kSourceNumber = 65536;

// Clamps instead of casting directly, since 40000 would otherwise wrap to -25536; here it becomes
// 32767.
int16_t SelectionNumber(int32_t n) {
  return static_cast<int16_t>(std::clamp<int32_t>(n, INT16_MIN, INT16_MAX));
}

bool Given(const ScriptValue *a, int32_t count, int32_t i) { return !IsMissingArg(a, count, i); }

int32_t IntOr(const ScriptValue *a, int32_t count, int32_t i, int32_t fallback) {
  return Given(a, count, i) ? SvIntOf(a[i]) : fallback;
}

void RequirePlot(const ScriptValue &h) {
  if (h.kind != HandlePlot)
    BuiltinFail(kWrongType);
}

// The selection record's head: the handle's diagram and curve (a data set has none).
void Selection(const ScriptValue &h, int32_t *s) {
  // Writes exactly two entries. Callers with longer records fill s[2] onward themselves, and some
  // replace s[1] afterwards.
  const bool plot = h.kind == HandlePlot;
  s[0] = plot ? SvHandleDiagram(h) : 0;
  s[1] = plot ? SvHandleCurve(h) : 0;
}

// Code with its two fields to the plot h names (withSets: or to the existing data set); the
// answer.
int32_t SendToPlot(const ScriptValue &h, int32_t code, int64_t second, int64_t third,
                   bool withSets = false) {
  // The code field carries the request number out and the answer back. The answer is read as soon
  // as the send returns, which is what lets callers pass addresses of their own local records in
  // second and third.
  ScriptRequest r;
  if (withSets && h.kind == SvDataSetHandle)
    DataSetObjectRequest(r, h, true);
  else
    WindowRequest(r, h, kAcceptPlot);
  r.second = second;
  r.third = third;
  r.code = code;
  SendScriptRequest(r);
  return r.code;
}

int32_t SendToPlotOrSet(const ScriptValue &h, int32_t code, int64_t second, int64_t third) {
  return SendToPlot(h, code, second, third, true);
}

// A positive answer becomes the handle's diagram or curve, also in the variable it came from.
void UpdateHandle(ScriptValue &variable, int32_t answer, bool curve) {
  // Zero or a negative answer leaves the handle pointing where it did.
  if (answer <= 0)
    return;
  // The change is made on a copy, which StoreHandleVariable then writes back.
  ScriptValue h = variable;
  if (curve)
    SvSetHandleCurve(h, SelectionNumber(answer));
  else
    SvSetHandleDiagram(h, SelectionNumber(answer));
  StoreHandleVariable(variable, h);
}

// The pointer refers to the array held by the script value, not to a copy, so it is good only
// while that value keeps its array.
const Arry *ArrayArg(const ScriptValue &v) {
  if (!IsArrayValue(v))
    BuiltinFail(kWrongType);
  const Arry *a = SvArrayPtr(v);
  SvRequireData(*a);
  return a;
}

// A plain number counts as a data set too: it is taken as an index and checked in DataSetSource.
bool IsDataSetSource(const ScriptValue &v) {
  return v.kind == SvDataSetHandle || SvIsScalarKind(v.kind);
}

// A data set as a curve source: -1, its index and the options.
CurveSource DataSetSource(const ScriptValue &v, int32_t reference, int32_t group) {
  CurveSource s;
  s.marker = CurveSource::kDataSet;
  s.index = SvVerifiedDataSetIndex(v, 0);
  s.reference = reference;
  s.group = group;
  return s;
}

// ---- diagrams and curves ----

void AddDiagHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  // The second argument picks the form. A text names a file and may be followed by a number;
  // anything else is read as a number and allows nothing after it.
  RequirePlot(a[0]);
  std::string name;
  int64_t first = 0, second = kDiagramFromProfile;
  const ScriptValue &v = BuiltinArg(a, count, 1);
  if (SvIsTextKind(v.kind)) {
    name = ScriptText(v);
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a directory and is no extension: "a.b/plot" becomes
    // "a.b/plot.qgm", while "a.b/plot.x" stays as it is.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
      name += ".qgm";
    // The pointer is taken after the extension is appended, because appending may move the text.
    // name is declared outside this block so that it still exists when the request is sent.
    first = RequestPointer(name.c_str());
    // A missing number and every negative one are sent as -1. This also replaces the
    // kDiagramFromProfile default, which is left for the form without a file name.
    second = std::max(IntOr(a, count, 2, -1), -1);
  } else {
    if (Given(a, count, 2))
      BuiltinFail(kTooMany);
    first = v.kind == SvMissing ? 0 : SvIntOf(v);
  }
  const int32_t answer = SendToPlot(a[0], kPlotReqAddDiagram, first, second);
  UpdateHandle(a[0], answer, false);
  SvSetNumber(result, answer);
}

// Takes either a data set with reference and group, or arrays x, y and optionally z. The positions
// differ: the group is argument 3 after a data set but argument 5 after arrays.
void AddCurveHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  RequirePlot(a[0]);
  CurveSource source;
  if (IsDataSetSource(BuiltinArg(a, count, 1))) {
    if (Given(a, count, 4) || Given(a, count, 5))
      BuiltinFail(kTooMany);
    source = DataSetSource(a[1], IntOr(a, count, 2, 1), IntOr(a, count, 3, 1));
  } else {
    source.x = ArrayArg(BuiltinArg(a, count, 1));
    source.y = ArrayArg(BuiltinArg(a, count, 2));
    if (Given(a, count, 3))
      source.z = ArrayArg(a[3]);
    // Argument 4 keeps its place in the array form, but only 0 or a missing value is accepted.
    if (IntOr(a, count, 4, 0) != 0)
      BuiltinFail(kNoSingleArrays);
    source.reference = 0;
    source.group = IntOr(a, count, 5, 1);
  }
  int32_t s[2];
  Selection(a[0], s);
  const int32_t answer =
      SendToPlot(a[0], kPlotReqAddCurve, RequestPointer(s), RequestPointer(&source));
  // On success the caller's handle moves on to the new curve, so later calls with the same
  // variable address it.
  UpdateHandle(a[0], answer, true);
  SvSetNumber(result, answer);
}

void AddToPlotHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  ScriptRequest r;
  ObjectRequest(r, a[0], true, 0);
  // Without a plot argument the window field stays 0.
  int64_t plot = 0;
  if (Given(a, count, 1)) {
    RequirePlot(a[1]);
    plot = SvHandleWindow(a[1]);
  }
  const int64_t diagram = IntOr(a, count, 2, -1), curve = IntOr(a, count, 3, -1);
  r.second = plot;
  // Packs both numbers into one field, with the curve in the low byte: diagram 2 and curve 3 give
  // 515. With both missing, -256 + 255 gives -1.
  r.third = diagram * 256 + (curve & 255);
  r.code = kPlotReqAddToPlot;
  SendScriptRequest(r);
  // The answer is used as the window of a new plot handle, so the result can be passed straight to
  // the other plot functions.
  SvMakeHandle(result, r.code, HandlePlot);
}

void SetDiagLayoutHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  RequirePlot(a[0]);
  double values[6];
  // Each missing argument is sent as kKeepGeometry, so the six positions stay fixed however many
  // values are given.
  for (int i = 0; i < 6; ++i)
    values[i] = Given(a, count, 1 + i) ? SvNumberOf(a[1 + i]) : kKeepGeometry;
  int32_t s[2];
  Selection(a[0], s);
  SvSetNumber(result,
              SendToPlot(a[0], kPlotReqGeometry, RequestPointer(s), RequestPointer(values)));
}

void SetDiagTextHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  RequirePlot(a[0]);
  std::string texts[2];
  // A null pointer marks a text that was not given, which keeps it distinct from an empty text.
  // texts owns the characters and has to outlive the send.
  const char *pointers[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i)
    if (Given(a, count, 1 + i)) {
      texts[i] = ScriptText(a[1 + i]);
      pointers[i] = texts[i].c_str();
    }
  int32_t s[2];
  Selection(a[0], s);
  SvSetNumber(result,
              SendToPlot(a[0], kPlotReqTexts, RequestPointer(s), RequestPointer(pointers)));
}

// ---- axes ----

// An image: n is the mode, A to D the sub-field (C negated); a negative axis switches it off.
void ImageAxis(ScriptValue &result, ScriptValue *a, int32_t count, int32_t axis, uint32_t bits) {
  RangeRecord record;
  record.window = SvHandleWindow(a[0]);
  record.n = axis;
  record.mode = IntOr(a, count, 2, 0);
  record.given = bits;
  // 0x1E covers the four values after the mode. Bit 0, the mode itself, may still accompany a
  // negative axis.
  if (axis < 0 && (bits & 0x1E))
    BuiltinFail(kNoSectionValues);
  // Values not given stay 0; record.given tells the window which of them count.
  double numbers[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    if (bits & (2u << i))
      numbers[i] = SvNumberOf(a[3 + i]);
  numbers[2] = -numbers[2];
  ScriptRequest r;
  ImageRequest(r, a[0], kCodeImageRange, RequestPointer(&record), RequestPointer(numbers));
  SvSetNumber(result, r.code);
}

void SetAxisHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  if (!IsWindowHandle(a[0]))
    BuiltinFail(kWrongType);
  const int32_t axis = SvIntOf(BuiltinArg(a, count, 1));
  // Bit 0 stands for argument 2 and bits 1 to 4 for arguments 3 to 6. With arguments 2 and 4
  // given, bits is 1 + 4 = 5.
  uint32_t bits = Given(a, count, 2) ? 1u : 0u;
  for (int i = 0; i < 4; ++i)
    if (Given(a, count, 3 + i))
      bits |= 2u << i;
  if (a[0].kind == HandleImage) {
    ImageAxis(result, a, count, axis, bits);
    return;
  }
  // A negative axis addresses an axis group, which takes the mode but no minimum, maximum, step or
  // format.
  if (axis < 0 && (bits & 0x1E))
    BuiltinFail(kNoGroupValues);
  // The record holds diagram, axis, given bits and mode, in that order. Selection writes the curve
  // into s[1], so the axis must be stored after it.
  int32_t s[4];
  Selection(a[0], s);
  s[1] = axis;
  s[2] = static_cast<int32_t>(bits);
  s[3] = IntOr(a, count, 2, 0);
  AxisRequestValues values;
  double *numbers[3] = {&values.min, &values.max, &values.step};
  for (int i = 0; i < 3; ++i)
    if (bits & (2u << i))
      *numbers[i] = SvNumberOf(a[3 + i]);
  // Bit 16 belongs to argument 6, the one value here that is text and not a number, so the loop
  // above stops before it.
  if (bits & 16)
    values.format = ScriptText(a[6]);
  // Windows of one diagram read the record from the axis on.
  ScriptRequest r;
  WindowRequest(r, a[0], 0);
  r.second = RequestPointer(a[0].kind == HandlePlot ? s : s + 1);
  r.third = RequestPointer(&values);
  r.code = kPlotReqAxis;
  SendScriptRequest(r);
  // The answer is reduced to 1 or 0 here, unlike in most plot functions, which return it as it
  // came.
  SvSetNumber(result, r.code != 0);
}

void SetAxisTextHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  ScriptRequest r;
  WindowRequest(r, a[0], kAcceptPlotFitOptics);
  int32_t s[2];
  Selection(a[0], s);
  // The axis replaces the curve that Selection put here. Windows other than plots get the record
  // from this entry on, without a diagram.
  s[1] = SvIntOf(BuiltinArg(a, count, 1));
  // Kept in a named string because the request holds only a pointer to its characters until the
  // send is done.
  const std::string text = ScriptText(BuiltinArg(a, count, 2));
  r.second = RequestPointer(a[0].kind == HandlePlot ? s : s + 1);
  r.third = RequestPointer(text.c_str());
  r.code = kPlotReqAxisTitle;
  SendScriptRequest(r);
  SvSetNumber(result, r.code != 0);
}

// ---- curve styles ----

// The selection followed by n values (each default fallback[i]).
template <int N>
void StyleRequest(ScriptValue &result, ScriptValue *a, int32_t count, int32_t code,
                  const int32_t (&fallback)[N]) {
  // Argument 0 is the handle and 1 to N are the values, so anything given from N + 1 on is
  // refused. N follows from the length of the fallback list: four fallbacks allow four values and
  // make a record of six entries.
  for (int32_t i = N + 1; i < count; ++i)
    if (Given(a, count, i))
      BuiltinFail(kTooMany);
  int32_t s[2 + N];
  Selection(a[0], s);
  for (int i = 0; i < N; ++i)
    s[2 + i] = IntOr(a, count, 1 + i, fallback[i]);
  SvSetNumber(result, SendToPlotOrSet(a[0], code, RequestPointer(s), 0));
}

void SetCurveStyleHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  StyleRequest(result, a, count, kPlotReqLineStyle, {-1, -1, -1, -1});
}

void SetSymbolHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  StyleRequest(result, a, count, kPlotReqSymbol, {-1, 0});
}

// The fallbacks differ by position, so their order has to match the order of the script arguments.
void SetColorCodingHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  StyleRequest(result, a, count, kPlotReqColourCoding, {-1, -1, -2, -2, INT32_MAX, -1});
}

// Palette numbers outside 0-16 wrap into 1-16.
int32_t WrappedColour(int32_t c) { return c == -1 || (c >= 0 && c <= 16) ? c : ((c - 1) & 15) + 1; }

void SetCurveColorHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const ScriptValue &second = BuiltinArg(a, count, 1);
  // A data set or plot as second argument is a source to copy colours from; anything else is read
  // as a palette number followed by up to four more values.
  if (second.kind == SvDataSetHandle || second.kind == HandlePlot) {
    for (int32_t i = 2; i < count; ++i)
      if (Given(a, count, i))
        BuiltinFail(kNothingAfterSource);
    int32_t s[7] = {};
    Selection(second, s);
    // The first request goes to the source with 1 in the third field and a record whose colour
    // entries it can fill.
    SendToPlotOrSet(second, kPlotReqColours, RequestPointer(s), 1);
    // Only s[0] and s[1] are replaced, so the record now addresses the target while s[2] to s[6]
    // keep what the source request left there.
    Selection(a[0], s);
    SvSetNumber(result, SendToPlotOrSet(a[0], kPlotReqColours, RequestPointer(s), 0));
    return;
  }
  int32_t s[7];
  Selection(a[0], s);
  // A missing colour is -1, which passes through unwrapped. 17 becomes 1 and 20 becomes 4.
  s[2] = WrappedColour(IntOr(a, count, 1, -1));
  for (int i = 0; i < 4; ++i)
    s[3 + i] = IntOr(a, count, 2 + i, -2);
  SvSetNumber(result, SendToPlotOrSet(a[0], kPlotReqColours, RequestPointer(s), 0));
}

void SetColorRefHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  int32_t s[3];
  Selection(a[0], s);
  double values[6] = {};
  uint32_t bits = 0;
  for (int i = 0; i < 6; ++i)
    if (Given(a, count, 1 + i)) {
      // Values not given stay 0 in the array, so the bits are what separates them from a real 0.
      // Arguments 1 and 3 give 1 + 4 = 5.
      bits |= 1u << i;
      values[i] = SvNumberOf(a[1 + i]);
    }
  s[2] = static_cast<int32_t>(bits);
  SvSetNumber(result,
              SendToPlotOrSet(a[0], kPlotReqColourRef, RequestPointer(s), RequestPointer(values)));
}

void SetStylesHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const ScriptValue &from = BuiltinArg(a, count, 1);
  // For a plot the record is window, diagram and curve. For a data set the window stays 0 and the
  // index takes the second entry.
  int32_t source[3] = {};
  if (from.kind == HandlePlot) {
    source[0] = SvHandleWindow(from);
    Selection(from, source + 1);
  } else if (from.kind == SvDataSetHandle) {
    source[1] = SvVerifiedDataSetIndex(from, 0);
  } else {
    BuiltinFail(kWrongType);
  }
  int32_t s[2];
  Selection(a[0], s);
  // A data set has no diagram or curve to select, so it gets a null field in place of the record.
  const int64_t target = a[0].kind == HandlePlot ? RequestPointer(s) : 0;
  SvSetNumber(result,
              SendToPlotOrSet(a[0], kPlotReqStyles, target, RequestPointer(source)));
}

void SetLegendHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const ScriptValue &x = BuiltinArg(a, count, 1);
  int32_t s[3];
  Selection(a[0], s);
  // Without a text the call is a switch and needs a plot: a non-zero number sends 1, while 0 or a
  // missing value sends 0.
  if (!SvIsTextKind(x.kind)) {
    RequirePlot(a[0]);
    s[2] = x.kind != SvMissing && SvNumberOf(x) != 0 ? 1 : 0;
    SvSetNumber(result, SendToPlot(a[0], kPlotReqLegend, RequestPointer(s), 0));
    return;
  }
  const std::string text = ScriptText(x);
  // For a data set the text is sent as its comment, since there is no legend entry to address.
  if (a[0].kind == SvDataSetHandle) {
    SvSetNumber(result, SendToPlotOrSet(a[0], kCodeSetComment, RequestPointer(text.c_str()), 0));
    return;
  }
  // -1 sets this request apart from the switch values 0 and 1 and goes with the text in the third
  // field.
  s[2] = -1;
  SvSetNumber(result,
              SendToPlot(a[0], kPlotReqLegend, RequestPointer(s), RequestPointer(text.c_str())));
}

// ---- selection and data ----

void GetSelHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  RequirePlot(a[0]);
  int32_t n = IntOr(a, count, 1, 2);
  // A negative choice falls back to 2, the default, while one above 2 gives 0 without asking the
  // window.
  if (n < 0)
    n = 2;
  if (n > 2) {
    SvSetNumber(result, 0);
    return;
  }
  int32_t s[2];
  Selection(a[0], s);
  const int32_t answer = SendToPlot(a[0], kPlotReqSelection, RequestPointer(s), 0);
  // s is read after the send, so it holds the window's selection if the window wrote one. 0
  // returns the answer itself, 1 the diagram and 2 the curve.
  SvSetNumber(result, n == 0 ? answer : s[n - 1]);
}

void GetDataHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const int16_t kind = a[0].kind;
  if (kind != HandlePlot && kind != HandleFit && kind != HandleImage)
    BuiltinFail(kWrongType);
  // Only images take a second number; for plots and fits it is refused.
  if (kind != HandleImage && Given(a, count, 2))
    BuiltinFail(kTooMany);
  // The window gets a bare pointer to fill, while ownership stays here until the array is handed
  // to the result.
  auto array = std::make_unique<Arry>();
  const int32_t first = IntOr(a, count, 1, 0);
  ScriptRequest r;
  if (kind == HandlePlot) {
    int32_t s[3];
    Selection(a[0], s);
    s[2] = first;
    SendToPlot(a[0], kPlotReqChannel, RequestPointer(s), RequestPointer(array.get()));
  } else if (kind == HandleImage) {
    int32_t values[2] = {first, IntOr(a, count, 2, 0)};
    ImageRequest(r, a[0], kCodeGetData, RequestPointer(array.get()), RequestPointer(values));
  } else {
    FitRequest(r, a[0], kCodeGetData, RequestPointer(array.get()), first);
  }
  SetTempResult(result, std::move(array));
}

// Reads its sources as AddCurveHandler does, but replaces the data of the selected curve and takes
// no group; a data set source gets group 1.
void SetPlotData(ScriptValue &result, ScriptValue *a, int32_t count) {
  CurveSource source;
  if (IsDataSetSource(BuiltinArg(a, count, 1))) {
    if (Given(a, count, 3))
      BuiltinFail(kTooMany);
    source = DataSetSource(a[1], IntOr(a, count, 2, 1), 1);
  } else {
    source.x = ArrayArg(BuiltinArg(a, count, 1));
    source.y = ArrayArg(BuiltinArg(a, count, 2));
    if (Given(a, count, 3))
      source.z = ArrayArg(a[3]);
    source.reference = 0;
  }
  int32_t s[2];
  Selection(a[0], s);
  SvSetNumber(result,
              SendToPlot(a[0], kPlotReqSetData, RequestPointer(s), RequestPointer(&source)));
}

void SetDataHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const int16_t kind = a[0].kind;
  if (kind == HandlePlot) {
    SetPlotData(result, a, count);
    return;
  }
  if (kind != HandleFit && kind != HandleImage)
    BuiltinFail(kWrongType);
  const ScriptValue &s1 = BuiltinArg(a, count, 1);
  ScriptRequest r;
  if (s1.kind == SvDataSetHandle) {
    if (Given(a, count, 3))
      BuiltinFail(kTooMany);
    BrelixData *set = DataSetOf(s1);
    const int64_t index = SvVerifiedDataSetIndex(s1, 0);
    // The reference choice is folded into the index: by default the complement is sent, otherwise
    // the index itself. Index 5 becomes -6 and index 0 becomes -1, so even 0 can be told apart,
    // which plain negation would not allow.
    const int64_t third = IntOr(a, count, 2, 1) != 0 ? ~index : index;
    if (kind == HandleImage)
      ImageRequest(r, a[0], kCodeSetDataSet, RequestPointer(set), third);
    else
      FitRequest(r, a[0], kCodeSetDataSet, RequestPointer(set), third);
  } else if (kind == HandleImage) {
    SetDataRecord record;
    record.flags = IntOr(a, count, 2, 0);
    std::string text;
    if (Given(a, count, 3)) {
      text = ScriptText(a[3]);
      record.text = text.c_str();
    }
    int64_t second = 0;
    // Declared outside the branch below because its address is sent and must stay valid until
    // ImageRequest returns.
    double number = 0;
    if (IsArrayValue(s1)) {
      const Arry *array = SvArrayPtr(s1);
      // An array without data is sent as 0, just like a missing source.
      second = array && array->Data() ? RequestPointer(array) : 0;
    } else if (s1.kind != SvMissing) {
      number = SvNumberOf(s1);
      second = RequestPointer(&number);
      // The sum is formed unsigned so that large flags from the script cannot cause signed
      // overflow. Flags 3 become 65539.
      record.flags = static_cast<int32_t>(static_cast<uint32_t>(record.flags) + kSourceNumber);
    }
    ImageRequest(r, a[0], kCodeSetData, second, RequestPointer(&record));
  } else {
    if (Given(a, count, 3))
      BuiltinFail(kTooMany);
    // A fit needs both arrays, each with data; ArrayArg raises the error before anything is sent.
    const Arry *x = ArrayArg(s1);
    const Arry *y = ArrayArg(BuiltinArg(a, count, 2));
    FitRequest(r, a[0], kCodeSetData, RequestPointer(x), RequestPointer(y));
  }
  SvSetNumber(result, r.code);
}

} // namespace

void RegisterPlotFunctions() {
  // A handler becomes reachable from scripts only through its row here; the order of the rows does
  // not matter.
  static const struct {
    const char *name;
    ScriptHandler handler;
  } kHandlers[] = {
      {"GETSEL", GetSelHandler},
      {"ADDTOPLOT", AddToPlotHandler},
      {"SETAXIS", SetAxisHandler},
      {"SETAXISTEXT", SetAxisTextHandler},
      {"SETCURVESTYLE", SetCurveStyleHandler},
      {"SETSYMBOL", SetSymbolHandler},
      {"SETCURVECOLOR", SetCurveColorHandler},
      {"SETCOLORCODING", SetColorCodingHandler},
      {"SETCOLORREF", SetColorRefHandler},
      {"SETSTYLES", SetStylesHandler},
      {"SETLEGEND", SetLegendHandler},
      {"ADDDIAG", AddDiagHandler},
      {"ADDCURVE", AddCurveHandler},
      {"SETDIAGTEXT", SetDiagTextHandler},
      {"SETDIAGLAYOUT", SetDiagLayoutHandler},
      {"GETDATA", GetDataHandler},
      {"SETDATA", SetDataHandler},
  };
  for (const auto &h : kHandlers)
    SymbolTable::SetHandler(h.name, h.handler);
}
