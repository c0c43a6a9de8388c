// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the preview of a two-page text is written to ORV_PREVIEW_PNG (default
// print_preview.png in the current folder).

#include "app/print/preview_frame.h"

#include "app/print/app_printer.h"
#include "app/print/edit_printout.h"
#include "platform/controls/rich_edit.h"
#include "platform/dc.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace platform;

// Streams a generated RTF text into a rich edit, wraps the edit in an EditPrintout and shows that
// printout in a PreviewFrame, which is then rendered into a bitmap and saved as PNG. The
// assertions only cover the steps of getting there, since the look itself is judged by eye.
TEST(PreviewPicture, DISABLED_WritesThePreviewOfTwoPages) {
  test::TestWindow parent;
  parent.MoveWindow({0, 0, 500, 400});
  ASSERT_TRUE(parent.Create());
  RichEdit edit{&parent, 7, "", {0, 0, 400, 300}, WS_CHILD | WS_VISIBLE};
  ASSERT_TRUE(edit.Create());
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f0\\fs32\\b "
                    "Befehlsdatei zum Ausrichten\\b0\\fs20\\par\\par\\f1 ";
  for (int i = 0; i < 90; ++i) {
    // The longest line, for i = 89, has 43 characters, well within the 96 of the buffer.
    char line[96];
    std::snprintf(line, sizeof line, "x%d = SUM(Daten[%d]) * 0.5; PRINT(x%d)\\par ", i, i, i);
    rtf += line;
  }
  // Closes the group opened by the rtf1 header; the text is complete only now and can be streamed
  // in.
  rtf += "}";
  ASSERT_TRUE(edit.StreamIn(rtf, SF_RTF));
  AppPrinter printer;
  printer.Settings().outputFile =
      (std::filesystem::temp_directory_path() / "orv_preview_picture.pdf").string();
  PageMargins margins;
  EditPrintout printout(printer, edit, "ausrichten.qcm");
  // The printout holds a pointer to the local margins, so they must outlive it and the frame.
  printout.margins = &margins;
  printout.preview = true;
  PreviewFrame frame(&parent, printer, printout, &edit, "ausrichten.qcm", true);
  frame.MoveWindow({0, 0, 1000, 700});
  ASSERT_TRUE(frame.Create());
  frame.Show(SW_SHOW);
  uitest::Pump(20);
  const Rect r = frame.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(frame, dc));
  const char *path = std::getenv("ORV_PREVIEW_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "print_preview.png"));
  frame.Destroy(IDCANCEL);
  parent.Destroy();
}

} // namespace
