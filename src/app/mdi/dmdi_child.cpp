/*
 * Holds what the MDI child windows have in common: identity, layers, change state, tips and
 * message handling. CreateShown and CreateFromRecord prepare place and layer word before Create,
 * and SetupWindow applies a size left waiting. Respond tries its own table before the base class.
 * The handlers share state_, the flags, and layerWord_, with the layer bits in the low half and
 * the stacking rank in the high half. Main frame and main client are looked up at each use and
 * reached by messages, so either may be absent.
 */
#include "app/mdi/dmdi_child.h"

#include "app/mdi/child_place.h"
#include "app/mdi/child_query.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/controls/tooltip.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "platform/response_table.h"
#include "ui/shell/child_messages.h"

#include <chrono>

using namespace platform;

namespace {

// The window tips: pale yellow, quick to come, ten seconds long.
constexpr Colour kTipColour = MakeColour(255, 255, 235);
constexpr int kTipInitialMs = 200;
constexpr int kTipShownMs = 10000;

// Built at first use and shared by all windows, as are the clock and the forced tips below.
DMDIChild::RecentLists &Recent() {
  static DMDIChild::RecentLists lists;
  return lists;
}

std::function<int64_t()> &Clock() {
  static std::function<int64_t()> clock;
  return clock;
}

// A clock set through SetClock takes precedence; the steady clock otherwise used does not jump
// when the system time is changed.
int64_t NowMs() {
  if (Clock())
    return Clock()();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The time of the last forced tooltip per window; absent when none is pending.
struct ForcedTip {
  Handle window = 0;
  int64_t time = 0;
};
std::vector<ForcedTip> &ForcedTips() {
  static std::vector<ForcedTip> tips;
  return tips;
}

// A missing target answers 0, the same as "not taken"; OpenRecentFile relies on this to go on to
// the main client.
LResult SendTo(Window *target, std::uint32_t msg, WParam wParam, LParam lParam) {
  return target ? target->SendMessage(msg, wParam, lParam) : 0;
}

void PostTo(Window *target, std::uint32_t msg, WParam wParam, LParam lParam) {
  if (target)
    target->PostMessage(msg, wParam, lParam);
}

} // namespace

DMDIChild::DMDIChild(MdiClient *parent, std::string_view title, int32_t windowId,
                     Window *clientWindow)
    : MdiChild(parent, title), windowId_(windowId) {
  SetClientWindow(clientWindow);
}

DMDIChild::DMDIChild(MdiClient *parent, std::string_view title, int32_t *counter,
                     Window *clientWindow)
    : MdiChild(parent, title),
      windowId_(NewWindowIdIn(parent, counter ? *counter : FallbackWindowIdCounter())) {
  SetClientWindow(clientWindow);
}

// Draws ids until no open DMDIChild of this client holds the one drawn: with 5 and 6 held, a
// counter giving 5, 6, 7 yields 7. Without a client the first id is taken unchecked.
int32_t NewWindowIdIn(const MdiClient *client, int32_t &counter) {
  const int32_t first = NewWindowId(counter);
  if (!client)
    return first;
  const std::vector<MdiChild *> children = client->GetMdiChildren();
  auto held = [&](int32_t id) {
    for (MdiChild *c : children)
      if (auto *d = dynamic_cast<DMDIChild *>(c); d && d->GetWindowId() == id)
        return true;
    return false;
  };
  int32_t id = first;
  while (held(id)) {
    id = NewWindowId(counter);
    // The counter has come round, so the loop must end here even if every id is held.
    if (id == first)
      break;
  }
  return id;
}

DMDIChild::~DMDIChild() {
  // The virtual Destroy no longer reaches this class from the base destructors.
  if (Exists()) {
    // The object is already being destroyed, so Destroy must not lead to a second delete.
    SetDeleteOnDestroy(false);
    Destroy();
  }
  // A later window given the same handle value would otherwise inherit the waiting time.
  std::erase_if(ForcedTips(), [h = GetHandle()](const ForcedTip &t) { return t.window == h; });
}

void DMDIChild::SetClientWindow(Window *window) {
  // The client window may be made with this frame as its parent or before it, without one.
  if (window && window->GetParent() != this && !window->Exists())
    window->SetParent(this);
  MdiChild::SetClientWindow(window);
}

Window *DMDIChild::MainFrame() {
  Application *app = Application::Current();
  return app ? app->GetMainWindow() : nullptr;
}

// Null also when the main window is not an MDI frame.
Window *DMDIChild::MainClient() {
  auto *frame = dynamic_cast<MdiFrame *>(MainFrame());
  return frame ? frame->GetClient() : nullptr;
}

void DMDIChild::SetRecentLists(RecentLists lists) { Recent() = std::move(lists); }

void DMDIChild::SetClock(std::function<int64_t()> clock) { Clock() = std::move(clock); }

void DMDIChild::SetStateBits(uint32_t bits, bool on) {
  if (on)
    state_ |= bits;
  else
    state_ &= ~bits;
}

// Only a position with both coordinates non-negative is applied at once; otherwise the size waits
// in initialSize_ for SetupWindow. Layer index 2 sets bit value 4; -1, showing all layers, sets no
// bit.
bool DMDIChild::CreateShown(int width, int height, int layerIndex, std::optional<Point> position) {
  if (position && position->x >= 0 && position->y >= 0) {
    MoveWindow({position->x, position->y, position->x + width, position->y + height}, false);
    initialSize_.reset();
  } else {
    initialSize_ = Size{width, height};
  }
  if (layerIndex >= 0 && layerIndex < 9)
    layerWord_ |= 1u << layerIndex;
  return Create();
}

// The layer word is taken whole, stacking rank included. A record without WS_VISIBLE has to be
// marked hidden before Create.
bool DMDIChild::CreateFromRecord(const Rect &rect, uint32_t style, uint32_t layerWord) {
  MoveWindow(rect, false);
  initialSize_.reset();
  layerWord_ = layerWord;
  if (!(style & WS_VISIBLE))
    Show(SW_HIDE);
  return Create();
}

void DMDIChild::SetupWindow() {
  MdiChild::SetupWindow();
  if (initialSize_ && initialSize_->cx > 0 && initialSize_->cy > 0)
    SizeInsideClient(*this, initialSize_->cx, initialSize_->cy);
  // Cleared whether used or not, so the size is applied at most once.
  initialSize_.reset();
  DragAcceptFiles(*this, true);
}

// --- virtual operations -----------------------------------------------------------------------

void DMDIChild::OpenRecentFile(int commandId) {
  // Project entries concern the whole program: they are posted to the main client and the window's
  // own client is not asked.
  if (commandId >= kCmRecentProjectFirst && commandId <= kCmRecentProjectLast) {
    PostTo(MainClient(), WM_COMMAND, static_cast<WParam>(commandId), 0);
    return;
  }
  // Group and entry share one number: group 2 with offset 3 gives 2 * 256 + 3 = 515.
  const WParam wParam = static_cast<WParam>(MruGroup() * 256 + (commandId - kCmRecentFileFirst));
  const LParam set = reinterpret_cast<LParam>(Recent().set);
  // The client window has the first chance; an answer of 0 passes the same request on to the main
  // client.
  if (SendTo(GetClientWindow(), kMsgOpenRecent, wParam, set) == 0)
    SendTo(MainClient(), kMsgOpenRecent, wParam, set);
}

void DMDIChild::OpenRecentDir(int commandId) { OpenRecentFile(commandId); }

bool DMDIChild::NotifyShow(int showCommand) {
  Window *client = GetClientWindow();
  if (!client)
    return false;
  // The client window's own handler, not the command route.
  client->Respond({kMsgNotifyShow, static_cast<WParam>(showCommand), 0});
  return true;
}

// Positive codes mark the window modified, 0 clears that mark, and both return the value from
// before the call. Codes -2 to -5 ask or set the other flags; any other negative code just reads
// Modified.
bool DMDIChild::StateQuery(int code) {
  const bool modified = state_ & Modified;
  if (code > 0) {
    SetStateBits(Modified | Changed, true);
    // A new change makes the saved state stale, so CanClose asks the base class again.
    SetStateBits(Saved, false);
    return modified;
  }
  switch (code) {
  case 0:
    SetStateBits(Modified, false);
    return modified;
  case -2:
    return CanClose();
  case -3:
    return state_ & Changed;
  case -4:
    // Saving leaves Modified alone; code 0 clears that one.
    SetStateBits(Changed, false);
    SetStateBits(Saved | SavedOnce, true);
    return true;
  case -5:
    return state_ & Saved;
  default:
    return modified;
  }
}

void DMDIChild::GetSaveInfo(uint16_t *, int32_t *, int) {}

const char *DMDIChild::SaveData(xdfile &) { return nullptr; }

// The window kind, derived from the id, decides which notices matter. Grid and fit windows send
// the translated notice to themselves, plots and images to their client window. Other kinds ignore
// it.
void DMDIChild::DataSetNotice(ChildQuery &q) {
  // Code 9 carries its index move (first, end, number) also as the record at ptr.
  const LParam shift = reinterpret_cast<LParam>(q.ptr);
  switch (WindowKindOfId(windowId_)) {
  case WindowKind::DataGrid:
    if (q.code == kNoticeLayout) {
      SendMessage(kMsgGridNotice, 4, 0);
    } else if (q.code == kNoticeGrid && q.ptr) {
      // The answer 1001 means the window took the grid. With ptr null, the next grid window asked
      // with the same query fails the test above and is not offered it again.
      if (SendMessage(kMsgGridNotice, static_cast<WParam>(q.value),
                      reinterpret_cast<LParam>(q.ptr)) == 1001)
        q.ptr = nullptr;
    } else if (q.code == kNoticeIndexShift) {
      SendMessage(kMsgGridNotice, 3, shift);
    }
    break;
  case WindowKind::Fit:
    if (q.code == kNoticeIndexShift)
      SendMessage(kMsgDataSetNotice, 5, shift);
    break;
  case WindowKind::Plot:
  case WindowKind::Image:
    if (q.code == kNoticeIndexShift)
      SendTo(GetClientWindow(), kMsgDataSetNotice, 17, shift);
    break;
  default:
    break;
  }
}

// --- framework overrides ----------------------------------------------------------------------

bool DMDIChild::CanClose() {
  // A saved window may close without the base class being asked.
  if (StateQuery(-5))
    return true;
  return MdiChild::CanClose();
}

void DMDIChild::Destroy(int code) {
  if (Exists()) {
    // Layer bits go first and the rank stays: 0x00030005 becomes 0x00030000. Layer queries
    // arriving during the messages below no longer find the window in a numbered layer.
    layerWord_ &= 0xFFFF0000u;
    SendTo(MainFrame(), kMsgActiveChildId, static_cast<WParam>(windowId_), -1);
    SendTo(MainClient(), kMsgChildActivated, static_cast<WParam>(windowId_), 0);
    // Only a window that was saved at least once reports its end to the parent, while GetParent
    // can still be asked.
    if (state_ & SavedOnce)
      SendTo(GetParent(), kMsgStateAccess, 1, 1);
  }
  MdiChild::Destroy(code);
}

// While Hidden is set nothing but SW_HIDE gets through, so EvHideShow must clear the flag before
// showing. The client window is told before the visibility changes.
bool DMDIChild::ShowWindow(int command) {
  if (state_ & Hidden) {
    if (command != SW_HIDE)
      return false;
  }
  NotifyShow(command);
  return Show(command);
}

// --- layers -----------------------------------------------------------------------------------

int DMDIChild::CurrentLayer() const {
  // Stays -1 when nobody fills it in, which InLayer takes as "all layers".
  int32_t index = -1;
  SendTo(MainClient(), kMsgLayer, 0, reinterpret_cast<LParam>(&index));
  return index;
}

// A negative index matches any window, and Hidden overrides every layer. The limit of 16 keeps
// rank bits from being read as layers: word 0x00020005 is in index 0 and 2, while 17 is refused
// although that bit is set.
bool DMDIChild::InLayer(int layerIndex) const {
  return (layerIndex < 0 || (layerIndex < 16 && (layerWord_ & (1u << layerIndex)))) &&
         !(state_ & Hidden);
}

bool DMDIChild::IsVisibleInLayer() { return InLayer(CurrentLayer()); }

bool DMDIChild::ShowInLayer(int layerIndex) {
  if (state_ & Hidden)
    return false;
  const bool visible = InLayer(layerIndex);
  ShowWindow(visible ? SW_SHOW : SW_HIDE);
  return visible;
}

// --- status text, tooltip ---------------------------------------------------------------------

void DMDIChild::SetStatusText(const char *text) {
  // Null keeps the old text and just has it shown again.
  if (text)
    statusText_.Assign(text);
  // The message carries the buffer's address, not a copy, so the receiver reads the text as it
  // stands on delivery.
  PostTo(MainFrame(), kMsgStatusText, 1, reinterpret_cast<LParam>(statusText_.text));
}

// A forced tip holds off unforced calls for 500 ms. Forced at 1000, a call at 1499 is refused; one
// at 1500 drops the entry and goes on. True is returned only when a tip was activated.
bool DMDIChild::ShowTooltip(const char *text, int maxWidth, bool force) {
  auto &tips = ForcedTips();
  auto it = std::find_if(tips.begin(), tips.end(),
                         [h = GetHandle()](const ForcedTip &t) { return t.window == h; });
  const int64_t now = NowMs();
  if (force) {
    if (it == tips.end())
      it = tips.insert(tips.end(), ForcedTip{GetHandle(), now});
    it->time = now;
  } else if (it != tips.end()) {
    if (now - it->time < 500)
      return false;
    tips.erase(it);
  }
  Window *client = GetClientWindow();
  // Empty text takes the tip away. This stands after the time test, so an unforced empty call
  // cannot remove a fresh forced tip.
  if (!text || !*text) {
    if (tooltip_)
      tooltip_->Activate(false);
    return false;
  }
  if (!client || !client->Exists())
    return false;
  // The tip is bound to one client window handle and is built anew when that handle changes.
  if (!tooltip_ || tooltipOwner_ != client->GetHandle()) {
    tooltip_ = std::make_unique<ToolTip>(*client);
    tooltipOwner_ = client->GetHandle();
    if (!tooltip_->AddTool(*client, "")) {
      // Dropped again so that the next call retries from the start.
      tooltip_.reset();
      return false;
    }
    tooltip_->SetTipBkColor(kTipColour);
    tooltip_->SetDelayTime(TipDelay::Initial, kTipInitialMs);
    tooltip_->SetDelayTime(TipDelay::AutoPop, kTipShownMs);
  }
  if (maxWidth > 0)
    tooltip_->SetMaxTipWidth(maxWidth);
  tooltip_->UpdateTipText(*client, text);
  tooltip_->Activate(true);
  return true;
}

// A window without a group counts as group 0 here, which keeps the number built in OpenRecentFile
// from going negative.
int DMDIChild::MruGroup() const {
  const int g = MruGroupOfId(windowId_);
  return g < 0 ? 0 : g;
}

// --- messages ---------------------------------------------------------------------------------

std::optional<LResult> DMDIChild::Respond(const Message &m) {
  // One table serves all windows, built on the first message. Horizontal wheel messages are
  // answered with 0 there and so never reach the base class.
  static const ResponseTable<DMDIChild> table{
      OnCommand(kCmSelectWindow, &DMDIChild::EvSelectWindow),
      OnNotify(kCmSelectWindow, kCmCurrentWindow, &DMDIChild::EvSelectWindow),
      OnMessage(WM_MDIACTIVATE, &DMDIChild::EvMdiActivate),
      OnMessage(WM_SIZE, &DMDIChild::EvSizeOrMove),
      OnMessage(WM_MOVE, &DMDIChild::EvSizeOrMove),
      OnMessage(WM_MOUSEWHEEL, &DMDIChild::EvMouseWheel),
      ResponseEntry<DMDIChild>(ResponseKind::Message, WM_MOUSEHWHEEL, WM_MOUSEHWHEEL, 0,
                               [](DMDIChild &, const Message &) -> LResult { return 0; }),
      OnMessage(WM_DROPFILES, &DMDIChild::EvDropFiles),
      ResponseEntry<DMDIChild>(
          ResponseKind::Message, kMsgGetWindowId, kMsgGetWindowId, 0,
          [](DMDIChild &s, const Message &) -> LResult { return s.windowId_; }),
      OnMessage(kMsgHideShow, &DMDIChild::EvHideShow),
      OnMessage(kMsgStackRank, &DMDIChild::EvStackRank),
      OnMessage(kMsgLayer, &DMDIChild::EvLayer),
      OnMessage(kMsgStateAccess, &DMDIChild::EvStateAccess),
      OnMessage(kMsgDropTargetQuery, &DMDIChild::EvDropTargetQuery),
      OnCommandEnable(kCmExit, &DMDIChild::CeExit),
      OnCommandRange(kCmRecentFileFirst, kCmRecentFileLast, &DMDIChild::CmRecentFile),
      OnCommandRange(kCmRecentDirFirst, kCmRecentDirLast, &DMDIChild::CmRecentDir),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return MdiChild::Respond(m);
}

void DMDIChild::EvSelectWindow() {
  // Control id and window id travel together in wParam, so only the low 16 bits of the window id
  // arrive.
  SendTo(GetParent(), WM_COMMAND,
         MakeWParam(kCmCurrentWindow, static_cast<unsigned>(windowId_) & 0xFFFF),
         static_cast<LParam>(GetHandle()));
}

LResult DMDIChild::EvMdiActivate(const Message &m) {
  // lParam names the window being activated. The one losing activation gets the message too and
  // goes straight to the default processing.
  if (static_cast<Handle>(m.lParam) == GetHandle()) {
    PostTo(MainFrame(), kMsgActiveChildId, static_cast<WParam>(windowId_), 0);
    // Sent, not posted: the main client knows the active child before the focus moves below.
    SendTo(MainClient(), kMsgChildActivated, static_cast<WParam>(windowId_),
           reinterpret_cast<LParam>(this));
    if (Window *client = GetClientWindow(); client && client->Exists())
      client->SetFocus();
    else
      SetFocus();
    PostTo(MainFrame(), kMsgStatusText, 1, reinterpret_cast<LParam>(statusText_.text));
  }
  return DefaultProcessing(m);
}

// Place and size belong to what is saved, so moving or resizing sets Changed but not Modified.
LResult DMDIChild::EvSizeOrMove(const Message &m) {
  DefaultProcessing(m);
  SetStateBits(Changed, true);
  return 0;
}

// Ctrl with the wheel, but without Alt, resizes the window in proportion.
LResult DMDIChild::EvMouseWheel(WParam wParam, LParam) {
  const bool ctrl = LowWord(wParam) & MK_CONTROL;
  if (!ctrl || IsKeyDown(VK_MENU))
    return 0;
  const Rect r = GetWindowRect();
  const int h = r.Height();
  const int w = r.Width();
  if (h <= 0)
    return 0;
  // The cast restores the sign, so turning back shrinks the window.
  const int d = static_cast<int16_t>(HighWord(wParam));
  const int limit = h / 10;
  // One step is at most a tenth of the height. At 600 x 400 and d = 120 the limit is 40, giving
  // 660 x 440; d = -120 gives 540 x 360. Below a height of 10 the limit is 0 and the size stays.
  const int s = d > limit ? limit : (d < -limit ? -limit : d);
  SetWindowPos(HWND_TOP, 0, 0, w + w * s / h, h + s, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

LResult DMDIChild::EvDropFiles(const Message &m) {
  // No further drop is accepted on this frame while the client window works on the current one.
  DragAcceptFiles(*this, false);
  if (Window *client = GetClientWindow())
    client->SendMessage(m.msg, m.wParam, m.lParam);
  DragAcceptFiles(*this, true);
  return 0;
}

LResult DMDIChild::EvHideShow(WParam wParam, LParam lParam) {
  if (wParam != 0) {
    // NotifyShow and hiding come first, then the flag that blocks later attempts to show the
    // window.
    ShowWindow(SW_HIDE);
    SetStateBits(Hidden, true);
    return 0;
  }
  // -2 first adds the window to the current layer. Being negative, it then counts as "all layers"
  // in ShowInLayer, so the window appears in any case.
  if (lParam == -2) {
    const int current = CurrentLayer();
    if (current >= 0 && current < 16)
      layerWord_ |= 1u << current;
  }
  SetStateBits(Hidden, false);
  return ShowInLayer(static_cast<int>(lParam));
}

// A pointer in lParam asks for the rank; 0 sets it from wParam and keeps the layer bits: rank 3
// turns 0x00010004 into 0x00030004.
LResult DMDIChild::EvStackRank(WParam wParam, LParam lParam) {
  if (lParam != 0)
    *reinterpret_cast<int32_t *>(lParam) = GetStackRank();
  else
    layerWord_ = (layerWord_ & 0xFFFFu) | (static_cast<uint32_t>(wParam & 0xFFFF) << 16);
  return 0;
}

// The answer is 2 for a window in the layer and 1 for one outside it. Code 6 only asks, 7 shows or
// hides, 8 shows members without activating them and leaves the others alone.
LResult DMDIChild::EvLayer(WParam wParam, LParam lParam) {
  const int index = static_cast<int>(lParam);
  const bool in = InLayer(index);
  switch (wParam) {
  case 6:
    return in ? 2 : 1;
  case 7:
    return ShowInLayer(index) + 1;
  case 8:
    if (!in)
      return 1;
    ShowWindow(SW_SHOWNOACTIVATE);
    return 2;
  case 9:
    SetWindowPos(HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (in ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // SetWindowPos bypasses ShowWindow, so the client window has to be told here.
    NotifyShow(in ? SW_SHOW : SW_HIDE);
    return in ? 2 : 1;
  default:
    return 0;
  }
}

// A negative lParam reads, any other value sets or clears. wParam chooses the flag: 0 Modified, 1
// Changed, 2 Saved.
LResult DMDIChild::EvStateAccess(WParam wParam, LParam lParam) {
  if (lParam < 0) {
    switch (wParam) {
    case 0:
      return StateQuery(-1);
    case 1:
      return StateQuery(-3);
    case 2:
      return (state_ & Saved) != 0;
    default:
      return 0;
    }
  }
  switch (wParam) {
  case 0:
    // Setting passes 1, which also sets Changed and clears Saved; clearing passes 0 and touches
    // Modified alone.
    StateQuery(lParam != 0);
    break;
  case 1:
    SetStateBits(Changed, lParam != 0);
    break;
  case 2:
    SetStateBits(Saved, lParam != 0);
    if (lParam != 0) {
      SetStateBits(Changed, false);
      // Not undone when Saved is cleared later, since Destroy needs to know that the window was
      // ever saved.
      SetStateBits(SavedOnce, true);
    }
    break;
  default:
    break;
  }
  return 0;
}

LResult DMDIChild::EvDropTargetQuery(const Message &m) {
  Window *client = GetClientWindow();
  const LResult r = client ? client->SendMessage(m.msg, m.wParam, m.lParam) : 0;
  // 8 is the answer when there is no client window or it returns 0.
  return r ? r : 8;
}

void DMDIChild::CeExit(CommandEnabler &enabler) {
  enabler.Enable(true);
  // A window without a document type of its own still shows the projects' lists.
  if (Recent().fillMenu)
    Recent().fillMenu(MruGroupOfId(windowId_), enabler);
}
