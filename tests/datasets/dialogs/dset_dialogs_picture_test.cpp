// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run for
// the real look). Each test writes its dialog to the PNG named by its variable (default: the
// name in the current folder): ORV_DIAGR_MIXED_PNG, ORV_DIAGR_PREVIEW_PNG, ORV_PAUSWAHL_PNG,
// ORV_SUBRANGE_PNG, ORV_SUBRANGE_WALK_PNG, ORV_DSETSEL_PNG.

#include "datasets/dialogs/brelix_sub_dialog.h"
#include "datasets/dialogs/dialogs_fixture.h"
#include "datasets/dialogs/dset_sel_dialog.h"
#include "datasets/dialogs/pauswahl_dialog.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "platform/dc.h"
#include "ui/controls/dset_list.h"

#include <cstdlib>

using namespace platform;
using namespace dstest;
using uitest::Click;
using uitest::Scripted;

namespace {

// Draws the window into a memory picture of its own size and saves that as PNG. Failures are only
// reported, so the caller still goes on to close its dialog.
void Picture(Window &w, const char *variable, const char *fallback) {
  uitest::Pump(10);
  const Rect r = w.GetWindowRect();
  MemoryDC dc({r.Width(), r.Height()});
  EXPECT_TRUE(RenderWindow(w, dc));
  const char *path = std::getenv(variable);
  EXPECT_TRUE(dc.SavePng(path ? path : fallback));
}

class DialogsPicture : public DialogsTest {
protected:
  // Two curves and a surface with comments of differing length, the second one long enough to put
  // a wide text into the lists. Index 2 exists but stays empty, so the filled sets are D1, D2 and
  // D4.
  void SetUp() override {
    DialogsTest::SetUp();
    Curve(0, 40);
    Set(0).SetComment("Messreihe Nord");
    Curve(1, 30);
    Set(1).SetComment("Messreihe Süd mit einem längeren Namen");
    Surface(3, 12, 10);
    Set(3).SetComment("Raster");
  }
};

TEST_F(DialogsPicture, DISABLED_DataViewChoiceWithAMixedBox) {
  FakeView view(*Client());
  // Lines are on, off, on and symbols off, on, on, so both boxes are mixed once all lines are
  // selected.
  view.selection.Entry(0).flags = PsSelected | PsLine;
  view.selection.Entry(1).flags = PsSymbols;
  view.selection.Entry(3).flags = PsSelected | PsLine | PsSymbols;
  Scripted<DiagrDialog> dialog(view, *Client());
  dialog.Run([&](DiagrDialog &d) {
    Click(d, kDiagrAllId);
    EXPECT_EQ(CheckOf(d, kDiagrLineId), BST_INDETERMINATE);
    Picture(d, "ORV_DIAGR_MIXED_PNG", "diagr_mixed.png");
    Click(d, IDCANCEL);
  });
}

TEST_F(DialogsPicture, DISABLED_DataViewChoiceWithAPreview) {
  FakeView view(*Client());
  view.selection.Entry(0).flags = PsSelected | PsLine;
  Scripted<DiagrDialog> dialog(view, *Client());
  dialog.Run([&](DiagrDialog &d) {
    Picture(d, "ORV_DIAGR_PREVIEW_PNG", "diagr_preview.png");
    Click(d, IDCANCEL);
  });
}

TEST_F(DialogsPicture, DISABLED_PlotCurvesWithAMixedBox) {
  Scripted<PAuswahlDialog> dialog(*Client(), PlotIntoFunction{});
  dialog.Run([&](PAuswahlDialog &d) {
    // Copy and mark are clicked while position 1 alone is selected. Adding position 0, which was
    // not clicked, makes the copy box differ between the two lines and so show the third state.
    SelectLines(d, kPAuswahlListId, {1});
    Click(d, kPAuswahlCopyId);
    Click(d, kPAuswahlMarkId);
    SelectLines(d, kPAuswahlListId, {0, 1});
    EXPECT_EQ(CheckOf(d, kPAuswahlCopyId), BST_INDETERMINATE);
    Picture(d, "ORV_PAUSWAHL_PNG", "pauswahl.png");
    Click(d, IDCANCEL);
  });
}

TEST_F(DialogsPicture, DISABLED_SubrangeDialog) {
  // Index 3 is the surface; array 1 is its Y, which a curve would not offer.
  Client()->OpenSubrangeDialog(3, 1, 0, "Ausschnitte von Datensätzen definieren", nullptr);
  ASSERT_NE(Client()->SubrangeDialog(), nullptr);
  Picture(*Client()->SubrangeDialog(), "ORV_SUBRANGE_PNG", "subrange.png");
  // No modal script runs here, so the test has to close the window itself.
  Client()->SubrangeDialog()->EndDialog(IDCANCEL);
}

TEST_F(DialogsPicture, DISABLED_SubrangeDialogWalkingAView) {
  PlotSelection shown(&Client()->dataSets);
  shown.Entry(0).flags = shown.Entry(1).flags = PsSelected;
  // One range serves both axes. X of the curves counts from 0, so elements 5 to 20 lie inside; Y
  // counts from 10, so there it is elements 0 to 10.
  const double range[2] = {5, 20};
  Client()->SubrangeFromView(shown, 2, "Ausschnitt in Datenansicht D1, D2", range, range);
  ASSERT_NE(Client()->SubrangeDialog(), nullptr);
  Picture(*Client()->SubrangeDialog(), "ORV_SUBRANGE_WALK_PNG", "subrange_walk.png");
  Client()->SubrangeDialog()->EndDialog(IDCANCEL);
}

TEST_F(DialogsPicture, DISABLED_SaveChoice) {
  // Gives the button for unsaved sets something to select; without a modified set the picture
  // would not show its effect.
  Client()->SetDataSetModified(1, true);
  IndexList chosen;
  Scripted<DSetSelDialog> dialog(*Client(), chosen, kListAllSets);
  dialog.Run([&](DSetSelDialog &d) {
    Click(d, kDSetSelUnsavedId);
    Picture(d, "ORV_DSETSEL_PNG", "dsetsel.png");
    Click(d, IDCANCEL);
  });
}

} // namespace
