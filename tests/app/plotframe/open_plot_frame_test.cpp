// New plot frames from the main client: the plot kind's new window, request 7 with a diagram
// and a title, their size from the page of section "Plot", and the plot requests 6 and 12.

#include "app/client/client_fixture.h"

#include "app/mdi/window_kinds.h"
#include "datasets/model/plot_selection.h"
#include "diagram/diagram.h"
#include "platform/command_enabler.h"
#include "platform/settings_store.h"
#include "plot/window/framed_plot_window.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/client_request.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <string>
#include <vector>

using namespace platform;

namespace {


class OpenPlotFrameTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
  }
  DMDIChild *NewPlot() { return FindWindowKind(WindowKind::Plot)->create(*Client()); }
  static PlotWindow *PlotIn(DMDIChild *frame) {
    return frame ? dynamic_cast<PlotWindow *>(frame->GetClientWindow()) : nullptr;
  }
  LResult Send(int code, ClientRequest &r) {
    return Client()->SendMessage(WM_CLIENT_REQUEST, code, reinterpret_cast<LParam>(&r));
  }
};

TEST_F(OpenPlotFrameTest, ANewPlotIsNumberedTitledAndSizedByThePage) {
  DMDIChild *first = NewPlot();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWindowId(), 15303);
  EXPECT_EQ(first->GetCaption(), "Plot 1");
  EXPECT_EQ(Client()->CurrentWindowNumber(), 15303);
  EXPECT_EQ(first->GetWindowRect().Width(), 609); // the default page: A4 across
  EXPECT_EQ(first->GetWindowRect().Height(), 452);
  EXPECT_EQ(PlotIn(first)->Diagrams().Count(), 0);
  {
    SettingsKey plot(kSettingsRoot, "Plot", true);
    plot.WriteDouble("PaperWidth", 210);
    plot.WriteDouble("PaperHeight", 297);
  }
  DMDIChild *second = NewPlot();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetCaption(), "Plot 2");
  EXPECT_EQ(second->GetWindowRect().Width(), 308);
  EXPECT_EQ(second->GetWindowRect().Height(), 450);
  EXPECT_EQ(Client()->CurrentWindowNumber(), second->GetWindowId());
}

TEST_F(OpenPlotFrameTest, RequestSevenShowsTheDiagramUnderItsTitle) {
  ClientRequest r;
  auto *diagram = new Diagram(Diag2D);
  const char title[] = "Fit-Plot (1): Gauß";
  r.a.SetPtr(diagram);
  r.b.SetPtr(title);
  ASSERT_EQ(Send(kRequestOpenPlot, r), kRequestHandled);
  auto *frame = r.a.Ptr<DMDIChild>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(r.b.Int(), frame->GetWindowId());
  EXPECT_EQ(frame->GetCaption(), title);
  PlotWindow *plot = PlotIn(frame);
  ASSERT_NE(plot, nullptr);
  ASSERT_EQ(plot->Diagrams().Count(), 1);
  EXPECT_EQ(plot->Diagrams().GetAt(0), diagram);
  // Request 6 lists its diagrams after the requester's own first line.
  plot->AddDiagram(new Diagram(Diag2D), 1, nullptr, -1);
  ListProbe list;
  list.AddItem("<Neues Diagramm>", 0);
  ClientRequest diagrams;
  diagrams.kind = frame->GetWindowId();
  diagrams.a.SetPtr(static_cast<IdxSel *>(&list));
  ASSERT_EQ(Send(kRequestDiagramList, diagrams), kRequestHandled);
  EXPECT_EQ(list.items, (std::vector<std::string>{"<Neues Diagramm>", "Diagramm 1",
                                                  "Diagramm 2"}));
  EXPECT_EQ(diagrams.code, 2);
  EXPECT_EQ(list.selected, plot->CurrentIndex() + 1);
}

// The plot frame's file menu offers the application's printer set-up and exit, as every frame:
// its items are enabled along the route the menu bar takes (main frame, plot frame, plot).
TEST_F(OpenPlotFrameTest, PrinterSetupAndExitAreEnabledInThePlotMenu) {
  Frame()->Show(SW_SHOWNORMAL);
  DMDIChild *frame = NewPlot();
  ASSERT_NE(frame, nullptr);
  Client()->ActivateChild(frame);
  frame->GetClientWindow()->SetFocus();
  ASSERT_TRUE(uitest::PumpUntil([&] { return Client()->GetActiveChild() == frame; }, 5000));
  // 6813 "Plot speichern..." shows that the route passes through the plot.
  for (int id : {6813, CM_PRINTER_SETUP, CM_EXIT}) {
    CommandEnabler item(id);
    item.Enable(false);
    RouteCommandEnable(*Frame(), item);
    EXPECT_TRUE(item.IsEnabled()) << id;
  }
}

TEST_F(OpenPlotFrameTest, RequestTwelveAsksTheSelection) {
  Client()->EnsureDataSets(3);
  PlotSelection selection(&Client()->dataSets);
  selection.Entry(1).flags = PsSelected;
  for (int i : {0, 1, 2, 7}) {
    ClientRequest r;
    r.kind = i;
    r.a.SetPtr(&selection);
    ASSERT_EQ(Send(kRequestInPlotSelection, r), kRequestHandled);
    EXPECT_EQ(r.code, i == 1 ? 1 : 0) << i;
  }
}

} // namespace
