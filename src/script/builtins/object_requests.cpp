#include "script/builtins/object_requests.h"

#include "base/text/new_str.h"
#include "script/script_values.h"

std::string ScriptText(const ScriptValue &v) {
  NewStr s;
  SvTextOf(v, s);
  return s.text ? s.text : "";
}

bool SendObjectRequest(ScriptRequest &r, const ScriptValue &x, bool mustExist, int32_t code,
                       int64_t second, int64_t third) {
  if (!ObjectRequest(r, x, mustExist, 0))
    return false;
  r.second = second;
  r.third = third;
  r.code = code;
  SendScriptRequest(r);
  return true;
}
