// Fit groups of fit windows: written into a container and loaded back with their model, data,
// weights and function text; files without data, several fits in one file, damaged function
// texts and the ranges of a referenced data set in projects.

#include "fit/files/fit_record.h"

#include "app/client/client_fixture.h"
#include "app/client/xdf_object_record.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_records.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/data_file_error.h"
#include "base/datafile/xdf_file.h"
#include "diagram/axis/axis.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "fit/fit_test_util.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_window.h"
#include "platform/clipboard.h"
#include "plot/draw/support/draw_fixture.h"
#include "support/child_limits.h"
#include "support/dialog_answer.h"
#include "ui/files/recent_lists.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace platform;
using fittest::Vec;

std::vector<double> Values(const Arry &a) {
  Arry c(a, ArrDouble, 0);
  const double *p = reinterpret_cast<const double *>(c.Data());
  return std::vector<double>(p, p + c.Length());
}

class FitGroupTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    name = (std::filesystem::temp_directory_path() /
            ("fit_group_" + std::to_string(getpid()) + ".fmo"))
               .string();
  }
  void TearDown() override {
    std::filesystem::remove(name);
    ClientTest::TearDown();
  }
  FitFrame *Open() {
    Client()->RunCommand(7495);
    uitest::Pump();
    return dynamic_cast<FitFrame *>(Client()->GetActiveChild());
  }
  // Three Gauß peaks with baseline on their own data.
  void Peaks(FitFrame &f) {
    Arry x = Vec(fittest::Linspace(0, 3, 31)), y = Vec(fittest::Linspace(1, 4, 31));
    ASSERT_EQ(f.SetFitData(x, y, FitDataOwn), nullptr);
    auto m = std::make_unique<FitModel>(FitModelCatalogue::Find(4));
    m->LoadDefaults();
    m->SetOrder(3);
    m->LoadDefaults();
    m->Values()[4] = 0.75;
    f.SetModel(std::move(m), true);
  }
  // The groups written by the frames, one after the other.
  void Write(std::initializer_list<std::pair<FitFrame *, int>> groups, uint32_t stamp = 0) {
    XtdDataFile file;
    std::filesystem::remove(name);
    ASSERT_EQ(file.Create(name.c_str(), stamp, "Fit"), nullptr);
    for (auto [f, what] : groups)
      ASSERT_EQ(f->WriteFit(file, what), nullptr);
    ASSERT_EQ(file.Close(true), nullptr);
  }

  drawtest::ConfigDir config;
  std::string name;
};

TEST_F(FitGroupTest, ModelDataAndWeightsLoadBack) {
  FitFrame *a = Open();
  ASSERT_TRUE(a);
  Peaks(*a);
  a->SetComment("Spektrum 7");
  Arry w = Vec(std::vector<double>(31, 2.0));
  a->SetIndividualWeights(w);
  Write({{a, 1}});
  FitFrame *b = Open();
  ASSERT_TRUE(b);
  {
    const char *e = b->LoadFitModel(name.c_str(), -1, 0);
    EXPECT_EQ(e, nullptr) << std::string(e ? e : "");
  }
  ASSERT_TRUE(b->Model());
  EXPECT_EQ(b->Model()->ModelId(), 4);
  ASSERT_EQ(b->Model()->ParameterCount(), 12);
  EXPECT_EQ(b->Model()->Values()[4], 0.75);
  EXPECT_EQ(Values(b->DataX()), Values(a->DataX()));
  EXPECT_EQ(Values(b->DataY()), Values(a->DataY()));
  EXPECT_EQ(std::string(b->Comment()), "Spektrum 7");
  EXPECT_EQ(b->DataKind(), FitDataModelFile);
  EXPECT_TRUE(b->BoundToFile());
  EXPECT_FALSE(b->GetState() & DMDIChild::Modified); // as the file holds it
  EXPECT_EQ(std::abs(b->Block().weightMode), FitWeightIndividual);
  EXPECT_EQ(Values(b->Weights()), std::vector<double>(31, 2.0));
  EXPECT_EQ(b->MenuId(), kFitMenuWithModel);
}

// A .fmo named on the command line or opened by its extension gets a fit window of its own.
TEST_F(FitGroupTest, FmoFilesOpenInANewFitWindow) {
  FitFrame *a = Open();
  ASSERT_TRUE(a);
  Peaks(*a);
  Write({{a, 1}});
  const WindowKindEntry *kind = FindWindowKindForExtension(".FMO");
  ASSERT_TRUE(kind);
  ASSERT_TRUE(kind->openFile);
  auto *b = dynamic_cast<FitFrame *>(kind->openFile(*Client(), name, std::nullopt));
  ASSERT_TRUE(b);
  uitest::Pump();
  EXPECT_NE(b, a);
  ASSERT_TRUE(b->Model());
  EXPECT_EQ(b->Model()->ModelId(), 4);
  EXPECT_EQ(b->Model()->Values()[4], 0.75);
  EXPECT_EQ(Values(b->DataY()), Values(a->DataY()));
  EXPECT_TRUE(b->BoundToFile());

  // A file that is no container: the window says so and stays, without a model.
  std::ofstream(name, std::ios::trunc) << "x";
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "");
  auto *c = dynamic_cast<FitFrame *>(kind->openFile(*Client(), name, std::nullopt));
  ASSERT_TRUE(c);
  uitest::Pump();
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_FALSE(c->Model());
}

TEST_F(FitGroupTest, SaveAsksNameAndCommentThenBindsTheFile) {
  // The fit windows' recent lists, as the program's settings attach them (afresh: an earlier
  // test's may still hang on its own settings).
  RecentLists &lists = RecentLists::Instance();
  lists.Detach(kFitMruGroup);
  const char *root = "Software\\Qantrel\\Orvalis";
  lists.FileMenu(kFitMruGroup).Setup(new SettingsKey(root, "Fit", true), "MRU%dFile", 10, 1024);
  lists.DirMenu(kFitMruGroup).Setup(new SettingsKey(root, "Fit", true), "MRU%dDir", 20, 1024);
  FitFrame *a = Open();
  Peaks(*a);
  const std::filesystem::path path(name);
  uitest::Prompts prompts;
  prompts.AnswerSaveFile(FileDialogResult{path.parent_path().string(), {path.filename().string()}});
  {
    // The comment dialog: a new comment, the data set not saved.
    uitest::DialogAnswer answer(std::vector<uitest::DialogStep>{
        {"Fitmodell speichern:", {{15438, "Drei Peaks"}}, {{15435, false}}, IDOK}});
    EXPECT_TRUE(a->SaveFit(true, 0, true));
  }
  EXPECT_TRUE(a->BoundToFile());
  EXPECT_EQ(std::string(a->Comment()), "Drei Peaks");
  EXPECT_FALSE(a->GetState() & DMDIChild::Modified);
  XtdDataFile file;
  ASSERT_EQ(file.Open(name.c_str(), false), nullptr);
  FitRecord r;
  ASSERT_EQ(ReadFitRecord(file, 0, r), nullptr);
  EXPECT_EQ(r.dataSet, 0);
  EXPECT_EQ(r.ModelId(), 4);
  file.Close(false);
  // Bound to its file, the next save asks no name (the file gone meanwhile: no question
  // whether to append either).
  std::filesystem::remove(name);
  uitest::DialogAnswer answer(
      std::vector<uitest::DialogStep>{{"Fitmodell speichern:", {}, {}, IDOK}});
  EXPECT_TRUE(a->SaveFit(false, 0, true));
  EXPECT_TRUE(std::filesystem::exists(name));

  // A new fit's save dialog starts in the folder of that file, not in the home folder.
  FitFrame *b = Open();
  Peaks(*b);
  prompts.AnswerSaveFile(std::nullopt);
  EXPECT_FALSE(b->SaveFit(true, 0, false));
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ(prompts.Records().back().file.initialDir, path.parent_path().string())
      << prompts.Records().back().file.initialName;

  // "Fit öffnen" of a window without a file starts there too; a remembered folder is taken
  // whole, not its parent.
  FitFrame *c = Open();
  prompts.AnswerOpenFile(std::nullopt);
  c->OpenFitFile();
  EXPECT_EQ(FileDialogStartFolder(prompts.Records().back().file), path.parent_path().string());
  lists.Detach(kFitMruGroup);
  const std::filesystem::path kept =
      path.parent_path() / ("fit_group_start_" + std::to_string(getpid()));
  std::filesystem::create_directories(kept);
  c->ModelFile().Set(kept.string().c_str(), 0x01);
  prompts.AnswerOpenFile(std::nullopt);
  c->OpenFitFile();
  EXPECT_EQ(FileDialogStartFolder(prompts.Records().back().file), kept.string());
  std::filesystem::remove(kept);
}

TEST_F(FitGroupTest, WithoutDataTheWindowKeepsItsData) {
  FitFrame *a = Open();
  Peaks(*a);
  Write({{a, 0}});
  FitFrame *b = Open();
  Arry x = Vec({0, 1, 2, 3}), y = Vec({5, 6, 7, 9});
  ASSERT_EQ(b->SetFitData(x, y, FitDataOwn), nullptr);
  EXPECT_EQ(b->LoadFitModel(name.c_str(), -1, 0), nullptr);
  ASSERT_TRUE(b->Model());
  EXPECT_EQ(b->Model()->ParameterCount(), 12);
  EXPECT_EQ(Values(b->DataY()), (std::vector<double>{5, 6, 7, 9}));
}

// Declining the stored data keeps the window's data and diagram; its display settings are the
// stored ones all the same.
TEST_F(FitGroupTest, DeclinedDataStillBringTheWindowsDisplayFlags) {
  FitFrame *a = Open();
  Peaks(*a);
  a->Window().ModifyFlags(DiagExactLimits | DiagFixedLimits, true);
  const uint32_t stored = a->Window().Flags();
  Write({{a, 1}});
  FitFrame *b = Open();
  Arry x = Vec({0, 1, 2, 3}), y = Vec({5, 6, 7, 9});
  ASSERT_EQ(b->SetFitData(x, y, FitDataOwn), nullptr);
  b->Window().ModifyFlags(DiagExactLimits | DiagFixedLimits, false);
  ASSERT_NE(b->Window().Flags(), stored);
  {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDNO, "Fitmodell laden");
    EXPECT_EQ(b->LoadFitModel(name.c_str(), -1, 1), nullptr);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
  }
  ASSERT_TRUE(b->Model());
  EXPECT_EQ(Values(b->DataY()), (std::vector<double>{5, 6, 7, 9}));
  EXPECT_EQ(b->Window().Flags(), stored);
}

TEST_F(FitGroupTest, UserFunctionTextAndItsFailures) {
  FitFrame *a = Open();
  Arry x = Vec({0, 1, 2, 3}), y = Vec({1, 3, 5, 7});
  ASSERT_EQ(a->SetFitData(x, y, FitDataOwn), nullptr);
  a->SetModel(std::make_unique<FitModel>("Var a=1, b=2;\r\ny = a*x + b;"), true);
  Write({{a, 1}});
  FitFrame *b = Open();
  {
    const char *e = b->LoadFitModel(name.c_str(), -1, 0);
    EXPECT_EQ(e, nullptr) << std::string(e ? e : "");
  }
  ASSERT_TRUE(b->Model());
  EXPECT_EQ(b->Model()->ModelId(), kUserFitModelId);
  EXPECT_STREQ(b->Model()->Function().formula.text, "Var a=1, b=2;\r\ny = a*x + b;");
  EXPECT_GT(b->RunFit(20, false, 1e-10), 0);
  EXPECT_NEAR(b->Model()->Values()[0], 2.0, 1e-6);
  // A text declaring another count than its record removes the model.
  a->Model()->Function().formula.Assign("Var a=1, b=2, d=3;\r\ny = a*x + b + d;");
  Write({{a, 1}});
  const char *error = b->LoadFitModel(name.c_str(), -1, 0);
  ASSERT_TRUE(error);
  EXPECT_EQ(std::string(error).rfind("Parameter können nur dann übernommen werden", 0), 0u);
  EXPECT_FALSE(b->Model());
  EXPECT_EQ(b->MenuId(), kFitMenuNoModel);
}

// The grid's point count comes from the file: beyond what the range dialog accepts the record is
// damaged and refused before the window changes; a count the memory cannot hold, though wanted,
// leaves the automatic grid with the file's model and data.
TEST_F(FitGroupTest, StoredGridCountsStayWithinTheRangeDialog) {
  FitFrame *a = Open();
  Peaks(*a);
  FitFrame *b = Open();
  Arry x = Vec({0, 1, 2, 3}), y = Vec({5, 6, 7, 9});
  ASSERT_EQ(b->SetFitData(x, y, FitDataOwn), nullptr);
  auto boltzmann = std::make_unique<FitModel>(FitModelCatalogue::Find(2));
  boltzmann->LoadDefaults();
  b->SetModel(std::move(boltzmann), true);
  a->Block().simulationMode = kMostSimulationPoints + 1;
  Write({{a, 1}});
  const auto refused = [&] {
    const char *e = b->LoadFitModel(name.c_str(), -1, 0);
    const std::vector<double> kept = {5, 6, 7, 9};
    return e && std::string(e) == DataFileErrorText(DFE_UNKNOWN_OBJECT) && b->Model() &&
           b->Model()->ModelId() == 2 && Values(b->DataY()) == kept;
  };
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), refused);
#ifndef ORV_TEST_UNDER_ASAN
  a->Block().simulationMode = kMostSimulationPoints;
  Write({{a, 1}});
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryRunsOutAt(1u << 30), [&] {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDYES, "536870911");
    const char *e = b->LoadFitModel(name.c_str(), -1, 0);
    return !e && b->Model() && b->Model()->ModelId() == 4 && b->DataY().Count() == 31 &&
           b->Block().simulationMode == kSimAuto && b->ModelX().Count() == 50;
  });
#endif
}

TEST_F(FitGroupTest, TwoFitsInOneFileAskWhichOne) {
  FitFrame *a = Open();
  Peaks(*a);
  FitFrame *c = Open();
  Arry x = Vec({0, 1, 2}), y = Vec({1, 2, 3});
  ASSERT_EQ(c->SetFitData(x, y, FitDataOwn), nullptr);
  auto boltzmann = std::make_unique<FitModel>(FitModelCatalogue::Find(2));
  boltzmann->LoadDefaults();
  c->SetModel(std::move(boltzmann), true);
  Write({{a, 1}, {c, 1}});
  FitFrame *b = Open();
  std::string preset;
  {
    uitest::DialogAnswer answer([&](HDialog &d, int) {
      EXPECT_EQ(d.GetCaption(), "Fitmodell-Auswahl");
      for (int id : {1276, 1277})
        if (auto *e = dynamic_cast<Edit *>(d.GetControl(id)))
          preset = e->GetCaption();
      uitest::DialogAnswer::Press(d, IDOK);
    });
    EXPECT_EQ(b->LoadFitModel(name.c_str(), -1, 0), nullptr);
    EXPECT_EQ(answer.answered, 1);
  }
  EXPECT_EQ(preset, "2");
  ASSERT_TRUE(b->Model());
  EXPECT_EQ(b->Model()->ModelId(), 2);
  // -2 takes the last without asking; an index the first.
  EXPECT_EQ(b->LoadFitModel(name.c_str(), 0, 0), nullptr);
  EXPECT_EQ(b->Model()->ModelId(), 4);
}

TEST_F(FitGroupTest, ProjectsRelinkTheReferencedSetAndItsRangeInsideTheData) {
  ASSERT_TRUE(Client()->EnsureDataSets(1));
  BrelixData *set = Client()->DataSet(0);
  set->X = Vec(fittest::Linspace(0, 9, 10));
  set->Y = Vec(fittest::Linspace(10, 19, 10));
  FitFrame *a = Open();
  ASSERT_TRUE(a);
  ASSERT_EQ(a->DataKind(), FitDataReference);
  auto m = std::make_unique<FitModel>(FitModelCatalogue::Find(2));
  m->LoadDefaults();
  a->SetModel(std::move(m), true);
  a->DataX().SetRangeDim(2, 5, 1, 0);
  a->DataY().SetRangeDim(2, 5, 1, 0);
  Write({{a, 2}}, kProjectStamp);
  {
    XtdDataFile file;
    ASSERT_EQ(file.Open(name.c_str(), false), nullptr);
    FitRecord r;
    ASSERT_EQ(ReadFitRecord(file, 0, r), nullptr);
    EXPECT_EQ(r.dataSet, 0); // a reference stores no data, only its range
    EXPECT_EQ(r.ranges[0][0], 2);
    EXPECT_EQ(r.ranges[0][1], 5);
    file.SetCurrentEntry(0);
    FitFrame *b = Open();
    ASSERT_EQ(b->ReadFit(file, 1 | 4), nullptr);
    ASSERT_TRUE(b->Model());
    EXPECT_EQ(Values(b->DataX()), (std::vector<double>{2, 3, 4, 5, 6}));
  }
  // A stored range beyond the data is not applied.
  a->DataX().SetRangeDim(0, 10, 1, 0);
  a->DataY().SetRangeDim(0, 10, 1, 0);
  Write({{a, 2}}, kProjectStamp);
  set->X = Vec({0, 1, 2});
  set->Y = Vec({1, 1, 1});
  XtdDataFile file;
  ASSERT_EQ(file.Open(name.c_str(), false), nullptr);
  FitFrame *b = Open();
  ASSERT_EQ(b->ReadFit(file, 1 | 4), nullptr);
  EXPECT_EQ(Values(b->DataX()), (std::vector<double>{0, 1, 2}));
}

// Copy (9380) and paste (9381) carry the whole fit with data, weights and function text; an
// empty clipboard or a data set on it give the paste's answers.
TEST_F(FitGroupTest, ClipboardCarriesTheFitAndPastesData) {
  FitFrame *a = Open();
  ASSERT_TRUE(a);
  Arry x = Vec({0, 1, 2, 3}), y = Vec({1, 3, 5, 7});
  ASSERT_EQ(a->SetFitData(x, y, FitDataOwn), nullptr);
  a->SetModel(std::make_unique<FitModel>("Var a=1, b=2;\r\ny = a*x + b;"), true);
  Arry w = Vec({1, 2, 3, 4});
  a->SetIndividualWeights(w);
  a->SendMessage(WM_COMMAND, CM_FIT_COPY, 0);
  EXPECT_EQ(FindClipFormat(), CLIP_CURVE_FIT);
  FitFrame *b = Open();
  ASSERT_TRUE(b);
  b->SetBoundToFile(true);
  b->SendMessage(WM_COMMAND, CM_FIT_PASTE, 0);
  ASSERT_TRUE(b->Model());
  EXPECT_EQ(b->Model()->ModelId(), kUserFitModelId);
  EXPECT_STREQ(b->Model()->Function().formula.text, "Var a=1, b=2;\r\ny = a*x + b;");
  EXPECT_EQ(Values(b->DataY()), (std::vector<double>{1, 3, 5, 7}));
  EXPECT_EQ(Values(b->Weights()), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_TRUE(b->GetState() & DMDIChild::Modified);
  EXPECT_FALSE(b->BoundToFile());

  // A data set on the clipboard becomes the data and keeps the model.
  {
    XtdClipbdFile clip;
    Arry dx = Vec({0, 1, 2}), dy = Vec({4, 4, 5});
    const Arry *arrays[2] = {&dx, &dy};
    ASSERT_EQ(clip.WriteDataSet(arrays, 2, false, "Messung", 0), nullptr);
    ASSERT_EQ(clip.PutOnClipboard(b, nullptr, CLIP_DATASET), nullptr);
  }
  EXPECT_TRUE(b->PasteFit(false));
  EXPECT_EQ(Values(b->DataY()), (std::vector<double>{4, 4, 5}));
  EXPECT_EQ(b->Model()->ModelId(), kUserFitModelId);

  // Nothing usable: said with the paste's caption.
  Clipboard &clipboard = Clipboard::Get();
  ASSERT_TRUE(clipboard.Open(nullptr));
  clipboard.Empty();
  clipboard.Close();
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Fehler beim Einfügen");
  EXPECT_FALSE(b->PasteFit(true));
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(Values(b->DataY()), (std::vector<double>{4, 4, 5}));
}

// The file information's copy of a fit record (object-from-file mode 2): the group of that
// record, wherever it stands in the file, pastes as the fit that was saved; a damaged entry, a
// bad index or another object kind are said for the file and leave the clipboard as it was.
TEST_F(FitGroupTest, AFitGroupOfAFileIsCopiedToTheClipboard) {
  FitFrame *a = Open();
  ASSERT_TRUE(a);
  Peaks(*a);
  a->SetComment("Spektrum 7");
  a->Window().GetDiagram().title[0] = 'Q';
  FitFrame *c = Open();
  ASSERT_TRUE(c);
  Arry x = Vec({0, 1, 2, 3}), y = Vec({1, 3, 5, 7});
  ASSERT_EQ(c->SetFitData(x, y, FitDataOwn), nullptr);
  c->SetModel(std::make_unique<FitModel>("Var a=1, b=2;\r\ny = a*x + b;"), true);
  c->Model()->Values()[1] = 2.5;
  Arry w = Vec({1, 2, 3, 4});
  c->SetIndividualWeights(w);
  Write({{a, 1}, {c, 1}});
  int32_t groups[2] = {}, dataSet = -1;
  uint32_t secondDiagram = 0;
  {
    XtdDataFile file;
    ASSERT_EQ(file.Open(name.c_str(), false), nullptr);
    groups[0] = file.FindEntry(0, XDF_CURVE_FIT);
    groups[1] = file.FindEntry(1, XDF_CURVE_FIT);
    dataSet = file.FindEntry(0, XDF_DATASET);
    const int32_t diagram = file.FindEntry(1, XDF_DIAGRAM);
    ASSERT_GT(diagram, groups[1]);
    secondDiagram = file.Entry(static_cast<uint32_t>(diagram)).offset;
    file.Close(false);
  }
  ASSERT_GT(groups[1], groups[0]);
  const auto params = [](const FitModel &m) {
    return std::vector<double>(m.Values(), m.Values() + m.ParameterCount());
  };
  FitFrame *b = Open();
  ASSERT_TRUE(b);
  const auto copy = [&](int32_t index) {
    XdfObjectRecord ref{kObjectFileXdf, index, name.c_str()};
    return b->SendMessage(kMsgOpenXdfObject, 2, reinterpret_cast<LParam>(&ref));
  };

  ASSERT_EQ(copy(groups[1]), 1);
  EXPECT_EQ(FindClipFormat(), CLIP_CURVE_FIT);
  ASSERT_TRUE(b->PasteFit(false));
  ASSERT_TRUE(b->Model());
  EXPECT_EQ(b->Model()->ModelId(), kUserFitModelId);
  EXPECT_STREQ(b->Model()->Function().formula.text, "Var a=1, b=2;\r\ny = a*x + b;");
  EXPECT_EQ(params(*b->Model()), params(*c->Model()));
  EXPECT_EQ(Values(b->DataY()), (std::vector<double>{1, 3, 5, 7}));
  EXPECT_EQ(Values(b->Weights()), (std::vector<double>{1, 2, 3, 4}));

  ASSERT_EQ(copy(groups[0]), 1);
  ASSERT_TRUE(b->PasteFit(false));
  ASSERT_TRUE(b->Model());
  EXPECT_EQ(b->Model()->ModelId(), 4);
  EXPECT_EQ(params(*b->Model()), params(*a->Model()));
  EXPECT_EQ(std::string(b->Comment()), "Spektrum 7");
  EXPECT_EQ(Values(b->DataX()), Values(a->DataX()));
  EXPECT_EQ(Values(b->DataY()), Values(a->DataY()));
  EXPECT_EQ(b->Window().GetDiagram().title[0], 'Q');

  // The second group's diagram loses its header tag.
  {
    std::fstream damage(name, std::ios::in | std::ios::out | std::ios::binary);
    damage.seekp(secondDiagram);
    damage.write("\xFF\xFF", 2);
  }
  struct Case {
    int32_t index;
    const char *said;
  };
  const Case cases[] = {
      {groups[1], "Diagrammformat nicht bekannt"},
      {999, "Ungültiger Objektindex!"},
      {-1, "Ungültiger Objektindex!"},
      {dataSet, "Objekte dieses Typs können nicht in Fits verwendet werden!"},
  };
  for (const Case &k : cases) {
    ASSERT_EQ(PutClipboardText(b, "vorher", true), nullptr);
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK, name + " :\n\n" + k.said);
    EXPECT_EQ(copy(k.index), 0) << k.index;
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << k.index;
    std::string text;
    ASSERT_EQ(GetClipboardText(b, text), nullptr);
    EXPECT_EQ(text, "vorher");
    EXPECT_NE(FindClipFormat(), CLIP_CURVE_FIT);
  }
  // The first group is still whole.
  EXPECT_EQ(copy(groups[0]), 1);
}

} // namespace

namespace {

// The place of the model curve's first free text rides in a reserved word of the diagram block.
TEST(FitFreeTextPlace, PacksIntoTheReservedWord) {
  struct Case {
    double x, y;
    uint32_t word;
    double backX, backY;
  };
  const Case cases[] = {
      {0.03, 0.5, 0x80000000u | (1024u << 16) | 123u, 123 / 4096.0, 0.5},
      {-0.5, 0.25, 0x80000000u | (512u << 16) | 0xF800u, -0.5, 0.25},
      {9.0, 20.0, 0x80000000u | (32767u << 16) | 32767u, 32767 / 4096.0, 32767 / 2048.0},
      {std::nan(""), -1, 0x80000000u, 0, 0},
  };
  for (const Case &c : cases) {
    const uint32_t word = FitWindow::PackFreeTextPlace(c.x, c.y);
    EXPECT_EQ(word, c.word) << c.x << ", " << c.y;
    double x = -7, y = -7;
    ASSERT_TRUE(FitWindow::UnpackFreeTextPlace(word, x, y));
    EXPECT_EQ(x, c.backX);
    EXPECT_EQ(y, c.backY);
  }
  double x = -7, y = -7;
  EXPECT_FALSE(FitWindow::UnpackFreeTextPlace(0x7FFFFFFFu, x, y));
  EXPECT_EQ(x, -7);
}

// The fit's diagram comes back with the data: its axes (a logarithmic Y), and the model
// curve's text where the user moved it; the word that carried the place is left clear.
TEST_F(FitGroupTest, TheStoredDiagramAndTheModelTextPlaceComeBack) {
  FitFrame *a = Open();
  ASSERT_TRUE(a);
  Peaks(*a);
  a->ShowModelCurve();
  uitest::Pump();
  ASSERT_TRUE(a->Window().ToggleLogAxis(1));
  a->Window().GetDiagram().title[0] = 'Q';
  Curve *model = a->Window().SlotCurve(kFitSlotModel);
  ASSERT_TRUE(model);
  model->SetTextPos(0, 0.25, 0.75);
  Write({{a, 1}});
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(a->Window().GetDiagram().reserved1038[i], 0);

  FitFrame *b = Open();
  ASSERT_TRUE(b);
  ASSERT_EQ(b->Window().GetDiagram().GetAxis(1, 0)->type, AXIS_LINEAR);
  {
    const char *e = b->LoadFitModel(name.c_str(), -1, 0);
    ASSERT_EQ(e, nullptr) << e;
  }
  uitest::Pump();
  Diagram &d = b->Window().GetDiagram();
  EXPECT_EQ(d.GetAxis(1, 0)->type, a->Window().GetDiagram().GetAxis(1, 0)->type);
  EXPECT_NE(d.GetAxis(1, 0)->type, AXIS_LINEAR);
  EXPECT_EQ(d.title[0], 'Q');
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(d.reserved1038[i], 0);
  Curve *text = b->Window().SlotCurve(kFitSlotModel);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->texts[0].x, 0.25);
  EXPECT_EQ(text->texts[0].y, 0.75);
  // The data curve is back in the diagram, the fit curves follow their display flags.
  EXPECT_EQ(b->Window().SlotState(kFitSlotData), SlotShown);
  EXPECT_EQ(d.GetCurve(0), b->Window().SlotCurve(kFitSlotData));
  EXPECT_EQ(b->Window().SlotState(kFitSlotModel) == SlotShown, b->ModelShown());
  EXPECT_EQ(d.curveCount, 1 + (b->ModelShown() ? 1 : 0) + (b->DifferenceShown() ? 1 : 0));
}

} // namespace
