// The error-bar and extra-data dialogs: tabs and slots by display and X/Y exchange, storing
// with undo from the plot window, the extra data arrays fetched from data sets and the
// clipboard through the transfer protocol, moved out into data sets, and the slot choice of the
// curve dialog's colour source.

#include "plot/props/extra_data_dialogs.h"

#include "base/array/arry.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/controls/tab_control.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "plot/props/curve_dialog.h"
#include "plot/props/res/curve_resources.h"
#include "plot/props/res/extra_data_resources.h"
#include "plot/props/support/modal_answer.h"
#include "plot/props/support/notice_owner.h"
#include "plot/window/plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "ui/dialog/auto_dialog.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Type;

TEST(ErrorBarTabs, ByDisplayAndDimensions) {
  // Error bars have a minus and a plus tab per axis, so two dimensions give four tabs and tab t is
  // slot t. A vector field has one tab per axis and uses the plus slots, 2 * t + 1: tab 2 is slot
  // 5. Hidden is laid out like the error bars.
  struct Case {
    int display, dims, count;
    int slots[6];
  } cases[] = {
      {FehlerbDialog::ErrorBars, 2, 4, {0, 1, 2, 3}},
      {FehlerbDialog::Hidden, 3, 6, {0, 1, 2, 3, 4, 5}},
      {FehlerbDialog::VectorField, 2, 2, {1, 3}},
      {FehlerbDialog::VectorField, 3, 3, {1, 3, 5}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ErrorBarTabCount(c.display, c.dims), c.count) << c.display << " " << c.dims;
    for (int t = 0; t < c.count; ++t)
      EXPECT_EQ(ErrorBarTabSlot(c.display, t), c.slots[t]) << c.display << " tab " << t;
  }
  // Plus Y of the error bars is the Y component of the vector field, and back.
  EXPECT_EQ(ErrorBarTabAfterSwitch(3, FehlerbDialog::ErrorBars, FehlerbDialog::VectorField), 1);
  // The way back leads to the first of the two tabs of that axis: vector tab 1 becomes tab 2,
  // which is -Y.
  EXPECT_EQ(ErrorBarTabAfterSwitch(1, FehlerbDialog::VectorField, FehlerbDialog::ErrorBars), 2);
  // Both displays have the same tabs, so the tab stays.
  EXPECT_EQ(ErrorBarTabAfterSwitch(3, FehlerbDialog::ErrorBars, FehlerbDialog::Hidden), 3);
}

// The main client for the transfer requests: data sets to fetch, stores into new sets.
struct StandInClient : MdiClient {
  // The position is the data set's index, from 0, while the dialog's number field counts from 1:
  // "1" means xs[0]. A null entry stands for a set that was stored and cannot be fetched.
  std::vector<std::unique_ptr<Arry>> xs;
  std::string storedName;
  // Owns the array the store request hands back, so it must live as long as a test compares
  // against it.
  std::unique_ptr<Arry> storedY;

  // Answers the transfer and store requests by filling in the caller's structure; all other
  // messages go on to MdiClient.
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg != WM_CLIENT_REQUEST ||
        (m.wParam != kRequestTransfer && m.wParam != kRequestStore))
      return MdiClient::Respond(m);
    auto &r = *reinterpret_cast<TransferRequest *>(m.lParam);
    // A source of -3 asks how many sets there are, and the number goes back in field. It is tested
    // first, before the store branch and the range check.
    if (r.source == -3) {
      r.field = static_cast<int32_t>(xs.size());
      return kRequestHandled;
    }
    if (m.wParam == kRequestStore) {
      // A new set at the end, as a person chooses in the client's list.
      storedName = r.name ? r.name : "";
      storedY = std::make_unique<Arry>(*r.Y, ArrDouble, 0);
      // The request now points to the client's array, which lets the dialog refer to it
      // afterwards. The source becomes the index of the new set, taken before the push: 2 when
      // there were two sets.
      r.Y = storedY.get();
      r.source = static_cast<int32_t>(xs.size());
      xs.push_back(nullptr);
      return kRequestHandled;
    }
    // An index out of range or an empty set still counts as handled, but X is left as the caller
    // had it.
    if (r.source < 0 || r.source >= static_cast<int>(xs.size()) || !xs[r.source])
      return kRequestHandled;
    r.X = xs[static_cast<size_t>(r.source)].get();
    r.name = "Satz";
    r.source = 1;
    return kRequestHandled;
  }
};

struct MainFrame {
  MainFrame() : client(new StandInClient), app(Application::Current()) {
    frame = new MdiFrame("Orvalis", client);
    app->SetMainWindow(frame);
    EXPECT_TRUE(frame->Create());
    client->xs.emplace_back(plotfile::Values({7, 8, 9}));
    client->xs.emplace_back(plotfile::Values({1, 2, 3, 4, 5}));
  }
  // The application lets go of the frame before it is deleted, and the pump then clears what the
  // deletion left in the queue. The client pointer must not be used after this.
  ~MainFrame() {
    app->SetMainWindow(nullptr);
    delete frame;
    uitest::Pump();
  }
  StandInClient *client;
  Application *app;
  MdiFrame *frame;
};

// Also false when the id has no control or the control is not a button.
bool Checked(HDialog &d, int id) {
  auto *b = dynamic_cast<Button *>(d.GetControl(id));
  return b && b->GetCheck() == BST_CHECKED;
}
bool Enabled(HDialog &d, int id) { return d.GetControl(id)->IsEnabled(); }
// Reads the data as doubles without looking at the type, so it is for double arrays only.
double At(const Arry &a, int i) { return reinterpret_cast<const double *>(a.Data())[i]; }

// Each test gets a plot window with one diagram and one curve. D() and C() look the objects up on
// every call, so a check after Undo sees what the window holds then.
class ErrorBarDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    // The undo limit is static and shared by all lists, so the old value is kept here and put back
    // in TearDown.
    levels_ = DiagramList::MaxUndoLevels();
    DiagramList::SetMaxUndoLevels(10);
    ASSERT_TRUE(w.Create());
    w.AddDiagram(wintest::LineDiagram("Erstes"), 1, nullptr, -1);
    w.SetCurrentDiagram(0, -1);
  }
  void TearDown() override { DiagramList::SetMaxUndoLevels(levels_); }
  Diagram &D() { return *w.Diagrams().GetAt(0); }
  Curve &C() { return *D().GetCurve(0); }

  uitest::Prompts prompts;
  PlotWindow w{nullptr, "Versuch"};
  int32_t levels_ = 0;
};

TEST_F(ErrorBarDialogs, OkStoresTheSlotOfTheDrawnAxisAndUndoRestoresIt) {
  C().swap = 1; // the dialog's +Y is the curve's +X slot
  int tabs = 0, tabAfterSwitch = -1;
  std::string caption, firstTab;
  // The script has to be in place before CmErrorBars, which comes back only when the dialog has
  // closed. It copies what it sees into locals, and Answered() confirms afterwards that it ran.
  plottest::ModalAnswer<FehlerbDialog> answer(w, [&](FehlerbDialog &d) {
    caption = d.GetCaption();
    auto *tab = dynamic_cast<TabControl *>(d.GetControl(kErrorBarTabId));
    tabs = tab->GetCount();
    firstTab = tab->GetItemText(0);
    // Tab 3 is +Y of the drawn axes, slot 3.
    tab->UserSelect(3);
    Click(d, kErrorBarModeGroupId + 2); // fixed absolute value
    // Lets the change of mode take effect before the value is typed.
    uitest::Pump();
    Type(d, kErrorBarValueId, "0.5");
    Type(d, kErrorBarSizeId, "150");
    Click(d, kErrorBarDisplayGroupId + 2); // vector field
    uitest::Pump();
    // The vector field has one tab per axis, so the +Y tab moves from 3 to 1.
    tabAfterSwitch = tab->GetSel();
    Click(d, IDOK);
  });
  w.CmErrorBars(0);
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(caption, "Fehlerbalken - Versuch");
  EXPECT_EQ(tabs, 4);
  EXPECT_EQ(firstTab, "- X");
  EXPECT_EQ(tabAfterSwitch, 1);
  EXPECT_EQ(C().errorMode, 1);
  // With the axes exchanged, drawn slot 3 is the curve's slot 1. Slot 3 of the curve has to stay
  // off, or the exchange was not applied.
  EXPECT_EQ(C().channels[1].mode, ChannelAbsolute);
  EXPECT_EQ(C().channels[1].value, 0.5);
  EXPECT_EQ(C().channels[3].mode, ChannelOff);
  EXPECT_EQ(D().errorBarSize, 150);
  // The curve's channels and the diagram's bar size make up a single undo step; one Undo brings
  // both back.
  EXPECT_EQ(w.UndoList().Count(), 1);
  ASSERT_TRUE(w.Undo());
  EXPECT_EQ(D().GetCurve(0)->errorMode, 0);
  EXPECT_EQ(D().GetCurve(0)->channels[1].mode, ChannelOff);
  EXPECT_EQ(D().errorBarSize, 100);
}

TEST_F(ErrorBarDialogs, CancelStoresNothingAndAVectorSlotOfMode4ShowsMode0) {
  // Error mode 1 is the vector field, whose first tab is slot 1, the channel set up in the next
  // line.
  C().errorMode = 1;
  C().channels[1].mode = ChannelOpposite;
  bool shownOff = false, oppositeOffered = true;
  plottest::ModalAnswer<FehlerbDialog> answer(w, [&](FehlerbDialog &d) {
    // The mode buttons are the mode plus one: +1 is off, +4 the array and +5 the opposite value. A
    // vector component cannot take the opposite of another slot, so it is shown as off and +5 is
    // disabled.
    shownOff = Checked(d, kErrorBarModeGroupId + 1);
    oppositeOffered = Enabled(d, kErrorBarModeGroupId + 5);
    // These changes are there to be thrown away; the checks below find the old mode, the old size
    // and no undo step.
    Click(d, kErrorBarModeGroupId + 3);
    Type(d, kErrorBarSizeId, "10");
    Click(d, IDCANCEL);
  });
  w.CmErrorBars(0);
  ASSERT_TRUE(answer.Answered());
  EXPECT_TRUE(shownOff);
  EXPECT_FALSE(oppositeOffered);
  EXPECT_EQ(C().channels[1].mode, ChannelOpposite) << "unchanged until stored";
  EXPECT_EQ(D().errorBarSize, 100);
  EXPECT_EQ(w.UndoList().Count(), 0);
}

TEST_F(ErrorBarDialogs, DeletingTheArrayOfASlotInMode3TurnsItOff) {
  C().SetChannelArray(2, plotfile::Values({1, 1, 1}), true);
  bool arrayOffered = false, arrayOfferedAfter = true;
  plottest::ModalAnswer<FehlerbDialog> answer(w, [&](FehlerbDialog &d) {
    dynamic_cast<TabControl *>(d.GetControl(kErrorBarTabId))->UserSelect(2);
    arrayOffered = Enabled(d, kErrorBarModeGroupId + 4);
    // Without its array the slot has nothing for mode 3 to draw from: button +4 is disabled at
    // once, and OK stores the slot as off with no array.
    d.SendMessage(WM_COMMAND, kErrorBarDeleteId, 0);
    arrayOfferedAfter = Enabled(d, kErrorBarModeGroupId + 4);
    Click(d, IDOK);
  });
  w.CmErrorBars(0);
  ASSERT_TRUE(answer.Answered());
  EXPECT_TRUE(arrayOffered);
  EXPECT_FALSE(arrayOfferedAfter);
  EXPECT_EQ(C().channels[2].array, nullptr);
  EXPECT_EQ(C().channels[2].mode, ChannelOff);
}

TEST_F(ErrorBarDialogs, ArraysComeFromDataSetsAndTheClipboardAndGoIntoDataSets) {
  MainFrame main;
  // Kept to show that this dialog changes arrays only and leaves the mode of a slot alone.
  const int16_t modeBefore = C().channels[0].mode;
  std::string content, referenced, sourceText;
  bool longOffered = true, copyOffered = false, longOfferedUnchecked = false;
  plottest::ModalAnswer<ExtraDataDialog> answer(w, [&](ExtraDataDialog &d) {
    // Set 2 holds five values: no X error of a three-point curve while only matching fields
    // are offered.
    Type(d, kExtraDataSetId, "2");
    longOffered = Enabled(d, kExtraSetGroupId + 1);
    // With the matching filter off, the five-value set is offered for -X as well; the second click
    // turns the filter on again for the rest of the script.
    Click(d, kExtraMatchingId);
    longOfferedUnchecked = Enabled(d, kExtraSetGroupId + 1);
    Click(d, kExtraMatchingId);
    Type(d, kExtraDataSetId, "1");
    copyOffered = Enabled(d, kExtraSetCopyId);
    sourceText = GetDlgItemText(d, kExtraSetSourceId);
    // No slot has been chosen yet, so the copy goes into the first one, -X, which is channel 0.
    Click(d, kExtraSetCopyId);
    content = GetDlgItemText(d, kExtraContentId);
    // Copied to the clipboard and pasted into -Y.
    Click(d, kExtraCopyId);
    // The slot buttons are the channel plus one: +3 is -Y, channel 2, and +2 is +X, channel 1.
    Click(d, kExtraSlotGroupId + 3);
    uitest::Pump();
    Click(d, kExtraPasteId);
    // +X references the data set.
    Click(d, kExtraSlotGroupId + 2);
    uitest::Pump();
    Click(d, kExtraSetReferenceId);
    referenced = GetDlgItemText(d, kExtraContentId);
    // -Y goes out into a new data set, as its Y, referenced from then on.
    Click(d, kExtraSlotGroupId + 3);
    uitest::Pump();
    // Moving out opens a second modal dialog inside this one, so its script is set up before the
    // click. It chooses the Y field and asks for a reference to stay behind.
    plottest::ModalAnswer<AutoDialog> field(d, [](AutoDialog &a) {
      Click(a, kAskDataFieldGroupId + 2);
      Click(a, kAskDataFieldRefId);
      Click(a, kAskDataFieldOkId);
    });
    Click(d, kExtraMoveOutId);
    EXPECT_TRUE(field.Answered());
    Click(d, IDOK);
  });
  w.CmExtraData();
  ASSERT_TRUE(answer.Answered());
  EXPECT_FALSE(longOffered);
  EXPECT_TRUE(longOfferedUnchecked);
  EXPECT_TRUE(copyOffered);
  EXPECT_EQ(sourceText, "Satz: X [3]");
  EXPECT_EQ(content, "1D Datenfeld [3]");
  EXPECT_EQ(referenced, "Referenz auf 1D Datenfeld [3]");
  const Arry *minusX = C().channels[0].array.get(), *plusX = C().channels[1].array.get(),
             *minusY = C().channels[2].array.get();
  ASSERT_TRUE(minusX && plusX && minusY);
  // The last value of set 1, {7, 8, 9}, must turn up in all three slots, whichever way it came:
  // copied, referenced, or pasted and moved out.
  for (const Arry *a : {minusX, plusX, minusY})
    EXPECT_EQ(At(*a, 2), 9);
  EXPECT_FALSE(minusX->IsShared()) << "a copy";
  EXPECT_TRUE(plusX->SameData(*main.client->xs[0])) << "a reference";
  EXPECT_EQ(main.client->storedName, "Extra-/Fehlerdaten Messung");
  ASSERT_TRUE(main.client->storedY);
  EXPECT_TRUE(minusY->SameData(*main.client->storedY)) << "moved out and referenced";
  EXPECT_EQ(C().channels[0].mode, modeBefore) << "the manager leaves the modes";
}

TEST_F(ErrorBarDialogs, FetchingForASlotSetsItsModeToTheArray) {
  MainFrame main;
  bool arrayChecked = false;
  plottest::ModalAnswer<FehlerbDialog> answer(w, [&](FehlerbDialog &d) {
    // The nested script must exist before the fetch button is clicked, since that click returns
    // only when the inner dialog has closed.
    plottest::ModalAnswer<ExtraDataDialog> fetch(d, [](ExtraDataDialog &e) {
      Type(e, kExtraDataSetId, "1");
      Click(e, kExtraSetCopyId);
      Click(e, IDOK);
    });
    Click(d, kErrorBarFetchId);
    EXPECT_TRUE(fetch.Answered());
    // The mode has already changed in the open dialog, before its OK stores anything in the curve.
    arrayChecked = Checked(d, kErrorBarModeGroupId + 4);
    Click(d, IDOK);
  });
  w.CmErrorBars(0);
  ASSERT_TRUE(answer.Answered());
  EXPECT_TRUE(arrayChecked);
  EXPECT_EQ(C().channels[0].mode, ChannelArray);
  ASSERT_NE(C().channels[0].array, nullptr);
  // The first value of set 1, {7, 8, 9}, shows which set was fetched.
  EXPECT_EQ(At(*C().channels[0].array, 0), 7);
}

TEST_F(ErrorBarDialogs, TheColourSourceChoiceAsksForAnEmptySlotAndMapsTheExchange) {
  C().swap = 1;
  bool extraChecked = false;
  std::string okText;
  plottest::ModalAnswer<KurvenDialog> curve(w, [&](KurvenDialog &k) {
    plottest::ModalAnswer<ExtraDataDialog> pick(k, [&](ExtraDataDialog &e) {
      okText = GetDlgItemText(e, IDOK);
      Click(e, kExtraSlotGroupId + 4); // +Y of the drawn axes
      uitest::Pump();
      // The chosen slot is empty, so OK asks first. Each answer is queued before the click that
      // needs it: No keeps the dialog open, Yes closes it with the choice.
      prompts.AnswerMessageBox(IDNO, "keine Daten");
      Click(e, IDOK);
      EXPECT_TRUE(e.Exists()) << "No keeps the dialog";
      prompts.AnswerMessageBox(IDYES, "keine Daten");
      Click(e, IDOK);
    });
    Click(k, kCurveExtDataId);
    EXPECT_TRUE(pick.Answered());
    // The curve dialog shows the extra data as its colour source as soon as the inner dialog has
    // closed.
    extraChecked = Checked(k, kCurveSourceGroupId + 8);
    Click(k, IDOK);
  });
  w.CmCurveDisplay(0, CurvePageColourCoding);
  ASSERT_TRUE(curve.Answered());
  EXPECT_EQ(okText, "Als &Quelle auswählen");
  EXPECT_TRUE(extraChecked);
  // A colour source from the extra data is 7 plus the channel. Drawn +Y is slot 3, which the
  // exchange turns into channel 1, so 8 is stored; without the exchange it would be 10.
  EXPECT_EQ(C().colorSource, 7 + 1) << "+Y drawn is the curve's +X array";
  // One message box for each of the two clicks on OK.
  EXPECT_EQ(prompts.Records().size(), 2u);
}

} // namespace
