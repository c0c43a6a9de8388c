// The picture checks of the layout dialogs: run with --gtest_also_run_disabled_tests under
// xvfb-run; the PNGs go to ORV_PROPS_PNG_DIR.

#include "diagram/diagram.h"
#include "plot/props/arrange_diagrams.h"
#include "plot/props/font_dialog.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/plot_layout_dialog.h"
#include "plot/props/support/dialog_picture.h"
#include "plot/props/support/prop_fixture.h"
#include "plot/window/plot_window.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using plottest::PropPlot;
using plottest::SnapDialog;

// Shows both ways to name the diagram: the 2-D dialog gets the list and takes its current diagram,
// the 3-D one gets the diagram itself and no list. The two pictures differ in which depth and
// angle controls appear.
TEST(LayoutPicture, DISABLED_SizeAndLayoutIn2DAnd3D) {
  uitest::Prompts prompts;
  PropPlot flat(2);
  LageDialog two(&flat.owner, nullptr, &flat.list, "Größe und Layout - Messreihe, Diagramm 2");
  SnapDialog(two, "lage_2d.png");
  two.Destroy();
  PropPlot deep(1, Diag3D);
  LageDialog three(&deep.owner, &deep.At(0), nullptr, "Diagrammlayout (Datensatz 1)");
  SnapDialog(three, "lage_3d.png");
  three.Destroy();
}

TEST(LayoutPicture, DISABLED_TitlesPlotLayoutFontAndArrange) {
  uitest::Prompts prompts;
  PropPlot plot(3);
  // The titles dialog receives only the list, so the texts go to the third diagram, the current
  // one, before the dialog is built.
  std::strcpy(plot.At(2).title, "Kennlinie der Diode");
  std::strcpy(plot.At(2).caption, "Messung vom 3. Mai");
  BeschrDialog titles(&plot.owner, nullptr, &plot.list, "Beschriftung - Messreihe", -1);
  SnapDialog(titles, "beschr.png");
  titles.Destroy();
  VorgabeDialog page(&plot.owner);
  SnapDialog(page, "vorgabe.png");
  page.Destroy();
  ArrangeSettings settings;
  ArrangeDialog arrange(&plot.owner, settings, 3, 2, 200, 100);
  SnapDialog(arrange, "arrange.png");
  arrange.Destroy();
  // The font dialog works on a real plot window and its base font, so the fixture's owner used
  // above is not enough here.
  PlotWindow window(nullptr, "Plot");
  ASSERT_TRUE(window.Create());
  FontDialog font(&window);
  SnapDialog(font, "font.png");
  font.Destroy();
}

} // namespace
