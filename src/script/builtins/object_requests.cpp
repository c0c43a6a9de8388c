/*
 * Converts script values to strings and back, resolves backslash escapes, and sends a request to
 * the object a script value names.
 */
#include "script/builtins/object_requests.h"

#include "base/text/new_str.h"
#include "script/script_values.h"

std::string ScriptText(const ScriptValue &v) {
  NewStr s;
  SvTextOf(v, s);
  return s.text ? s.text : "";
}

void SetTextResult(ScriptValue &result, const std::string &text) {
  SvSetText(result, text.c_str(), static_cast<int64_t>(text.size()));
}

std::string ConvertEscapes(const std::string &t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    // An unknown pair such as \q, or a backslash at the very end, is copied unchanged.
    const char d = t[i] == '\\' && i + 1 < t.size() ? t[i + 1] : 0;
    const char c = d == '\\' ? '\\' : d == 'n' ? '\n' : d == 't' ? '\t' : d == 'r' ? '\r' : 0;
    if (c) {
      out += c;
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

bool SendObjectRequest(ScriptRequest &r, const ScriptValue &x, bool mustExist, int32_t code,
                       int64_t second, int64_t third) {
  // ObjectRequest prepares r for its target, so code and fields are filled in only after it
  // succeeds.
  if (!ObjectRequest(r, x, mustExist, 0))
    return false;
  r.second = second;
  r.third = third;
  r.code = code;
  SendScriptRequest(r);
  return true;
}
