// The main client opens an empty image window through the registered kind.

#include "app/client/brelix.h"
#include "app/mdi/window_kinds.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/application.h"
#include "platform/mdi_frame.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(ImageWindowKind, MainClientOpensAnEmptyImageWindow) {
  Application *app = Application::Current();
  Window *previous = app->GetMainWindow();
  auto *client = new Brelix;
  auto *frame = new MdiFrame("Orvalis", client);
  frame->MoveWindow({0, 0, 900, 700});
  app->SetMainWindow(frame);
  ASSERT_TRUE(frame->Create());
  uitest::Pump();
  // The kind is removed first, so the refusal is checked no matter what was registered earlier in
  // the same program.
  UnregisterWindowKind(WindowKind::Image);
  EXPECT_FALSE(client->OpenEmptyImageWindow());
  RegisterProgramWindowKinds();
  // Read after the refused attempt, so the checks cover only the successful opening: the counter
  // goes up by one and the new window carries that same number, for example 4 when it stood at 3.
  const int32_t before = client->windowIds.image;
  ASSERT_TRUE(client->OpenEmptyImageWindow());
  auto *image = dynamic_cast<BitmapFrame *>(client->GetActiveChild());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWindowId(), before + 1);
  EXPECT_EQ(client->windowIds.image, before + 1);
  EXPECT_TRUE(image->View() && image->View()->Exists());
  UnregisterWindowKind(WindowKind::Image);
  // The application outlives this test, so the earlier main window is put back before the frame is
  // deleted; otherwise it would keep a pointer to a destroyed window.
  app->SetMainWindow(previous);
  delete frame;
  uitest::Pump();
}

} // namespace
