// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the active data-set chooser (command 7185) is written to
// ORV_ACTIVE_SET_PNG (default active_data_set.png in the current folder).

#include "client_fixture.h"

#include "platform/dc.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>

using namespace platform;

TEST_F(ClientTest, DISABLED_WritesTheActiveDataSetChooser) {
  Start();
  Client()->EnsureDataSets(7);
  Client()->SetActiveDataSet(4);
  bool written = false;
  ProbeChild::View script(nullptr, 1);
  script.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != uitest::kScriptMessage)
      return std::nullopt;
    for (Window *w : Client()->GetChildren())
      if (auto *d = dynamic_cast<HDialog *>(w); d && d->Exists()) {
        uitest::Pump(20);
        const Rect r = d->GetWindowRect();
        MemoryDC dc({r.Width(), r.Height()});
        if (RenderWindow(*d, dc)) {
          const char *path = std::getenv("ORV_ACTIVE_SET_PNG");
          written = dc.SavePng(path ? path : "active_data_set.png");
        }
        uitest::Click(*d, IDCANCEL);
        return 0;
      }
    Application::Current()->EndModalLoop(IDCANCEL);
    return 0;
  };
  script.Create();
  script.PostMessage(uitest::kScriptMessage);
  Client()->SendMessage(WM_COMMAND, CommandWParam(7185), 0);
  EXPECT_TRUE(written);
  EXPECT_EQ(Client()->ActiveDataSet(), 4);
}
