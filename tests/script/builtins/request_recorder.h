#pragma once
// A stand-in for the command window in built-in tests: it records each request (with the texts
// and numbers its fields point to, read while the request is alive) and answers through a
// function the test sets; what that leaves unanswered is marked unhandled.

#include "builtin_test_util.h"

#include "base/text/new_str.h"
#include "script/script_context.h"
#include "script/script_request.h"

#include <functional>
#include <string>
#include <vector>

struct SeenRequest {
  ScriptRequest r;
  std::string second; // the text the second field points to, when asked for
  std::vector<int32_t> ints;
};

class RequestTest : public BuiltinTest {
protected:
  // Answers a request; false leaves it unhandled.
  std::function<bool(ScriptRequest &, SeenRequest &)> answer = [](ScriptRequest &, SeenRequest &) {
    return false;
  };
  std::vector<SeenRequest> seen;
  ScriptEnv *env = nullptr;

  static int32_t Callback(void *data, ScriptRequest &r) {
    auto *self = static_cast<RequestTest *>(data);
    if (r.kind == ReqMessage)
      return 1;
    self->seen.push_back({r, {}, {}});
    if (!self->answer(r, self->seen.back())) {
      r.kind = -1;
      r.code = -1;
    }
    return r.code;
  }
  int32_t RunIn(const std::string &line) {
    return RunScriptLine(line.c_str(), env, Callback, this, false);
  }
  void RunInOk(const std::string &line) {
    ASSERT_EQ(RunIn(line), 0) << line << ": " << LastScriptMessage();
  }
  void RunInFails(const std::string &line, const char *message) {
    EXPECT_NE(RunIn(line), 0) << line;
    EXPECT_STREQ(LastScriptMessage(), message) << line;
  }
  const SeenRequest &Last() const { return seen.back(); }
  // The handle variable name addresses window id of kind.
  static void SetHandle(const char *name, int32_t id, int16_t kind) {
    ScriptValue &slot = Slot(name);
    const uint16_t index = SvHandleSlot(slot);
    SvMakeHandle(slot, id, kind);
    SvSetHandleSlot(slot, index);
  }
  static std::string TextAt(int64_t field) {
    const char *t = reinterpret_cast<const char *>(field);
    return t ? t : "";
  }
  // A number variable's cell holds the number itself.
  static double Number(const char *name) {
    const ScriptValue &v = Slot(name);
    return v.kind == SvNumberRef ? SvLoad(v.payload) : SvNumberOf(v);
  }
  static std::string Text(const char *name) {
    NewStr s;
    SvTextOf(Slot(name), s);
    return s.text ? s.text : "";
  }
};
