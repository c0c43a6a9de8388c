// Message 1144 driven through every request code and every sub-kind of request 13: what the
// client answers itself, what reaches the receivers of other parts of the program (recording
// stand-ins here), and hostile records that must change nothing.

#include "client_fixture.h"

#include "app/mdi/window_kinds.h"
#include "app/tools/user_tool_buttons.h"
#include "base/array/arry.h"
#include "base/datafile/clip_formats.h"
#include "base/text/new_str.h"
#include "platform/clipboard.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/client_request.h"
#include "ui/files/dropped_files.h"
#include "ui/support/ui_fixture.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace platform;

namespace {


// One field layout serves all request codes, so the meaning of the arguments changes with the code
// sent: sub is the sub-kind for request 13, but a data-set index for request 3 and a window number
// for requests 4 and 6. The field code is both input and answer, which is why many tests preset it
// to a value that the expected answer cannot be confused with.
ClientRequest Script(int32_t sub, int32_t code, int64_t a = 0, int64_t b = 0, int64_t c = 0) {
  ClientRequest r;
  r.kind = sub;
  r.code = code;
  r.a.word = a;
  r.b.word = b;
  r.c.word = c;
  return r;
}

// Packs a pointer into a 64-bit record word. Only the address travels, so the object must stay
// alive until the request has returned.
int64_t P(const void *p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// Starts the client before each test, so every test begins with three data sets, indexes 0 to 2.
// An index of 3 is therefore the first missing one wherever a test has not added sets.
class RequestTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
  }
  // The window-kind registry is reached through free functions, not through the client, and the
  // receivers registered by tests capture local variables by reference. Unregistering all four
  // kinds keeps a later test from calling into a finished one.
  void TearDown() override {
    for (WindowKind k :
         {WindowKind::DataView, WindowKind::Plot, WindowKind::Fit, WindowKind::Image})
      UnregisterWindowKind(k);
    ClientTest::TearDown();
  }
  // Takes the raw parameter for codes that expect a plain number, a bare array or no record at
  // all. The overloads below pass a record by address, so answers appear in the caller's own
  // variable.
  LResult Send(int code, LParam l) { return Client()->SendMessage(WM_CLIENT_REQUEST, code, l); }
  LResult Send(int code, ClientRequest &r) { return Send(code, reinterpret_cast<LParam>(&r)); }
  LResult Send(int code, TransferRequest &r) { return Send(code, reinterpret_cast<LParam>(&r)); }
  void Name(int i, const char *n) { Client()->SetDataSetComment(i, n); }
  // Expected message boxes are announced here with their answer and text before the request that
  // raises them is sent.
  uitest::Prompts prompts;
};

} // namespace

// Separates two kinds of failure: an unknown code or sub-kind returns 0, while a known one without
// a receiver returns kRequestHandled and reports the failure by a zero in the record.
TEST_F(RequestTest, CodesWithoutAReceiverAnswerNotHandled) {
  // Nothing of the other parts is there: no made-up success. (The data-entry windows' own tests
  // open grids through request 16.)
  Client()->services.openGrid = nullptr;
  // Cleared so that service 1017 below, which is forwarded to this receiver, finds nobody to
  // answer it.
  Client()->services.dataSetFileService = nullptr;
  ClientRequest r = Script(0, 0);
  struct Case {
    int code;
    LParam l;
    LResult answer;
  };
  const Case cases[] = {
      {14, reinterpret_cast<LParam>(&r), 0},
      {15, reinterpret_cast<LParam>(&r), 0},
      {17, reinterpret_cast<LParam>(&r), 0},
      {21, reinterpret_cast<LParam>(&r), 0},
      {-1, reinterpret_cast<LParam>(&r), 0},
      {5, 0, 0}, // no record
      {16, -1, kRequestHandled},
      {16, 1, kRequestHandled}, // no grid opened
  };
  for (const Case &c : cases)
    EXPECT_EQ(Send(c.code, c.l), c.answer) << c.code;

  for (int sub : {3, 4, 5, 7, 8, 12}) {
    // Sub-kind 8 reads code as a service number, so it needs one that is forwarded, such as 1017.
    // All codes start nonzero, which makes the zero checked afterwards a real answer and not a
    // leftover.
    ClientRequest q = Script(sub, sub == 8 ? 1017 : 1, 0, 0, 0);
    EXPECT_EQ(Send(13, q), kRequestHandled) << sub;
    EXPECT_EQ(q.code, 0) << sub;
  }
  // Sub-kinds run from 0 to 12, so 13 and -1 are the nearest values outside on either side.
  ClientRequest unknown = Script(13, 5);
  EXPECT_EQ(Send(13, unknown), 0);
  ClientRequest negative = Script(-1, 5);
  EXPECT_EQ(Send(13, negative), 0);
  // 1016 lies between two services that exist, 1015 and 1017, so a plain range check on the number
  // would wrongly accept it.
  ClientRequest service = Script(8, 1016, 1);
  EXPECT_EQ(Send(13, service), 0); // unknown data-set service
}

TEST_F(RequestTest, RequestsReachTheirReceivers) {
  std::vector<std::string> got;
  auto &s = Client()->services;
  s.openDataView = [&](int i) {
    got.push_back("view " + std::to_string(i));
    return true;
  };
  ProbeChild *plotWindow = Open(15310);
  s.openPlotWindow = [&](void *plot, int64_t options) -> DMDIChild * {
    got.push_back("plot " + std::to_string(options) + (plot ? " object" : ""));
    return plotWindow;
  };
  s.bindCommandWindow = [&](void *) { got.push_back("bind"); };
  s.dataSetSubDialog = [&](const SubDialogRequest &q) {
    got.push_back("sub " + std::to_string(q.dataSet) + (q.negative ? " neg " : " ") +
                  std::to_string(q.code) + " " + q.text + " " + std::to_string(q.values[1]) +
                  (q.update ? " update" : ""));
  };
  s.plotSelectionShows = [&](void *, int i) { return i == 2 ? 1 : 0; };
  s.openGrid = [&](int i) {
    got.push_back("grid " + std::to_string(i));
    return i == 1;
  };
  ClientRequest r = Script(2, 0);
  EXPECT_EQ(Send(3, r), kRequestHandled);
  int plotObject = 0;
  // On the way in a holds the plot object and b the options; on the way out the same words hold
  // the window and its number. The object is never looked into, so the address of an int is
  // enough.
  r = Script(0, 0, P(&plotObject), 77);
  EXPECT_EQ(Send(7, r), kRequestHandled);
  EXPECT_EQ(r.a.Ptr<DMDIChild>(), plotWindow);
  EXPECT_EQ(r.b.Int(), 15310);
  int binding[8] = {};
  EXPECT_EQ(Send(9, reinterpret_cast<LParam>(binding)), kRequestHandled);
  const double values[2] = {0.5, 2.5};
  // A negative index carries a flag as well as a data set: -3 arrives as data set 2 with negative
  // set. Request 11 also arrives with update set, whereas request 10 below does not.
  r = Script(-3, 4, 0, P("abc"), P(values));
  EXPECT_EQ(Send(11, r), kRequestHandled);
  r = Script(1, 6, 0, P("x"));
  EXPECT_EQ(Send(10, r), kRequestHandled);
  r = Script(2, 9);
  EXPECT_EQ(Send(12, r), kRequestHandled);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Send(16, 1), kRequestHandledByGrid);
  EXPECT_EQ(Send(16, 2), kRequestHandled);
  EXPECT_EQ(Send(16, 7), kRequestHandled); // no such data set: nothing opened
  const std::vector<std::string> expected{
      "view 2", "plot 77 object", "bind", "sub 2 neg 4 abc 2.500000 update", "sub 1 6 x 0.000000",
      "grid 1", "grid 2"};
  EXPECT_EQ(got, expected);

  // The command language's requests for window kinds go to the kind's receiver.
  std::vector<int32_t> kinds;
  for (WindowKind k :
       {WindowKind::DataView, WindowKind::Plot, WindowKind::Fit, WindowKind::Image}) {
    WindowKindEntry entry;
    entry.kind = k;
    // The kind is captured by value because the loop variable is gone by the time a request
    // arrives, while the list is captured by reference to collect across all four receivers.
    entry.request = [&kinds, k](ClientRequest &q) {
      kinds.push_back(q.kind);
      q.code = 10 + static_cast<int>(k);
    };
    RegisterWindowKind(entry);
  }
  for (int sub : {4, 5}) {
    ClientRequest q = Script(sub, 1);
    EXPECT_EQ(Send(13, q), kRequestHandled);
  }
  // Of sub-kind 3 only the data views' own codes on a view (the client answers the rest).
  ClientRequest common = Script(3, 1);
  EXPECT_EQ(Send(13, common), kRequestHandled);
  Open(101);
  // Code 1010 with the number of an open view is passed on. The request with code 1 before it was
  // not, so the final list holds a single 3.
  ClientRequest view = Script(3, 1010, 101);
  EXPECT_EQ(Send(13, view), kRequestHandled);
  // Image requests go to the kind when they name an image window.
  Open(20305);
  ClientRequest image = Script(7, 1, 20305);
  EXPECT_EQ(Send(13, image), kRequestHandled);
  EXPECT_EQ(kinds, (std::vector<int32_t>{4, 5, 3, 7}));
}

// A window number in the record is turned into a view pointer before the receiver sees it, so
// everything that could go wrong with the number has to be settled by the client first.
TEST_F(RequestTest, ImageRequestsAreRoutedByWindowNumber) {
  std::vector<ClientRequest> got;
  WindowKindEntry entry;
  entry.kind = WindowKind::Image;
  entry.request = [&got](ClientRequest &q) {
    got.push_back(q);
    q.code = 5;
  };
  RegisterWindowKind(entry);
  ProbeChild *a = Open(20302);
  // IMAGE(n): 20302 + n whether or not the window exists, in 64 bits; 0 outside the range.
  struct Case {
    int64_t n;
    // The upper bound is checked on both sides: 20302 + 4999 = 25301 is still a number, 5000 is
    // not. INT32_MAX and INT64_MIN would overflow or wrap if the sum were formed in 32 bits.
    int32_t answer;
  } numbers[] = {{0, 20302}, {4999, 25301}, {5000, 0}, {-1, 0}, {INT32_MAX, 0}, {INT64_MIN, 0}};
  for (const Case &c : numbers) {
    ClientRequest q = Script(7, 17, 0, c.n, 1);
    EXPECT_EQ(Send(13, q), kRequestHandled);
    EXPECT_EQ(q.code, c.answer) << c.n;
  }
  // These numbers are computed by the client alone; the registered receiver must not be asked.
  EXPECT_TRUE(got.empty());
  // A window that does not exist, or is no image window: 0 and no window.
  for (int64_t id : {int64_t{20303}, int64_t{15302}, int64_t{0x100000000} + 20302}) {
    // The third number has the low 32 bits of 20302, which is open. Cutting the word down to 32
    // bits before the lookup would find that window and answer for the wrong one.
    ClientRequest q = Script(7, 1040, id, 1, 2);
    EXPECT_EQ(Send(13, q), kRequestHandled);
    EXPECT_EQ(q.code, 0) << id;
    EXPECT_EQ(q.a.word, 0) << id;
  }
  EXPECT_TRUE(got.empty());
  // The window's view answers; COPY's target number becomes that window's view. A number that
  // names no image window fails at once: a null view would read as copy option 0.
  ProbeChild *b = Open(20310);
  ClientRequest copy = Script(7, 1028, 20302, 0, 20310);
  Send(13, copy);
  ClientRequest none = Script(7, 1028, 20302, 0, 20311);
  Send(13, none);
  // Only the first copy got through; the one aimed at the missing window 20311 was stopped
  // earlier. This must hold before the entry is read below.
  ASSERT_EQ(got.size(), 1u);
  // The receiver stored a copy of the record on entry, so these are the words as it got them:
  // pointers to the two views in place of 20302 and 20310.
  EXPECT_EQ(got[0].a.Ptr<platform::Window>(), a->GetClientWindow());
  EXPECT_EQ(got[0].c.Ptr<platform::Window>(), b->GetClientWindow());
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(copy.code, 5);
}

// An exception must not escape through the message call. The client turns it into a message box
// and an ordinary failure answer.
TEST_F(RequestTest, AnImageRequestThatThrowsShowsTheDataSetErrorBox) {
  WindowKindEntry entry;
  entry.kind = WindowKind::Image;
  entry.request = [](ClientRequest &q) {
    // The receiver writes a plausible answer before it throws, so the zero expected afterwards
    // shows that the client resets the record and does not merely leave it alone.
    q.code = 9;
    throw std::bad_alloc();
  };
  RegisterWindowKind(entry);
  Open(20302);
  prompts.AnswerMessageBox(IDOK, "Nicht ausreichend Speicher verfügbar!");
  ClientRequest q = Script(7, 1013, 20302, 1);
  EXPECT_EQ(Send(13, q), kRequestHandled);
  EXPECT_EQ(q.code, 0);
  EXPECT_EQ(q.a.word, 0);
}

TEST_F(RequestTest, ShowingADataSetUsesAnOpenViewOrOpensOne) {
  ProbeChild *view = Open(101);
  view->onNotice = [&](ChildQuery &q) {
    // The view claims the request only while set 1 carries the mark. This works only if the client
    // marks the wanted set before it asks the open windows.
    if (q.code == kNoticeFindView && Client()->DataSet(1)->flags & DsMarked)
      q.result = view;
  };
  int opened = 0;
  // Counts the calls and reports success each time.
  Client()->services.openDataView = [&](int) { return ++opened > 0; };
  ClientRequest r = Script(1, 0);
  EXPECT_EQ(Send(3, r), kRequestHandled);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(Client()->GetActiveChild(), view);
  // For set 0 the mark has moved away from set 1, so the open view no longer answers and a new one
  // is opened.
  r = Script(0, 0);
  Send(3, r);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(Client()->DataSet(0)->flags & DsMarked);
  EXPECT_FALSE(Client()->DataSet(1)->flags & DsMarked);
  // An index outside the list keeps the marks.
  for (int32_t hostile : {3, -1, INT32_MIN}) {
    // Code is preset to 5 so that the zero shows the request was refused. The last check after the
    // loop confirms that no window was opened for these indexes.
    r = Script(hostile, 5);
    EXPECT_EQ(Send(3, r), kRequestHandled);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(Client()->DataSet(0)->flags & DsMarked);
  }
  EXPECT_EQ(opened, 1);
}

// Request 4 finds one window, request 5 lists windows and request 6 lists the diagrams of one
// plot.
TEST_F(RequestTest, WindowLookupsOfRequestsFourToSix) {
  ProbeChild *plot = Open(15320, "Plot");
  Open(101, "Ansicht");
  ClientRequest r = Script(15320, 0);
  Send(4, r);
  EXPECT_EQ(r.a.Ptr<DMDIChild>(), plot);
  EXPECT_EQ(r.b.Ptr<Window>(), plot->GetClientWindow());
  r = Script(0, 0); // the only plot
  Send(4, r);
  EXPECT_EQ(r.a.Ptr<DMDIChild>(), plot);
  // No window has this number. Both words must be cleared, since the record would otherwise keep
  // whatever the caller had put there.
  r = Script(999, 0);
  Send(4, r);
  EXPECT_EQ(r.a.word, 0);
  EXPECT_EQ(r.b.word, 0);

  ListProbe list;
  // The cast to IdxSel comes before the conversion to an untyped address because the receiver
  // reads the word back as an IdxSel pointer. A derived object's own address need not be the
  // address of that base.
  r = Script(0, 0, P(static_cast<IdxSel *>(&list)), -1, 101);
  EXPECT_EQ(Send(5, r), kRequestHandled);
  EXPECT_EQ(r.code, 1);
  // The view numbered 101 is open too, but it does not appear in the list.
  EXPECT_EQ(list.items, std::vector<std::string>{"Plot"});

  // Diagrams: the entry after the current one is selected; no such plot selects 0.
  Client()->services.fillDiagramList = [](DMDIChild &, IdxSel &l) {
    l.AddItem("D1", 1);
    l.AddItem("D2", 2);
    return 1;
  };
  ListProbe diagrams;
  diagrams.AddItem("<Neues Diagramm>", 0);
  r = Script(15320, 0, P(static_cast<IdxSel *>(&diagrams)));
  Send(6, r);
  EXPECT_EQ(diagrams.items.size(), 3u);
  EXPECT_EQ(diagrams.selected, 2);
  EXPECT_EQ(r.code, 2);
  // Covers a window that is no plot, zero, a negated number and a plot number that is not open.
  // Unlike request 4, zero does not stand for the only plot here.
  for (int32_t id : {101, 0, -15320, 15399}) {
    // Reset each time, because a selection of 0 left over from the previous round would hide a
    // request that selects nothing.
    diagrams.selected = -1;
    r = Script(id, 7, P(static_cast<IdxSel *>(&diagrams)));
    Send(6, r);
    EXPECT_EQ(r.code, 0) << id;
    EXPECT_EQ(diagrams.selected, 0) << id;
  }
}

TEST_F(RequestTest, DataSetChangedMarksAllOnlyForMinusOne) {
  ProbeChild *plot = Open(15303);
  // Counts all redraw notices the view has received so far, so the expected numbers are running
  // totals: 0, then 3 for the three data sets, then 4 after one more.
  auto redraws = [&] {
    int n = 0;
    for (const Message &m : plot->ViewGot(kMsgDataSetNotice))
      n += m.wParam == 8;
    return n;
  };
  // Other negative numbers are not taken as "all": -2 is handled but reaches no data set.
  EXPECT_EQ(Send(8, -2), kRequestHandled);
  EXPECT_EQ(redraws(), 0);
  EXPECT_EQ(Send(8, -1), kRequestHandled);
  EXPECT_EQ(redraws(), 3);
  EXPECT_EQ(Send(8, 1), kRequestHandled);
  EXPECT_EQ(redraws(), 4);
  EXPECT_TRUE(Client()->DataSet(1)->flags & DsModified);
  EXPECT_EQ(Send(8, 3), kRequestHandled); // none there
  EXPECT_EQ(redraws(), 4);
}

// Covers requests 0, 1 and 2, which share one record. Negative values of source are commands, not
// indexes, and the answers overwrite the fields the caller filled in.
TEST_F(RequestTest, TransferRequestsStoreAndHandOutDataSets) {
  TransferRequest t;
  // Source -3 asks for a number, returned in field: 3, matching the data sets present at this
  // point.
  t.source = -3;
  EXPECT_EQ(Send(1, t), kRequestHandled);
  EXPECT_EQ(t.field, 3);

  Arry x(ArrDouble, 4u), y(ArrDouble, 4u);
  x.FillLinear(1, 4);
  y.FillLinear(10, 4);
  t = TransferRequest{};
  // Sets 0 to 2 exist, so storing into 4 has to create set 3 as well, and the count becomes 5.
  t.source = 4; // appends
  t.X = &x;
  t.Y = &y;
  t.name = "neu";
  EXPECT_EQ(Send(0, t), kRequestHandled);
  EXPECT_EQ(t.source, 4);
  // After storing, the record no longer points to the caller's array but to the one inside the
  // data set.
  EXPECT_EQ(t.X, &Client()->DataSet(4)->X);
  EXPECT_EQ(Client()->DataSetCount(), 5u);
  EXPECT_STREQ(Client()->DataSet(4)->comment, "neu");
  EXPECT_EQ(Client()->DataSet(4)->Y.Count(), 4u);

  CurveLayout layout;
  // Differs from the 321 given to the data set, so the later check shows that the layout was
  // really filled.
  layout.symbolSize = 1;
  Client()->DataSet(4)->symbolSize = 321;
  t = TransferRequest{};
  t.source = 4;
  // Request 2 reads this field as the address of a layout, not of an array, hence the forced
  // conversion. On return the same record supplies the set's own arrays and name.
  t.X = reinterpret_cast<Arry *>(&layout);
  EXPECT_EQ(Send(2, t), kRequestHandled);
  EXPECT_EQ(layout.symbolSize, 321);
  EXPECT_TRUE(t.source & 0x100); // X and Y of equal length
  EXPECT_EQ(t.Y, &Client()->DataSet(4)->Y);
  EXPECT_STREQ(t.name, "neu");

  // Hostile indexes: nothing appended beyond the data-set limit, nothing read.
  for (int32_t hostile : {5, 1000000, INT32_MAX}) {
    // Five data sets exist by now, so 5 is the first index past the end. Request 1 reports it as
    // -2 in source.
    t = TransferRequest{};
    t.source = hostile;
    EXPECT_EQ(Send(1, t), kRequestHandled);
    EXPECT_EQ(t.source, -2) << hostile;
  }
  t = TransferRequest{};
  t.source = INT32_MAX;
  EXPECT_EQ(Send(0, t), kRequestHandled);
  EXPECT_EQ(t.source, -2);
  EXPECT_EQ(Client()->DataSetCount(), 5u);
  t = TransferRequest{};
  // A negative number without a meaning of its own is handled and comes back unchanged, in
  // contrast to the -2 for an index that is too large.
  t.source = -7;
  EXPECT_EQ(Send(1, t), kRequestHandled);
  EXPECT_EQ(t.source, -7);

  // Asking the user: the dialog's answer, and its cancel.
  int flags = -1;
  int32_t *options = nullptr;
  // Plays the dialog: it accepts a proposal of 2 and cancels any other. It also keeps the flags
  // and the options address so that both can be checked after the request.
  Client()->services.chooseTransferTarget = [&](int preset, int f, int32_t *o) {
    flags = f;
    options = o;
    return preset == 2 ? 2 : -1;
  };
  t = TransferRequest{};
  // Source -2 asks the user, with field as the proposal. The choice comes back in field.
  t.source = -2;
  t.field = 2;
  Send(1, t);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(t.field, 2);
  t = TransferRequest{};
  t.source = -4;
  t.field = 9; // not a data set: the active one is proposed
  Send(0, t);
  EXPECT_EQ(flags, 4);
  ASSERT_NE(options, nullptr);
  // This is read after the request has returned, so the address given to the dialog must refer to
  // storage that outlives the call.
  EXPECT_EQ(*options, 8);
  EXPECT_EQ(t.source, -1);
}

// Sub-kind 0 edits the list of data sets. Code selects the operation, and a, b and c hold
// position, count and, for a move, the target. The steps build on each other, so their order
// matters.
TEST_F(RequestTest, DataSetCountAndOrder) {
  ClientRequest r = Script(0, 0, -1, 0); // append one at the end
  EXPECT_EQ(Send(13, r), kRequestHandled);
  // For an insertion the answer is the index of the first new set: 3 when appending to three sets,
  // and 1 for the insertion before set 1 further down.
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(Client()->DataSetCount(), 4u);

  prompts.AnswerMessageBox(IDOK, "Zu viele Datensätze!");
  // The position is far beyond the limit, so the user is told and nothing is added; the answer is
  // -1.
  r = Script(0, 0, 999999, 2);
  Send(13, r);
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(Client()->DataSetCount(), 4u);

  r = Script(0, 0, 1, 2); // two before set 1
  // Named before the insertion so that the set can be followed: two new sets in front move it from
  // index 1 to 3.
  Name(1, "eins");
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  EXPECT_STREQ(Client()->DataSet(3)->comment, "eins");

  Arry a(ArrDouble, 3u);
  // Gives the set three values first, so that an empty array after operation 1 shows it was
  // cleared.
  Client()->DataSet(3)->X.Assign(a, 0);
  r = Script(0, 1, 3);
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Client()->DataSet(3)->X.Count(), 0u);

  struct Case {
    const char *what;
    int32_t mode, p, c, target;
    int32_t code;
    uint32_t count;
  };
  // The cases run on one list in this order, and the last column is the count after each. Six sets
  // become four once two are deleted at 4; the rest must leave four. Position 6 is the first
  // invalid one at the start, and an unknown operation leaves its number, 7, in code.
  const Case cases[] = {
      {"delete out of range", 2, 6, 1, 0, 0, 6}, {"delete none", 2, 0, 0, 0, 0, 6},
      {"delete negative", 2, 0, -5, 0, 0, 6},    {"delete two", 2, 4, 2, 0, 1, 4},
      {"move onto itself", 3, 1, 1, 1, 0, 4},    {"move none", 3, 0, 0, 2, 0, 4},
      {"move from outside", 3, 9, 1, 0, 0, 4},   {"move", 3, 3, 1, 0, 1, 4},
      {"other mode", 7, 0, 1, 0, 7, 4},          {"hostile count", 0, 0, INT32_MAX, 0, -1, 4},
  };
  // Meant for the last case, the only one in the table that asks for too many sets.
  prompts.AnswerMessageBox(IDOK, "Zu viele Datensätze!");
  for (const Case &c : cases) {
    r = Script(0, c.mode, c.p, c.c, c.target);
    EXPECT_EQ(Send(13, r), kRequestHandled) << c.what;
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(Client()->DataSetCount(), c.count) << c.what;
  }
  // The set named earlier stood at index 3 and was carried to the front by the one valid move.
  EXPECT_STREQ(Client()->DataSet(0)->comment, "eins");
}

TEST_F(RequestTest, CopyAndFileNameObjects) {
  Arry a(ArrDouble, 5u);
  a.FillLinear(1, 5);
  Client()->DataSet(0)->Y.Assign(a, 0);
  Name(0, "Quelle");
  Name(1, "Ziel");
  // Each pair breaks one rule: missing source, missing target, negative target, and both at the
  // extreme. The last pair is also equal, so a shortcut for copying a set onto itself must not
  // come before the range check.
  for (auto [target, source] : {std::pair{1, 7}, {9, 0}, {-1, 0}, {INT32_MIN, INT32_MIN}}) {
    ClientRequest r = Script(1, 5, target, source, 0);
    EXPECT_EQ(Send(13, r), kRequestHandled);
    EXPECT_EQ(r.code, 0) << target << " " << source;
  }
  EXPECT_STREQ(Client()->DataSet(1)->comment, "Ziel");
  ClientRequest r = Script(1, 5, 1, 0, 0);
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  EXPECT_STREQ(Client()->DataSet(1)->comment, "Quelle");
  EXPECT_EQ(Client()->DataSet(1)->Y.Count(), 5u);
  EXPECT_TRUE(Client()->DataSet(1)->flags & DsModified);

  // The word a picks the object, 1 for the import name and 0 for the data name, and b sets its
  // filter. A positive b is stored, -1 gives 7, and 0 keeps the filter as it was.
  r = Script(2, 0, 1, -1);
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  // The caller receives the client's own object and not a copy, so changes made through it stay.
  EXPECT_EQ(r.a.Ptr<FName>(), &Client()->importName);
  EXPECT_EQ(Client()->importName.FilterIndex(), 7);
  r = Script(2, 0, 1, 3);
  Send(13, r);
  EXPECT_EQ(Client()->importName.FilterIndex(), 3);
  r = Script(2, 0, 1, 0);
  Send(13, r);
  EXPECT_EQ(Client()->importName.FilterIndex(), 3);
  r = Script(2, 0, 0, 5);
  Send(13, r);
  EXPECT_EQ(r.a.Ptr<FName>(), &Client()->dataName);

  r = Script(6, 17, 0, 0, 1);
  r.b.SetInt(4);
  Send(13, r);
  EXPECT_EQ(r.code, 5306);
  r = Script(6, 16);
  Send(13, r);
  EXPECT_EQ(r.code, 0);
}

TEST_F(RequestTest, FindingDataSetsByName) {
  Client()->EnsureDataSets(4);
  Name(1, "Messung Nord");
  Name(2, "Spektrum");
  Name(3, "Messung Süd");
  struct Case {
    const char *text;
    int mode;
    int32_t found;
  };
  // The lowest bit of the mode asks for exact case: "NORD" is found with 4 and "Nord" with 5, but
  // "nord" with 5 is not. Sets 1 and 3 both begin with "Messung", and the lower index wins.
  // Without exact case, umlauts must match as well. The last mode is 9, of which 1 remains.
  const Case cases[] = {
      {"NORD", 4, 1},         {"Nord", 5, 1},        {"nord", 5, -1},
      {"MESSUNG", 2, 1},      {"messung süd", 0, 3}, {"SÜD", 6, 3},
      {"ektr", 7, 2},         {"EKTR", 7, -1},       {"Messung Nordpol", 4, -1},
      {"Spektrum", 1 | 8, 2}, // only the low three bits count
  };
  for (const Case &c : cases) {
    ClientRequest r = Script(8, 18, 1, P(c.text), c.mode);
    EXPECT_EQ(Send(13, r), kRequestHandled);
    EXPECT_EQ(r.code, c.found) << c.text << " " << c.mode;
  }
  int asked = 0;
  Client()->services.chooseDataSet = [&](ClientRequest &q) {
    ++asked;
    q.code = 2;
  };
  // A zero in a asks the user even though the text matches a name. The name search would give 2 as
  // well, so the call counter is what proves the dialog was used.
  ClientRequest r = Script(8, 18, 0, P("Spektrum"), 0);
  Send(13, r);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(r.code, 2);
}

TEST_F(RequestTest, DataSetServices) {
  Name(1, "Eins");
  // Service 1013 sets the modified mark from b and answers with the previous state: 0 here, then 1
  // when the mark is taken away again below.
  ClientRequest r = Script(8, 1013, 1, 1);
  Send(13, r);
  EXPECT_EQ(r.code, 0);
  r = Script(8, 1027, 1);
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  r = Script(8, 1013, 1, 0);
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(Client()->DataSet(1)->flags & DsModified);

  NewStr name;
  r = Script(8, 1014, 1, P(&name));
  Send(13, r);
  EXPECT_STREQ(name.text, "Eins");
  r = Script(8, 1015, 1, P("Zwei"));
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  EXPECT_STREQ(Client()->DataSet(1)->comment, "Zwei");

  Client()->importName.Set("/tmp/import.dat", 0x01);
  // The data set has no file name of its own yet, so the name of the last import is returned
  // instead. Once 1032 has stored a path, the same service returns that one.
  r = Script(8, 1031, 1);
  r.code = 1031;
  Send(13, r);
  EXPECT_EQ(r.code, 0);
  EXPECT_STREQ(r.a.Ptr<const char>(), Client()->importName.Text());
  r = Script(8, 1032, 1, P("/tmp/messung.xdf"));
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  r = Script(8, 1031, 1);
  Send(13, r);
  EXPECT_STREQ(r.a.Ptr<const char>(), "/tmp/messung.xdf");

  r = Script(8, 1063, 2);
  Send(13, r);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Client()->ActiveDataSet(), 2);
  // The answer is the active data set, 2, and not the set named in the request.
  r = Script(8, 1064, 1);
  Send(13, r);
  EXPECT_EQ(r.code, 2);

  // File services go to import and export.
  std::vector<int32_t> services;
  Client()->services.dataSetFileService = [&](ClientRequest &q, BrelixData &, int index) {
    services.push_back(q.code);
    // Adding 100 makes the answer recognisable: 102 shows both that index 2 was passed on and that
    // the return value ends up in code.
    return index + 100;
  };
  // 1027 is left out because the client answers it itself.
  for (int32_t s : {1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1028, 1029}) {
    r = Script(8, s, 2);
    EXPECT_EQ(Send(13, r), kRequestHandled);
    EXPECT_EQ(r.code, 102);
  }
  EXPECT_EQ(services.size(), 12u);

  // A missing data set touches nothing; unknown services are not handled.
  for (int32_t d : {3, -1, INT32_MAX}) {
    r = Script(8, 1015, d, P("X"));
    EXPECT_EQ(Send(13, r), kRequestHandled);
    EXPECT_EQ(r.code, 0);
  }
  r = Script(8, 1030, 1);
  EXPECT_EQ(Send(13, r), 0);
}

TEST_F(RequestTest, CurveLayoutServices) {
  ProbeChild *view = Open(101);
  BrelixData &set = *Client()->DataSet(1);
  // Counts selection notices since the view was opened. The client sends one when a layout really
  // changes, so the total also shows whether a repeated request was noticed as such.
  auto selections = [&] {
    int n = 0;
    for (const ChildQuery &q : view->notices)
      n += q.code == kNoticeSelectDataSet;
    return n;
  };
  // The values start at element 2. The -1 for the density is not stored as a number; the set shows
  // 30 there.
  int32_t v[8] = {0, 0, 5, -1, 50, 2, 0, 0};
  ClientRequest r = Script(8, 1050, 1, P(v));
  Send(13, r);
  EXPECT_EQ(set.line.pattern, 5);
  EXPECT_EQ(set.line.density, 30);
  EXPECT_EQ(set.line.width, 50);
  EXPECT_EQ(set.line.interpolation, 2);
  EXPECT_EQ(selections(), 1);
  Send(13, r); // the same values again: no change, no notice
  EXPECT_EQ(selections(), 1);

  // Two negative values mean different things: -1 gives the part no colour of its own, while -2
  // leaves it as it is. The border is therefore saved first and compared afterwards.
  int32_t colours[8] = {0, 0, 7, -1, -2, 0x123456, 9, 0};
  const int32_t border = set.colors.border;
  r = Script(8, 1051, 1, P(colours), 0);
  Send(13, r);
  EXPECT_EQ(set.colors.colorIndex, 7);
  EXPECT_EQ(set.colors.lowerLines, kNoOwnColour);
  EXPECT_EQ(set.colors.border, border);
  EXPECT_EQ(set.colors.upperSide, 0x123456);
  // With 1 in c the same service works the other way and fills the array. A missing own colour is
  // written as -1 again, so the result can be sent back unchanged.
  int32_t read[8] = {};
  r = Script(8, 1051, 1, P(read), 1);
  Send(13, r);
  EXPECT_EQ(read[2], 7);
  EXPECT_EQ(read[3], -1);
  EXPECT_EQ(read[5], 0x123456);

  // The command language's "not given" values leave the colour coding alone.
  const CurveColorRecord before = set.colors;
  int32_t defaults[8] = {0, 0, -1, -1, -2, -2, 0x7fffffff, -1};
  r = Script(8, 1052, 1, P(defaults));
  Send(13, r);
  EXPECT_EQ(set.colors.source, before.source);
  EXPECT_EQ(set.colors.emphasis, before.emphasis);
  EXPECT_EQ(set.colors.hueTurns, before.hueTurns);
  // Sets every value once, with source and emphasis at the highest accepted numbers. Of the
  // targets 0x13 only the low bits survive, giving 3.
  int32_t coding[8] = {0, 0, 0x13, 7, -1, 0xFF, 4, 100};
  r = Script(8, 1052, 1, P(coding));
  Send(13, r);
  EXPECT_EQ(set.colors.targets, 3);
  EXPECT_EQ(set.colors.source, 7);
  EXPECT_EQ(set.colors.scaleLow, kNoOwnColour);
  EXPECT_EQ(set.colors.scaleHigh, 0xFF);
  EXPECT_EQ(set.colors.hueTurns, 4);
  EXPECT_EQ(set.colors.emphasis, 100);
  // Source 8 and emphasis 101 are each one too high. They must be ignored, leaving the 7 and 100
  // stored just before, and not be cut down to the limit by chance of a narrower field.
  int32_t outOfRange[8] = {0, 0, -1, 8, -2, -2, 0x7fffffff, 101};
  r = Script(8, 1052, 1, P(outOfRange));
  Send(13, r);
  EXPECT_EQ(set.colors.source, 7);
  EXPECT_EQ(set.colors.emphasis, 100);

  // The fractions are powers of two and so compare exactly. Converting 1e300 to an integer is
  // undefined in C++, so the range has to be tested first; the height then becomes 0. Note the
  // order: depth comes before y.
  const double x[6] = {5, 0.5, 0.25, 0.125, 77, 1e300};
  int32_t select[4] = {0, 0, 0x3F, 0};
  r = Script(8, 1053, 1, P(select), P(x));
  Send(13, r);
  EXPECT_EQ(set.colorRef.flags, 5u);
  EXPECT_EQ(set.colorRef.x, 0.5);
  EXPECT_EQ(set.colorRef.depth, 0.25);
  EXPECT_EQ(set.colorRef.y, 0.125);
  EXPECT_EQ(set.colorRef.width, 77);
  EXPECT_EQ(set.colorRef.height, 0); // beyond any int

  int32_t symbol[4] = {0, 0, 4, 0};
  r = Script(8, 1054, 1, P(symbol));
  Send(13, r);
  EXPECT_EQ(set.symbol, 7);
  EXPECT_EQ(set.symbolSize, 100);

  // Copying a layout from another data set or a plot.
  Client()->DataSet(2)->symbolSize = 444;
  // The first element tells where the layout comes from: 0 means a data set whose index follows,
  // anything else a plot window.
  int32_t fromSet[2] = {0, 2};
  r = Script(8, 1057, 1, 0, P(fromSet));
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(set.symbolSize, 444);
  int32_t fromMissing[2] = {0, 9};
  r = Script(8, 1057, 1, 0, P(fromMissing));
  Send(13, r);
  EXPECT_EQ(r.code, 0);
  int32_t fromPlot[3] = {15303, 1, 1};
  r = Script(8, 1057, 1, 0, P(fromPlot));
  Send(13, r);
  EXPECT_EQ(r.code, 0); // no plot part to ask
  Client()->services.plotCurveLayout = [](const int32_t *record, CurveLayoutX &layout) {
    // Derives the size from the record, 1 + 10 = 11, to show that the caller's array reached the
    // receiver. No window 15303 is open, so the client must leave the plot's number to the
    // receiver.
    layout.symbolSize = static_cast<int16_t>(record[1] + 10);
    return 1;
  };
  r = Script(8, 1057, 1, 0, P(fromPlot));
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(set.symbolSize, 11);
  r = Script(8, 1050, 1, 0); // no value array
  Send(13, r);
  EXPECT_EQ(r.code, 0);
}

TEST_F(RequestTest, ClipboardPutAndGet) {
  // Keeps the test away from the system clipboard, whose contents other programs could change at
  // any time. The clipboard object is shared, so the setting is taken back at the end.
  Clipboard::Get().UseInProcessStore(true);
  ClientRequest r = Script(9, 0, 0, P("Hallo Welt"));
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  NewStr text;
  r = Script(10, 0, 1, 0, P(&text));
  Send(13, r);
  EXPECT_EQ(r.code, 8);
  EXPECT_STREQ(text.text, "Hallo Welt");
  // Format 3 takes its text from c, whereas format 0 above takes it from b. Format 1 cannot be
  // written and gives 0.
  r = Script(9, 0, 3, 0, P("Dritter"));
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  r = Script(9, 0, 1, P("x"));
  Send(13, r);
  EXPECT_EQ(r.code, 0);

  Arry a(ArrDouble, 4u);
  a.FillLinear(2, 4);
  r = Script(9, 0, 2, P(&a));
  Send(13, r);
  EXPECT_EQ(r.code, 1);
  // The request writes a pointer to a new array here, and the caller owns it from then on. Hence
  // the address of a pointer, and the unique_ptr right after the check.
  Arry *got = nullptr;
  r = Script(10, 0, 4, P(&got));
  Send(13, r);
  EXPECT_EQ(r.code, 4);
  ASSERT_NE(got, nullptr);
  std::unique_ptr<Arry> owned(got);
  EXPECT_EQ(got->Count(), 4u);

  // Only a bitmap: not for a text request; an array through the image conversion.
  ASSERT_TRUE(Clipboard::Get().Open());
  // Removes the text and array put there earlier; otherwise the requests below would find those
  // and never reach the bitmap.
  Clipboard::Get().Empty();
  Clipboard::Get().SetData(CF_BITMAP, Bytes{1, 2, 3});
  Clipboard::Get().Close();
  r = Script(10, 0, 1, 0, P(&text));
  Send(13, r);
  EXPECT_EQ(r.code, 0);
  Arry *bitmap = nullptr;
  r = Script(10, 0, 4, P(&bitmap));
  Send(13, r);
  EXPECT_EQ(r.code, 0); // no image part to convert
  Client()->services.clipboardBitmapToArray = [](Window *) { return new Arry(ArrDouble, 2u); };
  // The record can be sent again as it is, because the failed attempt left the format and the
  // address of the pointer in place.
  Send(13, r);
  EXPECT_EQ(r.code, 4);
  std::unique_ptr<Arry> ownedBitmap(bitmap);
  ASSERT_NE(bitmap, nullptr);
  Clipboard::Get().UseInProcessStore(false);
}

// Slots from 0 up are buttons with a label in a, negative ones are bindings with 1 in a. A zero in
// a removes the entry.
TEST_F(RequestTest, ToolButtonRequestsWithHostileSlots) {
  UserToolList &list = Client()->toolButtons.list;
  const int32_t def[3] = {1, 0, 20303};
  struct Case {
    const char *what;
    int32_t slot;
    int64_t a, c;
    int32_t code;
    std::size_t entries;
  };
  // The cases share one list, so the last column is a running total. Slot -129 addresses binding
  // 127, and -130 would be one beyond it. Slot -1 asks for a free number, counted down from 127;
  // as that is taken, it gets 126.
  const Case cases[] = {
      {"button 20", 20, P("T"), 0, 0, 0},        {"removal without slot", -1, 0, 0, 0, 0},
      {"below the byte", -130, 1, P(def), 0, 0}, {"most negative", INT32_MIN, 1, P(def), 0, 0},
      {"button 3", 3, P("Drei"), 0, 1, 1},       {"button 0", 0, P("Null"), 0, 1, 2},
      {"binding -129", -129, 1, P(def), 127, 3}, {"new binding", -1, 1, P(def), 126, 4},
      {"remove binding -129", -129, 0, 0, 1, 3},
  };
  for (const Case &c : cases) {
    ClientRequest r = Script(11, c.slot, c.a, P("cmd.qcm"), c.c);
    EXPECT_EQ(Send(13, r), kRequestHandled) << c.what;
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(list.Entries().size(), c.entries) << c.what;
  }
  // The buttons requested appear on the general bar in slot order.
  Pump();
  std::vector<int> shown;
  for (int id : Frame()->toolbars.GeneralBar()->GetShownIds())
    if (id >= 15970 && id <= 15989)
      shown.push_back(id);
  // Button ids are 15970 plus the slot, for twenty slots. Button 3 was added before button 0, yet
  // the bar shows 0 first.
  EXPECT_EQ(shown, (std::vector<int>{15970, 15973}));

  ClientRequest r = Script(12, 0, 0, 1);
  Send(13, r);
  EXPECT_EQ(r.code, 0); // no event runs
}

// Raising an event only queues it. The entries run later from the message loop, so a program
// started by an event cannot interrupt the request that caused it.
TEST_F(RequestTest, EventsRunOnePerPostedRequest) {
  std::vector<int> runs;
  std::vector<double> values;
  SetToolRunHook([&](UserToolEntry &e) {
    runs.push_back(e.id);
    // The running event's values through sub-kind 12.
    Arry all;
    // Sub-kind 12 has an answer only while an event is running, so it is sent from inside the
    // hook. The array belongs to the hook, and the values are copied out before it goes away.
    ClientRequest v = Script(12, 0, P(&all), 1);
    Send(13, v);
    EXPECT_EQ(v.code, 1);
    const double *p = reinterpret_cast<const double *>(all.Data());
    values.assign(p, p + all.Length());
  });
  const int32_t def[3] = {1, 0, 20303};
  ClientRequest r = Script(11, -1, 1, P("cmd.qcm"), P(def));
  Send(13, r);
  ASSERT_EQ(r.code, 127);
  const double event[6] = {5, 20303, 2, 0, 1, 7.5};
  // Same window as the first event but a different third value. Both must run, so waiting events
  // for one binding are not merged.
  const double other[6] = {5, 20303, 3, 0, 1, 7.5};
  EXPECT_EQ(Send(18, reinterpret_cast<LParam>(event)), kRequestHandled);
  EXPECT_EQ(Send(18, reinterpret_cast<LParam>(other)), kRequestHandled);
  EXPECT_TRUE(runs.empty()); // never inside the request that raised the event
  Pump();
  EXPECT_EQ(runs.size(), 2u);
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values[5], 7.5);
  Send(18, reinterpret_cast<LParam>(event));
  // Request 20 drops events that are still waiting: the one just queued does not run, and the
  // total stays at 2.
  EXPECT_EQ(Send(20, 0), kRequestHandled);
  Pump();
  EXPECT_EQ(runs.size(), 2u);

  // A binding on a data set runs when the views are told that set changed.
  runs.clear();
  // A data set is named as a target by adding its index to kDataSetTarget. The window binding from
  // before is still in the list, so the single run also shows that it does not react to this
  // change.
  const int32_t onSet[3] = {1, 0, kDataSetTarget + 1};
  r = Script(11, -1, 1, P("set.qcm"), P(onSet));
  Send(13, r);
  EXPECT_EQ(Send(8, 1), kRequestHandled);
  Pump();
  EXPECT_EQ(runs.size(), 1u);
  // The hook refers to local variables of this test and must not stay installed after it.
  SetToolRunHook({});
}

TEST_F(RequestTest, SmallerMessagesOfWindows) {
  // 1146: a window names the sets it changed.
  ProbeChild *plot = Open(15303);
  Window *asker = plot->GetClientWindow();
  plot->ClientView().onMessage = [&](const Message &m) -> std::optional<LResult> {
    // With code 21 the client does not know which sets changed, so it asks the window about each
    // one. Only set 2 is confirmed here; other messages take their normal path.
    if (m.msg == kMsgDataSetNotice && m.wParam == 15)
      return reinterpret_cast<BrelixData *>(m.lParam) == Client()->DataSet(2) ? 1 : 0;
    return std::nullopt;
  };
  EXPECT_EQ(Client()->SendMessage(WM_DATASETS_CHANGED, 21, reinterpret_cast<LParam>(asker)),
            kRequestHandled);
  int redraws = 0;
  for (const Message &m : plot->ViewGot(kMsgDataSetNotice))
    redraws += m.wParam == 8 && reinterpret_cast<BrelixData *>(m.lParam) == Client()->DataSet(2);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(Client()->SendMessage(WM_DATASETS_CHANGED, 22, 1), kRequestHandled);
  EXPECT_TRUE(Client()->DataSet(1)->flags & DsModified);
  // An index without a data set still counts as handled, while the unknown code 23 on the next
  // line returns 0.
  EXPECT_EQ(Client()->SendMessage(WM_DATASETS_CHANGED, 22, 99), kRequestHandled);
  EXPECT_EQ(Client()->SendMessage(WM_DATASETS_CHANGED, 23, 0), 0);

  // 1127: the data-set spin box of the toolbar, clamped steps.
  Client()->EnsureDataSets(4);
  struct Case {
    int control, step, before, after;
  };
  // The steps stop at the ends of the list: 2 + 30 gives 4, the highest index, and the most
  // negative step gives 0. Control 7198 is not the spin box, so the active set stays.
  const Case cases[] = {{7197, 1, 0, 1},      {7197, -3, 1, 0}, {7197, 30, 2, 4},
                        {7197, -32768, 4, 0}, {7198, 1, 2, 2},  {7197, 0, 3, 3}};
  for (const Case &c : cases) {
    Client()->SetActiveDataSet(c.before);
    // The control number sits in the upper half and the signed step in the lower 16 bits.
    // Narrowing the step first matters: -3 becomes 0xFFFD, while a sign-extended value would
    // overwrite the control number.
    const auto word = static_cast<LParam>((static_cast<uint32_t>(c.control) << 16) |
                                          static_cast<uint16_t>(c.step));
    EXPECT_EQ(Client()->SendMessage(WM_DATASET_SPIN, 0, word), 0);
    EXPECT_EQ(Client()->ActiveDataSet(), c.after) << c.control << " " << c.step;
  }

  // 1149: dropped files into data sets until one import fails.
  std::vector<std::string> imported;
  Client()->services.importDroppedFile = [&](const char *file) {
    imported.emplace_back(file);
    if (std::string(file) == "bad")
      return false;
    // The argument is the highest index wanted, so passing the current count adds exactly one set.
    // It is then marked as newly loaded, as a successful import would leave it.
    Client()->EnsureDataSets(static_cast<int>(Client()->DataSetCount()));
    Client()
        ->DataSet(static_cast<int>(Client()->DataSetCount()) - 1)
        ->SetFlags(true, DsNewlyLoaded);
    return true;
  };
  ::DroppedFiles files;
  files.AddNames({"a.dat", "b.dat", "bad", "c.dat"});
  // The answer is the number of files imported before the first failure. The failing file was
  // tried, but "c.dat" after it must not be.
  EXPECT_EQ(Client()->SendMessage(kMsgImportDropped, reinterpret_cast<WParam>(&files), 1), 2);
  EXPECT_EQ(imported, (std::vector<std::string>{"a.dat", "b.dat", "bad"}));
}
