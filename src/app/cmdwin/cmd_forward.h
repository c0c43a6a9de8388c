#pragma once
// How the requests of the command language that belong to the main client travel there: as
// ClientRequest 13 with a sub-code per request kind. The command window and the headless
// command-file runner forward alike.

#include <cstdint>

namespace platform {
class Window;
}
struct ScriptRequest;

// The sub-code of ClientRequest 13 for a request kind, -1 when the kind is not forwarded.
int32_t ForwardedSubCode(int32_t kind);

// Sends the request to client with subCode and answers the client's code. The three fields come
// back into the request (not for sub-codes 0 and 1, the data-set requests by index and the
// copies, which also send code 0). When the client does not handle it (or there is none) the
// user is told "Dieser Befehl ist im aktuellen Kontext nicht verfügbar!" and the answer is 0.
int32_t ForwardToClient(platform::Window *client, platform::Window *owner, int32_t subCode,
                        ScriptRequest &request);

// Request 17: the number of window n within its kind.
int32_t DescribeWindowNumber(int32_t n);
