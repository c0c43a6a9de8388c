/*
 * Checks the number codes the curve dialog stores, first through the plain conversion functions
 * and then through scripted runs of the dialog. A Plot holds the prompts, the owner window and the
 * diagram; Add puts curves into the diagram, and Run opens the dialog on one curve index and page
 * code and plays a script. Tests keep references to the curves and look at them after the run. Two
 * further traces tell whether a store took place: the change codes the owner received and the undo
 * snapshot of the diagram.
 */
#include "plot/props/curve_dialog.h"

#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "platform/controls/button.h"
#include "platform/controls/list_box.h"
#include "platform/controls/tab_control.h"
#include "plot/draw/diag_window.h"
#include "plot/props/contour_dialog.h"
#include "plot/props/curve_dialog_codes.h"
#include "plot/props/prop_dialog.h"
#include "plot/props/res/curve_resources.h"
#include "plot/props/support/modal_answer.h"
#include "plot/props/support/notice_owner.h"
#include "plot/props/support/test_curves.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Type;

// ---- the encodings ----

TEST(CurveDialogCodes, SymbolCharacter) {
  // A single character stands for its code, with or without quotes, but a bare number is read as a
  // code and must be at least 32. So "65" is 65, "31" is refused, and a digit needs quotes to be
  // meant as a character: "7" in quotes is 55, without them -1. The umlaut gives 228, one code,
  // although it takes two bytes in UTF-8.
  struct Case {
    const char *text;
    int code;
  } cases[] = {{"A", 65},      {"\"A\"", 65}, {"65", 65}, {"31", -1}, {"AB", -1},    {"", -1},
               {"\"AB\"", -1}, {"\"\"", -1},  {"32", 32}, {"ä", 228}, {"\"7\"", 55}, {"7", -1}};
  for (const Case &c : cases)
    EXPECT_EQ(SymbolCharacterCode(c.text), c.code) << c.text;
}

// The sign says whether symbols are drawn, and the size of the number is kept when they are not.
// In these cases an open shape is its button + 4 and a filled one its button + 14: 9 is button 5
// open, 20 is button 6 filled. Codes from 32 up are characters. 27 fits no shape and falls back to
// the circle, and 0 comes back as -4, so for these two the way there and back changes the number.
TEST(CurveDialogCodes, SymbolChoiceAndCode) {
  struct Case {
    int16_t stored;
    bool drawn;
    int button;
    bool filled;
    int16_t back; // stored again without a change
  } cases[] = {
      {4, true, 0, false, 4},
      {-9, false, 5, false, -9},
      {14, true, 0, true, 14},
      {-20, false, 6, true, -20},
      {24, true, 10, false, 24},
      {27, true, 0, false, 4},
      {65, true, kSymbolCharButton, false, 65},
      {-65, false, kSymbolCharButton, false, -65},
      {0, false, 0, false, -4},
  };
  for (const Case &c : cases) {
    const SymbolChoice s = SymbolChoiceOf(c.stored);
    EXPECT_EQ(s.drawn, c.drawn) << c.stored;
    EXPECT_EQ(s.button, c.button) << c.stored;
    EXPECT_EQ(s.filled, c.filled) << c.stored;
    EXPECT_EQ(SymbolCodeOf(s), c.back) << c.stored;
  }
  SymbolChoice zero;
  zero.drawn = true;
  zero.button = -1; // no shape
  EXPECT_EQ(SymbolCodeOf(zero), 4) << "0 with symbols drawn is the circle";
  // 8 + 14 = 22: crosses have a single code, in the upper row of numbers, whether or not filled is
  // set.
  SymbolChoice cross{true, 8, true, 0};
  EXPECT_EQ(SymbolCodeOf(cross), 22) << "crosses are not filled";
}

using plottest::GridCurve;
using plottest::LineCurve;

TEST(CurveDialogCodes, Situation) {
  Diagram flat(Diag2D), deep(Diag3D);
  auto grid = GridCurve(3), line = LineCurve(2);
  Curve empty;
  empty.kind = 0;
  Curve cloud;
  cloud.kind = 3;
  struct Case {
    const Curve *curve;
    const Diagram *diagram;
    uint32_t bits;
  } cases[] = {
      {nullptr, &flat, 7},    {&empty, &flat, 0},       {&empty, nullptr, 0},
      {&empty, &deep, 6},     {&cloud, &flat, 2},       {&cloud, &deep, 2},
      {grid.get(), &flat, 3}, {grid.get(), nullptr, 3}, {grid.get(), &deep, 6},
      {line.get(), &flat, 0}, {line.get(), &deep, 1},
  };
  // The grid rows below say something only if the helper really built a grid.
  ASSERT_TRUE(grid->IsGrid());
  for (const Case &c : cases)
    EXPECT_EQ(CurveSituation(c.curve, c.diagram), c.bits)
        << (c.curve ? c.curve->kind : -1) << " in " << (c.diagram ? c.diagram->type : 0);
}

// Curve i of n lies at i / (n - 1) times 0.99999999999, so the middle one of three is at
// 0.499999999995 and the last stays just below 1.
TEST(CurveDialogCodes, SpreadOfThreeCurves) {
  EXPECT_EQ(SpreadCutPosition(0, 3), 0);
  EXPECT_EQ(SpreadCutPosition(1, 3), 0.499999999995);
  EXPECT_EQ(SpreadCutPosition(2, 3), 0.99999999999);
}

// ---- the dialog ----

using Owner = plottest::NoticeOwner;

// Members are destroyed in reverse order, so the diagram goes before the owner window it points
// to; keep owner declared ahead of diagram.
struct Plot {
  explicit Plot(int type = Diag2D) : diagram(new Diagram(type)) {
    diagram->window = &owner;
    diagram->EnableUndo(true);
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(owner.Create());
  }
  // The diagram takes over the curve, so the reference is good for as long as the diagram keeps
  // it.
  Curve &Add(std::unique_ptr<Curve> c) {
    Curve *raw = c.release();
    diagram->InsertCurve(raw, 1, false);
    return *raw;
  }
  int Run(int curve, int pageCode, const std::function<void(KurvenDialog &)> &script) {
    uitest::Scripted<KurvenDialog> d(&owner, diagram.get(), curve, pageCode, "Kurvendarstellung");
    return d.Run(script);
  }
  uitest::Prompts prompts;
  Owner owner;
  std::unique_ptr<Diagram> diagram;
};

bool Checked(HDialog &d, int id) {
  auto *b = dynamic_cast<Button *>(d.GetControl(id));
  return b && b->GetCheck() == BST_CHECKED;
}
// Selects the tab as a user would, so the page being left can refuse; callers that expect this
// look at CurrentPage afterwards.
void ToPage(CurveDialog &d, int page) {
  dynamic_cast<TabControl *>(d.GetControl(kCurveTabId))->UserSelect(page);
  uitest::Pump();
}

// A pattern or density of 0 is shown as a usable default (1111 and 30) with the switch beside it
// off. On Ok the pattern is stored as -1111, the minus sign meaning off with the digits kept. A
// typed density of 0 becomes 1, because 0 would read as no curve line again. The slope is stored
// in hundredths, 45 as 4500.
TEST(CurveDialog, PatternAndDensityByTheirSigns) {
  Plot p;
  Curve &c = p.Add(LineCurve(2));
  c.pattern = 0;
  c.density = 0;
  std::string pattern, density;
  bool patternOn = true, noLine = false;
  p.Run(0, 0, [&](KurvenDialog &d) {
    pattern = GetDlgItemText(d, kCurvePatternId);
    density = GetDlgItemText(d, kCurveDensityId);
    patternOn = Checked(d, kCurvePatternOnId);
    noLine = Checked(d, kCurveLineTypeGroupId + 1);
    Click(d, kCurveLineTypeGroupId + 2); // line drawn up to a slope
    Type(d, kCurveDensityId, "0");
    Type(d, kCurveSlopeId, "45");
    Click(d, IDOK);
  });
  EXPECT_EQ(pattern, "1111");
  EXPECT_EQ(density, "30");
  EXPECT_FALSE(patternOn);
  EXPECT_TRUE(noLine) << "density 0: no curve line";
  EXPECT_EQ(c.pattern, -1111) << "stays off without the pattern box";
  EXPECT_EQ(c.density, 1) << "a density of 0 is stored as 1";
  EXPECT_EQ(c.steepestSlope, 4500);
  EXPECT_EQ(p.owner.codes, (std::vector<int>{ChangeCurve}));
  std::unique_ptr<Diagram> snapshot(p.diagram->DetachUndoSnapshot());
  ASSERT_NE(snapshot, nullptr);
}

// Runs the same codes through the dialog: the button at index 3 with filling gives 3 + 14 = 17,
// and A, A in quotes and 65 all end as 65.
TEST(CurveDialog, SymbolCodes) {
  struct Case {
    int16_t stored;
    int button; // -1: keep
    const char *character;
    bool fill;
    int16_t expected;
  } cases[] = {
      {0, -1, nullptr, false, 4}, // drawn with code 0: the circle
      {5, 3, nullptr, true, 17},  // filled square
      {5, kSymbolCharButton, "A", false, 65},
      {5, kSymbolCharButton, "\"A\"", false, 65},
      {5, kSymbolCharButton, "65", false, 65},
  };
  for (const Case &k : cases) {
    Plot p;
    Curve &c = p.Add(LineCurve(2));
    c.symbol = k.stored;
    p.Run(0, CurvePageSymbols, [&](KurvenDialog &d) {
      EXPECT_EQ(d.CurrentPage(), 1);
      // Tick the box only if it is clear, since a click on a set box would switch the symbols off.
      if (!Checked(d, kCurveSymbolsDrawnId))
        Click(d, kCurveSymbolsDrawnId);
      if (k.button >= 0) {
        // The shape buttons start at the group id + 1, hence the 1 added to the index.
        Click(d, kCurveSymbolGroupId + 1 + k.button);
        uitest::Pump();
      }
      if (k.character)
        SetDlgItemText(d, kCurveSymbolCharId, k.character);
      if (k.fill)
        Click(d, kCurveSymbolFillId);
      Click(d, IDOK);
    });
    EXPECT_EQ(c.symbol, k.expected) << k.stored << " " << (k.character ? k.character : "");
  }
}

// Leaving a page checks its input: 31 is below the lowest character code and AB is two characters,
// so the dialog shows the message and stays on page 1. Cancel then closes it without a second
// message and the symbol stays 4.
TEST(CurveDialog, BadSymbolCharacterKeepsThePage) {
  for (const char *text : {"31", "AB"}) {
    Plot p;
    Curve &c = p.Add(LineCurve(2));
    c.symbol = 4;
    p.prompts.AnswerMessageBox(IDOK, kSymbolCharMessage);
    int page = -1;
    const int code = p.Run(0, CurvePageSymbols, [&](KurvenDialog &d) {
      Click(d, kCurveSymbolGroupId + 12);
      uitest::Pump();
      SetDlgItemText(d, kCurveSymbolCharId, text);
      ToPage(d, 0);
      page = d.CurrentPage();
      Click(d, IDCANCEL);
    });
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(page, 1) << text;
    EXPECT_EQ(c.symbol, 4);
    EXPECT_EQ(p.prompts.Records().size(), 1u);
  }
}

// Two edits are changed and Apply raises one message. The symbol size must still be 100, with no
// notice to the owner and no snapshot, so the check of the input has to be finished before the
// first field is written.
TEST(CurveDialog, RejectedEditStoresNothing) {
  Plot p;
  Curve &c = p.Add(LineCurve(2));
  p.prompts.AnswerMessageBox(IDOK);
  p.Run(0, CurvePageSymbols, [&](KurvenDialog &d) {
    Type(d, kCurveSymbolSizeId, "20");
    Type(d, kCurveBarWidthId, "2");
    Click(d, kCmdApply);
    EXPECT_TRUE(d.Exists());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(c.symbolSize, 100);
  EXPECT_EQ(p.prompts.Records().size(), 1u);
  EXPECT_TRUE(p.owner.codes.empty());
  EXPECT_EQ(p.diagram->DetachUndoSnapshot(), nullptr);
}

// An angle from the curve keeps its minus sign, while a plain one is brought to 270 (-90 + 360).
// Pressing Ok with the label settings untouched creates no label record at all.
TEST(CurveDialog, DataLabels) {
  struct Case {
    const char *angle;
    bool fromCurve;
    bool on;
    int16_t expected;
  } cases[] = {{"-90", false, true, 270}, {"-90", true, true, -90}, {nullptr, false, false, 0}};
  for (const Case &k : cases) {
    Plot p;
    Curve &c = p.Add(LineCurve(2));
    p.Run(0, 0, [&](KurvenDialog &d) {
      ToPage(d, 2);
      if (k.on)
        Click(d, kCurveLabelIntervalId + 1);
      if (k.angle)
        Type(d, kCurveLabelAngleId, k.angle);
      if (k.fromCurve)
        Click(d, kCurveAngleFromCurveId);
      Click(d, IDOK);
    });
    if (!k.on) {
      EXPECT_EQ(c.GetDataLabels(), nullptr) << "the defaults leave no record";
      // There is no record to look at here, and the checks below would dereference null.
      continue;
    }
    ASSERT_NE(c.GetDataLabels(), nullptr);
    EXPECT_EQ(c.GetDataLabels()->angle, k.expected);
    EXPECT_GT(c.GetDataLabels()->interval, 0);
  }
}

// A 2-D curve has no Z source, so a format with z is refused and one with y accepted. The refused
// Apply leaves the dialog open for the second format.
TEST(CurveDialog, LabelFormatLettersOfA2DCurve) {
  Plot p;
  Curve &c = p.Add(LineCurve(2));
  p.prompts.AnswerMessageBox(IDOK, "Die Z-Achse kann hier nicht als Quelle verwendet werden!");
  p.Run(0, 0, [&](KurvenDialog &d) {
    ToPage(d, 2);
    Click(d, kCurveLabelIntervalId + 1);
    SetDlgItemText(d, kCurveLabelFormatId, "%z.2f");
    Click(d, kCmdApply);
    SetDlgItemText(d, kCurveLabelFormatId, "%y.2f");
    Click(d, IDOK);
  });
  ASSERT_NE(c.GetDataLabels(), nullptr);
  EXPECT_STREQ(c.GetDataLabels()->format, "%y.2f");
}

// With an extra data array as colour source, lines and areas cannot be coded. Symbols and bars are
// switched on beforehand so that both of these targets apply to the curve. Source 9 has to survive
// Ok, although the button at offset 8 stands for more than one array.
TEST(CurveDialog, ExtraDataSourceOffersOnlySymbolsAndBars) {
  Plot p;
  Curve &c = p.Add(LineCurve(2));
  c.colorSource = 9;
  c.symbol = 4;
  c.barsDrawn = 1;
  bool extra = false, lines = true, areas = true, symbols = false, bars = false;
  p.Run(0, CurvePageColourCoding, [&](KurvenDialog &d) {
    EXPECT_EQ(d.CurrentPage(), 3);
    extra = Checked(d, kCurveSourceGroupId + 8);
    lines = d.GetControl(kCurveTargetFirstId)->IsEnabled();
    areas = d.GetControl(kCurveTargetFirstId + 1)->IsEnabled();
    symbols = d.GetControl(kCurveTargetFirstId + 2)->IsEnabled();
    bars = d.GetControl(kCurveTargetFirstId + 3)->IsEnabled();
    Click(d, kCurveTargetFirstId + 2);
    Click(d, IDOK);
  });
  EXPECT_TRUE(extra);
  EXPECT_FALSE(lines);
  EXPECT_FALSE(areas);
  EXPECT_TRUE(symbols);
  EXPECT_TRUE(bars);
  EXPECT_EQ(c.colorSource, 9);
  EXPECT_EQ(c.CodingTargets(), CodeSymbols);
}

// The two low bits are one number and not a flag per box: 0 is neither, 1 areas, 2 both and 3
// lines alone. Testing one bit would therefore mistake lines alone for areas.
TEST(CurveDialog, LineAndAreaCodingOfAGridSurface) {
  struct Case {
    bool lines, areas;
    uint16_t stored; // the low two bits of the record
  } cases[] = {{false, false, 0}, {true, false, 3}, {false, true, 1}, {true, true, 2}};
  for (const Case &k : cases) {
    Plot p(Diag3D);
    Curve &g = p.Add(GridCurve(3));
    g.lineMode3D = 3;
    // Cleared so that the boxes start empty and the clicks below set them.
    g.codingTargets = 0;
    bool offered = false;
    p.Run(0, CurvePageColourCoding, [&](KurvenDialog &d) {
      offered = d.GetControl(kCurveTargetFirstId)->IsEnabled() &&
                d.GetControl(kCurveTargetFirstId + 1)->IsEnabled();
      if (k.lines)
        Click(d, kCurveTargetFirstId);
      if (k.areas)
        Click(d, kCurveTargetFirstId + 1);
      Click(d, IDOK);
    });
    EXPECT_TRUE(offered);
    EXPECT_EQ(g.codingTargets & 3, k.stored) << k.lines << k.areas;
  }
}

// Extra arrays are stored from 7 on, 7 being array 0. Source 20 is beyond the channels and is
// shown as array 0; Cancel leaves the 20 in the curve, and Ok replaces it by 7.
TEST(CurveDialog, ExtraArrayBeyondTheChannelsIsTakenAsTheFirst) {
  Plot p;
  Curve &c = p.Add(LineCurve(2));
  c.colorSource = 20;
  int array = -1;
  p.Run(0, 0, [&](KurvenDialog &d) {
    array = d.ExtraArray();
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(array, 0);
  EXPECT_EQ(c.colorSource, 20) << "kept until the user stores";
  p.Run(0, 0, [&](KurvenDialog &d) { Click(d, IDOK); });
  EXPECT_EQ(c.colorSource, 7);
}

// The button writes to the three curves at once and sends its notice at once, so the Cancel that
// follows does not take the positions back. Relative positions are marked by a section mode of -2.
TEST(CurveDialog, SpreadsTwoDimensionalCurvesOverTheDepth) {
  Plot p(Diag3D);
  Curve &a = p.Add(LineCurve(3));
  Curve &b = p.Add(LineCurve(3));
  Curve &c = p.Add(LineCurve(3));
  std::string caption, shown;
  bool relative = false;
  p.Run(1, 0, [&](KurvenDialog &d) {
    ToPage(d, 5);
    caption = GetDlgItemText(d, kCurveCutsAllId);
    Click(d, kCurveCutsAllId);
    shown = GetDlgItemText(d, kCurveCutPosId);
    relative = Checked(d, kCurveCutGroupId + 2);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(caption, "2D-Kurven gleichmäßig verteilen");
  EXPECT_TRUE(relative);
  for (Curve *k : {&a, &b, &c})
    EXPECT_EQ(k->sectionMode, -2);
  EXPECT_EQ(a.sectionPos, 0);
  EXPECT_EQ(b.sectionPos, 0.499999999995);
  EXPECT_EQ(c.sectionPos, 0.99999999999);
  EXPECT_EQ(p.owner.codes, (std::vector<int>{ChangeCurve}));
}

// The section mode is the index itself when it is not negative; -1 and -2 are modes of their own.
// The surface has 4 Y values, so 4 is refused and 2 is stored as mode 2. The button for the other
// surfaces hands the 2 to h, which is never shown in the dialog.
TEST(CurveDialog, CutsOfASurfaceInA2DDiagram) {
  Plot p;
  Curve &g = p.Add(GridCurve(2));
  Curve &h = p.Add(GridCurve(2));
  g.sectionMode = -1;
  std::string caption;
  bool indexEnabled = false;
  p.prompts.AnswerMessageBox(IDOK);
  p.Run(0, 0, [&](KurvenDialog &d) {
    ToPage(d, 5);
    caption = GetDlgItemText(d, kCurveCutGroupId);
    indexEnabled = d.GetControl(kCurveCutGroupId + 3)->IsEnabled();
    // The index button comes first, so that the number typed next is taken as an index and not as
    // a position.
    Click(d, kCurveCutGroupId + 3);
    uitest::Pump();
    Type(d, kCurveCutPosId, "4"); // 4 Y values: 0 to 3
    Click(d, kCmdApply);
    Type(d, kCurveCutPosId, "2");
    Click(d, kCurveCutsAllId);
    Click(d, IDOK);
  });
  EXPECT_EQ(caption, "Schnittposition");
  EXPECT_TRUE(indexEnabled);
  EXPECT_EQ(p.prompts.Records().size(), 1u) << "index 4 is out of range";
  EXPECT_EQ(g.sectionMode, 2);
  EXPECT_EQ(h.sectionMode, 2) << "taken over by the other surface";
}

// Choosing another curve in the list stores the one shown first. The 250 thus reaches curve a
// without Apply and stays after Cancel. The 0 typed for curve b is refused, so the list goes back
// to entry 1 and b keeps its 100.
TEST(CurveDialog, ListChangeStoresTheCurveShown) {
  Plot p;
  Curve &a = p.Add(LineCurve(2));
  Curve &b = p.Add(LineCurve(2));
  p.prompts.AnswerMessageBox(IDOK);
  std::string caption;
  p.Run(0, 0, [&](KurvenDialog &d) {
    Type(d, kCurveLineWidthId, "250");
    auto *list = dynamic_cast<ListBox *>(d.GetControl(kCurveListId));
    list->SetSelIndex(1);
    // Setting the selection from code sends no notification, so it is sent by hand: the
    // notification code in the high word, the control id in the low word.
    d.SendMessage(WM_COMMAND, (LBN_SELCHANGE << 16) | kCurveListId, 0);
    EXPECT_EQ(d.EditedCurve(), &b);
    caption = d.GetCaption();
    Type(d, kCurveLineWidthId, "0");
    list->SetSelIndex(0);
    d.SendMessage(WM_COMMAND, (LBN_SELCHANGE << 16) | kCurveListId, 0);
    EXPECT_EQ(d.EditedCurve(), &b) << "a rejected store keeps the curve";
    EXPECT_EQ(list->GetSelIndex(), 1);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(a.lineWidth, 250);
  EXPECT_EQ(b.lineWidth, 100);
  EXPECT_EQ(caption, "Kurvendarstellung - 2. Kurve");
}

// Curve index 0 does not exist here. The dialog opens all the same, and Apply and Ok must cope
// with a null curve without a notice or a snapshot.
TEST(CurveDialog, WithoutCurvesNothingIsStored) {
  Plot p;
  const int code = p.Run(0, 0, [&](KurvenDialog &d) {
    EXPECT_EQ(d.EditedCurve(), nullptr);
    Click(d, kCmdApply);
    Click(d, IDOK);
  });
  EXPECT_EQ(code, IDOK);
  EXPECT_TRUE(p.owner.codes.empty());
  EXPECT_EQ(p.diagram->DetachUndoSnapshot(), nullptr);
}

// A shortcut passes through the same check as a click on the tab: with a symbol size of 0 the
// dialog stays on page 1, with 50 it moves on. The offset is not the page number, since + 4 leads
// to page 5.
TEST(CurveDialog, PageShortcutsAskTheCurrentPage) {
  Plot p;
  p.Add(LineCurve(2));
  p.prompts.AnswerMessageBox(IDOK);
  std::vector<int> pages;
  p.Run(0, 0, [&](KurvenDialog &d) {
    auto *tabs = dynamic_cast<TabControl *>(d.GetControl(kCurveTabId));
    ASSERT_NE(tabs, nullptr);
    d.SendMessage(WM_COMMAND, kFirstMnemonicId + 1, 0); // "&Symbol, Balken"
    pages.push_back(d.CurrentPage());
    Type(d, kCurveSymbolSizeId, "0");
    d.SendMessage(WM_COMMAND, kFirstMnemonicId + 4, 0); // "S&chnitte": refused
    pages.push_back(d.CurrentPage());
    Type(d, kCurveSymbolSizeId, "50");
    d.SendMessage(WM_COMMAND, kFirstMnemonicId + 4, 0);
    pages.push_back(d.CurrentPage());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(pages, (std::vector<int>{1, 1, 5}));
}

// Given a curve alone, the dialog writes straight to it. The curve list is disabled and the
// interpolation density, a setting of the diagram, is hidden.
TEST(CurveDialog, WithoutDiagramTheDiagramSettingsAreHidden) {
  uitest::Prompts prompts;
  Curve c(2);
  c.lineWidth = 100;
  bool listEnabled = true, densityShown = true;
  uitest::Scripted<CurveDialog> d(nullptr, &c, "Fitkurve", 0, 0, nullptr, 0);
  d.Run([&](CurveDialog &dialog) {
    listEnabled = dialog.GetControl(kCurveListId)->IsEnabled();
    densityShown = dialog.GetControl(kCurveInterpDensityId)->IsVisibleItself();
    Type(dialog, kCurveLineWidthId, "300");
    Click(dialog, IDOK);
  });
  EXPECT_FALSE(listEnabled);
  EXPECT_FALSE(densityShown);
  EXPECT_EQ(c.lineWidth, 300);
}

// The page code alone brings up the contour dialog on top of the curve dialog. The inner Apply and
// Ok give the surface its record, and Cancel in the outer dialog does not remove it.
TEST(CurveDialog, ContourButtonGivesTheSurfaceItsRecord) {
  Plot p(Diag3D);
  Curve &g = p.Add(GridCurve(3));
  ASSERT_EQ(g.contour, nullptr);
  plottest::ModalAnswer<ContourDialog> *answer = nullptr;
  p.Run(0, CurvePageContours, [&](KurvenDialog &d) {
    // Set up before messages are pumped, so that it is waiting when the inner dialog appears. It
    // is kept on the heap because its result is read after the script has ended.
    answer = new plottest::ModalAnswer<ContourDialog>(d, [](ContourDialog &c) {
      Click(c, kCmdApply + 0); // stores the defaults
      Click(c, IDOK);
    });
    uitest::PumpUntil([&] { return answer->Answered(); }, 5000);
    Click(d, IDCANCEL);
  });
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->Answered());
  ASSERT_NE(g.contour, nullptr);
  EXPECT_EQ(g.contour->planes, DefaultContourSettings().planes);
  // The levels cover the surface's Z range (0 to 1) in round steps.
  EXPECT_NEAR(g.contour->levels[0], 0.1, 1e-12);
  // Steps of 0.1 from 0.1 on, so entry 8 is 0.1 + 8 x 0.1 = 0.9.
  EXPECT_NEAR(g.contour->levels[8], 0.9, 1e-12);
  delete answer;
}

// Levels from the range of a dimension's data: round steps strictly above the minimum, 1-2-5 per
// decade on a logarithmic axis (non-positive values left out), none without data.
TEST(CurveDialogCodes, ContourLevelsOfTheDataRange) {
  // Builds a 2-D curve with x counting up from 0 in steps of 1 and the given values as y. There is
  // no Z array, which the last checks rely on.
  const auto line = [](std::initializer_list<double> ys) {
    auto *x = new Arry(ArrDouble, static_cast<uint32_t>(ys.size()));
    auto *y = new Arry(ArrDouble, static_cast<uint32_t>(ys.size()));
    x->FillLinear(0, 1);
    auto *v = reinterpret_cast<double *>(y->FirstElementPtr());
    for (double d : ys)
      *v++ = d;
    return std::make_unique<Curve>(Diag2D, x, y, nullptr, true);
  };
  struct Case {
    std::initializer_list<double> ys;
    uint32_t log;
    // Entries 0, 1 and 4 of the result. For -10 to 20 the levels run -5, 0, 5, 10, 15; for the
    // logarithmic case the lowest positive value is 0.03 and they run 0.05, 0.1, 0.2, 0.5, 1.
    double first, second, fifth;
  };
  const Case cases[] = {
      {{-10, 20}, 0, -5, 0, 15},       // range 30: steps of 5
      {{3, 3}, 0, 3.5, 4, 5.5},        // one value: the step of a range of its size
      {{0, 0.03, 400}, 2, 0.05, 0.1, 1}, // log: the 0 is left out
  };
  for (const Case &c : cases) {
    const auto curve = line(c.ys);
    double levels[ContourSettings::kLevels] = {};
    ASSERT_TRUE(curve->ComputeContourLevels(1, levels, ContourSettings::kLevels, c.log));
    EXPECT_NEAR(levels[0], c.first, 1e-12);
    EXPECT_NEAR(levels[1], c.second, 1e-12);
    EXPECT_NEAR(levels[4], c.fifth, 1e-12);
  }
  double levels[2] = {};
  EXPECT_FALSE(line({1, 2})->ComputeContourLevels(2, levels, 2, 0)); // no Z data
  EXPECT_FALSE(line({-1, 0})->ComputeContourLevels(1, levels, 2, 2)); // nothing positive
}

// Two stores, 200 on Apply and 300 on Ok, reach the owner as two notices but the undo list as one
// entry. Undo therefore goes straight back to 100 and skips the 200.
TEST(CurveDialog, StoresOfOneRunAreOneUndoStepOfThePlot) {
  uitest::Prompts prompts;
  DiagramList::SetMaxUndoLevels(10);
  Owner owner;
  ASSERT_TRUE(owner.Create());
  DiagramList list, undo;
  auto *diagram = new Diagram(Diag2D);
  diagram->window = &owner;
  list.Insert(diagram, "", -1);
  list.SetCurrent(0);
  diagram->InsertCurve(LineCurve(2).release(), 1, false);
  // Must precede the dialog: the state before the first store is the one that undo has to bring
  // back.
  BeginDialogChange(list);
  uitest::Scripted<KurvenDialog> d(&owner, diagram, 0, 0, "Kurvendarstellung");
  d.Run([](KurvenDialog &k) {
    Type(k, kCurveLineWidthId, "200");
    Click(k, kCmdApply);
    Type(k, kCurveLineWidthId, "300");
    Click(k, IDOK);
  });
  list.PushAllChanges(undo);
  // Read through the list and not through the diagram pointer, so the check does not depend on
  // undo keeping the same object.
  EXPECT_EQ(list.GetAt(0)->GetCurve(0)->lineWidth, 300);
  ASSERT_EQ(undo.Count(), 1);
  ASSERT_TRUE(list.UndoRedo(0, false, undo));
  EXPECT_EQ(list.GetAt(0)->GetCurve(0)->lineWidth, 100);
  EXPECT_EQ(owner.codes, (std::vector<int>{ChangeCurve, ChangeCurve}));
}

// What the dialog stores survives a plot file: the block written, read back and written again
// gives the same bytes.
TEST(CurveDialog, StoredBlockSurvivesWriteAndRead) {
  Plot p;
  Curve &c = p.Add(LineCurve(2));
  p.Run(0, CurvePageSymbols, [&](KurvenDialog &d) {
    Click(d, kCurveSymbolsDrawnId);
    // Offset 4 is the button at index 3; with filling it is stored as 3 + 14 = 17.
    Click(d, kCurveSymbolGroupId + 4);
    Click(d, kCurveSymbolFillId);
    Click(d, kCurveBarsId);
    Type(d, kCurveBarWidthId, "0.25");
    ToPage(d, 3);
    Click(d, kCurveRefShownId);
    Type(d, kCurveRefFieldsId, "12");
    Click(d, IDOK);
  });
  // Both buffers start as zeros, so bytes that WriteBlock leaves alone cannot make them differ.
  std::vector<unsigned char> first(Curve::kBlockSize), second(Curve::kBlockSize);
  c.WriteBlock(first.data());
  Curve back(2);
  back.ReadBlock(first.data());
  back.WriteBlock(second.data());
  // Comparing the bytes covers fields that have no check of their own; the checks below make sure
  // that the dialog's values, and not just defaults, went through the block.
  EXPECT_EQ(first, second);
  EXPECT_EQ(back.symbol, 17);
  EXPECT_EQ(back.barWidth, 0.25);
  EXPECT_EQ(back.refFields, c.refFields);
}

} // namespace
