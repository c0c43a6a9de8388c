// The fit-parameter dialog on a fit window run headless: rows and scrolling, free and fixed
// parameters, the run with chi-square and restore, the linear model, data with invalid values,
// closing by the frame's command and the place at the frame's right edge.

#include "fit/dialogs/fit_dialog.h"

#include "app/client/client_fixture.h"
#include "plot/draw/support/draw_fixture.h"

#include "fit/dialogs/res/fit_dialog_resources.h"
#include "fit/fit_test_util.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_values.h"
#include "fit/window/fit_window.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/list_box.h"
#include "platform/controls/range_controls.h"
#include "platform/dc.h"
#include "platform/dialog_menu.h"
#include "platform/frame_popups.h"
#include "platform/keyboard.h"
#include "support/dialog_answer.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

using namespace platform;
using fittest::Vec;

class FitDialogTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    Client()->RunCommand(7495);
    uitest::Pump();
    frame = dynamic_cast<FitFrame *>(Client()->GetActiveChild());
    ASSERT_NE(frame, nullptr);
  }
  // Data of y = 2 + 3x on 20 points, and a model of the entry (with an order when given).
  void Fit(int id, int order = 0) {
    Arry x = Vec(fittest::Linspace(0, 1.9, 20)), y = Vec(fittest::Linspace(2, 7.7, 20));
    ASSERT_EQ(frame->SetFitData(x, y, FitDataOwn), nullptr);
    auto m = std::make_unique<FitModel>(FitModelCatalogue::Find(id));
    if (m->LoadDefaults()) {
      m->SetOrder(order);
      m->LoadDefaults();
    }
    frame->SetModel(std::move(m), true);
  }
  FitDialog &Dialog() { return *frame->ParameterDialog(); }
  Window &Control(int id) { return *Dialog().GetControl(id); }

  drawtest::ConfigDir config;
  FitFrame *frame = nullptr;
};

TEST_F(FitDialogTest, NineParametersScrollInSevenRows) {
  Fit(4, 2); // two Gauß peaks with baseline: 9 parameters
  frame->OpenParameterDialog(true, false);
  ASSERT_TRUE(frame->ParameterDialogOpen());
  EXPECT_EQ(Dialog().GetCaption(), frame->Window().Title());
  auto &bar = dynamic_cast<ScrollBar &>(Control(9624));
  EXPECT_TRUE(bar.IsVisible());
  int lo = -1, hi = -1;
  bar.GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 2);
  EXPECT_EQ(Control(9660).GetCaption(), "y0");
  EXPECT_EQ(Control(9666).GetCaption(), "A2");
  // The baseline starts fixed, the peaks free.
  EXPECT_EQ(dynamic_cast<CheckBox &>(Control(9660)).GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(dynamic_cast<CheckBox &>(Control(9663)).GetCheck(), BST_CHECKED);
  Dialog().SendMessage(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 2), 0);
  EXPECT_EQ(Dialog().FirstRow(), 2);
  EXPECT_EQ(Control(9660).GetCaption(), "x²");
  EXPECT_EQ(Control(9666).GetCaption(), "B2");
  // An edited value and a freed parameter reach the model.
  dynamic_cast<Edit &>(Control(9640)).SetCaption("0,5");
  dynamic_cast<Edit &>(Control(9640)).SetModified(true);
  dynamic_cast<CheckBox &>(Control(9660)).SetCheck(BST_CHECKED);
  EXPECT_EQ(Dialog().ApplyEdits(), 1);
  EXPECT_EQ(frame->Model()->Values()[2], 0.5);
  EXPECT_NE(frame->Model()->Mask()[2], 0);
  // The model's menu item of the frame closes an open dialog.
  frame->OpenParameterDialog(true, false);
  EXPECT_FALSE(frame->ParameterDialogOpen());
}

TEST_F(FitDialogTest, LinearModelFitsAtOnceAndRestores) {
  Fit(1, 1); // straight line
  frame->OpenParameterDialog(true, false);
  ASSERT_TRUE(frame->ParameterDialogOpen());
  EXPECT_EQ(Control(9626).GetCaption(), "F&it");
  EXPECT_FALSE(Control(9627).IsVisible());
  EXPECT_FALSE(Control(9624).IsVisible());
  EXPECT_FALSE(Control(9632).IsEnabled());
  EXPECT_FALSE(Control(9662).IsVisible()); // rows past the two parameters
  EXPECT_FALSE(Control(9642).IsEnabled());
  const double before = frame->Model()->Values()[1];
  EXPECT_EQ(frame->RunFit(-1, true, 1e-8), -1);
  EXPECT_NEAR(frame->Model()->Values()[0], 2.0, 1e-9);
  EXPECT_NEAR(frame->Model()->Values()[1], 3.0, 1e-9);
  EXPECT_NE(Control(9628).GetCaption(), ""); // chi-square shown
  EXPECT_TRUE(Control(9632).IsEnabled());
  Dialog().SendMessage(WM_COMMAND, CommandWParam(9632, BN_CLICKED), 0);
  EXPECT_EQ(frame->Model()->Values()[1], before);
  EXPECT_EQ(Control(9628).GetCaption(), "");
}

TEST_F(FitDialogTest, IterativeModelAndInvalidDataAskOnce) {
  Fit(2); // Boltzmann
  frame->OpenParameterDialog(true, false);
  EXPECT_EQ(Control(9626).GetCaption(), "x  &Iterieren");
  EXPECT_TRUE(Control(9627).IsVisible());
  frame->DataY().Data();
  reinterpret_cast<double *>(frame->DataY().Data())[3] = std::numeric_limits<double>::quiet_NaN();
  frame->InvalidFlags() = -1;
  {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK, "ungültige oder unendliche Werte");
    EXPECT_GE(frame->RunFit(2, true, 1e-8), 0);
  }
  uitest::Prompts none; // later runs ask nothing
  EXPECT_GE(frame->RunFit(2, true, 1e-8), 0);
  EXPECT_TRUE(std::isfinite(frame->Model()->Values()[0]));
}

TEST_F(FitDialogTest, NothingFreeIsReportedAsAFitError) {
  Fit(2);
  for (int i = 0; i < 4; ++i)
    frame->Model()->SetFree(i, false);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Es ist kein Parameter zur Anpassung freigegeben!");
  EXPECT_EQ(frame->RunFit(2, true, 1e-8), 0);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Fehler bei der Kurvenanpassung!");
}

TEST_F(FitDialogTest, DockedAtTheFrameAndStateRoundTrip) {
  Fit(2);
  frame->OpenParameterDialog(true, false);
  FitDialog &d = Dialog();
  EXPECT_TRUE(d.Flags() & kFitDlgDocked);
  EXPECT_EQ(d.Offset(), (Point{0, 0}));
  // Beside the frame's right edge, tops aligned, where the screen has room for it.
  const Rect f = frame->GetWindowRect(), r = d.GetWindowRect();
  if (f.right + r.Width() <= GetSystemMetrics(SM_CXSCREEN) && f.top >= 0 &&
      f.top + r.Height() <= GetSystemMetrics(SM_CYSCREEN)) {
    EXPECT_EQ(r.left, f.right);
    EXPECT_EQ(r.top, f.top);
  }
  int32_t state = 0, offset = 0;
  d.RestoreState(static_cast<int32_t>(0x80020001u), static_cast<int32_t>(0xFFF00010u));
  EXPECT_EQ(d.Offset(), (Point{-16, 16}));
  d.SaveState(state, offset);
  EXPECT_EQ(static_cast<uint32_t>(state), 0x80020001u);
  EXPECT_EQ(static_cast<uint32_t>(offset), 0xFFF00010u);
}

TEST_F(FitDialogTest, ModelChoiceKeepsAUserCommentAndUnbindsTheFile) {
  Fit(3); // Gauß-Peak, comment = its name
  EXPECT_EQ(std::string(frame->Comment()), "Gauß-Peak");
  frame->SetBoundToFile(true);
  frame->SetWeightMode(1);
  auto choose = [&](int row) {
    uitest::DialogAnswer answer([row](HDialog &d, int) {
      dynamic_cast<ListBox *>(d.GetControl(9671))->SetSelIndex(row);
      d.SendMessage(WM_COMMAND, CommandWParam(9671, LBN_SELCHANGE), 0);
      uitest::DialogAnswer::Press(d, IDOK);
    });
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDNO, "Neues Fit-Modell wählen: aktuelles Modell speichern?");
    return frame->ChooseModel(false);
  };
  ASSERT_TRUE(choose(6)); // Boltzmann
  EXPECT_EQ(frame->Model()->ModelId(), 2);
  EXPECT_EQ(std::string(frame->Comment()), "Boltzmann-Verteilung"); // followed the model
  EXPECT_FALSE(frame->BoundToFile());
  EXPECT_EQ(frame->Block().weightMode, 0);
  EXPECT_EQ(frame->MenuId(), kFitMenuWithModel);
  frame->SetComment("Messung vom Dienstag");
  ASSERT_TRUE(choose(7)); // Sinus
  EXPECT_EQ(frame->Model()->ModelId(), 7);
  EXPECT_EQ(std::string(frame->Comment()), "Messung vom Dienstag");
  EXPECT_EQ(std::string(frame->Model()->Comment()), "Messung vom Dienstag");
}

// "Fitfunktion bearbeiten": the editor on the model's formula; OK makes a changed model with
// its parameter dialog, Cancel leaves everything; without a model the choice comes first.
TEST_F(FitDialogTest, TheFunctionCommandEditsTheFormulaOrChoosesAModelFirst) {
  const std::string formula = "Var a=2;\r\nVar b=5;\r\ny = a*x + b;";
  Fit(3);               // Gauß-Peak
  frame->StateQuery(0); // saved
  ASSERT_FALSE(frame->GetState() & DMDIChild::Modified);
  {
    uitest::DialogAnswer answer(std::vector<uitest::DialogStep>{
        {"Fitfunktion bearbeiten", {{kUserFuncEditId, "y = a*x"}}, {}, IDCANCEL}});
    frame->SendMessage(WM_COMMAND, CM_FIT_EDIT_FUNCTION, 0);
  }
  EXPECT_EQ(frame->Model()->ModelId(), 3);
  EXPECT_FALSE(frame->GetState() & DMDIChild::Modified);
  EXPECT_FALSE(frame->ParameterDialogOpen());
  {
    uitest::DialogAnswer answer(std::vector<uitest::DialogStep>{
        {"Fitfunktion bearbeiten", {{kUserFuncEditId, formula}}, {}, kUserFuncOkId}});
    frame->SendMessage(WM_COMMAND, CM_FIT_EDIT_FUNCTION, 0);
  }
  ASSERT_EQ(frame->Model()->ModelId(), kUserFitModelId);
  ASSERT_EQ(frame->Model()->ParameterCount(), 2);
  EXPECT_EQ(frame->Model()->Values()[1], 5.0);
  EXPECT_TRUE(frame->GetState() & DMDIChild::Modified);
  ASSERT_TRUE(frame->ParameterDialogOpen());
  // The model curve follows the new formula: 2x + 5 at the grid's first x.
  uitest::Pump();
  ASSERT_GT(frame->ModelX().Count(), 0u);
  EXPECT_DOUBLE_EQ(ViewValue(frame->ModelY(), 0), 2 * ViewValue(frame->ModelX(), 0) + 5);
  // An open parameter dialog stays open (the frame's toggle is not run again).
  {
    uitest::DialogAnswer answer(
        std::vector<uitest::DialogStep>{{"Fitfunktion bearbeiten", {}, {}, kUserFuncKeepId}});
    EXPECT_TRUE(frame->EditFitFunction());
  }
  EXPECT_TRUE(frame->ParameterDialogOpen());

  // Without a model (a new window): the model choice, then the editor on the chosen model.
  Client()->RunCommand(7495);
  uitest::Pump();
  frame = dynamic_cast<FitFrame *>(Client()->GetActiveChild());
  ASSERT_TRUE(frame);
  ASSERT_FALSE(frame->Model());
  int step = 0;
  uitest::DialogAnswer answer([&](HDialog &d, int n) {
    step = n + 1;
    if (n == 0) {
      dynamic_cast<ListBox *>(d.GetControl(9671))->SetSelIndex(6); // Boltzmann
      d.SendMessage(WM_COMMAND, CommandWParam(9671, LBN_SELCHANGE), 0);
      uitest::DialogAnswer::Press(d, IDOK);
    } else {
      EXPECT_EQ(d.GetCaption(), "Fitfunktion bearbeiten");
      dynamic_cast<Edit *>(d.GetControl(kUserFuncEditId))->SetCaption(formula);
      uitest::DialogAnswer::Press(d, kUserFuncOkId);
    }
  });
  EXPECT_TRUE(frame->EditFitFunction());
  EXPECT_EQ(step, 2);
  ASSERT_TRUE(frame->Model());
  EXPECT_EQ(frame->Model()->ModelId(), kUserFitModelId);
  EXPECT_TRUE(frame->ParameterDialogOpen());
}

// The dialog's own menu bar above its client area: its popups with their checks, the commands
// they run, and the accelerators of the dialog.
TEST_F(FitDialogTest, TheMenuBarAndKeysRunTheDialogsCommands) {
  Fit(2);
  frame->OpenParameterDialog(true, false);
  FitDialog &d = Dialog();
  ASSERT_NE(GetDialogMenuBar(d), nullptr);
  EXPECT_EQ(d.GetClientRect().Height(), d.MapDialogRect({0, 0, 162, 215}).Height());
  std::vector<ShownMenuItem> items = ShowBarPopup(d, 0);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].text, "&Fitmodell wählen\tStrg+M");
  EXPECT_EQ(items[5].text, "&Plot der Modellierung\tStrg+P");
  CloseBarPopups(d);
  items = ShowBarPopup(d, 1);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].id, 9613);
  EXPECT_FALSE(items[0].checked);
  EXPECT_TRUE(items[4].checked); // docked
  ASSERT_TRUE(ClickShownItem(d, 9613));
  uitest::Pump();
  EXPECT_TRUE(frame->DifferenceShown());
  CloseBarPopups(d);
  items = ShowBarPopup(d, 1);
  EXPECT_TRUE(items[0].checked);
  ASSERT_TRUE(ClickShownItem(d, 9617));
  uitest::Pump();
  CloseBarPopups(d);
  EXPECT_TRUE(d.Flags() & kFitDlgAutoHide);
  // Ctrl+D of the dialog's accelerators switches the difference curve off again.
  d.GetControl(9640)->SetFocus();
  SendKeyInput(VK_CONTROL, true);
  SendKeyInput('D', true);
  SendKeyInput('D', false);
  SendKeyInput(VK_CONTROL, false);
  uitest::Pump();
  EXPECT_FALSE(frame->DifferenceShown());
}

// The dialog belongs to its fit window: another window made active hides it (it stays open, so a
// project keeps it), the fit window active again shows it at its place; a click into it gives the
// focus back to its fit window.
TEST_F(FitDialogTest, TheDialogIsSeenOnlyWhileItsFitWindowIsActive) {
  Frame()->Show(SW_SHOW);
  Fit(2);
  frame->OpenParameterDialog(true, false);
  FitFrame *first = frame;
  FitDialog &d = *first->ParameterDialog();
  ASSERT_TRUE(d.IsVisible());
  const Rect docked = d.GetWindowRect();

  Client()->RunCommand(7495);
  uitest::Pump();
  auto *second = dynamic_cast<FitFrame *>(Client()->GetActiveChild());
  ASSERT_TRUE(second && second != first);
  EXPECT_TRUE(first->ParameterDialogOpen());
  EXPECT_FALSE(d.IsVisible());
  int32_t state = 0, offset = 0;
  d.SaveState(state, offset);
  EXPECT_TRUE(static_cast<uint32_t>(state) & 0x80000000u); // still open for a project
  // Showing the frame of an inactive fit (a layer, a request) does not show its dialog.
  first->ShowWindow(SW_SHOW);
  EXPECT_FALSE(d.IsVisible());

  Client()->ActivateChild(first);
  uitest::Pump();
  EXPECT_TRUE(d.IsVisible());
  EXPECT_EQ(d.GetWindowRect(), docked);

  Frame()->SetFocus();
  uitest::Pump();
  Window &value = *d.GetControl(9640);
  ASSERT_TRUE(SendMouseInput(value, WM_LBUTTONDOWN, {3, 3}, MK_LBUTTON));
  SendMouseInput(value, WM_LBUTTONUP, {3, 3});
  uitest::Pump();
  EXPECT_EQ(Client()->GetActiveChild(), first);
  EXPECT_TRUE(d.IsVisible());
}

// The dialog with nine parameters docked at its fit window, for a person's check
// (ORV_FITDLG_PNG): the frame and the dialog drawn at their places on the screen.
TEST_F(FitDialogTest, DISABLED_PictureWithNineParameters) {
  Fit(4, 2);
  frame->OpenParameterDialog(true, false);
  ASSERT_TRUE(frame->ParameterDialogOpen());
  uitest::Pump(30);
  const Rect f = frame->GetWindowRect(), d = Dialog().GetWindowRect();
  const int left = std::min(f.left, d.left), top = std::min(f.top, d.top);
  MemoryDC whole({std::max(f.right, d.right) - left, std::max(f.bottom, d.bottom) - top});
  for (Window *w : {static_cast<Window *>(frame), static_cast<Window *>(&Dialog())}) {
    const Rect r = w->GetWindowRect();
    MemoryDC part({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(*w, part));
    whole.BitBlt({r.left - left, r.top - top, r.right - left, r.bottom - top}, part, {0, 0});
  }
  const char *path = std::getenv("ORV_FITDLG_PNG");
  EXPECT_TRUE(whole.SavePng(path ? path : "fit_dialog.png"));
}

} // namespace
