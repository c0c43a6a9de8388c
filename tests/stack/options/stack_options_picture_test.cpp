// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run for
// the real look). The option dialogs of an addition are written as PNGs whose names start with
// ORV_STACKOPTS_PNG (default "stackopts" in the current folder): 19100, 18760, 18761, the sigma
// rows and 18750.

#include "imagewin/view/image_window_fixture.h"
#include "stack/imagelist/image_list.h"
#include "stack/options/res/stack_options_resources.h"
#include "stack/options/stack_options_dialog.h"

#include <cstdlib>

namespace {

using namespace imagewintest;

std::string PicturePath(const std::string &what) {
  const char *prefix = std::getenv("ORV_STACKOPTS_PNG");
  return std::string(prefix ? prefix : "stackopts") + "_" + what + ".png";
}

void Save(Window &w, const std::string &what) {
  uitest::Pump(10);
  const Rect r = w.GetClientRect();
  MemoryDC dc({std::max(r.Width(), 1), std::max(r.Height(), 1)});
  ASSERT_TRUE(RenderWindow(w, dc));
  EXPECT_TRUE(dc.SavePng(PicturePath(what).c_str())) << what;
}

class StackOptionsPicture : public ImageWindowTest {};

} // namespace

TEST_F(StackOptionsPicture, DISABLED_WritesTheOptionDialogs) {
  uitest::Prompts prompts;
  ImageList list;
  for (int i = 0; i < 5; ++i)
    list.AppendEntry(("/f" + std::to_string(i) + ".fits").c_str());
  list.master = 0;
  list.StackOptions = 0x2080;
  const auto saveAndCancel = [](const char *what) {
    return [what](HDialog &d, int) {
      Save(d, what);
      uitest::Click(d, IDCANCEL);
    };
  };
  StackOptionsWindow w;
  w.subFieldEnabled = true;
  w.bayer = true;
  {
    DialogAnswer answer(saveAndCancel("19100"));
    AskStackOptions(frame, list, w);
  }
  int32_t flags = 3;
  for (bool skipped : {false, true}) {
    DialogAnswer answer(saveAndCancel(skipped ? "18761" : "18760"));
    AskDeviationLimits(frame, list, flags, skipped);
  }
  {
    SigmaExportSettings s;
    DialogAnswer answer(saveAndCancel("sigma_rows"));
    AskSigmaExport(frame, s);
  }
  {
    bool test = false;
    DialogAnswer answer(saveAndCancel("18750"));
    AskCombination(frame, list, test, [](const ImageList &) { return 1.0; });
  }
}
