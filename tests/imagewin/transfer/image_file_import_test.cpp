// One image of a file into a data set in the number format of dialog 17180, or into a new image
// window; videos of several key frames ask which one.

#include "app/client/import_request.h"
#include "base/datafile/file_kind.h"
#include "image/files/image_writers.h"
#include "image/pixels/drgb16.h"
#include "imagewin/transfer/image_file_import.h"
#include "imagewin/transfer/res/import_format_resources.h"
#include "imagewin/transfer/transfer_fixture.h"
#include "platform/avi_test_writer.h"
#include "platform/controls/button.h"
#include "ui/dialog/modal_script.h"
#include "ui/dialog/res/input_resources.h"

#include <cstring>
#include <filesystem>

namespace {

using namespace transfertest;
using imagewintest::Ramp;
using imagewintest::RampImage;

// Checks the conversion of imported pixels first on small arrays, then as part of whole imports
// from PNG and AVI files written into the test's directory. Import starts each request from the
// client's stored options and aims it at the next free data set, so the order of imports within a
// test matters: a format chosen once shapes the next dialog. The result is null for success, an
// empty text for a cancelled dialog and otherwise the error text. ValueAt reads the converted
// field and needs an array of doubles.
double ValueAt(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  double v;
  std::memcpy(&v, it.Seek(x, y), sizeof v);
  return v;
}

TEST(ImportedPixels, FormatsOfTheImportDialog) {
  struct Case {
    const char *what;
    dRGB16 pixel;
    int format;
    double expected;
    // 0 demands the exact number, which the packed format can meet because it is a whole number.
    double tolerance;
  };
  const dRGB16 white = dRGB16::Make(65535, 65535, 65535);
  const Case cases[] = {
      {"packed 8 bit", dRGB16::Make(0x12FF, 0x3400, 0x56AB), ImportPacked8,
       0x12 + 256.0 * 0x34 + 65536.0 * 0x56, 0},
      {"weighted grey of white", white, ImportWeightedGrey, 255.99022406885348, 1e-9},
      // 65535 x 3 / 768, not the 255.99999993 an old description gives.
      {"mean grey of white", white, ImportMeanGrey, 255.99609375, 1e-6},
      {"mean grey", dRGB16::Make(256, 512, 768), ImportMeanGrey, 2.0, 1e-9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Arry image;
    // Two pixels, of which only x 1 is written; x 0 keeps the fill of a new image for the second
    // check.
    CreateRGB16Image(image, 2, 1);
    Arr2DIter it;
    it.Init(&image);
    c.pixel.Store(it.Seek(1, 0));
    // Converts the array in place: afterwards it holds doubles, so ValueAt sets up an iterator of
    // its own instead of using the one above.
    ConvertImportedPixels(image, c.format);
    EXPECT_NEAR(ValueAt(image, 1, 0), c.expected, c.tolerance);
    EXPECT_EQ(ValueAt(image, 0, 0), 0.0); // the fill marker of a new image counts as black
  }
  // 48-bit RGB keeps the pixels as they are.
  Arry image;
  CreateRGB16Image(image, 1, 1);
  Arr2DIter it;
  it.Init(&image);
  white.Store(it.address);
  ConvertImportedPixels(image, ImportRGB16);
  // Reads through the address taken before the call, so it also relies on the pixels staying where
  // they were.
  EXPECT_EQ(dRGB16::Load(it.address).w[2], 65535);
}

class ImageFileImportTest : public TransferTest {
protected:
  // Both depths are written from the same 12 x 8 ramp, so the tests can compare one pixel across
  // files. WritePng returns null on success.
  std::string WritePngFile(const char *name, bool sixteen) {
    const std::string path = (dir_ / name).string();
    EXPECT_EQ(WritePng(path.c_str(), RampImage(12, 8), sixteen, false, false), nullptr);
    return path;
  }
  // Imports the file into a new data set; the dialog 17180 (and an earlier question) answered.
  const char *Import(const std::string &file, uint32_t flags,
                     const std::function<void(HDialog &, int)> &script, int dialogs) {
    // Filled anew from the client's options each time; this is how an earlier choice reaches the
    // next dialog.
    request_.Init(Client()->importOptions);
    request_.fileName = file.c_str();
    // One past the last set: the import creates it, and the caller finds it under the count it
    // took before.
    request_.target = static_cast<int32_t>(Client()->DataSetCount());
    // Neither null nor empty, so a call that never ran cannot pass for a success or a cancel.
    const char *result = "nicht gerufen";
    Answering(
        script, [&] { result = Client()->ImportImageFile(request_, flags, FK_BINARY, windows); },
        dialogs);
    return result;
  }
  // Returns the preset choice as a format number: the buttons' ids follow the group's id in the
  // order of the formats. -1 means that none is checked.
  static int CheckedFormat(HDialog &d) {
    for (int k = 0; k < kImportFormatChoices; ++k)
      if (dynamic_cast<Button *>(d.GetControl(kImportFormatGroupId + 1 + k))->GetCheck() ==
          BST_CHECKED)
        return k;
    return -1;
  }
  // A member, so that a test can still read its errorText after Import has returned.
  ImportRequest request_;
  int32_t windows = 0;
};

TEST_F(ImageFileImportTest, DialogChoicesGiveDataSetsOrAWindow) {
  const std::string deep = WritePngFile("tief.png", true);
  const std::string flat = WritePngFile("flach.png", false);
  std::vector<int> preset;
  auto choose = [&](int format) {
    // The format is copied because choose has returned by the time the script runs; the list of
    // presets is shared by reference.
    return [&, format](HDialog &d, int) {
      EXPECT_EQ(d.GetCaption(), "Zielformat für Bild-Import:");
      // Read before any click, as the clicks below change the checked button.
      preset.push_back(CheckedFormat(d));
      if (format < 0) {
        uitest::Click(d, IDCANCEL);
        return;
      }
      uitest::Click(d, kImportFormatGroupId + 1 + format);
      uitest::Click(d, IDOK);
    };
  };
  const int before = static_cast<int>(Client()->DataSetCount());
  // Mean grey of a 16-bit image: the depth decides the colour preset, 48-bit RGB.
  ASSERT_EQ(Import(deep, kImportAskFormat, choose(ImportMeanGrey), 1), nullptr);
  const BrelixData *set = Client()->DataSet(before);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->Z.DimSize(0), 12u);
  ASSERT_EQ(set->Z.DimSize(1), 8u);
  const dRGB16 p = Ramp(5, 3);
  // The mean of the three words divided by 256, hence the sum over 768: 256, 512 and 768 would
  // give 2.
  EXPECT_NEAR(ValueAt(set->Z, 5, 3), (double(p.w[0]) + p.w[1] + p.w[2]) / 768, 1e-6);
  EXPECT_EQ(set->X.Count(), 12u);
  EXPECT_EQ(reinterpret_cast<const double *>(set->Y.Data())[7], 7.0);
  EXPECT_STREQ(set->comment, "Bitmap (tief.png)");

  // The grey choice is remembered; a colour choice follows the depth of the next image.
  ASSERT_EQ(Import(flat, kImportAskFormat, choose(ImportPacked8), 1), nullptr);
  EXPECT_EQ(ValueAt(Client()->DataSet(before + 1)->Z, 5, 3),
            (p.w[0] >> 8) + 256.0 * (p.w[1] >> 8) + 65536.0 * (p.w[2] >> 8));
  // A cancel gives an empty text, not null, and must use up no data set.
  EXPECT_EQ(Import(flat, kImportAskFormat, choose(-1), 1), std::string());
  ASSERT_EQ(Import(deep, kImportAskFormat, choose(ImportNewWindow), 1), nullptr);
  // In order: 48-bit for the deep file, the remembered grey, packed for the 8-bit file after a
  // colour choice, and 48-bit again for the deep one.
  EXPECT_EQ(preset, (std::vector<int>{ImportRGB16, ImportMeanGrey, ImportPacked8, ImportRGB16}));
  // Of four imports only two made sets: one was cancelled and one went into a window.
  EXPECT_EQ(static_cast<int>(Client()->DataSetCount()), before + 2);
  EXPECT_EQ(windows, 1);

  // Without the dialog the low bits give the format; an unreadable file gives the reader's text.
  ASSERT_EQ(Import(flat, ImportWeightedGrey, nullptr, 0), nullptr);
  // The 8-bit file has lost the low bytes, so the words are masked before weighting. The set is
  // number before + 2 because the cancel and the window took none.
  EXPECT_NEAR(ValueAt(Client()->DataSet(before + 2)->Z, 5, 3),
              0.00116796875 * (p.w[0] & 0xFF00) + 0.002292879184406859 * (p.w[1] & 0xFF00) +
                  0.0004453125 * (p.w[2] & 0xFF00),
              1e-9);
  const std::string broken = (dir_ / "kaputt.png").string();
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // import reads it.
  std::ofstream(broken) << "kein Bild";
  const char *error = Import(broken, 0, nullptr, 0);
  // Must stop here on null, since a std::string cannot be built from a null pointer.
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error), "");
  EXPECT_EQ(request_.errorText, std::string(error));
}

TEST_F(ImageFileImportTest, VideosAskForAKeyFrameOnlyWhenThereAreSeveral) {
  using namespace avi_test;
  // Writes one frame for each entry of keys; the entry says whether it is a key frame, and the
  // frame's number goes into its colour.
  auto video = [&](const char *name, std::vector<bool> keys) {
    Video v;
    v.width = 4;
    v.height = 2;
    for (size_t k = 0; k < keys.size(); ++k)
      v.frames.push_back({Rgb24Frame(4, 2, static_cast<int>(k)), keys[k]});
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(Save(path, Build(v)));
    return path;
  };
  // Key frames are 0 and 2 here, and only 0 in the second video.
  const std::string several = video("drei.avi", {true, false, true});
  const std::string single = video("einer.avi", {true, false});
  std::string caption;
  auto secondKeyFrame = [&](HDialog &d, int) {
    caption = d.GetCaption();
    // The number counts key frames from 1, not frames.
    uitest::Type(d, kInputEdit2Id, "2");
    uitest::Click(d, IDOK);
  };
  const int first = static_cast<int>(Client()->DataSetCount());
  ASSERT_EQ(Import(several, ImportPacked8 | kImportNoInfo, secondKeyFrame, 1), nullptr);
  EXPECT_EQ(caption, "Bild aus Video laden:");
  // Red is 100 + the frame number: the second key frame is frame 2.
  EXPECT_EQ(static_cast<int64_t>(ValueAt(Client()->DataSet(first)->Z, 0, 0)) & 0xFF, 102);
  // With a single key frame nothing is asked, so there is no script and no dialog is expected;
  // frame 0 gives 100.
  ASSERT_EQ(Import(single, ImportPacked8 | kImportNoInfo, nullptr, 0), nullptr);
  EXPECT_EQ(static_cast<int64_t>(ValueAt(Client()->DataSet(first + 1)->Z, 0, 0)) & 0xFF, 100);
}

} // namespace
