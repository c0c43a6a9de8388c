// Image windows on 16-bit files that ImageMagick writes (a colour PNG with "Oben links" in its top
// left corner and a grey FITS): the window shows what ImageMagick shows, right way up and with
// the colours in their places. The picture check a person makes writes the windows at 1:1 and
// fitted, with sub-field 3 and two regions marked, to PNG files named from ORV_IMAGEWIN_PNG
// (default "image_window" in the current folder): run with --gtest_also_run_disabled_tests under
// xvfb-run.

#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "imagewin/view/image_window_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace imagewintest;

bool HaveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

bool Shell(const std::string &cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_imagewin_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const char *n) const { return (dir / n).string(); }
};

// A binary PPM (P6, 8 bits) as RGB bytes, rows top-down.
bool ReadPpm(const std::string &name, int &w, int &h, std::vector<unsigned char> &rgb) {
  std::ifstream f(name, std::ios::binary);
  std::string magic;
  int max = 0;
  f >> magic >> w >> h >> max;
  f.get();
  if (magic != "P6" || max != 255 || w <= 0 || h <= 0)
    return false;
  rgb.resize(static_cast<size_t>(w) * h * 3);
  f.read(reinterpret_cast<char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return static_cast<bool>(f);
}

bool MakeFiles(const Scratch &s, int scale) {
  const std::string size = std::to_string(240 * scale) + "x" + std::to_string(160 * scale);
  const std::string last = std::to_string(240 * scale - 1) + "," + std::to_string(160 * scale - 1);
  const std::string text = " -font DejaVu-Sans -pointsize " + std::to_string(20 * scale) +
                           " -annotate +" + std::to_string(6 * scale) + "+" +
                           std::to_string(24 * scale) + " 'Oben links' ";
  return Shell("convert -size " + size + " xc: -sparse-color Bilinear '0,0 #FF2000 " +
               std::to_string(240 * scale - 1) + ",0 #00FF40 0," + std::to_string(160 * scale - 1) +
               " #1040FF " + last + " #FFFFF0' -fill white" + text +
               "-depth 16 'png48:" + s.File("colour.png") + "'") &&
         Shell("convert -size " + size + " gradient:white-black -fill black" + text +
               "-depth 16 '" + s.File("grey.fits") + "'");
}

Arry Load(const std::string &file) {
  ImageFileIter it(nullptr, nullptr);
  Arry image;
  if (LoadImageFile(it, file.c_str(), 0, true, 1) && it.GetArray())
    image.Assign(*it.GetArray(), Arry::CopyShare);
  return image;
}

// The largest difference between the window's view and ImageMagick's 8-bit picture.
int LargestDifference(const Scratch &s, const Painted &view, const std::string &file) {
  const std::string ref = s.File("ref.ppm");
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  if (!Shell("convert '" + file + "' -depth 8 '" + ref + "'") || !ReadPpm(ref, w, h, rgb))
    return 1000;
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Colour c = view.GetPixel({x, y});
      const unsigned char *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      worst = std::max({worst, std::abs(int(c & 0xFF) - p[0]), std::abs(int(c >> 8 & 0xFF) - p[1]),
                        std::abs(int(c >> 16 & 0xFF) - p[2])});
    }
  return worst;
}

TEST_F(ImageWindowTest, ShowsImageMagickFilesRightWayUpWithTheirColours) {
  if (!HaveConvert())
    GTEST_SKIP() << "ImageMagick (convert) is not installed";
  Scratch s;
  ASSERT_TRUE(MakeFiles(s, 1));
  for (const char *name : {"colour.png", "grey.fits"}) {
    BitmapView *v = OpenWith(Load(s.File(name)));
    ASSERT_TRUE(v && v->CurrentImage()) << name;
    const Painted view = Paint(*v);
    EXPECT_LE(LargestDifference(s, view, s.File(name)), 2) << name;
    // The margin beside the picture.
    EXPECT_EQ(view.GetPixel({250, 10}), 0x404040u) << name;
  }
}

std::string PicturePath(const char *suffix) {
  const char *base = std::getenv("ORV_IMAGEWIN_PNG");
  return std::string(base ? base : "image_window") + suffix;
}

TEST_F(ImageWindowTest, DISABLED_WritesTheWindowsOnBothFiles) {
  if (!HaveConvert())
    GTEST_SKIP() << "ImageMagick (convert) is not installed";
  Scratch s;
  ASSERT_TRUE(MakeFiles(s, 6));
  struct Shot {
    const char *file;
    bool fitted;
    const char *suffix;
  };
  for (const Shot &shot :
       {Shot{"colour.png", false, "_png_1zu1.png"}, Shot{"colour.png", true, "_png_angepasst.png"},
        Shot{"grey.fits", false, "_fits_1zu1.png"},
        Shot{"grey.fits", true, "_fits_angepasst.png"}}) {
    BitmapView *v = OpenWith(Load(s.File(shot.file)), shot.fitted);
    ASSERT_TRUE(v && v->CurrentImage());
    Paint(*v);
    // At 1:1 a window smaller than the picture scrolls; the fitted one is made a little larger
    // than the picture, which shows the margin.
    const Rect placed = v->Frame()->GetWindowRect();
    if (shot.fitted)
      v->Frame()->MoveWindow({0, 0, placed.Width() + 60, placed.Height() + 40});
    else
      v->Frame()->MoveWindow({0, 0, 700, 520});
    Paint(*v);
    // Sub-field 3 (outlined, not shown) and two regions.
    SubField third;
    third.axis[0].start = 60;
    third.axis[0].count = 300;
    third.axis[1].start = 200;
    third.axis[1].count = 200;
    v->DefineSubField(2, third, false);
    SubField region;
    region.axis[0].start = 420;
    region.axis[0].count = 150;
    region.axis[1].start = 560;
    region.axis[1].count = 100;
    v->AddRegion(region);
    region.axis[0].start = 900;
    region.axis[1].start = 200;
    v->AddRegion(region);
    Paint(*v);
    BitmapFrame *f = v->Frame();
    const Rect r = frame->GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(*frame, dc));
    EXPECT_TRUE(dc.SavePng(PicturePath(shot.suffix)));
    f->Destroy();
    uitest::Pump();
  }
}

} // namespace
