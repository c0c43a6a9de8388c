#pragma once
// The started program with image windows: the real main client with its data sets and command
// window, image windows opened as the client opens them, and the answering of modal dialogs.

#include "app/shell/shell_fixture.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "imagewin/view/image_window_fixture.h"
#include "ui/support/ui_fixture.h"

#include <functional>

namespace transfertest {

using namespace platform;

class TransferTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    RegisterImageWindowKind();
    uitest::Pump();
  }
  void TearDown() override {
    UnregisterWindowKind(WindowKind::Image);
    ShellTest::TearDown();
  }

  // A new image window showing image (none: empty), its settings plain.
  BitmapView *OpenImage(Arry image = Arry()) {
    BitmapFrame *f = NewImageWindow(*Client(), -1, nullptr, false);
    if (!f)
      return nullptr;
    BitmapView *v = f->View();
    imagewintest::PlainSettings(v->OwnSettings());
    if (image.Data())
      v->SetImage(std::move(image));
    uitest::Pump();
    return v;
  }

  // Runs call while each modal dialog that comes up is answered by script (its number counts
  // from 0); a dialog nobody answers is cancelled after two seconds.
  static void Answering(const std::function<void(HDialog &, int)> &script,
                        const std::function<void()> &call, int expectedDialogs) {
    imagewintest::DialogAnswer answer(script);
    call();
    EXPECT_EQ(answer.answered, expectedDialogs);
  }

  uitest::Prompts prompts;
};

} // namespace transfertest
