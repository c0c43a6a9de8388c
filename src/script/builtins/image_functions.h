#pragma once
// The image-window forms of built-ins whose general handlers live with other families.

#include "base/array/script_value.h"

#include <cstdint>

// DIM(image, width, height, [fill], [flags]).
void DimImage(ScriptValue &result, ScriptValue *args, int32_t count);
// GETINFO(image, what, [x]).
void GetImageInfo(ScriptValue &result, ScriptValue *args, int32_t count);
