// The whole calibration road against an independent model: darks, flats and a light written by
// astropy, masters computed from the folder through the window's commands with every dialog
// answered, saved, read back, the input cropped from a sub-field and the calibrated result image
// compared with numpy's arithmetic.

#include "imagewin/mastercalc/master_test_support.h"
#include "imagewin/view/image_window_fixture.h"

#include "image/files/image_save.h"
#include "image/pixels/bayer_code.h"
#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "stack/mastercalc/master_options.h"
#include "ui/dialog/modal_script.h"
#include "ui/dialog/res/input_resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace imagewintest;
using namespace platform;

namespace {

constexpr int kW = 64, kH = 48;
// Debian's interpreter: the one the packages python3-numpy and python3-astropy belong to.
constexpr const char *kPython = "/usr/bin/python3";

bool PythonModelAvailable() {
  const std::string probe =
      std::string(kPython) + " -c 'import numpy, astropy.io.fits' >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// Writes the frames and the expected results (little-endian uint16, stored row by row) into the
// folder. Darks: 1000 + 10 i + a pattern, hot pixels on both sides of the cut-out limit, 20 and 26
// degrees in turn. Flats: a valley inside the sub-field, no temperature. Light: dark level plus a
// signal.
constexpr const char *kModel = R"PY(
import sys
import numpy as np
from astropy.io import fits

d = sys.argv[1]
W, H = 64, 48
y, x = np.mgrid[0:H, 0:W]
pattern = (x * 7 + y * 13) % 97

def write(name, data, temp=None):
    hdr = fits.Header()
    hdr['ROWORDER'] = 'TOP-DOWN'
    if temp is not None:
        hdr['CCD-TEMP'] = temp
    fits.PrimaryHDU(data.astype(np.uint16), header=hdr).writeto(d + '/' + name, overwrite=True)

def expect(name, data):
    np.asarray(data).astype('<u2').tofile(d + '/' + name)

darks = []
for i in range(10):
    f = 1000 + 10 * i + pattern
    if i == 3:
        f[7, 9] = 60000
    if i == 6:
        f[30, 40] = 51201
    if i == 8:
        f[20, 20] = 51200
    darks.append(f)
    write('dark%d.fits' % i, f, 26.0 if i % 2 else 20.0)
flats = []
for i in range(5):
    # Lowest in the middle, steep enough that the dark pattern cannot move the minimum.
    f = 20000 + 300 * i + 400 * abs(x - 30) + 300 * abs(y - 24)
    flats.append(f)
    write('flat%d.fits' % i, f)
light = 1045 + pattern + 2000 + 15 * ((x * 3 + y * 5) % 17)
write('light.fits', light)

# Master dark: the mean of the frames a pixel was not cut out of (limits of 200 in 8-bit units:
# a grey value above 51200 is cut out).
stack = np.array(darks, dtype=np.float64)
keep = stack <= 51200
dark = np.rint((stack * keep).sum(0) / keep.sum(0))
# Master flat: the mean of the flats less the master dark; grey frames need no equalising of
# the colour channels (every channel has the same mean).
flat = np.rint(np.array(flats, dtype=np.float64).mean(0) - dark)
expect('dark.raw', dark)
expect('flat.raw', flat)
expect('light.raw', light)
# Calibrated: (v - D) times the flat's smallest value over F, single precision, truncated.
g = np.float32(flat[flat > 0].min())
factor = g / flat.astype(np.float32)
cal = np.trunc((light - dark).astype(np.float32) * factor)
expect('calibrated.raw', np.clip(cal, 0, 65535))
)PY";

// An RGGB mosaic (red at even x and even y) with hot photosites, and numpy's n x n bins of it:
// per colour the sum of the block less its brightest values (h = 1: the largest when there is
// more than one; h >= 2: min(capacity, count div h) of them), divided by the count left.
constexpr const char *kBinModel = R"PY(
import sys
import numpy as np

d = sys.argv[1]
W, H = 32, 24
y, x = np.mgrid[0:H, 0:W]
red = (y % 2 == 0) & (x % 2 == 0)
blue = (y % 2 == 1) & (x % 2 == 1)
green = ~(red | blue)
m = np.where(red, 1000 + 17 * x + 3 * y, np.where(blue, 3000 + 5 * x + 11 * y, 2000 + 7 * x + 13 * y))
rng = np.random.default_rng(5)
for k in range(14):
    m[rng.integers(0, H), rng.integers(0, W)] = 60000 - 1000 * k
m.astype('<u2').tofile(d + '/mosaic.raw')

def bins(n, h):
    out = np.zeros((H // n, W // n, 3), dtype=np.int64)
    up, down = (n + 1) // 2, n // 2
    for Y in range(H // n):
        for X in range(W // n):
            for c, sites in enumerate((red, green, blue)):
                block = m[Y * n:(Y + 1) * n, X * n:(X + 1) * n]
                v = np.sort(block[sites[Y * n:(Y + 1) * n, X * n:(X + 1) * n]])[::-1]
                if c == 1:
                    cap = h if h < 2 else min(32, (up * up + down * down) // h)
                else:
                    cap = h if h < 2 else min(16, up * up // h)
                drop = 0
                if h == 1 and len(v) > 1 and cap > 0:
                    drop = 1
                elif h >= 2:
                    drop = min(cap, len(v) // h)
                kept = v[drop:]
                out[Y, X, c] = int(kept.sum()) // len(kept)
    return out

for n, h in ((2, 0), (4, 1), (4, 2)):
    bins(n, h).astype('<u2').tofile(d + '/bin%d_%d.raw' % (n, h))
)PY";

std::vector<uint16_t> ReadRaw(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint16_t> v(bytes.size() / 2);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                 static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return v;
}

uint16_t Word(const Arry &a, int x, int y, int c) {
  Arr2DIter it;
  it.Init(const_cast<Arry *>(&a));
  return dRGB16Word(it.Seek(x, y), c);
}

// The number of pixels of the image (w x h, shown from (x0, y0) of the model's frame, model
// row r(y)) whose channel c differs from the model by more than one.
int Mismatches(const Arry &image, const std::vector<uint16_t> &model, int x0, int y0, bool flipped,
               int c = 0) {
  const int w = static_cast<int>(image.DimSize(0)), h = static_cast<int>(image.DimSize(1));
  int bad = 0;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      const int row = flipped ? kH - 1 - (y + y0) : y + y0;
      const int expected = model[static_cast<size_t>(row) * kW + x + x0];
      const int got = Word(image, x, y, c);
      if (std::abs(got - expected) > 1 && ++bad <= 5)
        ADD_FAILURE() << "(" << x << ", " << y << "): " << got << " against " << expected;
    }
  return bad;
}

class CalibrationCheckTest : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    FlatOptionRecord() = FlatMasterOptions{};
    DarkOptionRecord() = DarkMasterOptions{};
    HotOptionRecord() = HotMasterOptions{};
    RawComputationChoice() = -1;
  }
  static FileDialogResult Chosen(const mastertest::Scratch &s,
                                 const std::vector<std::string> &names, int filter = 1) {
    FileDialogResult r;
    r.folder = s.dir.string();
    r.names = names;
    r.filterIndex = filter;
    return r;
  }
  static std::vector<std::string> Names(const char *stem, int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
      names.push_back(stem + std::to_string(i) + ".fits");
    return names;
  }
  static void Verify(const std::string &file) {
    if (std::system("command -v fitsverify >/dev/null 2>&1") != 0)
      return;
    EXPECT_EQ(std::system(("fitsverify -q -e '" + file + "' >/dev/null 2>&1").c_str()), 0) << file;
  }
};

// Presses the option dialog's OK and lets the job run.
struct PressOk {
  int okId;
  void operator()(HDialog &d, int) {
    if (d.GetControl(okId))
      uitest::Click(d, okId);
  }
};

} // namespace

TEST_F(CalibrationCheckTest, MastersFromAFolderCalibrateACroppedLightAsNumpyDoes) {
  if (!PythonModelAvailable())
    GTEST_SKIP() << "python3-numpy or python3-astropy is missing for " << kPython
                 << ": the independent calibration check needs both";
  mastertest::Scratch s;
  {
    std::ofstream(s.File("model.py")) << kModel;
    const std::string run =
        std::string(kPython) + " '" + s.File("model.py") + "' '" + s.dir.string() + "'";
    ASSERT_EQ(std::system(run.c_str()), 0) << run;
  }
  const auto darkModel = ReadRaw(s.File("dark.raw"));
  const auto flatModel = ReadRaw(s.File("flat.raw"));
  const auto lightModel = ReadRaw(s.File("light.raw"));
  const auto calibratedModel = ReadRaw(s.File("calibrated.raw"));
  ASSERT_EQ(calibratedModel.size(), size_t{kW} * kH);

  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  v->OwnSettings().tempCoefficient = 6 * 256;
  uitest::Prompts prompts;
  ASSERT_EQ(v->OpenImage(s.File("light.fits").c_str()), 0);
  const Arry *light = v->CurrentImage();
  ASSERT_NE(light, nullptr);
  ASSERT_EQ(light->DimSize(0), size_t{kW});
  ASSERT_EQ(light->DimSize(1), size_t{kH});
  // Which way the window shows the stored rows; everything below follows it.
  const bool flipped = Word(*light, 0, 0, 0) != lightModel[0];
  ASSERT_EQ(Mismatches(*light, lightModel, 0, 0, flipped), 0);

  // The master dark and the master flat from the folder, every option dialog confirmed.
  prompts.AnswerOpenFile(Chosen(s, Names("dark", 10)));
  prompts.AnswerOpenFile(Chosen(s, Names("flat", 5)));
  {
    // The cut-out on, every limit 200 (8-bit units).
    DialogAnswer answer([](HDialog &d, int) {
      if (!d.GetControl(kDarkOkId))
        return;
      if (auto *cutOut = dynamic_cast<Button *>(d.GetControl(kDarkFirstCheckId));
          cutOut && cutOut->GetCheck() != BST_CHECKED)
        cutOut->Click();
      for (int id : {kDarkRedLimitId, kDarkGreenLimitId, kDarkBlueLimitId, kDarkMeanLimitId})
        uitest::Type(d, id, "200");
      uitest::Click(d, kDarkOkId);
    });
    v->RunCommand(18282);
  }
  {
    DialogAnswer answer(PressOk{kFlatOkId});
    v->RunCommand(18402);
  }
  const CalibMaster &dark = v->Master(MasterDark);
  const CalibMaster &flat = v->Master(MasterFlat);
  ASSERT_TRUE(dark.HasImage());
  ASSERT_TRUE(flat.HasImage());
  const std::string darkText = dark.description.text ? dark.description.text : "";
  EXPECT_NE(darkText.find(", Stack(10)"), std::string::npos) << darkText;
  EXPECT_NE(darkText.find(" Teff=23.5°C"), std::string::npos) << darkText;
  EXPECT_EQ(Mismatches(dark.image, darkModel, 0, 0, flipped), 0);
  EXPECT_EQ(Mismatches(flat.image, flatModel, 0, 0, flipped), 0);

  // Saved as FITS, and read back in place of the computed ones.
  prompts.AnswerSaveFile(FileDialogResult{s.dir.string(), {"dark_S10.fits"}, ImgSaveFits});
  v->RunCommand(18325);
  prompts.AnswerSaveFile(FileDialogResult{s.dir.string(), {"flat_S5.fits"}, ImgSaveFits});
  v->RunCommand(18416);
  Verify(s.File("dark_S10.fits"));
  Verify(s.File("flat_S5.fits"));
  v->DeleteMaster(MasterDark);
  v->DeleteMaster(MasterFlat);
  ASSERT_FALSE(v->Master(MasterDark).HasImage());
  prompts.AnswerOpenFile(Chosen(s, {"dark_S10.fits"}));
  v->RunCommand(18324);
  prompts.AnswerOpenFile(Chosen(s, {"flat_S5.fits"}));
  v->RunCommand(18404);
  ASSERT_TRUE(dark.HasImage());
  ASSERT_TRUE(flat.HasImage());
  EXPECT_TRUE(dark.Has(CalibMaster::Stored));
  EXPECT_EQ(Mismatches(dark.image, darkModel, 0, 0, flipped), 0);
  EXPECT_EQ(Mismatches(flat.image, flatModel, 0, 0, flipped), 0);

  // The crop margins from a sub-field (x 10 + 40, y 8 + 30 of 64 x 48; y counts from the
  // bottom row); the window is then reduced to the sub-field, masters included.
  SubField area;
  area.axis[0] = {10, 40, 1};
  area.axis[1] = {8, 30, 1};
  v->DefineSubField(2, area, true);
  {
    DialogAnswer answer([](HDialog &d, int) { uitest::Click(d, IDOK); });
    v->RunCommand(18337);
  }
  EXPECT_EQ(v->GetCropRecord(), (CropRecord{10, 14, 10, 8}));
  // FITS frames are read whole (the margins cut raw camera frames): the sub-field is put back.
  v->DefineSubField(2, area, true);
  prompts.AnswerMessageBox(IDOK, "Die Bilderliste wurde deaktiviert");
  v->RunCommand(18448);
  const Arry *cropped = v->CurrentImage();
  ASSERT_NE(cropped, nullptr);
  ASSERT_EQ(cropped->DimSize(0), 40u);
  ASSERT_EQ(cropped->DimSize(1), 30u);
  ASSERT_EQ(Mismatches(*cropped, lightModel, 10, 8, flipped), 0);
  EXPECT_EQ(dark.image.DimSize(0), 40u);
  EXPECT_EQ(flat.image.DimSize(1), 30u);

  // The result image of the current settings, in this window.
  prompts.AnswerMessageBox(IDNO, "Ergebnis in einem neuen Fenster anzeigen?");
  v->RunCommand(18446);
  const Arry *result = v->CurrentImage();
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->DimSize(0), 40u);
  ASSERT_EQ(result->DimSize(1), 30u);
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(Mismatches(*result, calibratedModel, 10, 8, flipped, c), 0) << "channel " << c;
  EXPECT_TRUE(prompts.Failures().empty());
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(CalibrationCheckTest, SuperpixelAndBinsWithHotPixelsRemovedMatchNumpy) {
  if (!PythonModelAvailable())
    GTEST_SKIP() << "python3-numpy is missing for " << kPython
                 << ": the independent binning check needs it";
  mastertest::Scratch s;
  {
    std::ofstream(s.File("bins.py")) << kBinModel;
    const std::string run =
        std::string(kPython) + " '" + s.File("bins.py") + "' '" + s.dir.string() + "'";
    ASSERT_EQ(std::system(run.c_str()), 0) << run;
  }
  constexpr int w = 32, h = 24;
  const auto mosaic = ReadRaw(s.File("mosaic.raw"));
  ASSERT_EQ(mosaic.size(), size_t{w} * h);
  Arry image;
  CreateRGB16Image(image, w, h);
  {
    Arr2DIter it;
    it.Init(&image);
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        dRGB16::Make(mosaic[static_cast<size_t>(y) * w + x], 0, 0).Store(it.Seek(x, y));
  }
  struct Case {
    int n, hot;
  };
  for (const Case c : {Case{2, 0}, Case{4, 1}, Case{4, 2}}) {
    SCOPED_TRACE("factor " + std::to_string(c.n) + ", hot pixels " + std::to_string(c.hot));
    Arry copy;
    copy.Assign(image, 0);
    BitmapView *v = OpenWith(std::move(copy));
    ASSERT_NE(v, nullptr);
    DecodeSettings &settings = v->OwnSettings();
    // An RGGB mosaic, not decoded in the preview.
    settings.decodeMode = static_cast<uint16_t>((settings.decodeMode & ~0x77) | 0x11 | (2 << 5));
    {
      DialogAnswer answer([&](HDialog &d, int run) {
        uitest::Type(d, kInputEditId, std::to_string(run == 0 ? c.n : c.hot).c_str());
        uitest::Click(d, IDOK);
      });
      v->SendMessage(WM_COMMAND, static_cast<WParam>(18440), 0);
      ASSERT_EQ(answer.answered, 2);
    }
    const Arry *result = v->CurrentImage();
    ASSERT_NE(result, nullptr);
    const int bw = w / c.n, bh = h / c.n;
    ASSERT_EQ(result->DimSize(0), size_t(bw));
    ASSERT_EQ(result->DimSize(1), size_t(bh));
    const auto model =
        ReadRaw(s.File("bin" + std::to_string(c.n) + "_" + std::to_string(c.hot) + ".raw"));
    int bad = 0;
    for (int X = 0; X < bw; ++X)
      for (int Y = 0; Y < bh; ++Y)
        for (int k = 0; k < 3; ++k) {
          const int expected = model[(static_cast<size_t>(Y) * bw + X) * 3 + k];
          if (Word(*result, X, Y, k) != expected && ++bad <= 5)
            ADD_FAILURE() << "(" << X << ", " << Y << ") channel " << k << ": "
                          << Word(*result, X, Y, k) << " against " << expected;
        }
    EXPECT_EQ(bad, 0);
  }
}
