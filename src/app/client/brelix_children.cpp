// The client's questions to its windows and its notices to them: one visitor walks the
// children with a ChildQuery; lookups, broadcasts and the refresh of views build on it.

#include "app/client/brelix.h"

#include "app/frame/window_layers.h"
#include "app/mdi/dmdi_child.h"
#include "datasets/model/dset_iterators.h"
#include "platform/application.h"
#include "platform/mdi_child.h"
#include "platform/mdi_frame.h"
#include "ui/colour/choose_color_box.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/client_request.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

// Taken as a special case by KindMatches, so a window passes even if its id yields no kind bit.
constexpr int32_t kAllKinds = -1;
constexpr int kMoveAwayPlace = 22222;

// A kinds value of 0 matches no window, unlike a layers value of 0 in InLayers, which lets every
// window through.
bool KindMatches(int32_t kinds, const DMDIChild &w) {
  return kinds == kAllKinds || (static_cast<uint32_t>(kinds) & WindowKindMask(w.GetWindowId()));
}

bool InLayers(int32_t layers, const DMDIChild &w) {
  return layers == 0 || (static_cast<uint32_t>(layers) & w.GetLayerMask());
}

bool IsPlotId(int32_t id) { return WindowKindOfId(id) == WindowKind::Plot; }

// A null target yields 0, so callers can pass GetClientWindow() without checking it first.
LResult SendTo(Window *target, std::uint32_t msg, WParam wParam, LParam lParam) {
  return target ? target->SendMessage(msg, wParam, lParam) : 0;
}

// The placeholder child: hidden, disabled, no caption and no frame of its own.
class MDIDummy : public MdiChild {
public:
  explicit MDIDummy(MdiClient *client) : MdiChild(client, "") { MoveWindow({0, 0, 40, 30}, false); }
  std::optional<LResult> Respond(const Message &m) override {
    // Answering the frame paint here keeps the base class from drawing a border; every other
    // message goes on to it.
    if (m.msg == WM_NCPAINT)
      return 0;
    return MdiChild::Respond(m);
  }
};

// A data set's mark for the views.
bool Marked(const BrelixData &set) { return set.flags & DsChanged; }

} // namespace

// --- the visitor ------------------------------------------------------------------------------

void Brelix::ForEachChild(const std::function<void(DMDIChild &)> &visit) {
  // Handles, not pointers: a visit may destroy any window, and a gone one is skipped.
  std::vector<Handle> order;
  for (MdiChild *child : GetMdiChildren())
    order.push_back(child->GetHandle());
  // Windows that are not a DMDIChild, such as the placeholder, fail the cast and are passed over.
  // Windows opened during the walk are not visited, because the list was filled beforehand.
  for (Handle h : order)
    if (auto *w = dynamic_cast<DMDIChild *>(Window::FromHandle(h)))
      visit(*w);
}

// The code selects one branch, and the meaning of value, arg, result and ptr changes with it: they
// carry the question in and the answer out. The walk never stops early, so a branch that wants the
// first hit must test for an earlier one itself. The caller's own q is returned, so the answer can
// be read in the same expression.
ChildQuery &Brelix::QueryChildren(ChildQuery &q) {
  ForEachChild([this, &q](DMDIChild &w) {
    const int32_t id = w.GetWindowId();
    const uint16_t mask = w.GetLayerMask();
    switch (q.code) {
    case kQueryFindById:
      if (q.value == id)
        q.ptr = &w;
      break;
    case kQueryNthOfKinds:
      // A positive arg counts matching windows down: with arg 2 the first makes it 1, the second
      // 0, and the third becomes the result. Once a result is set, later windows are ignored.
      if (q.result || !w.Exists() || !KindMatches(q.value, w))
        break;
      if (q.arg > 0) {
        --q.arg;
      } else if (q.arg == -1000) {
        // For -1000 the matching window must hold the focus itself or through its client window;
        // focus in a control deeper down does not count.
        Window *focus = Window::GetFocus();
        if (focus && (focus == &w || focus == w.GetClientWindow()))
          q.result = &w;
      } else {
        q.result = &w;
      }
      break;
    case kQueryMatchStacking:
    case kQuerySetRanks:
      // Only the matching query filters by kind; setting ranks reaches every listed window that
      // exists.
      if (!q.ptr || !w.Exists() || (q.code == kQueryMatchStacking && !KindMatches(q.value, w)))
        break;
      for (StackEntry &e : *static_cast<std::vector<StackEntry> *>(q.ptr))
        if (e.handle == w.GetHandle()) {
          // Entries are matched by handle and their pointer is filled in afresh, so the list may
          // hold outdated pointers beforehand.
          e.window = &w;
          if (q.code == kQuerySetRanks)
            w.SendMessage(kMsgStackRank, static_cast<WParam>(e.rank & 0xFFFF), 0);
        }
      break;
    case kQueryFindByCaption:
      // The low 24 bits of value are the kinds and the top byte is the caption mode. The shift of
      // a negative value drags the sign along, and the final mask removes it again.
      if (!q.result && KindMatches(q.value & 0xFFFFFF, w) &&
          CaptionMatches(w.GetCaption().c_str(), static_cast<const char *>(q.ptr),
                         (q.value >> 24) & 0xFF))
        q.result = &w;
      break;
    case kQueryCountPlots:
      // The pointer is that of the last plot seen, so it identifies a unique plot only when the
      // count ends at 1.
      if (IsPlotId(id)) {
        q.ptr = &w;
        ++q.value;
      }
      break;
    case kQueryListWindows:
      // The count goes up with or without a list in result, so a null list turns this into a pure
      // count.
      if (KindMatches(q.arg, w) && id != q.arg2) {
        ++q.value;
        if (q.result)
          static_cast<IdxSel *>(q.result)->AddItem(w.GetCaption(), id);
      }
      break;
    case kQueryCloseCheck:
      // The caller starts value at 1. The first window that answers 0 turns it off, and the
      // windows after it are no longer asked.
      if (q.value && KindMatches(q.arg, w))
        q.value = w.StateQuery(-2);
      break;
    case kQueryAnyChanged:
      // The reverse of the close check: value starts at 0 and the first nonzero answer ends the
      // asking.
      if (!q.value && KindMatches(q.arg, w))
        q.value = w.StateQuery(-3);
      break;
    case kQuerySetChanged:
      if (KindMatches(q.arg, w))
        w.SendMessage(kMsgStateAccess, 1, q.value != 0);
      break;
    case kQueryMarkSaved:
      if (KindMatches(q.arg, w))
        w.StateQuery(-4);
      break;
    case kQueryMarkLoaded:
      if (KindMatches(q.arg, w)) {
        w.StateQuery(-4); // Changed off, Saved and SavedOnce on
        w.StateQuery(0);
      }
      break;
    case kQueryOccupiedLayers:
      q.value |= mask;
      break;
    case kQuerySetLayerBits:
      // A nonzero arg adds the bits in value and a zero arg takes them away.
      w.SetLayerMask(q.arg ? static_cast<uint16_t>(mask | q.value)
                           : static_cast<uint16_t>(mask & ~q.value));
      break;
    case kQueryDuplicateLayer:
      // Windows in one of the arg layers also join the value layers: mask 0x1 with arg 0x1 and
      // value 0x4 becomes 0x5. With arg 0 every window joins.
      if (q.arg == 0 || (mask & q.arg))
        w.SetLayerMask(static_cast<uint16_t>(mask | q.value));
      break;
    case kQueryDuplicateExclusive:
      // The window may have no layer outside arg: mask 0x3 with arg 0x1 leaves 0x2 over and is not
      // changed. With arg 0 only windows without a layer pass.
      if ((q.arg == 0 || (mask & q.arg)) && (mask & ~q.arg & 0xFFFF) == 0)
        w.SetLayerMask(static_cast<uint16_t>(mask | q.value));
      break;
    case kQueryReduceLayer:
      // The value bits go only from windows that are also in an arg layer: mask 0x5, value 0x4 and
      // arg 0x1 leave 0x1. If value and arg do not overlap, no window loses its last layer here.
      if ((mask & q.value) && (mask & q.arg))
        w.SetLayerMask(static_cast<uint16_t>(mask & ~q.value));
      break;
    case kQueryAllMayClose:
      // Must start with a nonzero value; after the first refusal no further window is asked.
      if (q.value && InLayers(q.arg, w))
        q.value = w.CanClose();
      break;
    case kQueryCollectStacking:
      if (q.ptr)
        static_cast<std::vector<StackEntry> *>(q.ptr)->push_back(
            {w.GetHandle(), &w, w.GetStackRank()});
      break;
    case kQueryDestroy:
      // Here value holds the layers and arg the kinds. The window may be gone when the message
      // returns, so nothing may use w after it.
      if (KindMatches(q.arg, w) && InLayers(q.value, w))
        SendMessage(WM_MDIDESTROY, static_cast<WParam>(w.GetHandle()), 0);
      break;
    case kQueryFindCommandWindow:
      if (id == 5099 || id == 5100)
        q.ptr = &w;
      break;
    case kQueryTellFits:
      // Fit windows receive the notice themselves, while plots and images get it through their
      // client window.
      if (WindowKindOfId(id) == WindowKind::Fit)
        w.SendMessage(kMsgDataSetNotice, static_cast<WParam>(q.arg),
                      reinterpret_cast<LParam>(q.result));
      break;
    case kQueryTellPlots:
    case kQueryTellImages:
      if (WindowKindOfId(id) == (q.code == kQueryTellPlots ? WindowKind::Plot : WindowKind::Image))
        SendTo(w.GetClientWindow(), kMsgDataSetNotice, static_cast<WParam>(q.arg),
               reinterpret_cast<LParam>(q.result));
      break;
    case kQueryForwardAll:
      SendTo(w.GetClientWindow(), kMsgForwardToChildren, static_cast<WParam>(q.arg),
             reinterpret_cast<LParam>(q.result));
      break;
    case kQuerySaveSettingsAll:
      SendTo(w.GetClientWindow(), WM_SAVE_SETTINGS, 0, 0);
      break;
    case kQueryMoveAway:
      // Only windows that are not visible are moved. They are shown far off at the same time,
      // without activation, redraw or a change of z-order.
      if (KindMatches(q.arg, w) && InLayers(q.value, w) && !w.IsVisibleItself())
        w.SetWindowPos(HWND_TOP, kMoveAwayPlace, kMoveAwayPlace, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_SHOWWINDOW);
      break;
    default:
      // This relies on the order of the enumerators: a notice code outside the two bounds reaches
      // no window.
      if (q.code >= kNoticeRepaint && q.code <= kNoticeIndexShift)
        w.DataSetNotice(q);
      break;
    }
  });
  return q;
}

// --- lookups ----------------------------------------------------------------------------------

DMDIChild *Brelix::FindChildById(int32_t id) {
  ChildQuery q{kQueryFindById, id};
  return static_cast<DMDIChild *>(QueryChildren(q).ptr);
}

DMDIChild *Brelix::GetPlotWindow(int32_t id) {
  // An explicit id is looked up without a check of its kind, so the caller may get a window that
  // is not a plot.
  if (id != 0)
    return FindChildById(id);
  // The stored id may be negative; only its magnitude names the window.
  const int32_t current = currentWindow_ < 0 ? -currentWindow_ : currentWindow_;
  if (DMDIChild *w = current ? FindChildById(current) : nullptr)
    return w;
  // The remembered window is gone, or none was set. A sole open plot then serves as the answer;
  // with none or several the result is null.
  currentWindow_ = 0;
  ChildQuery q{kQueryCountPlots};
  QueryChildren(q);
  return q.value == 1 ? static_cast<DMDIChild *>(q.ptr) : nullptr;
}

// With n from 0 up this is the match after skipping n others; -999 takes the first match in
// z-order, and -1000 the one with the focus.
DMDIChild *Brelix::FindChildOfKinds(uint32_t kinds, int n) {
  if (n == -999) {
    for (MdiChild *child : GetChildrenInZOrder())
      if (auto *w = dynamic_cast<DMDIChild *>(child);
          w && w->Exists() && (kinds & WindowKindMask(w->GetWindowId())))
        return w;
    return nullptr;
  }
  ChildQuery q{kQueryNthOfKinds, static_cast<int32_t>(kinds), n};
  return static_cast<DMDIChild *>(QueryChildren(q).result);
}

DMDIChild *Brelix::FindChildByCaption(uint32_t kinds, const char *text, int mode) {
  if (!text)
    return nullptr;
  // Kinds and mode share one field: kinds 0x3 with mode 2 gives 0x02000003. Kind bits above the
  // 24th are lost.
  ChildQuery q{
      kQueryFindByCaption,
      static_cast<int32_t>((kinds & 0xFFFFFF) | (static_cast<uint32_t>(mode & 0xFF) << 24))};
  // The visitor only reads the text, so casting away const does no harm.
  q.ptr = const_cast<char *>(text);
  return static_cast<DMDIChild *>(QueryChildren(q).result);
}

// Returns the number of matching windows without the excluded id; the list in the request may be
// null.
int Brelix::ListChildWindows(ClientRequest &request, int32_t kinds, int32_t excluded) {
  ChildQuery q{kQueryListWindows, 0, kinds, excluded};
  q.result = request.a.Ptr<IdxSel>();
  return QueryChildren(q).value;
}

DMDIChild *Brelix::FindCommandWindow() {
  ChildQuery q{kQueryFindCommandWindow};
  return static_cast<DMDIChild *>(QueryChildren(q).ptr);
}

// Entries are appended, so anything already in the list stays in front of them.
void Brelix::CollectStacking(std::vector<StackEntry> &list) {
  ChildQuery q{kQueryCollectStacking};
  q.ptr = &list;
  QueryChildren(q);
}

// The result means something for two operations: 0 is true when no window refused, also when none
// matched, and 1 is true when a window reported a change. The others leave value at 0 and return
// false.
bool Brelix::StateBroadcast(int operation, int32_t kinds) {
  ChildQuery q{0, 0, kinds};
  switch (operation) {
  case 0:
    q.code = kQueryCloseCheck;
    q.value = 1;
    break;
  case 1:
    q.code = kQueryAnyChanged;
    break;
  case 2:
    q.code = kQueryMarkSaved;
    break;
  case 3:
    q.code = kQueryMarkLoaded;
    break;
  case 4:
    // Value stays 0, so this operation switches the changed state off.
    q.code = kQuerySetChanged;
    break;
  case 5: {
    // A full pass moves the hidden windows away before the second pass destroys any. Value 0 means
    // no layer filter in both passes.
    ChildQuery away{kQueryMoveAway, 0, kinds};
    QueryChildren(away);
    q.code = kQueryDestroy;
    break;
  }
  default:
    return false;
  }
  return QueryChildren(q).value != 0;
}

DMDIChild *Brelix::FindDataViewShowing(int32_t value, int32_t flags) {
  // The views answer through result; if none does, it stays null.
  ChildQuery q{kNoticeFindView, value, flags};
  return static_cast<DMDIChild *>(QueryChildren(q).result);
}

int Brelix::PlotRequestDiagram(ClientRequest &request, int32_t id) {
  auto *list = request.a.Ptr<IdxSel>();
  // An id of 0 or less is refused here, so GetPlotWindow never falls back to the current plot for
  // this request.
  DMDIChild *plot = id > 0 ? GetPlotWindow(id) : nullptr;
  if (!plot || !IsPlotId(plot->GetWindowId()) || !services.fillDiagramList) {
    if (list)
      list->SetSelIndex(0);
    return 0;
  }
  if (!list)
    return 0;
  const int current = services.fillDiagramList(*plot, *list);
  // Entry 0 stands ahead of the diagrams: diagram 0 is selected as entry 1, and a list of 4
  // entries reports 3 diagrams.
  list->SetSelIndex(current + 1);
  return list->GetCount() - 1;
}

// --- data-set notices -------------------------------------------------------------------------

void Brelix::NotifyDataSetChange(bool going, int index) {
  ChildQuery q{kNoticeArgument, going ? 1 : 0, index};
  QueryChildren(q);
  ChildQuery fits{kQueryTellFits, 0, going ? 1 : 2};
  // The index travels in the pointer field and reaches the fits as lParam; it is a number and must
  // not be dereferenced.
  fits.result = reinterpret_cast<void *>(static_cast<intptr_t>(index));
  QueryChildren(fits);
}

void Brelix::SelectDataSetInViews(int index) {
  ChildQuery q{kNoticeSelectDataSet, index};
  QueryChildren(q);
  if (services.tellDataSetDialogs)
    services.tellDataSetDialogs(0);
}

Window *Brelix::ModelessDialog(int which, int operation, uint32_t packed) {
  return services.modelessDialog ? services.modelessDialog(which, operation, packed) : nullptr;
}

// Views hear of the new indices first. The marks are then set, the dialogs are told while they are
// on, and they are cleared at the end, so this order has to stay.
void Brelix::DataSetsShifted(int first, int end, int number) {
  IndexMove move{first, end, number};
  ChildQuery q{kNoticeIndexShift, first, end, number};
  q.ptr = &move;
  QueryChildren(q);

  const int n = static_cast<int>(dataSets.count);
  // Sets [from, to) along the list: a lookup per index would cost the square of a long list.
  auto mark = [this](int from, int to) {
    // Negative starts are raised to 0, and the walk ends at the last set, so an end of -1 or a
    // range that is too long does no harm.
    from = std::max(from, 0);
    BrelixData *set = DataSet(from);
    for (int i = from; i < to && set; ++i, set = set->next)
      set->SetFlags(true, DsChanged);
  };
  mark(first, first + 1);
  if (number != 0) {
    // An end of -1 stands for the end of the list. With first 2 and end 5, sets 2 to 4 are marked;
    // with first 5, end 2 and number 2, sets 2 to 6.
    const int e = end == -1 ? n : end;
    if (first < e)
      mark(first, e);
    else
      mark(e, first + number);
  } else {
    // With number 0 only the two sets at first and end are marked.
    mark(end, end + 1);
  }
  if (services.tellDataSetDialogs)
    services.tellDataSetDialogs(48);
  toolButtons.list.RenumberDataSets(move);
  SetFlagOnAllDataSets(DsChanged | 0x10, false);
}

void Brelix::DataSetRemoved(BrelixData *set, int index) {
  if (set && set->editor) {
    ChildQuery q{kNoticeGrid, 1};
    q.ptr = set->editor;
    QueryChildren(q);
  }
  // The plots get the set's pointer as lParam, so the set must still be alive during this call.
  // They are told even when it has no editor.
  ChildQuery plots{kQueryTellPlots, 0, 14};
  plots.result = set;
  QueryChildren(plots);
  toolButtons.list.RemoveDataSet(index);
}

// Sets without an editor count as released. The first refusal ends the loop, but the grids asked
// before it have already had their notice.
bool Brelix::GridsRelease(const std::vector<int> &selection) {
  for (int i : selection) {
    BrelixData *set = DataSet(i);
    if (!set || !set->editor)
      continue;
    ChildQuery q{kNoticeGrid, 2};
    q.ptr = set->editor;
    // The pointer doubles as the answer: null after the walk means that the release was refused.
    if (!QueryChildren(q).ptr)
      return false;
  }
  return true;
}

// Each bit of flags selects one group of receivers. Callers split the work into two calls: 525 is
// 512 + 8 + 4 + 1, 18 is 16 + 2 and 50 is 32 + 16 + 2. Only the last call may clear the marks,
// since images, fits, grids and plots are all chosen by them.
void Brelix::RefreshViews(uint32_t flags, bool clearMarks) {
  if (flags & 1) {
    ChildQuery q{kNoticeSelectionChanged};
    QueryChildren(q);
  }
  if (flags & 256) {
    ChildQuery q{kNoticeLayout};
    QueryChildren(q);
    // lParam of the fit, plot and image notices: which data sets a refresh concerns (request 12).
    DDtQuery sets(&dataSets, DsCommentChanged);
    ChildQuery fits{kQueryTellFits, 0, 6};
    // The cast to the base comes before the loss of type in the void pointer, so a receiver has to
    // cast back to DDtIterator. The iterator lives on this stack and is valid only during the
    // call.
    fits.result = static_cast<DDtIterator *>(&sets);
    QueryChildren(fits);
    if (services.tellDataSetDialogs)
      services.tellDataSetDialogs(0x100);
  }
  DDtQuery marked(&dataSets, DsChanged);
  if (flags & 512) {
    ChildQuery q{kQueryTellImages, 0, 22};
    q.result = static_cast<DDtIterator *>(&marked);
    QueryChildren(q);
  }
  if (flags & 4) {
    ChildQuery q{kQueryTellFits, 0, 3};
    q.result = static_cast<DDtIterator *>(&marked);
    QueryChildren(q);
  }
  // Bits 16 and 32 are handed on unchanged: flags 18 passes 16, and flags 50 passes 48.
  if ((flags & 48) && services.tellDataSetDialogs)
    services.tellDataSetDialogs(flags & 48);
  if (flags & 2)
    for (uint32_t i = 0; i < dataSets.count; ++i) {
      BrelixData *set = dataSets.GetAt(i);
      // A marked set without an editor has no grid to tell.
      if (Marked(*set) && set->editor) {
        ChildQuery q{kNoticeGrid, 0};
        q.ptr = set->editor;
        QueryChildren(q);
      }
    }
  if (flags & 8)
    for (uint32_t i = 0; i < dataSets.count; ++i) {
      BrelixData *set = dataSets.GetAt(i);
      if (Marked(*set)) {
        // Plots get one notice per marked set, with the set itself, where images and fits get one
        // iterator over all of them.
        ChildQuery q{kQueryTellPlots, 0, 8};
        q.result = set;
        QueryChildren(q);
      }
    }
  if (flags & 1)
    QueueEvent(nullptr);
  if (clearMarks)
    SetFlagOnAllDataSets(DsChanged, false);
}

void Brelix::DataSetChanged(int index, bool withSharing) {
  BrelixData *set = DataSet(index);
  if (!set)
    return;
  // Read before the flag is set, so it is true only for the first change since the set was last
  // unmodified. That picks 18 for the second refresh; later changes use 50.
  const bool changed = !(set->flags & DsModified);
  set->SetFlags(true, DsModified);
  if (changed)
    modified_ = true;
  DSetListIter it(dataSets.first);
  DSetMarkChanged(it, index, withSharing);
  // The marks are kept here because the second call still needs them for the grids.
  RefreshViews(525, false);
  RefreshViews(changed ? 18 : 50, true);
}

// Refreshes like DataSetChanged but leaves DsModified and modified_ alone, so a mere redraw does
// not count as an edit.
void Brelix::DataSetRedraw(int index, bool withSharing) {
  DSetListIter it(dataSets.first);
  DSetMarkChanged(it, index, withSharing);
  RefreshViews(525, false);
  RefreshViews(50, true);
}

// Sets no marks itself: only sets that already carry DsChanged reach the grids and plots.
void Brelix::RefreshAfterLoad(bool keepLists) {
  RefreshViews(525, false);
  RefreshViews(keepLists ? 18 : 50, true);
}

void Brelix::SetClientPalette(const ColorPalette &colours) {
  // An equal palette is neither stored nor announced again.
  if (colours == palette)
    return;
  palette = colours;
  // If the key cannot be opened, the colours still apply and the windows are still told; they are
  // just not stored.
  if (std::unique_ptr<SettingsKey> key{OpenSettingsKey(this, "Client")})
    WriteCustomColors(palette.colors, key.get(), "RGB%d");
  ChildQuery q{kNoticePalette};
  q.ptr = &palette;
  QueryChildren(q);
  if (services.tellDataSetDialogs)
    services.tellDataSetDialogs(64);
}

void Brelix::ResetPalette() {
  ColorPalette standard;
  standard.SetDefault();
  SetClientPalette(standard);
}

// --- activation and the placeholder -----------------------------------------------------------

MdiChild *Brelix::Placeholder() const { return dynamic_cast<MdiChild *>(FromHandle(placeholder_)); }

// A null child means that no document window shall be active: the placeholder is activated in its
// stead and hidden again at once.
void Brelix::ActivateChild(MdiChild *child) {
  if (child) {
    SendMessage(WM_MDIACTIVATE, static_cast<WParam>(child->GetHandle()), 0);
    child->SetFocus();
    return;
  }
  MdiChild *dummy = Placeholder();
  if (dummy) {
    // The previous call left the placeholder hidden and disabled, so both are undone before it is
    // activated again.
    dummy->Enable(true);
    dummy->Show(SW_SHOW);
    MdiClient::ActivateChild(dummy);
  } else {
    dummy = new MDIDummy(this);
    dummy->Show(SW_HIDE);
    if (!dummy->Create()) {
      // Without a window there is nothing to activate; placeholder_ and the menus stay as they
      // were.
      delete dummy;
      return;
    }
    // The handle is kept rather than the pointer, and Placeholder() looks it up anew each time.
    placeholder_ = dummy->GetHandle();
    MdiClient::ActivateChild(dummy);
  }
  dummy->Show(SW_HIDE);
  dummy->Enable(false);
  layers.UpdateLayerMenu(nullptr, true);
  if (services.prepareRecentProjectMenu)
    services.prepareRecentProjectMenu(nullptr);
}

void Brelix::ActivateWindow(Handle window) {
  // A handle that leads to no MDI child gives null, which activates the placeholder.
  ActivateChild(dynamic_cast<MdiChild *>(FromHandle(window)));
}

// The result tells whether a placeholder exists, not whether the activation changed.
bool Brelix::EnsureActiveVisible(MdiChild *child) {
  if (!child)
    child = GetActiveChild();
  if (child && child != Placeholder() && !child->IsVisibleItself())
    ActivateChild(nullptr);
  return Placeholder() != nullptr;
}

void Brelix::DestroyPlaceholder() {
  if (MdiChild *dummy = Placeholder())
    SendMessage(WM_MDIDESTROY, static_cast<WParam>(dummy->GetHandle()), 0);
  // With the handle cleared, the next ActivateChild(nullptr) creates a new placeholder.
  placeholder_ = 0;
}

// --- messages of the child windows ------------------------------------------------------------

LResult Brelix::EvChildActivity(WParam wParam, LParam lParam) {
  // A nonzero lParam is a pointer to the child concerned; with 0, wParam carries the id of a
  // window to be taken off the lists.
  if (lParam != 0) {
    auto *child = reinterpret_cast<MdiChild *>(lParam);
    layers.UpdateLayerMenu(child, false);
    if (child->GetMenuDescr() && services.prepareRecentProjectMenu)
      services.prepareRecentProjectMenu(child);
    return 0;
  }
  const auto id = static_cast<int32_t>(wParam);
  if (services.prepareRecentProjectMenu)
    services.prepareRecentProjectMenu(nullptr);
  toolButtons.list.RemoveWindow(id);
  // The next new window of the kind gets the id again, when it was the last one given out.
  for (int32_t *counter : {&windowIds.dataView, &windowIds.plot, &windowIds.dataGrid,
                           &windowIds.editor, &windowIds.optics, &windowIds.fit, &windowIds.image})
    if (*counter == id) {
      // With a counter at 7, removing 7 sets it to 6, while removing 5 leaves it at 7 and the gap
      // is not filled.
      --*counter;
      break;
    }
  layers.UpdateLayerMenu(GetActiveChild(), true);
  return 0;
}

LResult Brelix::EvForwardToChildren(WParam wParam, LParam lParam) {
  ChildQuery q{kQueryForwardAll, 0, static_cast<int32_t>(wParam)};
  q.result = reinterpret_cast<void *>(lParam);
  QueryChildren(q);
  return 0;
}

LResult Brelix::EvFrameMoved(WParam wParam, LParam lParam) {
  // This loop takes the children directly, so the placeholder gets the message too, which
  // QueryChildren would pass over.
  for (MdiChild *child : GetMdiChildren())
    child->SendMessage(WM_FRAME_MOVED, wParam, lParam);
  const auto word = static_cast<uint32_t>(lParam);
  // The position is packed as two signed 16-bit halves; a low half of 0xFFF6 is -10, as can occur
  // left of the main screen.
  if (services.moveDataSetDialogs)
    services.moveDataSetDialogs(static_cast<int16_t>(word & 0xFFFF),
                                static_cast<int16_t>(word >> 16));
  return 0;
}

LResult Brelix::EvFocusRequest(WParam wParam, LParam lParam) {
  // Waiting messages run first, so the focus is set after their effects. They may close windows,
  // which is why the handle is looked up only afterwards.
  if (Application *app = Application::Current())
    app->PumpWaitingMessages();
  switch (wParam) {
  case 0:
    if (Window *w = FromHandle(static_cast<Handle>(lParam)))
      w->SetFocus();
    break;
  case 1: {
    MdiChild *active = GetActiveChild();
    // A maximised active child stays active. Otherwise the placeholder takes over and the focus
    // goes back to where it was, if that window still exists.
    if (!active || !active->IsMaximized()) {
      Window *focus = Window::GetFocus();
      ActivateChild(nullptr);
      if (focus && focus->Exists())
        focus->SetFocus();
    }
    break;
  }
  case 2:
    // MDI hands the maximised state on to the newly activated child, so the placeholder may need
    // restoring.
    if (MdiChild *dummy = Placeholder())
      SendMessage(WM_MDIRESTORE, static_cast<WParam>(dummy->GetHandle()), 0);
    break;
  default:
    break;
  }
  return 1;
}

LResult Brelix::EvMDIDestroy(const Message &m) {
  // The base class must destroy the child first, so that the active child asked for below is the
  // one that follows it.
  const LResult r = MdiClient::Respond(m).value_or(0);
  if (auto *frame = dynamic_cast<MdiFrame *>(GetParent()))
    frame->DrawMenuBar();
  auto *active = dynamic_cast<DMDIChild *>(GetActiveChild());
  // Activation may have passed to a hidden window, and the placeholder then takes its place. The
  // placeholder itself fails the cast above, so it does not set this off again.
  if (active && !active->IsVisibleItself())
    ActivateChild(nullptr);
  return r;
}
