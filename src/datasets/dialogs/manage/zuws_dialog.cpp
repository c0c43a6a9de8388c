/*
 * Drives the modeless window that manages the client's data sets: a list on the left chooses the
 * current set, and four tab pages on the right show and change it. SelectDataSet and PageChanged
 * are the two centres; the first moves current_ and the texts, the second fills the visible page
 * and empties the grid and preview of hidden ones. Client notifications only collect bits in
 * pending_, and a posted timer message does the work later. Switching set or page first asks
 * CheckPendingInput, which may refuse. The window can also collapse to its list or top row and
 * remembers page, size and position when destroyed.
 */
#include "datasets/dialogs/manage/zuws_dialog.h"

#include "app/client/brelix.h"
#include "app/frame/main_menu.h"
#include "datasets/dialogs/manage/res/zuws_resources.h"
#include "datasets/dialogs/manage/zuws_glyphs.h"
#include "datasets/dialogs/manage/zuws_manager.h"
#include "datasets/grid/dset_grid.h"
#include "datasets/ops/dataset_ops.h"
#include "platform/controls/button.h"
#include "platform/controls/tab_control.h"
#include "platform/drop.h"
#include "platform/mdi_child.h"
#include "platform/response_table.h"
#include "platform/shell.h"
#include "platform/system_commands.h"
#include "plot/control/diag_control.h"
#include "ui/colour/color_pick_button.h"
#include "ui/controls/dset_list.h"
#include "ui/controls/menu_button.h"
#include "ui/controls/radio_group.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/tab_pages.h"
#include "ui/edit/typed_edit.h"
#include "ui/help/help.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"

#include <algorithm>
#include <cstdio>

using namespace platform;

// Pairs of control id and help topic, closed by the pair of zeros. Controls that form one unit
// share a topic, such as the nine axis buttons with 28177, so a new control needs its own line
// here even when its topic exists.
const HelpIdPair kZuwsHelpTable[] = {
    // The frame: the set list, the pages and the rows above and below them.
    {kZuwsSetList, 28150},
    {kZuwsListHelp, 28150},
    {kZuwsTabs, 28151},
    {kZuwsPagesHelp, 28151},
    {kZuwsViewGlyph, 28152},
    {kZuwsPlotGlyph, 28153},
    {kZuwsGridGlyph, 28154},
    {kZuwsCopy, 28155},
    {kZuwsPaste, 28156},
    {kZuwsPasteMenu, 28156},
    {kZuwsCollapse, 28157},
    {kZuwsSetsMenu, 28158},
    {kZuwsInsertOne, 28159},
    {kZuwsDeleteOne, 28160},
    // Layout.
    {kZuwsForm, 28161},
    {kZuwsForm + 1, 28161},
    {kZuwsForm + 2, 28161},
    {kZuwsForm + 3, 28161},
    {kZuwsForm + 4, 28161},
    {kZuwsXLength, 28162},
    {kZuwsYLength, 28162},
    {kZuwsZFirst, 28162},
    {kZuwsZSecond, 28162},
    {kZuwsElements, 28163},
    {kZuwsApply, 28164},
    {kZuwsSwapXY, 28165},
    {kZuwsTo2D, 28166},
    {kZuwsSort, 28167},
    {kZuwsSubrange, 28168},
    {kZuwsComment, 28169},
    {kZuwsFileName, 28170},
    {kZuwsUnsaved, 28170},
    {11589, 28170},
    // Edit.
    {kZuwsSourceList, 28171},
    {kZuwsSourceCopy, 28172},
    {kZuwsSourcePaste, 28173},
    {kZuwsSourceClear, 28174},
    {kZuwsSwapSets, 28175},
    {kZuwsAssignAll, 28176},
    {kZuwsXFromX, 28177},
    {kZuwsXFromY, 28177},
    {kZuwsXFromZ, 28177},
    {kZuwsYFromX, 28177},
    {kZuwsYFromY, 28177},
    {kZuwsYFromZ, 28177},
    {kZuwsZFromX, 28177},
    {kZuwsZFromY, 28177},
    {kZuwsZFromZ, 28177},
    {kZuwsCopyMode, 28178},
    {kZuwsCopyMode + 1, 28178},
    {kZuwsCopyMode + 2, 28178},
    {kZuwsCopyMode + 3, 28178},
    {kZuwsFilterMenu, 28179},
    {kZuwsMathMenu, 28180},
    {11595, 28171},
    // Graphics and input.
    {kZuwsPreview, 28181},
    {kZuwsLine, 28182},
    {kZuwsSymbol, 28183},
    {kZuwsDataLabels, 28184},
    {kZuwsFix, 28185},
    {kZuwsColour, 28186},
    {kZuwsGrid, 28187},
    {kZuwsGridEdit, 28187},
    {0, 0},
};

namespace {

constexpr unsigned kRefreshTimer = 1;          // the zero timer of the pending refreshes
constexpr unsigned kActivationTimer = 2;       // 100 ms after activation
constexpr int kCmFirstPage = kFirstMnemonicId; // 1160 + page: the tabs' shortcuts

// The lists serve two purposes: the tab control shows and hides a page by them, and LayoutControls
// moves the controls along when the window gets wider. A page control missing here would stay
// behind at its old place.
const uint16_t kLayoutIds[] = {11560, 11561, 11562, 11563, 11564, 11554, 11553, 11567,
                               11552, 11581, 11580, 11565, 11540, 11566, 11555, 11556,
                               11558, 11557, 11585, 11586, 11587, 11588, 11589};
const uint16_t kEditIds[] = {11541, 11545, 11543, 11544, 11547, 11548, 11549, 11550,
                             11551, 11601, 11602, 11603, 11604, 11605, 11606, 11607,
                             11608, 11609, 11610, 11514, 11515, 11594, 11595, 11592};
const uint16_t kGraphicsIds[] = {11569, 11575, 11579, 11576, 11577, 11578};
const uint16_t kInputIds[] = {11570, 11571};

// The position in this table is the page number used in the dialog, in the shortcuts and in the
// packed codes. The last two entries have no controls because choosing them collapses the window
// instead of showing a page.
const TabPage kPages[] = {
    {kLayoutIds, std::size(kLayoutIds), "&Layout"},
    {kEditIds, std::size(kEditIds), " &Bearbeiten"},
    {kGraphicsIds, std::size(kGraphicsIds), " &Grafik"},
    {kInputIds, std::size(kInputIds), " &Eingabe"},
    {nullptr, 0, "       &<<"},
    {nullptr, 0, " &^"},
};

// Controls that stay at the left edge and below the list: they move down with the height.
const int kBottomRow[] = {kZuwsSetsMenu, kZuwsInsertOne, kZuwsDeleteOne, kCmdHelp, kZuwsListHelp};

// The frame owns the dialog's window (the client's children are its document windows).
Window *Owner(Brelix *client) {
  // Without a client the dialog has no owner; a client that has no parent window becomes the owner
  // itself.
  if (!client)
    return nullptr;
  return client->GetParent() ? client->GetParent() : client;
}

// Called while the base class is being initialised, so the template and menus are registered
// before HDialog receives the template's id.
DialogInfo Info() {
  RegisterZuwsResources();
  return DialogInfo{kZuwsHelp, kZuwsDialogId, nullptr, kZuwsHelpTable};
}

Rect ChildRect(Window &dialog, Window &child) {
  // Only the corner is converted from screen to client coordinates; width and height are the same
  // in both, so they are added to the converted corner.
  const Rect r = child.GetWindowRect();
  const Point a = dialog.ScreenToClient({r.left, r.top});
  return {a.x, a.y, a.x + r.Width(), a.y + r.Height()};
}

// Moves a control by (dx, dy) and grows it by (dw, dh).
void Shift(Window &dialog, int id, int dx, int dy, int dw, int dh) {
  // Ids without a window are skipped, so the layout code can walk complete page lists without
  // checking each entry.
  Window *w = dialog.GetChild(id);
  if (!w || !w->Exists())
    return;
  const Rect r = ChildRect(dialog, *w);
  // The right edge takes both the move and the growth: a control from 10 to 60 with dx 5 and dw 20
  // ends up from 15 to 85.
  w->MoveWindow({r.left + dx, r.top + dy, r.right + dx + dw, r.bottom + dy + dh}, true);
}

} // namespace

// The code packs the data set and the page, with the page in the low three bits: 26 is 3 * 8 + 2,
// which opens index 3 on page 2.
ZuwsDialog::ZuwsDialog(Brelix *client, int code)
    : HDialog(Owner(client), Info()), client_(client), current_(code >> 3), page_(code & 7) {
  // Three bits can hold up to 7, but values above the input page name no page with controls, so
  // they fall back to the graphics page.
  if (page_ > kZuwsPageInput)
    page_ = kZuwsPageGraphics;
  // The tabs register their shortcuts first: 1160 + page.
  tabs_ = new HTabControl(this, kZuwsTabs, kPages, static_cast<int>(std::size(kPages)));
  setList_ = new DListBox(this, kZuwsSetList, client);
  sourceList_ = new DListBox(this, kZuwsSourceList, client);
  xLength_ = new ASTEdit(this, kZuwsXLength, nullptr, 1, 0x1FFFFFFF);
  yLength_ = new ASTEdit(this, kZuwsYLength, nullptr, 1, 0x1FFFFFFF);
  // The Z fields accept 0, unlike the two length fields above, because 0 in the second field
  // stands for a Z array with one dimension.
  zFirst_ = new ASTEdit(this, kZuwsZFirst, nullptr, 0, 0x1FFFFFFF);
  zSecond_ = new ASTEdit(this, kZuwsZSecond, nullptr, 0, 0x1FFFFFFF);
  formGroup_ = new RadioGroup(this, kZuwsForm, 4, false, &formValue_);
  comment_ = new HEdit(this, kZuwsComment);
  copyGroup_ = new RadioGroup(this, kZuwsCopyMode, 3, false, &transferMode_);
  if (client)
    palette_ = client->palette;
  // The picker receives the address of the dialog's own palette, so palette_ is filled from the
  // client before this line.
  colour_ = new ColorIndexPicker(this, kZuwsColour, 0, &palette_);
  preview_ = new DiagControl(this, kZuwsPreview);
  grid_ = new DSetGrid(this, kZuwsGrid, static_cast<d2DSet *>(nullptr), false);
  // The buttons get their menus in SetupWindow, once their windows exist.
  for (int id : {kZuwsPasteMenu, kZuwsSetsMenu, kZuwsFilterMenu, kZuwsMathMenu})
    new MenuButton(this, id);
  new ZuwsGlyphButton(this, kZuwsViewGlyph, ZuwsGlyph::View);
  new ZuwsGlyphButton(this, kZuwsPlotGlyph, ZuwsGlyph::Plot);
  new ZuwsGlyphButton(this, kZuwsGridGlyph, ZuwsGlyph::Grid);
  // Works only because Info has registered the accelerator table during the base class's
  // construction.
  accelerators_ = AcceleratorTable::Load(kZuwsAccelerators);
}

ZuwsDialog::~ZuwsDialog() { ForgetManagementDialog(this); }

void ZuwsDialog::SetupWindow() {
  // The grid has no entry in the template, so it gets its rectangle here before the base class
  // sets up the windows.
  grid_->MoveWindow(MapDialogRect(DluRect(166, 20, 224, 200)), false);
  HDialog::SetupWindow();
  // Taken before the stored size is restored below. The resize then arrives in EvSize as a
  // difference from the template: with a base width of 700 and a restored client width of 800, the
  // controls move by 100.
  baseSize_ = {GetClientRect().Width(), GetClientRect().Height()};
  laidOut_ = baseSize_;
  comment_->LimitText(80);
  auto menu = [](int id) { return Menu::Load(id); };
  GetControlAs<MenuButton>(kZuwsPasteMenu)->SetMenuAlign(menu(11503), 0);
  GetControlAs<MenuButton>(kZuwsSetsMenu)->SetMenuAlign(menu(11620), 0);
  GetControlAs<MenuButton>(kZuwsFilterMenu)->SetMenuAlign(FilterMenu(), 0);
  GetControlAs<MenuButton>(kZuwsMathMenu)->SetMenuAlign(MathMenu(), 0);
  preview_->SetPageMode(1);
  preview_->SetBackgroundColor(0xFFFFFF);
  preview_->SetPalette(palette_);
  if (client_)
    preview_->SetMaxPoints(client_->PreviewLimit());
  setList_->EnableDrag(true);
  sourceList_->EnableDrag(true);
  DragAcceptFiles(*this, true);
  // A size of zero means none was stored, and the template's size stays.
  if (size_.cx > 0 && size_.cy > 0) {
    const Rect r = GetWindowRect();
    MoveWindow({r.left, r.top, r.left + size_.cx, r.top + size_.cy}, false);
  }
  // Unpacks what Destroy stored: left edge in the low 16 bits, top edge in the high ones. The cast
  // to int16_t keeps the sign, so 0xFFF6 becomes -10, as on a screen to the left of the main one.
  if (position_ != kZuwsNoPosition) {
    const Rect r = GetWindowRect();
    const int x = static_cast<int16_t>(position_ & 0xFFFF);
    const int y = static_cast<int16_t>(position_ >> 16);
    MoveWindow({x, y, x + r.Width(), y + r.Height()}, false);
  }
  if (client_)
    setList_->Fill(kListAllSets, current_, true, false, 0);
  // Destroy stores the page of a window collapsed to its list as its complement: page 2 becomes
  // -3, and ~(-3) gives 2 again. A negative value therefore carries both the page and the
  // collapsed state.
  const bool collapsedBefore = page_ < 0;
  const int page = collapsedBefore ? ~page_ : page_;
  page_ = std::clamp(page, 0, static_cast<int>(kZuwsPageInput));
  tabs_->SetSel(page_);
  tabs_->ShowPage();
  const int wanted = current_;
  current_ = -1; // the selection below counts as a change
  SelectDataSet(wanted, true);
  // Needed for the case that SelectDataSet returns before refreshing the page, as it does without
  // a client: the grid's visibility still has to match the page.
  PageChanged(true);
  // Done after the full layout, since Collapse records the present outer size as the one to return
  // to.
  if (collapsedBefore)
    Collapse(kZuwsPageNarrow);
  setList_->SetFocus();
}

// While collapsed, collapsed_ itself holds the number of the collapse entry; 0 means expanded,
// which works because neither entry has number 0.
int ZuwsDialog::ShownPage() const { return collapsed_ ? collapsed_ : tabs_->GetSel(); }

// Takes the same packed code as the constructor, for a dialog that is already open.
void ZuwsDialog::ShowPageAndSet(int code) {
  SelectPage(kCmFirstPage + (code & 7));
  SelectDataSet(code >> 3, true);
}

// --- selection ----------------------------------------------------------------------------------

bool ZuwsDialog::SelectDataSet(int index, bool scroll) {
  if (!client_ || !Exists())
    return false;
  // Focus and first visible line are noted before the list is touched and restored afterwards, so
  // a selection made from elsewhere does not pull the focus into the list.
  Window *focus = GetFocus();
  const int top = setList_->GetTopIndex();
  // A negative index means the line the list has selected already, which is how a click arrives
  // from ControlNotice.
  if (index < 0)
    index = setList_->GetValue();
  // When pending input is refused, the list is filled again with the old set selected. Otherwise
  // it would highlight one set while the fields still belong to another.
  if (index != current_ && !CheckPendingInput()) {
    setList_->Fill(kListAllSets, current_, false, false, 0);
    return false;
  }
  const int before = setList_->GetValue();
  // With scroll the list is rebuilt around the set; without it only the selection moves and the
  // first visible line stays, so the list does not jump under the mouse.
  if (scroll) {
    setList_->Fill(kListAllSets, index, true, false, 0);
  } else {
    for (int i = 0; i < setList_->GetCount(); ++i)
      if (setList_->ValueAt(i) == index)
        setList_->SetSelIndex(i);
    setList_->SetTopIndex(top);
  }
  if (focus && focus->Exists())
    focus->SetFocus();
  const int selected = setList_->GetValue();
  // Nothing to do when the selection stayed the same, unless kZuwsPendingReselect is set: then the
  // contents of the same set changed and the fields must be reread. After a click, before and
  // selected agree, but current_ still holds the old set, so the work goes on.
  if (selected == before && selected == current_ && !(pending_ & kZuwsPendingReselect))
    return true;
  current_ = selected;
  BrelixData *set = client_->DataSet(current_);
  char caption[128];
  // The title counts from 1 while current_ counts from 0, and snprintf cuts a long comment to fit
  // the buffer.
  std::snprintf(caption, sizeof caption, "Datensatz %d: %s", current_ + 1, set ? set->comment : "");
  SetCaption(caption);
  comment_->SetText(set ? set->comment : "");
  // Text placed here by the dialog must not count as typed by the user.
  comment_->SetModified(false);
  SetDlgItemText(*this, kZuwsFileName, set && set->FileName() ? set->FileName() : "");
  PageChanged(true);
  EnableDlgItem(*this, kZuwsClearSet, set && (set->X.Count() || set->Y.Count() || set->Z.Count()));
  ShowSetShape();
  return true;
}

void ZuwsDialog::ShowSetShape() {
  const BrelixData *set = client_ ? client_->DataSet(current_) : nullptr;
  const Arry *z = set && set->HasZ() ? &set->Z : nullptr;
  const uint32_t shape = set ? ClassifyXYZ(&set->X, &set->Y, z) : 0;
  // The bits are tested from surface to curve and the first match wins; a set that matches none
  // gets 3, the free form. The numbers follow the order of the radio buttons.
  int form = 3;
  if (shape & XyzSurface)
    form = 2;
  else if (shape & XyzCloud)
    form = 1;
  else if (shape & XyzCurve)
    form = 0;
  SetForm(form, false);
  auto rankText = [](int rank) {
    char t[16];
    std::snprintf(t, sizeof t, "(%dD)", rank);
    return std::string(t);
  };
  // Up to two dimensions fit the fields: 20 by 30 shows 20 and 30, a single dimension of 50 shows
  // 50 and 0. A higher rank appears as text such as (3D) in the first field and leaves the second
  // empty.
  if (z && z->Rank() <= 2) {
    zFirst_->SetValue(z->DimSize(0));
    zSecond_->SetValue(z->Rank() == 2 ? z->DimSize(1) : 0);
  } else if (z) {
    zFirst_->SetText(rankText(z->Rank()));
    zSecond_->SetText("");
  } else {
    zFirst_->SetValue(0);
    zSecond_->SetValue(0);
  }
  auto showLength = [&](ASTEdit *edit, const Arry *a) {
    if (!a || !a->Count())
      edit->SetValue(0);
    else if (a->Rank() == 1)
      edit->SetValue(a->DimSize(0));
    else
      edit->SetText(rankText(a->Rank()));
  };
  showLength(xLength_, set ? &set->X : nullptr);
  showLength(yLength_, set ? &set->Y : nullptr);
  // A mark is set when at least one filled array has the property; empty arrays are passed over.
  bool sub = false, fixed = false, shared = false;
  if (set)
    for (const Arry *a : {&set->X, &set->Y, &set->Z}) {
      if (!a->Count())
        continue;
      sub = sub || a->CountSubranged() > 0;
      fixed = fixed || a->FixedCount() > 0;
      shared = shared || a->IsShared();
    }
  // Builds one bracket from up to three marks, opened by whichever comes first. All three give
  // "Elemente (Ausschnitt + Schnitt, Referenz)", a shared array alone gives "Elemente (Referenz)".
  std::string label = "Elemente";
  if (sub)
    label += " (Ausschnitt";
  if (fixed)
    label += sub ? " + Schnitt" : " (Schnitt";
  if (shared)
    label += (sub || fixed) ? ", Referenz)" : " (Referenz)";
  else if (sub || fixed)
    label += ")";
  SetDlgItemText(*this, kZuwsElements, label);
  ClearInputMarks();
}

// --- pages and collapsing -----------------------------------------------------------------------

void ZuwsDialog::SelectPage(int command) {
  // Turns the shortcut command into a page number: 1162 gives page 2. Numbers outside the tab
  // table are ignored.
  const int page = command - kCmFirstPage;
  if (page < 0 || page > kZuwsPageLow || !Exists())
    return;
  // Collapsed either way, the tab shows page 4; choosing it again expands the dialog.
  if (page == (collapsed_ ? kZuwsPageNarrow : tabs_->GetSel())) {
    if (collapsed_)
      Expand(page_);
    return;
  }
  if (!CheckPendingInput())
    return;
  if (page >= kZuwsPageNarrow) {
    // Noted only while expanded; when collapsed, the tab control stands on the collapse entry and
    // its number would overwrite the page to return to.
    if (!collapsed_)
      page_ = tabs_->GetSel();
    Collapse(page);
    return;
  }
  if (collapsed_)
    Expand(page);
  else {
    page_ = tabs_->GetSel();
    tabs_->SetSel(page);
    // Setting the tab from code sends no TCN_SELCHANGE, so showing the controls and filling the
    // page have to be done here by hand.
    tabs_->ShowPage();
    page_ = page;
    PageChanged(true);
  }
}

void ZuwsDialog::CmPageCommand(int command) { SelectPage(command); }

void ZuwsDialog::PageChanged(bool refresh) {
  const int page = tabs_->GetSel();
  // The grid's headers and bars are the dialog's windows: they follow the grid's page.
  if (grid_->Exists())
    grid_->SendMessage(WM_SHOWWINDOW, page == kZuwsPageInput && !collapsed_ ? 1 : 0, 0);
  // The hidden pages let go of their data first, so the grid and the preview do not keep working
  // on a set that is no longer shown there.
  if (refresh) {
    if (page != kZuwsPageInput)
      grid_->SetDataSet(nullptr, false, true);
    if (page != kZuwsPageGraphics)
      preview_->Clear();
  }
  if (!refresh || !client_)
    return;
  switch (page) {
  case kZuwsPageLayout:
    ShowLayoutPage();
    break;
  case kZuwsPageEdit:
    // Passing the list's own value back keeps the source selection across the refill.
    sourceList_->Fill(kListAnyData, sourceList_->GetValue(), true, false, 0);
    UpdateTransferButtons();
    break;
  case kZuwsPageGraphics:
    ShowPreview();
    break;
  case kZuwsPageInput:
    ShowGrid();
    break;
  default:
    break;
  }
}

void ZuwsDialog::Collapse(int page) {
  if (!Exists())
    return;
  const Rect outer = GetWindowRect();
  // Recorded only when coming from the full window. Going from the list to the top row would
  // otherwise store the narrow size as the full one.
  if (!collapsed_)
    fullOuter_ = {outer.Width(), outer.Height()};
  // Has to be set before MoveWindow: EvSize then leaves the controls where they are, and the
  // minimum size is lifted so that the small window is possible.
  collapsed_ = page;
  const Rect client = GetClientRect();
  const int extraW = outer.Width() - client.Width();
  const int extraH = outer.Height() - client.Height();
  const Rect tab = ChildRect(*this, *tabs_);
  const Rect list = ChildRect(*this, *setList_);
  // Cuts the window just left of the tab pane, half a list margin before it: with the tabs at 320
  // and the list at 8, the client width becomes 316. The height stays full unless only the top row
  // is to remain.
  int width = tab.left - list.left / 2;
  int height = fullOuter_.cy - extraH;
  if (page == kZuwsPageLow) {
    const Rect top = ChildRect(*this, *GetChild(kZuwsCollapse));
    height = top.bottom + list.left / 2;
  }
  UpdateTrackLimits();
  // Both kinds of collapse show the same tab entry, so the tab control alone cannot tell them
  // apart; collapsed_ can.
  tabs_->SetSel(kZuwsPageNarrow);
  SetDlgItemText(*this, kZuwsCollapse, ">>");
  grid_->SetDataSet(nullptr, false, true);
  grid_->SendMessage(WM_SHOWWINDOW, 0, 0);
  preview_->Clear();
  MoveWindow({outer.left, outer.top, outer.left + width + extraW, outer.top + height + extraH},
             true);
}

void ZuwsDialog::Expand(int page) {
  if (!collapsed_)
    return;
  // Cleared before the window grows, so the WM_SIZE that follows is laid out again instead of
  // being ignored.
  collapsed_ = 0;
  const Rect outer = GetWindowRect();
  // The window grows from its present corner, so it opens where the collapsed window was moved to.
  MoveWindow({outer.left, outer.top, outer.left + fullOuter_.cx, outer.top + fullOuter_.cy}, true);
  UpdateTrackLimits();
  SetDlgItemText(*this, kZuwsCollapse, "&^");
  page_ = std::clamp(page, 0, static_cast<int>(kZuwsPageInput));
  tabs_->SetSel(page_);
  tabs_->ShowPage();
  PageChanged(true);
}

void ZuwsDialog::CmCollapseButton() {
  if (collapsed_)
    Expand(page_);
  else if (CheckPendingInput()) {
    page_ = tabs_->GetSel();
    Collapse(kZuwsPageLow);
  }
}

LResult ZuwsDialog::EvSysCommand(WParam code, LParam) {
  // The caption's buttons: minimise collapses the dialog to its top row, maximise expands it.
  const unsigned sc = static_cast<unsigned>(code) & 0xFFF0;
  if (sc == SC_MINIMIZE) {
    if (collapsed_ != kZuwsPageLow && CheckPendingInput()) {
      if (!collapsed_)
        page_ = tabs_->GetSel();
      Collapse(kZuwsPageLow);
    }
  } else if (sc == SC_MAXIMIZE) {
    Expand(page_);
  } else {
    return DefaultProcessing({WM_SYSCOMMAND, code, 0});
  }
  // Returning without default handling keeps the system from really minimising or maximising the
  // window.
  return 0;
}

// --- size ---------------------------------------------------------------------------------------

LResult ZuwsDialog::EvSize(const Message &m) {
  const int w = LowWord(static_cast<uintptr_t>(m.lParam));
  const int h = HighWord(static_cast<uintptr_t>(m.lParam));
  // laidOut_ is the client size the controls were last arranged for. It is left alone while
  // collapsed or minimised, so the next full size is compared with the last full layout: from 700
  // by 400 to 750 by 380 gives 50 and -20.
  if (!collapsed_ && laidOut_.cx > 0 && w > 0 && h > 0 && !IsMinimized()) {
    LayoutControls(w - laidOut_.cx, h - laidOut_.cy);
    laidOut_ = {w, h};
  }
  return 0;
}

void ZuwsDialog::LayoutControls(int dx, int dy) {
  if (dx == 0 && dy == 0)
    return;
  // The set list takes all the extra width; the tab pane keeps its width, moves right and grows
  // only in height. The page controls therefore need the same horizontal move as the pane.
  Shift(*this, kZuwsSetList, 0, 0, dx, dy);
  Shift(*this, kZuwsTabs, dx, 0, 0, dy);
  for (const TabPage &p : kPages)
    for (int k = 0; k < p.count; ++k)
      if (p.controlIds[k] != kZuwsGrid && p.controlIds[k] != kZuwsGridEdit &&
          p.controlIds[k] != kZuwsSourceList)
        Shift(*this, p.controlIds[k], dx, 0, 0, 0);
  // The source list is left out of the loop above because it also grows in height, and the grid
  // because PlaceGrid computes it from the tab pane.
  Shift(*this, kZuwsSourceList, dx, 0, 0, dy);
  for (int id : kBottomRow)
    Shift(*this, id, 0, dy, 0, 0);
  PlaceGrid();
}

void ZuwsDialog::PlaceGrid() {
  const Rect tab = ChildRect(*this, *tabs_);
  // The margin at the sides and the space for the tab row, in pixels. With a pane of 300 by 230
  // and a unit of 9 by 28 the grid gets 282 by 193.
  const Rect unit = MapDialogRect(DluRect(0, 0, 6, 17));
  // The lower limits keep the grid from getting a zero or negative size when the window is very
  // small.
  const int width = std::max(tab.Width() - 2 * unit.Width(), 80);
  const int height = std::max(tab.Height() - unit.Height() - unit.Width(), 61);
  grid_->MoveWindow({tab.left + unit.Width(), tab.top + unit.Height(),
                     tab.left + unit.Width() + width, tab.top + unit.Height() + height},
                    true);
}

// --- notifications from the client --------------------------------------------------------------

void ZuwsDialog::Refresh(uint32_t flags) {
  if (!(flags & 0x70) || !client_)
    return;
  // The message is posted only when nothing was pending before. Many notifications in a row just
  // add bits and lead to one refresh.
  const uint32_t before = pending_;
  pending_ |= kZuwsPendingSources | kZuwsPendingSets;
  // A full reselect rereads all fields, so it is asked for only when the current set is affected:
  // missing or changed with 0x10, marked or with a changed comment with 0x20.
  const BrelixData *set = client_->DataSet(current_);
  if (((flags & 0x10) && (!set || (set->flags & DsChanged))) ||
      ((flags & 0x20) && set && (set->flags & (DsMarked | DsCommentChanged))))
    pending_ |= kZuwsPendingReselect;
  palette_ = client_->palette;
  if (preview_->Exists())
    preview_->SetPalette(palette_);
  if (!before && Exists())
    PostMessage(WM_TIMER, kRefreshTimer, 0);
}

void ZuwsDialog::CurveChanged(int index) {
  // An index of -1 concerns the current set as well; another set's curve is of no interest here.
  if (!client_ || (index != -1 && index != current_))
    return;
  if (!client_->DataSet(setList_->GetValue()) || preview_->Diagrams().Count() == 0)
    return;
  const uint32_t before = pending_;
  pending_ |= kZuwsPendingReselect;
  if (!before && Exists())
    PostMessage(WM_TIMER, kRefreshTimer, 0);
}

LResult ZuwsDialog::EvTimer(WParam id, LParam) {
  if (id == kActivationTimer) {
    // The activation timer serves once, so it is stopped at its first message.
    KillTimer(kActivationTimer);
    activationTimer_ = false;
    if (client_)
      client_->PostMessage(kMsgFocusRequest, 1, 0);
    return 0;
  }
  if (id != kRefreshTimer)
    return 0;
  const uint32_t pending = pending_;
  // Cleared even when the client or the window is gone; a bit left behind would keep Refresh from
  // posting again.
  pending_ = 0;
  if (!client_ || !Exists())
    return 0;
  if ((pending & kZuwsPendingSources) && tabs_->GetSel() == kZuwsPageEdit && !collapsed_) {
    sourceList_->Fill(kListAnyData, sourceList_->GetValue(), true, false, 0);
    UpdateTransferButtons();
  }
  if ((pending & kZuwsPendingReselect) || setList_->GetValue() != current_) {
    // Without this bit SelectDataSet would return early, because the index has not changed.
    pending_ |= pending & kZuwsPendingReselect; // SelectDataSet reads it
    // Sets may have been removed meanwhile: with current_ at 5 and 4 sets left, index 3 is chosen.
    // With none left the result is -1, which SelectDataSet takes as the list's own selection.
    const int index = std::min<int>(current_, static_cast<int>(client_->DataSetCount()) - 1);
    SelectDataSet(index, true);
    pending_ = 0;
  } else if (pending & kZuwsPendingSets) {
    // Only names or marks may have changed, so the list is refilled and put back to the same first
    // line.
    const int top = setList_->GetTopIndex();
    setList_->Fill(kListAllSets, current_, true, false, 0);
    setList_->SetTopIndex(top);
  }
  return 0;
}

LResult ZuwsDialog::EvActivate(WParam state, LParam) {
  // The request to the client is delayed by the timer and skipped when only the placeholder window
  // is active.
  if (LowWord(state) != WA_INACTIVE && client_ && client_->GetActiveChild() &&
      client_->GetActiveChild() != client_->Placeholder()) {
    SetTimer(kActivationTimer, 100);
    activationTimer_ = true;
  }
  return 0;
}

// --- closing ------------------------------------------------------------------------------------

bool ZuwsDialog::CanClose() { return CheckPendingInput() && HDialog::CanClose(); }

void ZuwsDialog::Destroy(int code) {
  // The state is read from the live window, so it has to be saved before the base class destroys
  // it; a second call without a window leaves the stored values alone.
  if (Exists()) {
    const int page = collapsed_ ? page_ : tabs_->GetSel();
    // Collapsed to the list: stored as ~page (-1 - page), so that pages 0 and 1 stay apart too.
    page_ = collapsed_ == kZuwsPageNarrow ? ~page : page;
    const Rect r = GetWindowRect();
    // A collapsed window stores its full size, so the next opening starts from a complete layout.
    size_ = collapsed_ ? fullOuter_ : Size{r.Width(), r.Height()};
    // The casts to 16 bits keep a negative coordinate from spilling into the other half;
    // SetupWindow restores the sign.
    position_ =
        (static_cast<uint32_t>(static_cast<uint16_t>(r.top)) << 16) | static_cast<uint16_t>(r.left);
    collapsed_ = 0;
    KillTimer(kActivationTimer);
    // The grid and the preview give up their data while their windows still exist.
    grid_->SetDataSet(nullptr, false, false);
    preview_->Clear();
    // Not while the program ends: the client may be gone before its frame's children.
    if (client_ && Brelix::Instance() == client_)
      client_->PostMessage(kMsgFocusRequest, 2, 0);
  }
  pending_ = 0;
  HDialog::Destroy(code);
}

// --- commands -----------------------------------------------------------------------------------

void ZuwsDialog::CmCopy() {
  if (client_ && setList_->GetValue() >= 0)
    client_->CopyDataSetToClipboard(setList_->GetValue());
}

void ZuwsDialog::CmPaste(int id) {
  if (!client_ || !client_->DataSet(current_))
    return;
  // The plain paste button and the menu's data entry both end in mode 1.
  const int mode = id == kZuwsPasteAll ? 0 : id == kZuwsPasteSubrange ? 5 : 1;
  client_->PasteIntoDataSet(current_, mode);
}

void ZuwsDialog::CmShowInView() {
  const int index = setList_->GetValue();
  const BrelixData *set = client_ ? client_->DataSet(index) : nullptr;
  // A set without a plot dimension cannot be shown, so the user gets a beep instead of an empty
  // view.
  if (!set || GetPlotDim(*set) == 0) {
    Beep();
    return;
  }
  ClientRequest r;
  r.kind = index;
  client_->HandleRequest(kRequestShowDataSet, reinterpret_cast<LParam>(&r));
}

void ZuwsDialog::CmOpenGrid() {
  if (client_ && setList_->GetValue() >= 0)
    client_->OpenGridFrame(setList_->GetValue());
}

void ZuwsDialog::CmSubrange() {
  const int index = setList_->GetValue();
  // The subrange dialog is reached through a hook in the client's services, which may be unset.
  if (!client_ || index < 0 || !client_->services.dataSetSubDialog)
    return;
  SubDialogRequest r;
  r.dataSet = index;
  r.code = 0;
  r.negative = true; // mode 1
  client_->services.dataSetSubDialog(r);
}

void ZuwsDialog::CmInsertOne() {
  // The message appears only when the insertion was tried and failed; without a client or a
  // current set the condition ends earlier.
  if (client_ && current_ >= 0 && !client_->InsertDataSets(current_, 1))
    MsgBoxCentered(this, "Nicht genug Speicher für einen neuen Datensatz vorhanden!",
                   kZuwsErrorCaption, MB_OK | MB_ICONERROR);
}

void ZuwsDialog::CmDeleteOne() {
  if (!client_ || current_ < 0)
    return;
  client_->AskDeleteDataSets(current_, 0);
  // The dialog can be gone after the question, so it is checked before taking the focus back.
  if (Exists())
    SetFocus();
}

void ZuwsDialog::CmSetsMenu(int id) {
  if (!client_)
    return;
  switch (id) {
  case kZuwsNewSets:
    client_->AskNewDataSets(static_cast<int>(client_->DataSetCount()),
                            static_cast<int>(client_->DataSetCount()));
    break;
  case kZuwsDeleteSets:
    if (current_ >= 0)
      client_->AskDeleteDataSets(current_, 1);
    break;
  case kZuwsClearSet:
    if (current_ >= 0)
      client_->ClearDataSet(current_);
    break;
  case kZuwsMoveSets:
    if (current_ >= 0)
      client_->AskMoveDataSets(current_, 1);
    break;
  case kZuwsChooseActive:
    client_->ChooseActiveDataSet(current_);
    break;
  default:
    break;
  }
}

void ZuwsDialog::CmEscape() {
  // Esc works in stages: it ends a drag in the focused list, then a mouse action in the visible
  // preview, and only when neither is running does it close the dialog.
  if (Window *focus = GetFocus()) {
    for (DListBox *list : {setList_, sourceList_})
      if (focus == list && list->GetDragState() >= kDragPressed) {
        list->CancelDrag();
        return;
      }
  }
  if (tabs_->GetSel() == kZuwsPageGraphics && !collapsed_ && preview_->CancelMouseAction(1))
    return;
  // Sent as the ordinary cancel command, so closing by Esc takes the same way through CmClose.
  SendMessage(WM_COMMAND, CommandWParam(IDCANCEL, BN_CLICKED), 0);
}

void ZuwsDialog::CmListHelp(int id) {
  if (Window *w = GetChild(id == kZuwsListHelp ? kZuwsSetList : kZuwsTabs))
    ContextHelp(w);
}

void ZuwsDialog::CmArithmetic(int id) {
  if (client_ && SourceIndex() >= 0)
    client_->ApplyArithmetic(id, SourceIndex());
}

void ZuwsDialog::CmFilter(int id) {
  if (client_ && SourceIndex() >= 0)
    client_->RunDataSetCommand(id, SourceIndex());
}

void ZuwsDialog::CeFilter(CommandEnabler &ce) {
  // The main menu's rules, judged on the source set.
  const BrelixData *set = client_ ? client_->DataSet(SourceIndex()) : nullptr;
  // Ids up to 7133 depend on whether smoothing suits the source set; the rest of the range only
  // needs a set to exist.
  ce.Enable(ce.GetId() <= 7133 ? SmoothingApplies(set, ce.GetId()) : set != nullptr);
}

void ZuwsDialog::CmClose() { CloseModeless(IDCANCEL); }

void ZuwsDialog::CmToggle() {
  if (client_)
    client_->RunCommand(7192);
}

// --- messages -----------------------------------------------------------------------------------

LResult ZuwsDialog::EvNotify(WParam, LParam lParam) {
  const auto *h = reinterpret_cast<const NotifyHeader *>(lParam);
  if (!h || static_cast<int>(h->idFrom) != kZuwsTabs)
    return 0;
  if (h->code == TCN_SELCHANGING) {
    // A result of 1 tells the tab control to stay where it is, so refused input keeps its page.
    if (!CheckPendingInput())
      return 1;
    if (!collapsed_)
      page_ = tabs_->GetSel();
    return 0;
  }
  if (h->code == TCN_SELCHANGE) {
    const int page = tabs_->GetSel();
    // The two collapse entries are not pages: page_ keeps the page left behind, which the
    // SELCHANGING step stored, so that Expand can return to it.
    if (page >= kZuwsPageNarrow) {
      tabs_->SetSel(page_);
      Collapse(page);
    } else if (collapsed_) {
      Expand(page);
    } else {
      page_ = page;
      tabs_->ShowPage();
      PageChanged(true);
    }
  }
  return 0;
}

LResult ZuwsDialog::EvGridContext(WParam, LParam point) {
  if (const auto *p = reinterpret_cast<const Point *>(point))
    grid_->ShowContextMenu(*p, nullptr);
  return 0;
}

LResult ZuwsDialog::EvGridModified(WParam changed, LParam flag) {
  if (changed && flag && client_)
    client_->DataSetChanged(current_, true);
  return 0;
}

LResult ZuwsDialog::EvDrop(WParam kind, LParam index) {
  const int i = static_cast<int>(index);
  // Kind 2 copies the dropped-on set to the clipboard, kind 3 pastes data into it. A negative
  // index with a valid kind does nothing.
  if (kind != 2 && kind != 3)
    return kDropRefused;
  if (i < 0 || !client_)
    return 0;
  if (kind == 2)
    client_->CopyDataSetToClipboard(i);
  else
    client_->PasteIntoDataSet(i, 1);
  return 0;
}

LResult ZuwsDialog::EvDropFiles(WParam drop, LParam lParam) {
  // The client opens them as files dropped on the frame; the dialog waits meanwhile.
  if (client_) {
    Enable(false);
    client_->SendMessage(WM_DROPFILES, drop, lParam);
    // Opening files may end with this dialog destroyed, so it is enabled again only if it still
    // exists.
    if (Exists())
      Enable(true);
  }
  return 0;
}

std::optional<LResult> ZuwsDialog::ControlNotice(int id, int code) {
  if (id == kZuwsSetList && code == LBN_SELCHANGE) {
    // The list has already moved to the clicked line, so the call takes the list's value and does
    // not scroll.
    SelectDataSet(-1, false);
    return 0;
  }
  if ((id == kZuwsSetList || id == kZuwsSourceList) && code == LBN_DBLCLK) {
    if (client_)
      client_->SetActiveDataSet(static_cast<DListBox *>(GetChild(id))->GetValue());
    return 0;
  }
  if (id == kZuwsSourceList && code == LBN_SELCHANGE) {
    UpdateTransferButtons();
    return 0;
  }
  if (id == kZuwsComment && code == EN_KILLFOCUS) {
    StoreComment();
    // Returns nothing so that the normal handling of the lost focus still runs after the comment
    // is stored.
    return std::nullopt;
  }
  if (id == kZuwsColour && code == CPN_COLORCHANGED) {
    CmColour();
    return 0;
  }
  return std::nullopt;
}

std::optional<LResult> ZuwsDialog::Respond(const Message &m) {
  if (m.msg == WM_GETMINMAXINFO && collapsed_) {
    // Collapsed, the dialog is smaller than its template allows otherwise.
    const std::optional<LResult> r = HDialog::Respond(m);
    // Written after the base class has set its own limits, which would otherwise overwrite this
    // one.
    if (auto *info = reinterpret_cast<MinMaxInfo *>(m.lParam))
      info->minTrackSize = {1, 1};
    return r;
  }
  // Only notices from controls carry a window in lParam; menu and shortcut commands have 0 there.
  // Button clicks go on to the table below.
  if (m.msg == WM_COMMAND && m.lParam != 0 && HighWord(m.wParam) != BN_CLICKED)
    if (auto r = ControlNotice(LowWord(m.wParam), static_cast<int16_t>(HighWord(m.wParam))))
      return r;
  // Built once for all instances. The range entries rely on the order of the ids, so an id placed
  // inside a range reaches that handler even if it was meant for another.
  static const ResponseTable<ZuwsDialog> table{
      OnCommand(kZuwsCopy, &ZuwsDialog::CmCopy),
      OnCommand(kZuwsPaste, &ZuwsDialog::CmPaste),
      OnCommandRange(kZuwsPasteData, kZuwsPasteSubrange, &ZuwsDialog::CmPaste),
      OnCommand(kZuwsViewGlyph, &ZuwsDialog::CmShowInView),
      OnCommand(kZuwsPlotGlyph, &ZuwsDialog::PlotSelected),
      OnCommand(kZuwsGridGlyph, &ZuwsDialog::CmOpenGrid),
      OnCommand(kZuwsSubrange, &ZuwsDialog::CmSubrange),
      OnCommand(kZuwsSubrangeKey, &ZuwsDialog::CmSubrange),
      OnCommand(kZuwsInsertOne, &ZuwsDialog::CmInsertOne),
      OnCommand(kZuwsDeleteOne, &ZuwsDialog::CmDeleteOne),
      OnCommandRange(kZuwsNewSets, kZuwsChooseActive, &ZuwsDialog::CmSetsMenu),
      OnCommand(kZuwsCollapse, &ZuwsDialog::CmCollapseButton),
      OnCommandRange(kCmFirstPage, kCmFirstPage + 5, &ZuwsDialog::CmPageCommand),
      OnCommandRange(7302, 7399, &ZuwsDialog::CmArithmetic),
      OnCommandRange(7131, 7157, &ZuwsDialog::CmFilter),
      OnCommandEnableRange(7131, 7157, &ZuwsDialog::CeFilter),
      OnCommandRange(kZuwsPagesHelp, kZuwsPagesHelp, &ZuwsDialog::CmListHelp),
      OnCommandRange(kZuwsListHelp, kZuwsListHelp, &ZuwsDialog::CmListHelp),
      OnCommand(kZuwsEscape, &ZuwsDialog::CmEscape),
      OnCommand(7192, &ZuwsDialog::CmToggle),
      OnCommand(IDCANCEL, &ZuwsDialog::CmClose),
      OnCommand(kZuwsApply, &ZuwsDialog::CmApply),
      OnCommandRange(kZuwsForm + 1, kZuwsForm + 4, &ZuwsDialog::CmFormButton),
      OnCommand(kZuwsSwapXY, &ZuwsDialog::CmSwapXY),
      OnCommand(kZuwsTo2D, &ZuwsDialog::ReduceGridTo2D),
      OnCommand(kZuwsSort, &ZuwsDialog::CmSort),
      OnCommandRange(kZuwsSourceCopy, kZuwsSourceClear, &ZuwsDialog::CmSourceCommand),
      OnCommandRange(kZuwsSwapSets, kZuwsYFromY, &ZuwsDialog::CmArrayButton),
      OnCommandRange(kZuwsYFromX, kZuwsYFromZ, &ZuwsDialog::CmArrayButton),
      OnCommandRange(kZuwsSymbol, kZuwsDataLabels, &ZuwsDialog::CmCurveChecks),
      OnMessage(WM_NOTIFY, &ZuwsDialog::EvNotify),
      OnMessage(WM_TIMER, &ZuwsDialog::EvTimer),
      OnMessage(WM_ACTIVATE, &ZuwsDialog::EvActivate),
      OnMessage(WM_SYSCOMMAND, &ZuwsDialog::EvSysCommand),
      OnMessage(WM_SIZE, &ZuwsDialog::EvSize),
      OnMessage(kMsgGridContextMenu, &ZuwsDialog::EvGridContext),
      OnMessage(kMsgGridModified, &ZuwsDialog::EvGridModified),
      OnMessage(kMsgDropTargetQuery, &ZuwsDialog::EvDrop),
      OnMessage(WM_DROPFILES, &ZuwsDialog::EvDropFiles),
  };
  if (auto r = table.Find(*this, m)) {
    // EvSize only arranges the controls; the base class must see the size message too, so its
    // result is the one returned.
    if (m.msg == WM_SIZE)
      return HDialog::Respond(m);
    return r;
  }
  return HDialog::Respond(m);
}

bool ZuwsDialog::PreProcessMessage(const Message &m) {
  // Comes before the base class, so Esc arrives as kZuwsEscape with its stages instead of as a
  // plain cancel.
  if (accelerators_.Translate(*this, m))
    return true;
  return HDialog::PreProcessMessage(m);
}
