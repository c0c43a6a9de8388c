/*
 * Drives a live rich edit control, child 7 of a shown window, by its methods and by window
 * messages, and checks what comes back as text, RTF, formats, positions or pixels. The fixture
 * builds both windows before a test; the test then loads content with StreamIn, selects a range,
 * changes it and reads it back. Formats go to the current selection, so the SetSelection before a
 * format call decides what it touches. Notifications collect in the parent's received list, which
 * Changes counts and empties. Positions count characters, and a line break takes one.
 */
#include "platform/controls/rich_edit.h"

#include "platform/application.h"
#include "platform/dc.h"
#include "platform/keyboard.h"

#include "support/test_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace platform {
namespace {

using test::TestWindow;

// Several rounds give messages posted during one round a later round to arrive in; the fixed count
// ends the wait.
void Pump() {
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
}

class RichEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    parent.MoveWindow({0, 0, 400, 300});
    ASSERT_TRUE(parent.Create());
    parent.Show(SW_SHOW);
    ASSERT_TRUE(edit.Create());
    Pump();
    // Creating and showing the windows may leave messages behind; dropping them lets Changes count
    // from the test's own first action.
    parent.received.clear();
  }
  void TearDown() override { parent.Destroy(); }

  // Counts the EN_CHANGE notifications of control 7 since the last call. It pumps first, so that
  // posted ones are included, and empties the list afterwards, so a call can also serve to discard
  // old notifications. The high word of wParam holds the notification code, the low word the
  // control's id.
  int Changes() {
    Pump();
    int n = 0;
    for (const Message &m : parent.received)
      n += m.msg == WM_COMMAND && HighWord(m.wParam) == EN_CHANGE && LowWord(m.wParam) == 7;
    parent.received.clear();
    return n;
  }

  // Must stay declared before edit, whose initialiser takes its address; destruction runs in
  // reverse, so the control object goes first.
  TestWindow parent;
  RichEdit edit{&parent, 7, "", {0, 0, 300, 200}, WS_CHILD | WS_VISIBLE | WS_VSCROLL};
};

// The mask names all four effects, so a bit missing from effects is switched off, not left alone:
// Effects(CFE_BOLD) also clears italic, underline and strikeout. Face, size and colours are
// outside the mask and stay.
CharFormat Effects(std::uint32_t effects) {
  CharFormat f;
  f.mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  f.effects = effects;
  return f;
}

TEST_F(RichEditTest, RtfRoundTripKeepsCharacterAndParagraphFormats) {
  // With one position per break the paragraphs start at 0, 17, 27, 38 and 49; the selections below
  // rest on these numbers. The last line holds braces and a backslash, which RTF has to escape to
  // keep them as text.
  ASSERT_TRUE(
      edit.StreamIn("Alpha Beta Gamma\nzentriert\nPunkt eins\nPunkt zwei\nrechts {\\}", SF_TEXT));
  edit.SetSelection(0, 5);
  edit.SetCharFormat(Effects(CFE_BOLD | CFE_ITALIC));
  edit.SetSelection(6, 10);
  edit.SetCharFormat(Effects(CFE_UNDERLINE | CFE_STRIKEOUT));
  CharFormat colour;
  colour.mask = CFM_COLOR | CFM_FACE | CFM_SIZE | CFM_BACKCOLOR;
  colour.backColour = MakeColour(255, 255, 0);
  colour.textColour = MakeColour(200, 10, 30);
  colour.face = "Arial";
  // Heights are in twips, twentieths of a point: 280 is 14 points.
  colour.height = 280;
  edit.SetSelection(11, 16);
  edit.SetCharFormat(colour);
  ParaFormat centre{PFM_ALIGNMENT, 0, PFA_CENTER, 0};
  // An empty selection is enough for a paragraph format, which takes in the whole paragraph around
  // it; position 20 is found centred below.
  edit.SetSelection(17, 17);
  edit.SetParaFormat(centre);
  ParaFormat bullets{PFM_NUMBERING, PFN_BULLET, PFA_LEFT, 250};
  // Starts in the third paragraph and ends inside the fourth, so both become bullets though the
  // second is not fully selected.
  edit.SetSelection(27, 45);
  edit.SetParaFormat(bullets);
  edit.SetSelection(-1, 0);
  edit.SetSelection(50, 50);
  edit.SetParaFormat({PFM_ALIGNMENT, 0, PFA_RIGHT, 0});

  const std::string rtf = edit.StreamOut(SF_RTF);
  EXPECT_EQ(rtf.find_first_of("\x80\xff"), std::string::npos);
  RichEdit other{&parent, 8, "", {0, 0, 300, 200}, WS_CHILD};
  ASSERT_TRUE(other.Create());
  ASSERT_TRUE(other.StreamIn(rtf, SF_RTF));
  EXPECT_EQ(other.StreamOut(SF_TEXT), edit.StreamOut(SF_TEXT));
  // Writing out what was just read must give the same bytes, which also catches losses that the
  // spot checks below do not look at.
  EXPECT_EQ(other.StreamOut(SF_RTF), rtf);

  struct Case {
    int start, end;
    std::uint32_t effects;
  } cases[] = {{0, 5, CFE_BOLD | CFE_ITALIC}, {6, 10, CFE_UNDERLINE | CFE_STRIKEOUT}, {11, 16, 0}};
  for (const Case &c : cases) {
    other.SetSelection(c.start, c.end);
    const CharFormat f = other.GetCharFormat();
    EXPECT_EQ(f.mask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT),
              CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT);
    // The four effects are the low four bits; the & keeps higher flags, such as those for
    // automatic colours, out of the comparison.
    EXPECT_EQ(f.effects & 0xF, c.effects) << c.start;
  }
  other.SetSelection(11, 16);
  CharFormat f = other.GetCharFormat();
  EXPECT_EQ(f.textColour, MakeColour(200, 10, 30));
  EXPECT_FALSE(f.effects & CFE_AUTOCOLOR);
  EXPECT_EQ(f.face, "Arial");
  EXPECT_EQ(f.height, 280);
  EXPECT_EQ(f.backColour, MakeColour(255, 255, 0));
  EXPECT_FALSE(f.effects & CFE_AUTOBACKCOLOR);
  other.SetSelection(0, 16); // mixed formats: the mask says which fields differ
  f = other.GetCharFormat();
  EXPECT_FALSE(f.mask & CFM_BOLD);
  EXPECT_FALSE(f.mask & CFM_FACE);

  const struct {
    int pos, alignment, numbering;
  } paras[] = {{0, PFA_LEFT, 0},
               {20, PFA_CENTER, 0},
               {30, PFA_LEFT, PFN_BULLET},
               {40, PFA_LEFT, PFN_BULLET},
               {52, PFA_RIGHT, 0}};
  for (const auto &p : paras) {
    other.SetSelection(p.pos, p.pos);
    const ParaFormat pf = other.GetParaFormat();
    EXPECT_EQ(pf.alignment, p.alignment) << p.pos;
    EXPECT_EQ(pf.numbering, p.numbering) << p.pos;
  }
}

TEST_F(RichEditTest, ReadsHandWrittenRtfSkippingUnknownGroups) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\*\\generator Some Writer 1.0;}{\\info{\\title Geheim}}{\\*\\unknownthing {nested} x}"
      "\\pard\\qc\\f1\\fs32 Sterne \\b und\\b0  {\\cf1 Gr\\'fc\\'dfe}\\par "
      "\\pard \\u8364?uro \\uc2\\u8482 XX ok\\frobnicate42 !\\par}";
  ASSERT_TRUE(edit.StreamIn(rtf, SF_RTF));
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "Sterne und Gr\xc3\xbc\xc3\x9f"
                                     "e\r\n\xe2\x82\xac"
                                     "uro \xe2\x84\xa2 ok!\r\n");
  edit.SetSelection(0, 0);
  EXPECT_EQ(edit.GetParaFormat().alignment, PFA_CENTER);
  edit.SetSelection(7, 10);
  CharFormat f = edit.GetCharFormat();
  EXPECT_TRUE(f.effects & CFE_BOLD);
  EXPECT_EQ(f.face, "Arial");
  EXPECT_EQ(f.height, 320);
  edit.SetSelection(11, 16);
  f = edit.GetCharFormat();
  EXPECT_EQ(f.textColour, MakeColour(255, 0, 0));
  EXPECT_FALSE(f.effects & CFE_BOLD);
  // Position 16 is the break, so 20 lies in the second paragraph, where \pard has reset the
  // centring.
  edit.SetSelection(20, 20);
  EXPECT_EQ(edit.GetParaFormat().alignment, PFA_LEFT);

  // Another writer's lists show as bullets; binary data and list text never show.
  ASSERT_TRUE(edit.StreamIn("{\\rtf1{\\*\\listtable{\\list{\\listlevel x}}}"
                            "{\\pict\\bin4 }{{}}\\pard\\ls1{\\listtext \\'b7\\tab}eins\\par "
                            "\\pard zwei}",
                            SF_RTF));
  // \bin4 makes the next four bytes, }{{}, raw data; the brace after them closes the picture
  // group. A reader that took those four for structure would lose its nesting and the text after
  // it.
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "eins\r\nzwei");
  edit.SetSelection(0, 0);
  EXPECT_EQ(edit.GetParaFormat().numbering, PFN_BULLET);
  edit.SetSelection(7, 7);
  EXPECT_EQ(edit.GetParaFormat().numbering, 0);
}

TEST_F(RichEditTest, MalformedRtfNeverFailsOnceItLooksLikeRtf) {
  // The last two cases nest ten thousand groups, which a reader must survive without exhausting
  // its stack, and give a very long control word followed by a hex escape without hex digits.
  const std::string cases[] = {
      "{\\rtf1 offen {\\b fett",                                   // truncated, unbalanced
      "{\\rtf1 zu}}}} viel}",                                      // stray closing braces
      "{\\rtf1 \\fs99999999999999999999 gross\\u-99999999999 \\'", // huge numbers, cut escape
      "{\\rtf1 {\\colortbl;\\red999;}\\cf77 \\f12345 x\\",         // bad indexes, trailing slash
      "{\\rtf1 " + std::string(10000, '{') + "tief" + std::string(10000, '}') + "}",
      "{\\rtf1 \\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1 \\'zz",
  };
  // On failure the first 40 characters identify the case; the nested one is over 20,000 long.
  for (const std::string &c : cases)
    EXPECT_TRUE(edit.StreamIn(c, SF_RTF)) << c.substr(0, 40);
  edit.StreamIn("{\\rtf1 offen {\\b fett", SF_RTF);
  // Groups still open at the end of the input are taken as closed, so their text is kept.
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "offen fett");

  // Not RTF at all: refused, the text stays.
  edit.StreamIn("bleibt", SF_TEXT);
  EXPECT_FALSE(edit.StreamIn("kein rtf", SF_RTF));
  // Empty input lacks the RTF header and is refused, whereas empty plain text is a valid way to
  // clear the control.
  EXPECT_FALSE(edit.StreamIn("", SF_RTF));
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "bleibt");
}

TEST_F(RichEditTest, PlainTextAndSelectionInAndOut) {
  ASSERT_TRUE(edit.StreamIn("Zeile 1\r\nZeile 2\rZeile 3\n\xc3\xa4\xe2\x82\xac", SF_TEXT));
  // Three lines of 7, three breaks and two characters make 26: \r\n, \r and \n each become one
  // break, and the five UTF-8 bytes at the end count as two. Output writes every break as \r\n.
  EXPECT_EQ(edit.GetTextLength(), 26);
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "Zeile 1\r\nZeile 2\r\nZeile 3\r\n\xc3\xa4\xe2\x82\xac");
  edit.SetSelection(6, 15);
  EXPECT_EQ(edit.StreamOut(SF_TEXT | SFF_SELECTION), "1\r\nZeile 2");
  EXPECT_EQ(edit.GetSelectedText(), "1\r\nZeile 2");

  // RTF of a selection carries its formats into another place.
  edit.SetSelection(0, 5);
  edit.SetCharFormat(Effects(CFE_BOLD));
  edit.SetSelection(0, 7);
  const std::string part = edit.StreamOut(SF_RTF | SFF_SELECTION);
  edit.SetSelection(-1, -1);
  edit.SetSelection(edit.GetTextLength(), -1);
  ASSERT_TRUE(edit.StreamIn(part, SF_RTF | SFF_SELECTION));
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "Zeile 1\r\nZeile 2\r\nZeile 3\r\n\xc3\xa4\xe2\x82\xac"
                                     "Zeile 1");
  // The inserted copy fills 26 to 33 and its bold part 26 to 31, so this range starts bold and
  // ends plain; the check reads the effects bit and not the mask.
  edit.SetSelection(28, 33);
  EXPECT_TRUE(edit.GetCharFormat().effects & CFE_BOLD);

  // Plain text into a selection replaces it.
  edit.SetSelection(0, 5);
  ASSERT_TRUE(edit.StreamIn("Reihe", SF_TEXT | SFF_SELECTION));
  edit.SetSelection(0, 7);
  EXPECT_EQ(edit.GetSelectedText(), "Reihe 1");
}

TEST_F(RichEditTest, UndoRedo) {
  edit.StreamIn("Mond", SF_TEXT);
  EXPECT_FALSE(edit.CanUndo()); // loading the whole text starts a new history
  edit.SetSelection(4, 4);
  edit.ReplaceSel(" und Sonne");
  edit.SetSelection(0, 4);
  edit.SetCharFormat(Effects(CFE_BOLD));
  // Messages and methods are mixed on purpose of coverage: both have to work on the same history,
  // here two steps, the inserted text and then the format.
  EXPECT_TRUE(edit.SendMessage(EM_CANUNDO));
  EXPECT_TRUE(edit.SendMessage(EM_UNDO)); // the format
  edit.SetSelection(0, 4);
  EXPECT_FALSE(edit.GetCharFormat().effects & CFE_BOLD);
  EXPECT_TRUE(edit.Undo()); // the text
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "Mond");
  EXPECT_TRUE(edit.SendMessage(EM_CANREDO));
  EXPECT_TRUE(edit.SendMessage(EM_REDO));
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "Mond und Sonne");
  edit.ReplaceSel("x", false); // not undoable
  edit.EmptyUndoBuffer();
  EXPECT_FALSE(edit.CanUndo());
  EXPECT_FALSE(edit.Undo());
}

TEST_F(RichEditTest, FindAndReplace) {
  // The words lie at 0 to 5, 6 to 11, 12 to 23 and 24 to 29. A forward search takes the first
  // match starting at or after start, a backward one the nearest match ending at or before it, so
  // 29 still finds 24 to 29. Nothing wraps round: from 1, the matching word at 0 is not found
  // again.
  edit.StreamIn("Stern stern Sternhaufen\nSTERN", SF_TEXT);
  using Hit = std::optional<std::pair<int, int>>;
  struct Case {
    int start;
    unsigned flags;
    Hit hit;
  } cases[] = {
      {0, FR_DOWN, Hit{{0, 5}}},
      {1, FR_DOWN, Hit{{6, 11}}},
      {1, FR_DOWN | FR_MATCHCASE, Hit{{12, 17}}},
      {1, FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD, std::nullopt},
      {13, FR_DOWN | FR_WHOLEWORD, Hit{{24, 29}}},
      {23, 0, Hit{{12, 17}}},            // backwards
      {23, FR_WHOLEWORD, Hit{{6, 11}}},  // backwards, whole words
      {29, FR_MATCHCASE, Hit{{12, 17}}}, // "STERN" differs in case
      {29, 0, Hit{{24, 29}}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(edit.FindText("Stern", c.start, c.flags), c.hit) << c.start << " " << c.flags;
  EXPECT_EQ(edit.FindText("Stern", 0, 0), std::nullopt);
  EXPECT_EQ(edit.FindText("", 0, FR_DOWN), std::nullopt);

  // Without FR_MATCHCASE all three spellings are replaced; whole words leave Sternhaufen alone.
  EXPECT_EQ(edit.ReplaceAll("stern", "Nebel", FR_WHOLEWORD), 3);
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "Nebel Nebel Sternhaufen\r\nNebel");
  // The new text contains the searched word, so the search has to go on behind each replacement
  // instead of inside it.
  EXPECT_EQ(edit.ReplaceAll("Nebel", "Nebelfleck", FR_MATCHCASE), 3); // no endless loop
  EXPECT_TRUE(edit.Undo());                                           // one step
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "Nebel Nebel Sternhaufen\r\nNebel");
}

TEST_F(RichEditTest, ModifiedFlagAndChangeNotification) {
  edit.StreamIn("Text", SF_TEXT);
  // Loading notifies but leaves the modified flag clear. The number of notifications is left open
  // here, while the single ReplaceSel below must give exactly one.
  EXPECT_GE(Changes(), 1);
  EXPECT_EQ(edit.SendMessage(EM_GETMODIFY), 0);
  edit.SetSelection(4, 4);
  edit.ReplaceSel("!");
  EXPECT_EQ(edit.SendMessage(EM_GETMODIFY), 1);
  EXPECT_EQ(Changes(), 1);
  edit.SendMessage(EM_SETMODIFY, 0);
  EXPECT_FALSE(edit.IsModified());
  edit.SetSelection(0, 2);
  edit.SetCharFormat(Effects(CFE_ITALIC)); // a format change modifies the text too
  EXPECT_TRUE(edit.IsModified());
  edit.SetModified(false);
  Changes();
  edit.SetSelection(0, 0);
  EXPECT_EQ(Changes(), 0); // moving the selection is no change
  EXPECT_FALSE(edit.IsModified());
  // Typing sets the flag and notifies.
  edit.SetFocus();
  SendKeyInput('X', true, &edit);
  SendKeyInput('X', false, &edit);
  Pump();
  EXPECT_TRUE(edit.IsModified());
  // The key without Shift gives a small x, inserted at 0 where the selection was left. The text
  // now has 6 characters, so the limit of 6 below is already reached and the next key adds
  // nothing.
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "xText!");
  EXPECT_GE(Changes(), 1);
  // Typing keeps to the limit.
  edit.LimitText(6);
  SendKeyInput('Y', true, &edit);
  SendKeyInput('Y', false, &edit);
  Pump();
  EXPECT_EQ(edit.StreamOut(SF_TEXT), "xText!");
  // Text mode changes only while empty.
  EXPECT_FALSE(edit.SetTextMode(TM_PLAINTEXT));
  edit.StreamIn("", SF_TEXT);
  EXPECT_TRUE(edit.SetTextMode(TM_PLAINTEXT));
  EXPECT_EQ(edit.SendMessage(EM_GETTEXTMODE), static_cast<LResult>(TM_PLAINTEXT));
}

TEST_F(RichEditTest, PaginatesALongTextOntoPages) {
  std::string text;
  for (int i = 0; i < 60; ++i)
    text += "Zeile " + std::to_string(i) + " mit etwas Text\n";
  edit.StreamIn(text, SF_TEXT);
  edit.SetSelection(0, 5);
  edit.SetCharFormat(Effects(CFE_BOLD));
  MemoryDC dc({400, 600});
  const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
  ASSERT_GT(dpi, 0);
  // Pages of 3.5 by 5 inches, a quarter inch from the corner.
  FormatRange range{&dc, {360, 360, 360 + 5040, 360 + 7200}, 0, -1};
  // With false the page is measured without drawing; the answer is the position of the first
  // character that no longer fits, which is where the next page starts.
  const int second = edit.FormatRange(range, false);
  EXPECT_GT(second, 0);
  EXPECT_LT(second, edit.GetTextLength());
  EXPECT_EQ(edit.FormatRange(range, true), second); // drawing answers the same
  range.first = second;
  const int end = edit.SendMessage(EM_FORMATRANGE, 1, reinterpret_cast<LParam>(&range));
  EXPECT_EQ(end, edit.GetTextLength()); // the rest fits the second page

  // The first page drew dark text inside the page rectangle only.
  MemoryDC page({400, 600});
  range.dc = &page;
  range.first = 0;
  edit.FormatRange(range, true);
  // Converts the page rectangle from twips, 1440 to the inch, to pixels: at 96 dpi it runs from 24
  // up to but not including 360 across, and from 24 to 504 down.
  const auto inside = [&](int x, int y) {
    return x >= 360 * dpi / 1440 && x < (360 + 5040) * dpi / 1440 && y >= 360 * dpi / 1440 &&
           y < (360 + 7200) * dpi / 1440;
  };
  int dark = 0, outside = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 400; ++x)
      if (page.GetPixel({x, y}) != 0xFFFFFF) {
        ++dark;
        outside += !inside(x, y);
      }
  // Rules out a blank page, for which the check on outside would pass without proving anything.
  EXPECT_GT(dark, 500);
  EXPECT_EQ(outside, 0);
}

} // namespace
} // namespace platform
