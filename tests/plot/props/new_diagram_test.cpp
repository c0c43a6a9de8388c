/*
 * Checks how a new diagram gets its contents: from built-in defaults, from a settings profile,
 * from a diagram in a plot file, or from the arrays of a data set. The first tests build diagrams
 * by type and form and compare axes, links and geometry, with and without a settings key.
 * WritePlotFile then makes files whose diagrams can be told apart by position and curve count, and
 * the template tests load from them directly or through the dialog. The last tests add data set
 * curves and choose date label formats by the axis span.
 */
#include "plot/props/new_diagram.h"

#include "base/array/dset_views.h"
#include "base/datafile/curve_data.h"
#include "base/datafile/xdf_file.h"
#include "base/text/date_functions.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "diagram/palette/color_palette.h"
#include "platform/controls/button.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/props/support/modal_answer.h"
#include "plot/settings/plot_profile.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/files/fname.h"
#include "ui/settings/settings_key.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using drawtest::ConfigDir;

// The factory returns a raw pointer that the caller owns, so it is wrapped at once. A null key
// means built-in defaults only.
std::unique_ptr<Diagram> Make(int type, int form, SettingsKey *key) {
  return std::unique_ptr<Diagram>(NewDiagramFromProfile(type, form, key));
}

// The axis ids present, in id order.
std::vector<int> AxisIds(const Diagram &d) {
  std::vector<int> ids;
  // Each axis group takes three ids in the order X, Y, Z: 0 to 2 are X1, Y1 and Z1, and 3 to 5 are
  // X2, Y2 and Z2. Ids without an axis are skipped, so a 2-D diagram with two groups gives 0, 1,
  // 3, 4.
  for (int id = 0; id < 3 * d.GroupCount(); ++id)
    if (d.GetAxisById(id))
      ids.push_back(id);
  return ids;
}

TEST(NewDiagram, TwoDimensionalFormsAndLinks) {
  auto simple = Make(Diag2D, NewDiagramSimple, nullptr);
  EXPECT_EQ(AxisIds(*simple), (std::vector<int>{0, 1}));
  EXPECT_EQ(simple->GetAxisById(0)->grid0, 0);

  auto standard = Make(Diag2D, NewDiagramStandard, nullptr);
  EXPECT_EQ(AxisIds(*standard), (std::vector<int>{0, 1, 3, 4}));
  // A link holds the id of the axis followed plus one, with 0 for none. So 1 means axis id 0, and
  // further down 3 on Z2 means id 2.
  EXPECT_EQ(standard->GetAxisById(3)->link, 1) << "X2 follows X1";
  EXPECT_EQ(standard->GetAxisById(4)->link, 0) << "Y2 keeps its own scaling";
  EXPECT_EQ(standard->GetAxisById(3)->type, AXIS_UNDIVIDED);
  EXPECT_STREQ(standard->GetAxisById(1)->name, "Y1-Achse");
}

TEST(NewDiagram, TwoDimensionalAxesFromTheProfile) {
  ConfigDir dir;
  SettingsKey key(platform::kSettingsRoot, kDiag2DSection, true);
  // Profile numbers count the axes a 2-D diagram has, from 1 and without Z: 1 is X1, 2 is Y1, 3 is
  // X2 and 4 is Y2. Number 2 therefore sets axis id 1, while 3 and 4 happen to equal the ids.
  key.WriteIntF("Axis%d.Type", 2, 3);
  key.WriteStringF("Axis%d.Name", 2, "Spannung in Millivolt");
  key.WriteDoubleListF("Axis%d.Pos", 2, std::vector<double>{0.1}.data(), 1);
  key.WriteDoubleListF("Axis%d.Grid", 2, std::vector<double>{0.5}.data(), 1);
  key.WriteIntF("Axis%d.Type", 3, 2);
  key.WriteIntF("Axis%d.Link", 3, 0); // replaced: X axes of later groups follow X1
  // A negative type makes the reader pass over the rest of this axis's keys, so the name written
  // next must not show up. The axis itself is still created with its defaults.
  key.WriteIntF("Axis%d.Type", 4, -1);
  key.WriteStringF("Axis%d.Name", 4, "ungelesen");
  // A 2-D size needs two numbers. With only one present the whole entry is ignored, and the width
  // stays 0.75 instead of becoming 0.5.
  const double partSize[1] = {0.5};
  key.WriteDoubleList("Size", partSize, 1);
  const double position[2] = {0.2, 0.25};
  key.WriteDoubleList("Position", position, 2);

  auto d = Make(Diag2D, NewDiagramStandard, &key);
  const Axis *y1 = d->GetAxisById(1);
  EXPECT_EQ(y1->type, 3);
  EXPECT_STREQ(y1->name, "Spannung in Mil") << "names hold 15 characters";
  EXPECT_DOUBLE_EQ(y1->pos0, 0.1);
  EXPECT_DOUBLE_EQ(y1->grid0, 0.5);
  EXPECT_EQ(d->GetAxisById(3)->type, 2);
  EXPECT_EQ(d->GetAxisById(3)->link, 1);
  ASSERT_NE(d->GetAxisById(4), nullptr) << "a negative type still makes the 2-D axis";
  EXPECT_STRNE(d->GetAxisById(4)->name, "ungelesen");
  EXPECT_DOUBLE_EQ(d->x, 0.2);
  EXPECT_DOUBLE_EQ(d->y, 0.25);
  EXPECT_DOUBLE_EQ(d->width, 0.75) << "a partly readable size is ignored";

  // In the simple form the profile's grid is not used.
  auto simple = Make(Diag2D, NewDiagramSimple, &key);
  EXPECT_EQ(simple->GetAxisById(1)->grid0, 0);
  EXPECT_EQ(simple->GetAxisById(1)->type, 3);
}

TEST(NewDiagram, ThreeDimensionalForms) {
  ConfigDir dir;
  SettingsKey key(platform::kSettingsRoot, kDiag3DSection, true);
  const double position[2] = {0.3, 0.2}, size[3] = {0.5, 0.45, 0.2};
  key.WriteDoubleList("Position", position, 2);
  key.WriteDoubleList("Size", size, 3);
  key.WriteDouble("Angle", 25);
  // In 3-D the profile number is the axis id plus one, so 1 sets X1 and 4 sets X2. The standard
  // form takes only position, size and angle from the profile, while the simple form reads the
  // axis keys as well.
  key.WriteIntF("Axis%d.Type", 1, 4);
  key.WriteIntF("Axis%d.Type", 4, 2);
  key.WriteStringF("Axis%d.Name", 4, "X2 oben");

  auto standard = Make(Diag3D, NewDiagramStandard, &key);
  EXPECT_EQ(AxisIds(*standard), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(standard->GetAxisById(0)->type, AXIS_LINEAR) << "axis keys are not read";
  EXPECT_EQ(standard->GetAxisById(5)->link, 3) << "Z2 follows Z1";
  EXPECT_DOUBLE_EQ(standard->x, 0.3);
  EXPECT_DOUBLE_EQ(standard->depth, 0.2);
  EXPECT_DOUBLE_EQ(standard->angle, 25);
  EXPECT_EQ(standard->dataAreaColour, 0xE0F0E0);

  auto simple = Make(Diag3D, NewDiagramSimple, &key);
  // The simple form makes the three axes of the first group and adds X2 only because the profile
  // has a type for it. Without a key the same form stops at ids 0 to 2.
  EXPECT_EQ(AxisIds(*simple), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(simple->GetAxisById(0)->type, 4);
  EXPECT_STREQ(simple->GetAxisById(3)->name, "X2 oben");
  EXPECT_EQ(simple->GetAxisById(3)->link, 1);

  auto bare = Make(Diag3D, NewDiagramSimple, nullptr);
  EXPECT_EQ(AxisIds(*bare), (std::vector<int>{0, 1, 2}));
}

TEST(NewDiagram, TopViewHasAreaTemplateAndCentredZTicks) {
  auto d = Make(DiagTopView, NewDiagramStandard, nullptr);
  EXPECT_EQ(AxisIds(*d), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(d->GetAxisById(2)->tickOutside, 0.5);
  EXPECT_EQ(d->GetAxisById(4)->pos1, 1);
  EXPECT_EQ(d->GetAxisById(3)->link, 1);
  EXPECT_EQ(d->GetAxisById(4)->link, 2);
  ASSERT_NE(d->curveTemplate, nullptr);
  EXPECT_EQ(d->curveTemplate->lineMode3D, 0);
  // The template carries only the look of future curves, so it has no data.
  EXPECT_EQ(d->curveTemplate->data, nullptr);
  auto simple = Make(DiagTopView, NewDiagramSimple, nullptr);
  EXPECT_EQ(AxisIds(*simple), (std::vector<int>{0, 1, 2}));
}

TEST(NewDiagram, StoredDefaultsRoundTrip) {
  ConfigDir dir;
  for (int type : {Diag2D, Diag3D}) {
    auto d = Make(type, NewDiagramSimple, nullptr);
    d->SetPosition(0.11, 0.12);
    d->SetSize(0.6, 0.55, 0.33);
    d->GetAxisById(1)->SetName("Strom");
    d->GetAxisById(0)->type = AXIS_LOG_EXP;
    {
      // The key lives in its own block so that it is closed before the same section is opened
      // again for reading.
      SettingsKey key(platform::kSettingsRoot, DiagramProfileSection(type), true);
      ASSERT_TRUE(WriteDiagramDefaults(key, *d));
    }
    SettingsKey key(platform::kSettingsRoot, DiagramProfileSection(type), true);
    // The simple form is used for reading back because the 3-D standard form ignores the axis
    // keys, and the stored name and type would not return.
    auto back = Make(type, NewDiagramSimple, &key);
    EXPECT_EQ(AxisIds(*back), AxisIds(*d)) << type;
    EXPECT_STREQ(back->GetAxisById(1)->name, "Strom") << type;
    EXPECT_EQ(back->GetAxisById(0)->type, AXIS_LOG_EXP) << type;
    EXPECT_DOUBLE_EQ(back->x, 0.11) << type;
    EXPECT_DOUBLE_EQ(back->height, 0.55) << type;
  }
}

// A plot file with diagrams of 1, 2, ... curves.
std::string WritePlotFile(const std::filesystem::path &dir, int diagrams) {
  // Diagram i gets i + 1 curves and x = 0.1 + 0.01 * i. With three diagrams the positions are
  // 0.10, 0.11 and 0.12, so x alone tells a test which one was loaded.
  const std::string name = (dir / "vorlage.qgm").string();
  xdfile f;
  EXPECT_EQ(f.Create(name.c_str(), 0, "Test"), nullptr);
  for (int i = 0; i < diagrams; ++i) {
    std::unique_ptr<Diagram> d(
        NewDiagramFromProfile(Diag2D, NewDiagramSimple, static_cast<SettingsKey *>(nullptr)));
    d->SetPosition(0.1 + 0.01 * i, 0.2);
    for (int c = 0; c <= i; ++c) {
      auto *x = new Arry(ArrDouble, 3), *y = new Arry(ArrDouble, 3);
      x->FillLinear(0, 2);
      y->FillLinear(1, 3);
      d->AddCurveFromArrays(x, y, nullptr, 1, true, false);
    }
    // The file calls return null on success and an error otherwise, hence the comparison with
    // nullptr.
    EXPECT_EQ(f.WriteDiagram(*d, DiagKindPlot, "Diagramm"), nullptr);
  }
  // The file is closed before its name is handed out, because the tests open it again for reading.
  f.Close(true);
  return name;
}

TEST(NewDiagram, TemplatesFromPlotFiles) {
  ConfigDir dir;
  uitest::Prompts prompts;
  const std::string name = WritePlotFile(dir.Path(), 3);
  FName file;
  file.SetExternal(name.c_str());
  // 255 selects all parts of the diagram and the index counts from 0. Index 1 is the second
  // diagram, with x = 0.11 and two curves.
  std::unique_ptr<Diagram> d(LoadDiagramTemplate(file, "Vorlage", 255, 1));
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->x, 0.11);
  EXPECT_EQ(d->curveCount, 2);

  // Settings, axes and template only; a negative index takes the last diagram.
  file.SetExternal(name.c_str());
  // 133 leaves the curve part out, so the count is 0 although the stored diagram has three. The
  // index does not count back from the end: -2 gives the last diagram at x = 0.12, not the one
  // before it at 0.11.
  d = LoadDiagramTemplate(file, "Vorlage", 133, -2);
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->x, 0.12);
  EXPECT_EQ(d->curveCount, 0);
  EXPECT_EQ(AxisIds(*d), (std::vector<int>{0, 1}));

  prompts.AnswerMessageBox(platform::IDOK, "Die Datei enthält das gewünschte Diagramm nicht!");
  file.SetExternal(name.c_str());
  // Three diagrams have the indices 0 to 2, so 3 is just past the end. The user gets a message and
  // the caller a null pointer.
  EXPECT_FALSE(LoadDiagramTemplate(file, "Vorlage", 255, 3));

  const std::string empty = (dir.Path() / "leer.qgm").string();
  {
    // A properly created file without any diagram. It gets its own message, even for index 0.
    xdfile f;
    ASSERT_EQ(f.Create(empty.c_str(), 0, "Leer"), nullptr);
    f.Close(true);
  }
  prompts.AnswerMessageBox(platform::IDOK, "Die Datei enthält keine Diagramme!");
  file.SetExternal(empty.c_str());
  EXPECT_FALSE(LoadDiagramTemplate(file, "Vorlage", 255, 0));
}

TEST(NewDiagram, AskedTemplateComesFromTheChosenDiagram) {
  ConfigDir dir;
  uitest::Prompts prompts;
  const std::string name = WritePlotFile(dir.Path(), 3);
  platform::Window owner;
  ASSERT_TRUE(owner.Create());
  std::string preset;
  {
    // Cancelled: nothing is read.
    plottest::ModalAnswer<HDialog> answer(owner, [&](HDialog &d) {
      // AskDiagramTemplate blocks until its dialog closes, so the answer has to be set up before
      // the call. The preset fields are read here, while the dialog still exists.
      preset = platform::GetDlgItemText(d, kInputEditId) + "|" +
               platform::GetDlgItemText(d, kInputEdit2Id);
      d.SendMessage(platform::WM_COMMAND, platform::IDCANCEL, 0);
    });
    EXPECT_FALSE(AskDiagramTemplate(&owner, name.c_str(), -1));
    EXPECT_TRUE(answer.Answered());
    // The index -1 stands for the last diagram, and the fields show it to the user as 3 in a file
    // of three.
    EXPECT_NE(preset.find('3'), std::string::npos) << preset;
  }
  plottest::ModalAnswer<HDialog> answer(
      owner, [&](HDialog &d) { d.SendMessage(platform::WM_COMMAND, platform::IDOK, 0); });
  std::unique_ptr<Diagram> d(AskDiagramTemplate(&owner, name.c_str(), -1));
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->x, 0.12) << "the preset is the last diagram";
  EXPECT_EQ(d->curveCount, 0) << "templates bring no curves";
  SettingsKey key(platform::kSettingsRoot, kDiag2DSection, true);
  char folder[512];
  // A completed choice also records the file's folder in the settings of the 2-D section.
  ASSERT_TRUE(key.ReadString("RcntDir", folder, sizeof folder, nullptr));
  EXPECT_EQ(std::filesystem::path(folder), dir.Path());
}

TEST(NewDiagram, DataSetCurves) {
  struct Case {
    const char *what;
    // zRows and zCols describe Z: both set make a matrix, zRows alone a plain column. Z becomes a
    // surface only when its shape fits X and Y, as 3 by 4 does for lengths 3 and 4. A column of 7
    // beside 5 points becomes a curve of its own. X and Y of lengths 3 and 4 cannot be paired, so
    // each is drawn as a separate curve.
    int xn, yn, zRows, zCols; // 0: no array
    int type, curves, groupOfLast;
    const char *lastLegend;
  } cases[] = {
      {"curve", 5, 5, 0, 0, Diag2D, 1, 1, "Messung"},
      {"curve with a Z column of its own", 5, 5, 7, 0, Diag2D, 2, 2, "Z"},
      {"Y alone", 0, 4, 0, 0, Diag2D, 1, 1, "Y"},
      {"surface", 3, 4, 3, 4, Diag3D, 1, 1, "Messung"},
      {"X and Y of other lengths", 3, 4, 0, 0, Diag2D, 2, 1, "Y"},
  };
  for (const Case &c : cases) {
    std::unique_ptr<Diagram> d(
        NewDiagramFromProfile(c.type, NewDiagramStandard, static_cast<SettingsKey *>(nullptr)));
    d2DSet set;
    if (c.xn) {
      set.X.Create(ArrDouble, 1, std::vector<uint32_t>{uint32_t(c.xn)}.data());
      set.X.FillLinear(0, 1);
    }
    if (c.yn) {
      set.Y.Create(ArrDouble, 1, std::vector<uint32_t>{uint32_t(c.yn)}.data());
      set.Y.FillLinear(2, 3);
    }
    if (c.zRows) {
      const std::vector<uint32_t> counts =
          c.zCols ? std::vector<uint32_t>{uint32_t(c.zRows), uint32_t(c.zCols)}
                  : std::vector<uint32_t>{uint32_t(c.zRows)};
      set.Z.Create(ArrDouble, static_cast<int>(counts.size()), counts.data());
      set.Z.FillLinear(5, 9);
    } else {
      set.noZ = 1;
    }
    EXPECT_EQ(AddDataSetCurves(*d, set, nullptr, "Messung"), c.curves) << c.what;
    ASSERT_EQ(d->curveCount, c.curves) << c.what;
    const Curve *last = d->GetCurve(c.curves - 1);
    EXPECT_STREQ(last->legend, c.lastLegend) << c.what;
    // The mask has one bit per axis group: group 1 gives 1 and group 2 gives 2.
    EXPECT_EQ(last->groupMask, 1 << (c.groupOfLast - 1)) << c.what;
    // The standard form creates X2 undivided and linked to X1. A Z column in group 2 has its own
    // length, so adding it must free X2 from the link and give it a linear scale.
    if (c.groupOfLast == 2) {
      EXPECT_EQ(d->GetAxisById(3)->type, AXIS_LINEAR) << c.what;
      EXPECT_EQ(d->GetAxisById(3)->link, 0) << c.what;
      EXPECT_EQ(last->color, 4) << c.what;
    }
  }
}

// With a window, an array curve takes its window palette's colour, scaled by 0.625, as fill.
TEST(NewDiagram, DataSetArrayCurveFillFromTheWindowPalette) {
  DiagWindow win(nullptr, "Vorschau");
  std::unique_ptr<Diagram> d(
      NewDiagramFromProfile(Diag2D, NewDiagramStandard, static_cast<SettingsKey *>(nullptr)));
  // The window has to be attached before the curve is added, because the fill colour is worked out
  // from its palette at that moment.
  d->window = &win;
  d2DSet set;
  set.Y.Create(ArrDouble, 1, std::vector<uint32_t>{4}.data());
  set.Y.FillLinear(2, 3);
  set.noZ = 1;
  ASSERT_EQ(AddDataSetCurves(*d, set, nullptr, "Messung"), 1);
  const Curve *y = d->GetCurve(0);
  EXPECT_EQ(y->lowerLines, static_cast<int32_t>(ScaleColor(win.Palette().GetColor(2), 0.625)));
  // A fresh curve serves as the reference, so the check follows the default colour if that ever
  // changes.
  EXPECT_EQ(y->upperSide, Curve(Diag2D).upperSide) << "the surface colour stays";
  d->window = nullptr;
}

TEST(NewDiagram, DateLabelFormatByTheSpan) {
  // The cases are placed relative to today because the function also looks at how near the dates
  // are. A two-hour span is accepted for yesterday but refused for 1970, and 5000 days back is
  // refused as well.
  const double today = TodayNumber();
  struct Case {
    double lo, span;
    bool set;
    const char *format;
  } cases[] = {
      {today - 30, 10, true, "%[tt.MM.jj]"},
      {today - 2, 1, true, "\\/-5\\ %[tt.MM.jj hh:mm]"},
      {today - 1, 2.0 / 24, true, "%[hh:mm]"},
      {today - 1, 0.01, true, "%[hh:mm:ss]"},
      {today - 1, 20.0 / 86400, true, "%[mm:ss]"},
      {today - 1, 2.0 / 86400, true, "%[mm:ss.0]"},
      {today - 1, 0.1 / 86400, false, nullptr},
      {25569, 2.0 / 24, false, nullptr}, // 1970
      {today - 5000, 2, false, nullptr},
  };
  EXPECT_FALSE(SetDateLabelFormat(nullptr));
  for (const Case &c : cases) {
    Axis a;
    a.min = c.lo;
    a.max = c.lo + c.span;
    // The axis starts with a format text of its own. When the function refuses, the free format
    // must stay off, so only the flag is checked then and not the text.
    a.SetLabelFormat("alt");
    EXPECT_EQ(SetDateLabelFormat(&a), c.set) << c.lo << " " << c.span;
    EXPECT_EQ(a.freeFormatOn != 0, c.set) << c.lo << " " << c.span;
    if (c.set) {
      EXPECT_STREQ(a.freeFormat, c.format);
    }
  }
}

} // namespace
