// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); templates 1300, 1301 and 1302 are written to <ORV_LISTSEL_PNG>_<id>.png
// (default list_sel_<id>.png in the current folder).

#include "ui/dialog/list_sel_dialog.h"

#include "platform/dc.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

// Creates the dialog without a modal loop, so nothing has to answer it. The id only names the
// file; it has no influence on which template the dialog uses.
void WritePicture(ListSelDialog &dialog, int id) {
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  // Gives the show and paint messages time to run before the window is rendered.
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  const char *base = std::getenv("ORV_LISTSEL_PNG");
  EXPECT_TRUE(dc.SavePng((base ? std::string(base) : std::string("list_sel")) + "_" +
                         std::to_string(id) + ".png"));
  // No modal loop ends this dialog, so it is destroyed here before the next one is created.
  dialog.Destroy(IDCANCEL);
}

TEST(ListSelPicture, DISABLED_WritesTheMultipleSingleAndCheckBoxTemplates) {
  // The initial key 3 puts the selection on "Datensatz 4".
  EnumListGenerator sets(12, 3, "Datensatz %d");
  IndexList result;
  // Enables the apply-to-all button in the pictures.
  result.flags = kListSelOfferAll;
  ListSelDialog multi(nullptr, result, sets, nullptr, nullptr, 0, 0);
  WritePicture(multi, 1300);

  ListSelOptions options{
      "Daten exportieren", nullptr, "Nur &markierte Datensätze speichern", 0, 0, 1};
  ListSelDialog check(nullptr, result, sets, options);
  WritePicture(check, 1301);

  StringListGenerator windows(0, 1, ';', "Bild M42;Plot 1: Helligkeit;Tabelle Sterne;Befehle");
  ListSelDialog single(nullptr, result, windows, nullptr, nullptr, 0, kListSelSingle);
  WritePicture(single, 1302);
}

} // namespace
