// The picture check a person makes: run with --gtest_also_run_disabled_tests under xvfb-run.
// The format and preview dialog on an image ImageMagick made, once with the histogram and a
// stretch marker (ORV_FORMAT_PNG, default format_dialog.png) and once with a free curve of five
// points (ORV_FORMAT_CURVE_PNG, default format_dialog_curve.png).

#include "imagewin/format/histo_dialog.h"
#include "imagewin/view/image_window_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace imagewintest;
using namespace platform;

class FormatPicture : public ImageWindowTest {
protected:
  void Shoot(bool curve, const char *variable, const char *fallback) {
    if (std::system("convert -version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "ImageMagick is not installed";
    char dir[] = "/tmp/orv_format_pic_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string png = std::string(dir) + "/sky.png";
    ASSERT_EQ(std::system(("convert -size 320x200 -seed 7 plasma:navy-orange -blur 0x2 " + png +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    BitmapView *v = OpenEmpty();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->OpenImage(png.c_str()), 0);
    v->UpdateDisplay();
    DecodeSettings &work = FormatWorkingCopy();
    work = v->OwnSettings();
    work.edgeCompression = 8;
    work.rangeLow = 8000;
    work.rangeHigh = 40000;
    work.gradationType = GradGamma;
    work.gamma = 0.8;
    if (curve) {
      GradationPoints p;
      p.x = {0.001, 0.25, 0.5, 0.75, 1.0};
      p.y = {0.0, 0.45, 0.7, 0.88, 1.0};
      p.StoreInto(work);
      work.SetFreeCurveMode(2);
    }
    HistoDialog d(*v, work);
    ASSERT_TRUE(d.Create());
    d.Show(SW_SHOW);
    d.Preview(kPreviewRender);
    uitest::PumpUntil([&] { return v->DisplayState() == 0; }, 2000);
    uitest::Pump(20);
    d.UpdateDiagram();
    uitest::Pump(20);
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(d, dc));
    const char *path = std::getenv(variable);
    EXPECT_TRUE(dc.SavePng(path ? path : fallback));
    d.Destroy(IDCANCEL);
    v->UsePreviewSettings(nullptr);
    std::filesystem::remove_all(dir);
  }
};

TEST_F(FormatPicture, DISABLED_WritesTheDialogWithHistogramAndStretchMarker) {
  Shoot(false, "ORV_FORMAT_PNG", "format_dialog.png");
}

TEST_F(FormatPicture, DISABLED_WritesTheDialogWithAFreeCurve) {
  Shoot(true, "ORV_FORMAT_CURVE_PNG", "format_dialog_curve.png");
}

} // namespace
