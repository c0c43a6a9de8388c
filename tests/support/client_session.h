#pragma once
// A headless command session whose data-set requests reach the real main client, as the command
// window forwards them.

#include "app/client/brelix.h"
#include "app/cmdwin/cmd_forward.h"
#include "script/script_request.h"
#include "script/session/script_session.h"

class ClientSession : public ScriptSession {
public:
  using ScriptSession::ScriptSession;
  int32_t HandleRequest(ScriptRequest &request) override {
    if (const int32_t sub = ForwardedSubCode(request.kind); sub >= 0) {
      request.code = ForwardToClient(client, nullptr, sub, request);
      return request.code;
    }
    return ScriptSession::HandleRequest(request);
  }
  Brelix *client = nullptr;
};
