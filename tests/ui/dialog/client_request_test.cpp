/*
 * Checks the functions through which windows and dialogs get data sets, window lists and diagram
 * lists from the application's main client, and the choosers built on them. MainFrame installs a
 * StandInClient under the application's main window, so requests end in StandInClient::Respond,
 * which answers from plain vectors and records what it was asked. Dialogs block the call that
 * opens them, so DialogScript has to post its message before that call, and the dialog's loop then
 * delivers it. The main window and the clipboard are shared by the whole process, which is why
 * tests restore the one and empty the other.
 */
#include "ui/dialog/client_request.h"

#include "app/mdi/window_ids.h"
#include "base/array/arry.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/curve_data.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/controls/button.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "support/test_window.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/modal_script.h"
#include "ui/dialog/sel_dialogs.h"
#include "ui/support/ui_fixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
using platform::test::TestWindow;

// The array is created with its final element count first, as the copy fills exactly v.size() *
// sizeof(double) bytes: {4, 5, 6} makes 3 elements and 24 bytes.
std::unique_ptr<Arry> Doubles(std::vector<double> v) {
  auto a = std::make_unique<Arry>(ArrDouble, static_cast<uint32_t>(v.size()));
  std::memcpy(a->Data(), v.data(), v.size() * sizeof(double));
  return a;
}
// Reads the raw storage without checking type or range: a must hold doubles and i must lie below
// a.Count().
double At(const Arry &a, int i) { return reinterpret_cast<const double *>(a.Data())[i]; }

// The main client as its services promise: data sets for requests 0-2, its child windows for
// request 5, plot diagrams for request 6 and the event records of request 18.
struct StandInClient : MdiClient {
  // Owns its arrays; Transfer hands out plain pointers to them and to the text of name, so a
  // receiver that needs them longer must arrange that itself.
  struct DataSet {
    std::unique_ptr<Arry> x, y, z;
    std::string name;
  };
  struct Child {
    int32_t number;
    std::string caption;
  };
  // Held by pointer so that a test can drop one data set with reset() while the indices of the
  // others stay the same.
  std::vector<std::unique_ptr<DataSet>> sets;
  int current = 0;
  int userChoice = -1; // the data set a person picks in the client's list (-1: cancels)
  // When false, transfer requests are answered with 0, as by a client that does not take them.
  bool knowsTransfer = true;
  std::vector<Child> children;
  std::vector<std::pair<int, std::string>> diagrams; // {plot, caption}
  std::vector<int32_t> askedSources;
  std::vector<int64_t> askedKinds;
  std::vector<std::vector<double>> events;

  // lParam carries the address of the sender's request structure or record, and answers are
  // written into that structure in place. kRequestHandled says that the request was understood,
  // even when nothing was chosen; 0 says it was not taken.
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg != WM_CLIENT_REQUEST)
      return MdiClient::Respond(m);
    switch (m.wParam) {
    case kRequestStore:
    case kRequestTransfer:
    case 2:
      return knowsTransfer ? Transfer(*reinterpret_cast<TransferRequest *>(m.lParam)) : 0;
    case kRequestWindowList: {
      auto &r = *reinterpret_cast<ClientRequest *>(m.lParam);
      askedKinds.push_back(r.b.Int());
      // Only the lower 32 bits matter for the test of kinds: 0xFFFFFFFF80000101 becomes
      // 0x80000101.
      const auto mask = static_cast<uint32_t>(r.b.Int());
      r.code = 0;
      // A window is listed if its kind meets the mask and it is not the one to leave out (r.c).
      // code counts only the items the list accepted.
      for (const Child &c : children)
        if ((WindowKindMask(c.number) & mask) && c.number != r.c.Int() &&
            r.a.Ptr<IdxSel>()->AddItem(c.caption, c.number))
          ++r.code;
      return kRequestHandled;
    }
    case kRequestDiagramList: {
      auto &r = *reinterpret_cast<ClientRequest *>(m.lParam);
      // Numbers the diagrams within the asked plot, as n grows only on a match. With {15302,
      // Helligkeit}, {15303, Farbe}, {15303, Profil}, plot 15303 gets Farbe as 1 and Profil as 2.
      // No diagram gets 0, which the chooser uses for a new one.
      int n = 0;
      for (auto &[plot, caption] : diagrams)
        if (plot == r.kind)
          r.a.Ptr<IdxSel>()->AddItem(caption, ++n);
      return kRequestHandled;
    }
    case kRequestEvent: {
      const auto *record = reinterpret_cast<const double *>(m.lParam);
      // The elements are copied, with the length worked out from the record itself, so tests can
      // compare them after the sender's memory is gone.
      events.emplace_back(record, record + EventRecordLength(record));
      return kRequestHandled;
    }
    default:
      return 0;
    }
  }

  // source is both question and answer. Going in, -3 asks for the number of data sets, -2 lets the
  // user choose, -1 means the current one and 0 or more is an index. On success it comes back as a
  // mask of the arrays present. With source -2 and userChoice 3, field becomes 3 and source
  // becomes 3 too, but as 1 (X) + 2 (Y).
  LResult Transfer(TransferRequest &r) {
    askedSources.push_back(r.source);
    if (r.source == -3) {
      r.field = static_cast<int32_t>(sets.size());
      return kRequestHandled;
    }
    int chosen = r.source == -2 ? userChoice : r.source == -1 ? current : r.source;
    if (chosen < 0 || chosen >= static_cast<int>(sets.size()))
      return kRequestHandled; // cancelled: source stays negative
    DataSet &s = *sets[static_cast<size_t>(chosen)];
    r.field = chosen;
    r.X = s.x.get();
    r.Y = s.y.get();
    r.Z = s.z.get();
    r.name = s.name.c_str();
    // Written last, since source held the question until here; a mask is never negative, which
    // sets it apart from the cancelled case.
    r.source = (s.x ? 1 : 0) | (s.y ? 2 : 0) | (s.z ? 4 : 0);
    return kRequestHandled;
  }
};

// A main frame with the stand-in client for the test's lifetime.
struct MainFrame {
  // The current main window is remembered before it is replaced, so the destructor can put it
  // back. The client is passed to the MdiFrame and is not deleted here.
  MainFrame() : client(new StandInClient), app(Application::Current()) {
    previous = app->GetMainWindow();
    frame = new MdiFrame("Orvalis", client);
    app->SetMainWindow(frame);
    EXPECT_TRUE(frame->Create());
    for (int i = 0; i < 6; ++i) {
      auto s = std::make_unique<StandInClient::DataSet>();
      // The first X element equals the data set's index, so a test can tell from the fetched data
      // which set was delivered: set 3 holds X = {3, 2, 3} and Y = {30, 20, 30}.
      s->x = Doubles({1.0 * i, 2, 3});
      s->y = Doubles({10.0 * i, 20, 30});
      s->name = "Datensatz " + std::to_string(i);
      client->sets.push_back(std::move(s));
    }
  }
  ~MainFrame() {
    // The old main window goes back in before the frame is deleted, so that the application does
    // not keep a pointer to a destroyed window. Pumping afterwards works off messages still
    // queued.
    app->SetMainWindow(previous);
    delete frame;
    uitest::Pump();
  }
  StandInClient *client;
  Application *app;
  Window *previous;
  MdiFrame *frame;
};

// Answers the one dialog that a function runs as a child of owner, from the owner's loop.
struct DialogScript {
  TestWindow owner;
  std::function<void(HDialog &)> script;
  bool ran = false;
  DialogScript() {
    // The handler captures this, so a DialogScript must stay where it was built and must not be
    // copied or moved.
    owner.onMessage = [this](TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != uitest::kScriptMessage)
        return std::nullopt;
      HDialog *dialog = nullptr;
      // Looks for the dialog among the owner's children, so the function under test must be given
      // owner as its parent. Without a break, the last existing dialog found is the one used.
      for (Window *w : owner.GetChildren())
        if (auto *d = dynamic_cast<HDialog *>(w); d && d->Exists())
          dialog = d;
      // Reached when the message is delivered while no dialog is open, for instance because the
      // function answered without asking; ran then stays false.
      if (!dialog) {
        ADD_FAILURE() << "no dialog";
        return 0;
      }
      ran = true;
      script(*dialog);
      return 0;
    };
    owner.Create();
  }
  // Must be called before the function that opens the dialog: the message waits in the queue until
  // the modal loop fetches it. The script usually captures locals by reference, and these must
  // live until it has run.
  void Arm(std::function<void(HDialog &)> s) {
    script = std::move(s);
    ran = false;
    owner.PostMessage(uitest::kScriptMessage);
  }
};

TEST(MapMovedIndex, FollowsMovesSwapsInsertionsAndRemovals) {
  struct Case {
    // The fields are from, to and count. {5, 2, 2} moves the two elements at 5 to position 2: 5
    // becomes 2, 6 becomes 3, and 2 to 4 shift up by two. Moving forward, to is a gap in the old
    // numbering: with {2, 6, 2}, 2 becomes 4, 4 becomes 2, and 6 stays. A count of 0 swaps from
    // and to. A to of -1 inserts count elements at from, or removes them if count is negative.
    IndexMove move;
    // Pairs of the index before the move and the index expected after it.
    std::vector<std::pair<int, int>> map;
  } cases[] = {
      {{5, 2, 2}, {{2, 4}, {4, 6}, {5, 2}, {6, 3}, {7, 7}, {1, 1}}},
      {{2, 6, 2}, {{2, 4}, {3, 5}, {4, 2}, {5, 3}, {6, 6}, {1, 1}}},
      {{3, 8, 0}, {{3, 8}, {8, 3}, {4, 4}}},
      {{4, -1, 2}, {{3, 3}, {4, 6}, {9, 11}}}, // two inserted at 4
      {{4, -1, -1}, {{3, 3}, {5, 4}, {9, 8}}}, // one removed at 4
      {{4, 4, 2}, {{3, 3}, {5, 5}, {6, 4}}},   // to = from
      {{5, 2, 2}, {{-1, -1}, {-7, -7}}},       // no index stays none
  };
  for (const Case &c : cases)
    for (auto [in, out] : c.map)
      EXPECT_EQ(MapMovedIndex(in, c.move), out)
          << c.move.from << "," << c.move.to << "," << c.move.count << ": " << in;
}

TEST(ClientRequest, SendToMainWindowReachesTheFrameOrItsClientAndPostsOnRequest) {
  TestWindow lone;
  lone.Create();
  {
    Application *app = Application::Current();
    Window *previous = app->GetMainWindow();
    // Without a main window the helpers must not fail: sending answers 0, counting answers -1 and
    // the status text is dropped.
    app->SetMainWindow(nullptr);
    EXPECT_EQ(SendToMainWindow(&lone, WM_CLIENT_REQUEST, kRequestTransfer, 0, kToClient), 0);
    EXPECT_EQ(CountDataSets(0), -1);
    PostFrameStatus(&lone, "ohne Hauptfenster"); // nothing to post to

    // The frame's status text is posted to the main window, with word 2.
    TestWindow frame;
    frame.Create();
    app->SetMainWindow(&frame);
    // Only the pointer travels in the posted message, so the text must still exist when the loop
    // delivers it; static storage ensures that.
    static const char kStatus[] = "Lese Datei";
    PostFrameStatus(&lone, kStatus);
    // Still 0 before pumping, which shows that the text was posted and not sent.
    EXPECT_EQ(frame.Count(WM_STATUS_TEXT), 0);
    uitest::Pump();
    ASSERT_EQ(frame.Count(WM_STATUS_TEXT), 1);
    for (const Message &m : frame.received)
      if (m.msg == WM_STATUS_TEXT) {
        EXPECT_EQ(m.wParam, 2u);
        EXPECT_EQ(reinterpret_cast<const char *>(m.lParam), kStatus);
      }
    // Put back before the local frame window goes out of scope.
    app->SetMainWindow(previous);
  }
  MainFrame main;
  TransferRequest r;
  EXPECT_EQ(TransferRequest::Clear(r), 0);
  r.source = -3;
  EXPECT_EQ(SendToMainWindow(&lone, WM_CLIENT_REQUEST, kRequestTransfer,
                             reinterpret_cast<LParam>(&r), kToClient),
            kRequestHandled);
  // Source -3 asks for the count, and MainFrame has filled in six data sets.
  EXPECT_EQ(r.field, 6);
  // The frame itself does not take client requests.
  EXPECT_EQ(
      SendToMainWindow(&lone, WM_CLIENT_REQUEST, kRequestTransfer, reinterpret_cast<LParam>(&r), 0),
      0);
  EXPECT_EQ(CountDataSets(0), 6);
  EXPECT_EQ(CountDataSets(1), -1);

  // Posted: answered 1 at once, delivered by the loop.
  const double record[] = {3, 7, 0};
  EXPECT_EQ(SendToMainWindow(&lone, WM_CLIENT_REQUEST, kRequestEvent,
                             reinterpret_cast<LParam>(record), kToClient | kPostOnly),
            1);
  EXPECT_TRUE(main.client->events.empty());
  uitest::Pump();
  ASSERT_EQ(main.client->events.size(), 1u);
  EXPECT_EQ(main.client->events[0][1], 7);
}

TEST(FetchTransferData, AsksTheClientForTheDataSetTheModeNames) {
  MainFrame main;
  TestWindow window;
  window.Create();
  main.client->userChoice = 3;
  struct Case {
    // Zero and negative modes name a data set directly as -mode, so -4 asks for set 4. Mode 2 lets
    // the user choose in the client, which is source -2, and userChoice then delivers set 3.
    int mode;
    int32_t asked;
    int set;
  } cases[] = {{0, 0, 0}, {-4, 4, 4}, {2, 2 * 0 - 2, 3}};
  for (const Case &c : cases) {
    CurveData target;
    NewStr name("alt");
    int mode = c.mode;
    main.client->askedSources.clear();
    // nullptr means success; otherwise the returned text is the message to show.
    EXPECT_EQ(FetchTransferData(&window, target, name, mode), nullptr) << c.mode;
    ASSERT_EQ(main.client->askedSources.size(), 1u);
    EXPECT_EQ(main.client->askedSources[0], c.asked);
    ASSERT_TRUE(target.HasArray(0) && target.HasArray(1));
    EXPECT_FALSE(target.HasArray(2));
    EXPECT_EQ(At(*target.arrays[0], 0), c.set);
    EXPECT_STREQ(name.text, ("Datensatz " + std::to_string(c.set)).c_str());
  }

  // Cancelled in the client: nothing to report; no client answer: the message.
  main.client->userChoice = -1;
  CurveData target;
  NewStr name;
  int mode = 2;
  // An empty text, not nullptr, stands for a cancelled choice: no data came, but there is nothing
  // to tell the user either. Callers must therefore test the pointer before the text.
  const char *answer = FetchTransferData(&window, target, name, mode);
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer, "");
  main.client->knowsTransfer = false;
  mode = 0;
  answer = FetchTransferData(&window, target, name, mode);
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer, "Datentransfer nicht möglich!");
}

TEST(FetchTransferData, TheTargetKeepsTheDataWhenTheDataSetGoes) {
  MainFrame main;
  TestWindow window;
  window.Create();
  CurveData target;
  NewStr name;
  int mode = -1;
  ASSERT_EQ(FetchTransferData(&window, target, name, mode), nullptr);
  // The elements are the data set's own ...
  reinterpret_cast<double *>(main.client->sets[1]->y->Data())[2] = 99;
  EXPECT_EQ(At(*target.arrays[1], 2), 99);
  // ... and stay readable after the client dropped the data set.
  main.client->sets[1].reset();
  // Reading these arrays is valid only because the target keeps the shared elements alive on its
  // own, without the data set that first owned them.
  ASSERT_TRUE(target.HasArray(0));
  EXPECT_EQ(At(*target.arrays[0], 0), 1);
  EXPECT_EQ(At(*target.arrays[1], 2), 99);
  EXPECT_EQ(target.arrays[1]->Count(), 3u);
}

TEST(FetchTransferData, LongNamesAreCutOnACharacterBoundary) {
  MainFrame main;
  TestWindow window;
  window.Create();
  std::string longName(77, 'a');
  longName += "äöü"; // the 80th byte falls inside "ö"
  main.client->sets[0]->name = longName;
  CurveData target;
  NewStr name;
  int mode = 0;
  ASSERT_EQ(FetchTransferData(&window, target, name, mode), nullptr);
  // 79 bytes remain: 77 letters and the two bytes of "ä". Filling the 80th would leave half of "ö"
  // and thus invalid UTF-8.
  EXPECT_EQ(std::string(name.text), std::string(77, 'a') + "ä");
}

TEST(FetchTransferData, AskingForTheSourceOffersTheClipboardOnlyWithOurFormats) {
  MainFrame main;
  main.client->userChoice = 2;
  Clipboard &clip = Clipboard::Get();
  // Starts from an empty clipboard, as formats left there would enable the clipboard button and
  // upset the first cases.
  ASSERT_TRUE(clip.Open());
  clip.Empty();
  clip.Close();

  DialogScript ask;
  struct Case {
    int button; // 1286 + n
    // The mode expected afterwards: mode is passed in as 3 (ask) and comes back as the choice
    // made. 1287 gives 2 and goes on to the client, 1288 leaves 3 without data, and closing the
    // dialog gives 0.
    int mode;
    const char *result;
  } cases[] = {{1287, 2, nullptr}, {1288, 3, ""}, {IDCANCEL, 0, ""}};
  for (const Case &c : cases) {
    bool clipboardEnabled = true;
    std::string caption, message;
    ask.Arm([&](HDialog &d) {
      clipboardEnabled = d.GetControl(1286)->IsEnabled();
      caption = d.GetCaption();
      if (c.button == IDCANCEL)
        d.PostMessage(WM_CLOSE); // the close box
      else
        uitest::Click(d, c.button);
    });
    CurveData target;
    NewStr name;
    int mode = 3;
    // Blocks until the armed script has ended the dialog. The nullptr title brings the default
    // caption checked below.
    const char *answer = FetchTransferData(&ask.owner, target, name, mode, nullptr);
    EXPECT_TRUE(ask.ran);
    EXPECT_FALSE(clipboardEnabled);
    EXPECT_EQ(caption, "Quelle für ein Datenfeld oder einen Datensatz auswählen:");
    EXPECT_EQ(mode, c.mode) << c.button;
    if (c.result)
      EXPECT_STREQ(answer, c.result);
    else
      EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(target.HasArray(0), c.result == nullptr);
  }

  // One of our formats on the clipboard: the button is there; what it holds is read (here a
  // damaged block, whose message comes back).
  const std::vector<uint8_t> junk(12, 0xEE);
  ASSERT_TRUE(clip.Open());
  clip.Empty();
  // The presence of the format alone enables the button; the content is looked at only once the
  // button is pressed.
  clip.SetData(GetClipFormat(1), junk);
  clip.Close();
  bool clipboardEnabled = false;
  ask.Arm([&](HDialog &d) {
    clipboardEnabled = d.GetControl(1286)->IsEnabled();
    uitest::Click(d, 1286);
  });
  CurveData target;
  NewStr name;
  int mode = 3;
  const char *answer = FetchTransferData(&ask.owner, target, name, mode, "Woher?");
  EXPECT_TRUE(clipboardEnabled);
  EXPECT_EQ(mode, 1);
  EXPECT_NE(answer, nullptr);
  EXPECT_STRNE(answer ? answer : "", "");

  // Mode 1 reads what is there: here an array, which becomes X.
  {
    XtdClipbdFile out;
    // The temporary array lives until the end of this statement, long enough for WriteArray to
    // read it.
    ASSERT_EQ(out.WriteArray(*Doubles({4, 5, 6}), false, 0), nullptr);
    ASSERT_EQ(out.PutOnClipboard(nullptr, "Array", CLIP_ARRAY), nullptr);
  }
  CurveData pasted;
  mode = 1;
  // Mode 1 goes straight to the clipboard, so no script is armed here.
  EXPECT_EQ(FetchTransferData(&ask.owner, pasted, name, mode), nullptr);
  ASSERT_TRUE(pasted.HasArray(0));
  EXPECT_EQ(At(*pasted.arrays[0], 2), 6);
  EXPECT_EQ(pasted.arrays[0]->Count(), 3u);

  // Leaves nothing behind for later tests, since the clipboard outlives this one.
  ASSERT_TRUE(clip.Open());
  clip.Empty();
  clip.Close();
}

TEST(SendEventRequest, ARepeatedRecordIsSentOnceUnlessForced) {
  MainFrame main;
  // The caller's memory of the last record sent, which each call compares with the new one. Here a
  // is sent, its repeat is held back, the forced repeat goes out and b differs in one value, which
  // makes three events.
  std::vector<double> last;
  const double a[] = {3, 11, 2, 1, 42.5};
  const double b[] = {3, 11, 2, 1, 43.5};
  EXPECT_TRUE(SendEventRequest(nullptr, a, last, false));
  EXPECT_FALSE(SendEventRequest(nullptr, a, last, false));
  EXPECT_TRUE(SendEventRequest(nullptr, a, last, true));
  EXPECT_TRUE(SendEventRequest(nullptr, b, last, false));
  ASSERT_EQ(main.client->events.size(), 3u);
  // The length is the header size in element 0 plus the value count in the last header element: 3
  // + 2 = 5.
  EXPECT_EQ(main.client->events[2], std::vector<double>(b, b + 5));

  // Null, empty and damaged records are neither sent nor copied.
  const double empty[] = {0, 5, 5};
  const double fraction[] = {2.5, 1, 0};
  const double hugeHeader[] = {1e9, 1, 0};
  const double negativeCount[] = {3, 1, -2};
  const double hugeCount[] = {3, 1, 1e12};
  // The cast gives the braced list a single element type; a bare nullptr would not match the
  // arrays, which decay to pointers. The values cover a zero, a fractional and a huge header as
  // well as a negative and a huge count.
  for (const double *bad : {static_cast<const double *>(nullptr), empty, fraction, hugeHeader,
                            negativeCount, hugeCount}) {
    EXPECT_EQ(EventRecordLength(bad), 0u);
    // Forcing only skips the comparison with the last record, not the check that the record is
    // valid.
    EXPECT_FALSE(SendEventRequest(nullptr, bad, last, true));
    RequestNode node(bad, 4);
    EXPECT_EQ(node.record, nullptr);
  }
  EXPECT_EQ(main.client->events.size(), 3u);
}

TEST(RequestNode, CopiesRecordsWithTheKindAndMakesNewOnes) {
  const double source[] = {4, 11, 2, 2, 7.5, 8.5};
  RequestNode copy(source, 9);
  ASSERT_NE(copy.record, nullptr);
  EXPECT_EQ(copy.length, 6u);
  EXPECT_EQ(copy.key, 0);
  // Element 3 takes the kind given to the constructor, 9 in place of the source's 2; the other
  // elements checked are unchanged.
  EXPECT_EQ(copy.record[3], 9);
  EXPECT_EQ(copy.record[5], 8.5);
  EXPECT_EQ(source[3], 2); // the given record stays

  const double tooShort[] = {3, 11, 0}; // no element 3 to take the kind
  EXPECT_FALSE(copy.SetRecord(tooShort, 1));

  RequestNode keyed(77, 6);
  // Builds a fresh record from the node's own data: key 77 lands in element 1 and kind 6 in
  // element 3. This needs a key other than 0 and a count that is not negative, as the refusals
  // below show.
  ASSERT_TRUE(keyed.MakeRecord(2));
  EXPECT_EQ(std::vector<double>(keyed.record.get(), keyed.record.get() + keyed.length),
            (std::vector<double>{5, 77, 513, 6, 4, 0, 2, 0, 0}));
  ASSERT_TRUE(keyed.MakeRecord(0));
  EXPECT_EQ(keyed.length, 8u);
  EXPECT_EQ(EventRecordLength(keyed.record.get()), 8u);
  EXPECT_FALSE(keyed.MakeRecord(-1));
  RequestNode unkeyed(0, 6);
  EXPECT_FALSE(unkeyed.MakeRecord(1));
}

TEST(AskDataField, AnswersAtOnceForOneFieldElseAsksWithTheAllowedButtons) {
  TestWindow window;
  window.Create();
  // The mask has one bit for each field: 1 for X, 2 for Y, 4 for Z. The answer is the field's
  // index, so mask 4 gives 2. With a single bit the preset is ignored and no dialog opens; an
  // empty mask gives -1.
  EXPECT_EQ(AskDataField(&window, 0, 0), -1);
  EXPECT_EQ(AskDataField(&window, 2, 0), 1);
  EXPECT_EQ(AskDataField(&window, 1, 2), 0);
  EXPECT_EQ(AskDataField(&window, 4, 0), 2);

  DialogScript ask;
  struct Seen {
    bool x, y, z, check, ticked;
    int selected;
    std::string caption;
  } seen{};
  // Takes a snapshot while the dialog is open, since its controls are gone once AskDataField
  // returns.
  auto look = [&](HDialog &d) {
    seen.x = d.GetControl(1325)->IsEnabled();
    seen.y = d.GetControl(1326)->IsEnabled();
    seen.z = d.GetControl(1327)->IsEnabled();
    seen.check = d.GetControl(1323)->IsEnabled();
    seen.ticked = d.GetControlAs<Button>(1323)->GetCheck() == BST_CHECKED;
    seen.selected = -1;
    for (int i = 0; i < 3; ++i)
      if (d.GetControlAs<Button>(1325 + i)->GetCheck() == BST_CHECKED)
        seen.selected = i;
    seen.caption = d.GetCaption();
  };

  // Mask 5, preset 1: X and Z, Z preselected; no check box.
  ask.Arm([&](HDialog &d) {
    look(d);
    uitest::Click(d, 1328);
  });
  // Preset 1 is Y, which mask 5 does not allow, so the selection moves on to the next allowed
  // field, Z.
  EXPECT_EQ(AskDataField(&ask.owner, 5, 1), 2);
  EXPECT_TRUE(seen.x);
  EXPECT_FALSE(seen.y);
  EXPECT_TRUE(seen.z);
  EXPECT_FALSE(seen.check);
  EXPECT_EQ(seen.selected, 2);
  EXPECT_EQ(seen.caption, "Datenfeld auswählen:");

  // Mask 0x102: only Y, the check box offered; ticked it adds 256 and is kept ticked.
  ask.Arm([&](HDialog &d) {
    look(d);
    uitest::Click(d, 1323);
    uitest::Click(d, 1328);
  });
  // 0x102 is 256 + 2. The 256 bit offers the check box, so the dialog appears although only one
  // field is allowed. Y has index 1, and the tick adds 256.
  EXPECT_EQ(AskDataField(&ask.owner, 0x102, 0), 1 + 256);
  EXPECT_FALSE(seen.x);
  EXPECT_TRUE(seen.y);
  EXPECT_TRUE(seen.check);
  EXPECT_FALSE(seen.ticked);
  ask.Arm([&](HDialog &d) {
    look(d);
    uitest::Click(d, 1328);
  });
  EXPECT_EQ(AskDataField(&ask.owner, 0x103, 2), 0 + 256); // preset 2 wraps to X
  EXPECT_TRUE(seen.ticked);

  // Without the bit the box is not offered and forgets its state; Cancel answers -1.
  ask.Arm([&](HDialog &d) { uitest::Click(d, 1328); });
  // This call matters for the next one: without bit 256 the remembered tick is cleared, so the box
  // below starts empty.
  EXPECT_EQ(AskDataField(&ask.owner, 3, 1), 1);
  ask.Arm([&](HDialog &d) {
    look(d);
    uitest::Click(d, IDCANCEL);
  });
  EXPECT_EQ(AskDataField(&ask.owner, 0x103, 0), -1);
  EXPECT_FALSE(seen.ticked);
}

// --- choosers ----------------------------------------------------------------------------------

constexpr int kChooserTemplate = 9341;
constexpr int kPlotTemplate = 9342;
const ControlSpec kChooserControls[] = {
    {ControlKind::ListBox, kSelListId, "", DluRect(7, 7, 150, 80),
     LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 89, 150, 9), 0},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 100, 45, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(60, 100, 45, 14), WS_TABSTOP},
};
const ControlSpec kPlotControls[] = {
    {ControlKind::ListBox, kSelListId, "", DluRect(7, 7, 100, 80),
     LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::ListBox, kDiagramListId, "", DluRect(115, 7, 100, 80),
     LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 100, 45, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(60, 100, 45, 14), WS_TABSTOP},
};
// The initialiser of a function-local static runs once, so each chooser test can call this without
// adding the templates twice.
void RegisterChooserTemplates() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{
        kChooserTemplate, "Fenster", {}, {222, 120}, WS_POPUP | WS_CAPTION, kChooserControls});
    ApplicationModule().Add(
        DialogSpec{kPlotTemplate, "Plot", {}, {222, 120}, WS_POPUP | WS_CAPTION, kPlotControls});
    return true;
  }();
  (void)done;
}

std::vector<int> ValuesOf(const IdxListBox &list) {
  std::vector<int> v;
  for (int i = 0; i < list.GetCount(); ++i)
    v.push_back(list.ValueAt(i));
  return v;
}

TEST(ChildSelDialog, ListsTheClientsWindowsOfTheKindsLeavingOneOut) {
  RegisterChooserTemplates();
  MainFrame main;
  main.client->children = {
      {100, "Daten 1"}, {15302, "Plot 1"}, {101, "Daten 2"}, {20302, "Bild M42"}, {102, "Daten 3"}};
  // Preselection going in and choice coming out: 101 is marked in the list at first, and OK
  // replaces it with 20302.
  int chosen = 101;
  uitest::Scripted<ChildSelDialog> dialog(nullptr, DialogInfo{0, kChooserTemplate}, &chosen,
                                          1 | 256, 102, "Fenster wählen");
  std::vector<int> values;
  int selected = -1;
  std::string caption;
  EXPECT_EQ(dialog.Run([&](ChildSelDialog &d) {
    values = ValuesOf(*d.GetList());
    selected = d.GetList()->GetValue();
    caption = d.GetCaption();
    d.GetList()->SelectValue(20302);
    uitest::Click(d, IDOK);
  }),
            IDOK);
  // Window 102 is left out by number, and 15302 because its kind is not in the mask.
  EXPECT_EQ(values, (std::vector<int>{100, 101, 20302}));
  EXPECT_EQ(selected, 101);
  EXPECT_EQ(caption, "Fenster wählen");
  EXPECT_EQ(chosen, 20302);
  ASSERT_EQ(main.client->askedKinds.size(), 1u);
  // Sign-extended with bit 31: the upper half all ones.
  EXPECT_EQ(static_cast<uint64_t>(main.client->askedKinds[0]), 0xFFFFFFFF80000101ull);
}

TEST(PlotSelDialog, OffersNewPlotAndDiagramAndFollowsThePlotChoice) {
  RegisterChooserTemplates();
  MainFrame main;
  main.client->children = {{100, "Daten 1"}, {15302, "Plot 1"}, {15303, "Plot 2"}};
  main.client->diagrams = {{15302, "Helligkeit"}, {15303, "Farbe"}, {15303, "Profil"}};
  // The plot and the diagram within it, both read for the preselection and rewritten on OK: 2 is
  // "Profil", the second diagram of plot 15303.
  int pair[2] = {15303, 2};
  uitest::Scripted<PlotSelDialog> dialog(nullptr, DialogInfo{0, kPlotTemplate}, pair);
  std::vector<int> plots, diagrams, afterChange;
  std::vector<std::string> names;
  int selectedDiagram = -1, diagramAfterChange = -1;
  EXPECT_EQ(dialog.Run([&](PlotSelDialog &d) {
    plots = ValuesOf(*d.GetPlotList());
    diagrams = ValuesOf(*d.GetDiagramList());
    for (int i = 0; i < d.GetDiagramList()->GetCount(); ++i)
      names.push_back(d.GetDiagramList()->GetString(i));
    selectedDiagram = d.GetDiagramList()->GetValue();
    // A person picks plot 1: its diagrams come, "<Neues Diagramm>" selected.
    const Rect r = d.GetPlotList()->GetItemRect(1);
    const Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SendMouseInput(*d.GetPlotList(), WM_LBUTTONDOWN, at, 0);
    SendMouseInput(*d.GetPlotList(), WM_LBUTTONUP, at, 0);
    // Works off pending messages before the diagram list is read, as it is refilled in answer to
    // the plot change.
    uitest::Pump();
    afterChange = ValuesOf(*d.GetDiagramList());
    diagramAfterChange = d.GetDiagramList()->GetValue();
    uitest::Click(d, IDOK);
  }),
            IDOK);
  EXPECT_EQ(plots, (std::vector<int>{0, 15302, 15303}));
  EXPECT_EQ(diagrams, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(names, (std::vector<std::string>{"<Neues Diagramm>", "Farbe", "Profil"}));
  EXPECT_EQ(selectedDiagram, 2);
  EXPECT_EQ(afterChange, (std::vector<int>{0, 1}));
  EXPECT_EQ(diagramAfterChange, 0);
  EXPECT_EQ(pair[0], 15302);
  EXPECT_EQ(pair[1], 0);
}

} // namespace
