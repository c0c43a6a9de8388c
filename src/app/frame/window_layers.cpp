/*
 * Sorts the MDI child windows into numbered layers and shows one layer at a time, with layer 0
 * standing for all windows. Membership is a bit mask kept in each window, so a window can be in
 * several layers or in none; this class holds the current layer, the layer names and the last
 * dialog choices. A command typically changes masks first, then brings the display in line, either
 * with ShowInLayer for a single window or with RestoreStackingOrder for the whole set, and finally
 * rebuilds the layer tabs in the main menu. Switching layers saves the stacking order before the
 * change and replays it afterwards. Windows are remembered by handle across dialogs and closing,
 * because they can disappear meanwhile.
 */
#include "app/frame/window_layers.h"

#include "app/frame/main_menu.h"
#include "app/mdi/dmdi_child.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "platform/command_enabler.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "platform/menu.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace platform;

namespace {

// The lowest nine bits, for layers 1 to 9; it has to grow with kLayerCount.
constexpr uint32_t kAllLayers = 511;
// Leaves one byte of each slot in the names block for the closing zero.
constexpr int kNameBytes = kLayerNameRoom - 1;

// Layer 1 is bit 0, so layer 3 gives 4. Layer 0 and numbers out of range give 0, which adds and
// removes nothing; MoveToLayer relies on that.
uint32_t Bit(int layer) { return layer >= 1 && layer <= kLayerCount ? 1u << (layer - 1) : 0; }

bool InMask(const DMDIChild &w, uint32_t mask) { return (w.GetLayerMask() & mask) != 0; }

// Callers pass results of ~, which have the high bits set; the cut keeps the 16 bits a window
// stores.
void SetMask(DMDIChild &w, uint32_t mask) { w.SetLayerMask(static_cast<uint16_t>(mask & 0xFFFF)); }

} // namespace

WindowLayers::WindowLayers(MdiClient &client) : client_(client) {}

// Only records the number and falls back to 0 when it is out of range. No window is shown or
// hidden; ShowLayer does that.
void WindowLayers::SetCurrent(int layer) {
  current_ = layer >= 0 && layer <= kLayerCount ? layer : 0;
}

// --- names ------------------------------------------------------------------------------------

const std::string &WindowLayers::Name(int layer) const {
  // A static string, so the returned reference stays valid for layer 0 and numbers out of range as
  // well.
  static const std::string none;
  return layer >= 1 && layer <= kLayerCount ? names_[static_cast<std::size_t>(layer - 1)] : none;
}

void WindowLayers::SetName(int layer, const std::string &name) {
  if (layer < 1 || layer > kLayerCount)
    return;
  // The name ends at its first zero byte and is then held to kNameBytes. NamesBlock copies names
  // without a check of its own and depends on this limit.
  std::string cut = name.substr(0, std::min(name.find('\0'), name.size()));
  CutUtf8(cut, kNameBytes);
  names_[static_cast<std::size_t>(layer - 1)] = cut;
}

// For layer 3 the names "", "3" and "&3" count as default. The last one is what TabName stores by
// itself, so showing a tab does not make a name look changed.
bool WindowLayers::IsDefaultName(int layer) const {
  const std::string &n = Name(layer);
  const std::string digit = std::to_string(layer);
  return n.empty() || n == digit || n == "&" + digit;
}

bool WindowLayers::NamesChanged() const {
  for (int n = 1; n <= kLayerCount; ++n)
    if (!IsDefaultName(n))
      return true;
  return false;
}

// One slot of kLayerNameRoom bytes per layer, filled up with zeros. Since a name is shorter than
// its slot, each ends with at least one zero.
std::vector<uint8_t> WindowLayers::NamesBlock() const {
  std::vector<uint8_t> block(kLayerCount * kLayerNameRoom, 0);
  for (int n = 0; n < kLayerCount; ++n)
    std::memcpy(block.data() + n * kLayerNameRoom, names_[static_cast<std::size_t>(n)].data(),
                names_[static_cast<std::size_t>(n)].size());
  return block;
}

// A null block clears all names, and a block that is too short clears those of the layers beyond
// its end. A slot cut off by the end is read as far as it goes.
void WindowLayers::SetNamesBlock(const uint8_t *block, std::size_t size) {
  for (int n = 0; n < kLayerCount; ++n) {
    const std::size_t at = static_cast<std::size_t>(n) * kLayerNameRoom;
    if (!block || at >= size) {
      names_[static_cast<std::size_t>(n)].clear();
      continue;
    }
    const std::size_t room = std::min<std::size_t>(kLayerNameRoom, size - at);
    const char *slot = reinterpret_cast<const char *>(block + at);
    // strnlen stops at the slot's end, so a missing closing zero does no harm. The conversion
    // comes before SetName because it can lengthen the text, and SetName then cuts the result.
    SetName(n + 1, ToUtf8(std::string(slot, strnlen(slot, room))));
  }
}

// The windows keep their masks and stay as they are shown; only the current number and the names
// go back.
void WindowLayers::Reset() {
  current_ = 0;
  for (std::string &n : names_)
    n.clear();
}

// Fills an empty name with its default and keeps it, which is why the method is not const. The
// layer must lie between 1 and kLayerCount, as it is used as an index unchecked.
std::string WindowLayers::TabName(int layer) {
  std::string &n = names_[static_cast<std::size_t>(layer - 1)];
  if (n.empty())
    n = "&" + std::to_string(layer);
  return n;
}

// Puts a layer's own name into a menu text and keeps the leading number and the shortcut. With
// layer 3 named "Plots", "&3: Ebene\tF3" is cut to "&3:" and "\tF3" and becomes "&3: Plots\tF3".
// Texts that do not start with a digit or an ampersand come back unchanged, as do those of layers
// with a default name.
std::string WindowLayers::LayerItemText(int layer, const std::string &text) const {
  if (layer < 1 || layer > kLayerCount || IsDefaultName(layer))
    return text;
  std::string head = text.substr(0, 79);
  if (head.empty() || !(std::isdigit(static_cast<unsigned char>(head[0])) || head[0] == '&'))
    return text;
  const std::size_t tab = text.find('\t');
  std::string first = tab == std::string::npos ? text : text.substr(0, tab);
  const std::string tail = tab == std::string::npos ? std::string() : text.substr(tab, 80);
  first = first.substr(0, std::min(first.find(' '), first.size()));
  // The name without its own leading digit, then without the lone ampersands.
  std::string name = Name(layer);
  const std::string digit = std::to_string(layer);
  if (name.rfind("&" + digit, 0) == 0)
    name.erase(0, 2);
  else if (name.rfind(digit, 0) == 0)
    name.erase(0, 1);
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (name[i] != '&' || (i + 1 < name.size() && name[i + 1] == '&'))
      shown += name[i];
  return first + " " + shown + tail;
}

// --- windows ----------------------------------------------------------------------------------

std::vector<DMDIChild *> WindowLayers::Windows() const {
  // Children of other classes are left out, so they are never part of a layer. The pointers hold
  // only as long as the windows live.
  std::vector<DMDIChild *> list;
  for (MdiChild *c : client_.GetMdiChildren())
    if (auto *d = dynamic_cast<DMDIChild *>(c))
      list.push_back(d);
  return list;
}

DMDIChild *WindowLayers::ActiveDMDI() const {
  return dynamic_cast<DMDIChild *>(client_.GetActiveChild());
}

MdiFrame *WindowLayers::Frame() const { return dynamic_cast<MdiFrame *>(client_.GetParent()); }

// The parent for dialogs: the frame, or the client itself when its parent is not an MdiFrame.
Window *WindowLayers::Owner() const {
  if (MdiFrame *frame = Frame())
    return frame;
  return &client_;
}

// Call this after a change that can hide windows. If the active one is now hidden, activation
// passes to the placeholder, or to no window when no placeholder callback is set.
void WindowLayers::EnsureActiveVisible() {
  DMDIChild *active = ActiveDMDI();
  if (!active || active->IsVisible())
    return;
  if (activatePlaceholder)
    activatePlaceholder();
  else
    client_.ActivateChild(nullptr);
}

void WindowLayers::Changed() {
  if (layerChanged)
    layerChanged();
}

uint32_t WindowLayers::OccupiedLayers() const {
  uint32_t mask = 0;
  for (DMDIChild *w : Windows())
    mask |= w->GetLayerMask();
  return mask;
}

// False means nothing changed: layer 0 has no bit to set, or the window is in the layer already.
// The menu is not rebuilt here.
bool WindowLayers::AddToCurrentLayer(DMDIChild &child) {
  if (current_ == 0 || InMask(child, Bit(current_)))
    return false;
  SetMask(child, child.GetLayerMask() | Bit(current_));
  child.ShowInLayer(CurrentIndex());
  return true;
}

bool WindowLayers::RemoveFromCurrentLayer(DMDIChild &child) {
  if (current_ == 0 || !InMask(child, Bit(current_)))
    return false;
  SetMask(child, child.GetLayerMask() & ~Bit(current_));
  child.ShowInLayer(CurrentIndex());
  // Unlike adding, removing can hide the active window.
  EnsureActiveVisible();
  return true;
}

// --- menu -------------------------------------------------------------------------------------

void WindowLayers::UpdateLayerMenu(MdiChild *activeChild, bool notifyFrame) {
  const uint32_t occupied = OccupiedLayers();
  MdiFrame *frame = Frame();
  if (!frame)
    return;
  // The menu is built anew on each call, so tabs from the previous call need no removal.
  MenuDescr descr = BuildMainMenu();
  Menu &bar = descr.GetMenu();
  int appended = 0;
  // Starts at -1 and not 0, because 0 is a valid current layer and would give the first tab the
  // wrong mark.
  int previous = -1; // the layer of the item appended last
  for (int n = 1; n <= kLayerCount; ++n) {
    // A layer without windows gets a tab only while it is the current one.
    if (n != current_ && !(occupied & Bit(n)))
      continue;
    // The marks draw the edges of the tabs, and the one after the current tab closes it. With
    // layer 2 current and 1, 2 and 4 to show, the prefixes are "l", "ll>-" and "-<ll", and the tab
    // for all windows starts with a plain "l".
    const char *mark = n == current_ ? "ll>-   " : previous == current_ ? "-<ll   " : "l   ";
    bar.AppendItem(0, CM_LAYER_SHOW + n, mark + TabName(n));
    previous = n;
    ++appended;
  }
  if (appended) {
    const char *all = current_ == 0          ? "ll>-   &0: Alle   -<ll"
                      : previous == current_ ? "-<ll   &0: Alle   l"
                                             : "l   &0: Alle   l";
    bar.AppendItem(0, CM_LAYER_SHOW, all);
    ++appended;
  }
  // The tabs are counted into the help group, so that the group counts still add up to the items
  // in the bar when a child's menu is merged.
  descr.SetGroupCount(MenuDescr::HelpGroup, descr.GetGroupCount(MenuDescr::HelpGroup) + appended);
  InsertProjectPopup(bar);
  frame->SetMenuDescr(descr);
  // Merging follows SetMenuDescr, since it works on the menu the frame has just been given. Only
  // without an active child, and if asked for, is the toolbar message posted.
  if (activeChild && activeChild->GetMenuDescr())
    frame->MergeMenu(*activeChild->GetMenuDescr());
  else if (!activeChild && notifyFrame)
    frame->PostMessage(WM_TOOLBAR_GROUP, 0, -1);
}

// --- stacking ---------------------------------------------------------------------------------

std::vector<StackEntry> WindowLayers::SaveStackingOrder() {
  std::vector<StackEntry> list;
  for (DMDIChild *w : Windows())
    list.push_back({w->GetHandle(), w, w->GetStackRank()});
  const int zeros = static_cast<int>(
      std::count_if(list.begin(), list.end(), [](const StackEntry &e) { return e.rank == 0; }));
  // Rank 0 marks a window not ranked yet. Such windows go on top and the others move down: ranks
  // 0, 2, 1, 0 become 1, 4, 3, 2.
  if (zeros > 0) {
    int next = 1;
    for (StackEntry &e : list)
      e.rank = e.rank == 0 ? next++ : e.rank + zeros;
    const int highest = std::max_element(list.begin(), list.end(), [](auto &a, auto &b) {
                          return a.rank < b.rank;
                        })->rank;
    // Gaps are closed once the highest rank exceeds the number of windows: 1 and 6 for two windows
    // become 1 and 2.
    if (highest > static_cast<int>(list.size())) {
      std::vector<StackEntry *> order;
      for (StackEntry &e : list)
        order.push_back(&e);
      std::stable_sort(order.begin(), order.end(),
                       [](const StackEntry *a, const StackEntry *b) { return a->rank < b->rank; });
      for (std::size_t i = 0; i < order.size(); ++i)
        order[i]->rank = static_cast<int>(i) + 1;
    }
  }
  // The layer's windows from the top down take the layer's ranks in ascending order.
  std::vector<StackEntry *> shown;
  // The outer loop follows the screen from the top down, so the collected entries are in that
  // order.
  for (MdiChild *c : client_.GetChildrenInZOrder())
    for (StackEntry &e : list)
      if (e.window == c && (current_ == 0 || InMask(*e.window, Bit(current_))))
        shown.push_back(&e);
  std::vector<int> ranks;
  for (StackEntry *e : shown)
    ranks.push_back(e->rank);
  std::sort(ranks.begin(), ranks.end());
  // If the layer's windows hold ranks 4 and 1 from the top down, they now get 1 and 4. Windows
  // outside the layer keep their places between them.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    shown[i]->rank = ranks[i];
    shown[i]->window->SendMessage(kMsgStackRank, static_cast<WParam>(ranks[i]), 0);
  }
  return list;
}

// Shows or hides each window for the current layer and rebuilds the order. With a null argument it
// uses the ranks stored in the windows; a given list is copied and stays unchanged.
void WindowLayers::RestoreStackingOrder(std::vector<StackEntry> *given) {
  std::vector<StackEntry> collected;
  if (!given) {
    for (DMDIChild *w : Windows())
      collected.push_back({w->GetHandle(), w, w->GetStackRank()});
    given = &collected;
  }
  std::vector<StackEntry> pending = *given;
  Handle shown = 0;
  while (!pending.empty()) {
    // The highest rank, the lowest window, goes first, so that the top window is handled last and
    // ends up above the others.
    auto top = pending.begin();
    for (auto it = pending.begin(); it != pending.end(); ++it)
      if (it->rank > top->rank)
        top = it;
    const StackEntry e = *top;
    pending.erase(top);
    Window *w = Window::FromHandle(e.handle);
    // Messages sent in this loop can close windows. The handle must still lead to the same object,
    // as a handle may be given out again.
    if (!w || w != e.window)
      continue; // gone meanwhile
    // The last window to answer 2 is the one with the lowest rank, and it is activated after the
    // loop.
    if (w->SendMessage(kMsgLayer, 9, static_cast<LParam>(CurrentIndex())) == 2)
      shown = e.handle;
  }
  if (shown)
    client_.SendMessage(WM_MDIACTIVATE, shown, 0);
  EnsureActiveVisible();
  // Asked for only now, since the lines above may have changed the active window.
  MdiChild *active = client_.GetActiveChild();
  UpdateLayerMenu(active, true);
  if (auto *d = dynamic_cast<DMDIChild *>(active); d && d->IsVisibleInLayer())
    d->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

// --- commands ---------------------------------------------------------------------------------

void WindowLayers::ShowLayer(int layer) {
  if (layer < 0 || layer > kLayerCount)
    return;
  if (layer != current_) {
    // The order is saved under the old layer number and restored under the new one; swapping these
    // lines would rank the wrong windows. The callback runs even if the layer stays the same.
    std::vector<StackEntry> list = SaveStackingOrder();
    current_ = layer;
    RestoreStackingOrder(&list);
  }
  Changed();
}

void WindowLayers::MoveToLayer(int command) {
  MdiChild *activeChild = client_.GetActiveChild();
  if (!activeChild)
    return;
  if (auto *active = dynamic_cast<DMDIChild *>(activeChild)) {
    // A command whose distance from CM_LAYER_MOVE is no layer number gives no bit, so the window
    // just leaves the current layer. In layer 0 there is nothing to leave, and the window only
    // gains the target.
    SetMask(*active, active->GetLayerMask() | Bit(command - CM_LAYER_MOVE));
    if (current_ != 0) {
      SetMask(*active, active->GetLayerMask() & ~Bit(current_));
      active->ShowInLayer(CurrentIndex());
      if (client_.GetActiveChild() == active && !active->IsVisible())
        EnsureActiveVisible();
    }
  }
  UpdateLayerMenu(client_.GetActiveChild(), true);
}

void WindowLayers::DuplicateToLayer() {
  DMDIChild *active = ActiveDMDI();
  if (!active)
    return;
  const Handle handle = active->GetHandle();
  // The suggestion steps past the current layer and wraps round: with nine layers, 9 leads to 1.
  if (duplicateTarget_ == current_)
    duplicateTarget_ = duplicateTarget_ % kLayerCount + 1;
  int32_t target = duplicateTarget_;
  for (;;) {
    IntInputDialog dialog(Owner(), "Aktives Fenster in eine andere Ebene duplizieren",
                          "In welcher Ebene soll das aktive Fenster zusätzlich angezeigt werden?",
                          target, 1, kLayerCount);
    if (dialog.RunModal() != IDOK)
      return;
    if (target != current_)
      break;
    ErrorBox(Owner(), "Bitte eine andere als die aktive Ebene auswählen!");
  }
  duplicateTarget_ = target;
  DMDIChild *now = ActiveDMDI();
  // The active window can change while the dialog is open; the mask is altered only if it is still
  // the same one.
  if (!now || now->GetHandle() != handle)
    return;
  // The target differs from the current layer, so the window's display does not change and only
  // the menu needs an update.
  SetMask(*now, now->GetLayerMask() | Bit(target));
  UpdateLayerMenu(now, false);
}

void WindowLayers::ClearLayer(int command) {
  // These starting values serve CM_LAYER_CLEAR_ALL: no single layer, and the bits of all of them.
  // The two branches below narrow them down.
  int layer = 0;
  uint32_t mask = kAllLayers;
  if (command == CM_LAYER_CLEAR) {
    if (current_ == 0) {
      ErrorBox(Owner(), "Aus Ebene 0 können Fenster nicht entfernt werden, Ebene 0 zeigt immer "
                        "alle Fenster!");
      return;
    }
    layer = current_;
    mask = Bit(layer);
  } else if (command > CM_LAYER_CLEAR && command < CM_LAYER_CLEAR_ALL) {
    layer = command - CM_LAYER_CLEAR;
    mask = Bit(layer);
  }
  for (DMDIChild *w : Windows())
    SetMask(*w, w->GetLayerMask() & ~mask);
  // The windows are gone through again only if the layer on display has lost members. Layer 0
  // shows all windows whatever their masks, so there the menu is enough.
  if ((layer != 0 && layer == current_) || (layer == 0 && current_ != 0))
    RestoreStackingOrder(nullptr);
  else
    UpdateLayerMenu(client_.GetActiveChild(), true);
}

void WindowLayers::DuplicateOrReduceLayer() {
  // The first suggestion is the layer after the current one: 1 from layer 0, 4 from layer 3.
  if (dupReduceTarget_ == 0)
    dupReduceTarget_ = current_ % kLayerCount + 1;
  int32_t target = dupReduceTarget_;
  InputInfo info;
  info.Init("Aktuelle Ebene duplizieren oder reduzieren",
            "Zielebene:     (Aktuelle Ebene,\n um doppelte Fenster auszublenden)", 0,
            "Nur Fenster duplizieren, die in keiner weiteren Ebene erscheinen",
            dupReduceExclusive_ ? kInputChecked : 0);
  IntInputDialog dialog(Owner(), info, target, 1, kLayerCount);
  if (dialog.RunModal() != IDOK)
    return;
  dupReduceTarget_ = target;
  dupReduceExclusive_ = (info.flags & kInputChecked) != 0;
  const uint32_t here = Bit(current_);
  const uint32_t to = Bit(target);
  for (DMDIChild *w : Windows()) {
    const uint32_t mask = w->GetLayerMask();
    const bool inCurrent = current_ == 0 || (mask & here);
    // In layer 0 the bit here is 0, so others is the whole mask, and the exclusive choice then
    // means windows that are in no layer at all.
    const uint32_t others = mask & ~here;
    if (target == current_) {
      // Reducing: with layer 2 current, a window in layers 2 and 3 stays in 3 alone, while one
      // that is only in 2 remains. Without the check mark nothing is changed.
      if (dupReduceExclusive_ && (mask & here) && others)
        SetMask(*w, mask & ~here);
    } else if (!dupReduceExclusive_) {
      if (inCurrent)
        SetMask(*w, mask | to);
    } else if (inCurrent && others == 0) {
      SetMask(*w, mask | to);
    }
  }
  // Only reducing takes windows off the display; duplicating affects another layer.
  if (target == current_)
    RestoreStackingOrder(nullptr);
  else
    UpdateLayerMenu(client_.GetActiveChild(), true);
}

void WindowLayers::ChooseWindowsForLayer(int layer, bool add) {
  if (layer == 0) {
    ErrorBox(Owner(), "Bitte zuerst eine Ebene auswählen!");
    return;
  }
  std::vector<Handle> candidates;
  std::string lines;
  int activePos = -1;
  const DMDIChild *active = ActiveDMDI();
  for (DMDIChild *w : Windows()) {
    // Adding offers the hidden windows and removing the visible ones.
    if (!w->Exists() || !w->IsEnabled() || w->IsVisible() == add)
      continue;
    if (w == active)
      activePos = static_cast<int>(candidates.size());
    // Handles and captions grow together, so a position in the list box is also the index into
    // candidates.
    candidates.push_back(w->GetHandle());
    std::string caption = w->GetCaption();
    CutUtf8(caption, 254);
    lines += caption;
    lines.push_back('\0');
  }
  if (candidates.empty())
    return;
  // Each caption ends with a zero byte, and this further one ends the list.
  lines.push_back('\0');
  const std::string title =
      (add ? "Ein oder mehrere Fenster für Ebene " : "Ein oder mehrere Fenster aus Ebene ") +
      std::to_string(layer) + (add ? " auswählen" : " entfernen");
  StringListGenerator generator(0, activePos, '\0', lines.c_str());
  IndexList chosen;
  ListSelDialog dialog(Owner(), chosen, generator, title.c_str(), nullptr, 0, 0);
  if (dialog.RunModal() != IDOK)
    return;
  for (uint64_t i = 0; i < chosen.count; ++i) {
    const int32_t at = chosen.At(i);
    if (at < 0 || at >= static_cast<int32_t>(candidates.size()))
      continue;
    auto *w =
        dynamic_cast<DMDIChild *>(Window::FromHandle(candidates[static_cast<std::size_t>(at)]));
    if (!w)
      continue; // closed meanwhile
    SetMask(*w, add ? w->GetLayerMask() | Bit(layer) : w->GetLayerMask() & ~Bit(layer));
    w->ShowInLayer(CurrentIndex());
  }
  // Adding hides nothing, so the active window needs a check only after removing.
  if (!add)
    EnsureActiveVisible();
  UpdateLayerMenu(client_.GetActiveChild(), true);
}

void WindowLayers::RenameLayer() {
  if (current_ == 0)
    return;
  NewStr name(Name(current_).c_str());
  TxtInputDialog dialog(
      Owner(), "Aktive Ebene umbennen:", "Ebenenname (max. 31 Zeichen, '&&' für Kürzel):", name);
  if (dialog.RunModal() != IDOK)
    return;
  // An emptied name is allowed: the rebuild of the menu then fills in the default through TabName.
  SetName(current_, name.text ? name.text : "");
  UpdateLayerMenu(client_.GetActiveChild(), true);
}

bool WindowLayers::CloseChildren() {
  const uint32_t mask = current_ == 0 ? 0xFFFFFFFFu : Bit(current_);
  auto inLayer = [&](DMDIChild *w) { return current_ == 0 || InMask(*w, mask); };
  // All windows are asked before the first is closed, so a single refusal leaves every one open.
  // In layer 0 windows without any layer bit are included.
  for (DMDIChild *w : Windows())
    if (inLayer(w) && !w->CanClose())
      return false;
  std::vector<Handle> doomed;
  for (DMDIChild *w : Windows())
    if (inLayer(w))
      doomed.push_back(w->GetHandle());
  // Closing one window may take others with it, so each handle is looked up again first.
  for (Handle h : doomed)
    if (Window *w = Window::FromHandle(h))
      w->Destroy();
  return true;
}

// True tells that the id was a layer command, not that something changed: a cancelled dialog also
// counts.
bool WindowLayers::RunCommand(int id) {
  if (id >= CM_LAYER_SHOW && id <= CM_LAYER_SHOW + kLayerCount)
    ShowLayer(id - CM_LAYER_SHOW);
  else if (id >= CM_LAYER_REMOVE && id <= CM_LAYER_MOVE + kLayerCount)
    MoveToLayer(id);
  else if (id >= CM_LAYER_CLEAR && id <= CM_LAYER_CLEAR_ALL)
    ClearLayer(id);
  else if (id == CM_LAYER_DUP_REDUCE)
    DuplicateOrReduceLayer();
  else if (id == CM_LAYER_CHOOSE_ADD || id == CM_LAYER_CHOOSE_REMOVE)
    ChooseWindowsForLayer(current_, id == CM_LAYER_CHOOSE_ADD);
  else if (id == CM_LAYER_DUPLICATE)
    DuplicateToLayer();
  else if (id == CM_LAYER_RENAME)
    RenameLayer();
  else
    return false;
  return true;
}

bool WindowLayers::EnableCommand(CommandEnabler &ce) {
  const int id = ce.GetId();
  auto adaptText = [&](int layer) {
    if (Menu *menu = ce.GetMenu())
      if (menu->FindPosition(id) >= 0) {
        const std::string text = menu->GetText(id, MF_BYCOMMAND);
        const std::string adapted = LayerItemText(layer, text);
        // An adapted text comes out the same when adapted again, so repeated calls do not set the
        // item each time.
        if (adapted != text)
          ce.SetText(adapted);
      }
  };
  if (id >= CM_LAYER_SHOW && id <= CM_LAYER_SHOW + kLayerCount) {
    adaptText(id - CM_LAYER_SHOW);
    ce.SetCheck(id - CM_LAYER_SHOW == current_ ? BST_CHECKED : BST_UNCHECKED);
  } else if (id > CM_LAYER_MOVE && id <= CM_LAYER_MOVE + kLayerCount) {
    adaptText(id - CM_LAYER_MOVE);
  } else if (id > CM_LAYER_CLEAR && id < CM_LAYER_CLEAR_ALL) {
    adaptText(id - CM_LAYER_CLEAR);
  } else if (id == CM_LAYER_CHOOSE_ADD || id == CM_LAYER_CHOOSE_REMOVE || id == CM_LAYER_RENAME) {
    // These commands need a real layer; layer 0 has neither a name nor a bit of its own.
    ce.Enable(current_ != 0);
  } else if (id == CM_LAYER_REMOVE || id == CM_LAYER_CLEAR || id == CM_LAYER_CLEAR_ALL ||
             id == CM_LAYER_DUP_REDUCE || id == CM_LAYER_DUPLICATE) {
    // Clearing stays enabled in layer 0 too, where ClearLayer answers with a message of its own.
    ce.Enable(true);
  } else {
    return false;
  }
  return true;
}
