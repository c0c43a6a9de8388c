/*
 * Carries requests from windows and dialogs to the main client window and provides helpers for the
 * records they exchange. A transfer fills a TransferRequest on the stack, sends it synchronously
 * and reads the answer from the same record. Event records are measured by EventRecordLength
 * before they are copied for sending or into a RequestNode. MapMovedIndex adjusts stored list
 * indices after items move, and AskDataField picks a field through an AutoDialog, remembering its
 * check box between calls.
 */
#include "ui/dialog/client_request.h"

#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/curve_data.h"
#include "base/text/text_encoding.h"
#include "platform/application.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "platform/window.h"
#include "ui/dialog/auto_dialog.h"
#include "ui/dialog/button_dialog.h"

#include <cmath>
#include <cstring>

using namespace platform;

namespace {

// Includes the terminating null, so a name has at most 79 bytes.
constexpr uint32_t kNameRoom = 80;
constexpr const char *kTransferFailed = "Datentransfer nicht möglich!";
constexpr const char *kCancelled = "";

// Records larger than this are not events of the program but damaged memory.
constexpr double kMaxEventHeader = 256;
constexpr double kMaxEventValues = 1 << 24;

// The range is tested before callers convert the number to an integer; NaN fails the first
// comparison.
bool SmallWhole(double v, double max) { return v >= 0 && v <= max && std::floor(v) == v; }

// name := text, cut to the room on a character boundary.
void AssignName(NewStr &name, const char *text) {
  const std::size_t n = text ? Utf8FitLength(text, kNameRoom - 1) : 0;
  name.AssignMax(text ? text : "", static_cast<uint32_t>(n));
}

} // namespace

// Also null when the main window is not an MdiFrame, because the pointer cast then yields null.
Window *MainClientWindow() {
  Application *app = Application::Current();
  auto *frame = app ? dynamic_cast<MdiFrame *>(app->GetMainWindow()) : nullptr;
  return frame ? frame->GetClient() : nullptr;
}

LResult SendToMainWindow(Window *, std::uint32_t message, WParam wParam, LParam lParam,
                         unsigned flags) {
  // One application per process: every window finds the same main window.
  Application *app = Application::Current();
  Window *main = app ? app->GetMainWindow() : nullptr;
  if (!main)
    return 0;
  Window *target = (flags & kToClient) ? MainClientWindow() : main;
  if (!target)
    return 0;
  // Posting returns before the message is handled, so a pointer in it must not refer to the
  // sender's stack.
  if (flags & kPostOnly)
    return target->PostMessage(message, wParam, lParam) ? 1 : 0;
  return target->SendMessage(message, wParam, lParam);
}

void PostFrameStatus(Window *window, const char *text) {
  SendToMainWindow(window, WM_STATUS_TEXT, 2, reinterpret_cast<LParam>(text), kPostOnly);
}

const char *FetchTransferData(Window *window, CurveData &target, NewStr &name, int &mode,
                              const char *prompt) {
  name = NewStr(kNameRoom - 1);
  if (mode == 3) {
    ButtonInfo ask;
    ask.caption = prompt ? prompt : "Quelle für ein Datenfeld oder einen Datensatz auswählen:";
    ask.message = "\nDatenquelle auswählen:";
    ask.buttons[0] = "&Zwischenablage";
    ask.buttons[1] = "&Datensatz";
    ask.buttons[2] = "&Abbrechen";
    // Bit 0 greys the clipboard button, which makes the data set button the default in
    // ButtonDialog.
    if (FindClipFormat() < 0)
      ask.disable = 1; // nothing of ours on the clipboard
    ButtonDialog(window, ask).RunModal();
    // The button number becomes the mode: 1 goes on to the clipboard, 2 to the client's data set
    // choice, while 3 and 0 end here.
    mode = ask.result;
    if (mode == 3 || mode == 0)
      return kCancelled;
  }
  if (mode == 1) {
    char buffer[kNameRoom] = {};
    const char *error = PasteCurveData(window, target, buffer);
    buffer[kNameRoom - 1] = 0;
    AssignName(name, buffer);
    return error;
  }

  TransferRequest request;
  TransferRequest::Clear(request);
  // Mode 2 sends -2, so the client lets the user choose; mode -4 sends 4 and mode 0 sends 0, each
  // naming a data set directly.
  request.source = mode > 0 ? -2 : -mode;
  request.field = -1;
  Window *client = MainClientWindow();
  const LResult answer = client ? client->SendMessage(WM_CLIENT_REQUEST, kRequestTransfer,
                                                      reinterpret_cast<LParam>(&request))
                                : 0;
  const char *result = kTransferFailed;
  // A handled request whose source comes back negative means nothing was chosen: that is a cancel
  // with an empty text, not a failure message.
  if (answer == kRequestHandled && request.source >= 0) {
    // Views sharing the data set's blocks, owned by the target: the client may delete the data
    // set while the target still shows its data.
    target.SetArrays(request.X, request.Y, request.Z, d3DPtrSet::TakeShare);
    AssignName(name, request.name);
    result = nullptr;
  } else if (answer == kRequestHandled) {
    result = kCancelled;
  }
  if (window && window->Exists())
    window->SetFocus();
  return result;
}

int CountDataSets(int flag) {
  if (flag)
    return -1;
  TransferRequest request;
  TransferRequest::Clear(request);
  request.source = -3;
  if (SendToMainWindow(nullptr, WM_CLIENT_REQUEST, kRequestTransfer,
                       reinterpret_cast<LParam>(&request), kToClient) != kRequestHandled)
    return -1;
  return request.field;
}

// --- event records ----------------------------------------------------------------------------

uint64_t EventRecordLength(const double *record) {
  if (!record || record[0] == 0)
    return 0;
  // h must be at least 2, as element h - 1 would otherwise be h itself. With 5 in element 0 and 4
  // in element 4 the length is 9.
  const double h = record[0];
  if (!SmallWhole(h, kMaxEventHeader) || h < 2)
    return 0;
  const double n = record[static_cast<uint64_t>(h) - 1];
  if (!SmallWhole(n, kMaxEventValues))
    return 0;
  return static_cast<uint64_t>(h) + static_cast<uint64_t>(n);
}

bool SendEventRequest(Window *, const double *record, std::vector<double> &lastSent, bool force) {
  const uint64_t length = EventRecordLength(record);
  if (length == 0)
    return false;
  // Compares bytes, not numbers, so 0.0 and -0.0 count as different. The length test comes first
  // and keeps memcmp inside both records.
  if (!force && lastSent.size() == length &&
      std::memcmp(lastSent.data() + 1, record + 1, (length - 1) * sizeof(double)) == 0)
    return false;
  // The client gets a pointer to this copy, not to the caller's record, so the copy must be made
  // before the send.
  lastSent.assign(record, record + length);
  if (Window *client = MainClientWindow())
    client->SendMessage(WM_CLIENT_REQUEST, kRequestEvent,
                        reinterpret_cast<LParam>(lastSent.data()));
  return true;
}

RequestNode::RequestNode(int32_t key_, int32_t kind_) : kind(kind_), key(key_) {}

RequestNode::RequestNode(const double *source, int32_t kind_) { SetRecord(source, kind_); }

// The source is copied, so the caller keeps ownership of it. As key becomes 0, a later MakeRecord
// on this node returns false.
bool RequestNode::SetRecord(const double *source, int32_t kind_) {
  kind = kind_;
  key = 0;
  const uint64_t n = EventRecordLength(source);
  if (n < 4) // element 3 takes the kind
    return false;
  record = std::make_unique<double[]>(n);
  std::memcpy(record.get(), source, n * sizeof(double));
  record[3] = kind_;
  length = n;
  return true;
}

bool RequestNode::MakeRecord(int n) {
  if (key == 0 || n < 0)
    return false;
  // Counts elements 5 and 6 plus the values: n = 3 gives 5 and a length of 10, with the values in
  // 7 to 9. For n = 0 it is 3, so the length is 8.
  const int trailing = n >= 1 ? n + 2 : 3;
  length = 5 + static_cast<uint64_t>(trailing);
  record = std::make_unique<double[]>(length); // zeroed, also the unused third value of n = 0
  record[0] = 5;
  record[1] = key;
  record[2] = 513;
  record[3] = kind;
  record[4] = trailing;
  record[5] = 0;
  record[6] = n;
  return true;
}

// --- index bookkeeping ------------------------------------------------------------------------

int MapMovedIndex(int index, const IndexMove &move) {
  // A negative index is no list position and passes through unchanged.
  if (index < 0)
    return index;
  // Unsigned comparisons: a negative bound counts as beyond every index.
  const auto i = static_cast<uint32_t>(index);
  const auto from = static_cast<uint32_t>(move.from);
  const auto to = static_cast<uint32_t>(move.to);
  const auto count = static_cast<uint32_t>(move.count);
  if (move.count == 0) {
    if (i == from)
      return move.to;
    if (i == to)
      return move.from;
    return index;
  }
  // With from 2 and count 3, index 4 becomes 7 and 1 stays. A negative count works through
  // unsigned wraparound: with count -1, index 3 becomes 2.
  if (move.to == -1)
    return i >= from ? static_cast<int>(i + count) : index;
  if (to == from)
    return i < from + count ? index : static_cast<int>(i - count);
  // Moving towards the front, for example from 5 to 2 with count 2: 5 and 6 become 2 and 3, the
  // passed items 2 to 4 become 4 to 6, and 7 stays.
  if (to < from) {
    if (i < to)
      return index;
    if (i < from)
      return static_cast<int>(i + count);
    if (i < from + count)
      return static_cast<int>(i - (from - to));
    return index;
  }
  // Moving towards the end, for example from 1 to 5 with count 2: 1 and 2 become 3 and 4, the
  // passed items 3 and 4 become 1 and 2, and 5 stays.
  if (i < from)
    return index;
  if (i < from + count)
    return static_cast<int>(i + (to - from) - count);
  if (i < to)
    return static_cast<int>(i - count);
  return index;
}

// --- AskDataField -----------------------------------------------------------------------------

namespace {
// Kept for the program's run: the check box's state when last closed, and the last mask.
bool gReferenceTicked = false;
int gLastAllowed = 0;
} // namespace

int AskDataField(Window *parent, int mask, int preset) {
  const int allowed = mask & 7;
  if (allowed == 0)
    return -1;
  // A single allowed field needs no question: mask 2 returns 1 at once. Mask 0x102 still opens the
  // dialog, because the reference box is left to decide.
  if ((mask & ~allowed) == 0 && (allowed & (allowed - 1)) == 0)
    return allowed == 1 ? 0 : allowed == 2 ? 1 : 2;
  gLastAllowed = allowed;

  int field = preset >= 0 && preset <= 2 ? preset : 0;
  // Steps on cyclically to an allowed field: preset 0 with mask 6 starts at 1. As allowed is not
  // 0, one is found within two steps.
  for (int k = 0; k < 3 && !(allowed & (1 << field)); ++k)
    field = (field + 1) % 3;

  const bool offered = (mask & 0x100) != 0;
  // A call that does not offer the box also clears the remembered tick, so the next call offering
  // it starts unticked.
  if (!offered)
    gReferenceTicked = false;
  AutoOptions options;
  options.firstButton = kAskDataFieldOkId;
  options.firstCheck = kAskDataFieldRefId;
  options.checkCount = 1;
  options.checkBits = gReferenceTicked ? 1 : 0;
  options.checkEnable = offered ? 1 : 0;
  // The group and check box ids lie below the OK id 1328, so they do not shorten the range of
  // closing buttons.
  options.firstRadio = kAskDataFieldGroupId;
  options.radioCount = 3;
  options.radioIndex = static_cast<int16_t>(field);
  options.radioEnable = static_cast<uint32_t>(allowed);
  AutoDialog(parent,
             DialogInfo{kAskDataFieldHelp, RegisterAskDataFieldResources(), nullptr, nullptr},
             options)
      .RunModal();
  // Cancelling returns before the tick is remembered, so only a confirmed dialog changes it.
  if (options.result != 1)
    return -1;
  if (offered)
    gReferenceTicked = (options.checkBits & 1) != 0;
  const int chosen = options.radioIndex;
  if (chosen < 0 || chosen > 2 || !(allowed & (1 << chosen)))
    return -1;
  // Field 2 with the box ticked gives 258.
  return chosen + (offered && gReferenceTicked ? 256 : 0);
}
