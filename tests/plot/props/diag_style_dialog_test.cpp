/*
 * Plays scripted users against the dialog that makes a new diagram and checks what it leaves
 * behind: end code, type, contour flag and diagram. RunDialog lends the dialog the addresses of
 * its results, runs the script while the dialog is open and hands everything back as one Outcome.
 * The tests check those results after the dialog has closed. A ConfigDir is set up before anything
 * else in each test, ahead of stored settings, template files and dialogs.
 */
#include "plot/props/diag_style_dialog.h"

#include "base/datafile/xdf_file.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "platform/controls/button.h"
#include "platform/dc.h"
#include "plot/draw/support/draw_fixture.h"
#include "plot/props/new_diagram.h"
#include "plot/props/res/diag_style_resources.h"
#include "plot/props/support/modal_answer.h"
#include "plot/settings/plot_profile.h"
#include "ui/dialog/modal_script.h"
#include "ui/settings/settings_key.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace platform;
using drawtest::ConfigDir;
using uitest::Click;
using uitest::Scripted;

// The diagram is null when the dialog made none, as after Cancel; otherwise the Outcome owns it.
struct Outcome {
  int code = 0;
  int type = 0;
  int16_t contour = 0;
  std::unique_ptr<Diagram> diagram;
};

// The type goes both ways: it is the preselection on entry and the choice on return. Without
// withContour the dialog gets a null pointer for the flag, and contour stays 0.
Outcome RunDialog(int initialType, bool withContour,
                  std::function<void(DiagStyleDialog &)> script) {
  Outcome r;
  r.type = initialType;
  Diagram *made = nullptr;
  Scripted<DiagStyleDialog> dialog(nullptr, &made, &r.type, withContour ? &r.contour : nullptr);
  r.code = dialog.Run(script);
  // The dialog hands over a raw pointer; from here the Outcome frees the diagram.
  r.diagram.reset(made);
  return r;
}

bool Enabled(DiagStyleDialog &d, int id) { return d.GetControl(id)->IsEnabled(); }

TEST(DiagStyleDialog, TypeAndFormMakeTheDiagram) {
  ConfigDir dir;
  // The two enabled flags start opposite to what is expected, so a script that never ran would
  // fail on them.
  bool enabledAt3D = true, enabledAtTop = false, checkedAtStart = true;
  Outcome top = RunDialog(Diag3D, true, [&](DiagStyleDialog &d) {
    // The type buttons count from 1 after the group id: +1 is 2D, +2 is 3D and +3 is the top view.
    checkedAtStart = IsDlgButtonChecked(d, kDiagStyleTypeGroupId + 2) == BST_CHECKED;
    enabledAt3D = Enabled(d, kDiagStyleContourId);
    Click(d, kDiagStyleTypeGroupId + 3);
    enabledAtTop = Enabled(d, kDiagStyleContourId);
    Click(d, kDiagStyleContourId);
    Click(d, IDOK);
  });
  EXPECT_TRUE(checkedAtStart) << "initial type 3 selects \"&3D\"";
  EXPECT_FALSE(enabledAt3D);
  EXPECT_TRUE(enabledAtTop);
  EXPECT_EQ(top.code, IDOK);
  EXPECT_EQ(top.type, DiagTopView);
  EXPECT_EQ(top.contour, 1);
  ASSERT_NE(top.diagram, nullptr);
  EXPECT_EQ(top.diagram->type, DiagTopView);
  EXPECT_NE(top.diagram->curveTemplate, nullptr);

  // Starts from the top view to show that the click on 2D overrides the preselection; the second
  // form gives a diagram with one axis group.
  Outcome simple = RunDialog(DiagTopView, false, [&](DiagStyleDialog &d) {
    Click(d, kDiagStyleTypeGroupId + 1);
    Click(d, kDiagStyleFormGroupId + 2);
    Click(d, IDOK);
  });
  EXPECT_EQ(simple.type, Diag2D);
  ASSERT_NE(simple.diagram, nullptr);
  EXPECT_EQ(simple.diagram->GroupCount(), 1);

  Outcome cancelled = RunDialog(Diag2D, true, [&](DiagStyleDialog &d) { Click(d, IDCANCEL); });
  EXPECT_EQ(cancelled.code, IDCANCEL);
  EXPECT_EQ(cancelled.diagram, nullptr);
  EXPECT_EQ(cancelled.type, Diag2D);
}

TEST(DiagStyleDialog, DefaultsOfTheChosenTypeAreUsed) {
  ConfigDir dir;
  {
    // The position goes into the 3D section. The top view reads it and starts at x = 0.31, while
    // 2D keeps 0.15. The inner scope ends the key before a dialog looks for defaults.
    SettingsKey key(kSettingsRoot, kDiag3DSection, true);
    const double position[2] = {0.31, 0.32};
    key.WriteDoubleList("Position", position, 2);
  }
  Outcome top = RunDialog(DiagTopView, false, [&](DiagStyleDialog &d) { Click(d, IDOK); });
  ASSERT_NE(top.diagram, nullptr);
  EXPECT_DOUBLE_EQ(top.diagram->x, 0.31);
  Outcome flat = RunDialog(Diag2D, false, [&](DiagStyleDialog &d) { Click(d, IDOK); });
  EXPECT_DOUBLE_EQ(flat.diagram->x, 0.15);
}

TEST(DiagStyleDialog, TemplateLoadingAsksForTheDiagram) {
  ConfigDir dir;
  uitest::Prompts prompts;
  const std::string name = (dir.Path() / "drei.qgm").string();
  {
    xdfile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, "Drei"), nullptr);
    for (int i = 0; i < 3; ++i) {
      Diagram d(Diag2D);
      // The x positions become 0.10, 0.11 and 0.12, so x alone tells which of the three was
      // loaded.
      d.SetPosition(0.1 + 0.01 * i, 0.2);
      ASSERT_EQ(f.WriteDiagram(d, DiagKindPlot, "Diagramm"), nullptr);
    }
    f.Close(true);
  }
  FileDialogResult chosen{dir.Path().string(), {"drei.qgm"}, 1};
  // One answer is queued for each of the two clicks on the load button.
  prompts.AnswerOpenFile(chosen).AnswerOpenFile(chosen);
  bool stillOpen = false;
  // Declared outside the script so that the second answer can replace the first and still be there
  // when the click opens the question.
  std::unique_ptr<plottest::ModalAnswer<HDialog>> answer;
  Outcome r = RunDialog(Diag2D, false, [&](DiagStyleDialog &d) {
    // First the choice of the diagram is cancelled: the dialog stays with nothing stored.
    answer = std::make_unique<plottest::ModalAnswer<HDialog>>(
        d, [](HDialog &ask) { ask.SendMessage(WM_COMMAND, IDCANCEL, 0); });
    Click(d, kDiagStyleLoadId);
    stillOpen = d.Exists();
    answer = std::make_unique<plottest::ModalAnswer<HDialog>>(
        d, [](HDialog &ask) { ask.SendMessage(WM_COMMAND, IDOK, 0); });
    // The question is confirmed without a choice, which takes the third diagram, x = 0.1 + 0.01 *
    // 2. Loading also ends the dialog with IDOK; the script never clicks OK in it.
    Click(d, kDiagStyleLoadId);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(r.code, IDOK);
  ASSERT_NE(r.diagram, nullptr);
  EXPECT_DOUBLE_EQ(r.diagram->x, 0.12);
}

// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the dialog is written to ORV_DIAG_STYLE_PNG (default diag_style.png).
TEST(DiagStylePicture, DISABLED_WritesTheNewDiagramDialog) {
  ConfigDir dir;
  int type = DiagTopView;
  int16_t contour = 1;
  Diagram *made = nullptr;
  DiagStyleDialog dialog(nullptr, &made, &type, &contour);
  ASSERT_TRUE(dialog.Create());
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  // Sized to the client area, so the picture leaves out the window frame.
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  const char *path = std::getenv("ORV_DIAG_STYLE_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "diag_style.png"));
  dialog.Destroy(IDCANCEL);
  delete made;
}

} // namespace
