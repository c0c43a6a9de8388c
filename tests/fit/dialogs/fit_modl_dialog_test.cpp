// The model choice run headless: the list with the user-defined function first, the formula
// and help topic that follow the selection, the order question and the comment rule.

#include "fit/dialogs/fit_modl_dialog.h"

#include "fit/dialogs/res/fit_dialog_resources.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "platform/controls/edit.h"
#include "platform/controls/list_box.h"
#include "platform/dc.h"
#include "support/dialog_answer.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

constexpr int kScrollEditId = 1277; // the number field of the integer dialog with a scroll bar

// The cast result is used unchecked: d must be a created model choice, not the order question that
// follows it.
ListBox &List(HDialog &d) { return *dynamic_cast<ListBox *>(d.GetControl(kFitModlListId)); }

// Sends the notification along with the new selection, so that the dialog takes over the row as
// after a user's click and updates its value and formula.
void Select(HDialog &d, int row) {
  List(d).SetSelIndex(row);
  d.SendMessage(WM_COMMAND, CommandWParam(kFitModlListId, LBN_SELCHANGE), 0);
}

TEST(FitModlDialog, ListOrderPreselectionAndFormula) {
  // Three numberings meet here: in is a model id, with 0 for no model, row is the place in the
  // list, and out is the catalogue index the dialog writes back. Boltzmann has id 2, row 6 and
  // index 5.
  struct Case {
    int32_t in;
    int row;
    int32_t out; // catalogue index
    const char *formula;
  };
  // The user-defined function is last in the catalogue, index 12, but first in the list; the other
  // rows shown here are their index plus one, so index 2 stands in row 3.
  const Case cases[] = {
      {0, 0, 12, "Var ofs=0, Amplitude=1;"},  // no model: the user-defined function
      {4, 3, 2, "y = y0 + (m + a*x)*x + A1"}, // only the command-language notation
      {14, 12, 11, ""},                       // the diode shows no formula
      {2, 6, 5, "y = y0 + A / (1 + exp ((x - x0)/W))"},
  };
  for (const Case &c : cases) {
    // The dialog writes its choice into this variable, so it is declared before d and outlives it.
    int32_t value = c.in;
    FitModlDialog d(nullptr, value);
    ASSERT_TRUE(d.Create());
    EXPECT_EQ(d.GetCaption(), "Fitmodell auswählen");
    ASSERT_EQ(List(d).GetCount(), 13);
    EXPECT_EQ(List(d).GetString(0), "Benutzerdefinierte Funktion");
    EXPECT_EQ(List(d).GetString(1), "Polynom n-ter Ordnung in X");
    EXPECT_EQ(List(d).GetString(12), "Diodenkennlinie");
    EXPECT_EQ(List(d).GetSelIndex(), c.row) << c.in;
    // Creating the dialog already turns the model id into the catalogue index, before anything is
    // selected.
    EXPECT_EQ(value, c.out) << c.in;
    // Only the beginning of the formula is compared, as the table holds shortened texts.
    EXPECT_EQ(d.GetControl(kFitModlFormulaId)->GetCaption().rfind(c.formula, 0), 0u) << c.in;
    d.Destroy();
  }
}

TEST(FitModlDialog, SelectionMapsRowsToTheCatalogueAndDoubleClickCloses) {
  int32_t value = 0;
  FitModlDialog d(nullptr, value);
  ASSERT_TRUE(d.Create());
  // The two mappings must undo each other in all 13 rows, and the list must show the name of the
  // catalogue entry a row stands for.
  for (int row = 0; row < 13; ++row) {
    const int index = d.CatalogueIndexOf(row);
    EXPECT_EQ(d.RowOf(index), row);
    EXPECT_EQ(List(d).GetString(row), FitModelCatalogue::List()[index]->name);
  }
  Select(d, 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(d.GetControl(kFitModlFormulaId)->GetCaption(), "y = a0 + a1·x + a2·x² + ....");
  uitest::HelpCapture help;
  d.SendMessage(WM_COMMAND, CommandWParam(1113, BN_CLICKED), 0);
  ASSERT_FALSE(help.sink.Requests().empty());
  EXPECT_EQ(help.sink.Requests().back().context, 8250u);
  // No selection change is sent this time: the double click alone must take over row 7, index 6,
  // and close the dialog as OK does.
  List(d).SetSelIndex(7);
  d.SendMessage(WM_COMMAND, CommandWParam(kFitModlListId, LBN_DBLCLK), 0);
  EXPECT_EQ(value, 6); // "Sinus"
  EXPECT_FALSE(d.Exists());
  EXPECT_EQ(d.GetEndCode(), IDOK);
}

TEST(AskNewFitModel, OrderQuestionWithinTheCatalogueLimits) {
  // Three Gauß peaks with baseline: 12 parameters.
  {
    // AskNewFitModel runs its dialogs modally, so the answers are set up before the call. n counts
    // the dialogs: 0 is the model list, 1 the order question.
    uitest::DialogAnswer answer([](HDialog &d, int n) {
      if (n == 0) {
        Select(d, 3);
        uitest::DialogAnswer::Press(d, IDOK);
      } else {
        EXPECT_EQ(d.GetCaption(), "Gauß-Peaks mit Basislinie");
        EXPECT_EQ(dynamic_cast<Edit *>(d.GetControl(kScrollEditId))->GetCaption(), "1");
        dynamic_cast<Edit *>(d.GetControl(kScrollEditId))->SetCaption("3");
        uitest::DialogAnswer::Press(d, IDOK);
      }
    });
    auto model = AskNewFitModel(nullptr, 0);
    ASSERT_TRUE(model);
    EXPECT_EQ(answer.answered, 2);
    EXPECT_EQ(model->ModelId(), 4);
    // Three baseline parameters and three for each of the three peaks: 3 + 3 * 3 = 12.
    EXPECT_EQ(model->ParameterCount(), 12);
    // Index 7 skips the baseline and the first peak, then takes the second value of the second
    // peak.
    EXPECT_EQ(model->Values()[3 + 3 + 1], 1.0); // second peak at position 1
  }
  // Cancel of the order question gives no model.
  {
    uitest::Prompts prompts;
    uitest::DialogAnswer answer([](HDialog &d, int n) {
      if (n == 0) {
        Select(d, 1);
        uitest::DialogAnswer::Press(d, IDOK);
      } else {
        uitest::DialogAnswer::Press(d, IDCANCEL);
      }
    });
    EXPECT_FALSE(AskNewFitModel(nullptr, 3));
    // Both dialogs were answered, so the missing model comes from the cancelled order and not from
    // the list.
    EXPECT_EQ(answer.answered, 2);
    EXPECT_EQ(answer.captions.back(), "Polynom n-ter Ordnung in X");
  }
  // A model without order: no second question.
  {
    uitest::DialogAnswer answer([](HDialog &d, int) {
      Select(d, 6);
      uitest::DialogAnswer::Press(d, IDOK);
    });
    auto model = AskNewFitModel(nullptr, 3);
    ASSERT_TRUE(model);
    EXPECT_EQ(answer.answered, 1);
    EXPECT_STREQ(model->Comment(), "Boltzmann-Verteilung");
  }
}

TEST(AskNewFitModel, CommentFollowsTheModelOnlyWhileItIsTheModelsName) {
  // Model 3 is the Gauß peak, whose name the cases below compare with the comment.
  FitModel old(FitModelCatalogue::Find(3));
  old.LoadDefaults();
  EXPECT_TRUE(CommentFollowsModel("", &old));
  // An empty or null comment follows even without an old model. A text that is not empty needs an
  // old model of that name: "Gauß-Peak" without one counts as the user's own.
  EXPECT_TRUE(CommentFollowsModel(nullptr, nullptr));
  EXPECT_TRUE(CommentFollowsModel("Gauß-Peak", &old));
  EXPECT_FALSE(CommentFollowsModel("Messung vom Dienstag", &old));
  EXPECT_FALSE(CommentFollowsModel("Gauß-Peak", nullptr));
}

// The model choice for a person's check (ORV_FITMODL_PNG).
TEST(FitModlDialogPicture, DISABLED_WritesTheChoice) {
  // A model id on the way in, as in the table above: 4 preselects the Gauß peaks with baseline.
  int32_t value = 4;
  FitModlDialog d(nullptr, value);
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  // Handles the waiting messages before the window is drawn into the picture.
  uitest::Pump(20);
  const Rect r = d.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(d, dc));
  const char *path = std::getenv("ORV_FITMODL_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "fit_modl_dialog.png"));
  d.Destroy();
}

} // namespace
