// A block that another program put on the desktop's clipboard pastes into the data-set grid,
// a row per line. Needs an X display and xclip; skipped otherwise:
//   xvfb-run -a env -u QT_QPA_PLATFORM build/tests/datasets_tests
//   --gtest_filter='GridClipboardX11.*'

#include "datasets/grid/dset_grid.h"
#include "datasets/grid/grid_dialog.h"
#include "datasets/grid/tg_double_edit.h"

#include "platform/clipboard.h"
#include "support/run_capturing.h"
#include "ui/support/ui_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

bool HaveXAndXclip() {
  const char *qpa = std::getenv("QT_QPA_PLATFORM");
  return std::getenv("DISPLAY") && !(qpa && std::string(qpa) != "xcb") &&
         std::system("command -v xclip >/dev/null 2>&1") == 0;
}

double At(const Arry &a, int32_t i) {
  return *reinterpret_cast<const double *>(a.ElementPtr(&i, 0));
}

} // namespace

TEST(GridClipboardX11, BlockFromXclipFillsRows) {
  if (!HaveXAndXclip())
    GTEST_SKIP() << "needs an X display without QT_QPA_PLATFORM, and xclip";
  Clipboard::Get().UseInProcessStore(false);
  std::string file = (std::filesystem::temp_directory_path() / "orv-grid-clip-XXXXXX").string();
  const int fd = mkstemp(file.data());
  ASSERT_GE(fd, 0);
  const std::string text = "1,5\t2\r\n3\t4e2\r\n-1\tDX[0] * 2";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  ASSERT_NE(testrun::RunCapturing({"xclip", "-i", "-selection", "clipboard"}, file.c_str()),
            "\x01");
  unlink(file.c_str());

  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDYES, "Block über mehrere Zellen einfügen?");
  Arry x(ArrDouble, 1u), y(ArrDouble, 1u);
  x.SetZero();
  y.SetZero();
  GridDialog dialog(nullptr, "Dateneingabe", 0, &x, &y, nullptr);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  uitest::PumpUntil([&] { return !dialog.Grid()->NotPainted(); }, 3000);
  // Ctrl+V in the editor reaches the grid's block paste.
  dialog.Grid()->Editor()->SendMessage(WM_PASTE);
  ASSERT_TRUE(dialog.Grid()->CommitEdit(true));
  ASSERT_EQ(x.Length(), 3u);
  ASSERT_EQ(y.Length(), 3u);
  EXPECT_EQ(At(x, 0), 1.5);
  EXPECT_EQ(At(y, 1), 400);
  EXPECT_EQ(At(x, 2), -1);
  EXPECT_EQ(At(y, 2), 3); // an expression over the grid's own X
  dialog.Grid()->SetModified(false);
  dialog.Destroy();
  Clipboard::Get().UseInProcessStore(true);
}
