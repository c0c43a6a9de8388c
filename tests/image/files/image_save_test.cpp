/*
 * Checks the saving of images from the name chosen in a dialog to the bytes on disk. Chosen builds
 * a dialog result, a scripted prompter hands it to AskImageSaveName, SaveImageAs or ExportStack,
 * and files that get written are mostly read back through LoadImageFile. Other tests call
 * SaveImageFile directly and compare the old file and the folder listing before and after. Steps
 * inside one test can build on files left by earlier steps, so their order matters.
 */
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "image/files/image_file_texts.h"
#include "image/files/image_save.h"
#include "platform/scripted_prompter.h"
#include "ui/files/fname.h"
#include "ui/files/res/save_app_resources.h"
#include "ui/files/save_app_answers.h"

#include "image_files_fixture.h"
#include "support/child_limits.h"
#include "support/ordinary_user.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for the application and hands out 4 x 3 images. That size differs from the Pattern
// sizes used here, so a loaded width of 4 shows that the pixels were rendered by the host.
class TestHost : public ImageSaveHost {
public:
  bool HasDisplayedImage() const override { return displayed; }
  std::unique_ptr<Arry> RenderImage(int) override {
    auto a = std::make_unique<Arry>();
    CreateRGB16Image(*a, 4, 3);
    return a;
  }
  std::unique_ptr<Dib> RenderDisplayDib(int) override { return CreateDib24(4, 3); }
  platform::Window *Owner() override { return owner; }
  bool displayed = true;
  platform::Window *owner = nullptr;
};

// A folder that does not exist: no name chosen there brings the question for existing files.
constexpr const char *kNowhere = "/nonexistent-image-save-folder/";

// Splits at the last slash, so the path must contain one: "/d/a.png" gives folder "/d" and name
// "a.png". Without a slash find_last_of returns npos, and the whole path would end up as both
// folder and name.
platform::FileDialogResult Chosen(const std::string &path, int filter) {
  platform::FileDialogResult r;
  const size_t slash = path.find_last_of('/');
  r.folder = path.substr(0, slash);
  r.names = {path.substr(slash + 1)};
  r.filterIndex = filter;
  return r;
}

TEST(ImageSave, FileTypeFromFilterAndExtension) {
  struct Case {
    const char *file;
    int filter;
    int code;
    const char *finalName; // null: unchanged
  } cases[] = {
      {"a.TIFF", 5, 5, nullptr}, {"a.fts", 1, 6, nullptr},  {"a.fit", 1, 6, nullptr},
      {"a.png", 2, 2, nullptr},  {"a", 3, 3, "a.jpg"},      {"a", 2, 2, "a.png"},
      {"a.bmp", 9, 7, nullptr},  {"a.XDF", 10, 8, nullptr},
  };
  TestHost host;
  // A known extension wins over the filter: "a.fts" under filter 1 gives 6 and "a.bmp" under
  // filter 9 gives 7. A bare "a" takes its ending from the filter, so filter 3 makes "a.jpg".
  // Upper case endings count too.
  for (const Case &c : cases) {
    platform::ScriptedPrompter prompter;
    prompter.AnswerSaveFile(Chosen(std::string(kNowhere) + c.file, c.filter));
    FName name;
    EXPECT_EQ(AskImageSaveName(host, name, 0, kSaveImageTitle), c.code) << c.file;
    if (c.finalName) {
      EXPECT_EQ(std::string(name.Text()), std::string(kNowhere) + c.finalName);
    }
  }
  // Refused names are asked again after a warning.
  platform::ScriptedPrompter prompter;
  // "a.jpeg" is refused although a bare name under the same filter 3 becomes "a.jpg". Filter 9
  // supplies no ending of its own, so the bare "a" is refused as well. The empty last answer is a
  // cancelled dialog, which ends the loop with 0.
  prompter.AnswerSaveFile(Chosen(std::string(kNowhere) + "a.jpeg", 3))
      .AnswerMessageBox(platform::IDOK, kImgTextTypeUnsupported)
      .AnswerSaveFile(Chosen(std::string(kNowhere) + "a", 9))
      .AnswerMessageBox(platform::IDOK, kImgTextGiveType)
      .AnswerSaveFile(std::nullopt);
  FName name;
  EXPECT_EQ(AskImageSaveName(host, name, 0, kSaveImageTitle), 0);
  // Record 0 is the first save dialog, so record 1 is the first warning; it carries the caption
  // given to the dialog.
  EXPECT_EQ(prompter.Records()[1].caption, kSaveImageTitle);
  // An 8-bit request turns 16-bit choices into 8-bit ones.
  ImageSaveRequest request;
  request.depth = 1;
  prompter.Clear();
  prompter.AnswerSaveFile(Chosen(std::string(kNowhere) + "a.tif", 4));
  // Filter 4 with ".tif" ends as 5, the same code that filter 5 gave in the table above.
  EXPECT_EQ(AskImageSaveName(host, name, 0, kSaveImageTitle, &request), 5);
}

TEST(ImageSave, EveryWriterRoundTrips) {
  ScratchDir dir;
  const Arry image = Pattern(6, 5);
  struct Case {
    int type;
    const char *ext;
    int format;
    bool exact16;
  } cases[] = {{ImgSavePng16, "png", ImgFmtPng, true},   {ImgSavePng8, "png", ImgFmtPng, false},
               {ImgSaveJpeg, "jpg", ImgFmtJpeg, false},  {ImgSaveTiff16, "tif", ImgFmtTiff, true},
               {ImgSaveTiff8, "tif", ImgFmtTiff, false}, {ImgSaveFits, "fits", ImgFmtFits, true},
               {ImgSaveBmp, "bmp", ImgFmtBmp, false},    {ImgSaveXdf, "xdf", ImgFmtXdfField, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    // The PNG types share one name and so do the TIFF types, so the second of each pair also meets
    // the file of the first.
    const std::string name = dir.File(std::string("r.") + c.ext);
    // Saved twice: the second image replaces the first, also for writers that refuse to
    // create a file that exists.
    ASSERT_EQ(SaveImageFile(c.type, name.c_str(), Pattern(3, 2), false, 95, 0, nullptr), nullptr);
    // Null means success; otherwise the result is the error text. The first image was 3 x 2, so
    // the 6 x 5 size checked below proves that this second save took its place.
    ASSERT_EQ(SaveImageFile(c.type, name.c_str(), image, false, 95, 0, "Beschreibung"), nullptr);
    ImageFileIter it(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, 1))
        << (it.error.text ? it.error.text : "");
    // Only the low six bits are compared; higher bits of the format value are ignored.
    EXPECT_EQ(it.format & 0x3F, c.format);
    const Arry &out = *it.GetArray();
    ASSERT_EQ(out.DimSize(0), 6u);
    ASSERT_EQ(out.DimSize(1), 5u);
    for (int y : {0, 4})
      for (int x : {0, 5}) {
        const dRGB16 a = PixelAt(image, x, y), b = PixelAt(out, x, y);
        for (int ch = 0; ch < 3; ++ch) {
          // Exact types must return all 16 bits. The others are compared by high byte only, so
          // 0x1234 against 0x1301 passes as 0x12 against 0x13, a difference of 1. JPEG is lossy
          // and gets a wider margin.
          if (c.exact16)
            EXPECT_EQ(a.w[ch], b.w[ch]) << x << "," << y;
          else
            EXPECT_NEAR(a.w[ch] >> 8, b.w[ch] >> 8, c.type == ImgSaveJpeg ? 12 : 1);
        }
      }
  }
}

namespace {
// Sorted because directory_iterator gives no fixed order. Comparing the full list also reveals
// temporary files left behind.
std::vector<std::string> Entries(const ScratchDir &dir) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir.File("")))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Pixels that no format packs small.
Arry Noise(int w, int h) {
  Arry a;
  CreateRGB16Image(a, w, h);
  // The fixed seed makes each run draw the same number sequence. The multiplication wraps at 32
  // bits and the upper 16 bits are used, since the low bits of such a generator repeat quickly.
  uint32_t state = 12345;
  auto next = [&] { return static_cast<uint16_t>((state = state * 1664525u + 1013904223u) >> 16); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      SetPixel(a, x, y, dRGB16::Make(next(), next(), next(), dRGB16PlainTag));
  return a;
}
} // namespace

TEST(ImageSave, FailedSaveLeavesTheOldFileByteIdentical) {
  ScratchDir dir;
  // At 3000 bytes the old file fits under the 8192 byte limit, so the child can write it again for
  // each type.
  const std::vector<unsigned char> old(3000, 'o');
  // 120 x 100 pixels with three channels are 36000 samples, far beyond 8192 bytes even at one byte
  // each, so the write has to break off midway.
  const Arry image = Noise(120, 100);
  const int types[] = {ImgSavePng16, ImgSaveJpeg, ImgSaveTiff16,
                       ImgSaveFits,  ImgSaveBmp,  ImgSaveXdf};
  // The child runs this test again from its start and checks its own folder.
  EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(8192), [&] {
    bool ok = true;
    for (const int type : types) {
      const std::string name = dir.File("old.img");
      WriteBytes(name, old);
      const char *error = SaveImageFile(type, name.c_str(), image, false, 95, 0, nullptr);
      // Three things must hold together: an error is reported, the old bytes are unchanged, and
      // nothing else remains in the folder. A failing type is printed and the loop goes on, so one
      // run shows all of them.
      const bool good =
          error && ReadBytes(name) == old && Entries(dir) == std::vector<std::string>{"old.img"};
      if (!good)
        std::fprintf(stderr, "type %d: %s\n", type, error ? error : "(saved)");
      ok = ok && good;
    }
    std::filesystem::remove_all(dir.File(""));
    return ok;
  });
}

TEST(ImageSave, PlantedLinkAtATemporaryNameIsNotFollowed) {
  ScratchDir dir;
  const std::string victim = dir.File("victim");
  WriteBytes(victim, {'k', 'e', 'e', 'p'});
  const std::string name = dir.File("bild.png");
  WriteBytes(name, {1, 2, 3});
  // Each link points at the victim, so opening one of these names for writing would change its
  // four bytes.
  for (const char *guess : {"bild.png.~tmp", "bild.png.tmp", ".bild.png.tmp", "bild.png~"})
    ASSERT_EQ(::symlink(victim.c_str(), dir.File(guess).c_str()), 0);
  EXPECT_EQ(SaveImageFile(ImgSavePng16, name.c_str(), Pattern(2, 2), false, 85, 0, nullptr),
            nullptr);
  EXPECT_EQ(ReadBytes(victim), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
  // symlink_status looks at the name itself without following it, so a link left in place of the
  // image would fail here.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
  ImageFileIter it(nullptr, nullptr);
  EXPECT_TRUE(LoadImageFile(it, name.c_str(), 0, true, 1));
  EXPECT_EQ(Entries(dir).size(), 6u); // the image, the victim and the four links
}

TEST(ImageSave, IrreplaceableTargetIsKeptAndReported) {
  ScratchDir dir;
  const Arry image = Pattern(2, 2);
  // A folder of that name cannot be replaced by the written file, whatever the rights.
  const std::string folder = dir.File("folder.png");
  std::filesystem::create_directories(folder + "/inner");
  EXPECT_STREQ(SaveImageFile(ImgSavePng16, folder.c_str(), image, false, 85, 0, nullptr),
               kImgTextCannotDelete);
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/inner"));
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"folder.png"});
}

TEST(ImageSave, ReadOnlyTargetIsKeptAndReported) {
  ScratchDir dir;
  const std::string name = dir.File("ro.png");
  WriteBytes(name, {1, 2, 3});
  // Mode 0444 alone would not stop a rename over the file, which needs rights on the folder only.
  // The save has to respect the mode of the file itself.
  chmod(name.c_str(), 0444);
  const Arry image = Pattern(2, 2);
  // Root is not bound by the mode bits, so the refusal can only be seen as an ordinary user.
  EXPECT_AS_ORDINARY_USER([&] {
    EXPECT_STREQ(SaveImageFile(ImgSavePng16, name.c_str(), image, false, 85, 0, nullptr),
                 kImgTextCannotDelete);
    EXPECT_EQ(ReadBytes(name).size(), 3u);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"ro.png"});
  });
}

TEST(ImageSave, SaveAsRendersWhenNoImageAndReportsErrors) {
  ScratchDir dir;
  TestHost host;
  {
    platform::ScriptedPrompter prompter;
    prompter.AnswerSaveFile(Chosen(dir.File("w"), 1));
    FName name;
    // The result is not the file type code: PNG gives 2 here, BMP gives 1 below although its type
    // code is 7, and a failure gives 0.
    EXPECT_EQ(SaveImageAs(host, name, nullptr, nullptr, nullptr), 2);
    ImageFileIter it(nullptr, nullptr);
    ASSERT_TRUE(LoadImageFile(it, dir.File("w.png").c_str(), 0, true, 1));
    EXPECT_EQ(it.width, 4);
  }
  {
    platform::ScriptedPrompter prompter;
    prompter.AnswerSaveFile(Chosen(dir.File("w.bmp"), 7));
    FName name;
    EXPECT_EQ(SaveImageAs(host, name, nullptr, nullptr, nullptr), 1);
    // The folder "none" does not exist, so the name is accepted but the write fails, and the
    // message puts the full path before the error text.
    prompter.AnswerSaveFile(Chosen(dir.File("none/w.jpg"), 3))
        .AnswerMessageBox(platform::IDOK, kImgTextWriteError);
    EXPECT_EQ(SaveImageAs(host, name, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(prompter.Records().back().text,
              dir.File("none/w.jpg") + " :\n\n" + kImgTextWriteError);
  }
  host.displayed = false;
  platform::ScriptedPrompter prompter;
  // With nothing displayed and no image passed in, this message comes instead of a save dialog, so
  // no file answer is scripted.
  prompter.AnswerMessageBox(platform::IDOK, kImgTextNoImageData);
  FName name;
  EXPECT_EQ(SaveImageAs(host, name, nullptr, nullptr, nullptr), 0);
}

// The save mode of the preselection decides what happens to an existing name: mode 6 asks
// (number on or overwrite), mode 5 numbers without asking; the old file stays when numbered.
TEST(ImageSave, ExistingNameIsNumberedOrOverwrittenAsAnswered) {
  ScratchDir dir;
  const std::vector<unsigned char> old = {'a', 'l', 't'};
  WriteBytes(dir.File("w.png"), old);
  TestHost host;
  auto loads = [&](const char *file) {
    ImageFileIter it(nullptr, nullptr);
    return LoadImageFile(it, dir.File(file).c_str(), 0, true, 1);
  };
  {
    uitest::SaveAppAnswers answers({kSaveAppFirstId});
    host.owner = &answers.owner;
    platform::ScriptedPrompter prompter;
    prompter.AnswerSaveFile(Chosen(dir.File("w.png"), 1));
    FName name;
    EXPECT_EQ(SaveImageAs(host, name, nullptr, nullptr, nullptr), 2);
    EXPECT_STREQ(name.NamePart(), "w001.png");
    EXPECT_EQ(ReadBytes(dir.File("w.png")), old);
    EXPECT_TRUE(loads("w001.png"));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].templateId, kSaveAppNumberDialog);
  }
  {
    ImageSaveRequest numbered;
    numbered.preselection = 3; // mode 5: the first free number, no question
    platform::ScriptedPrompter prompter;
    // "w.png" and "w001.png" both exist by now, so the first free number is 002.
    prompter.AnswerSaveFile(Chosen(dir.File("w.png"), 1));
    FName name;
    EXPECT_EQ(SaveImageAs(host, name, &numbered, nullptr, nullptr), 2);
    EXPECT_STREQ(name.NamePart(), "w002.png");
    EXPECT_EQ(ReadBytes(dir.File("w.png")), old);
  }
  uitest::SaveAppAnswers answers({kSaveAppOverwriteId});
  host.owner = &answers.owner;
  platform::ScriptedPrompter prompter;
  prompter.AnswerSaveFile(Chosen(dir.File("w.png"), 1));
  FName name;
  EXPECT_EQ(SaveImageAs(host, name, nullptr, nullptr, nullptr), 2);
  // The old three bytes are no image, so loading succeeds only if the file was really overwritten.
  EXPECT_TRUE(loads("w.png"));
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"w.png", "w001.png", "w002.png"}));
  host.owner = nullptr;
}

// Logs Normalise and Scale calls as text so that their order and values can be compared. The
// buffer points into the pixels vector, whose 6 entries match 3 x 2; resizing the vector would
// leave that pointer stale.
class TestWork : public StackExportSource {
public:
  HiResBuffer buffer;
  std::vector<HiResPixel> pixels = std::vector<HiResPixel>(6);
  std::vector<std::string> calls;
  TestWork() {
    buffer.pixels = pixels.data();
    buffer.width = 3;
    buffer.height = 2;
  }
  const HiResBuffer &Buffer() const override { return buffer; }
  void Normalise(double zero, double factor) override {
    calls.push_back("normalise " + std::to_string(int(zero)) + " " + std::to_string(int(factor)));
  }
  void Scale(double factor) override { calls.push_back("scale " + std::to_string(factor)); }
  std::unique_ptr<Arry> StoreScaled(double, double) override {
    auto a = std::make_unique<Arry>();
    CreateRGB16Image(*a, 3, 2);
    return a;
  }
};

TEST(ImageSave, StackExportNormalisesAndRestoresTheFactor) {
  ScratchDir dir;
  TestHost host;
  TestWork work;
  platform::ScriptedPrompter prompter;
  prompter.AnswerSaveFile(Chosen(dir.File("s.tif"), 1));
  FName name;
  EXPECT_EQ(ExportStack(host, name, 0, false, work, 10, 65536, nullptr), 4);
  // The factor 65536 is brought down to 32768 for the export and then scaled back by 65536 / 32768
  // = 2. The text "2.000000" comes from std::to_string, which prints six decimals.
  EXPECT_EQ(work.calls, (std::vector<std::string>{"normalise 10 32768", "scale 2.000000"}));
  prompter.AnswerSaveFile(Chosen(dir.File("s"), 3));
  // With the flag set, filter 3 turns the bare "s" into "s.png", and the loaded file must report
  // alpha.
  EXPECT_EQ(ExportStack(host, name, 0, true, work, 10, 65536, nullptr), 2);
  ImageFileIter it(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(it, dir.File("s.png").c_str(), 0, true, 1));
  EXPECT_EQ(it.hasAlpha, 1);
}

} // namespace
