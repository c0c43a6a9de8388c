// The program's own start-up (main's road, files named on the command line) for the whole-process
// benchmark of the first open: the process ends by itself once the start-up is on screen, so the
// benchmark can take its CPU time. With a file: once an image window shows that file's picture
// (its first paint made the display bitmap); without: once an image window is there (the empty
// one the start-up opens). The loop then runs on for a moment, so that the paints the window
// asked for meanwhile are counted too, and the process ends at once (no settings saved).
// Exit code 0 when that end was reached, 3 when the start-up did not get there within a minute.

#include "app/client/brelix.h"
#include "app/shell/brelix_app.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/window.h"

#include <unistd.h>

#include <csignal>

namespace {

constexpr unsigned kSettleMs = 100;

class EndAfterSettling : public platform::Window {
public:
  EndAfterSettling() {
    Create();
    SetTimer(1, kSettleMs);
  }
  std::optional<platform::LResult> Respond(const platform::Message &m) override {
    if (m.msg == platform::WM_TIMER)
      _exit(0);
    return Window::Respond(m);
  }
};

bool StartupShown(BrelixApp &app, bool withFile) {
  Brelix *client = app.Client();
  if (!client)
    return false;
  for (platform::MdiChild *child : client->GetMdiChildren())
    if (auto *frame = dynamic_cast<BitmapFrame *>(child))
      if (!withFile || (frame->View() && frame->View()->DisplayDib()))
        return true;
  return false;
}

} // namespace

int main(int argc, char **argv) {
  std::signal(SIGALRM, [](int) { _exit(3); });
  alarm(60);
  const bool withFile = argc > 1;
  return OrvalisMain(argc, argv, [withFile](BrelixApp &app) {
    app.AddIdleHandler([&app, withFile] {
      static EndAfterSettling *ending = nullptr;
      if (!ending && StartupShown(app, withFile))
        ending = new EndAfterSettling;
    });
  });
}
