// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run for
// the real look). Dialog 17180 goes to ORV_IMPORT_FORMAT_PNG (default import_format.png), the
// chooser of image windows to ORV_CHOOSE_WINDOW_PNG (default choose_window.png).

#include "imagewin/transfer/image_file_import.h"
#include "imagewin/transfer/transfer_fixture.h"
#include "platform/dc.h"

#include <cstdlib>

namespace {

using namespace transfertest;

void SavePicture(HDialog &d, const char *variable, const char *fallback) {
  uitest::Pump(10);
  const Rect r = d.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(d, dc));
  const char *path = std::getenv(variable);
  EXPECT_TRUE(dc.SavePng(path ? path : fallback));
}

TEST_F(TransferTest, DISABLED_PictureOfTheImportFormatDialog) {
  int chosen = -2;
  Answering(
      [](HDialog &d, int) {
        SavePicture(d, "ORV_IMPORT_FORMAT_PNG", "import_format.png");
        uitest::Click(d, IDCANCEL);
      },
      [&] { chosen = AskImportFormat(Client(), ImportRGB16); }, 1);
  EXPECT_EQ(chosen, -1);
}

TEST_F(TransferTest, DISABLED_PictureOfTheImageWindowChooser) {
  BitmapView *a = OpenImage(imagewintest::RampImage(8, 6));
  OpenImage(imagewintest::RampImage(8, 6));
  ASSERT_TRUE(a);
  Answering(
      [](HDialog &d, int) {
        SavePicture(d, "ORV_CHOOSE_WINDOW_PNG", "choose_window.png");
        uitest::Click(d, IDCANCEL);
      },
      [&] { a->ChooseImageWindow("Mittelwertbild wählen", false); }, 1);
}

} // namespace
