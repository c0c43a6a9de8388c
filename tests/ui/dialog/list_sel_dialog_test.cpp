/*
 * Runs ListSelDialog in its real modal loop, with items from a numbered or a string list, and
 * checks the controls, the end code and the indices it returns. The Scripted dialog posts itself a
 * message before the loop starts and carries out the test's step when that message arrives. The
 * dialog writes to the caller's IndexList and options by reference, so these are examined after
 * Run. A step normally has to close the dialog, since Run returns only when the loop ends.
 */
#include "ui/dialog/list_sel_dialog.h"

#include "platform/controls/button.h"
#include "platform/controls/control.h"
#include "platform/resources.h"
#include "ui/support/ui_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;

// A message number above WM_USER, so it cannot be mistaken for a system message.
constexpr std::uint32_t kAct = WM_USER + 700;

// The dialog with one scripted step run inside its modal loop.
struct Scripted : ListSelDialog {
  using ListSelDialog::ListSelDialog;
  std::function<void(Scripted &)> act;
  // Takes only the script message; everything else goes to the dialog's own handling, which the
  // tests are about.
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == kAct) {
      if (act)
        act(*this);
      return 0;
    }
    return ListSelDialog::Respond(m);
  }
  // The step is stored and its message queued first, because RunModal blocks until the dialog
  // ends.
  int Run(std::function<void(Scripted &)> step) {
    act = std::move(step);
    PostMessage(kAct);
    return RunModal();
  }
  void Press(int id) { GetControlAs<Button>(id)->Click(); }
  std::vector<std::string> Items() const {
    std::vector<std::string> v;
    for (int i = 0; i < GetList()->GetCount(); ++i)
      v.push_back(GetList()->GetString(i));
    return v;
  }
};

// Copies the indices into a vector, so that one comparison covers number, order and values.
std::vector<int32_t> Values(const IndexList &list) {
  std::vector<int32_t> v;
  for (uint64_t i = 0; i < list.count; ++i)
    v.push_back(list.At(static_cast<int64_t>(i)));
  return v;
}

// A user's double click on item i: press, release, the second press, release.
void DoubleClickItem(ListBox &list, int i) {
  const Rect r = list.GetItemRect(i);
  // The middle of the item keeps the click clear of the neighbouring rows.
  const Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // The second press arrives as WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN, as Windows
  // sends it.
  for (std::uint32_t msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    SendMouseInput(list, msg, at, 0);
}

TEST(ListSelDialog, EnumListNumbersItemsFromOneAndPreselectsTheInitialKey) {
  // Keys count from zero and labels from one: the initial key 2 selects "Diagramm 3", and OK
  // without any further input returns 2.
  EnumListGenerator gen(5, 2, "Diagramm %d");
  IndexList result;
  Scripted dialog(nullptr, result, gen, "Diagramme", nullptr, 0, kListSelSingle);
  std::vector<std::string> items;
  std::string caption, prompt;
  EXPECT_EQ(dialog.Run([&](Scripted &d) {
    items = d.Items();
    caption = d.GetCaption();
    prompt = GetDlgItemText(d, kListSelPromptId);
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_EQ(items, (std::vector<std::string>{"Diagramm 1", "Diagramm 2", "Diagramm 3", "Diagramm 4",
                                             "Diagramm 5"}));
  EXPECT_EQ(caption, "Diagramme");
  EXPECT_EQ(prompt, "Objekt aus&wählen:");
  EXPECT_EQ(Values(result), (std::vector<int32_t>{2}));
}

TEST(ListSelDialog, StringListsCutAtTheSeparatorOrRunOverZeroTerminatedStrings) {
  // Two zeros in a row end the list, so the text behind them must not become an item.
  static const char kRun[] = "Rot\0Grün\0Blau\0\0Nicht mehr";
  // Separator 0 means a run of zero-terminated strings. Otherwise two separators in a row give an
  // empty item, while one at the very end adds none: "x;y;" gives two items.
  struct Case {
    char separator;
    const char *source;
    std::vector<std::string> items;
  } cases[] = {
      {0, kRun, {"Rot", "Grün", "Blau"}},
      {';', "Achse 1;;Achse 3", {"Achse 1", "", "Achse 3"}},
      {';', "x;y;", {"x", "y"}},
      {',', "nur eins", {"nur eins"}},
  };
  for (const Case &c : cases) {
    // Copied before the generator sees the source, to prove later that cutting it up did not alter
    // it.
    const std::string before = c.source;
    StringListGenerator gen(0, 0, c.separator, c.source);
    IndexList result;
    Scripted dialog(nullptr, result, gen, nullptr, "Bitte wählen", 0, 0);
    std::vector<std::string> items;
    dialog.Run([&](Scripted &d) {
      items = d.Items();
      d.Press(IDCANCEL);
    });
    EXPECT_EQ(items, c.items) << c.source;
    EXPECT_EQ(before, c.source); // the caller's text stays whole
  }
}

TEST(ListSelDialog, AnEmptyListClosesAtOnceUnlessACheckBoxIsShown) {
  StringListGenerator empty(0, 0, ';', "");
  IndexList result;
  result.Add(7); // emptied by the set-up
  Scripted plain(nullptr, result, empty, nullptr, nullptr, 0, 0);
  // RunModal is called without a step, because the dialog has to end by itself.
  EXPECT_EQ(plain.RunModal(), IDCANCEL);
  EXPECT_EQ(result.count, 0u);

  // The check-box text alone keeps the dialog open here: even with no items there is still a
  // choice to make.
  ListSelOptions options{nullptr, nullptr, "Auch &Kopien", 0, 0, 1};
  Scripted checked(nullptr, result, empty, options);
  bool open = false;
  EXPECT_EQ(checked.Run([&](Scripted &d) {
    open = d.IsVisible();
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_TRUE(open);
  EXPECT_EQ(result.count, 0u);
}

TEST(ListSelDialog, FlagOneTakesASingleItemWithoutAskingExceptWithACheckBox) {
  StringListGenerator one(0, 0, ';', "Einzig");
  IndexList result;
  Scripted quick(nullptr, result, one, nullptr, nullptr, 0, kListSelTakeSingle);
  // The end code is IDCANCEL although item 0 was taken, so a caller using this flag has to look at
  // the result as well as the code.
  EXPECT_EQ(quick.RunModal(), IDCANCEL);
  EXPECT_EQ(Values(result), (std::vector<int32_t>{0}));

  // With a check box the dialog stays, and its state goes both ways.
  ListSelOptions options{
      "Kopieren", "Was?", "&Referenzieren", 0, static_cast<int32_t>(kListSelTakeSingle), 1};
  Scripted asking(nullptr, result, one, options);
  int shownChecked = -1;
  std::string check, prompt;
  EXPECT_EQ(asking.Run([&](Scripted &d) {
    shownChecked = d.GetControlAs<Button>(kListSelCheckId)->GetCheck();
    check = GetDlgItemText(d, kListSelCheckId);
    prompt = GetDlgItemText(d, kListSelPromptId);
    // The box opens checked because the options' last field is 1; the click clears it, and OK
    // writes 0 back to options.checked.
    d.GetControlAs<Button>(kListSelCheckId)->Click();
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_EQ(shownChecked, BST_CHECKED);
  EXPECT_EQ(check, "&Referenzieren");
  EXPECT_EQ(prompt, "Was?");
  EXPECT_EQ(options.checked, 0);
  EXPECT_EQ(Values(result), (std::vector<int32_t>{0})); // the one item was preselected
}

TEST(ListSelDialog, AllNoneAndOkReturnIndexValuesInListOrder) {
  EnumListGenerator gen(4, 0, "Datensatz %d");
  IndexList result;
  Scripted dialog(nullptr, result, gen, nullptr, nullptr, 0, 0);
  std::string prompt, labels;
  EXPECT_EQ(dialog.Run([&](Scripted &d) {
    prompt = GetDlgItemText(d, kListSelPromptId);
    // One access key for each of the four items, followed by "&+".
    labels = GetDlgItemText(d, kKeyLabelStaticId);
    d.Press(kListSelAllId);
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_EQ(prompt, "Ein oder mehrere Objekte aus&wählen:");
  EXPECT_EQ(labels, "&1 &2 &3 &4 &+");
  EXPECT_EQ(Values(result), (std::vector<int32_t>{0, 1, 2, 3}));

  // "&Keine", then OK: an empty answer, still confirmed.
  Scripted none(nullptr, result, gen, nullptr, nullptr, 0, 0);
  EXPECT_EQ(none.Run([&](Scripted &d) {
    // Selecting everything first gives the next button something to clear.
    d.Press(kListSelAllId);
    d.Press(kListSelNoneId);
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_EQ(result.count, 0u);
}

TEST(ListSelDialog, DoubleClickConfirmsOnlyASingleSelectionList) {
  StringListGenerator gen(0, 0, ';', "a;b;c");
  IndexList result;
  Scripted single(nullptr, result, gen, nullptr, nullptr, 0, kListSelSingle);
  // Nothing is pressed here: the double click alone has to end the loop with IDOK, and index 1
  // stands for "b".
  EXPECT_EQ(single.Run([&](Scripted &d) { DoubleClickItem(*d.GetList(), 1); }), IDOK);
  EXPECT_EQ(Values(result), (std::vector<int32_t>{1}));

  Scripted multi(nullptr, result, gen, nullptr, nullptr, 0, 0);
  bool stillOpen = false;
  EXPECT_EQ(multi.Run([&](Scripted &d) {
    DoubleClickItem(*d.GetList(), 2);
    // Lets any queued messages run, so that a close set off by the double click would have
    // happened before Exists is asked.
    uitest::Pump();
    stillOpen = d.Exists();
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_TRUE(stillOpen);
  // The double click still selects its item, as a plain click does.
  EXPECT_EQ(Values(result), (std::vector<int32_t>{2}));
}

TEST(ListSelDialog, ApplyToAllProtocolInTheResultFlags) {
  struct Case {
    int button;
    int endCode;
    // kListSelOfferAll is set by the caller and stays set. Cancel adds kListSelOffered, the
    // apply-to-all button adds kListSelChoseAll, and OK adds nothing.
    uint32_t flags;
    bool enabled;
  } cases[] = {
      {IDCANCEL, IDCANCEL, kListSelOfferAll | kListSelOffered, true},
      {IDOK, IDOK, kListSelOfferAll, true},
      {kListSelApplyAllId, IDOK, kListSelOfferAll | kListSelChoseAll, true},
  };
  EnumListGenerator gen(3, 1, "Pipe %d");
  for (const Case &c : cases) {
    IndexList result;
    // Set before the dialog is built: the entries are cleared during set-up, but this request has
    // to survive.
    result.flags = kListSelOfferAll;
    Scripted dialog(nullptr, result, gen, nullptr, nullptr, 0, kListSelSingle);
    bool enabled = false;
    EXPECT_EQ(dialog.Run([&](Scripted &d) {
      enabled = d.GetControl(kListSelApplyAllId)->IsEnabled();
      d.Press(c.button);
    }),
              c.endCode);
    EXPECT_EQ(enabled, c.enabled) << c.button;
    EXPECT_EQ(result.flags, c.flags) << c.button;
  }
  // Not offered: the button stays disabled and the flags untouched.
  IndexList result;
  Scripted dialog(nullptr, result, gen, nullptr, nullptr, 0, kListSelSingle);
  bool enabled = true;
  dialog.Run([&](Scripted &d) {
    enabled = d.GetControl(kListSelApplyAllId)->IsEnabled();
    d.Press(IDCANCEL);
  });
  EXPECT_FALSE(enabled);
  EXPECT_EQ(result.flags, 0u);
}

// A caller's template with two radio buttons above the list and the check box.
constexpr int kRadioTemplate = 9331;
// The group box has the base id and the buttons follow it: base + 1 stands for radio value 0, base
// + 2 for value 1. The dialog finds its controls by these ids, so a caller's template must keep to
// them.
const ControlSpec kRadioControls[] = {
    {ControlKind::Button, kListSelRadioGroupId, "Quelle", DluRect(7, 5, 150, 36), BS_GROUPBOX},
    {ControlKind::Button, kListSelRadioGroupId + 1, "&Alle Datensätze", DluRect(14, 15, 130, 10),
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kListSelRadioGroupId + 2, "&Gewählte", DluRect(14, 27, 130, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::ListBox, kListSelListId, "", DluRect(7, 45, 150, 60),
     LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 107, 150, 9), 0},
    {ControlKind::Button, kListSelCheckId, "&Kopieren", DluRect(7, 118, 150, 10),
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 132, 45, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(60, 132, 45, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
};

TEST(ListSelDialog, RadioButtonsEnableTheListAndTheCheckBoxByTheDependencyMask) {
  // The static initialiser runs once in the process, so repeating the test does not add the
  // template a second time.
  static const bool registered = [] {
    ApplicationModule().Add(DialogSpec{kRadioTemplate,
                                       "Auswahl",
                                       {},
                                       {164, 152},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                       kRadioControls});
    return true;
  }();
  (void)registered;
  EnumListGenerator gen(3, 0, "Datensatz %d");
  IndexList result;
  // The last field is the dependency mask, with one bit for each radio value. In 0b10 bit 0 is
  // clear, so value 0 enables the list and disables the check box; bit 1 is set, so value 1 does
  // the reverse.
  ListSelRadioOptions options{static_cast<int16_t>(kListSelCheckOnBitSet), 1, 2, 0, -1, 0b10};
  Scripted dialog(nullptr, DialogInfo{0, kRadioTemplate}, result, gen, options);
  bool list0 = false, check0 = true, list1 = true, check1 = false;
  int shownChecked = -1;
  EXPECT_EQ(dialog.Run([&](Scripted &d) {
    shownChecked = d.GetControlAs<Button>(kListSelCheckId)->GetCheck();
    list0 = d.GetControl(kListSelListId)->IsEnabled();
    check0 = d.GetControl(kListSelCheckId)->IsEnabled();
    // Switches to radio value 1, after which both controls are read again to see them change
    // places.
    d.GetControlAs<Button>(kListSelRadioGroupId + 2)->Click();
    list1 = d.GetControl(kListSelListId)->IsEnabled();
    check1 = d.GetControl(kListSelCheckId)->IsEnabled();
    d.GetControlAs<Button>(kListSelCheckId)->Click();
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_EQ(shownChecked, BST_CHECKED);
  EXPECT_TRUE(list0);
  EXPECT_FALSE(check0);
  EXPECT_FALSE(list1);
  EXPECT_TRUE(check1);
  EXPECT_EQ(options.radioValue, 1);
  EXPECT_EQ(options.checked, 0);

  // An empty list does not close a dialog with radio buttons; a disabled button moves the
  // preset to an enabled one.
  StringListGenerator empty(0, 0, ';', "");
  // Starts on value 1, but the enable mask 0b01 permits only value 0. The second button is
  // therefore disabled, and OK returns 0.
  ListSelRadioOptions second{0, 0, 2, 1, 0b01, 0};
  Scripted stays(nullptr, DialogInfo{0, kRadioTemplate}, result, empty, second);
  bool enabled2 = true;
  EXPECT_EQ(stays.Run([&](Scripted &d) {
    enabled2 = d.GetControl(kListSelRadioGroupId + 2)->IsEnabled();
    d.Press(IDOK);
  }),
            IDOK);
  EXPECT_FALSE(enabled2);
  EXPECT_EQ(second.radioValue, 0);
}

TEST(ListSelDialog, TemplateFollowsTheOptionsAndHelpDefaultsTo7725) {
  struct Case {
    const char *checkText;
    uint32_t flags;
    int32_t help;
    bool multi;
    // kListSelLarge hides the prompt, with single and multiple selection alike.
    bool promptShown;
    // A help value of 0 means the default kListSelHelp; 4711 is passed on unchanged.
    int32_t expectedHelp;
  } cases[] = {
      {nullptr, 0, 0, true, true, kListSelHelp},
      {"&Prüfen", 0, 4711, true, true, 4711},
      {nullptr, kListSelSingle, 0, false, true, kListSelHelp},
      {nullptr, kListSelSingle | kListSelLarge, 0, false, false, kListSelHelp},
      {nullptr, kListSelLarge, 0, true, false, kListSelHelp},
  };
  EnumListGenerator gen(2, 0, "Kurve %d");
  for (const Case &c : cases) {
    IndexList result;
    ListSelOptions options{nullptr, nullptr, c.checkText, c.help, static_cast<int32_t>(c.flags), 0};
    Scripted dialog(nullptr, result, gen, options);
    bool multi = false, prompt = false, check = false;
    dialog.Run([&](Scripted &d) {
      multi = d.GetList()->IsMultiSel();
      prompt = d.GetControl(kListSelPromptId)->IsVisible();
      // Tests for existence, not visibility: without a check-box text the template has no such
      // control.
      check = d.GetControl(kListSelCheckId) != nullptr;
      d.Press(IDCANCEL);
    });
    EXPECT_EQ(multi, c.multi) << c.flags;
    EXPECT_EQ(prompt, c.promptShown) << c.flags;
    EXPECT_EQ(check, c.checkText != nullptr) << c.flags;
    EXPECT_EQ(dialog.GetHelpContext(), c.expectedHelp) << c.flags;
    // No title was given, so the default caption is expected in every case.
    EXPECT_EQ(dialog.GetCaption(), "Auswahl");
  }
}

} // namespace
