// The MDI client and its children: activation notices, stacking order, arrangements, closing,
// menu merging and a hidden placeholder child.

#include "platform/command_enabler.h"
#include "platform/controls/control.h"
#include "platform/frame/frame_fixture.h"
#include "platform/mouse.h"

#include <algorithm>

namespace platform {
namespace {

using namespace test;

using MdiTest = FrameTest;

std::vector<Handle> HandlesOf(const std::vector<MdiChild *> &list) {
  std::vector<Handle> h;
  for (MdiChild *c : list)
    h.push_back(c->GetHandle());
  return h;
}

TEST_F(MdiTest, ActivationNoticesGoToTheChildLosingAndThenTheChildGaining) {
  RecordingChild *a = MakeChild("A");
  RecordingChild *b = MakeChild("B");
  RecordingChild *c = MakeChild("C");
  EXPECT_EQ(Client().GetActiveChild(), c);
  const Handle ha = a->GetHandle(), hb = b->GetHandle(), hc = c->GetHandle();
  // b was activated when made and lost it to c.
  auto bNotes = b->Of(WM_MDIACTIVATE);
  ASSERT_EQ(bNotes.size(), 2u);
  EXPECT_EQ(bNotes[0].wParam, ha);
  EXPECT_EQ(bNotes[0].lParam, static_cast<LParam>(hb));
  EXPECT_EQ(bNotes[1].wParam, hb);
  EXPECT_EQ(bNotes[1].lParam, static_cast<LParam>(hc));

  for (RecordingChild *x : {a, b, c})
    x->received.clear();
  Client().SendMessage(WM_MDIACTIVATE, ha);
  EXPECT_EQ(Client().GetActiveChild(), a);
  EXPECT_EQ(Client().SendMessage(WM_MDIGETACTIVE), static_cast<LResult>(ha));
  ASSERT_EQ(c->Of(WM_MDIACTIVATE).size(), 1u);
  EXPECT_EQ(c->Of(WM_MDIACTIVATE)[0].lParam, static_cast<LParam>(ha));
  ASSERT_EQ(a->Of(WM_MDIACTIVATE).size(), 1u);
  EXPECT_EQ(a->Of(WM_MDIACTIVATE)[0].wParam, hc);
  EXPECT_TRUE(b->Of(WM_MDIACTIVATE).empty());
  // The order of the notices: the loser first.
  EXPECT_TRUE(a->IsActive());
  EXPECT_TRUE(Window::GetFocus() && Window::GetFocus()->IsWithin(a));
  // Activating the active child again says nothing.
  a->received.clear();
  Client().ActivateChild(a);
  EXPECT_TRUE(a->Of(WM_MDIACTIVATE).empty());
}

TEST_F(MdiTest, ChildrenAreListedInCreationAndInStackingOrder) {
  RecordingChild *a = MakeChild("A");
  RecordingChild *b = MakeChild("B");
  RecordingChild *c = MakeChild("C");
  EXPECT_EQ(HandlesOf(Client().GetMdiChildren()),
            (std::vector<Handle>{a->GetHandle(), b->GetHandle(), c->GetHandle()}));
  EXPECT_EQ(HandlesOf(Client().GetChildrenInZOrder()),
            (std::vector<Handle>{c->GetHandle(), b->GetHandle(), a->GetHandle()}));
  Client().ActivateChild(a);
  EXPECT_EQ(HandlesOf(Client().GetChildrenInZOrder()),
            (std::vector<Handle>{a->GetHandle(), c->GetHandle(), b->GetHandle()}));
  // Raising without activation, and a hidden child keeps its place in the list.
  b->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  c->Show(SW_HIDE);
  EXPECT_EQ(HandlesOf(Client().GetChildrenInZOrder()),
            (std::vector<Handle>{b->GetHandle(), a->GetHandle(), c->GetHandle()}));
  EXPECT_EQ(Client().GetActiveChild(), a);
  EXPECT_EQ(HandlesOf(Client().GetMdiChildren()),
            (std::vector<Handle>{a->GetHandle(), b->GetHandle(), c->GetHandle()}));
}

// A child shown while another keeps the activation covers the active one; a click on the active
// child's caption brings it to the front again.
TEST_F(MdiTest, AClickOnTheCaptionOfTheActiveChildBringsItToTheFront) {
  RecordingChild *a = MakeChild("A");
  RecordingChild *b = MakeChild("B");
  a->MoveWindow({0, 0, 300, 200});
  b->MoveWindow({60, 60, 360, 260});
  Client().ActivateChild(a);
  b->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(Client().GetChildrenInZOrder().front(), b);
  ASSERT_EQ(Client().GetActiveChild(), a);
  // The caption lies above the child's client area, within its outer rectangle.
  const Rect outer = a->GetWindowRect();
  const Point inClient = Client().ScreenToClient({outer.left + 20, outer.top + 6});
  ASSERT_TRUE(SendMouseInput(Client(), WM_LBUTTONDOWN, inClient, MK_LBUTTON));
  ASSERT_TRUE(SendMouseInput(Client(), WM_LBUTTONUP, inClient));
  EXPECT_EQ(Client().GetChildrenInZOrder().front(), a);
  EXPECT_EQ(Client().GetActiveChild(), a);
}

TEST_F(MdiTest, TileAndCascadeArrangeTheVisibleChildren) {
  RecordingChild *a = MakeChild("A");
  RecordingChild *b = MakeChild("B");
  RecordingChild *c = MakeChild("C");
  const Rect area = Client().GetClientRect();
  ASSERT_GT(area.Width(), 300);
  auto place = [&](MdiChild *x) {
    const Point o = Client().ScreenToClient({x->GetWindowRect().left, x->GetWindowRect().top});
    const Rect r = x->GetWindowRect();
    return Rect{o.x, o.y, o.x + r.Width(), o.y + r.Height()};
  };
  // Stacking order from the bottom: a, b, c.
  Client().SendMessage(WM_MDITILE, MDITILE_VERTICAL);
  const int w = area.Width();
  EXPECT_EQ(place(a), (Rect{0, 0, w / 3, area.Height()}));
  EXPECT_EQ(place(b), (Rect{w / 3, 0, 2 * w / 3, area.Height()}));
  EXPECT_EQ(place(c), (Rect{2 * w / 3, 0, w, area.Height()}));
  EXPECT_EQ(c->GetClientWindow()->GetClientRect(), c->GetClientRect()); // the view follows

  Client().SendMessage(WM_MDITILE, MDITILE_HORIZONTAL);
  const int h = area.Height();
  EXPECT_EQ(place(a), (Rect{0, 0, w, h / 3}));
  EXPECT_EQ(place(c), (Rect{0, 2 * h / 3, w, h}));

  Client().SendMessage(WM_MDICASCADE);
  const Rect ra = place(a), rb = place(b), rc = place(c);
  EXPECT_EQ(ra.left, 0);
  EXPECT_GT(rb.left, ra.left);
  EXPECT_EQ(rc.left - rb.left, rb.left - ra.left);
  EXPECT_EQ(rc.top - rb.top, rb.left - ra.left);
  EXPECT_EQ(ra.Width(), rc.Width());
  EXPECT_EQ(HandlesOf(Client().GetChildrenInZOrder()).front(), c->GetHandle());

  // A hidden child stays where it is; a minimised one goes to the icons.
  const Rect before = place(b);
  b->Show(SW_HIDE);
  a->Show(SW_MINIMIZE);
  EXPECT_TRUE(a->IsMinimized());
  Client().Tile(MDITILE_VERTICAL);
  EXPECT_EQ(place(b), before);
  EXPECT_EQ(place(c), (Rect{0, 0, w, h}));
  Client().ArrangeIcons();
  EXPECT_EQ(place(a).left, 0);
  EXPECT_EQ(place(a).bottom, h);
}

TEST_F(MdiTest, ClosingAChildActivatesTheNextOneAndARefusalKeepsIt) {
  RecordingChild *a = MakeChild("A");
  RecordingChild *b = MakeChild("B");
  RecordingChild *c = MakeChild("C");
  const Handle ha = a->GetHandle(), hc = c->GetHandle();
  Client().ActivateChild(a);
  a->received.clear();
  c->received.clear();
  // Close box: WM_CLOSE; the active one goes and the next in the stacking order (c) follows.
  a->SendMessage(WM_CLOSE);
  EXPECT_EQ(Window::FromHandle(ha), nullptr);
  EXPECT_EQ(Client().GetActiveChild(), c);
  ASSERT_EQ(c->Of(WM_MDIACTIVATE).size(), 1u);
  EXPECT_EQ(c->Of(WM_MDIACTIVATE)[0].wParam, ha);
  EXPECT_EQ(c->Of(WM_MDIACTIVATE)[0].lParam, static_cast<LParam>(hc));
  Pump(); // the object of a goes

  // A child whose view refuses stays.
  struct Refusing : RecordingView {
    using RecordingView::RecordingView;
    bool CanClose() override { return false; }
  };
  auto *d = new RecordingChild(&Client(), "D");
  auto *view = new Refusing(d, 1);
  d->SetClientWindow(view);
  ASSERT_TRUE(d->Create());
  d->SendMessage(WM_CLOSE);
  EXPECT_TRUE(d->Exists());
  EXPECT_EQ(Client().GetActiveChild(), d);

  // WM_MDIDESTROY destroys without asking.
  Client().SendMessage(WM_MDIDESTROY, d->GetHandle());
  EXPECT_EQ(Client().GetActiveChild(), c);
  Client().SendMessage(WM_MDIDESTROY, c->GetHandle());
  Client().SendMessage(WM_MDIDESTROY, b->GetHandle());
  EXPECT_EQ(Client().GetActiveChild(), nullptr);
  EXPECT_TRUE(Client().GetMdiChildren().empty());
}

Menu Popup(std::initializer_list<std::pair<int, const char *>> items) {
  Menu m;
  for (const auto &[id, text] : items)
    m.AppendItem(0, id, text);
  return m;
}

std::vector<std::string> BarTexts(const Menu &bar) {
  std::vector<std::string> t;
  for (const Menu::Item &i : bar.Items())
    t.push_back(i.text);
  return t;
}

MenuDescr FrameDescr() {
  Menu bar;
  bar.AppendPopup(std::make_unique<Menu>(Popup({{100, "&Neu"}})), "&Datei");
  bar.AppendPopup(std::make_unique<Menu>(Popup({{200, "&Kopieren"}})), "&Bearbeiten");
  bar.AppendPopup(std::make_unique<Menu>(Popup({{300, "&Kaskade"}})), "&Fenster");
  bar.AppendPopup(std::make_unique<Menu>(Popup({{400, "&Inhalt"}})), "&Hilfe");
  bar.AppendItem(0, 7431, "ll>-   &1"); // a command on the bar itself, in the help group
  return MenuDescr(bar, {1, 1, 0, 0, 1, 1});
}

TEST_F(MdiTest, TheActiveChildsMenuIsMergedByGroups) {
  frame->SetMenuDescr(FrameDescr());
  EXPECT_EQ(BarTexts(frame->GetMenu()),
            (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Fenster", "&Hilfe", "ll>-   &1"}));
  RecordingChild *a = MakeChild("Bild");
  Menu bar;
  bar.AppendPopup(std::make_unique<Menu>(Popup({{500, "&Speichern"}})), "&Datei");
  bar.AppendPopup(std::make_unique<Menu>(Popup({{600, "&Zoom"}})), "&Ansicht");
  bar.AppendPopup(std::make_unique<Menu>(Popup({{700, "&Bildhilfe"}})), "&Hilfe");
  a->SetMenuDescr(MenuDescr(bar, {1, 0, 1, 0, 0, 1}));
  EXPECT_EQ(BarTexts(frame->GetMenu()),
            (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Ansicht", "&Fenster", "&Hilfe",
                                      "ll>-   &1"}));
  EXPECT_EQ(frame->GetMenu().GetSubMenu(0)->GetItemId(0), 500);
  EXPECT_EQ(frame->GetMenu().GetSubMenu(4)->GetItemId(0), 700);

  // A child without a descriptor shows the frame's bar; going back merges again.
  RecordingChild *b = MakeChild("Plot");
  EXPECT_EQ(frame->GetMenu().GetItemCount(), 5);
  Client().ActivateChild(a);
  EXPECT_EQ(frame->GetMenu().GetItemCount(), 6);
  // When the last child goes, the frame's own bar is back.
  Client().SendMessage(WM_MDIDESTROY, a->GetHandle());
  Client().SendMessage(WM_MDIDESTROY, b->GetHandle());
  EXPECT_EQ(BarTexts(frame->GetMenu()), BarTexts(FrameDescr().GetMenu()));
}

TEST_F(MdiTest, AHiddenDisabledPlaceholderCanBeTheActiveChild) {
  frame->SetMenuDescr(FrameDescr());
  RecordingChild *a = MakeChild("A");
  // The placeholder: hidden, disabled, with a menu that takes away the edit group.
  auto *dummy = new RecordingChild(&Client(), "");
  dummy->Show(SW_HIDE);
  dummy->MoveWindow({0, 0, 40, 30});
  Menu bar;
  bar.AppendPopup(std::make_unique<Menu>(Popup({{800, "&Projekt"}})), "&Projekt");
  dummy->SetMenuDescr(MenuDescr(bar, {0, -1, 1, 0, 0, 0}));
  ASSERT_TRUE(dummy->Create());
  dummy->Enable(false);
  EXPECT_EQ(Client().GetActiveChild(), a); // made hidden: not activated
  EXPECT_FALSE(dummy->IsVisible());

  // Enabled, shown, activated, hidden and disabled again: it stays the active child.
  dummy->Enable(true);
  dummy->Show(SW_SHOW);
  Client().SendMessage(WM_MDIACTIVATE, dummy->GetHandle());
  dummy->Show(SW_HIDE);
  dummy->Enable(false);
  EXPECT_EQ(Client().GetActiveChild(), dummy);
  EXPECT_FALSE(dummy->IsVisible());
  EXPECT_TRUE(a->IsVisible());
  EXPECT_EQ(a->Of(WM_MDIACTIVATE).back().lParam, static_cast<LParam>(dummy->GetHandle()));
  EXPECT_EQ(BarTexts(frame->GetMenu()),
            (std::vector<std::string>{"&Datei", "&Projekt", "&Fenster", "&Hilfe", "ll>-   &1"}));
  // It is listed like any child, hidden or not.
  const auto z = Client().GetChildrenInZOrder();
  EXPECT_NE(std::find(z.begin(), z.end(), dummy), z.end());
}

TEST_F(MdiTest, OpeningAMenuPopupSendsItsMessagesAndRunsTheEnablers) {
  frame->SetMenuDescr(FrameDescr());
  RecordingChild *a = MakeChild("A");
  ViewOf(a)->SetFocus();
  // The view has the focus: its table disables "Kopieren" and handles "Neu".
  ViewOf(a)->onMessage = [](const Message &m) -> std::optional<LResult> {
    if (m.msg == MSG_COMMAND_ENABLE) {
      auto &e = *reinterpret_cast<CommandEnabler *>(m.lParam);
      if (e.GetId() == 200) {
        e.Enable(false);
        return 1;
      }
    }
    return std::nullopt;
  };
  frame->received.clear();
  Menu *edit = frame->OpenMenuPopup(1);
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(frame->Of(WM_INITMENU).size(), 1u);
  ASSERT_EQ(frame->Of(WM_INITMENUPOPUP).size(), 1u);
  EXPECT_EQ(frame->Of(WM_INITMENUPOPUP)[0].wParam, reinterpret_cast<WParam>(edit));
  EXPECT_EQ(frame->Of(WM_INITMENUPOPUP)[0].lParam, 1);
  EXPECT_TRUE(edit->GetState(200, MF_BYCOMMAND) & MF_GRAYED);
  frame->CloseMenuPopup();
  EXPECT_EQ(frame->Of(WM_MENUSELECT).back().wParam, MakeWParam(0, 0xFFFF));
  EXPECT_EQ(frame->OpenMenuPopup(4), nullptr); // a command item, no popup

  // A chosen item is posted to the frame and goes the command route.
  frame->PostMessage(WM_COMMAND, CommandWParam(100), 0);
  Pump();
  EXPECT_EQ(ViewOf(a)->Of(WM_COMMAND).size(), 1u);
}

} // namespace
} // namespace platform
