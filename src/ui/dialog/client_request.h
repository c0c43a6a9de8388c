#pragma once
// Requests to the main client. Windows and dialogs do not hold the data sets or the list of
// child windows; they ask the main client with message 1144 (WM_CLIENT_REQUEST), word parameter
// = request code, long parameter = a record filled on the sender's stack. The client answers
// kRequestHandled when it handled the request and writes its answer into the same record
// before the send returns.
//
//   TransferRequest r;
//   TransferRequest::Clear(r);
//   r.source = -3;
//   if (SendToMainWindow(this, WM_CLIENT_REQUEST, kRequestTransfer, &r, kToClient) ==
//       kRequestHandled) count = r.field;

#include "base/text/new_str.h"
#include "platform/messages.h"
#include "ui/shell/shell_ids.h"

#include <cstdint>
#include <memory>
#include <vector>

class Arry;
class CurveData;
class d2DSet;
class IdxSel;
namespace platform {
class Window;
}

// Request codes (word parameter of WM_CLIENT_REQUEST).
inline constexpr int kRequestStore = 0;          // TransferRequest: store X, Y, Z into a data set
inline constexpr int kRequestTransfer = 1;       // TransferRequest: a data set's arrays
inline constexpr int kRequestTransferLayout = 2; // as 1, and the curve layout
inline constexpr int kRequestShowDataSet = 3;    // kind = data set: show it in a data view
inline constexpr int kRequestFindWindow = 4;     // kind = window number
inline constexpr int kRequestWindowList = 5;     // ClientRequest: the child windows into a list
inline constexpr int kRequestDiagramList = 6;    // ClientRequest: a plot's diagrams into a list
inline constexpr int kRequestOpenPlot = 7;       // slot A plot object, slot B options
inline constexpr int kRequestDataSetChanged = 8; // lParam = index (negative: all)
inline constexpr int kRequestBindCommandWindow = 9; // lParam = CmdBindingRecord
inline constexpr int kRequestSubDialog = 10;        // 11: with two values
inline constexpr int kRequestSubDialogValues = 11;
inline constexpr int kRequestInPlotSelection = 12;
inline constexpr int kRequestScript = 13;    // kind = sub-kind
inline constexpr int kRequestOpenGrid = 16;  // lParam = data set, -1 = none
inline constexpr int kRequestEvent = 18;     // an event record
inline constexpr int kRequestRunQueued = 19; // posted by the client to itself
inline constexpr int kRequestClearEvents = 20;
inline constexpr platform::LResult kRequestHandled = 1000;
inline constexpr platform::LResult kRequestHandledByGrid = 1001;

// Request 9: a window lends its data sets to the command window (title set) or takes them back
// (title null).
struct CmdBindingRecord {
  platform::Window *owner = nullptr; // the lending window; it hears of changes to its sets
  d2DSet *sets = nullptr;            // the bound data-set views, their count, columns and names
  int32_t setCount = 0;
  int32_t columns = 2;
  const char *const *names = nullptr;
  const char *title = nullptr; // the command window's caption; null: unbind
  int32_t toolbarSelector = 100;
  const char *commandFile = nullptr; // run once bound, when given
};

// Flags of SendToMainWindow.
inline constexpr unsigned kPostOnly = 1; // post, answer whether posting succeeded
inline constexpr unsigned kToClient = 2; // the main window's client window, not the frame

// One 8-byte slot of a request record: a 32-bit integer in its low half, or a pointer.
struct RequestSlot {
  int64_t word = 0;

  int32_t Int() const { return static_cast<int32_t>(word); }
  void SetInt(int32_t value) { word = value; }
  template <class T> T *Ptr() const { return reinterpret_cast<T *>(static_cast<intptr_t>(word)); }
  void SetPtr(const void *p) { word = static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }
};

// The 40-byte record of message 1144, changed in place by the client.
struct ClientRequest {
  int32_t kind = 0; // request 13: the sub-kind; else an index or a window number
  int32_t code = 0; // in: the operation; out: the result
  RequestSlot a, b, c;
  const char *d = nullptr; // a text
};
static_assert(sizeof(ClientRequest) == 40);

struct TransferRequest {
  // In: -3 count the data sets, -2 let the user choose, -1 the current one, >= 0 that one.
  // Out: the chosen set's field mask, negative when nothing was chosen.
  int32_t source = 0;
  int32_t field = 0; // in: -1 all fields; out (source -3): the number of data sets
  Arry *X = nullptr;
  Arry *Y = nullptr;
  Arry *Z = nullptr;
  const char *name = nullptr;

  static int Clear(TransferRequest &request) {
    request = TransferRequest{};
    return 0;
  }
};

// The application's main window (kToClient: its client window) gets the message: with kPostOnly
// posted (1 when posting succeeded, else 0), else sent and its answer returned. 0 without such
// a window.
platform::LResult SendToMainWindow(platform::Window *window, std::uint32_t message,
                                   platform::WParam wParam, platform::LParam lParam,
                                   unsigned flags);
// The main window's client window, or nullptr.
platform::Window *MainClientWindow();
// Posts the frame's status text with a growing run of "#"; the text must outlive the message.
void PostFrameStatus(platform::Window *window, const char *text);

// Data transfer into a window's curve data from the clipboard or a data set of the client.
// mode in: 3 ask the source, 1 clipboard, above 0 (else) let the user choose a data set, 0 or
// below data set -mode; out: after asking, the button pressed (1-3, 0 when closed otherwise).
// Null on success, an empty text when cancelled, else the message. The target holds views that
// share the data set's data blocks: the elements are the data set's, but the views stay valid
// when the data set goes. name receives the data set's name (room 80).
const char *FetchTransferData(platform::Window *window, CurveData &target, NewStr &name, int &mode,
                              const char *prompt = nullptr);
// The number of the client's data sets; -1 when flag is set or the client did not answer.
int CountDataSets(int flag);

// Event records: element 0 = h, the number of header elements; element h - 1 = n, the number of
// values after the header; h + n doubles in all; elements 1 and 2 identify the event.
// The length h + n of a usable record; 0 for null, empty (h = 0) or a record whose h or n is not
// a small whole number.
uint64_t EventRecordLength(const double *record);
// Sends a copy of the record as request 18 to the main client, unless it equals (elements 1 ..
// h + n - 1) the one sent last and force is not set; lastSent keeps that copy. False for a
// record that is not usable or was not sent.
bool SendEventRequest(platform::Window *window, const double *record, std::vector<double> &lastSent,
                      bool force);

// A node of the client's queue of triggered requests.
struct RequestNode {
  RequestNode *next = nullptr;
  int32_t kind = 0;
  int32_t key = 0; // 0 = none
  std::unique_ptr<double[]> record;
  uint64_t length = 0; // doubles in record

  RequestNode(int32_t key, int32_t kind);
  // A copy of the record with element 3 set to kind; none for an unusable record or one shorter
  // than 4 elements.
  RequestNode(const double *record, int32_t kind);
  // kind stored, key 0; false (no record) for an unusable record.
  bool SetRecord(const double *record, int32_t kind);
  // A new record for n values (elements 7 ...): 0 = 5, 1 = key, 2 = 513, 3 = kind,
  // 4 = n + 2 (3 when n is 0), 5 = 0, 6 = n. False without a key or for n < 0.
  bool MakeRecord(int n);
};

// A move of list items: count items from `from` to before `to`; count 0 swaps from and to;
// to -1 inserts count items at from (count < 0 removes).
struct IndexMove {
  int32_t from = 0;
  int32_t to = 0;
  int32_t count = 0;
};
// Where an item stored under index is after the move.
int MapMovedIndex(int index, const IndexMove &move);

// Asks which field (0 X, 1 Y, 2 Z) of a data set to use among those of mask bits 0-2; with mask
// bit 0x100 the answer has 256 added when "referenzieren" is ticked. -1 when none is allowed or
// cancelled.
int AskDataField(platform::Window *parent, int mask, int preset);
inline constexpr int kAskDataFieldDialog = 1322;
inline constexpr int kAskDataFieldRefId = 1323;
inline constexpr int kAskDataFieldGroupId = 1324; // buttons 1325-1327
inline constexpr int kAskDataFieldOkId = 1328;
inline constexpr int32_t kAskDataFieldHelp = 5230;
// Registers template 1322 (once); answers its id.
int RegisterAskDataFieldResources();
