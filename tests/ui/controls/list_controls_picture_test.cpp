// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the dialog with index lists, radio group, bit check boxes and combos is
// written to ORV_LIST_CONTROLS_PNG (default list_controls.png in the current folder).

#include "ui/controls/list_controls_dialog.h"

#include "platform/dc.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>

namespace {

using namespace listtest;

TEST(ListControlsPicture, DISABLED_WritesTheDialogWithEveryControl) {
  int16_t style = 1; // "Punkte": the line width is greyed out
  uint16_t bits = 0x0003;
  int16_t autoScale = 1;
  char unit[32] = "Bogensekunden";
  ListsDialog d(nullptr, {.comboKey = 5,
                          .style = &style,
                          .bits = &bits,
                          .autoScale = &autoScale,
                          .unit = unit,
                          .unitSize = sizeof unit});
  d.combo->values = {0, 2, 5, 7};
  d.list->values = {1, 2, 3, 4, 6, 9, 11};
  d.multi->values = {0, 1, 2, 3, 4, 5};
  d.setup = [&d] {
    d.combo->Fill(0, -1);
    d.list->Fill(0, 4);
    d.multi->Fill(0, 1);
    d.multi->SetSelIndex(3);
    d.checks->EnableBit(3, false);
  };
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  uitest::Pump(20);
  const Rect r = d.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(d, dc));
  const char *path = std::getenv("ORV_LIST_CONTROLS_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "list_controls.png"));
  d.Destroy(IDCANCEL);
}

} // namespace
