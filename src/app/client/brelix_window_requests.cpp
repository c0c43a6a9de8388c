// Request 13, sub-kind 3: the command language's requests to windows by their numbers. The
// client answers those every window kind shares (open a data view, find a window, close, title,
// tooltip, show, place, size, colour) and hands the data views' own codes to their kind.

#include "app/client/brelix.h"

#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "platform/paint.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/sel_dialogs.h"

using namespace platform;

namespace {

// Request codes.
enum : int32_t {
  kOpenView = 17,
  kFindWindow = 18,
  kExists = 1000,
  kClose = 1001,
  kGetTitle = 1002,
  kSetTitle = 1003,
  kTooltip = 1004,
  kShow = 1005,
  kSetPos = 1006,
  kSetSize = 1007,
  kSetColour = 1008,
  kPaste = 1029,
  kLastWindowCode = 1046,
};

// Option bits of code 18.
constexpr int32_t kByCaption = 0x100;
constexpr int32_t kDiagramLike = 0x200;
// Data views, plots, fit windows, reserved-kind windows and image windows.
constexpr uint32_t kDiagramLikeKinds = 0x80000133u;

// The command language's kind index of each window kind (WindowKind order).
constexpr int32_t kIndexOfKind[kWindowKindCount] = {0, 1, 5, 6, 3, 2, 7, 8, 4, 9};
// And back: the window kind of each index.
constexpr WindowKind kKindOfIndex[kWindowKindCount] = {
    WindowKind::DataView, WindowKind::Plot,     WindowKind::Fit,
    WindowKind::Optics,   WindowKind::Image,    WindowKind::DataGrid,
    WindowKind::Editor,   WindowKind::CommandWindow, WindowKind::ProjectDescription,
    WindowKind::Other};

int32_t KindIndexOf(int32_t number) {
  return number == 0 ? 9 : kIndexOfKind[static_cast<int>(WindowKindOfId(number))];
}

bool IsDataViewCode(int32_t code) {
  return (code >= 1010 && code <= 1015 && code != 1013) || code == 1045 || code == 1046;
}

// Kinds whose client window shows a diagram on paper of its own.
bool ShowsDiagram(int32_t number) {
  switch (WindowKindOfId(number)) {
  case WindowKind::DataView:
  case WindowKind::Plot:
  case WindowKind::Fit:
  case WindowKind::Optics:
    return true;
  default:
    return false;
  }
}

} // namespace

void Brelix::WindowRequest(ClientRequest &r) {
  switch (r.code) {
  case kOpenView:
    r.code = OpenViewRequest(r.b.Int(), r.c.Ptr<const int32_t>());
    return;
  case kFindWindow:
    r.code = FindWindowRequest(r);
    return;
  default:
    break;
  }
  if (r.code < kExists || r.code > kLastWindowCode) {
    r.code = 0;
    return;
  }
  const int32_t number = r.a.Int();
  DMDIChild *w = number ? FindChildById(number) : nullptr;
  if (!w) {
    r.a.word = 0;
    r.code = 0;
    return;
  }
  if (WindowKindOfId(number) == WindowKind::DataView && IsDataViewCode(r.code)) {
    // The view's own codes: its kind reads the number from the record as the script sent it.
    const WindowKindEntry *kind = FindWindowKind(WindowKind::DataView);
    if (kind && kind->request)
      kind->request(r);
    else
      r.code = 0;
    r.a.word = 0;
    return;
  }
  const int32_t code = r.code;
  r.code = number;
  r.a.word = 0;
  switch (code) {
  case kExists:
    return;
  case kClose: {
    const Handle h = w->GetHandle();
    w->SetFocus();
    w->SendMessage(WM_CLOSE);
    r.code = Window::FromHandle(h) ? 0 : 1;
    return;
  }
  case kGetTitle:
    // A copy: the script reads it after the caption may have changed or the window gone.
    requestCaption_ = w->GetCaption();
    r.a.SetPtr(requestCaption_.c_str());
    return;
  case kSetTitle: {
    const char *text = r.b.Ptr<const char>();
    w->SetCaption(text ? text : "");
    return;
  }
  case kTooltip: {
    const char *text = r.b.Ptr<const char>();
    w->ShowTooltip(text ? text : "", r.c.Int(), false);
    return;
  }
  case kShow:
    if (!ShowRequest(*w, r.b.Int()))
      r.code = 0;
    return;
  case kSetPos:
    w->SetWindowPos(HWND_TOP, r.b.Int(), r.c.Int(), 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  case kSetSize:
    w->SetWindowPos(HWND_TOP, 0, 0, r.b.Int(), r.c.Int(),
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  case kSetColour:
    SetWindowColour(*w, r.b.Int());
    return;
  case kPaste:
    if (WindowKindOfId(number) == WindowKind::CommandWindow) {
      Window *edit = w->GetClientWindow();
      r.code = edit ? static_cast<int32_t>(edit->SendMessage(WM_PASTE)) : 0;
      return;
    }
    r.code = 0;
    return;
  default:
    r.code = 0; // not a code of this kind of window
    return;
  }
}

int32_t Brelix::OpenViewRequest(int32_t count, const int32_t *indexes) {
  bool hide = false;
  int listed = 0;
  SetFlagOnAllDataSets(DsMarked, false);
  for (int32_t i = 0; indexes && i < count; ++i) {
    if (i == 0 && indexes[0] < 0) {
      hide = true;
      continue;
    }
    ++listed;
    if (BrelixData *set = DataSet(indexes[i]))
      set->SetFlags(true, DsMarked);
  }
  DMDIChild *view = listed ? FindDataViewShowing(DsMarked, 0) : nullptr;
  if (view) {
    if (hide) {
      view->ShowWindow(SW_HIDE);
    } else {
      view->ShowWindow(SW_SHOWNORMAL);
      view->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
  } else {
    view = services.openDataFrame ? services.openDataFrame(DsMarked) : nullptr;
    if (view && hide)
      view->ShowWindow(SW_HIDE);
  }
  return view ? view->GetWindowId() : 0;
}

int32_t Brelix::FindWindowRequest(ClientRequest &r) {
  const int32_t options = r.a.Int();
  if (options == -1)
    return KindIndexOf(r.b.Int());
  const int32_t k = options & 0xFF;
  if (options < 0 || k >= kWindowKindCount)
    return 0;
  const uint32_t kinds = (options & kDiagramLike)
                             ? kDiagramLikeKinds
                             : 1u << static_cast<int>(kKindOfIndex[k]);
  DMDIChild *found = nullptr;
  int chosen = 0;
  if (options & kByCaption) {
    found = FindChildByCaption(kinds, r.b.Ptr<const char>(), r.c.Int());
  } else {
    const int32_t g = r.b.Int();
    if (g >= 0 || g == -1000 || g == -999) {
      found = FindChildOfKinds(kinds, g);
    } else {
      RegisterChildSelResources();
      ChildSelDialog dialog(this, DialogInfo{0, kChildSelDialogId}, &chosen,
                            static_cast<int32_t>(kinds), 0, r.c.Ptr<const char>());
      if (dialog.RunModal() != IDOK || chosen < 0)
        chosen = 0;
    }
  }
  const int32_t number = found ? found->GetWindowId() : chosen;
  return static_cast<int32_t>((static_cast<uint32_t>(KindIndexOf(number)) << 24) |
                              (static_cast<uint32_t>(number) & 0xFFFFFF));
}

bool Brelix::ShowRequest(DMDIChild &w, int32_t code) {
  if (code > 10 && w.IsVisibleInLayer())
    code -= 10;
  switch (code) {
  case 0:
    w.ShowWindow(SW_HIDE);
    return true;
  case 1:
    w.ShowWindow(SW_SHOWNORMAL);
    return true;
  case 2:
    w.ShowWindow(SW_SHOWMINNOACTIVE);
    return true;
  case 3:
    w.ShowWindow(SW_SHOWMAXIMIZED);
    return true;
  case 8:
    w.SetFocus();
    return true;
  case 9:
    w.SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return true;
  case 10:
    if (w.IsVisibleInLayer())
      return false;
    w.ShowWindow(SW_HIDE);
    return true;
  default:
    return false; // 4-7 and codes that stayed above 10
  }
}

void Brelix::SetWindowColour(DMDIChild &w, int32_t colour) {
  Window *view = w.GetClientWindow();
  if (ShowsDiagram(w.GetWindowId()) && view && services.setPaperColour &&
      services.setPaperColour(*view, colour))
    return;
  w.SetBackgroundColour(static_cast<Colour>(colour));
  if (w.Exists())
    InvalidateRect(w, nullptr, true);
}
