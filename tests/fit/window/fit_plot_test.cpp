// Fit plots and the fit window's commands in the started program: the curves, legends and
// parameter text a fit plot holds and draws, the shared plot target, request 1036, every command
// of the menus and context menus with its enabler, and the drop of data sets.

#include "fit/window/fit_plot_fixture.h"

#include "app/client/xdf_object_record.h"
#include "app/plotframe/plot_frame.h"
#include "base/array/arry.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "fit/dialogs/fit_dialog.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_plot_dialogs.h"
#include "fit/window/fit_values.h"
#include "fit/window/fit_window.h"
#include "fit/window/res/fit_window_resources.h"
#include "platform/accelerator.h"
#include "platform/dc.h"
#include "platform/drop.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/window/framed_plot_window.h"
#include "support/dialog_answer.h"
#include "support/menu_keys.h"
#include "ui/controls/dset_list.h"
#include "ui/files/res/cmnt_resources.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform;

using fittest::Parabola;

class FitPlotTest : public fittest::FitPlotFixture {
protected:
  FramedPlotWindow *Plot(int32_t number) {
    auto *frame = dynamic_cast<PlotFrame *>(Client()->FindChildById(number));
    return frame ? dynamic_cast<FramedPlotWindow *>(&frame->View()) : nullptr;
  }
  static std::string Parameters(FitFrame &f) {
    char text[768] = {};
    f.Model()->ParameterText(text, 767, f.Model()->Template());
    return text;
  }
  // Pixels of the plot window that are not white, and those of one colour.
  struct Drawn {
    std::vector<Colour> pixels;
    int coloured = 0;
    // Pixels that differ from another picture of the same size.
    int Differing(const Drawn &other) const {
      int n = 0;
      for (size_t i = 0; i < pixels.size() && i < other.pixels.size(); ++i)
        n += pixels[i] != other.pixels[i];
      return n;
    }
  };
  static Drawn Render(PlotWindow &plot, int32_t colour) {
    plot.NotifyChanged();
    plot.Invalidate(true);
    uitest::Pump(10);
    const Rect r = plot.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    Drawn d;
    if (!RenderWindow(plot, dc))
      return d;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) {
        const Colour c = dc.GetPixel({x, y});
        d.pixels.push_back(c);
        d.coloured += c == static_cast<Colour>(colour);
      }
    return d;
  }
};

// The whole fit in a new plot: data, model and differences in the styles of the three slots, with
// their legends and the parameter text on the model curve, drawn into a memory bitmap.
TEST_F(FitPlotTest, ANewFitPlotHoldsAndDrawsTheCurvesTheirLegendAndTheParameterText) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  f->SlotStyle(1)->SetColor(5);
  f->Block().plotOptions = kFitPlotShowParameters;
  FitPlotTarget &t = FitFrame::PlotTarget();
  t.choice = kFitPlotAll;
  uitest::Prompts prompts; // nothing is asked
  ASSERT_EQ(f->FitPlot(t), 1);
  FramedPlotWindow *plot = Plot(t.plot);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(t.diagram, 1);
  EXPECT_EQ(std::string(plot->Title()), "Fit-Plot (1): " + f->GetCaption());
  ASSERT_EQ(plot->Diagrams().Count(), 1);
  Diagram &d = *plot->Diagrams().GetAt(0);
  ASSERT_EQ(d.curveCount, 3);
  const Curve &data = *d.GetCurve(0), &model = *d.GetCurve(1), &diff = *d.GetCurve(2);
  EXPECT_STREQ(data.legend, "Messung A");
  EXPECT_STREQ(model.legend, "Simulation Messung A");
  EXPECT_STREQ(diff.legend, "Differenz");
  EXPECT_EQ(d.legendShown, 1);
  EXPECT_EQ(model.color, 5);
  // Copies of the fit's arrays: data X/Y, the model grid, data X/differences.
  ASSERT_EQ(data.GetDataArray(1)->Count(), 40u);
  EXPECT_DOUBLE_EQ(ViewValue(*data.GetDataArray(1), 7), ViewValue(f->DataY(), 7));
  ASSERT_EQ(model.GetDataArray(0)->Count(), f->ModelX().Count());
  EXPECT_NEAR(ViewValue(*model.GetDataArray(1), 3), Parabola(ViewValue(f->ModelX(), 3)), 1e-9);
  EXPECT_DOUBLE_EQ(ViewValue(*diff.GetDataArray(1), 5), ViewValue(f->DifferenceY(), 5));
  EXPECT_NEAR(ViewValue(*diff.GetDataArray(1), 5),
              ViewValue(f->DataY(), 5) - Parabola(ViewValue(f->DataX(), 5)), 1e-2);
  EXPECT_FALSE(data.GetDataArray(1)->SameData(f->DataY()));
  // The parameter text fills the model curve's chained texts from (0.05, 0.45).
  std::string text;
  model.GetText(0, text);
  EXPECT_EQ(text, Parameters(*f));
  EXPECT_FALSE(text.empty());
  EXPECT_DOUBLE_EQ(model.texts[0].x, 0.05);
  EXPECT_DOUBLE_EQ(model.texts[0].y, 0.45);
  EXPECT_EQ(data.texts[0].text[0], 0);
  // Both axis groups and the fit window's diagram title.
  EXPECT_NE(d.GetAxis(0, 0), nullptr);
  EXPECT_NE(d.GetAxis(1, 1), nullptr);
  EXPECT_STREQ(d.title, f->Window().GetDiagram().title);

  // Drawn: the model curve's colour appears; the legend and the parameter text (in the model
  // curve's colour) are drawn: without them the picture loses pixels.
  plot->GetParent()->Show(SW_SHOWMAXIMIZED);
  const int32_t modelColour = plot->PaletteColor(5);
  Render(*plot, modelColour);
  const Drawn all = Render(*plot, modelColour);
  EXPECT_GT(all.coloured, 100);
  d.ShowLegend(0);
  const Drawn noLegend = Render(*plot, modelColour);
  EXPECT_GT(noLegend.Differing(all), 300);
  d.GetCurve(1)->SetChainedText("");
  const Drawn noText = Render(*plot, modelColour);
  EXPECT_GT(noText.Differing(noLegend), 40);
}

TEST_F(FitPlotTest, TheLegendShowsOnlyWithMoreThanOneCurveAndTextsFollowEarlierOnes) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  uitest::Prompts prompts;
  FitPlotTarget &t = FitFrame::PlotTarget();
  t.choice = kFitPlotModel;
  ASSERT_EQ(f->FitPlot(t), 1);
  FramedPlotWindow *plot = Plot(t.plot);
  ASSERT_NE(plot, nullptr);
  Diagram &d = *plot->Diagrams().GetAt(0);
  EXPECT_EQ(d.curveCount, 1);
  EXPECT_EQ(d.legendShown, 0);
  // Into the same diagram again: the second model curve's text goes one step to the right.
  ASSERT_EQ(f->FitPlot(t), 1);
  EXPECT_EQ(t.diagram, 1);
  ASSERT_EQ(d.curveCount, 2);
  EXPECT_EQ(d.legendShown, 1);
  EXPECT_DOUBLE_EQ(d.GetCurve(1)->texts[0].x, 0.20);
  EXPECT_DOUBLE_EQ(d.GetCurve(1)->texts[0].y, 0.45);
  // A diagram number beyond the plot's makes a new diagram in the same plot.
  t.diagram = 5;
  t.choice = kFitPlotData;
  ASSERT_EQ(f->FitPlot(t), 1);
  EXPECT_EQ(plot->Diagrams().Count(), 2);
  EXPECT_EQ(t.diagram, 2);
  // Data alone: no parameter text unless asked for with bit 1.
  EXPECT_EQ(plot->Diagrams().GetAt(1)->GetCurve(0)->texts[0].text[0], 0);
  f->Block().plotOptions = kFitPlotParametersOnData;
  ASSERT_EQ(f->FitPlot(t), 1);
  std::string text;
  plot->Diagrams().GetAt(1)->GetCurve(1)->GetText(0, text);
  EXPECT_EQ(text, Parameters(*f));
}

TEST_F(FitPlotTest, WithoutAModelOnlyTheDataCurveIsPlottedAndNamedByTheCaption) {
  FillSet(0, 30);
  Client()->SetDataSetComment(0, "Kennlinie");
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  FitPlotTarget &t = FitFrame::PlotTarget();
  t.choice = kFitPlotAll;
  {
    // The dialog offers only "D&atenkurve", checked.
    uitest::DialogAnswer answer([&](HDialog &d, int) {
      for (int id : {kFitPSelModelId, kFitPSelDifferenceId}) {
        EXPECT_FALSE(d.GetControl(id)->IsEnabled()) << id;
        EXPECT_EQ(IsDlgButtonChecked(d, id), BST_UNCHECKED) << id;
      }
      EXPECT_TRUE(d.GetControl(kFitPSelDataId)->IsEnabled());
      EXPECT_EQ(IsDlgButtonChecked(d, kFitPSelDataId), BST_CHECKED);
      EXPECT_EQ(d.GetCaption(), "Fit plotten");
      uitest::DialogAnswer::Press(d, IDOK);
    });
    ASSERT_TRUE(f->FitPlotDialog());
  }
  EXPECT_EQ(t.choice, kFitPlotData);
  FramedPlotWindow *plot = Plot(t.plot);
  ASSERT_NE(plot, nullptr);
  Diagram &d = *plot->Diagrams().GetAt(0);
  ASSERT_EQ(d.curveCount, 1);
  EXPECT_STREQ(d.GetCurve(0)->legend, "(D1, Kennlinie)");
  EXPECT_EQ(d.legendShown, 0);
  // The model curve asked for by a request without a model: forced to the data curve.
  uitest::Prompts prompts;
  EXPECT_EQ(f->FitPlotRequest(t.plot, 0x0102), t.plot);
  EXPECT_EQ(d.curveCount, 2);
  // Choosing it directly gives the message and no plot.
  prompts.AnswerMessageBox(IDOK, "Die Simulationsparameter sind nicht initialisiert!");
  t.choice = kFitPlotModel;
  EXPECT_EQ(f->FitPlot(t), 0);
  EXPECT_EQ(d.curveCount, 2);
}

TEST_F(FitPlotTest, AClosedTargetGivesANewWindowAndPlotsAreNumberedPerFit) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  FitPlotTarget &t = FitFrame::PlotTarget();
  t.choice = kFitPlotData | kFitPlotModel;
  uitest::Prompts prompts;
  ASSERT_EQ(f->FitPlot(t), 1);
  const int32_t first = t.plot;
  FramedPlotWindow *plot = Plot(first);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(std::string(plot->Title()).rfind("Fit-Plot (1): ", 0), 0u);
  plot->GetParent()->CloseWindow();
  uitest::Pump();
  ASSERT_EQ(Plot(first), nullptr);
  prompts.AnswerMessageBox(IDOK, "Ziel-Plot nicht gefunden - es wird ein neuer Plot erzeugt!");
  ASSERT_EQ(f->FitPlot(t), 1);
  FramedPlotWindow *second = Plot(t.plot);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::string(second->Title()).rfind("Fit-Plot (2): ", 0), 0u);
  EXPECT_EQ(t.diagram, 1);
  // 9332 resolves a vanished target to the current plot and its current diagram, silently.
  t.plot = 99999;
  EXPECT_TRUE(f->FitPlotAgain());
  EXPECT_EQ(t.plot, Client()->FindChildById(t.plot)->GetWindowId());
  EXPECT_EQ(second->Diagrams().GetAt(0)->curveCount, 4);
}

// Request 1036: the curve byte with data and model exchanged, the diagram in bits 8-23, 0 asks.
TEST_F(FitPlotTest, ARequestTakesItsCurvesAndDiagramAndAsksWhenOneIsZero) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  FitPlotTarget &t = FitFrame::PlotTarget();
  uitest::Prompts prompts;
  t.choice = kFitPlotData;
  ASSERT_EQ(f->FitPlot(t), 1);
  const int32_t number = t.plot;
  Diagram &d = *Plot(number)->Diagrams().GetAt(0);
  struct Case {
    int32_t code;
    int16_t choice;
    int added;
  } cases[] = {
      {0x0101, kFitPlotData, 1},
      {0x0102, kFitPlotModel, 1},
      {0x0104, kFitPlotDifference, 1},
      {0x0103, kFitPlotData | kFitPlotModel, 2},
      {-1, kFitPlotData | kFitPlotModel, 2}, // as ADDTOPLOT's defaults: both kept
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    const int before = d.curveCount;
    EXPECT_EQ(f->FitPlotRequest(number, c.code), number);
    EXPECT_EQ(t.choice, c.choice);
    EXPECT_EQ(d.curveCount, before + c.added);
  }
  // Stray values from command files: high bits beyond the diagram field are ignored, a huge
  // diagram number makes a new diagram, a negative plot number a new plot.
  FramedPlotWindow *plot = Plot(number);
  EXPECT_EQ(f->FitPlotRequest(number, static_cast<int32_t>(0x7F7FFF01)), number);
  EXPECT_EQ(plot->Diagrams().Count(), 2);
  EXPECT_EQ(t.diagram, 2);
  const int32_t other = f->FitPlotRequest(-5, 0x0101);
  EXPECT_GT(other, 0);
  EXPECT_NE(other, number);
  ASSERT_NE(Plot(other), nullptr);
  // Diagram 0: the dialog; Cancel answers its result and plots nothing.
  const int before = d.curveCount;
  {
    uitest::DialogAnswer answer(
        [](HDialog &dlg, int) { uitest::DialogAnswer::Press(dlg, IDCANCEL); });
    EXPECT_EQ(f->FitPlotRequest(number, 0x0001), IDCANCEL);
  }
  EXPECT_EQ(d.curveCount, before);
}

// The menus as data: every command of 9300, 9301, 9304 and 9305 runs with its enabler, each
// dialog or box it opens answered by cancelling.
TEST_F(FitPlotTest, EveryMenuCommandRunsWithItsEnabler) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  f->Window().SetFocus();
  std::set<int> ids;
  std::function<void(const Menu &)> collect = [&](const Menu &m) {
    for (int i = 0; i < m.GetItemCount(); ++i) {
      if (const Menu *sub = m.GetSubMenu(i))
        collect(*sub);
      else if (const int id = m.GetItemId(i); id > 0)
        ids.insert(id);
    }
  };
  for (int menu : {kFitMenuWithModel, kFitMenuNoModel, kFitPopupNoModel, kFitPopupWithModel}) {
    std::unique_ptr<Menu> m = Menu::Load(menu);
    ASSERT_NE(m, nullptr) << menu;
    collect(*m);
  }
  // The application's own commands go to the main frame.
  ids.erase(CM_PRINTER_SETUP);
  ids.erase(CM_EXIT);
  EXPECT_EQ(ids.size(), 38u);

  // Every box and file dialog a command shows is answered by cancelling (No for a question
  // without Cancel, OK for a message), every modal dialog by its Cancel button.
  struct CancelAll : uitest::Prompts {
    int MessageBox(Window *, std::string_view text, std::string_view caption,
                   unsigned type) override {
      asked.push_back(std::string(caption) + ": " + std::string(text));
      switch (type & 0xF) {
      case MB_OK:
        return IDOK;
      case MB_YESNO:
        return IDNO;
      default:
        return IDCANCEL;
      }
    }
    std::optional<FileDialogResult> AskOpenFile(Window *, const FileDialogSpec &spec) override {
      asked.push_back(spec.title);
      return std::nullopt;
    }
    std::optional<FileDialogResult> AskSaveFile(Window *, const FileDialogSpec &spec) override {
      asked.push_back(spec.title);
      return std::nullopt;
    }
    std::vector<std::string> asked;
  };
  std::map<int, std::vector<std::string>> asked;
  for (int id : ids) {
    SCOPED_TRACE(id);
    CommandEnabler ce(id);
    RouteCommandEnable(*f, ce);
    EXPECT_TRUE(ce.WasHandled() || ce.IsEnabled()) << "no handler";
    if (!ce.IsEnabled())
      continue;
    CancelAll prompts;
    uitest::DialogAnswer answer([](HDialog &d, int) { uitest::DialogAnswer::Press(d, IDCANCEL); });
    EXPECT_TRUE(RouteCommand(*f, id)) << "not handled";
    uitest::Pump(5);
    asked[id] = prompts.asked;
  }
  // Some of what was asked.
  ASSERT_EQ(asked[CM_FIT_PLOT_OBJECT].size(), 1u);
  EXPECT_EQ(asked[CM_FIT_PLOT_OBJECT][0].rfind("Plot als Objekt exportieren: Plots können", 0), 0u);
  ASSERT_EQ(asked[CM_FIT_SHOW_MODEL].size(), 1u);
  EXPECT_EQ(asked[CM_FIT_SHOW_MODEL][0],
            std::string(f->Model()->Entry()->name) + ": " + f->Model()->Function().formula.text);
  ASSERT_FALSE(asked[CM_FIT_OPEN].empty());
  EXPECT_NE(asked[CM_FIT_OPEN][0].find("Neues Fit-Modell laden: aktuelles Modell speichern?"),
            std::string::npos);
  EXPECT_TRUE(asked[CM_FIT_PLOT].empty());
}

TEST_F(FitPlotTest, EnablersFollowTheModelAndTheShownCurves) {
  FillSet(0, 30);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  const auto state = [&](int id) {
    CommandEnabler ce(id);
    RouteCommandEnable(*f, ce);
    return std::make_pair(ce.IsEnabled(), ce.GetCheck().value_or(-1));
  };
  // Menu 9301: no saving, no model commands.
  for (int id : {CM_FIT_SAVE, CM_FIT_SAVE_AS, CM_FIT_MODEL_CURVE, CM_FIT_DIFFERENCE_CURVE,
                 CM_FIT_SHOW_MODEL, CM_FIT_WEIGHTS, CM_FIT_EXPORT_MODEL, CM_FIT_CLIP_DIFFERENCE})
    EXPECT_FALSE(state(id).first) << id;
  for (int id : {CM_FIT_OPEN, CM_FIT_LOAD_MODEL, CM_FIT_CHOOSE_MODEL, CM_FIT_EXPORT_DATA})
    EXPECT_TRUE(state(id).first) << id;
  SetParabola(*f);
  EXPECT_EQ(f->MenuId(), kFitMenuWithModel);
  EXPECT_TRUE(state(CM_FIT_SAVE).first);
  EXPECT_EQ(state(CM_FIT_MODEL_CURVE), std::make_pair(true, 0));
  // "Fit&kurve" shows the model curve, and with both curves shown hides both.
  ASSERT_TRUE(RouteCommand(*f, CM_FIT_MODEL_CURVE));
  uitest::Pump();
  EXPECT_EQ(state(CM_FIT_MODEL_CURVE), std::make_pair(true, 1));
  ASSERT_TRUE(RouteCommand(*f, CM_FIT_DIFFERENCE_CURVE));
  uitest::Pump();
  EXPECT_EQ(state(CM_FIT_DIFFERENCE_CURVE), std::make_pair(true, 1));
  ASSERT_TRUE(RouteCommand(*f, CM_FIT_MODEL_CURVE));
  uitest::Pump();
  EXPECT_FALSE(f->ModelShown());
  EXPECT_FALSE(f->DifferenceShown());
  EXPECT_EQ(state(CM_FIT_DIFFERENCE_CURVE).second, 0);
  // "&Fitparameter..." is checked while its dialog is open.
  ASSERT_TRUE(RouteCommand(*f, CM_FIT_PARAMETERS));
  uitest::Pump();
  EXPECT_EQ(state(CM_FIT_PARAMETERS).second, 1);
}

// Every key the menus show runs its item through table 9300; Ctrl+M is shown by "Fitmodell
// wählen" and "Fitparameter" and runs the second.
TEST_F(FitPlotTest, TheKeysShownInTheMenusRunTheirCommands) {
  RegisterFitWindowResources();
  std::vector<std::unique_ptr<Menu>> menus;
  std::vector<const Menu *> shown;
  for (int id : {kFitMenuWithModel, kFitMenuNoModel, kFitPopupNoModel, kFitPopupWithModel}) {
    menus.push_back(Menu::Load(id));
    ASSERT_NE(menus.back(), nullptr);
    shown.push_back(menus.back().get());
  }
  const AcceleratorTable keys = AcceleratorTable::Load(kFitAccelerators);
  EXPECT_EQ(uitest::ExpectShownKeysRun(shown, keys), std::set<std::string>{"Strg+M"});
  EXPECT_EQ(keys.Entries().size(), 11u);
}

TEST_F(FitPlotTest, TheCommentDialogAndTheObjectBoxSayWhatTheyShould) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  {
    uitest::DialogAnswer answer([&](HDialog &d, int) {
      EXPECT_EQ(d.GetCaption(), "Kommentar zu Kurvenfit 1");
      uitest::DialogAnswer::Press(d, IDCANCEL);
    });
    f->CommentDialog();
    EXPECT_EQ(answer.answered, 1);
  }
  EXPECT_STREQ(f->Comment(), "Messung A");
  // OK takes the comment into the model and the caption; an empty one becomes the model's name.
  {
    uitest::DialogAnswer answer(
        {uitest::DialogStep{"Kommentar zu", {{kCmntFirstEditId, "Lauf 2"}}, {}}});
    f->CommentDialog();
  }
  EXPECT_STREQ(f->Comment(), "Lauf 2");
  EXPECT_STREQ(f->Model()->Comment(), "Lauf 2");
  EXPECT_NE(f->GetCaption().find("Lauf 2"), std::string::npos);
  {
    uitest::DialogAnswer answer({uitest::DialogStep{"Kommentar zu", {{kCmntFirstEditId, ""}}, {}}});
    f->CommentDialog();
  }
  EXPECT_STREQ(f->Comment(), f->Model()->Entry()->name);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDNO);
  ASSERT_TRUE(RouteCommand(*f, CM_FIT_PLOT_OBJECT));
  ASSERT_EQ(prompts.Records().size(), 1u);
  const PromptRecord &box = prompts.Records()[0];
  EXPECT_EQ(box.caption, "Plot als Objekt exportieren");
  EXPECT_EQ(box.text.rfind("Plots können als Objekte in fremde Dokumente eingebunden werden.\n", 0),
            0u);
  EXPECT_NE(box.text.find("'Einfügen | Objekt | Brelix-Diagramm'"), std::string::npos);
}

// Dropping data sets: the query answers 2 or, with Ctrl, 3; a drop takes the first set.
TEST_F(FitPlotTest, DroppedDataSetsGiveTheFirstSetAndTheMessageForMore) {
  FillSet(0, 30);
  FillSet(1, 12);
  FillSet(2, 8);
  FitFrame *f = OpenFit();
  ASSERT_NE(f, nullptr);
  DragDropRecord record;
  EXPECT_EQ(f->SendMessage(kMsgDropTargetQuery, 0, reinterpret_cast<LParam>(&record)), 2);
  record.keys = MK_CONTROL;
  EXPECT_EQ(f->SendMessage(kMsgDropTargetQuery, 0, reinterpret_cast<LParam>(&record)), 3);
  EXPECT_EQ(f->SendMessage(kMsgDropTargetQuery, 4, reinterpret_cast<LParam>(&record)), 8);
  EXPECT_EQ(f->SendMessage(kMsgDropTargetQuery, 1, reinterpret_cast<LParam>(&record)), 1);
  record.dragged.Add(1);
  record.dragged.Add(2);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Fitfenster können nur einen Datensatz aufnehmen!");
  EXPECT_EQ(f->SendMessage(kMsgDropTargetQuery, 1, reinterpret_cast<LParam>(&record)), 1);
  EXPECT_EQ(f->DataX().Count(), 12u);
  EXPECT_EQ(f->DataKind(), FitDataReference);
  EXPECT_EQ(f->Block().dataSetIndex, 1);
  // Without Ctrl a copy.
  record.keys = 0;
  record.dragged = IndexList();
  record.dragged.Add(2);
  EXPECT_EQ(f->SendMessage(kMsgDropTargetQuery, 1, reinterpret_cast<LParam>(&record)), 1);
  EXPECT_EQ(f->DataX().Count(), 8u);
  EXPECT_EQ(f->DataKind(), FitDataCopy);
}

} // namespace

namespace {

// The frame keeps the fit-parameter dialog with it: minimising closes it and marks it for
// reopening, maximising opens it again; with "Automatisch verstecken" activating another window
// closes it and activating the frame brings it back.
TEST_F(FitPlotTest, TheParameterDialogFollowsTheFramesSizeAndActivation) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  f->OpenParameterDialog(false, false);
  uitest::Pump();
  ASSERT_TRUE(f->ParameterDialogOpen());
  FitDialog *d = f->ParameterDialog();
  f->SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(f->ParameterDialogOpen());
  EXPECT_TRUE(d->Flags() & kFitDlgReopen);
  f->SendMessage(WM_SIZE, SIZE_MAXIMIZED, 0);
  EXPECT_TRUE(f->ParameterDialogOpen());
  EXPECT_FALSE(d->Flags() & kFitDlgReopen);

  FillSet(1, 20);
  Client()->SetActiveDataSet(1);
  FitFrame *other = OpenFit();
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, f);
  d->SetFlags(d->Flags() | kFitDlgAutoHide);
  f->SendMessage(WM_MDIACTIVATE, static_cast<WParam>(f->GetHandle()),
                 static_cast<LParam>(other->GetHandle()));
  EXPECT_FALSE(f->ParameterDialogOpen());
  EXPECT_TRUE(d->Flags() & kFitDlgReopen);
  f->SendMessage(WM_MDIACTIVATE, static_cast<WParam>(other->GetHandle()),
                 static_cast<LParam>(f->GetHandle()));
  EXPECT_TRUE(f->ParameterDialogOpen());
}

// Two files dropped: Cancel ignores them; No opens the first, a fit-model file.
TEST_F(FitPlotTest, DroppedFilesOpenOnlyTheFirstAfterAsking) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  const std::string path = (config.Path() / "abgelegt.fmo").string();
  f->ModelFile().Set(path.c_str(), 0x01);
  f->SetBoundToFile(true);
  ASSERT_TRUE(f->SaveFit(false, 0, false));
  f->Model()->Values()[0] = 9;
  DroppedFiles drop;
  drop.paths = {path, "/nonexistent/zweite.fmo"};
  {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDCANCEL, "In einem Fit-Fenster kann immer nur eine Datei");
    f->SendMessage(WM_DROPFILES, reinterpret_cast<WParam>(&drop), 0);
    EXPECT_TRUE(f->IsEnabled());
    EXPECT_EQ(f->Model()->Values()[0], 9);
  }
  {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDNO, "In einem Fit-Fenster kann immer nur eine Datei");
    f->MarkModified();
    prompts.AnswerMessageBox(IDNO, "Neues Fit-Modell laden: aktuelles Modell speichern?");
    f->SendMessage(WM_DROPFILES, reinterpret_cast<WParam>(&drop), 0);
    EXPECT_TRUE(f->IsEnabled());
    EXPECT_EQ(f->Model()->Values()[0], 2);
  }
  // The file information's "load" of one object: the fit record by its entry, or a message.
  XtdDataFile file;
  ASSERT_EQ(file.Open(path.c_str(), false), nullptr);
  const int32_t entry = file.FindEntry(0, XDF_CURVE_FIT);
  file.Close(false);
  ASSERT_GE(entry, 0);
  f->Model()->Values()[0] = 7;
  f->MarkModified();
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDNO, "Neues Fit-Modell laden: aktuelles Modell speichern?");
  XdfObjectRecord ref{kObjectFileXdf, entry, path.c_str()};
  f->SendMessage(kMsgOpenXdfObject, 0, reinterpret_cast<LParam>(&ref));
  EXPECT_EQ(f->Model()->Values()[0], 2);
  prompts.AnswerMessageBox(IDOK, "Ungültiger Objektindex!");
  ref.index = 999;
  f->SendMessage(kMsgOpenXdfObject, 0, reinterpret_cast<LParam>(&ref));
}

} // namespace

namespace {

// Printing's second way: a new fit plot window with a copy of the fit window's diagram, whose
// legend is titled with the comment.
TEST_F(FitPlotTest, PrintingIntoAPlotWindowCopiesTheDiagram) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  f->ShowModelCurve();
  uitest::Pump(10);
  uitest::Prompts prompts;
  ASSERT_TRUE(f->PlotFit(true));
  auto *frame = dynamic_cast<PlotFrame *>(Client()->GetActiveChild());
  ASSERT_NE(frame, nullptr);
  auto *plot = dynamic_cast<FramedPlotWindow *>(&frame->View());
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(std::string(plot->Title()), "Fit-Plot (1): " + f->GetCaption());
  ASSERT_EQ(plot->Diagrams().Count(), 1);
  const Diagram &d = *plot->Diagrams().GetAt(0);
  EXPECT_EQ(d.curveCount, f->Window().GetDiagram().curveCount);
  EXPECT_STREQ(d.legendTitle, "Messung A");
}

} // namespace

namespace {

// Help on the fit window: 8201, or 8202 while the window has the mouse captured.
TEST_F(FitPlotTest, HelpOnTheFitWindowDependsOnTheCapture) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  uitest::HelpCapture help;
  f->Window().SetFocus();
  ASSERT_TRUE(RouteCommand(*f, CM_FIT_HELP));
  SetCapture(f->Window());
  ASSERT_TRUE(RouteCommand(*f, CM_FIT_HELP));
  ReleaseCapture();
  ASSERT_EQ(help.sink.Requests().size(), 2u);
  EXPECT_EQ(help.sink.Requests()[0].context, 8201u);
  EXPECT_EQ(help.sink.Requests()[1].context, 8202u);
}

} // namespace

namespace {

// "Anzeigeoptionen für Fit-Parameter": the default naming as a column becomes the template with
// "\n" between the lines, the check box the plot options' bit 0; the style buttons open the
// curve dialog on the slot's style; Cancel keeps everything.
TEST_F(FitPlotTest, ThePlotOptionsSetTheTemplateTheSwitchAndTheStyles) {
  FitFrame *f = OpenWithModel();
  ASSERT_NE(f, nullptr);
  f->Block().plotOptions = kFitPlotShowParameters | kFitPlotParametersOnData;
  std::string column;
  f->Model()->ParameterNames(column, "\\n");
  {
    uitest::DialogAnswer answer([&](HDialog &d, int) {
      EXPECT_EQ(d.GetCaption(), "Anzeigeoptionen für Fit-Parameter");
      EXPECT_EQ(GetDlgItemText(d, kFitPOptNameId), f->Model()->Entry()->name);
      uitest::DialogAnswer::Press(d, kFitPOptColumnId);
      EXPECT_NE(GetDlgItemText(d, kFitPOptTemplateId).find('\n'), std::string::npos);
      CheckDlgButton(d, kFitPOptShowId, BST_UNCHECKED);
      uitest::DialogAnswer::Press(d, kFitPOptOkId);
    });
    f->PlotOptionsDialog();
  }
  EXPECT_EQ(f->Block().plotOptions, kFitPlotParametersOnData);
  EXPECT_EQ(std::string(f->Model()->Template()), column);

  std::vector<std::string> captions;
  {
    uitest::DialogAnswer answer([&](HDialog &d, int round) {
      captions.push_back(d.GetCaption());
      if (round == 0) {
        uitest::DialogAnswer::Press(d, kFitPOptRowId);
        // Posted, so that the curve dialog's modal loop runs outside this answer.
        d.PostMessage(WM_COMMAND, CommandWParam(kFitPOptModelStyleId, BN_CLICKED), 0);
        return;
      }
      uitest::DialogAnswer::Press(d, IDCANCEL);
    });
    f->PlotOptionsDialog();
  }
  ASSERT_GE(captions.size(), 2u);
  EXPECT_EQ(captions[1].rfind("Muster für Modellkurven in Plots", 0), 0u) << captions[1];
  EXPECT_EQ(std::string(f->Model()->Template()), column);
}

// The parameter text stands at (0.05, 0.45) of the data area from the model curve's first point
// inside it, as the free-text rule of the curves places a text that is not placed absolutely: on
// a curve that starts low inside the diagram, on one that starts high beyond the page's top.
TEST_F(FitPlotTest, TheParameterTextStandsAboveTheFirstPointOfTheModelCurve) {
  struct Case {
    const char *what;
    double a0, a1, a2; // the model's values
    bool inside;
  };
  const Case cases[] = {{"rising", 2, 1.5, -0.12, true}, {"falling", 8, -0.3, -0.02, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FitFrame *f = OpenWithModel();
    ASSERT_NE(f, nullptr);
    f->Model()->Values()[0] = c.a0;
    f->Model()->Values()[1] = c.a1;
    f->Model()->Values()[2] = c.a2;
    f->Block().plotOptions = kFitPlotShowParameters;
    FitPlotTarget &t = FitFrame::PlotTarget();
    t = FitPlotTarget{};
    t.choice = kFitPlotModel;
    uitest::Prompts prompts;
    ASSERT_EQ(f->FitPlot(t), 1);
    FramedPlotWindow *plot = Plot(t.plot);
    ASSERT_NE(plot, nullptr);
    plot->GetParent()->Show(SW_SHOWMAXIMIZED);
    Render(*plot, 0);
    Diagram &d = *plot->Diagrams().GetAt(0);
    const Curve &model = *d.GetCurve(0);
    const double *box = model.textRects[0];
    // The model's first point is the left end of the data area: the text starts a little right
    // of it; on the page (0 to 1) only when the curve starts low enough.
    const double W = d.dataArea.x1 - d.dataArea.x0;
    EXPECT_NEAR(box[0], d.dataArea.x0 + 0.05 * W, 0.05 * W);
    EXPECT_EQ(box[1] >= 0 && box[3] <= 1, c.inside) << box[1] << " " << box[3];
  }
}

} // namespace
