#include "app/client/xdf_object_record.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "image/calibrated/calibrated_image.h"
#include "image/files/image_save.h"
#include "image/files/image_writers.h"
#include "imagewin/sources/res/drop_resources.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/controls/button.h"
#include "platform/drop.h"
#include "platform/paint.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/shell/child_messages.h"

#include "base/datafile/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>

namespace {

using namespace imagewintest;

std::string WritePngFile(const std::filesystem::path &folder, const char *name, int w, int h) {
  std::filesystem::create_directories(folder);
  const std::string path = (folder / name).string();
  EXPECT_EQ(WritePng(path.c_str(), RampImage(w, h), true, false, false), nullptr);
  return path;
}

class ImageSourcesTest : public ImageWindowTest {
protected:
  BitmapView *ListWindow(const std::vector<std::string> &files) {
    BitmapView *v = OpenEmpty();
    if (!v)
      return nullptr;
    v->SetViewFlags(kViewFitWindow, true);
    for (const std::string &f : files)
      v->List()->AppendEntry(f.c_str());
    v->StartList();
    uitest::Pump();
    return v;
  }
  static BitmapFrame *FrameOf(BitmapView *v) { return v->Frame(); }
  TempDir dir;
};

TEST_F(ImageSourcesTest, MasterChangeAsksAndRebases) {
  const std::string a = WritePngFile(dir.path, "a.png", 40, 30);
  const std::string b = WritePngFile(dir.path, "b.png", 36, 20);
  BitmapView *v = ListWindow({a, b});
  ASSERT_TRUE(v);
  ASSERT_NE(v->CurrentImage(), nullptr);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 40u);
  SubField s3;
  s3.axis[0] = {10, 8, 1};
  s3.axis[1] = {5, 6, 1};
  *v->GetSubField(2) = s3;
  // The entries know their sizes once read.
  v->List()->Entry(0)->width = 40;
  v->List()->Entry(0)->height = 30;

  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDNO, "Bild 2 als Master wählen?");
  EXPECT_FALSE(v->ChangeMaster(1, true));
  EXPECT_EQ(v->List()->master, 0);

  prompts.AnswerMessageBox(IDYES, "Bild 2 als Master wählen?");
  ASSERT_TRUE(v->ChangeMaster(1, true));
  EXPECT_EQ(prompts.Records().back().caption, "Master-Bild wechseln");
  EXPECT_EQ(v->List()->master, 1);
  EXPECT_TRUE(v->ImageListActive());
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 36u);
  // The old centre stays: dx = -(40 - 36) x 128 / 256 = -2 pixels, dy = -(30 - 20) / 2 = -5.
  EXPECT_EQ(v->GetSubField(2)->axis[0].start, 8);
  EXPECT_EQ(v->GetSubField(2)->axis[1].start, 0);
}

TEST_F(ImageSourcesTest, MasterChangeQuestionsFollowTheTransforms) {
  const std::string a = WritePngFile(dir.path, "a.png", 8, 6);
  const std::string b = WritePngFile(dir.path, "b.png", 8, 6);
  const std::string c = WritePngFile(dir.path, "c.png", 8, 6);
  struct Case {
    const char *what;
    int32_t order[3];
    bool anisotropic; // entry 1's linear part
    const char *question;
  };
  const Case cases[] = {
      {"third order wins over anisotropic", {0, 1, 3}, true, "Transformationen 3. Ordnung"},
      {"anisotropic", {0, 1, 1}, true, "anisotrope Transformationen"},
      {"distortion data of the master", {4, 1, 0}, false, "Daten zur Verzeichnungskorrektur"},
      {"plain", {0, 1, 1}, false, "Bild 2 als Master wählen?"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    BitmapView *v = ListWindow({a, b, c});
    ASSERT_TRUE(v);
    for (int i = 0; i < 3; ++i) {
      ImageAlignment &al = v->List()->Entry(i)->alignment;
      al.transform.order = k.order[i];
      al.transform.N_match = 5;
      al.transform.cx[1] = 1;
      al.transform.cy[2] = k.anisotropic && i == 1 ? 2 : 1;
      if (i > 0)
        al.dx = 3; // aligned: no "not aligned" question
    }
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDNO, k.question);
    EXPECT_FALSE(v->ChangeMaster(1, true));
    v->Frame()->StateQuery(0);
    v->Frame()->CloseWindow();
    uitest::Pump();
  }
}

TEST_F(ImageSourcesTest, LocalImageDeactivatesTheList) {
  const std::string a = WritePngFile(dir.path, "a.png", 8, 6);
  BitmapView *v = ListWindow({a});
  ASSERT_TRUE(v);
  v->Description().Assign("Ergebnis");
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Achtung: Die Bilderliste wurde deaktiviert!");
  Arry result = RampImage(5, 3);
  ASSERT_TRUE(v->UseLocalImage(result, true));
  EXPECT_EQ(prompts.Records().back().caption, "Bearbeitetes Bild lokal verwenden");
  EXPECT_FALSE(v->ImageListActive());
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 5u);
  EXPECT_EQ(v->OwnSettings().decodeMode & 7, 1);
  EXPECT_EQ(std::string(v->Description().text), "Ergebnis");
  // The master (index 0) is kept for when the list is used again.
  v->ToggleList();
  EXPECT_TRUE(v->ImageListActive());
  EXPECT_EQ(v->List()->master, 0);
}

TEST_F(ImageSourcesTest, QuestionsThatProtectUnsavedWork) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  uitest::Prompts prompts;
  // Nothing changed: nothing asked.
  v->Frame()->StateQuery(0);
  EXPECT_TRUE(v->AskSaveEdit("Bildbearbeitung speichern?"));
  EXPECT_TRUE(v->ConfirmReplaceEdit("/x/a.qim"));
  EXPECT_EQ(v->AskKeepCurrent(), 0);

  v->Frame()->StateQuery(1);
  prompts.AnswerMessageBox(IDCANCEL, "Bildbearbeitung speichern?");
  EXPECT_FALSE(v->CanClose());
  prompts.AnswerMessageBox(IDNO,
                           "Bildbearbeitungsdatei öffnen: Aktuelle Bildbearbeitung speichern?");
  EXPECT_TRUE(v->ConfirmReplaceEdit("/x/a.qim"));
  // Bound to that very file: reopening loses the changes; names compare exactly.
  v->EditFileName().Set("/x/a.qim", 0x01);
  v->SetEditBound(true);
  prompts.AnswerMessageBox(
      IDNO, "Aktuelle Bildbearbeitung unter Verlust aller Änderungen erneut öffnen?");
  EXPECT_FALSE(v->ConfirmReplaceEdit("/x/a.qim"));
  prompts.AnswerMessageBox(IDCANCEL,
                           "Bildbearbeitungsdatei öffnen: Aktuelle Bildbearbeitung speichern?");
  EXPECT_FALSE(v->ConfirmReplaceEdit("/x/A.qim"));

  // A list of one entry is overwritten without a question, of two only after it.
  v->List()->AppendEntry("/x/1.png");
  EXPECT_TRUE(v->ConfirmListOverwrite());
  v->List()->AppendEntry("/x/2.png");
  prompts.AnswerMessageBox(IDCANCEL, "vor dem Überschreiben der Bilderliste");
  EXPECT_FALSE(v->ConfirmListOverwrite());
  prompts.AnswerMessageBox(IDCANCEL, "Sollen die bisher ausgewählten Bilder erhalten bleiben?");
  EXPECT_EQ(v->AskKeepCurrent(), -1);
  v->List()->Clear();
  Arry local = RampImage(4, 4);
  // The list was never active: no warning.
  v->UseLocalImage(local, false);
  prompts.AnswerMessageBox(IDYES, "Soll das lokale Bild erhalten bleiben?");
  EXPECT_EQ(v->AskKeepCurrent(), 1);
  v->Frame()->StateQuery(0);
}

constexpr const char *kFormatDialog = "Einstellungen für Dateiformat und Vorschau";

// Answers the drop dialog: records its template, title and check-box states, presses button.
struct DropAnswer {
  explicit DropAnswer(int b) : button(b) {}
  int button;
  std::string title;
  bool settingsEnabled = false, overwriteEnabled = false;
  int buttons = 0;
};

std::unique_ptr<DialogAnswer> AnswerDrop(DropAnswer &a) {
  return std::make_unique<DialogAnswer>([&a](HDialog &d, int) {
    a.title = d.GetCaption();
    a.settingsEnabled = d.GetControl(kDropSettingsCheckId)->IsEnabled();
    a.overwriteEnabled = d.GetControl(kDropOverwriteCheckId)->IsEnabled();
    a.buttons = 0;
    for (int id = kDropLightId; id <= kDropBadPixelsId; ++id)
      a.buttons += d.GetControl(id) ? 1 : 0;
    uitest::Click(d, a.button);
  });
}

TEST_F(ImageSourcesTest, DroppedFolderBecomesTheLightFrames) {
  const std::filesystem::path lights = dir.path / "lights";
  WritePngFile(lights, "l1.png", 12, 8);
  WritePngFile(lights, "l2.png", 12, 8);
  WritePngFile(lights, "l3.png", 12, 8);
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  DropAnswer a(kDropLightId);
  auto answer = AnswerDrop(a);
  platform::DroppedFiles drop;
  drop.paths = {lights.string()};
  v->DropFiles(drop, false, false);
  EXPECT_EQ(answer->answered, 1);
  EXPECT_EQ(a.title, "Bild-Verzeichnis laden:");
  EXPECT_EQ(a.buttons, 4); // dialog 19260: no master buttons
  EXPECT_TRUE(a.settingsEnabled);
  EXPECT_FALSE(a.overwriteEnabled);
  ASSERT_EQ(v->List()->Size(), 3);
  EXPECT_TRUE(v->ImageListActive());
  EXPECT_EQ(v->List()->master, 0);
  ASSERT_NE(v->CurrentImage(), nullptr);
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 12u);

  // Several files: "%i Bilder laden:"; Cancel changes nothing.
  answer.reset();
  DropAnswer b(IDCANCEL);
  auto answer2 = AnswerDrop(b);
  drop.paths = {(lights / "l1.png").string(), (lights / "l2.png").string()};
  v->DropFiles(drop, false, false);
  EXPECT_EQ(b.title, "2 Bilder laden:");
  EXPECT_FALSE(b.settingsEnabled);
  EXPECT_EQ(v->List()->Size(), 3);
  v->Frame()->StateQuery(0);
}

// What the window shows of pixel (2, 2) of its image, calibrated by its masters.
int ShownValue(BitmapView &v) {
  Arry out;
  EXPECT_TRUE(v.CalibrateImage(*v.CurrentImage(), out, kDebayerRowDecoder, 1, 0,
                               v.OwnSettings().decodeMode, false));
  Arr2DIter it;
  it.Init(&out);
  return dRGB16::Load(it.Seek(2, 2)).w[0];
}

// A master dropped on the window is loaded as the menu loads it: a new dark takes scale 1 and
// no scaled form of the old one; a new bias or flat drops what was derived from the old.
TEST_F(ImageSourcesTest, DroppedMastersAreInstalledAsTheMenuLoadsThem) {
  const auto grey = [&](const char *name, uint16_t v) {
    const std::string path = (dir.path / name).string();
    EXPECT_EQ(SaveImageFile(ImgSaveFits, path.c_str(), UniformImage(8, 6, v, v, v), false, 85, 0,
                            nullptr),
              nullptr);
    return path;
  };
  const std::string darkA = grey("darkA.fits", 4000), darkB = grey("darkB.fits", 8000);
  const std::string bias = grey("bias.fits", 1000);
  const std::string flatA = grey("flatA.fits", 20000), flatB = grey("flatB.fits", 40000);
  struct Case {
    const char *what;
    int kind;
    int button; // 0: the menu's load
    const std::string &file;
    int before, after;
    double scale; // the dark scale afterwards
  };
  const Case cases[] = {
      // Dark A (4000) at scale 0.5 leaves 8000 of 10000; dark B (8000) at scale 1 leaves 2000.
      {"dark by menu", MasterDark, 0, darkB, 8000, 2000, 1.0},
      {"dark dropped", MasterDark, kDropMasterDarkId, darkB, 8000, 2000, 1.0},
      // At scale 0.5 the bias is the other half: 10000 - (2000 + 500).
      {"bias by menu", MasterBias, 0, bias, 8000, 7500, 0.5},
      {"bias dropped", MasterBias, kDropMasterBiasId, bias, 8000, 7500, 0.5},
      // A flat of 40000 after one of 20000: its own normalisation, not the old flat's.
      {"flat by menu", MasterFlat, 0, flatB, 10000, 10000, 1.0},
      {"flat dropped", MasterFlat, kDropMasterFlatId, flatB, 10000, 10000, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BitmapView *v = OpenWith(UniformImage(8, 6, 10000, 10000, 10000));
    ASSERT_TRUE(v);
    // Uniform flats correct nothing: each load says so.
    uitest::Prompts prompts;
    if (c.kind == MasterFlat)
      for (int i = 0; i < 2; ++i)
        prompts.AnswerMessageBox(IDOK, "überall denselben Wert");
    if (c.kind == MasterFlat) {
      ASSERT_TRUE(v->LoadMasterWithTemperature(MasterFlat, flatA.c_str()));
    } else {
      ASSERT_TRUE(v->LoadMasterWithTemperature(MasterDark, darkA.c_str()));
      v->OwnSettings().darkScale = 0.5;
    }
    ASSERT_EQ(ShownValue(*v), c.before);
    // What was said of the old master does not pass to the new one.
    v->Master(c.kind).description.Assign("alt");
    v->Master(c.kind).weight = 7;
    if (c.button) {
      DropAnswer a(c.button);
      auto answer = AnswerDrop(a);
      platform::DroppedFiles drop;
      drop.paths = {c.file};
      v->DropFiles(drop, false, false);
      EXPECT_EQ(answer->answered, 1);
    } else {
      ASSERT_TRUE(v->LoadMasterWithTemperature(c.kind, c.file.c_str()));
    }
    EXPECT_EQ(ShownValue(*v), c.after);
    const CalibMaster &m = v->Master(c.kind);
    EXPECT_TRUE(m.Has(CalibMaster::Stored));
    EXPECT_EQ(std::string(m.fileName.text), c.file);
    EXPECT_EQ(std::string(m.description.text), std::filesystem::path(c.file).filename().string());
    EXPECT_EQ(m.weight, 0);
    EXPECT_EQ(v->OwnSettings().darkScale, c.scale);
    // The bias goes with the dark; only the flat has a switch of its own.
    EXPECT_EQ((v->OwnSettings().options & DsOptApplyFlat) != 0, c.kind == MasterFlat);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    v->Frame()->StateQuery(0);
    v->Frame()->CloseWindow();
    uitest::Pump();
  }
}

TEST_F(ImageSourcesTest, DroppedCommandFiles) {
  const std::string qcm = (dir.path / "run.qcm").string();
  WriteAll(qcm, {'1', '\n'});
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  client->received.clear();
  platform::DroppedFiles drop;
  drop.paths = {qcm};
  v->DropFiles(drop, false, false);
  EXPECT_EQ(client->Of(kMsgRunCommandFile).size(), 1u);
  // With Ctrl it is a file to take into the list, not a script to run; as the list's master it
  // cannot be shown, which is said with its name. (Into an empty window the format dialog
  // follows a Ctrl drop.)
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "run.qcm");
  client->received.clear();
  {
    DialogAnswer format({{kFormatDialog, {}, {}, IDCANCEL}});
    v->DropFiles(drop, false, true);
  }
  EXPECT_TRUE(client->Of(kMsgRunCommandFile).empty());
  EXPECT_EQ(v->List()->Size(), 1);
  // An empty name is refused with its message and nothing else.
  prompts.AnswerMessageBox(IDOK, "Unbekannte Objekte, nicht verwertbar!");
  drop.paths = {""};
  v->DropFiles(drop, false, false);
  EXPECT_EQ(v->List()->Size(), 1);
  v->Frame()->StateQuery(0);
}

TEST_F(ImageSourcesTest, MovedListIsFoundBesideTheEditFile) {
  const std::filesystem::path old = dir.path / "old";
  const std::string a = WritePngFile(old, "a.png", 10, 7);
  const std::string b = WritePngFile(old, "b.png", 10, 7);
  BitmapView *v = ListWindow({a, b});
  ASSERT_TRUE(v);
  const std::filesystem::path moved = dir.path / "moved";
  std::filesystem::create_directories(moved);
  const std::string qim = (moved / "e.qim").string();
  v->EditFileName().Set(qim.c_str(), 0x01);
  v->SetEditBound(true);
  uitest::Prompts prompts;
  ASSERT_TRUE(v->SaveEdit(false, 1, false));
  std::filesystem::rename(old / "a.png", moved / "a.png");
  std::filesystem::rename(old / "b.png", moved / "b.png");

  BitmapView *w = OpenEmpty();
  ASSERT_TRUE(w);
  prompts.AnswerMessageBox(IDYES, "sie konnte aber im aktuellen Verzeichnis lokalisiert werden!");
  ASSERT_TRUE(w->LoadEditFile(qim.c_str(), -1, false));
  EXPECT_EQ(std::string(w->List()->Name(0)), (moved / "a.png").string());
  EXPECT_EQ(std::string(w->List()->Name(1)), (moved / "b.png").string());
  ASSERT_NE(w->CurrentImage(), nullptr);
  EXPECT_EQ(w->CurrentImage()->DimSize(0), 10u);
  uitest::Pump();
  // The relocation marked the window modified.
  EXPECT_TRUE(w->Frame()->StateQuery(-1));
  w->Frame()->StateQuery(0);
}

TEST_F(ImageSourcesTest, ThreeEditsAskForTheNumber) {
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  const std::string qim = (dir.path / "three.qim").string();
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(qim.c_str(), 0, ""), nullptr);
    for (const char *d : {"eins", "zwei", "drei"}) {
      v->Description().Assign(d);
      ASSERT_EQ(v->WriteEdit(f, false), nullptr);
    }
    ASSERT_EQ(f.Close(true), nullptr);
  }
  std::string shown, caption;
  DialogAnswer answer([&](HDialog &d, int) {
    caption = d.GetCaption();
    shown = GetDlgItemText(d, kInputEdit2Id);
    uitest::Type(d, kInputEdit2Id, "2");
    uitest::Click(d, IDOK);
  });
  ASSERT_TRUE(v->LoadEditFile(qim.c_str(), -1, false));
  EXPECT_EQ(answer.answered, 1);
  EXPECT_EQ(caption, "Bildbearbeitungs-Auswahl");
  EXPECT_EQ(shown, "3");
  EXPECT_EQ(std::string(v->Description().text), "zwei");
  EXPECT_TRUE(v->EditBound());
  EXPECT_FALSE(v->Frame()->StateQuery(-1));
}

// The picture check of the drop dialogs: ORV_DROP_DIALOG_PNG (19261) and
// ORV_DROP_MANY_DIALOG_PNG (19260); run with --gtest_also_run_disabled_tests under xvfb-run.
TEST_F(ImageSourcesTest, DISABLED_WritesTheDropDialogs) {
  const std::string one = WritePngFile(dir.path, "one.png", 8, 6);
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  for (const char *env : {"ORV_DROP_DIALOG_PNG", "ORV_DROP_MANY_DIALOG_PNG"}) {
    DialogAnswer answer([&](HDialog &d, int) {
      uitest::Pump(10);
      const Rect r = d.GetWindowRect();
      MemoryDC dc({r.Width(), r.Height()});
      EXPECT_TRUE(RenderWindow(d, dc));
      const char *path = std::getenv(env);
      EXPECT_TRUE(dc.SavePng(path ? path : (std::string(env) + ".png").c_str()));
      uitest::Click(d, IDCANCEL);
    });
    platform::DroppedFiles drop;
    drop.paths = {one};
    if (std::string(env) == "ORV_DROP_MANY_DIALOG_PNG")
      drop.paths = {one, one, one};
    v->DropFiles(drop, false, false);
    EXPECT_EQ(answer.answered, 1);
  }
}

} // namespace

namespace {

TEST_F(ImageSourcesTest, SelectedImagesReplaceTheList) {
  const std::filesystem::path lights = dir.path / "sel";
  WritePngFile(lights, "IMG_0001.PNG", 9, 5);
  WritePngFile(lights, "IMG_0002.PNG", 9, 5);
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(FileDialogResult{lights.string(), {"IMG_0001.PNG", "IMG_0002.PNG"}, 1});
  ASSERT_TRUE(v->SelectImages());
  EXPECT_EQ(prompts.Records().back().caption, "Bilder auswählen");
  EXPECT_NE(prompts.Records().back().file.flags & OFN_ALLOWMULTISELECT, 0u);
  // A new window without a recent folder gives the dialog no folder (it opens in the home
  // folder, not in "/").
  EXPECT_EQ(prompts.Records().back().file.initialDir, "");
  EXPECT_EQ(prompts.Records().back().file.initialName, "");
  EXPECT_EQ(prompts.Records().back().file.filter, ImageFileFilter);
  ASSERT_EQ(v->List()->Size(), 2);
  EXPECT_EQ(std::string(v->List()->Name(1)), (lights / "IMG_0002.PNG").string());
  EXPECT_EQ(v->List()->master, 0);
  ASSERT_NE(v->CurrentImage(), nullptr);

  // Further images are appended; a cancelled dialog changes nothing.
  prompts.AnswerOpenFile(FileDialogResult{lights.string(), {"IMG_0001.PNG"}, 1});
  ASSERT_TRUE(v->AddImages());
  EXPECT_EQ(prompts.Records().back().file.initialDir, lights.string()); // the list's folder
  EXPECT_EQ(prompts.Records().back().file.filter, ImageFileFilter);
  EXPECT_EQ(v->List()->Size(), 3);
  prompts.AnswerOpenFile(std::nullopt);
  EXPECT_FALSE(v->AddImages());
  EXPECT_EQ(v->List()->Size(), 3);
  v->Frame()->StateQuery(0);
}

// The drop dialog's check box is program-wide: each case sets it, and it is off afterwards.
struct SettingsBox {
  explicit SettingsBox(bool on) { BitmapView::EditSettingsOnFirstImage() = on; }
  ~SettingsBox() { BitmapView::EditSettingsOnFirstImage() = false; }
};

// The first images chosen by Ctrl+O in an empty window with "Einstellungen bearbeiten wenn
// erstes Bild" on and the reduced menus open the format dialog; not otherwise.
TEST_F(ImageSourcesTest, FirstImagesByCtrlOOpenTheFormatDialog) {
  const std::filesystem::path lights = dir.path / "first";
  WritePngFile(lights, "a.png", 9, 5);
  WritePngFile(lights, "b.png", 9, 5);
  struct Case {
    const char *what;
    bool box;
    int menuType;
    bool empty;
    bool opens;
  };
  const Case cases[] = {
      {"box on, reduced menus, empty", true, 1, true, true},
      {"box off", false, 1, true, false},
      {"full menus", true, 0, true, false},
      {"an image shown already", true, 1, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SettingsBox box(c.box);
    BitmapView *v = c.empty ? OpenEmpty() : OpenWith(RampImage(6, 4));
    ASSERT_TRUE(v);
    v->Frame()->menuType = c.menuType;
    uitest::Prompts prompts;
    prompts.AnswerOpenFile(FileDialogResult{lights.string(), {"a.png", "b.png"}, 1});
    std::vector<uitest::DialogStep> steps;
    if (c.opens)
      steps.push_back({kFormatDialog, {}, {}, IDCANCEL});
    {
      DialogAnswer answer(steps); // any other dialog fails
      ASSERT_TRUE(v->SelectImages());
    }
    EXPECT_EQ(v->List()->Size(), 2);
    v->Frame()->StateQuery(0);
    v->Frame()->CloseWindow();
    uitest::Pump();
  }
}

// A drop into an empty window opens the format dialog once the image is there when the drop
// dialog's box is ticked (whatever the menus), and after Ctrl always.
TEST_F(ImageSourcesTest, FirstImageDroppedOpensTheFormatDialog) {
  const std::string one = WritePngFile(dir.path / "drop", "one.png", 9, 5);
  struct Case {
    const char *what;
    bool box; // ticked in the drop dialog (or before, for a window that is not empty)
    int menuType;
    bool empty;
    bool ctrl;
    bool opens;
  };
  const Case cases[] = {
      {"box ticked, reduced menus, empty", true, 1, true, false, true},
      {"box ticked, full menus", true, 0, true, false, true},
      {"box not ticked", false, 1, true, false, false},
      {"an image shown already", true, 1, false, false, false},
      {"Ctrl into an empty window", false, 1, true, true, true},
      {"Ctrl into a window with an image", true, 1, false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SettingsBox box(c.empty ? false : c.box);
    BitmapView *v = c.empty ? OpenEmpty() : OpenWith(RampImage(6, 4));
    ASSERT_TRUE(v);
    v->Frame()->menuType = c.menuType;
    std::vector<uitest::DialogStep> steps;
    if (!c.ctrl) {
      uitest::DialogStep drop{"Bild laden:", {}, {}, kDropLightId};
      if (c.empty) // a person cannot tick a disabled box
        drop.checks = {{kDropSettingsCheckId, c.box}};
      steps.push_back(drop);
    }
    if (c.opens)
      steps.push_back({kFormatDialog, {}, {}, IDCANCEL});
    {
      DialogAnswer answer(steps);
      platform::DroppedFiles drop;
      drop.paths = {one};
      v->DropFiles(drop, false, c.ctrl);
    }
    ASSERT_NE(v->CurrentImage(), nullptr);
    v->Frame()->StateQuery(0);
    v->Frame()->CloseWindow();
    uitest::Pump();
  }
}

TEST_F(ImageSourcesTest, GeneratedDescriptionGoesWithTheShownMaster) {
  const std::string a = WritePngFile(dir.path, "a.png", 6, 4);
  BitmapView *v = ListWindow({a});
  ASSERT_TRUE(v);
  v->Description().Assign("Beschreibung");
  const std::string qim = (dir.path / "gen.qim").string();
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(qim.c_str(), 0, ""), nullptr);
    ASSERT_EQ(v->WriteEdit(f, false), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  std::vector<unsigned char> bytes = ReadAll(qim);
  uint32_t slot = 0;
  {
    XtdDataFile f;
    ASSERT_EQ(f.Open(qim.c_str(), false), nullptr);
    slot = static_cast<uint32_t>(f.FindEntry(0, XDF_STRING));
    f.Close(false);
  }
  for (const uint16_t aux : {0, 1}) {
    // The description's aux word (directory slot: type, then aux) says whether it was made.
    bytes[120 + 8 * slot + 2] = static_cast<unsigned char>(aux);
    WriteAll(qim, bytes);
    BitmapView *w = OpenEmpty();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->LoadEditFile(qim.c_str(), 0, false));
    ASSERT_NE(w->CurrentImage(), nullptr);
    EXPECT_EQ(std::string(w->Description().text ? w->Description().text : ""),
              aux ? "" : "Beschreibung");
  }
}

TEST_F(ImageSourcesTest, ObjectsOfAnXdfFile) {
  const std::string xdf = (dir.path / "obj.xdf").string();
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(xdf.c_str(), 0, ""), nullptr);
    uint32_t counts1[1] = {5};
    Arry flat(ArrDouble, 1, counts1);
    Arry picture;
    CreateRGB16Image(picture, 4, 3);
    ASSERT_EQ(f.WriteArray(flat, true, 0), nullptr);
    ASSERT_EQ(f.WriteArray(picture, true, 0), nullptr);
    ASSERT_EQ(f.WriteText("Text", 0, XDF_STRING), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  uitest::Prompts prompts;
  struct Case {
    int index;
    const char *message; // null: loaded
  };
  const Case cases[] = {
      {0, "Nur 2D-Felder können als Bild verwendet werden!"},
      {2, "Objekte dieses Typs können nicht in Bildbearbeitungen aufgenommen werden!"},
      {7, "Ungültiger Objektindex!"},
      {1, nullptr},
  };
  for (const Case &c : cases) {
    if (c.message)
      prompts.AnswerMessageBox(IDOK, c.message);
    XdfObjectRecord r{kObjectFileXdf, c.index, xdf.c_str()};
    v->EvFileObject(Message{kMsgOpenXdfObject, 0, reinterpret_cast<LParam>(&r)});
  }
  ASSERT_TRUE(v->HasLocalImage());
  EXPECT_EQ(v->CurrentImage()->DimSize(0), 4u);
  // The file name stands in for the missing description.
  EXPECT_EQ(std::string(v->Description().text), xdf);
  v->Frame()->StateQuery(0);
}

} // namespace

namespace {

TEST_F(ImageSourcesTest, ValueScaleCommandsFollowTheImageSource) {
  const std::string png = WritePngFile(dir.path, "master.png", 6, 4);
  const std::string xdf = (dir.path / "feld.xdf").string();
  ASSERT_EQ(SaveImageFile(ImgSaveXdf, xdf.c_str(), RampImage(6, 4), false, 85, 0, nullptr),
            nullptr);
  const auto enabled = [](BitmapView &v) {
    CommandEnabler ce(18423);
    v.CeValueScale(ce);
    return ce.IsEnabled();
  };
  // A list master's scale comes from its file, unless the file is a data field of any format.
  BitmapView *fromPng = ListWindow({png});
  ASSERT_TRUE(fromPng);
  EXPECT_FALSE(enabled(*fromPng));
  BitmapView *fromField = ListWindow({xdf});
  ASSERT_TRUE(fromField);
  ASSERT_TRUE(fromField->CurrentImage());
  EXPECT_TRUE(enabled(*fromField));
  // Without a list: free, until a local result image knows its own scale.
  Arry local = RampImage(6, 4);
  BitmapView *v = OpenEmpty();
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->UseLocalImage(local, false));
  EXPECT_TRUE(enabled(*v));
  v->OwnSettings().options |= 0x2000;
  EXPECT_FALSE(enabled(*v));
  for (BitmapView *w : {fromPng, fromField, v})
    w->Frame()->StateQuery(0);
}

TEST_F(ImageSourcesTest, BayerPatternCommandsFollowTheRowCount) {
  struct Case {
    int rows;
    int chosen;
    uint16_t storedBits; // bits 5-6
  };
  const Case cases[] = {{3, 0, 0x00}, {3, 2, 0x40}, {4, 0, 0x40}, {4, 3, 0x20}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rows * 10 + c.chosen);
    BitmapView *v = OpenWith(RampImage(4, c.rows));
    ASSERT_TRUE(v);
    v->OwnSettings().options = 0;
    v->CmBayerPattern(18424 + c.chosen);
    EXPECT_EQ(v->OwnSettings().decodeMode & 0x70, 0x10 | c.storedBits);
    EXPECT_NE(v->OwnSettings().options & 0x20, 0);
    CommandEnabler ce(18424 + c.chosen);
    v->CeBayerPattern(ce);
    EXPECT_EQ(ce.GetCheck().value_or(-1), 1);
    // The same pattern again switches Bayer off.
    v->CmBayerPattern(18424 + c.chosen);
    EXPECT_EQ(v->OwnSettings().decodeMode & 0x10, 0);
    // Grey values: scale 2, Bayer off, patterns disabled.
    v->CmBayerPattern(18424 + c.chosen);
    v->CmValueScale(18421);
    EXPECT_EQ(v->OwnSettings().decodeMode & 0x17, 2);
    CommandEnabler off(18425);
    v->CeBayerPattern(off);
    EXPECT_FALSE(off.IsEnabled());
    v->Frame()->StateQuery(0);
  }
}

} // namespace
