#pragma once
// The one record through which the interpreter asks the outside world (the command window,
// the main client, other windows) for anything, and the builders that address handles.

#include "base/array/script_value.h"

#include <cstdint>

struct ScriptRequest {
  int32_t kind = 0;
  int64_t first = 0;
  int64_t second = 0;
  int64_t third = 0;
  int32_t code = 0;
};

// Request kinds named by the interpreter core.
enum : int32_t {
  ReqExit = 1,
  ReqMessage = 2,
  ReqDataSet = 9,
  ReqDataSetCopy = 10,
  ReqDataView = 11,
  ReqPlot = 12,
  ReqFit = 13,
  ReqOptics = 14,
  ReqImage = 15,
  ReqDataSetObject = 16,
  ReqDescribe = 17,
};

int32_t SendScriptRequest(ScriptRequest &request);
void RequireScriptCallback();
int32_t SimpleScriptRequest(int32_t kind);
bool WindowRequest(ScriptRequest &request, const ScriptValue &handle, int32_t acceptedMask);
bool ObjectRequest(ScriptRequest &request, const ScriptValue &handle, bool requireExisting,
                   int32_t acceptedMask);
bool DataSetObjectRequest(ScriptRequest &request, const ScriptValue &value, bool requireExisting);
int32_t DataSetRequest(ScriptValue &result, const ScriptValue &dataSet, int32_t mode,
                       int64_t value);
void FitRequest(ScriptRequest &request, const ScriptValue &handle, int32_t code, int64_t second,
                int64_t third);
void OpticsRequest(ScriptRequest &request, const ScriptValue &handle, int32_t code, int64_t second,
                   int64_t third);
void ImageRequest(ScriptRequest &request, const ScriptValue &handle, int32_t code, int64_t second,
                  int64_t third);
ScriptRequest &WindowQuery(ScriptRequest &request, int32_t code, const ScriptValue &handle,
                           int64_t second, int64_t third);
int32_t DataSetListRequest(int32_t code, const ScriptValue *handle, const ScriptValue *args,
                           int32_t count);
int16_t WindowKindOf(int32_t windowId);
// Resolves a data-set index not held by the environment (request 9, mode 0); negative on
// failure.
int32_t ResolveDataSetIndex(int32_t index);
