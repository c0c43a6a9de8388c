// FITS files gzip packed whole ("m31.fits.gz") dropped on an image window as light frames open
// as the FITS frames they are.

#include "imagewin/sources/res/drop_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/drop.h"
#include "support/packed_fits.h"

#include "base/datafile/support/temp_dir.h"

#include <string>

namespace {

using namespace imagewintest;

class PackedFitsOpenTest : public ImageWindowTest {
protected:
  std::string Packed(const char *name) {
    const std::string path = (dir.path / name).string();
    EXPECT_TRUE(WritePackedFits(path, RampImage(12, 7)));
    return path;
  }
  static void ExpectFrameShown(BitmapView *v, const std::string &name) {
    ASSERT_NE(v->CurrentImage(), nullptr);
    EXPECT_EQ(v->CurrentImage()->DimSize(0), 12u);
    EXPECT_EQ(v->CurrentImage()->DimSize(1), 7u);
    ASSERT_EQ(v->List()->Size(), 1);
    EXPECT_EQ(v->List()->Entry(0)->name, name);
  }
  static void Close(BitmapView *v) {
    v->Frame()->StateQuery(0);
    v->Frame()->CloseWindow();
    uitest::Pump();
  }
  TempDir dir;
};

TEST_F(PackedFitsOpenTest, DroppedOnAnImageWindowAsLightFrame) {
  for (const char *name : {"m31.fits.gz", "m32.FTS.gz"}) {
    SCOPED_TRACE(name);
    const std::string path = Packed(name);
    BitmapView *v = OpenEmpty();
    ASSERT_TRUE(v);
    uitest::Prompts prompts; // no box of the camera raw reader, no other question
    {
      uitest::DialogStep drop{"Bild laden:", {}, {}, kDropLightId};
      drop.checks = {{kDropSettingsCheckId, false}};
      DialogAnswer answer({drop});
      platform::DroppedFiles files;
      files.paths = {path};
      v->DropFiles(files, false, false);
    }
    ExpectFrameShown(v, path);
    Close(v);
  }
}

} // namespace
