// The client's walk over its windows: order, lookups, state and layer broadcasts, the refresh
// of views after data-set changes and the messages the children send about themselves.

#include "client_fixture.h"

#include "app/frame/window_layers.h"
#include "platform/application.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/client_request.h"

#include <algorithm>
#include <string>
#include <tuple>

using namespace platform;

namespace {


} // namespace

TEST_F(ClientTest, ChildrenAreVisitedInCreationOrderAndAVisitMayDestroyTheNext) {
  Start();
  Open(101);
  ProbeChild *b = Open(15302);
  Open(5202);
  Client()->ActivateChild(nullptr); // the placeholder is no DMDIChild and never visited
  ASSERT_NE(Client()->Placeholder(), nullptr);
  EXPECT_EQ(ChildIds(), (std::vector<int32_t>{101, 15302, 5202}));

  // The visit to 101 destroys the window that would come next. The walk has to notice this: 15302
  // must not be visited, and 5202 behind it must still be reached.
  std::vector<int32_t> seen;
  Client()->ForEachChild([&](DMDIChild &w) {
    seen.push_back(w.GetWindowId());
    if (w.GetWindowId() == 101)
      b->Destroy(); // the next window goes during the walk
  });
  EXPECT_EQ(seen, (std::vector<int32_t>{101, 5202}));
  Pump();
  EXPECT_EQ(ChildIds(), (std::vector<int32_t>{101, 5202}));
}

TEST_F(ClientTest, LookupsByIdKindsCaptionAndCommandWindow) {
  Start();
  ProbeChild *v1 = Open(101, "Daten 1");
  ProbeChild *v2 = Open(102, "Daten 2");
  ProbeChild *v3 = Open(103, "Messreihe");
  ProbeChild *cmd = Open(5099, "Befehlszeile");
  // A mask of kinds has one bit per window kind, at the position of the kind's number. The command
  // window is of another kind and therefore drops out of the lookups that use this mask.
  const uint32_t views = 1u << static_cast<int>(WindowKind::DataView);
  EXPECT_EQ(Client()->FindChildById(102), v2);
  EXPECT_EQ(Client()->FindChildById(104), nullptr);
  EXPECT_EQ(Client()->FindCommandWindow(), cmd);
  // The second argument says how many matching windows to pass over, in creation order. With three
  // data views, 2 gives the last one and 3 finds nothing.
  EXPECT_EQ(Client()->FindChildOfKinds(views, 0), v1);
  EXPECT_EQ(Client()->FindChildOfKinds(views, 2), v3); // skips two
  EXPECT_EQ(Client()->FindChildOfKinds(views, 3), nullptr);
  // The value -999 asks for the topmost window among the kinds of the mask. The command window was
  // opened later still, but its kind is not asked for, so the answer is v3.
  EXPECT_EQ(Client()->FindChildOfKinds(views, -999), v3); // the topmost: made last

  v2->ClientView().SetFocus();
  // The value -1000 asks for the window that has the focus, and the mask still applies: once the
  // focus is in the command window, the answer is null and not some other data view.
  EXPECT_EQ(Client()->FindChildOfKinds(views, -1000), v2);
  cmd->ClientView().SetFocus();
  EXPECT_EQ(Client()->FindChildOfKinds(views, -1000), nullptr);

  struct Case {
    const char *text;
    int mode;
    DMDIChild *found;
  };
  // The modes come in pairs, the even one ignoring case and the odd one respecting it: "daten 2"
  // finds its window in mode 0 but not in mode 1, "SSR" is found in mode 6 but "ssR" not in mode
  // 7. The texts found stand at the start of the caption for 2 and 3, at its end for 4 and 5, and
  // inside it for 6. Mode 8 finds nothing, even for a caption given exactly.
  const Case cases[] = {
      {"daten 2", 0, v2},
      {"daten 2", 1, nullptr},
      {"DATEN", 2, v1},
      {"Daten", 3, v1},
      {"REIHE", 4, v3},
      {"reihe", 5, v3},
      {"LANGE MESSREIHE", 4, nullptr}, // longer than the caption
      {"SSR", 6, v3},
      {"ssR", 7, nullptr},
      {"Daten 1", 8, nullptr},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Client()->FindChildByCaption(views, c.text, c.mode), c.found)
        << c.text << " mode " << c.mode;
  EXPECT_EQ(Client()->FindChildByCaption(1u << 6, "befehlszeile", 0), cmd);
}

TEST_F(ClientTest, ThePlotOfNumberZeroIsTheCurrentOrTheOnlyOne) {
  Start();
  ProbeChild *p1 = Open(15303);
  // Number 0 needs no selection as long as there is a single plot. With three of them and none
  // current the question has no clear answer, and the result is null.
  EXPECT_EQ(Client()->GetPlotWindow(0), p1);
  ProbeChild *p2 = Open(15304);
  Open(15305);
  EXPECT_EQ(Client()->GetPlotWindow(0), nullptr);
  // A child made current tells the client its number.
  p2->SendMessage(WM_COMMAND, CommandWParam(kCmSelectWindow), 0);
  EXPECT_EQ(Client()->CurrentWindowNumber(), 15304);
  EXPECT_EQ(Client()->GetPlotWindow(0), p2);
  // A number other than 0 names its plot directly, whichever one is current.
  EXPECT_EQ(Client()->GetPlotWindow(15303), p1);
  p2->Destroy();
  Pump();
  // Two plots are left after the current one is destroyed, so 0 is ambiguous again. The client
  // must also forget the number, or it would go on naming a window that is gone.
  EXPECT_EQ(Client()->GetPlotWindow(0), nullptr);
  EXPECT_EQ(Client()->CurrentWindowNumber(), 0);
}

TEST_F(ClientTest, ListingWindowsForARequestLeavesOutTheExcludedOne) {
  Start();
  Open(101, "Ansicht");
  Open(15303, "Plot A");
  Open(15304, "Plot B");
  ListProbe list;
  ClientRequest r;
  // The pointer travels without its type, so it is converted to IdxSel first; the address of that
  // base part is what a reader expecting an IdxSel needs.
  r.a.SetPtr(static_cast<IdxSel *>(&list));
  // Mask 2 selects the plots and 15304 is left out, which leaves one. The call further down uses
  // mask -1 for every kind and excludes number 0, which no window here has, so it counts three.
  EXPECT_EQ(Client()->ListChildWindows(r, 2, 15304), 1);
  EXPECT_EQ(list.items, std::vector<std::string>{"Plot A"});
  list.items.clear();
  EXPECT_EQ(Client()->ListChildWindows(r, -1, 0), 3);
}

TEST_F(ClientTest, DestroyingTheNewestWindowOfAKindGivesItsIdBack) {
  Start();
  // A reference into the client, so the changes made when windows open and close can be read here
  // directly.
  int32_t &counter = Client()->windowIds.plot;
  ProbeChild *older = OpenCounted(&counter);
  ProbeChild *newer = OpenCounted(&counter);
  const int32_t newest = newer->GetWindowId();
  EXPECT_EQ(counter, newest);
  older->Destroy();
  Pump();
  // If the counter went back now, the next window would get the id of newer, which is still open.
  EXPECT_EQ(counter, newest); // not the last one given out
  newer->Destroy();
  Pump();
  EXPECT_EQ(counter, newest - 1);
  // The counter stands at newest - 1, so the next window gets the freed id again.
  EXPECT_EQ(OpenCounted(&counter)->GetWindowId(), newest);
}

TEST_F(ClientTest, StateBroadcastsAskAndMarkEveryWindowOfTheMask) {
  Start();
  ProbeChild *view = Open(101);
  ProbeChild *plot = Open(15303);
  const int32_t plots = 2;
  // Both windows start without the Changed mark, so the answers below depend on the marks set here
  // alone.
  view->SetStateBits(DMDIChild::Changed, false);
  plot->SetStateBits(DMDIChild::Changed, false);
  EXPECT_FALSE(Client()->StateBroadcast(1, -1));
  plot->SetStateBits(DMDIChild::Changed, true);
  // The plot is the changed window and mask 1 does not cover it, so the answer is no; with -1 the
  // same question is answered with yes.
  EXPECT_FALSE(Client()->StateBroadcast(1, 1)); // data views only
  EXPECT_TRUE(Client()->StateBroadcast(1, -1));
  Client()->StateBroadcast(2, plots); // mark saved: Changed off, Saved on
  // Compares the three bits together: Saved and SavedOnce have to be on and Changed has to be off,
  // whatever other state bits the plot has.
  EXPECT_EQ(plot->GetState() & (DMDIChild::Changed | DMDIChild::Saved | DMDIChild::SavedOnce),
            DMDIChild::Saved | DMDIChild::SavedOnce);
  view->SetStateBits(DMDIChild::Modified | DMDIChild::Changed, true);
  Client()->StateBroadcast(3, -1); // mark loaded
  EXPECT_EQ(view->GetState() & (DMDIChild::Modified | DMDIChild::Changed), 0u);
  Client()->StateBroadcast(4, -1);
  EXPECT_TRUE(Client()->StateBroadcast(0, -1)); // saved windows may close
  EXPECT_FALSE(Client()->StateBroadcast(9, -1));

  // Code 5 closes the windows of the mask. They are gone once the waiting messages have been
  // handled, hence the Pump before the count.
  Client()->StateBroadcast(5, plots); // only the plot goes
  Pump();
  EXPECT_EQ(ChildIds(), std::vector<int32_t>{101});
}

TEST_F(ClientTest, LayerQueriesChangeTheMasksAsTheirCodesSay) {
  Start();
  ProbeChild *a = Open(101, "a", 0); // layer 1
  ProbeChild *b = Open(102, "b", 1); // layer 2
  ProbeChild *c = Open(103, "c", -1);
  struct Case {
    const char *what;
    ChildQuery q;
    uint16_t before[3];
    uint16_t after[3];
  };
  // Masks are sums of layer bits, so layer 3 is 4. Duplicating from 1 adds 4 to windows that have
  // bit 1 (3 becomes 7), and a source of 0 means every window, even one with mask 0. The exclusive
  // form takes windows whose mask is exactly 1, so 3 stays as it is. Reducing takes bit 1 away
  // where bit 2 is set too: 3 becomes 2, while 1 is kept.
  const Case cases[] = {
      {"set bits", {kQuerySetLayerBits, 4, 1}, {1, 2, 0}, {5, 6, 4}},
      {"clear bits", {kQuerySetLayerBits, 4, 0}, {5, 6, 4}, {1, 2, 0}},
      {"duplicate 1 to 3", {kQueryDuplicateLayer, 4, 1}, {1, 3, 0}, {5, 7, 0}},
      {"duplicate all", {kQueryDuplicateLayer, 4, 0}, {1, 2, 0}, {5, 6, 4}},
      {"exclusive of 1", {kQueryDuplicateExclusive, 4, 1}, {1, 3, 0}, {5, 3, 0}},
      {"reduce 1 where also 2", {kQueryReduceLayer, 1, 2}, {1, 3, 0}, {1, 2, 0}},
  };
  ProbeChild *w[3] = {a, b, c};
  for (const Case &k : cases) {
    // All three masks are set anew for each case, so no case depends on the one before it.
    for (int i = 0; i < 3; ++i)
      w[i]->SetLayerMask(k.before[i]);
    // QueryChildren takes a query it can change, so it gets a copy and the table stays constant.
    ChildQuery q = k.q;
    Client()->QueryChildren(q);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(w[i]->GetLayerMask(), k.after[i]) << k.what << " window " << i;
  }
  a->SetLayerMask(1);
  b->SetLayerMask(0x104);
  ChildQuery occupied{kQueryOccupiedLayers};
  // The answer joins the masks of the windows: 1 | 0x104 is 0x105. The third window still has mask
  // 0 from the last case and adds nothing.
  EXPECT_EQ(Client()->QueryChildren(occupied).value, 0x105);

  std::vector<StackEntry> stack;
  Client()->CollectStacking(stack);
  ASSERT_EQ(stack.size(), 3u);
  for (StackEntry &e : stack) {
    // The rank has to be chosen before the pointer is cleared in the next step. With the pointers
    // gone, the query must find the windows by the rest of the entry and fill the pointers in
    // again.
    e.rank = e.window == b ? 1 : 2;
    e.window = nullptr;
  }
  ChildQuery ranks{kQuerySetRanks};
  // The query carries just the address of the vector, which therefore has to exist until the call
  // returns.
  ranks.ptr = &stack;
  Client()->QueryChildren(ranks);
  EXPECT_EQ(stack[1].window, b);
  EXPECT_EQ(b->GetStackRank(), 1);
  EXPECT_EQ(c->GetStackRank(), 2);
}

TEST_F(ClientTest, RefreshRunsItsStepsInOrderAndClearsTheMarks) {
  Start();
  std::vector<std::string> log;
  ProbeChild *view = Open(101);
  view->onNotice = [&](ChildQuery &q) { log.push_back("view " + std::to_string(q.code)); };
  ProbeChild *grid = Open(5102);
  // Returning nullopt lets the message go on to its normal handling, so the log records the steps
  // without changing them. The grid and the fit window get their notices themselves, the plot and
  // the image through their client views.
  grid->onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == kMsgGridNotice)
      log.push_back("grid " + std::to_string(m.wParam));
    return std::nullopt;
  };
  ProbeChild *fit = Open(10303);
  fit->onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == kMsgDataSetNotice)
      log.push_back("fit " + std::to_string(m.wParam));
    return std::nullopt;
  };
  ProbeChild *plot = Open(15303);
  plot->ClientView().onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == kMsgDataSetNotice)
      log.push_back("plot " + std::to_string(m.wParam));
    return std::nullopt;
  };
  ProbeChild *image = Open(20303);
  image->ClientView().onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == kMsgDataSetNotice)
      log.push_back("image " + std::to_string(m.wParam));
    return std::nullopt;
  };
  Client()->services.tellDataSetDialogs = [&](uint32_t f) {
    log.push_back("dialogs " + std::to_string(f));
  };

  // Data set 1 is marked and has a grid (the grid reference is only passed on).
  int gridRef = 0;
  Client()->DataSet(1)->editor = reinterpret_cast<GridFrame *>(&gridRef);
  // The refresh works on marked data sets, so one has to be marked before the call.
  Client()->DataSet(1)->SetFlags(true, DsChanged);
  Client()->RefreshViews(1 | 256 | 512 | 4 | 16 | 32 | 2 | 8, true);
  // The layout step also tells the management dialog (0x100) that curves changed.
  const std::vector<std::string> expected{"view 2",   "view 3", "grid 4",     "fit 6",
                                          "dialogs 256", "image 22", "fit 3", "dialogs 48",
                                          "view 6",   "grid 0", "plot 8"};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(Client()->DataSet(1)->flags & DsChanged);
  // The data set must not keep the address of a local variable beyond this test.
  Client()->DataSet(1)->editor = nullptr;

  // A change marks the sets that share its arrays; the modified mark makes it a project change.
  log.clear();
  // The project mark is cleared first, so that IsModified below can have been set by this change
  // alone.
  Client()->SetModified(false);
  Client()->DataSetChanged(0, true);
  EXPECT_TRUE(Client()->DataSet(0)->flags & DsModified);
  EXPECT_TRUE(Client()->IsModified());
  // The changed mark is already off again because DataSetChanged runs a refresh itself; the "plot
  // 8" in the log shows that it did.
  EXPECT_FALSE(Client()->DataSet(0)->flags & DsChanged);
  EXPECT_NE(std::find(log.begin(), log.end(), "plot 8"), log.end());
}

TEST_F(ClientTest, AnIndexShiftReachesEveryKindAndTheToolButtons) {
  Start();
  ProbeChild *view = Open(101);
  ProbeChild *grid = Open(5102);
  ProbeChild *fit = Open(10303);
  ProbeChild *plot = Open(15303);
  ProbeChild *image = Open(20303);
  // A binding on data set 1 follows it.
  const int32_t binding[3] = {1, 0, kDataSetTarget + 1};
  bool changed = false;
  Client()->toolButtons.DefineRequest(-1, 1, reinterpret_cast<std::intptr_t>("x"),
                                      reinterpret_cast<std::intptr_t>(binding), changed);
  ASSERT_EQ(Client()->toolButtons.list.Entries().size(), 1u);
  std::vector<uint32_t> marksSeen;
  // The marks are set just while the sets are being moved and are cleared before the call returns,
  // so they have to be read from inside this callback.
  Client()->services.tellDataSetDialogs = [&](uint32_t) {
    for (uint32_t i = 0; i < Client()->DataSetCount(); ++i)
      marksSeen.push_back(Client()->DataSet(static_cast<int>(i))->flags & DsChanged);
  };
  ASSERT_TRUE(Client()->EnsureDataSets(5));
  // Drops whatever was recorded while the data sets were being created.
  marksSeen.clear();
  // The order 0 1 2 3 4 becomes 0 3 1 2 4. Set 1 is now 2, set 2 is now 3 and set 3 is now 1,
  // while 0 and 4 keep their numbers; that is why exactly the places 1 to 3 are marked.
  ASSERT_TRUE(Client()->MoveDataSets(1, 4, 2)); // sets 1, 2 before set 4

  ASSERT_FALSE(view->notices.empty());
  // The view receives the same three numbers as the call, so it can work out the new places of its
  // own data sets from them.
  EXPECT_EQ(view->notices.back().code, kNoticeIndexShift);
  EXPECT_EQ(std::make_tuple(view->notices.back().value, view->notices.back().arg,
                            view->notices.back().arg2),
            std::make_tuple(1, 4, 2));
  ASSERT_EQ(grid->Of(kMsgGridNotice).size(), 1u);
  EXPECT_EQ(grid->Of(kMsgGridNotice)[0].wParam, 3u);
  ASSERT_EQ(fit->Of(kMsgDataSetNotice).size(), 1u);
  EXPECT_EQ(fit->Of(kMsgDataSetNotice)[0].wParam, 5u);
  ASSERT_EQ(plot->ViewGot(kMsgDataSetNotice).size(), 1u);
  EXPECT_EQ(plot->ViewGot(kMsgDataSetNotice)[0].wParam, 17u);
  EXPECT_EQ(image->ViewGot(kMsgDataSetNotice)[0].wParam, 17u);
  // The binding's data set moved from 1 to 2.
  EXPECT_EQ(Client()->toolButtons.list.Entries()[0].Targets(),
            std::vector<int32_t>{kDataSetTarget + 2});
  // Sets 1 to 3 were marked while the dialogs were told, none afterwards.
  EXPECT_EQ(marksSeen, (std::vector<uint32_t>{0, 2, 2, 2, 0, 0}));
  for (uint32_t i = 0; i < Client()->DataSetCount(); ++i)
    EXPECT_FALSE(Client()->DataSet(static_cast<int>(i))->flags & DsChanged);
}

TEST_F(ClientTest, GridsKeepOrReleaseTheirDataSets) {
  Start();
  ProbeChild *grid = Open(5102);
  int ref = 0;
  // Data set 2 is the one with an editor here. The address merely identifies it and is not used as
  // a real GridFrame by this test.
  Client()->DataSet(2)->editor = reinterpret_cast<GridFrame *>(&ref);
  grid->onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == kMsgGridNotice && m.wParam == 2)
      return 1001; // keeps it
    return std::nullopt;
  };
  // Neither of these sets has an editor, so no grid is asked. The single message counted below
  // confirms it, as it comes from the second call.
  EXPECT_TRUE(Client()->GridsRelease({0, 1}));
  EXPECT_FALSE(Client()->GridsRelease({0, 2}));
  ASSERT_EQ(grid->Of(kMsgGridNotice).size(), 1u);
  EXPECT_EQ(grid->Of(kMsgGridNotice)[0].lParam, reinterpret_cast<LParam>(&ref));
  Client()->DataSet(2)->editor = nullptr;
}

TEST_F(ClientTest, ThePaletteIsStoredAndSentToTheViewsOnlyWhenItChanged) {
  Start();
  ProbeChild *view = Open(101);
  // A copy, so changing p leaves the client's palette alone until it is handed over. Setting it
  // unchanged must not send a notice.
  ColorPalette p = Client()->palette;
  Client()->SetClientPalette(p);
  EXPECT_TRUE(view->notices.empty());
  p.SetRGB(0, 1, 2, 3);
  Client()->SetClientPalette(p);
  ASSERT_EQ(view->notices.size(), 1u);
  EXPECT_EQ(view->notices[0].code, kNoticePalette);
  EXPECT_EQ(Client()->palette.GetColor(0), MakeClampedRGB(1, 2, 3));
  // The command brings back the standard palette. The client's palette was changed just before, so
  // this is a real change and leads to a second notice.
  Client()->SendMessage(WM_COMMAND, CommandWParam(7235), 0);
  ColorPalette standard;
  standard.SetDefault();
  EXPECT_EQ(Client()->palette, standard);
  EXPECT_EQ(view->notices.size(), 2u);
}

TEST_F(ClientTest, FocusRequestsAndThePlaceholder) {
  Start();
  ProbeChild *a = Open(101);
  Client()->SendMessage(kMsgFocusRequest, 1, 0);
  MdiChild *dummy = Client()->Placeholder();
  ASSERT_NE(dummy, nullptr);
  // The placeholder holds the activation although it is neither visible nor enabled, so no real
  // child is active in the meantime.
  EXPECT_EQ(Client()->GetActiveChild(), dummy);
  EXPECT_FALSE(dummy->IsVisibleItself());
  EXPECT_FALSE(dummy->IsEnabled());

  Client()->ActivateChild(a);
  a->Show(SW_SHOWMAXIMIZED);
  // The same request made the placeholder active above. With a maximised child it is answered with
  // 1 and the activation stays put.
  EXPECT_EQ(Client()->SendMessage(kMsgFocusRequest, 1, 0), 1);
  EXPECT_EQ(Client()->GetActiveChild(), a); // maximised: nothing changes
  a->Show(SW_RESTORE);

  // An invisible active window hands the activation to the placeholder.
  a->Show(SW_HIDE);
  // Returns true because the hidden window was still the active one and had to be replaced.
  EXPECT_TRUE(Client()->EnsureActiveVisible(nullptr));
  EXPECT_EQ(Client()->GetActiveChild(), dummy);
  Client()->DestroyPlaceholder();
  Pump();
  EXPECT_EQ(Client()->Placeholder(), nullptr);
}

TEST_F(ClientTest, ForwardedAndSaveMessagesReachEveryClientWindow) {
  Start();
  ProbeChild *a = Open(101);
  ProbeChild *b = Open(20303);
  Client()->SendMessage(kMsgForwardToChildren, 7, 9);
  // A data view and an image window both get the message in their client views, with wParam and
  // lParam unchanged.
  for (ProbeChild *w : {a, b}) {
    ASSERT_EQ(w->ViewGot(kMsgForwardToChildren).size(), 1u);
    EXPECT_EQ(w->ViewGot(kMsgForwardToChildren)[0].wParam, 7u);
    EXPECT_EQ(w->ViewGot(kMsgForwardToChildren)[0].lParam, 9);
  }
  ChildQuery save{kQuerySaveSettingsAll};
  Client()->QueryChildren(save);
  EXPECT_EQ(b->ViewGot(WM_SAVE_SETTINGS).size(), 1u);

  int moved[2] = {};
  Client()->services.moveDataSetDialogs = [&](int dx, int dy) {
    moved[0] = dx;
    moved[1] = dy;
  };
  // Packs the movement into two 16-bit halves, dx below and dy above. The -5 becomes 0xFFFB in the
  // upper half, and the receiver has to read it as signed: taken as unsigned it would be 65531.
  Client()->SendMessage(WM_FRAME_MOVED, 0, static_cast<LParam>((uint32_t(-5) << 16) | 7u));
  EXPECT_EQ(moved[0], 7);
  EXPECT_EQ(moved[1], -5);
  // The child itself gets this message, besides the callback for the dialogs.
  EXPECT_EQ(a->Of(WM_FRAME_MOVED).size(), 1u);
}
