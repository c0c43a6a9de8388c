/*
 * Drives the integer, floating-point and text input dialogs and AskItemNumber as a user would,
 * then compares the stored value, end code, template id and info flags. A Scripted dialog takes a
 * lambda in Run and hands it the open dialog; the lambda copies what it sees into locals, types
 * and clicks, and most expectations follow once Run has returned. The dialogs write their results
 * through references to the caller's variables, which therefore have to outlive them.
 * AskItemNumber creates its dialog itself, so AskScript answers it from a message posted to the
 * owner window.
 */
#include "ui/dialog/input_dialogs.h"

#include "base/text/new_str.h"
#include "modal_script.h"
#include "platform/application.h"
#include "platform/controls/range_controls.h"
#include "platform/dc.h"
#include "support/test_window.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/support/ui_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace platform;
using platform::test::TestWindow;
using uitest::Click;
using uitest::Scripted;
using uitest::Type;

// A control that the chosen template lacks counts as not visible; the null test has to come first
// because GetControl's result is dereferenced.
bool Visible(HDialog &d, int id) { return d.GetControl(id) && d.GetControl(id)->IsVisible(); }

TEST(IntInputDialog, TemplateAndHelpFollowTheInfo) {
  int32_t v = 0;
  struct Case {
    int helpValue;
    int resId;
    int32_t helpContext;
  } cases[] = {{0, kInputNumber, 0}, {123, kInputNumberHelp, 123}};
  for (const Case &c : cases) {
    InputInfo info;
    info.Init("Zahl", "Wert:", c.helpValue);
    // Construction alone settles the template and the help context, so the dialog is never run
    // here.
    IntInputDialog d(nullptr, info, v, 0, 10);
    EXPECT_EQ(d.GetTemplate().id.number, c.resId);
    EXPECT_EQ(d.GetHelpContext(), c.helpContext);
  }
  // This constructor takes the help id 77 directly, without an InputInfo, and must arrive at the
  // same help template as a nonzero id in the info.
  IntScrollDialog s(nullptr, "Zahl", "Wert:", v, 0, 10, 77);
  EXPECT_EQ(s.GetTemplate().id.number, kInputNumberHelp);
  EXPECT_EQ(s.GetHelpContext(), 77);
}

TEST(IntInputDialog, OkStoresAndABadValueKeepsTheDialogOpen) {
  uitest::Prompts prompts;
  // The answer has to be registered before Run, because the message box comes up inside the click
  // on OK, while the script is still busy.
  prompts.AnswerMessageBox(IDOK, "(Größter erlaubter Wert ist 10)");
  int32_t v = 4;
  Scripted<IntInputDialog> d(nullptr, "Anzahl", "&Wie viele?", v, 1, 10);
  std::string caption, prompt, shown;
  // Both start with the opposite of the expected result, so a script that never ran could not
  // pass.
  bool plainVisible = false, scrollVisible = true;
  const int code = d.Run([&](IntInputDialog &dialog) {
    caption = dialog.GetCaption();
    prompt = GetDlgItemText(dialog, kInputPromptId);
    shown = GetDlgItemText(dialog, kInputEditId);
    plainVisible = Visible(dialog, kInputEditId);
    scrollVisible = Visible(dialog, kInputScrollId);
    // 11 is one above the maximum of 10: OK must bring up the message, leave the dialog open and
    // keep v at 4.
    Type(dialog, kInputEditId, "11");
    Click(dialog, IDOK);
    EXPECT_TRUE(dialog.Exists());
    EXPECT_EQ(v, 4);
    // The field accepts an expression: 2*4 is evaluated to 8, which lies within 1 to 10 and is
    // stored.
    Type(dialog, kInputEditId, "2*4");
    Click(dialog, IDOK);
  });
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(caption, "Anzahl");
  EXPECT_EQ(prompt, "&Wie viele?");
  EXPECT_EQ(shown, "4");
  EXPECT_TRUE(plainVisible);
  EXPECT_FALSE(scrollVisible);
  EXPECT_EQ(v, 8);
}

TEST(IntInputDialog, ExtraButtonLeavesAMarkerBelowTheRange) {
  struct Case {
    // The marker is min - 2 where that fits: 1 gives -1 and -5 gives -7. For -2147483647 the
    // subtraction would overflow, so the smallest int32_t is expected instead.
    int32_t min, expect;
  } cases[] = {{1, -1}, {-5, -7}, {-2147483647, std::numeric_limits<int32_t>::min()}};
  for (const Case &c : cases) {
    // v starts on a legal value, so a marker found afterwards can only come from the extra button.
    int32_t v = c.min;
    InputInfo info;
    // The flags carry no kInputHelpText, so the third argument becomes the extra button's label
    // and not a help text.
    info.InitHelpText("Achse laden", "In welche Gruppe?", "&Neue Gruppe", "&Merken", kInputChecked);
    Scripted<IntInputDialog> d(nullptr, info, v, c.min, 100);
    std::string button;
    int checked = -1;
    const int code = d.Run([&](IntInputDialog &dialog) {
      button = GetDlgItemText(dialog, kInputExtraId);
      checked = IsDlgButtonChecked(dialog, kInputCheckId);
      Click(dialog, kInputCheckId); // off
      Click(dialog, kInputExtraId);
    });
    EXPECT_EQ(d.GetTemplate().id.number, kInputNumberExtra);
    // The extra button ends the dialog with the same code as Cancel; ExtraPressed and the marker
    // in v tell the two apart.
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_TRUE(d.ExtraPressed());
    EXPECT_EQ(button, "&Neue Gruppe");
    EXPECT_EQ(checked, BST_CHECKED);
    EXPECT_EQ(info.flags & kInputChecked, 0); // the box's state is kept
    EXPECT_EQ(v, c.expect) << c.min;
  }
}

TEST(IntInputDialog, ScrollBarStepsAndCheckBoxStateReturnsInTheFlags) {
  int32_t v = 5;
  InputInfo info;
  // kInputScrollBar swaps the plain edit field for the narrow one beside the scroll bar, which is
  // why the visibility of all three is recorded below.
  info.Init("Bild", "Nummer:", 0, "&Alle markieren", kInputScrollBar);
  Scripted<IntInputDialog> d(nullptr, info, v, 1, 9);
  bool plainVisible = true, narrowVisible = false, scrollVisible = false;
  const int code = d.Run([&](IntInputDialog &dialog) {
    plainVisible = Visible(dialog, kInputEditId);
    narrowVisible = Visible(dialog, kInputEdit2Id);
    scrollVisible = Visible(dialog, kInputScrollId);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kInputCheckId), BST_UNCHECKED);
    auto *bar = dynamic_cast<ScrollBar *>(dialog.GetControl(kInputScrollId));
    // Line-up counts upwards: two steps take the number from 5 to 7, still within 1 to 9.
    bar->UserScroll(SB_LINEUP);
    bar->UserScroll(SB_LINEUP);
    // The box opens unchecked because the info lacks kInputChecked; this click sets it, and
    // closing with OK copies the state back into info.flags.
    Click(dialog, kInputCheckId);
    Click(dialog, IDOK);
  });
  EXPECT_EQ(code, IDOK);
  EXPECT_FALSE(plainVisible);
  EXPECT_TRUE(narrowVisible);
  EXPECT_TRUE(scrollVisible);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(info.flags & kInputChecked, kInputChecked);
}

// A long or two-line check-box text grows the dialog until it shows whole; the controls stay
// inside and apart, the buttons below the box.
TEST(IntInputDialog, ALongCheckBoxTextShowsWhole) {
  const char *texts[] = {
      "Nur Fenster duplizieren, die in keiner weiteren Ebene erscheinen",
      "&Vertikal spiegeln (falls nicht als TOP_DOWN gekennzeichnet)\n   (Wirkt nur auf neue "
      "Bildfenster!)",
      "&Alle"};
  for (const char *text : texts) {
    // Each text is tried with both layouts, since the scroll bar brings other controls into play.
    for (const int32_t flags : {0, kInputScrollBar}) {
      int32_t v = 2;
      InputInfo info;
      info.Init("Aktuelle Ebene duplizieren oder reduzieren",
                "Zielebene:     (Aktuelle Ebene,\n um doppelte Fenster auszublenden)", 0, text,
                flags);
      Scripted<IntInputDialog> d(nullptr, info, v, 1, 9);
      d.Run([&](IntInputDialog &dialog) {
        Window *box = dialog.GetControl(kInputCheckId);
        ASSERT_NE(box, nullptr);
        // This DC only measures text, so its tiny size does not matter; what counts is that it
        // uses the same font as the box.
        MemoryDC dc({8, 8});
        dc.SelectFont(box->GetShownFont());
        std::string shown = text;
        // An ampersand marks the access key and is not drawn, so it must not add to the measured
        // width.
        std::erase(shown, '&');
        int width = 0, lines = 0;
        // Walks from line start to line start, keeping the widest line and counting them. A text
        // without a line break gives one line, "a\nb" gives two, and npos ends the loop after the
        // last.
        for (size_t at = 0; at != std::string::npos; ++lines) {
          const size_t end = shown.find('\n', at);
          // On the last line end is npos, so end - at is far too large a count, which substr cuts
          // down to the rest of the text.
          width = std::max(width, dc.GetTextExtent(shown.substr(at, end - at)).cx);
          at = end == std::string::npos ? end : end + 1;
        }
        // Room for the check square and its gap, taken as the font's height plus 6 pixels.
        const int box1 = dc.GetTextExtent("M").cy + 6;
        // Window rectangles are in screen coordinates. Only the top left corner is converted, and
        // the size is added again, so all comparisons take place in the dialog's client area.
        const auto rectOf = [&](Window &c) {
          const Rect r = c.GetWindowRect();
          const Point tl = dialog.ScreenToClient({r.left, r.top});
          return Rect{tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
        };
        const Rect b = rectOf(*box);
        EXPECT_LE(width + box1, b.Width()) << text;
        EXPECT_LE(lines * dc.GetTextExtent("M").cy, b.Height()) << text;
        const Rect client = dialog.GetClientRect();
        // Hidden controls are checked as well: whichever edit field is in use, both have to stay
        // within the client area.
        for (int id : {kInputPromptId, kInputEditId, kInputEdit2Id, kInputScrollId, kInputCheckId,
                       IDOK, IDCANCEL}) {
          const Rect r = rectOf(*dialog.GetControl(id));
          EXPECT_GE(r.left, 0) << id;
          EXPECT_LE(r.right, client.right) << id << " " << text;
          EXPECT_LE(r.bottom, client.bottom) << id << " " << text;
          if (id == IDOK || id == IDCANCEL) {
            EXPECT_GE(r.top, b.bottom) << id << " " << text;
          }
        }
        // The buttons keep the middle.
        const Rect ok = rectOf(*dialog.GetControl(IDOK));
        const Rect cancel = rectOf(*dialog.GetControl(IDCANCEL));
        // Equal margins mean that OK's left edge plus Cancel's right edge gives the client width:
        // with a width of 200, 40 + 160 = 200. The tolerance of 4 absorbs rounding.
        EXPECT_NEAR(ok.left + cancel.right, client.right, 4) << text;
        Click(dialog, IDCANCEL);
      });
    }
  }
}

TEST(DblInputDialog, NaNPrecisionAndTheExactValue) {
  double v = M_PI;
  Scripted<DblInputDialog> d(nullptr, "Faktor", "Wert:", v, -1e300, 1e300);
  // Precision limits only what is shown: pi appears as 3.14, while v must keep all its digits if
  // the field is not edited.
  d.AllowNaN().SetPrecision(2);
  std::string shown;
  d.Run([&](DblInputDialog &dialog) {
    shown = GetDlgItemText(dialog, kInputEditId);
    Click(dialog, IDOK);
  });
  EXPECT_EQ(shown, "3.14");
  EXPECT_EQ(v, M_PI); // untouched: not the three digits shown

  Scripted<DblInputDialog> e(nullptr, "Faktor", "Wert:", v, -1e300, 1e300);
  e.AllowNaN();
  e.Run([&](DblInputDialog &dialog) {
    // The word is accepted with a sign and in capitals once AllowNaN has been called.
    Type(dialog, kInputEditId, "+NAN");
    Click(dialog, IDOK);
  });
  // NaN compares unequal even to itself, so only isnan can check it.
  EXPECT_TRUE(std::isnan(v));
}

TEST(DblInputDialog, ExtraButtonMarkerForAHugeMinimumIsMinusInfinity) {
  double v = 1;
  InputInfo info;
  info.InitHelpText("Grenze", "Wert:", "&Automatisch", nullptr, kInputScrollBar);
  // Subtracting 2 from a minimum of this size changes nothing in a double, so no finite marker
  // would lie below the range and minus infinity takes its place.
  Scripted<DblInputDialog> d(nullptr, info, v, -1.797693e308, 1e10);
  d.Run([&](DblInputDialog &dialog) {
    EXPECT_TRUE(Visible(dialog, kInputEdit2Id));
    Click(dialog, kInputExtraId);
  });
  EXPECT_EQ(v, -std::numeric_limits<double>::infinity());
}

TEST(TxtInputDialog, TwoTextsAreStoredOnOkOnly) {
  // Both rounds make the same edits; only the closing button differs, so the Cancel round shows
  // that nothing is written early.
  for (bool ok : {true, false}) {
    NewStr first("alt"), second("zwei");
    InputInfo info;
    info.Init("Umbenennen", "&Name:", 0, nullptr, 0, "&Beschreibung:");
    Scripted<TxtInputDialog> d(nullptr, info, first, second);
    std::string label, shown;
    d.Run([&](TxtInputDialog &dialog) {
      // In the template without an extra button this id belongs to the second label.
      label = GetDlgItemText(dialog, kInputExtraId);
      shown = GetDlgItemText(dialog, kInputEditId);
      Type(dialog, kInputEditId, "Neuer Name mit Umlauten: äöü");
      Type(dialog, kInputEdit2Id, "");
      Click(dialog, ok ? IDOK : IDCANCEL);
    });
    EXPECT_EQ(d.GetTemplate().id.number, kInputTwoTexts);
    EXPECT_EQ(label, "&Beschreibung:");
    EXPECT_EQ(shown, "alt");
    EXPECT_STREQ(first.text, ok ? "Neuer Name mit Umlauten: äöü" : "alt");
    // EXPECT_STREQ tells a null pointer from "", so an emptied field has to be stored as an empty
    // string.
    EXPECT_STREQ(second.text, ok ? "" : "zwei");
  }
  // With an extra button the second label moves to 1282; the button leaves both texts alone.
  NewStr first("a"), second("b");
  InputInfo info;
  info.InitHelpText("Umbenennen", "&Name:", "&Vorgabe", nullptr, 0, "&Beschreibung:");
  Scripted<TxtInputDialog> extra(nullptr, info, first, second);
  std::string label, button;
  const int code = extra.Run([&](TxtInputDialog &dialog) {
    label = GetDlgItemText(dialog, kInputLabel2AltId);
    button = GetDlgItemText(dialog, kInputExtraId);
    // The edit makes the check on first meaningful: without it, a button that wrongly stored the
    // field would go unnoticed.
    Type(dialog, kInputEditId, "neu");
    Click(dialog, kInputExtraId);
  });
  EXPECT_EQ(extra.GetTemplate().id.number, kInputTwoTextsExtra);
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_TRUE(extra.ExtraPressed());
  EXPECT_EQ(label, "&Beschreibung:");
  EXPECT_EQ(button, "&Vorgabe");
  EXPECT_STREQ(first.text, "a");

  NewStr text("x");
  // A help text as the last argument selects the help template; without it the plain one is used.
  TxtInputDialog help(nullptr, "Titel", "Text:", text, "Ein Hilfetext");
  EXPECT_EQ(help.GetTemplate().id.number, kInputTextHelp);
  TxtInputDialog plain(nullptr, "Titel", "Text:", text);
  EXPECT_EQ(plain.GetTemplate().id.number, kInputText);
}

TEST(TxtInputDialog, OneTextFollowsTheInfo) {
  // OK stores the text, the extra button and Cancel leave it; the check box state comes back.
  for (int button : {IDOK, int{kInputExtraId}, IDCANCEL}) {
    NewStr text("alt");
    InputInfo info;
    info.InitHelpText("Fenstertitel", "&Titel:", "&Automatischer Titel", "&Merken");
    Scripted<TxtInputDialog> d(nullptr, info, text);
    std::string shown, label;
    bool box = false;
    const int code = d.Run([&](TxtInputDialog &dialog) {
      shown = GetDlgItemText(dialog, kInputEditId);
      label = GetDlgItemText(dialog, kInputExtraId);
      box = Visible(dialog, kInputCheckId);
      Type(dialog, kInputEditId, "neu");
      // The box starts unchecked, so kInputChecked appears in info.flags only if the new state was
      // copied back.
      Click(dialog, kInputCheckId);
      Click(dialog, button);
    });
    EXPECT_EQ(d.GetTemplate().id.number, kInputTextExtra);
    EXPECT_EQ(shown, "alt");
    EXPECT_EQ(label, "&Automatischer Titel");
    EXPECT_TRUE(box);
    EXPECT_EQ(code, button == IDOK ? IDOK : IDCANCEL) << button;
    EXPECT_EQ(d.ExtraPressed(), button == kInputExtraId) << button;
    EXPECT_STREQ(text.text, button == IDOK ? "neu" : "alt") << button;
    // OK and the extra button both return the box's state; Cancel leaves the flags as they were.
    EXPECT_EQ((info.flags & kInputChecked) != 0, button != IDCANCEL) << button;
  }
  // Help by id or text picks the help template; without either, the plain one.
  NewStr text("x");
  InputInfo byId, none;
  byId.Init("Titel", "Text:", 5100);
  none.InitHelpText("Titel", "Text:", nullptr);
  EXPECT_EQ(TxtInputDialog(nullptr, byId, text).GetTemplate().id.number, kInputTextHelp);
  EXPECT_EQ(TxtInputDialog(nullptr, none, text).GetTemplate().id.number, kInputText);
}

// Answers the item-number dialog that AskItemNumber runs inside the owner's message loop.
struct AskScript {
  TestWindow owner;
  std::string shown;
  int answer; // a button id
  // Null leaves the preset number in the field.
  const char *typed = nullptr;
  explicit AskScript(int button) : answer(button) {
    // The handler captures this, so an AskScript must stay where it was constructed for as long as
    // the owner can receive messages.
    owner.onMessage = [this](TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != uitest::kScriptMessage)
        return std::nullopt;
      HDialog *dialog = nullptr;
      // The dialog is found among the owner's children, because AskItemNumber gives out no pointer
      // to it.
      for (Window *w : owner.GetChildren())
        if (auto *d = dynamic_cast<HDialog *>(w); d && d->Exists())
          dialog = d;
      if (!dialog) {
        ADD_FAILURE() << "no dialog";
        // Ends the waiting loop, so that a missing dialog fails the test instead of hanging it.
        Application::Current()->EndModalLoop(IDCANCEL);
        return 0;
      }
      shown = GetDlgItemText(*dialog, kInputEdit2Id);
      if (typed)
        Type(*dialog, kInputEdit2Id, typed);
      Click(*dialog, answer);
      return 0;
    };
    owner.Create();
    // The message waits in the queue until AskItemNumber's modal loop fetches it, by which time
    // the dialog is open.
    owner.PostMessage(uitest::kScriptMessage);
  }
};

TEST(AskItemNumber, AnswersFromZero) {
  // This owner has no script: these three calls must return without asking, or the test would wait
  // for an answer.
  TestWindow owner;
  // With one item the answer is 0 even for a preset of 7; a preset of -1 or a count of 0 gives -1.
  EXPECT_EQ(AskItemNumber(&owner, 7, 1, "Welches?", "Auswahl"), 0);
  EXPECT_EQ(AskItemNumber(&owner, -1, 1, "Welches?", "Auswahl"), -1);
  EXPECT_EQ(AskItemNumber(&owner, 3, 0, "Welches?", "Auswahl"), -1);

  // The dialog counts from one and the result from zero: typing 2 returns 1, and accepting the
  // shown 5 returns 4. Cancel gives -1 and the extra button -2, so the caller can tell them apart.
  struct Case {
    int button;
    const char *typed;
    const char *extra;
    int expect;
  } cases[] = {
      {IDOK, nullptr, nullptr, 4},
      {IDOK, "2", nullptr, 1},
      {IDCANCEL, "2", nullptr, -1},
      {kInputExtraId, nullptr, "&Neue Gruppe", -2},
  };
  for (const Case &c : cases) {
    AskScript script(c.button);
    script.typed = c.typed;
    EXPECT_EQ(AskItemNumber(&script.owner, 9, 5, "Welches Diagramm?", "Diagrammauswahl", c.extra),
              c.expect);
    EXPECT_EQ(script.shown, "5"); // the preset beyond the count opens on the last
  }
}

} // namespace
