// The picture check a person makes: run with --gtest_also_run_disabled_tests under xvfb-run.
// The format and preview dialog on an image ImageMagick made, once with the histogram and a
// stretch marker (ORV_FORMAT_PNG, default format_dialog.png) and once with a free curve of five
// points (ORV_FORMAT_CURVE_PNG, default format_dialog_curve.png), and on a Bayer FITS file whose
// pattern the settings do not follow, the dialog naming the file's (ORV_FORMAT_BAYER_PNG, default
// format_dialog_bayer.png).

#include "image/decode/load_context.h"
#include "image/files/fits_writer.h"
#include "image/files/image_file_read.h"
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
  // curve: a free curve; bayer: the picture as a Bayer FITS file naming RGGB, read as GRBG.
  void Shoot(bool curve, bool bayer, const char *variable, const char *fallback) {
    if (std::system("convert -version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "ImageMagick is not installed";
    std::string dir = (std::filesystem::temp_directory_path() / "orv_format_pic_XXXXXX").string();
    ASSERT_TRUE(mkdtemp(dir.data()));
    const std::string png = std::string(dir) + "/sky.png";
    ASSERT_EQ(std::system(("convert -size 320x200 -seed 7 plasma:navy-orange -blur 0x2 " + png +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    std::string file = png;
    if (bayer) {
      ImageFileIter picture(nullptr, nullptr);
      ASSERT_TRUE(LoadImageFile(picture, png.c_str(), 0, true, 1));
      file = std::string(dir) + "/sky.fits";
      ASSERT_EQ(WriteFitsRGB16(file.c_str(), *picture.GetArray(), false,
                               FitsModeBayer | (2 << FitsModeCodeShift), nullptr),
                nullptr);
    }
    BitmapView *v = OpenEmpty();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->OpenImage(file.c_str()), 0);
    v->UpdateDisplay();
    DecodeSettings &work = FormatWorkingCopy();
    work = v->OwnSettings();
    if (bayer)
      work.decodeMode = static_cast<uint16_t>((work.decodeMode & ~DsModePatternMask) | DsModeBayer |
                                              (3 << DsModePatternShift));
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
  Shoot(false, false, "ORV_FORMAT_PNG", "format_dialog.png");
}

TEST_F(FormatPicture, DISABLED_WritesTheDialogWithAFreeCurve) {
  Shoot(true, false, "ORV_FORMAT_CURVE_PNG", "format_dialog_curve.png");
}

TEST_F(FormatPicture, DISABLED_WritesTheDialogNamingTheFilesPattern) {
  Shoot(false, true, "ORV_FORMAT_BAYER_PNG", "format_dialog_bayer.png");
}

} // namespace
