// The command language's window requests (request 13, sub-kind 3) answered by the client for
// every kind of window: lookups, the show codes with the layer rule, place and size read back,
// closing, the title copy, colours, and what reaches the data views' kind.

#include "client_fixture.h"

#include "app/mdi/window_kinds.h"
#include "support/dialog_answer.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/modal_script.h"
#include "ui/dialog/sel_dialogs.h"
#include "ui/dialog/client_request.h"

#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int32_t kPlot = 15303, kPlot2 = 15304, kImage = 20303, kCommand = 5099, kView = 101;

class WindowRequestTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
  }
  void TearDown() override {
    UnregisterWindowKind(WindowKind::DataView);
    Client()->services.openDataFrame = nullptr;
    Client()->services.setPaperColour = nullptr;
    Client()->SetCurrentLayer(0);
    ClientTest::TearDown();
  }
  // The record as the command window sends it; answers the code.
  int32_t Ask(int32_t code, int64_t a = 0, int64_t b = 0, int64_t c = 0) {
    last = ClientRequest{};
    last.kind = 3;
    last.code = code;
    last.a.word = a;
    last.b.word = b;
    last.c.word = c;
    EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, kRequestScript,
                                    reinterpret_cast<LParam>(&last)),
              kRequestHandled);
    return last.code;
  }
  static int64_t P(const void *p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }
  Rect InClient(DMDIChild &w) {
    const Rect r = w.GetWindowRect();
    const Point p = Client()->ScreenToClient({r.left, r.top});
    return {p.x, p.y, p.x + r.Width(), p.y + r.Height()};
  }
  ClientRequest last;
};

TEST_F(WindowRequestTest, EveryKindAnswersTheCommonCodes) {
  for (int32_t id : {kPlot, kImage, kCommand, 5203, 5102}) {
    ProbeChild *w = Open(id, "Fenster");
    EXPECT_EQ(Ask(1000, id), id) << id;
    EXPECT_EQ(last.a.word, 0) << id; // the window field is cleared
    EXPECT_EQ(Ask(1003, id, P("Neuer Titel")), id) << id;
    EXPECT_EQ(w->GetCaption(), "Neuer Titel") << id;
    EXPECT_EQ(Ask(1002, id), id) << id;
    EXPECT_STREQ(last.a.Ptr<const char>(), "Neuer Titel") << id;
    EXPECT_EQ(Ask(1004, id, P("Tipp"), 120), id) << id;
    EXPECT_EQ(Ask(1004, id, 0, 0), id) << id; // no text: the tip goes
    // Codes no kind but the data views (or the command window) has.
    for (int32_t code : {1009, 1010, 1013, 1029, 1045, 1046}) {
      if (!(code == 1029 && id == kCommand)) {
        EXPECT_EQ(Ask(code, id), 0) << id << " " << code;
      }
    }
    w->Destroy();
  }
  // Outside the window codes, and unknown numbers.
  EXPECT_EQ(Ask(1047, kPlot), 0);
  EXPECT_EQ(Ask(999, kPlot), 0);
  for (int32_t code : {1000, 1001, 1002, 1005, 1006})
    EXPECT_EQ(Ask(code, 12345), 0) << code;
  EXPECT_EQ(Ask(1000, 0), 0);
}

TEST_F(WindowRequestTest, PlaceAndSizeReadBackWithoutTouchingActivationOrOrder) {
  ProbeChild *a = Open(kPlot, "A");
  ProbeChild *b = Open(kImage, "B");
  const Rect before = InClient(*a);
  ASSERT_TRUE(b->IsActive());
  EXPECT_EQ(Ask(1006, kPlot, 37, 41), kPlot);
  Rect now = InClient(*a);
  EXPECT_EQ(now.left, 37);
  EXPECT_EQ(now.top, 41);
  EXPECT_EQ(now.Width(), before.Width());
  EXPECT_EQ(now.Height(), before.Height());
  EXPECT_EQ(Ask(1007, kPlot, 333, 222), kPlot);
  now = InClient(*a);
  EXPECT_EQ(now.Width(), 333);
  EXPECT_EQ(now.Height(), 222);
  EXPECT_EQ(now.left, 37);
  EXPECT_EQ(now.top, 41);
  EXPECT_TRUE(b->IsActive());
  EXPECT_FALSE(a->IsActive());
}

TEST_F(WindowRequestTest, ShowCodesFollowTheLayerRule) {
  ProbeChild *w = Open(kPlot, "Schau", 0); // layer 1
  struct Case {
    int32_t show;
    int32_t answer; // 0: not served
    const char *state;
  };
  auto state = [&] {
    return !w->IsVisibleItself() ? "hidden"
           : w->IsMinimized()    ? "minimised"
           : w->IsMaximized()    ? "maximised"
                                 : "normal";
  };
  const Case inLayer[] = {
      {13, kPlot, "maximised"}, // 13 - 10 in the current layer
      {1, kPlot, "normal"},     {2, kPlot, "minimised"}, {11, kPlot, "normal"},
      {0, kPlot, "hidden"},     {1, kPlot, "normal"},    {4, 0, "normal"},
      {7, 0, "normal"},         {10, 0, "normal"}, // in the current layer: not hidden
      {20, 0, "normal"}, // 10 after the layer rule: not served either
      {9, kPlot, "normal"},
      {8, kPlot, "normal"},     {21, 0, "normal"},
  };
  for (const Case &c : inLayer) {
    EXPECT_EQ(Ask(1005, kPlot, c.show), c.answer) << c.show;
    EXPECT_STREQ(state(), c.state) << c.show;
  }
  // Layer 2 in view, the window only in layer 1: codes above 10 stay and are not served.
  Client()->SetCurrentLayer(2);
  ASSERT_FALSE(w->IsVisibleInLayer());
  EXPECT_EQ(Ask(1005, kPlot, 13), 0);
  EXPECT_EQ(Ask(1005, kPlot, 10), kPlot);
  EXPECT_STREQ(state(), "hidden");
}

TEST_F(WindowRequestTest, CloseAnswersOneOnlyWhenTheWindowIsGone) {
  ProbeChild *stubborn = Open(kImage, "Bleibt");
  stubborn->onMessage = [](const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_CLOSE)
      return 0; // refuses
    return std::nullopt;
  };
  EXPECT_EQ(Ask(1001, kImage), 0);
  EXPECT_EQ(Ask(1000, kImage), kImage);
  Open(kPlot, "Geht");
  EXPECT_EQ(Ask(1001, kPlot), 1);
  for (int32_t code : {1000, 1001, 1002, 1003, 1005, 1007}) {
    EXPECT_EQ(Ask(code, kPlot, P("x"), 1), 0) << code;
    EXPECT_EQ(last.a.word, 0) << code;
  }
}

TEST_F(WindowRequestTest, TheTitleHandedOutIsACopyThatOutlivesCaptionAndWindow) {
  ProbeChild *w = Open(kPlot, "Messreihe Nord");
  Ask(1002, kPlot);
  const char *title = last.a.Ptr<const char>();
  ASSERT_NE(title, nullptr);
  w->SetCaption("Ein viel längerer Titel, der den alten Speicher nicht mehr braucht");
  EXPECT_STREQ(title, "Messreihe Nord");
  EXPECT_EQ(Ask(1001, kPlot), 1);
  EXPECT_STREQ(title, "Messreihe Nord");
}

TEST_F(WindowRequestTest, FindByKindNumberCaptionAndOrder) {
  // No data views: kind 0, window 0 gives no window of kind index 9.
  EXPECT_EQ(Ask(18, 0, 0), 0x09000000);
  Open(kPlot, "Erster Plot");
  Open(kImage, "Bild");
  Open(kPlot2, "Zweiter Plot");
  Open(kCommand, "Befehlseingabe");
  struct Case {
    int32_t options;
    int64_t g;
    int64_t mode;
    int32_t answer;
  };
  const std::string second = "zweiter plot";
  const Case cases[] = {
      {1, 0, 0, 0x01000000 | kPlot},
      {1, 1, 0, 0x01000000 | kPlot2},
      {1, 2, 0, 0x09000000},           // only two plots
      {4, 0, 0, 0x04000000 | kImage},  // image windows
      {7, 0, 0, 0x07000000 | kCommand}, // the command window
      {0x200, 1, 0, 0x04000000 | kImage}, // diagram-like windows in child order
      {0x200, 3, 0, 0x09000000},          // the command window is not one of them
      {0x201, -999, 0, 0x01000000 | kPlot2}, // the topmost (the last opened)
      {0x101, P(second.c_str()), 0, 0x01000000 | kPlot2}, // caption, any case
      {0x101, P(second.c_str()), 1, 0x09000000},          // caption, exact case
      {0x101, P("Plot"), 4, 0x01000000 | kPlot},          // ends with
      {10, 0, 0, 0},                                       // kind index out of range
  };
  for (const Case &c : cases)
    EXPECT_EQ(Ask(18, c.options, c.g, c.mode), c.answer) << std::hex << c.options << " " << c.g;
  // Option -1: the kind index of a number.
  const std::pair<int32_t, int32_t> kinds[] = {{101, 0},  {kPlot, 1}, {10400, 2}, {5400, 3},
                                               {kImage, 4}, {5150, 5}, {5250, 6},  {5100, 7},
                                               {5101, 8},  {0, 9},     {99, 9}};
  for (auto [number, index] : kinds)
    EXPECT_EQ(Ask(18, -1, number), index) << number;
}

TEST_F(WindowRequestTest, FindAsksTheUserForAnyOtherNegativeCount) {
  Open(kPlot, "Erster Plot");
  Open(kImage, "Bild");
  {
    // The chooser lists the plots only; the first line is picked.
    std::vector<std::string> captions;
    uitest::DialogAnswer answer([&](HDialog &d) {
      captions.push_back(d.GetCaption());
      IdxListBox *list = dynamic_cast<ChildSelDialog &>(d).GetList();
      ASSERT_EQ(list->GetCount(), 1);
      list->SetSelIndex(0);
      uitest::Click(d, IDOK);
    });
    EXPECT_EQ(Ask(18, 1, -5, P("Welcher Plot?")), 0x01000000 | kPlot);
    EXPECT_EQ(captions, (std::vector<std::string>{"Welcher Plot?"}));
  }
  {
    uitest::DialogAnswer answer({uitest::DialogStep{"Welcher Plot?", {}, {}, IDCANCEL}});
    EXPECT_EQ(Ask(18, 1, -1, P("Welcher Plot?")), 0x09000000);
  }
}

TEST_F(WindowRequestTest, ColourGoesToTheDiagramPaperOrTheFrame) {
  std::vector<std::pair<Handle, int32_t>> paper;
  Client()->services.setPaperColour = [&](Window &view, int32_t colour) {
    paper.push_back({view.GetHandle(), colour});
    return true;
  };
  ProbeChild *plot = Open(kPlot, "Plot");
  ProbeChild *image = Open(kImage, "Bild");
  EXPECT_EQ(Ask(1008, kPlot, 0x00FF00), kPlot);
  ASSERT_EQ(paper.size(), 1u);
  EXPECT_EQ(paper[0].first, plot->GetClientWindow()->GetHandle());
  EXPECT_EQ(paper[0].second, 0x00FF00);
  EXPECT_EQ(plot->GetBackgroundColour(), MdiChild::kNoColour);
  EXPECT_EQ(Ask(1008, kImage, 0x0000FF), kImage);
  EXPECT_EQ(paper.size(), 1u); // an image window shows no diagram
  EXPECT_EQ(image->GetBackgroundColour(), 0x0000FFu);
  // A diagram kind whose window shows none keeps the frame's background.
  Client()->services.setPaperColour = [](Window &, int32_t) { return false; };
  EXPECT_EQ(Ask(1008, kPlot, 0x123456), kPlot);
  EXPECT_EQ(plot->GetBackgroundColour(), 0x123456u);
}

TEST_F(WindowRequestTest, PasteOnlyOnTheCommandWindow) {
  ProbeChild *command = Open(kCommand, "Befehlseingabe");
  command->ClientView().onMessage = [](const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_PASTE)
      return 7;
    return std::nullopt;
  };
  EXPECT_EQ(Ask(1029, kCommand), 7);
  EXPECT_EQ(command->ViewGot(WM_PASTE).size(), 1u);
  ProbeChild *image = Open(kImage, "Bild");
  EXPECT_EQ(Ask(1029, kImage), 0);
  EXPECT_TRUE(image->ViewGot(WM_PASTE).empty());
}

TEST_F(WindowRequestTest, OnlyTheDataViewsOwnCodesReachTheirKind) {
  std::vector<std::pair<int32_t, int32_t>> reached; // code, window number in the record
  WindowKindEntry views;
  views.kind = WindowKind::DataView;
  views.request = [&](ClientRequest &r) {
    reached.push_back({r.code, r.a.Int()});
    r.code = 4711;
  };
  RegisterWindowKind(std::move(views));
  Open(kView, "Datenansicht");
  Open(kPlot, "Plot");
  for (int32_t code : {1010, 1011, 1012, 1014, 1015, 1045, 1046})
    EXPECT_EQ(Ask(code, kView, 1, 0), 4711) << code;
  EXPECT_EQ(Ask(1013, kView), 0);
  EXPECT_EQ(Ask(1029, kView), 0);
  EXPECT_EQ(Ask(1010, kPlot), 0);
  EXPECT_EQ(Ask(1010, 102), 0); // no such view
  ASSERT_EQ(reached.size(), 7u);
  for (auto [code, number] : reached)
    EXPECT_EQ(number, kView) << code;
  // The common codes stay the client's.
  EXPECT_EQ(Ask(1000, kView), kView);
  EXPECT_EQ(reached.size(), 7u);
}

TEST_F(WindowRequestTest, OpenViewFindsAViewShowingTheSetsOrOpensOne) {
  Client()->EnsureDataSets(4);
  std::vector<uint32_t> masks;
  ProbeChild *made = nullptr;
  Client()->services.openDataFrame = [&](uint32_t mask) -> DMDIChild * {
    masks.push_back(mask);
    made = Open(kView, "Datenansicht");
    return made;
  };
  auto marked = [&] {
    std::vector<int> list;
    for (uint32_t i = 0; i < Client()->DataSetCount(); ++i)
      if (Client()->DataSet(static_cast<int>(i))->flags & DsMarked)
        list.push_back(static_cast<int>(i));
    return list;
  };
  // Hidden and empty: the single index -1.
  int32_t hidden[] = {-1};
  EXPECT_EQ(Ask(17, 0, 1, P(hidden)), kView);
  ASSERT_EQ(masks.size(), 1u);
  EXPECT_EQ(masks[0], static_cast<uint32_t>(DsMarked));
  EXPECT_FALSE(made->IsVisibleItself());
  EXPECT_TRUE(marked().empty());
  // A view that shows every listed set is shown again instead of a new one.
  made->onNotice = [&](ChildQuery &q) {
    if (q.code == kNoticeFindView && q.value == static_cast<int32_t>(DsMarked))
      q.result = made;
  };
  int32_t sets[] = {1, 3, 99}; // 99: beyond the list, skipped
  EXPECT_EQ(Ask(17, 0, 3, P(sets)), kView);
  EXPECT_EQ(masks.size(), 1u);
  EXPECT_TRUE(made->IsVisibleItself());
  EXPECT_EQ(marked(), (std::vector<int>{1, 3}));
  // Without a data-view kind nothing is opened.
  made->onNotice = nullptr;
  Client()->services.openDataFrame = nullptr;
  EXPECT_EQ(Ask(17, 0, 1, P(sets)), 0);
}

} // namespace
