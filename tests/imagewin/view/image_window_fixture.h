#pragma once
// An image window inside a main frame whose client answers the data-set transfer request, with
// helpers that build 16-bit images, paint the view into memory and drive the mouse.

#include "app/mdi/window_kinds.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/controls/control.h"
#include "platform/dc.h"
#include "platform/frame/frame_fixture.h"
#include "support/dialog_answer.h"
#include "support/test_window.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/modal_script.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

namespace imagewintest {

using namespace platform;

// Red grows to the right, green upwards (image rows count from the bottom), blue is constant.
inline dRGB16 Ramp(int x, int y) {
  dRGB16 p;
  p.w[0] = static_cast<uint16_t>(std::min(x * 600, 65535));
  p.w[1] = static_cast<uint16_t>(std::min(y * 600, 65535));
  p.w[2] = 0x8000;
  return p;
}

inline Arry RampImage(int w, int h) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      Ramp(x, y).Store(it.Seek(x, y));
  return a;
}

inline Arry UniformImage(int w, int h, uint16_t r, uint16_t g, uint16_t b) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      dRGB16::Make(r, g, b).Store(it.Seek(x, y));
  return a;
}

// Shows the picture unchanged: levels neutral, linear, all channels, no saturation.
inline void PlainSettings(DecodeSettings &s, uint16_t format = 1) {
  s.decodeMode = format;
  s.options = 0x1C;
  s.displayFlags = 0x1C;
  s.gradationType = GradLinear;
  s.gamma = 1.0;
  s.displayPercent = 0;
}

// What the view showed, kept after the memory context is gone.
struct Painted {
  DibSection bits;
  Colour GetPixel(Point p) const {
    if (p.x < 0 || p.y < 0 || p.x >= bits.Width() || p.y >= bits.Height())
      return 0xFFFFFFFF;
    return bits.GetPixel(p.x, p.y);
  }
};

using uitest::DialogAnswer;

// The windows read and write their settings section: one scratch settings folder for the whole
// test program keeps them away from the user's settings, removed when the program ends.
// (Set again for every test: other tests of the program may take the variable away.)
struct ScratchFolder {
  std::string path; // empty when no folder could be made
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orv_imagewin_settings_XXXXXX").string();
    if (const char *made = ::mkdtemp(pattern.data()))
      path = made;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path.empty())
      std::filesystem::remove_all(path, ec);
  }
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;
};

inline const std::string &ScratchSettingsDir() {
  // The folder object removes what it made when static objects are destroyed; a fallback is
  // never removed.
  static const ScratchFolder folder;
  static const std::string fallback = "/tmp";
  const std::string &dir = folder.path.empty() ? fallback : folder.path;
  ::setenv("ORVALIS_CONFIG_DIR", dir.c_str(), 1);
  return dir;
}

class ImageWindowTest : public ::testing::Test {
public:
  static Colour Expected(const dRGB16 &p) {
    return MakeColour(p.w[0] >> 8, p.w[1] >> 8, p.w[2] >> 8);
  }

protected:
  void SetUp() override {
    ScratchSettingsDir();
    app_ = Application::Current();
    previousMain_ = app_->GetMainWindow();
    client = new test::Recording<MdiClient>;
    client->onMessage = [this](const Message &m) -> std::optional<LResult> {
      if (m.msg == WM_CLIENT_REQUEST && m.wParam == kRequestTransfer && dataSetZ) {
        auto *r = reinterpret_cast<TransferRequest *>(m.lParam);
        if (r->source < 0)
          return 0;
        r->Z = dataSetZ;
        return kRequestHandled;
      }
      return std::nullopt;
    };
    frame = new test::Recording<MdiFrame>("Orvalis", client);
    frame->MoveWindow({0, 0, 1000, 800});
    app_->SetMainWindow(frame);
    ASSERT_TRUE(frame->Create());
    frame->Show(SW_SHOW);
    RegisterProgramWindowKinds();
    uitest::Pump();
  }
  void TearDown() override {
    UnregisterWindowKind(WindowKind::Image);
    app_->SetMainWindow(previousMain_);
    delete frame;
    uitest::Pump();
  }

  // A new window through the kind's registration (as the main client opens an empty one).
  BitmapView *OpenEmpty() {
    const WindowKindEntry *kind = FindWindowKind(WindowKind::Image);
    if (!kind || !kind->create)
      return nullptr;
    auto *f = static_cast<BitmapFrame *>(kind->create(*client));
    uitest::Pump();
    return f ? f->View() : nullptr;
  }

  // fitWindow false: the window keeps its size instead of fitting itself to the picture.
  BitmapView *OpenWith(Arry image, bool fitWindow = false) {
    BitmapView *v = OpenEmpty();
    if (!v)
      return nullptr;
    if (!fitWindow)
      v->SetViewFlags(kViewFitWindow, true);
    PlainSettings(v->OwnSettings());
    v->SetImage(std::move(image));
    Paint(*v);
    return v;
  }

  // Paints the view (with its scroll bars) into memory, as it shows on the screen.
  static Painted Paint(BitmapView &v) {
    uitest::Pump();
    const Rect r = v.GetClientRect();
    MemoryDC dc({std::max(r.Width(), 1), std::max(r.Height(), 1)});
    RenderWindow(v, dc);
    return {dc.GetBitmap()};
  }

  static void Drag(BitmapView &v, Point from, Point to, unsigned keys = 0) {
    SendMouseInput(v, WM_LBUTTONDOWN, from, keys | MK_LBUTTON);
    const Point mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
    SendMouseInput(v, WM_MOUSEMOVE, mid, keys | MK_LBUTTON);
    SendMouseInput(v, WM_MOUSEMOVE, to, keys | MK_LBUTTON);
    SendMouseInput(v, WM_LBUTTONUP, to, keys);
    uitest::Pump();
  }

  Application *app_ = nullptr;
  Window *previousMain_ = nullptr;
  test::Recording<MdiClient> *client = nullptr;
  test::Recording<MdiFrame> *frame = nullptr;
  Arry *dataSetZ = nullptr;
};

// Picture tests: runs each command, writes the first dialog it opens to "<prefix>_<what>.png"
// (the prefix from the environment variable, else the given one) and cancels the dialog.
struct CommandPicture {
  int command;
  const char *what;
};

inline void WriteCommandDialogs(BitmapView &v, const char *prefixVariable, const char *prefix,
                                std::initializer_list<CommandPicture> pictures) {
  const char *given = std::getenv(prefixVariable);
  for (const CommandPicture &p : pictures) {
    const std::string path = std::string(given ? given : prefix) + "_" + p.what + ".png";
    bool saved = false;
    DialogAnswer answer([&](HDialog &d, int n) {
      if (n == 0) {
        uitest::Pump(10);
        const Rect r = d.GetClientRect();
        MemoryDC dc({std::max(r.Width(), 1), std::max(r.Height(), 1)});
        ASSERT_TRUE(RenderWindow(d, dc));
        EXPECT_TRUE(dc.SavePng(path.c_str())) << p.what;
        saved = true;
      }
      uitest::Click(d, IDCANCEL);
    });
    v.RunCommand(p.command);
    EXPECT_TRUE(saved) << p.what;
  }
}

} // namespace imagewintest
