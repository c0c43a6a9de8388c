/*
 * Checks the list and combo box that show a client's data sets, and dragging sets from a list to
 * other windows. Client supplies seven sets of different shapes, and Host is a dialog holding two
 * lists and a combo box on that client. Lists are filled first and then report set indices, which
 * differ from row positions once a kind leaves sets out. A drag runs from press through a small
 * threshold to a search for a window that accepts the drop; list and target share one global drag
 * record for the dragged sets, the point and the keys. Windows have to be shown and messages
 * pumped before mouse input can find them.
 */
#include "ui/controls/dset_list.h"

#include "app/client/brelix.h"
#include "base/array/arry.h"
#include "base/text/text_encoding.h"
#include "platform/controls/control.h"
#include "platform/cursor.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/resources.h"
#include "support/test_window.h"
#include "ui/controls/res/drag_cursors.h"
#include "ui/dialog/hdialog.h"
#include "ui/support/run_pumping.h"
#include "ui/support/ui_fixture.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;
using platform::test::TestWindow;

// The elements count up from 0 to n - 1. These tests depend on the lengths of the arrays, not on
// their values.
Arry Doubles(int n) {
  Arry a(ArrDouble, static_cast<uint32_t>(n));
  for (int i = 0; i < n; ++i)
    reinterpret_cast<double *>(a.Data())[i] = i;
  return a;
}
Arry Grid(uint32_t nx, uint32_t ny) {
  const uint32_t counts[] = {nx, ny};
  return Arry(ArrDouble, 2, counts);
}

// Data sets of every shape: 0 curve, 1 only Y, 2 X and Z, 3 surface, 4 empty, 5 point list,
// 6 curve with a 1-D Z of another length.
struct Client {
  Brelix client;
  Client() {
    client.InsertDataSets(0, 7);
    // A null array pointer leaves that coordinate out of the set, and noZ is kept in step with z.
    auto put = [&](int i, Arry *x, Arry *y, Arry *z, const char *name) {
      BrelixData *s = client.DataSet(i);
      s->SetArrays(x, y, z, 0);
      s->noZ = z ? 0 : 1;
      s->SetComment(name);
    };
    // The lengths decide the shape: 5 x values and 4 y values fit the 5 by 4 grid, a surface. A z
    // of 5 values beside 5 x values makes a point list, while a z of 3 matches neither.
    Arry x5 = Doubles(5), y5 = Doubles(5), y4 = Doubles(4), z20 = Grid(5, 4), z3 = Doubles(3);
    put(0, &x5, &y5, nullptr, "Kurve");
    put(1, nullptr, &y5, nullptr, "Nur Y");
    put(2, &x5, nullptr, &z3, "X und Z");
    put(3, &x5, &y4, &z20, "Fläche");
    put(4, nullptr, nullptr, nullptr, "Leer");
    put(5, &x5, &y5, &x5, "Punkte");
    put(6, &x5, &y5, &z3, "Mit Z");
    // Bit 0x01 marks a set: labels show it as '*', and the special selection -3 picks the sets 2
    // and 5 because of it.
    client.DataSet(2)->flags |= 0x01;
    client.DataSet(5)->flags |= 0x01;
    // The active set serves as the default: Fill selects it for the key -1, and its label has
    // braces in place of parentheses.
    client.SetActiveDataSet(3);
  }
};

constexpr int kHostTemplate = 9351;
constexpr int kSetList = 1401;
constexpr int kMultiSetList = 1402;
constexpr int kSetCombo = 1403;
// The second list has extended selection, which the drag tests need to carry several sets at once;
// the first holds a single selection.
const ControlSpec kHostControls[] = {
    {ControlKind::ListBox, kSetList, "", DluRect(7, 7, 120, 80),
     LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::ListBox, kMultiSetList, "", DluRect(135, 7, 120, 80),
     LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::ComboBox, kSetCombo, "", DluRect(7, 95, 120, 80),
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::Button, IDOK, "OK", DluRect(205, 95, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// A dialog holding the lists; it records the data-set messages its lists send it.
struct Host : HDialog {
  // Register runs while the base class's arguments are evaluated, so the template exists before
  // the dialog uses it. The controls come after the base and take the dialog as their parent.
  explicit Host(Brelix *client)
      : HDialog(nullptr, DialogInfo{0, Register()}), list(new DListBox(this, kSetList, client)),
        multi(new DListBox(this, kMultiSetList, client)),
        combo(new SetBox(this, kSetCombo, client, 0)) {}
  static int Register() {
    // A static local runs its initialiser once, so the template is added a single time however
    // many hosts the tests create.
    static const bool done = [] {
      ApplicationModule().Add(DialogSpec{
          kHostTemplate, "Datensätze", {}, {262, 115}, WS_POPUP | WS_CAPTION, kHostControls});
      return true;
    }();
    (void)done;
    return kHostTemplate;
  }
  std::optional<LResult> Respond(const Message &m) override {
    // Records the message and still passes it on, so the dialog's own answer is unchanged. Copy
    // and paste keys arrive by this message too, told apart by wParam.
    if (m.msg == kMsgDropTargetQuery)
      received.push_back({m.wParam, m.lParam});
    return HDialog::Respond(m);
  }
  DListBox *list;
  DListBox *multi;
  SetBox *combo;
  std::vector<std::pair<WParam, LParam>> received;
};

std::vector<std::string> Items(const ListBox &list) {
  std::vector<std::string> v;
  for (int i = 0; i < list.GetCount(); ++i)
    v.push_back(list.GetString(i));
  return v;
}
std::vector<int> Values(const IndexList &l) {
  std::vector<int> v;
  for (uint64_t i = 0; i < l.count; ++i)
    v.push_back(l.At(static_cast<int64_t>(i)));
  return v;
}

TEST(DListBox, LabelsShowNumberShapeMarkAndAFittingName) {
  struct Case {
    int index;
    bool current;
    uint32_t shape;
    bool marked;
    // The number is the index plus one. The current set is written as ":{...}", others as "
    // (...)". A z that comes with a curve but no surface is named apart, as in "2D,z", and a set
    // without any shape shows "---".
    const char *expect;
  } cases[] = {
      {0, true, XyzHasX | XyzHasY | XyzCurve, false, "1:{2D} Name"},
      {4, false, XyzHasY, false, "5 (y) Name"},
      {1, false, XyzHasX | XyzHasZ, false, "2 (x,z) Name"},
      {2, false, 0, true, "3 (--- *) Name"},
      {3, false, XyzHasX | XyzHasY | XyzHasZ | XyzCurve | XyzSurface, false, "4 (2D,3D) Name"},
      {5, true, XyzHasX | XyzHasY | XyzHasZ | XyzCurve, true, "6:{2D,z *} Name"},
      {6, false, XyzHasX | XyzHasY | XyzHasZ | XyzSurface, false, "7 (3D) Name"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DListBox::Label(c.index, c.current, c.shape, c.marked, "Name", 80), c.expect);

  // Names of any length stay within maxChars - 2 bytes, cut on a character, ending in "...".
  std::string umlauts;
  for (int i = 0; i < 40; ++i)
    umlauts += "ä";
  // The limit is in bytes, two below maxChars. For 1 it would be negative and is taken as 0, so
  // the label must be empty there.
  for (int maxChars : {1, 3, 5, 8, 12, 13, 14, 21, 40, 200}) {
    const std::string label =
        DListBox::Label(9, false, XyzHasX | XyzHasY | XyzCurve, false, umlauts.c_str(), maxChars);
    EXPECT_LE(label.size(), static_cast<size_t>(std::max(maxChars - 2, 0))) << maxChars;
    // Each "ä" has two bytes, so a cut at a bare byte count could split one and leave invalid
    // text.
    EXPECT_TRUE(IsValidUtf8(label)) << maxChars;
    // Below three bytes there is no room for the dots. At 200 the whole label fits, 8 bytes of
    // prefix and 80 of name, so nothing is cut.
    if (maxChars - 2 >= 3 && maxChars < 200) {
      EXPECT_EQ(label.substr(label.size() - 3), "...") << maxChars;
    }
  }
  EXPECT_EQ(DListBox::Label(0, false, XyzHasY, false, "Kurz", 12), "1 (y) Kurz"); // fits exactly
  // "1 (y) Kurz1" has 11 bytes and the limit is 10, so the name gives way to "K...", which makes
  // exactly 10.
  EXPECT_EQ(DListBox::Label(0, false, XyzHasY, false, "Kurz1", 12), "1 (y) K...");
}

TEST(DListBox, FillTakesTheSetsOfTheKindAndSelectsTheKey) {
  Client data;
  Host host(&data.client);
  ASSERT_TRUE(host.Create());
  struct Case {
    int kind;
    int key;
    std::vector<int> values;
    int selected;
  } cases[] = {
      {kListAllSets, -1, {0, 1, 2, 3, 4, 5, 6}, 3},
      {kListGrids, -1, {3}, 3},
      {kListAnyData, 4, {0, 1, 2, 3, 5, 6}, 5},
      {kListXAndY, 1, {0, 3, 5, 6}, 3},
      {kListXAndY, 9, {0, 3, 5, 6}, 6}, // beyond: the last
      {7, -1, {0, 3, 5, 6}, 3},         // any other kind: the usual shapes only
  };
  for (const Case &c : cases) {
    // Returns the number of entries. When the key's set is not listed, the next listed one is
    // selected: key 4 is the empty set, so 5 is chosen; key 1 has no x, so 3 is chosen.
    const int n = host.list->Fill(c.kind, c.key, true, true, 80);
    std::vector<int> values;
    for (int i = 0; i < host.list->GetCount(); ++i)
      values.push_back(host.list->ValueAt(i));
    EXPECT_EQ(n, static_cast<int>(c.values.size())) << c.kind;
    EXPECT_EQ(values, c.values) << c.kind;
    EXPECT_EQ(host.list->GetValue(), c.selected) << c.kind << "," << c.key;
  }
  host.list->Fill(kListAllSets, 0, true, true, 80);
  EXPECT_EQ(
      Items(*host.list),
      (std::vector<std::string>{"1 (2D) Kurve", "2 (y) Nur Y", "3 (x,z *) X und Z", "4:{3D} Fläche",
                                "5 (---) Leer", "6 (2D,3D *) Punkte", "7 (2D,z) Mit Z"}));
  // Positions outside the list give -1, the same value that stands for no selection.
  EXPECT_EQ(host.list->ValueAt(7), -1);
  EXPECT_EQ(host.list->ValueAt(-1), -1);
  host.Destroy(IDCANCEL);
}

TEST(DListBox, SpecialSelectionsAndPositionsBeyondTheList) {
  Client data;
  Host host(&data.client);
  ASSERT_TRUE(host.Create());
  DListBox &m = *host.multi;
  m.Fill(kListAllSets, 0, true, false, 80);
  IndexList chosen;
  // The same IndexList is handed in each time, so GetSelValues has to replace its content;
  // appending would break the comparisons that follow.
  auto selected = [&] {
    m.GetSelValues(chosen);
    return Values(chosen);
  };
  // Negative numbers are commands: -1 clears, -2 selects all, -3 the marked sets and -4 the active
  // one. -3 and -4 replace the selection, while a set index such as 6 adds to it.
  m.SelectSpecial(-3);
  EXPECT_EQ(selected(), (std::vector<int>{2, 5}));
  m.SelectSpecial(-4);
  EXPECT_EQ(selected(), (std::vector<int>{3}));
  m.SelectSpecial(6);
  m.SelectSpecial(70); // beyond: nothing
  EXPECT_EQ(selected(), (std::vector<int>{3, 6}));
  m.SelectSpecial(-2);
  EXPECT_EQ(selected().size(), 7u);
  m.SelectSpecial(-1);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(m.GetValue(), -1);
  IndexList positions;
  // 99 and -5 lie outside the list and are skipped, while the valid positions in the same call
  // still take effect.
  for (int p : {1, 4, 99, -5})
    positions.Add(p);
  m.SelectPositions(positions, true);
  EXPECT_EQ(selected(), (std::vector<int>{1, 4}));
  PlotSelection entries(&data.client.dataSets);
  entries.Entry(0).flags |= PsSelected | PsLine;
  entries.Entry(5).flags |= PsSelected;
  m.SelectSpecial(-1);
  // An entry needs all the bits asked for: entry 5 is selected but has no line, so entry 0 alone
  // is chosen.
  m.SelectByEntries(entries, PsSelected | PsLine);
  EXPECT_EQ(selected(), (std::vector<int>{0}));

  // The single-selection list: -3 leaves the first marked set selected.
  host.list->Fill(kListAllSets, 0, true, false, 80);
  host.list->SelectSpecial(-3);
  EXPECT_EQ(host.list->GetValue(), 2);
  host.list->SelectSpecial(-1);
  EXPECT_EQ(host.list->GetValue(), -1);
  host.Destroy(IDCANCEL);
}

TEST(SetBox, ListsThePlottableSetsAndStepsThroughTheShownOnes) {
  Client data;
  Host host(&data.client);
  ASSERT_TRUE(host.Create());
  SetBox &box = *host.combo;
  box.Refill(3);
  std::vector<std::string> items;
  for (int i = 0; i < box.GetCount(); ++i)
    items.push_back(box.GetString(i));
  // The sets without both x and y are left out, yet the titles keep the number of the set, so row
  // 1 reads "4. Datensatz".
  EXPECT_EQ(items, (std::vector<std::string>{"1. Datensatz", "4. Datensatz", "6. Datensatz",
                                             "7. Datensatz"}));
  EXPECT_EQ(box.GetValue(), 3);
  EXPECT_TRUE(box.SelectedIsPlottable());
  PlotSelection shown(&data.client.dataSets);
  for (int i : {1, 5, 6})
    shown.Entry(static_cast<uint32_t>(i)).flags |= PsSelected;
  box.SelectFirstShown(shown); // 1 is not plottable: the first shown in the box is 5
  EXPECT_EQ(box.GetValue(), 5);
  // The argument gives the direction, true meaning backwards. At the end the step returns -1 and
  // the choice stays on 6, which is why stepping back reaches 5.
  EXPECT_EQ(box.SelectNextShown(false), 6);
  EXPECT_EQ(box.SelectNextShown(false), -1);
  EXPECT_EQ(box.SelectNextShown(true), 5);
  host.Destroy(IDCANCEL);
}

// --- dragging ---------------------------------------------------------------------------------

// A top-level window that answers the drop query as the test says, and records the drops.
struct Target {
  TestWindow window;
  LResult answer = 3;
  std::vector<std::vector<int>> drops;
  int queries = 0;
  int32_t queryKeys = 0; // the drag's keys as the last query saw them
  explicit Target(Rect at) {
    // Takes part in the drop protocol: wParam 0 asks whether a drop is welcome and expects the
    // kind as the answer, wParam 1 delivers it. Other messages return nullopt and are handled as
    // usual.
    window.onMessage = [this](TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != kMsgDropTargetQuery)
        return std::nullopt;
      auto &record = *reinterpret_cast<DragDropRecord *>(m.lParam);
      if (m.wParam == 0) {
        ++queries;
        // The keys have to be copied during the query, because the record's field holds the answer
        // once the query has returned.
        queryKeys = record.keys;
        return answer;
      }
      if (m.wParam == 1)
        drops.push_back(Values(record.dragged));
      return 0;
    };
    window.MoveWindow(at);
    window.Create();
    window.Show(SW_SHOW);
  }
};

struct DragFixture : ::testing::Test {
  Client data;
  Host host{&data.client};
  void SetUp() override {
    // The host stays in the upper left, so the targets placed from x = 520 and y = 320 do not
    // overlap it.
    host.MoveWindow({0, 0, 500, 300});
    ASSERT_TRUE(host.Create());
    host.Show(SW_SHOW);
    host.multi->Fill(kListAllSets, 0, true, false, 80);
    // Dragging is switched on for this list alone; it has to be filled first so that the items
    // have rectangles to press on.
    host.multi->EnableDrag(true);
    uitest::Pump();
  }
  void TearDown() override { host.Destroy(IDCANCEL); }
  Point ItemPoint(int i) {
    const Rect r = host.multi->GetItemRect(i);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A client point of the list over the screen point.
  Point Over(Point screen) { return host.multi->ScreenToClient(screen); }
  std::vector<int> Selected() {
    IndexList l;
    host.multi->GetSelValues(l);
    return Values(l);
  }
};

TEST_F(DragFixture, APressThatStaysWithinTwoPixelsIsAClick) {
  DListBox &list = *host.multi;
  SendMouseInput(list, WM_LBUTTONDOWN, ItemPoint(1));
  EXPECT_EQ(list.GetDragState(), kDragPressed);
  const Point at = ItemPoint(1);
  // Two pixels in each direction still count as a click. The next test moves three and starts a
  // drag.
  SendMouseInput(list, WM_MOUSEMOVE, {at.x + 2, at.y - 2}, MK_LBUTTON);
  EXPECT_EQ(list.GetDragState(), kDragPressed);
  SendMouseInput(list, WM_LBUTTONUP, {at.x + 2, at.y - 2});
  EXPECT_EQ(list.GetDragState(), kDragIdle);
  // The press captured the mouse. If the capture were kept after the release, further mouse input
  // would go on reaching the list.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Selected(), (std::vector<int>{1}));

  // A press on an item of a multiple selection keeps it; the release alone selects that item.
  list.SelectSpecial(3);
  list.SelectSpecial(4);
  ASSERT_EQ(Selected(), (std::vector<int>{1, 3, 4}));
  // Were the selection reduced at the press, several sets could not be dragged together. The list
  // therefore waits until the release shows that no drag took place.
  SendMouseInput(list, WM_LBUTTONDOWN, ItemPoint(3));
  EXPECT_EQ(list.GetDragState(), kDragPressedOnSelection);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 3, 4}));
  SendMouseInput(list, WM_LBUTTONUP, ItemPoint(3));
  EXPECT_EQ(Selected(), (std::vector<int>{3}));
  EXPECT_EQ(list.GetDragState(), kDragIdle);

  // Shift or Ctrl: the list's own selection, no drag.
  SendMouseInput(list, WM_LBUTTONDOWN, ItemPoint(5), MK_CONTROL);
  EXPECT_EQ(list.GetDragState(), kDragIdle);
  SendMouseInput(list, WM_LBUTTONUP, ItemPoint(5), MK_CONTROL);
}

TEST_F(DragFixture, DraggingOverATargetShowsItsCursorAndDropsTheSelectedSets) {
  Target target({520, 320, 790, 590}); // within the smallest screen, 800 x 600
  uitest::Pump();
  DListBox &list = *host.multi;
  list.SelectSpecial(-1);
  list.SelectSpecial(2);
  list.SelectSpecial(5);
  SendMouseInput(list, WM_LBUTTONDOWN, ItemPoint(5));
  ASSERT_EQ(list.GetDragState(), kDragPressedOnSelection);
  // Three pixels pass the threshold. The pointer has barely left its start, and the drag already
  // counts as over a target and shows the first drag cursor.
  SendMouseInput(list, WM_MOUSEMOVE, Point{ItemPoint(5).x, ItemPoint(5).y + 3}, MK_LBUTTON);
  EXPECT_EQ(list.GetDragState(), kDragOverTarget);
  EXPECT_EQ(Values(TheDragDropRecord().dragged), (std::vector<int>{2, 5}));
  RegisterDragCursors();
  EXPECT_EQ(GetCursor(), LoadCursor(ApplicationModule(), kDragCursorFirst));

  // The list holds the mouse capture, so positions over other windows still reach it, in its own
  // client coordinates.
  SendMouseInput(list, WM_MOUSEMOVE, Over({600, 400}), MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(list.GetDragState(), kDragOverTarget);
  EXPECT_TRUE(target.queryKeys & MK_SHIFT);
  EXPECT_EQ(TheDragDropRecord().keys, 3);                       // afterwards the answer
  // The answer of the target picks the cursor: kind 3 gives cursor 464.
  EXPECT_EQ(GetCursor(), LoadCursor(ApplicationModule(), 464)); // kind 3
  EXPECT_EQ(TheDragDropRecord().point, (Point{600, 400}));

  SendMouseInput(list, WM_MOUSEMOVE, Over({700, 100}), MK_LBUTTON); // over no window
  EXPECT_EQ(list.GetDragState(), kDragOverNothing);
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_NO));

  // The last move was over no window, so the release has to look for the target again at its own
  // position instead of relying on the state before. At the drop the record holds the real keys,
  // not an answer.
  SendMouseInput(list, WM_LBUTTONUP, Over({610, 410}), MK_CONTROL);
  ASSERT_EQ(target.drops.size(), 1u);
  EXPECT_EQ(target.drops[0], (std::vector<int>{2, 5}));
  EXPECT_EQ(TheDragDropRecord().keys, MK_CONTROL);
  EXPECT_EQ(list.GetDragState(), kDragIdle);
  EXPECT_EQ(GetCapture(), nullptr);
  // Ending the drag also restores the arrow; otherwise the drag cursor would stay until something
  // else set one.
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_ARROW));
}

TEST_F(DragFixture, AWindowThatRefusesStopsTheSearchAndEscapeEndsTheDrag) {
  // The child refuses (8) although its parent would take the drop.
  Target parent({520, 320, 790, 590});
  TestWindow child(&parent.window);
  child.onMessage = [](TestWindow &, const Message &m) -> std::optional<LResult> {
    // Refusing is an answer of its own and ends the search. A window that leaves the message
    // unanswered lets the search go on to its parent.
    if (m.msg == kMsgDropTargetQuery && m.wParam == 0)
      return kDropRefused;
    return std::nullopt;
  };
  // The child covers the parent's first 100 by 100 pixels. Screen point (570, 390) lies on it,
  // (720, 530) on the parent alone.
  child.MoveWindow({0, 0, 100, 100});
  child.Create();
  child.Show(SW_SHOW);
  uitest::Pump();
  DListBox &list = *host.multi;
  SendMouseInput(list, WM_LBUTTONDOWN, ItemPoint(0));
  // This move is far beyond the threshold and starts the drag; the one after it is a further step
  // over the same child.
  SendMouseInput(list, WM_MOUSEMOVE, Over({560, 380}), MK_LBUTTON); // over the child
  SendMouseInput(list, WM_MOUSEMOVE, Over({570, 390}), MK_LBUTTON);
  EXPECT_EQ(list.GetDragState(), kDragOverNothing);
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_NO));
  // Zero queries prove that the parent was not asked at all, not just that its answer was ignored.
  EXPECT_EQ(parent.queries, 0);
  SendMouseInput(list, WM_MOUSEMOVE, Over({720, 530}), MK_LBUTTON); // the parent's own part
  EXPECT_EQ(list.GetDragState(), kDragOverTarget);
  EXPECT_EQ(parent.queries, 1);

  list.SetFocus();
  SendKeyInput(VK_ESCAPE, true, &list);
  SendKeyInput(VK_ESCAPE, false, &list);
  uitest::Pump();
  EXPECT_EQ(list.GetDragState(), kDragIdle);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(host.Exists()); // Escape ended the drag, not the dialog
  // The button goes up over a willing target, but after Escape there is no drag left, so nothing
  // may be dropped.
  SendMouseInput(list, WM_LBUTTONUP, Over({720, 530}));
  EXPECT_TRUE(parent.drops.empty());
}

TEST_F(DragFixture, CtrlCAndCtrlVTellTheParentTheSelectedSet) {
  DListBox &list = *host.list;
  list.Fill(kListAllSets, 0, true, false, 80);
  list.SelectSpecial(-1);
  list.SetFocus();
  auto press = [&](int vk) {
    // Ctrl has to be down before the letter and up after it, since the list reads it as a held
    // key.
    SendKeyInput(VK_CONTROL, true, &list);
    SendKeyInput(vk, true, &list);
    SendKeyInput(vk, false, &list);
    SendKeyInput(VK_CONTROL, false, &list);
    uitest::Pump();
  };
  press('C');
  list.SelectSpecial(4);
  press('V');
  ASSERT_EQ(host.received.size(), 2u);
  // 2 stands for copy and 3 for paste; lParam is the selected set, or -1 when none is selected,
  // and the parent is told even then.
  EXPECT_EQ(host.received[0], (std::pair<WParam, LParam>{2, -1}));
  EXPECT_EQ(host.received[1], (std::pair<WParam, LParam>{3, 4}));
}

using uitest::RunPumping;

// A person's drag on a real X server: xdotool presses on an item, moves onto the target window
// and releases there.
// Run: xvfb-run -a env QT_QPA_PLATFORM=xcb ui_tests --gtest_also_run_disabled_tests
//      --gtest_filter='DListBoxOnX.*'
TEST(DListBoxOnX, DISABLED_ARealDragReachesTheTargetWithTheDraggedSets) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "no X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
  // A result other than 0 means that the tool could not be run, so the test is skipped and not
  // failed.
  if (RunPumping({"xdotool", "version"}) != 0)
    GTEST_SKIP() << "xdotool not available";
  Client data;
  Host host(&data.client);
  host.MoveWindow({20, 20, 520, 320});
  ASSERT_TRUE(host.Create());
  host.Show(SW_SHOW);
  host.multi->Fill(kListAllSets, 0, true, false, 80);
  host.multi->EnableDrag(true);
  host.multi->SelectSpecial(-1);
  host.multi->SelectSpecial(3);
  host.multi->SelectSpecial(6);
  Target target({600, 120, 880, 400});
  uitest::Pump(50);
  // The X server maps windows in its own time. The wait, with pumping before and after, lets both
  // windows settle before their screen positions are read.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  uitest::Pump(50);

  const Rect r = host.multi->GetItemRect(6);
  // xdotool moves the pointer in screen coordinates, so the item's centre is converted from the
  // list's client area.
  const Point from = host.multi->ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  const Rect t = target.window.GetClientRect();
  const Point to = target.window.ClientToScreen({t.Width() / 2, t.Height() / 2});
  auto s = [](int v) { return std::to_string(v); };
  // The first short move, 4 and 6 pixels, passes the drag threshold; the next two approach the
  // target's centre, so the target sees movement before the release. The pauses keep the steps
  // apart as separate events.
  ASSERT_EQ(
      RunPumping({"xdotool",     "mousemove", s(from.x),   s(from.y),   "sleep",      "0.3",
                  "mousedown",   "1",         "sleep",     "0.3",       "mousemove",  s(from.x + 4),
                  s(from.y + 6), "sleep",     "0.3",       "mousemove", s(to.x - 10), s(to.y),
                  "sleep",       "0.3",       "mousemove", s(to.x),     s(to.y),      "sleep",
                  "0.3",         "mouseup",   "1",         "sleep",     "0.3"}),
      0);
  EXPECT_GT(target.queries, 0);
  ASSERT_EQ(target.drops.size(), 1u);
  EXPECT_EQ(target.drops[0], (std::vector<int>{3, 6}));
  EXPECT_EQ(host.multi->GetDragState(), kDragIdle);
  host.Destroy(IDCANCEL);
}

} // namespace
