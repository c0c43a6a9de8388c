// The conversion run: names of the written files, images written unchanged through an empty
// calibration, existing files never overwritten, and the write-error box's three answers.

#include "image/decode/load_context.h"
#include "image/files/fits_writer.h"
#include "image/files/image_file_read.h"
#include "image/files/image_save.h"
#include "image/pixels/drgb16.h"
#include "platform/dc.h"
#include "platform/messages.h"
#include "stack/convert/convert_job.h"
#include "stack/imagelist/image_list_entry.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

// Checks the name builder on a table, then drives a ConvertJob through a real progress dialog and
// its message loop. MakeJob writes grey ramps as FITS frames into a scratch folder and fills the
// fixture's list and job. The dialog then converts them into "out", and the tests read back the
// files, the converted count and the recorded message boxes. Answers to the boxes have to be
// queued before messages are pumped, because the boxes come up during the run.
TEST(ConvertNames, SourceNameWithFrameSuffixAndTargetFolderAndExtension) {
  struct Case {
    const char *target, *source;
    uint32_t frame;
    const char *expected;
  };
  // The target gives only the folder and the extension, the source gives the stem. Frame 0 adds no
  // suffix, frame 12 adds "_0012". A dot in a folder name is no extension: "/out.d/x" has none, so
  // "a.b.fits" loses just its last part and becomes "/out.d/a.b".
  const Case cases[] = {
      {"/out/ignored.png", "/in/m31.avi", 3, "/out/m31_0003.png"},
      {"/out/ignored.png", "/in/m31.avi", 12, "/out/m31_0012.png"},
      {"/out/ignored.png", "/in/light.fits", 0, "/out/light.png"},
      {"/out/x.tif", "/in.d/noext", 0, "/out/noext.tif"},
      {"/out/x.tif", "/in.d/noext", 7, "/out/noext_0007.tif"},
      {"/out.d/x", "/in/a.b.fits", 0, "/out.d/a.b"},
      {"x.fits", "/in/a.cr2", 0, "a.fits"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ConvertTargetName(c.target, c.source, c.frame), c.expected)
        << c.source << " " << c.frame;
}

namespace {

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_convert_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer of a local string.
    dir = mkdtemp(t.data());
    std::filesystem::create_directory(dir / "out");
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

constexpr int32_t kW = 24, kH = 16;

// A grey ramp: pixel (x, y) = base + 10 x + 300 y.
Arry Ramp(uint16_t base) {
  Arry a;
  CreateRGB16Image(a, kW, kH);
  Arr2DIter it;
  it.Init(&a);
  for (int32_t j = 0; j < kH; ++j)
    for (int32_t i = 0; i < kW; ++i)
      dRGB16::Grey(static_cast<uint16_t>(base + 10 * i + 300 * j))
          .Store(it.address + i * it.cursor[0].step + j * it.cursor[1].step);
  return a;
}

// Grey value at (x, y) of an image file, -1 when it cannot be read.
int ValueAt(const std::string &path, int32_t x, int32_t y) {
  // An image of another size also gives -1, which keeps the offset computed below inside the
  // pixels.
  ImageFileIter it(nullptr, nullptr);
  if (!LoadImageFile(it, path.c_str(), 0, true, 1))
    return -1;
  Arry *a = it.GetArray();
  if (!a || a->DimSize(0) != kW || a->DimSize(1) != kH)
    return -1;
  Arr2DIter c;
  c.Init(a);
  return dRGB16::Load(c.address + x * c.cursor[0].step + y * c.cursor[1].step).w[1];
}

class ConvertRun : public ::testing::Test {
protected:
  // Master (entry 0) and frames with bases 1000, 2000, ..., all marked; conversion takes
  // unaligned entries too.
  ConvertJob &MakeJob(int frames) {
    // Starting from an empty list lets one test call this several times without entries piling up.
    // Frames already on disk are reused.
    list = ImageList();
    for (int k = 0; k < frames; ++k) {
      const std::string path = s.File("f" + std::to_string(k) + ".fits");
      if (!std::filesystem::exists(path)) {
        EXPECT_EQ(WriteFitsRGB16(path.c_str(), Ramp(static_cast<uint16_t>(1000 * (k + 1))), false,
                                 FitsModeGrey, nullptr),
                  nullptr);
      }
      list.AppendEntry(path.c_str()).SetMarked(true);
    }
    list.master = 0;
    list.StackOptions = static_cast<uint16_t>(list.DefaultStackOptions(true));
    job = new ConvertJob(nullptr, &list);
    job->SetMaster(list.MasterEntry(), false);
    job->BuildList();
    // "name" never shows up in the output: frame f0.fits is written as out/f0.fits.
    job->target.Assign(s.File("out/name.fits").c_str());
    job->format = ImgSaveFits;
    return *job;
  }
  // Runs to the end; the count of converted images.
  int Run() {
    // The dialog deletes itself on closing, so after the pump starts it is looked up by its handle
    // and the pointer is not used again.
    auto *d = new CnvProgressDialog(nullptr, job, true);
    d->SetDeleteOnClose(true);
    converted = -1;
    EXPECT_TRUE(d->Create());
    const Handle h = d->GetHandle();
    // The count is read while the dialog lives.
    EXPECT_TRUE(uitest::PumpUntil(
        [&] {
          auto *w = dynamic_cast<CnvProgressDialog *>(Window::FromHandle(h));
          if (!w)
            return true;
          // Overwritten on each poll, so the last value seen before the window vanished is
          // returned; -1 means that no poll found the dialog.
          converted = w->ConvertedCount();
          return false;
        },
        10000));
    return converted;
  }
  std::string Out(int k) const { return s.File("out/f" + std::to_string(k) + ".fits"); }

  Scratch s;
  ImageList list;
  ConvertJob *job = nullptr;
  int converted = -1;
};

} // namespace

TEST_F(ConvertRun, WritesEveryImageUnchangedAndKeepsExistingFiles) {
  uitest::Prompts prompts;
  MakeJob(3);
  EXPECT_EQ(Run(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(ValueAt(Out(k), 0, 0), 1000 * (k + 1)) << k;
    // The corner opposite (0, 0): for f0 it is 1000 + 10 * 23 + 300 * 15 = 5730. Checking both
    // corners would show a shifted, flipped or rescaled image.
    EXPECT_EQ(ValueAt(Out(k), 23, 15), 1000 * (k + 1) + 230 + 4500) << k;
  }
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(ConvertRun, WriteErrorBoxRetriesIgnoresOrAborts) {
  struct Case {
    const char *what;
    std::vector<int> answers;
    int converted;
    std::vector<bool> written; // f0, f2 (f1 exists beforehand)
  };
  // f1 is blocked in each case. Ignoring skips it and goes on to f2, which makes 2 converted;
  // aborting stops after f0, which makes 1. Retrying changes nothing while the file is still
  // there, so the box returns and needs another answer.
  const Case cases[] = {
      {"ignore", {IDIGNORE}, 2, {true, true}},
      {"retry twice, then ignore", {IDRETRY, IDRETRY, IDIGNORE}, 2, {true, true}},
      {"abort", {IDABORT}, 1, {true, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uitest::Prompts prompts;
    for (int a : c.answers)
      prompts.AnswerMessageBox(
          a, "Eine Datei dieses Namens existiert bereits - bitte zuerst löschen!");
    MakeJob(3);
    // The previous case left its own f0 and f2 here, and they would raise further boxes.
    std::filesystem::remove_all(s.dir / "out");
    std::filesystem::create_directory(s.dir / "out");
    { std::ofstream(Out(1)) << "keep"; }
    // The text file was closed at the end of its block, so its content is on disk before the run
    // looks at it.
    EXPECT_EQ(Run(), c.converted);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    ASSERT_EQ(prompts.Records().size(), c.answers.size());
    // rfind with position 0 tests for a prefix: the text must begin with the path of f1. The low
    // four bits of the type hold the button set, the higher ones icon and default button.
    for (const PromptRecord &r : prompts.Records()) {
      EXPECT_EQ(r.caption, "Fehler beim Schreiben:");
      // Every retry is about the same image.
      EXPECT_EQ(r.text.rfind(Out(1) + " :\n\n", 0), 0u) << r.text;
      EXPECT_EQ(r.type & 0xF, MB_ABORTRETRYIGNORE);
    }
    std::ifstream kept(Out(1));
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(std::filesystem::exists(Out(0)), c.written[0]);
    EXPECT_EQ(std::filesystem::exists(Out(2)), c.written[1]);
  }
}

TEST_F(ConvertRun, UnreadableImagePausesWithTheFileBox) {
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK);
  MakeJob(2);
  // Removed only after the job was built, so the list still names the file and the failure comes
  // up during the run.
  std::filesystem::remove(s.File("f1.fits"));
  auto *d = new CnvProgressDialog(nullptr, job, true);
  d->SetDeleteOnClose(true);
  ASSERT_TRUE(d->Create());
  const Handle h = d->GetHandle();
  // Both conditions are needed: a state of 0 alone could also be seen before the run has started,
  // while the used answer proves that the box was shown.
  ASSERT_TRUE(uitest::PumpUntil(
      [&] { return d->GetRunningState() == 0 && prompts.PendingAnswers() == 0; }, 10000));
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_NE(prompts.Records()[0].text.find("f1.fits"), std::string::npos);
  EXPECT_EQ(d->ConvertedCount(), 1);
  EXPECT_TRUE(std::filesystem::exists(Out(0)));
  // Going on ends the run after the unreadable image.
  d->ResumeOrPause();
  ASSERT_TRUE(uitest::PumpUntil([&] { return Window::FromHandle(h) == nullptr; }, 10000));
}

// GoogleTest skips DISABLED_ tests unless asked to run them. This one saves a picture of the
// dialog to look at; its frames are names without files.
TEST(ConvertPicture, DISABLED_WritesTheJobDialog) {
  Scratch s;
  ImageList list;
  for (int k = 0; k < 4; ++k)
    list.AppendEntry(s.File("f" + std::to_string(k) + ".fits").c_str()).SetMarked(true);
  list.StackOptions = static_cast<uint16_t>(list.DefaultStackOptions(true));
  auto *job = new ConvertJob(nullptr, &list);
  // Calls the base class's setup directly and so bypasses that of CnvProgressDialog, leaving the
  // dialog still while it is drawn. It lives on the stack, hence no delete on close.
  struct Shown : CnvProgressDialog {
    using CnvProgressDialog::CnvProgressDialog;
    void SetupWindow() override { SimpleProgressDialog::SetupWindow(); }
  } d(nullptr, job, true);
  ASSERT_TRUE(d.Create());
  d.HideButton(0);
  d.SetPos(2);
  uitest::Pump(20);
  const Rect r = d.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(d, dc));
  const char *path = std::getenv("ORV_CONVERT_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "convert_dialog.png"));
  d.Destroy(IDCANCEL);
}

TEST_F(ConvertRun, UnwritableTargetGivesTheWriteErrorBox) {
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDABORT);
  MakeJob(2);
  // Set after BuildList and still effective, so the output name is formed from the target during
  // the run. The folder does not exist, f0 fails, and the abort ends the run before f1 could raise
  // a second box.
  job->target.Assign(s.File("no/such/folder/name.fits").c_str());
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Fehler beim Schreiben:");
  EXPECT_EQ(prompts.Records()[0].text.rfind(s.File("no/such/folder/f0.fits") + " :\n\n", 0), 0u);
}
