// The image window tried as a new user would: a PNG opened with Ctrl+O, a folder of FITS frames
// dropped as light frames, the master changed, the edit saved with Ctrl+S as a .qim file, the
// window closed with its question, the edit opened again with everything back, and F5. Plus
// the picture of the window with its reduced menus and title after opening a PNG.

#include "imagewin/files/save_chooser.h"
#include "imagewin/res/image_menus.h"
#include "imagewin/sources/res/drop_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/controls/button.h"
#include "platform/drop.h"
#include "platform/keyboard.h"
#include "platform/mdi_frame.h"
#include "ui/files/res/save_app_resources.h"
#include "ui/files/save_app_dialog.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace imagewintest;

bool Have(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool Shell(const std::string &cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

FileDialogResult Chosen(const std::filesystem::path &file) {
  FileDialogResult r;
  r.folder = file.parent_path().string();
  r.names = {file.filename().string()};
  return r;
}

// Answers the question whether to append to or overwrite an existing file, asked by a dialog
// of the window; records its caption.
class SaveAppAnswer : public test::TestWindow {
public:
  SaveAppAnswer(Window &owner, int button) : owner_(owner.GetHandle()), button_(button) {
    onMessage = [this](test::TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != WM_TIMER)
        return std::nullopt;
      if (Window *o = Window::FromHandle(owner_))
        for (Window *child : o->GetChildren())
          if (auto *d = dynamic_cast<SaveAppDialog *>(child); d && d->IsExecuting()) {
            captions.push_back(d->GetCaption());
            static_cast<Button *>(d->GetControl(button_))->Click();
          }
      return 0;
    };
    Create();
    SetTimer(1, 10);
  }
  std::vector<std::string> captions;

private:
  Handle owner_;
  int button_;
};

class NewUserTest : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    std::string t = (std::filesystem::temp_directory_path() / "orv_new_user_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  void TearDown() override {
    ImageWindowTest::TearDown();
    std::filesystem::remove_all(dir);
  }

  static void Type(BitmapView &v, int vk, std::initializer_list<int> held = {}) {
    v.SetFocus();
    for (int h : held)
      SendKeyInput(h, true);
    SendKeyInput(vk, true);
    SendKeyInput(vk, false);
    for (int h : held)
      SendKeyInput(h, false);
    // A modifier's release reports the state before it: an idle key clears it for what follows.
    SendKeyInput(VK_F1 + 23, true);
    SendKeyInput(VK_F1 + 23, false);
    uitest::Pump();
  }

  // The grey level ImageMagick writes is what the window shows in its first pixel's red word.
  static int FirstRed(BitmapView &v) {
    const Arry *image = v.CurrentImage();
    if (!image)
      return -1;
    Arr2DIter it;
    it.Init(image);
    return dRGB16::Load(it.Seek(0, 0)).w[0];
  }

  std::filesystem::path dir;
};

TEST_F(NewUserTest, OpensDropsChangesTheMasterSavesClosesReopensAndReloads) {
  if (!Have("convert"))
    GTEST_SKIP() << "ImageMagick (convert) is not installed";
  const std::filesystem::path png = dir / "mond.png";
  ASSERT_TRUE(
      Shell("convert -size 48x32 gradient:red-blue -depth 16 png48:'" + png.string() + "'"));
  const std::filesystem::path lights = dir / "lights";
  std::filesystem::create_directories(lights);
  const char *greys[] = {"gray(20%)", "gray(50%)", "gray(80%)"};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(Shell(std::string("convert -size 40x30 xc:'") + greys[i] +
                      "' -colorspace gray -depth 16 '" +
                      (lights / ("light" + std::to_string(i + 1) + ".fits")).string() + "'"));

  // 1. Ctrl+O: "Bilder auswählen" takes the PNG, which is shown.
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  BitmapFrame *f = v->Frame();
  EXPECT_EQ(f->menuType, 1) << "a first start shows the reduced menus";
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(Chosen(png));
  Type(*v, 'O', {VK_CONTROL});
  ASSERT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(prompts.Records().back().caption, "Bilder auswählen");
  ASSERT_NE(v->CurrentImage(), nullptr);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 48u);
  EXPECT_NE(f->GetCaption().find("mond.png"), std::string::npos) << f->GetCaption();

  // 2. The folder is dropped on the window and taken as light frames (dialog 19260).
  std::string dropTitle;
  {
    DialogAnswer answer([&](HDialog &d, int) {
      dropTitle = d.GetCaption();
      uitest::Click(d, kDropLightId);
    });
    ASSERT_TRUE(DropFilesOn(*v, {lights.string()}, {20, 20}));
    uitest::Pump();
    EXPECT_EQ(answer.answered, 1);
  }
  EXPECT_EQ(dropTitle, "Bild-Verzeichnis laden:");
  ASSERT_EQ(v->List()->Size(), 3);
  EXPECT_TRUE(v->ImageListActive());
  EXPECT_EQ(v->List()->master, 0);
  ASSERT_NE(v->CurrentImage(), nullptr);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 40u);
  const int first = FirstRed(*v);

  // 3. The second entry becomes the master. (The folder gives its files in its own order; the
  // grey of each file is known by its name.)
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i)
    names.push_back(v->List()->Name(i));
  auto greyOf = [&](const std::string &name) {
    for (int i = 0; i < 3; ++i)
      if (name == (lights / ("light" + std::to_string(i + 1) + ".fits")).string())
        return std::array<int, 3>{0x3333, 0x8000, 0xCCCC}[static_cast<size_t>(i)];
    return -1;
  };
  EXPECT_EQ(first, greyOf(names[0]));
  prompts.AnswerMessageBox(IDYES, "Bild 2 als Master wählen?");
  ASSERT_TRUE(v->ChangeMaster(1, true));
  EXPECT_EQ(v->List()->master, 1);
  const int second = FirstRed(*v);
  EXPECT_EQ(second, greyOf(names[1]));

  // 4. Ctrl+S: the chooser "Bild(er) speichern als:" saves the edit under a new name, with
  // its comment dialog.
  const std::filesystem::path qim = dir / "nacht.qim";
  std::vector<std::string> dialogs;
  prompts.AnswerSaveFile(Chosen(qim));
  {
    DialogAnswer answer([&](HDialog &d, int n) {
      dialogs.push_back(d.GetCaption());
      if (n == 0) {
        if (auto *edit = dynamic_cast<Button *>(d.GetChild(kSaveChooserGroupId + 1 + 1)))
          uitest::Click(d, edit->GetId());
        uitest::Click(d, kSaveChooserSaveId + 1); // "... speichern unter"
      } else {
        uitest::Click(d, IDOK);
      }
    });
    Type(*v, 'S', {VK_CONTROL});
    uitest::Pump();
  }
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs[0], "Bild(er) speichern als:");
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  ASSERT_TRUE(std::filesystem::exists(qim));
  EXPECT_FALSE(f->StateQuery(-1)) << "saved: not modified";

  // 5. A change after saving; closing asks "Bildbearbeitung speichern?", Yes saves to the
  // bound file and the window goes.
  SubField area;
  area.axis[0] = {4, 20};
  area.axis[1] = {3, 12};
  v->DefineSubField(0, area, true);
  v->MarkModified();
  EXPECT_TRUE(f->StateQuery(-1));
  prompts.AnswerMessageBox(IDYES, "Bildbearbeitung speichern?");
  const Handle frameHandle = f->GetHandle();
  {
    // The file exists: the save asks whether to append the edit or overwrite the file.
    SaveAppAnswer overwrite(*v, kSaveAppOverwriteId);
    EXPECT_TRUE(f->CloseWindow());
    uitest::Pump();
    ASSERT_EQ(overwrite.captions.size(), 1u);
    EXPECT_NE(overwrite.captions[0].find("nacht.qim"), std::string::npos);
  }
  EXPECT_EQ(Window::FromHandle(frameHandle), nullptr);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);

  // 6. A new window opens the edit again (17843 "Bildbearbeitungsdatei öffnen...").
  BitmapView *w = OpenEmpty();
  ASSERT_TRUE(w);
  prompts.AnswerOpenFile(Chosen(qim));
  w->RunCommand(17843);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  ASSERT_EQ(w->List()->Size(), 3);
  EXPECT_EQ(w->List()->master, 1);
  EXPECT_TRUE(w->ImageListActive());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::string(w->List()->Name(i)), names[static_cast<size_t>(i)]);
  ASSERT_TRUE(w->IsSubFieldDefined(0));
  EXPECT_EQ(w->GetSubField(0)->axis[0].start, 4);
  EXPECT_EQ(w->GetSubField(0)->axis[1].count, 12u);
  EXPECT_EQ(FirstRed(*w), second);
  EXPECT_EQ(std::string(w->EditFileName().Text()), qim.string());

  // 7. The master file changed on disk; F5 reads it again.
  ASSERT_TRUE(
      Shell("convert -size 40x30 xc:'gray(5%)' -colorspace gray -depth 16 '" + names[1] + "'"));
  Type(*w, VK_F1 + 4);
  EXPECT_EQ(FirstRed(*w), 0x0CCD) << "F5 shows the 5 % file now on disk";
  w->Frame()->StateQuery(0);
}

// The window as it shows after opening an ImageMagick PNG: reduced menus on the main frame's
// bar, the title naming the file. Written to ORV_IMAGE_WINDOW_PNG (default image_window.png).
TEST_F(NewUserTest, DISABLED_PictureOfTheWindowWithReducedMenus) {
  if (!Have("convert"))
    GTEST_SKIP() << "ImageMagick (convert) is not installed";
  const std::filesystem::path png = dir / "M42.png";
  ASSERT_TRUE(Shell("convert -size 320x200 plasma:fractal -seed 7 -blur 0x2 -depth 16 png48:'" +
                    png.string() + "'"));
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(Chosen(png));
  Type(*v, 'O', {VK_CONTROL});
  uitest::Pump(20);
  ASSERT_NE(v->CurrentImage(), nullptr);
  const Rect r = frame->GetClientRect();
  const Rect outer = frame->GetWindowRect();
  MemoryDC dc({outer.Width(), outer.Height()});
  ASSERT_TRUE(RenderWindow(*frame, dc));
  const char *path = std::getenv("ORV_IMAGE_WINDOW_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "image_window.png"));
  EXPECT_GT(r.Width(), 0);
  v->Frame()->StateQuery(0);
}

} // namespace
