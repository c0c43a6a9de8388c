// The editor of user-defined fit functions run headless: syntax check, test at one x, Ok with
// fresh or kept parameters, restoring the text, and the insertion of ready-made terms.

#include "fit/dialogs/user_func_dialog.h"

#include "fit/dialogs/res/fit_dialog_resources.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/edit.h"
#include "platform/dc.h"
#include "support/dialog_answer.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

constexpr int kIntEditId = 1276; // the number field of the integer input dialog

std::string Lf(std::string s) {
  for (size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at))
    s.erase(at, 1);
  return s;
}

struct Editor {
  explicit Editor(const char *formula) : model(FitModelCatalogue::Find(3)) {
    model.LoadDefaults();
    if (formula) {
      EXPECT_TRUE(model.Function().ApplyFormula(formula, false)) << model.Function().Error();
    }
    dialog = std::make_unique<UserFuncDialog>(nullptr, model.Function());
    EXPECT_TRUE(dialog->Create());
    if (!formula)
      SetText("");
  }
  ~Editor() {
    if (dialog->Exists())
      dialog->Destroy();
  }
  Edit &Text() { return *dynamic_cast<Edit *>(dialog->GetControl(kUserFuncEditId)); }
  void SetText(const std::string &s) { Text().SetCaption(Lf(s)); }
  void Command(int id) { dialog->SendMessage(WM_COMMAND, CommandWParam(id, BN_CLICKED), 0); }

  FitModel model;
  std::unique_ptr<UserFuncDialog> dialog;
};

TEST(UserFuncDialog, TemplateAndStartText) {
  Editor e("Var a=1;\r\ny = a*x;");
  EXPECT_EQ(e.dialog->GetCaption(), "Fitfunktion bearbeiten");
  EXPECT_EQ(e.Text().GetCaption(), "Var a=1;\ny = a*x;");
  auto *list = dynamic_cast<ComboBox *>(e.dialog->GetControl(kUserFuncInsertId));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->GetCount(), kFitInsertCount);
  EXPECT_EQ(list->GetString(3), "Gauß-Peak");
  EXPECT_EQ(list->GetString(6), "Polynom(x)");
  EXPECT_FALSE(e.dialog->GetControl(kUserFuncDiagramId)->IsVisible());
  // Enter's hidden default button does nothing.
  e.Command(IDOK);
  EXPECT_TRUE(e.dialog->Exists());
}

TEST(UserFuncDialog, SyntaxCheckAndTestShowTheirBoxes) {
  struct Case {
    const char *what;
    const char *text;
    int command;
    const char *shown;
  };
  const Case cases[] = {
      {"correct", "Var a=1;\r\ny = a*x;", kUserFuncCheckId,
       "Die Funktion ist syntaktisch korrekt."},
      {"blank", "  \r\n ", kUserFuncCheckId, "Die Funktion ist syntaktisch korrekt."},
      {"no parameter", "y = 2*x;", kUserFuncCheckId,
       "Mindestens 1 Parameter muss angegeben werden!"},
      {"test at 2", "Var a=3;\r\ny = a*x;", kUserFuncTestId, "f( 2 ) = 6"},
      {"test without parameter", "y = 2*x;", kUserFuncTestId,
       "Mindestens 1 Parameter muss angegeben werden!"},
      {"test of a refused call", "Var a=3;\r\ny = a*x + print(x);", kUserFuncTestId,
       "Diese Funktion ist hier nicht erlaubt!"},
  };
  for (const Case &c : cases) {
    Editor e(nullptr);
    e.SetText(c.text);
    dynamic_cast<Edit *>(e.dialog->GetControl(kUserFuncXId))->SetCaption("2");
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK);
    e.Command(c.command);
    ASSERT_EQ(prompts.Records().size(), 1u) << c.what;
    EXPECT_EQ(prompts.Records()[0].caption, "Benutzerdefinierte Funktion") << c.what;
    EXPECT_NE(prompts.Records()[0].text.find(c.shown), std::string::npos)
        << c.what << ": " << prompts.Records()[0].text;
  }
  EXPECT_EQ(UserFuncDialog::TestX(), 2.0); // kept for the program run
  UserFuncDialog::TestX() = 0;
}

TEST(UserFuncDialog, OkSetsTheFormulaKeepingFailsWhenTheCountChanges) {
  Editor e("Var a=1, b=2;\r\ny = a*x + b;");
  e.model.Values()[0] = 7;
  // Keeping the parameters after adding a declaration fails and the dialog stays open.
  e.SetText("Var a=1, b=2, d=3;\r\ny = a*x + b + d;");
  {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK);
    e.Command(kUserFuncKeepId);
    ASSERT_EQ(prompts.Records().size(), 1u);
    EXPECT_EQ(prompts.Records()[0].caption, "Benutzerdefinierte Funktion");
    EXPECT_NE(prompts.Records()[0].text.find("Parameter können nur dann übernommen werden, wenn "
                                             "sich ihre Anzahl nicht ändert!"),
              std::string::npos)
        << prompts.Records()[0].text;
  }
  EXPECT_TRUE(e.dialog->Exists());
  EXPECT_EQ(e.model.ParameterCount(), 2);
  // "Wiederherstellen" puts the function's text back; keeping then holds the fitted value.
  e.Command(1115);
  EXPECT_EQ(e.Text().GetCaption(), "Var a=1, b=2;\ny = a*x + b;");
  e.SetText("Var a=1, b=2;\r\ny = a*x*x + b;");
  e.Command(kUserFuncKeepId);
  EXPECT_FALSE(e.dialog->Exists());
  EXPECT_EQ(e.dialog->GetEndCode(), IDOK);
  EXPECT_STREQ(e.model.Function().formula.text, "Var a=1, b=2;\r\ny = a*x*x + b;");
  EXPECT_EQ(e.model.Values()[0], 7.0);
  EXPECT_EQ(e.model.ModelId(), kUserFitModelId);
}

// A parameter named like a constant of the language (c, h, k) is refused with the name, by the
// syntax check and by Ok, which keeps the dialog open and the model as it was.
TEST(UserFuncDialog, AParameterNamedLikeAConstantIsRefusedWithItsName) {
  Editor e("Var a=1;\r\ny = a*x;");
  struct Case {
    const char *text;
    int command;
    const char *name;
  };
  const Case cases[] = {
      {"Var a=1, c=2;\r\ny = a*x + c;", kUserFuncOkId, "\"c\""},
      {"Var h=1;\r\ny = h*x;", kUserFuncCheckId, "\"h\""},
      {"Var K=1;\r\ny = K*x;", kUserFuncKeepId, "\"K\""},
  };
  for (const Case &c : cases) {
    e.SetText(c.text);
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK);
    e.Command(c.command);
    ASSERT_EQ(prompts.Records().size(), 1u) << c.text;
    const std::string shown = prompts.Records()[0].text;
    EXPECT_NE(shown.find("Der Bezeichner wird schon verwendet"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.name), std::string::npos) << shown;
    EXPECT_TRUE(e.dialog->Exists());
  }
  EXPECT_STREQ(e.model.Function().formula.text, "Var a=1;\r\ny = a*x;");
}

TEST(UserFuncDialog, OkWithFreshParametersMakesTheModelUserDefined) {
  Editor e(nullptr);
  ASSERT_EQ(e.model.ModelId(), 3);
  e.SetText("Var amp=2;\r\ny = amp*x;");
  e.Command(kUserFuncOkId);
  EXPECT_FALSE(e.dialog->Exists());
  EXPECT_EQ(e.model.ModelId(), kUserFitModelId);
  EXPECT_STREQ(e.model.Comment(), "Benutzerdefinierte Funktion");
  EXPECT_EQ(e.model.Values()[0], 2.0);
}

TEST(UserFuncDialog, GaussPeakTwiceWithProposedIndex) {
  Editor e(nullptr);
  {
    uitest::DialogAnswer answer(
        std::vector<uitest::DialogStep>{{"Gauß-Peak", {{kIntEditId, "1"}}, {}, IDOK}});
    e.dialog->InsertEntry(3);
  }
  EXPECT_EQ(e.Text().GetCaption(),
            "Var gAmp1 = 1, gx1 = 1, gW1 = 0.1;\n\ny = gAmp1 * exp(-sqr((x - gx1) / gW1));\n");
  EXPECT_EQ(e.dialog->RunningIndex(), 2);
  // The caret sits at the start of the line with y; put it before the semicolon.
  const std::string t = e.Text().GetCaption();
  const int semicolon = static_cast<int>(t.rfind(';'));
  e.Text().SetSelection(semicolon, semicolon);
  {
    uitest::DialogAnswer answer(
        std::vector<uitest::DialogStep>{{"Gauß-Peak", {}, {}, IDOK}}); // the proposed index 2
    e.dialog->InsertEntry(3);
  }
  EXPECT_EQ(e.Text().GetCaption(),
            "Var gAmp2 = 1, gx2 = 2, gW2 = 0.1;\nVar gAmp1 = 1, gx1 = 1, gW1 = 0.1;\n\n"
            "y = gAmp1 * exp(-sqr((x - gx1) / gW1)) + gAmp2 * exp(-sqr((x - gx2) / gW2))\n;\n");
  e.Command(kUserFuncOkId);
  EXPECT_FALSE(e.dialog->Exists());
  EXPECT_EQ(e.model.ParameterCount(), 6);
}

TEST(UserFuncDialog, PolynomialWithoutIndexAndCancel) {
  Editor e(nullptr);
  {
    uitest::DialogAnswer answer(
        std::vector<uitest::DialogStep>{{"Polynom(x)", {{kIntEditId, "3"}}, {}, IDOK}});
    e.dialog->InsertEntry(kFitInsertPolynomial);
  }
  EXPECT_EQ(e.Text().GetCaption(),
            "Var a1 = 1, a2 = 0.1, a3 = 0.01\n\ny = x*(a1 + x*(a2 + x*(a3)));\n");
  EXPECT_EQ(e.dialog->RunningIndex(), -1);
  {
    uitest::DialogAnswer answer(
        std::vector<uitest::DialogStep>{{"sin(w*x - phi)", {}, {}, IDCANCEL}});
    e.dialog->InsertEntry(7);
  }
  EXPECT_EQ(e.Text().GetCaption(),
            "Var a1 = 1, a2 = 0.1, a3 = 0.01\n\ny = x*(a1 + x*(a2 + x*(a3)));\n");
  // Index -1 leaves the index out; a term with a comma starts on a line of its own.
  e.Text().SetSelection(0, -1);
  {
    uitest::DialogAnswer answer(
        std::vector<uitest::DialogStep>{{"Boltzmann-Verteilung", {{kIntEditId, "-1"}}, {}, IDOK}});
    e.dialog->InsertEntry(0);
  }
  EXPECT_EQ(e.Text().GetCaption(),
            "Var bAmp = 1, bx = 0, bW = 1;\n\ny = bAmp / (1 + exp((x - bx) / bW));\n");
  EXPECT_EQ(e.dialog->RunningIndex(), -1);
}

TEST(UserFuncDialog, OnlyAPickWithTheMouseInserts) {
  Editor e("Var a=1;\r\ny = a*x;");
  auto *list = dynamic_cast<ComboBox *>(e.dialog->GetControl(kUserFuncInsertId));
  const std::string before = e.Text().GetCaption();
  // Browsing with the keys: selections end without the list closing.
  list->SetSelIndex(2);
  e.dialog->SendMessage(WM_COMMAND, CommandWParam(kUserFuncInsertId, CBN_SELENDOK), 0);
  EXPECT_EQ(e.Text().GetCaption(), before);
  // A pick: the end of the selection and the list closing together. The two-diode entry has
  // no index and is inserted without a question.
  e.dialog->SendMessage(WM_COMMAND, CommandWParam(kUserFuncInsertId, CBN_SELENDOK), 0);
  e.dialog->SendMessage(WM_COMMAND, CommandWParam(kUserFuncInsertId, CBN_CLOSEUP), 0);
  EXPECT_EQ(e.Text().GetCaption(),
            "Var Io1 = 1e-10, A1 = 1.3, Io2 = 1e-10, A2 = 1.5, Rp = 1e6, Iph = 0;\n + Io1 * "
            "(exp((x * 39.585 / A1)) - 1) + Io2 * (exp((x * 39.585 / A2)) - 1) + x / Rp - "
            "Iph\nVar a=1;\ny = a*x;");
}

// The editor with a formula for a person's check (ORV_USERFUNC_PNG).
TEST(UserFuncDialogPicture, DISABLED_WritesTheEditor) {
  Editor e(kDefaultUserFormula);
  e.dialog->Show(SW_SHOW);
  uitest::Pump(20);
  const Rect r = e.dialog->GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(*e.dialog, dc));
  const char *path = std::getenv("ORV_USERFUNC_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "user_func_dialog.png"));
}

} // namespace
