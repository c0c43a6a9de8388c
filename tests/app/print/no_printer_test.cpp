// Printing on a machine without a printer: the program has no printer object, so printing, page
// set-up and preview of the editor, Ctrl+P in a plot window and the direct print of a diagram
// window each say "Kann Drucker nicht ansprechen!", once. A printer that was found and cannot be
// reached any more: a print says so once, the preview finds no printer data.

#include "app/client/client_fixture.h"
#include "app/mdi/window_ids.h"
#include "app/plotframe/plot_frame.h"
#include "app/print/app_printer.h"
#include "app/texts/edit_frame.h"
#include "platform/keyboard.h"
#include "plot/window/diag_prn_win.h"
#include "plot/window/framed_plot_window.h"
#include "support/printers.h"
#include "ui/support/ui_fixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr char kNoPrinter[] = "Kann Drucker nicht ansprechen!";

class NoPrinterTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
  }
  EditFrame *NewEditor() {
    const int32_t id = Client()->windowIds.editor + 1;
    EXPECT_TRUE(Client()->RunCommand(7497));
    auto *frame = dynamic_cast<EditFrame *>(Client()->FindChildById(id));
    if (frame)
      frame->Editor().ReplaceSel("Eine Zeile zum Drucken");
    return frame;
  }
  FramedPlotWindow *NewPlot() {
    auto *plot = new FramedPlotWindow("Messreihe");
    auto *frame = new PlotFrame(Client(), "Plot 1", *plot, &plotCounter_);
    EXPECT_TRUE(frame->CreateShown(300, 200, 0));
    return plot;
  }
  // Ctrl+P typed into the window, as the keyboard gives it.
  static void CtrlP(Window *window) {
    SendKeyInput(VK_CONTROL, true, window);
    SendKeyInput('P', true, window);
    SendKeyInput('P', false, window);
    SendKeyInput(VK_CONTROL, false, window);
    uitest::Pump(10);
  }
  // The prompts shown while what runs (a message box answered by OK, one only): the texts of
  // the boxes without the blanks that widen them, in order.
  static std::vector<std::string> Boxes(const std::function<void()> &what) {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK);
    what();
    std::vector<std::string> texts;
    for (const PromptRecord &r : prompts.Records()) {
      std::string text = r.kind == PromptKind::MessageBox ? r.text : "another prompt";
      text.erase(0, text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      texts.push_back(text);
    }
    return texts;
  }
  int32_t plotCounter_ = WindowIdBase(15302);
};

TEST_F(NoPrinterTest, EveryPrintSaysOnceThatThereIsNoPrinter) {
  test::SystemPrintersAre none({});
  EXPECT_EQ(GetAppPrinter(Client()), nullptr);
  EditFrame *editor = NewEditor();
  ASSERT_NE(editor, nullptr);
  const auto command = [editor](int id) {
    return [editor, id] { editor->SendMessage(WM_COMMAND, CommandWParam(id), 0); };
  };
  const std::vector<std::string> once{kNoPrinter};
  EXPECT_EQ(Boxes(command(kCmPreview)), once) << "editor preview";
  EXPECT_EQ(Boxes(command(kCmPrint)), once) << "editor print";
  EXPECT_EQ(Boxes(command(kCmPageSetup)), once) << "page set-up";
  FramedPlotWindow *plot = NewPlot();
  EXPECT_EQ(Boxes([plot] { CtrlP(plot); }), once) << "Ctrl+P in a plot window";
  DiagPrnWin diagram(nullptr, "Daten");
  EXPECT_EQ(Boxes([&diagram] { diagram.PrintDiagram(); }), once) << "diagram window";

  // A printer set up later is found then.
  test::SystemPrintersAre one({"Neuer Drucker"});
  ASSERT_NE(GetAppPrinter(Client()), nullptr);
  EXPECT_EQ(GetAppPrinter(Client())->Settings().printerName, "Neuer Drucker");
}

TEST_F(NoPrinterTest, APrinterThatIsGoneSaysSoOnce) {
  ASSERT_NE(GetAppPrinter(Client()), nullptr); // the test printer, found at the first request
  test::SystemPrintersAre none({});
  ASSERT_NE(GetAppPrinter(Client()), nullptr);
  FramedPlotWindow *plot = NewPlot();
  EXPECT_EQ(Boxes([plot] { CtrlP(plot); }), std::vector<std::string>{kNoPrinter});
  EditFrame *editor = NewEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Boxes([editor] { editor->SendMessage(WM_COMMAND, CommandWParam(kCmPreview), 0); }),
            std::vector<std::string>{"Cannot retrieve Printer Data!"});
}

} // namespace
