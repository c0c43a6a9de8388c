#pragma once
// Image windows for benchmarks that run the image window's commands: one made through the
// window kind's registration (as the main client opens an empty one), and closed without a
// question; a window that cancels the modal loops a run meets.

#include "app/mdi/window_kinds.h"
#include "bench_client.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/window.h"

#include <optional>

inline BitmapView *OpenImageWindow(Brelix &client) {
  const WindowKindEntry *kind = FindWindowKind(WindowKind::Image);
  if (!kind || !kind->create)
    return nullptr;
  auto *f = static_cast<BitmapFrame *>(kind->create(client));
  platform::Application::Current()->PumpWaitingMessages();
  return f ? f->View() : nullptr;
}

inline void CloseImageWindow(BitmapView *v) {
  if (v && v->Frame()) {
    v->Frame()->StateQuery(0);
    v->Frame()->PostMessage(platform::WM_CLOSE, 0, 0);
  }
  for (int i = 0; i < 10; ++i)
    platform::Application::Current()->PumpWaitingMessages();
}

// Ends every modal loop with IDCANCEL from a timer that ticks inside it, counting them.
class ModalCanceller : public platform::Window {
public:
  ModalCanceller() {
    Create();
    SetTimer(1, 20);
  }
  std::optional<platform::LResult> Respond(const platform::Message &m) override {
    if (m.msg == platform::WM_TIMER && platform::Application::Current()->ModalDepth() > 0) {
      ++cancelled;
      platform::Application::Current()->EndModalLoop(platform::IDCANCEL);
      return 0;
    }
    return Window::Respond(m);
  }
  int cancelled = 0;
};
