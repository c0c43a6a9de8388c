#pragma once
// Shared steps of the built-ins that address windows and data sets through requests.

#include "base/array/script_value.h"
#include "script/script_request.h"

#include <cstdint>
#include <string>

// A pointer as a request field.
inline int64_t RequestPointer(const void *p) { return reinterpret_cast<int64_t>(p); }

inline bool IsWindowHandle(const ScriptValue &v) {
  return v.kind >= HandleDataView && v.kind <= HandleImage;
}

// The text of a value ("String erwartet!" for a non-text).
std::string ScriptText(const ScriptValue &v);
// The text as the result value.
void SetTextResult(ScriptValue &result, const std::string &text);
// \\, \n, \r and \t become their characters; line ends are not paired (SAVETXT, SETMODEL).
std::string ConvertEscapes(const std::string &text);

// Sends code with the two argument fields to the window or data set x names (a data set must
// exist, or is ensured). False, with nothing sent, when an ensured data set could not be made.
bool SendObjectRequest(ScriptRequest &r, const ScriptValue &x, bool mustExist, int32_t code,
                       int64_t second, int64_t third = 0);
