/*
 * Turns script values into request records and passes them to the running context's callback,
 * whose reply comes back in the same record. SendScriptRequest is the one place that calls the
 * callback; the other senders fill in a record and go through it. The handle builders check the
 * value's kind first and throw on a mismatch, while WindowRequest, ObjectRequest and
 * DataSetObjectRequest leave the sending to their caller. A context with a callback must be
 * current before anything is sent.
 */
#include "script/script_request.h"

#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "script/script_context.h"
#include "script/script_values.h"

#include <cstring>
#include <vector>

namespace {
[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

// Both tables are indexed by the handle kind minus HandleDataSet, so their entries must stay in
// the order of the handle kinds and in step with each other.
const int32_t kRequestOfKind[7] = {ReqDataSetObject, ReqDataView, ReqPlot, ReqFit,
                                   ReqOptics,        ReqImage,    0};
const int32_t kAcceptBit[7] = {0, 1, 2, 4, 8, 16, 0};
} // namespace

void RequireScriptCallback() {
  const ScriptContext *c = CurrentScriptContext();
  if (!c || !c->callback)
    throw AnyError("Diese Funktion ist hier nicht erlaubt!");
}

int32_t SendScriptRequest(ScriptRequest &request) {
  ScriptContext *c = CurrentScriptContext();
  if (!c || !c->callback)
    throw AnyError("Diese Funktion ist hier nicht erlaubt!");
  // Kept apart because the callback may overwrite the record, its kind included.
  const int32_t kind = request.kind;
  const int32_t answer = c->callback(c->userData, request);
  // The callback may run other statements and leave another context current, so the caller's own
  // is put back before anything else happens.
  SetCurrentScriptContext(c);
  // A callback refuses a request by setting both kind and code to -1. Messages are exempt, so an
  // unhandled message does not raise an error.
  if (kind != ReqMessage && request.kind == -1 && request.code == -1)
    throw AnyError("Dieser Befehl ist im aktuellen Kontext nicht verfügbar!");
  return answer;
}

int32_t SimpleScriptRequest(int32_t kind) {
  ScriptRequest r;
  r.kind = kind;
  SendScriptRequest(r);
  return r.code;
}

// A mask of 0 accepts every window kind and turns a non-window value into a plain false instead of
// an error. Otherwise the bits select the kinds: 6 is 2 + 4 and lets through plots and fits only.
bool WindowRequest(ScriptRequest &request, const ScriptValue &handle, int32_t mask) {
  if (handle.kind < HandleDataView || handle.kind > HandleImage) {
    request.kind = 0;
    if (mask)
      Fail("Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
    return false;
  }
  const int i = handle.kind - HandleDataSet;
  if (mask && !(mask & kAcceptBit[i]))
    Fail("Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  request.kind = kRequestOfKind[i];
  request.first = SvHandleWindow(handle);
  return true;
}

// The mask applies to windows only; data-set handles pass whatever it holds.
bool ObjectRequest(ScriptRequest &request, const ScriptValue &handle, bool requireExisting,
                   int32_t mask) {
  if (handle.kind == SvDataSetHandle)
    return DataSetObjectRequest(request, handle, requireExisting);
  if (handle.kind < HandleDataView || handle.kind > HandleImage)
    Fail("Diese Funktion benötigt ein Handle");
  return WindowRequest(request, handle, mask);
}

// Returns false, with the request untouched, only when requireExisting is off and the index cannot
// be resolved.
bool DataSetObjectRequest(ScriptRequest &request, const ScriptValue &value, bool requireExisting) {
  int32_t index;
  if (requireExisting) {
    index = SvVerifiedDataSetIndex(value, 0);
  } else {
    index = SvDataSetIndex(value, 0);
    if (index < 0)
      Fail("Ungültiger Datensatzindex!");
    // The callback is asked only for indices the environment lacks, and its answer replaces the
    // index.
    if (!ContextHasDataSet(index))
      index = ResolveDataSetIndex(index);
    if (index < 0)
      return false;
  }
  request.kind = ReqDataSetObject;
  request.first = index;
  return true;
}

int32_t ResolveDataSetIndex(int32_t index) {
  ScriptRequest r;
  r.kind = ReqDataSet;
  r.first = index;
  // A callback must write a negative code to report failure; left alone, this 0 reads as index 0.
  r.code = 0;
  SendScriptRequest(r);
  return r.code;
}

// The result becomes a handle even when -1 is returned. A held data set with mode 0 and value 0 is
// answered without the callback, as is a missing one with mode 1 or 2, which gives -1.
int32_t DataSetRequest(ScriptValue &result, const ScriptValue &dataSet, int32_t mode,
                       int64_t value) {
  const int32_t index = SvDataSetIndex(dataSet, 0);
  if (index < 0)
    Fail("Ungültiger Datensatzindex!");
  SvSetDataSetHandle(result, index);
  if (ContextHasDataSet(index)) {
    if (mode == 0 && value == 0)
      return index;
  } else if (mode == 1 || mode == 2) {
    return -1;
  }
  ScriptRequest r;
  r.kind = ReqDataSet;
  r.first = index;
  r.second = value;
  r.code = mode;
  SendScriptRequest(r);
  return r.code;
}

namespace {
// The record belongs to the caller, who reads the reply fields from it afterwards.
void TypedRequest(ScriptRequest &request, const ScriptValue &handle, int16_t kind, int32_t req,
                  int32_t code, int64_t second, int64_t third) {
  if (handle.kind != kind)
    Fail("Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  request.kind = req;
  request.first = SvHandleWindow(handle);
  request.second = second;
  request.third = third;
  request.code = code;
  SendScriptRequest(request);
}
} // namespace

void FitRequest(ScriptRequest &request, const ScriptValue &handle, int32_t code, int64_t second,
                int64_t third) {
  TypedRequest(request, handle, HandleFit, ReqFit, code, second, third);
}
void OpticsRequest(ScriptRequest &request, const ScriptValue &handle, int32_t code, int64_t second,
                   int64_t third) {
  TypedRequest(request, handle, HandleOptics, ReqOptics, code, second, third);
}
void ImageRequest(ScriptRequest &request, const ScriptValue &handle, int32_t code, int64_t second,
                  int64_t third) {
  TypedRequest(request, handle, HandleImage, ReqImage, code, second, third);
}

// Sends ReqDataView whatever the window's kind, without checking the handle, and returns the same
// record so that a reply field can be read directly.
ScriptRequest &WindowQuery(ScriptRequest &request, int32_t code, const ScriptValue &handle,
                           int64_t second, int64_t third) {
  request.kind = ReqDataView;
  request.first = SvHandleWindow(handle);
  request.second = second;
  request.third = third;
  request.code = code;
  SendScriptRequest(request);
  return request;
}

int32_t DataSetListRequest(int32_t code, const ScriptValue *handle, const ScriptValue *args,
                           int32_t count) {
  // Data-set numbers (1-based) and handles, also in one-dimensional arrays.
  const int64_t room = SvVectorCount(args, count);
  if (room < 0 || room >= INT32_MAX)
    Fail("Skalar oder eindimensionales Array erwartet!");
  // One spare element keeps the buffer non-empty for an empty list; the bound above keeps the size
  // within int.
  std::vector<int32_t> list(static_cast<size_t>(room) + 1);
  int n = 0;
  SvIntegerList(args, count, -1, list.data(), n, static_cast<int>(list.size()));
  // The callback gets 0-based indices: 3 and 5 become 2 and 4.
  for (int i = 0; i < n; ++i)
    --list[static_cast<size_t>(i)];
  ScriptRequest r;
  r.kind = ReqDataView;
  r.first = handle ? SvHandleWindow(*handle) : 0;
  r.second = n;
  // The list dies when this function returns, so the callback must use it during the call and not
  // keep the pointer.
  r.third = reinterpret_cast<int64_t>(list.data());
  r.code = code;
  SendScriptRequest(r);
  return r.code;
}

int16_t WindowKindOf(int32_t windowId) {
  ScriptRequest r;
  r.kind = ReqDataView;
  // With no handle at hand, -1 takes the window's place and the id travels in the second field.
  r.first = -1;
  r.second = windowId;
  r.code = 18;
  SendScriptRequest(r);
  return HandleKindOfWindowAnswer(r.code);
}

// Builds the text in two steps: the number with an opening bracket, then the quoted title or
// "ungültig", either of which closes it, as in Plot 3 ("Messung").
void DescribeHandle(const ScriptValue &v, NewStr &out) {
  static const char *const kTexts[5] = {"Datenansicht %ld (", "Plot %ld (", "Fit %ld (",
                                        "Optikauswertung %ld (", "Bildbearbeitung %ld ("};
  if (v.kind == SvDataSetHandle) {
    const int32_t i = SvHandleDataSet(v);
    if (i < 0)
      out.Assign("Datensatz (ungültig)");
    else
      out.Format(16, "Datensatz %ld", static_cast<long>(i) + 1);
    return;
  }
  if (v.kind < HandleDataView || v.kind > HandleImage) {
    out.Assign("Undefiniertes Handle");
    return;
  }
  ScriptRequest number;
  number.kind = ReqDescribe;
  number.first = SvHandleWindow(v);
  SendScriptRequest(number);
  // The number shown is the callback's reply code, not the window value inside the handle.
  out.Format(24, kTexts[v.kind - HandleDataView], static_cast<long>(number.code));
  ScriptRequest title;
  WindowQuery(title, 1002, v, 0, 0);
  // A callback that leaves the first field alone has no title to give.
  const char *text =
      title.first == SvHandleWindow(v) ? nullptr : reinterpret_cast<const char *>(title.first);
  if (text && *text)
    out.AppendFormat("\"%s\")", text);
  else
    out.AppendN("ungültig)", static_cast<uint32_t>(std::strlen("ungültig)")));
}
