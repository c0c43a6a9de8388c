/*
 * Checks dialogs built from rows, where an AutoEditItem ties a caller's variable to a range and to
 * its controls. The dialog gets a nullptr-ended array of rows, shows the values and, on OK, checks
 * the rows before it writes any variable. AutoNEditDialog runs here on generated templates and
 * enters the control ids into the rows; AutoInputDialog runs on a template of the test, whose ids
 * the rows name. Rows and variables belong to the test and must outlive the run.
 */
#include "ui/dialog/auto_rows.h"

#include "modal_script.h"
#include "platform/controls/button.h"
#include "ui/dialog/res/auto_resources.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <string>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Scripted;
using uitest::Type;

TEST(AutoNEditDialog, RowsOnTheGeneratedTemplate) {
  int32_t radius = 5, frozen = 42, clip = 0;
  double limit = 0.123456789;
  AutoEditItem r, f, l, c;
  r.InitInt(&radius, 0, 50, 1);
  // The -1 in place of 1 freezes the row: its value is shown in a disabled field, and the dialog
  // later marks it with a negative editId.
  f.InitInt(&frozen, 0, 100, -1);
  l.InitDbl(&limit, 0, 255.99, 1);
  c.InitInt(&clip, 0, 1, 1);
  AutoEditItem *rows[] = {&r, &f, &l, &c, nullptr};
  const AutoLabel texts[] = {
      {"&Radius", 0}, {"&Fest", 0}, {"&Grenze", 0}, {"&Abschneiden", 1}, {nullptr, 0}};
  Scripted<AutoNEditDialog> dialog(nullptr, DialogInfo{}, rows, texts, "Einstellungen:");
  std::string caption, label0, frozenText, checkText;
  bool frozenEnabled = true, helpVisible = true, clipEditVisible = true, checkVisible = false;
  const int code = dialog.Run([&](AutoNEditDialog &d) {
    caption = d.GetCaption();
    label0 = GetDlgItemText(d, kAutoLabelId);
    frozenText = GetDlgItemText(d, kAutoEditId + 1);
    frozenEnabled = d.GetControl(kAutoEditId + 1)->IsEnabled();
    helpVisible = d.GetControl(1113)->IsVisible();
    // The last row appears as a check box: its edit field is hidden and the box carries the label
    // text.
    clipEditVisible = d.GetControl(kAutoEditId + 3)->IsVisible();
    checkVisible = d.GetControl(kAutoCheckId + 3)->IsVisible();
    checkText = d.GetControl(kAutoCheckId + 3)->GetCaption();
    Type(d, kAutoEditId, "7");
    Click(d, kAutoCheckId + 3);
    Click(d, IDOK);
  });
  EXPECT_EQ(code, IDCANCEL); // closed as by its close box; the result says OK
  EXPECT_TRUE(AutoNEditDialog::WasConfirmed());
  // The template follows the number of rows: 1204 for the four here, 1202 for the two in the next
  // test.
  EXPECT_EQ(dialog.GetTemplate().id.number, 1204);
  // No help context was passed in, so the dialog reports this one and hides control 1113; with
  // 5000 passed in, as in the next test, the control is visible.
  EXPECT_EQ(dialog.GetHelpContext(), 7699);
  EXPECT_EQ(dialog.GetHelpTable(), kAutoRowsHelpTable);
  EXPECT_EQ(r.editId, 1221);
  EXPECT_EQ(f.editId, -1222);
  EXPECT_EQ(c.check, -1234);
  EXPECT_EQ(caption, "Einstellungen:");
  EXPECT_EQ(label0, "&Radius");
  EXPECT_EQ(frozenText, "42");
  EXPECT_FALSE(frozenEnabled);
  EXPECT_FALSE(helpVisible);
  EXPECT_FALSE(clipEditVisible);
  EXPECT_TRUE(checkVisible);
  EXPECT_EQ(checkText, "&Abschneiden");
  EXPECT_EQ(radius, 7);
  EXPECT_EQ(frozen, 42);
  EXPECT_EQ(limit, 0.123456789); // untouched: not rounded to its five shown digits
  EXPECT_EQ(clip, 1);
}

TEST(AutoNEditDialog, ABadRowStoresNothingAndCancelLeavesAll) {
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "(Größter erlaubter Wert ist 10)");
  int32_t a = 1, b = 2;
  AutoEditItem ra, rb;
  ra.InitInt(&a, 0, 10, 1);
  rb.InitInt(&b, 0, 10, 1);
  AutoEditItem *rows[] = {&ra, &rb, nullptr};
  Scripted<AutoNEditDialog> dialog(nullptr, DialogInfo{5000, 0, nullptr, nullptr}, rows);
  bool open = false, helpVisible = false;
  const int code = dialog.Run([&](AutoNEditDialog &d) {
    helpVisible = d.GetControl(1113)->IsVisible();
    Type(d, kAutoEditId, "4");
    // 11 is above the limit of 10, and this one bad row makes OK refuse the valid 4 as well.
    Type(d, kAutoEditId + 1, "11");
    Click(d, IDOK);
    open = d.Exists();
    EXPECT_EQ(a, 1); // the first row was valid but is not written alone
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_TRUE(open);
  EXPECT_TRUE(helpVisible);
  EXPECT_EQ(dialog.GetHelpContext(), 5000);
  EXPECT_EQ(dialog.GetTemplate().id.number, 1202);
  // The call is static and not tied to this dialog, so a cancelled run must leave false behind
  // even after an earlier confirmed one.
  EXPECT_FALSE(AutoNEditDialog::WasConfirmed());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

constexpr int kSignTemplate = 9330;
const ControlSpec kSignControls[] = {
    {ControlKind::Edit, 1401, "", DluRect(7, 7, 60, 12), WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, 1400, "&Negativ", DluRect(72, 8, 60, 10), BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Edit, 1402, "", DluRect(7, 24, 60, 12), WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, 1403, "&Positiv", DluRect(72, 25, 60, 10), BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, IDOK, "OK", DluRect(40, 42, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
};

DialogInfo SignInfo() {
  // Adds the template on the first call only, as both AutoInputDialog tests ask for it.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kSignTemplate,
                                       "Vorzeichen",
                                       {},
                                       {140, 62},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kSignControls});
    return true;
  }();
  (void)done;
  return DialogInfo{0, kSignTemplate, nullptr, nullptr};
}

TEST(AutoInputDialog, SignBoxesCarryTheSign) {
  double x = -2.5;
  int32_t n = -7;
  AutoEditItem rx, rn;
  // The range limits the size without the sign, so -2.5 is valid here: the field shows 2.5 and the
  // box holds the minus.
  rx.InitDbl(&x, 0, 100, 1401);
  rx.SetSignBox(1400); // ticked = negative
  rn.InitInt(&n, 0, 100, 1402);
  rn.kind = kAutoRowS32;
  rn.SetSignBox(-1403); // ticked = positive
  AutoEditItem *rows[] = {&rx, &rn, nullptr};
  AutoOptions options;
  Scripted<AutoInputDialog> dialog(nullptr, SignInfo(), options, rows);
  std::string xText, nText;
  int xBox = -1, nBox = -1;
  dialog.Run([&](AutoInputDialog &d) {
    xText = GetDlgItemText(d, 1401);
    nText = GetDlgItemText(d, 1402);
    xBox = IsDlgButtonChecked(d, 1400);
    nBox = IsDlgButtonChecked(d, 1403);
    Click(d, 1400); // x positive now
    // The box for n stays clear, which means negative, so the typed 12 is stored as -12.
    Type(d, 1402, "12");
    Click(d, IDOK);
  });
  EXPECT_EQ(xText, "2.5");
  EXPECT_EQ(nText, "7");
  EXPECT_EQ(xBox, BST_CHECKED);
  EXPECT_EQ(nBox, BST_UNCHECKED);
  // The options were left at their defaults, and OK then counts as closing button 1.
  EXPECT_EQ(options.result, 1);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(n, -12);
}

TEST(AutoInputDialog, OneRowWithPrecisionAndACheckRowOfDoubles) {
  double v = 2.0 / 3, flag = std::nan("");
  AutoEditItem row, check;
  row.InitDbl(&v, -10, 10, 1401);
  row.check = 8; // nine digits
  check.InitDbl(&flag, 0, 1, 1402);
  // In a number row this field sets the digits; a negative value makes a check row instead, with
  // 1400 as the id of its box.
  check.check = -1400;
  AutoEditItem *rows[] = {&row, &check, nullptr};
  AutoOptions options;
  Scripted<AutoInputDialog> dialog(nullptr, SignInfo(), options, rows);
  std::string shown;
  int ticked = -1;
  dialog.Run([&](AutoInputDialog &d) {
    shown = GetDlgItemText(d, 1401);
    ticked = IsDlgButtonChecked(d, 1400); // NaN counts as not 0
    Click(d, IDOK);
  });
  EXPECT_EQ(shown, "0.666666667");
  EXPECT_EQ(ticked, BST_CHECKED);
  // OK writes the ticked box as 1.0 over the NaN although nobody clicked it. The number row was
  // not edited either and keeps its full value, not the nine digits shown.
  EXPECT_EQ(flag, 1.0);
  EXPECT_EQ(v, 2.0 / 3);
}

} // namespace
