// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the field question 1322 with X and Z allowed and the check box offered is
// written to ORV_ASKFIELD_PNG (default ask_data_field.png in the current folder).

#include "ui/dialog/auto_dialog.h"
#include "ui/dialog/client_request.h"

#include "platform/dc.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>

namespace {

using namespace platform;

TEST(AskDataFieldPicture, DISABLED_WritesTheFieldQuestion) {
  AutoOptions options;
  options.firstButton = kAskDataFieldOkId;
  options.firstCheck = kAskDataFieldRefId;
  options.checkCount = 1;
  options.checkBits = 1;
  options.firstRadio = kAskDataFieldGroupId;
  options.radioCount = 3;
  options.radioIndex = 2;
  options.radioEnable = 5;
  AutoDialog dialog(nullptr, DialogInfo{kAskDataFieldHelp, RegisterAskDataFieldResources()},
                    options);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  const char *path = std::getenv("ORV_ASKFIELD_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "ask_data_field.png"));
  dialog.Destroy(IDCANCEL);
}

} // namespace
