// Fit windows in projects: saved with their model, parameters and data and rebuilt on loading,
// a fit on a client data set linked to that set again, one on its own data with those data.

#include "fit/window/fit_frame.h"

#include "app/project/project_fixture.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/support/temp_dir.h"
#include "fit/dialogs/fit_dialog.h"
#include "fit/fit_test_util.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_range_dialog.h"
#include "fit/window/fit_sub_dialog.h"
#include "fit/window/fit_values.h"
#include "fit/window/fit_weight_dialog.h"
#include "fit/window/fit_window.h"
#include "platform/controls/list_box.h"
#include "platform/prompter.h"
#include "plot/props/layout_dialogs.h"
#include "support/child_limits.h"
#include "ui/shell/packed_window_pos.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

using fittest::Vec;

std::vector<double> Values(const Arry &a) {
  std::vector<double> v;
  for (uint32_t i = 0; i < a.Count(); ++i)
    v.push_back(ViewValue(a, i));
  return v;
}

class FitProjectTest : public ProjectTest {
protected:
  void SetUp() override {
    ProjectTest::SetUp();
    // The project fixture puts a note window of its own under the fit kind.
    RegisterFitWindowKind();
  }
  FitFrame *Open() {
    Client()->RunCommand(7495);
    uitest::Pump();
    return dynamic_cast<FitFrame *>(Client()->GetActiveChild());
  }
  std::vector<FitFrame *> Fits() {
    std::vector<FitFrame *> out;
    for (platform::Window *w : Client()->GetChildren())
      if (auto *f = dynamic_cast<FitFrame *>(w))
        out.push_back(f);
    return out;
  }
  // Client data set 0 with X = 0..9 and Y = 10..19; null when it cannot be made.
  BrelixData *TenPointSet() {
    if (!Client()->EnsureDataSets(1))
      return nullptr;
    BrelixData *set = Client()->DataSet(0);
    set->X = Vec(fittest::Linspace(0, 9, 10));
    set->Y = Vec(fittest::Linspace(10, 19, 10));
    return set;
  }
  // A new fit window on four points of its own with a model and its parameter dialog open,
  // saved into the project file name and read back; the fit windows then.
  FitFrame *OpenWithParameterDialog() {
    FitFrame *f = Open();
    if (!f)
      return nullptr;
    Arry x = Vec({0, 1, 2, 3}), y = Vec({4, 3, 1, 7});
    EXPECT_EQ(f->SetFitData(x, y, FitDataOwn), nullptr);
    SetModel(*f, 2, 0, {0.125});
    f->OpenParameterDialog(true, false);
    return f->ParameterDialogOpen() ? f : nullptr;
  }
  std::vector<FitFrame *> SaveAndReopen(const char *name) {
    const std::string file = PathOf(name);
    EXPECT_TRUE(Client()->SaveProject(file.c_str(), 0));
    MarkAllSaved();
    EXPECT_TRUE(Client()->OpenProject(file.c_str(), false));
    uitest::Pump();
    return Fits();
  }
  static void SetModel(FitFrame &f, int id, int order, std::vector<double> values) {
    auto m = std::make_unique<FitModel>(FitModelCatalogue::Find(id));
    if (m->LoadDefaults()) {
      m->SetOrder(order);
      m->LoadDefaults();
    }
    ASSERT_GE(m->ParameterCount(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
      m->Values()[i] = values[i];
    f.SetModel(std::move(m), true);
  }
};

TEST_F(FitProjectTest, FitWindowsComeBackWithModelParametersAndData) {
  BrelixData *set = TenPointSet();
  ASSERT_TRUE(set);
  FitFrame *onSet = Open();
  ASSERT_TRUE(onSet);
  ASSERT_EQ(onSet->DataKind(), FitDataReference);
  SetModel(*onSet, 1, 2, {1.5, -2, 0.25}); // polynomial of order 2
  onSet->DataX().SetRangeDim(2, 5, 1, 0);
  onSet->DataY().SetRangeDim(2, 5, 1, 0);
  const int32_t onSetId = onSet->GetWindowId();
  // An open layout dialog comes back where it was.
  LageDialog *layout = onSet->Window().ShowLayoutDialog(true);
  ASSERT_TRUE(layout);
  PlaceWindowAt(*layout, 140, 90, nullptr);
  uint32_t placesBefore[kToolDialogPlaces];
  ASSERT_EQ(onSet->Window().GetToolDialogPositions(placesBefore, kToolDialogPlaces),
            kToolDialogPlaces);
  ASSERT_NE(placesBefore[1], kNoWindowPos);
  // So does an open range dialog, relative to its frame.
  onSet->OpenRangeDialog(nullptr, 0);
  ASSERT_TRUE(onSet->RangeDialog() && onSet->RangeDialog()->Exists());
  PlaceWindowAt(*onSet->RangeDialog(), 60, 40, onSet);
  uint32_t rangeBefore = 0;
  ASSERT_TRUE(PackWindowPos(rangeBefore, onSet->RangeDialog(), onSet));

  FitFrame *own = Open();
  ASSERT_TRUE(own);
  {
    Arry x = Vec({0, 1, 2, 3}), y = Vec({4, 3, 1, 7});
    ASSERT_EQ(own->SetFitData(x, y, FitDataOwn), nullptr);
  }
  SetModel(*own, 2, 0, {0.125}); // Boltzmann, its other parameters the defaults
  ASSERT_TRUE(own->Model());
  const std::vector<double> ownValues(own->Model()->Values(),
                                      own->Model()->Values() + own->Model()->ParameterCount());
  own->SetComment("Eigene Messung");
  const int32_t ownId = own->GetWindowId();

  const std::string file = PathOf("fits.qpr");
  ASSERT_TRUE(Client()->SaveProject(file.c_str(), 0));
  MarkAllSaved();
  ASSERT_TRUE(Client()->OpenProject(file.c_str(), false));
  uitest::Pump();
  EXPECT_TRUE(projtest::Prompts().Records().empty()); // nothing asked about the data

  const std::vector<FitFrame *> fits = Fits();
  ASSERT_EQ(fits.size(), 2u);
  FitFrame *a = fits[0]->GetWindowId() == onSetId ? fits[0] : fits[1];
  FitFrame *b = a == fits[0] ? fits[1] : fits[0];
  ASSERT_EQ(a->GetWindowId(), onSetId);
  ASSERT_EQ(b->GetWindowId(), ownId);

  ASSERT_TRUE(a->Model());
  EXPECT_EQ(a->Model()->ModelId(), 1);
  ASSERT_EQ(a->Model()->ParameterCount(), 3);
  EXPECT_EQ(a->Model()->Values()[0], 1.5);
  EXPECT_EQ(a->Model()->Values()[1], -2);
  EXPECT_EQ(a->Model()->Values()[2], 0.25);
  EXPECT_EQ(a->DataKind(), FitDataReference);
  EXPECT_EQ(Values(a->DataX()), (std::vector<double>{2, 3, 4, 5, 6}));
  EXPECT_EQ(Values(a->DataY()), (std::vector<double>{12, 13, 14, 15, 16}));
  EXPECT_EQ(a->MenuId(), kFitMenuWithModel);
  uint32_t placesAfter[kToolDialogPlaces];
  ASSERT_EQ(a->Window().GetToolDialogPositions(placesAfter, kToolDialogPlaces), kToolDialogPlaces);
  EXPECT_EQ(std::vector<uint32_t>(placesAfter, placesAfter + kToolDialogPlaces),
            std::vector<uint32_t>(placesBefore, placesBefore + kToolDialogPlaces));
  ASSERT_TRUE(a->RangeDialog() && a->RangeDialog()->Exists());
  uint32_t rangeAfter = 0;
  ASSERT_TRUE(PackWindowPos(rangeAfter, a->RangeDialog(), a));
  EXPECT_EQ(rangeAfter, rangeBefore);
  EXPECT_FALSE(b->RangeDialog() && b->RangeDialog()->Exists());
  uint32_t placesOwn[kToolDialogPlaces];
  b->Window().GetToolDialogPositions(placesOwn, kToolDialogPlaces);
  EXPECT_EQ(placesOwn[1], kNoWindowPos);

  ASSERT_TRUE(b->Model());
  EXPECT_EQ(b->Model()->ModelId(), 2);
  EXPECT_EQ(std::vector<double>(b->Model()->Values(),
                                b->Model()->Values() + b->Model()->ParameterCount()),
            ownValues);
  EXPECT_EQ(Values(b->DataX()), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(Values(b->DataY()), (std::vector<double>{4, 3, 1, 7}));
  EXPECT_EQ(std::string(b->Comment()), "Eigene Messung");
  // The project's copy of the data binds no model file.
  EXPECT_FALSE(b->BoundToFile());
  EXPECT_FALSE(b->GetState() & DMDIChild::Modified);
}

// Parameter dialogs open in a project come back open, each seen only while its fit window is the
// active one.
TEST_F(FitProjectTest, ReopenedParameterDialogsShowOnlyWithTheirActiveFitWindow) {
  Frame()->Show(platform::SW_SHOW);
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(OpenWithParameterDialog());
  const std::vector<FitFrame *> fits = SaveAndReopen("dialogs.qpr");
  ASSERT_EQ(fits.size(), 2u);
  auto seen = [&] {
    int active = -1;
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(fits[i]->ParameterDialogOpen()) << i;
      const bool isActive = Client()->GetActiveChild() == fits[i];
      if (isActive)
        active = i;
      EXPECT_EQ(fits[i]->ParameterDialogOpen() && fits[i]->ParameterDialog()->IsVisible(), isActive)
          << i;
    }
    return active;
  };
  const int active = seen();
  ASSERT_GE(active, 0);
  Client()->ActivateChild(fits[1 - active]);
  uitest::Pump();
  EXPECT_EQ(seen(), 1 - active);
}

// A parameter dialog open in a project comes back beside its fit window where it stood, not where
// the new dialog window first appeared.
TEST_F(FitProjectTest, AReopenedParameterDialogStandsWhereItWasSaved) {
  Frame()->Show(platform::SW_SHOW);
  FitFrame *f = OpenWithParameterDialog();
  ASSERT_TRUE(f && f->ParameterDialog()->IsVisible());
  auto offset = [](FitFrame &w) {
    const platform::Rect a = w.GetWindowRect(), b = w.ParameterDialog()->GetWindowRect();
    return std::vector<int>{b.left - a.right, b.top - a.top};
  };
  const std::vector<int> before = offset(*f);
  const std::vector<FitFrame *> fits = SaveAndReopen("one_dialog.qpr");
  ASSERT_EQ(fits.size(), 1u);
  FitFrame &back = *fits[0];
  EXPECT_EQ(Client()->GetActiveChild(), &back);
  ASSERT_TRUE(back.ParameterDialogOpen() && back.ParameterDialog()->IsVisible());
  EXPECT_EQ(offset(back), before);
}

// A fit saved with its fitted curve shown comes back with that curve drawn, not its points
// alone: with a model of the catalogue and with a function of the user's.
TEST_F(FitProjectTest, AReopenedFitShowsItsFittedCurve) {
  Frame()->Show(platform::SW_SHOW);
  for (const bool own : {false, true}) {
    FitFrame *f = Open();
    ASSERT_TRUE(f);
    Arry x = Vec({0, 1, 2, 3}), y = Vec({4, 3, 1, 7});
    ASSERT_EQ(f->SetFitData(x, y, FitDataOwn), nullptr);
    if (own)
      f->SetModel(std::make_unique<FitModel>("Var a=1, b=2;\r\ny = a*x + b;"), true);
    else
      SetModel(*f, 2, 0, {0.125});
    ASSERT_GT(f->RunFit(10, false, 1e-10), 0);
    f->ShowModelCurve();
    uitest::Pump();
    ASSERT_EQ(f->Window().SlotState(kFitSlotModel), SlotShown);
    const std::vector<double> before = Values(f->ModelY());
    ASSERT_FALSE(before.empty());
    const std::vector<FitFrame *> fits = SaveAndReopen(own ? "own.qpr" : "catalogue.qpr");
    ASSERT_EQ(fits.size(), 1u);
    FitFrame &back = *fits[0];
    uitest::Pump();
    EXPECT_TRUE(back.ModelShown()) << own;
    EXPECT_EQ(back.Window().SlotState(kFitSlotModel), SlotShown) << own;
    EXPECT_EQ(Values(back.ModelY()), before) << own;
    MarkAllSaved();
    ASSERT_TRUE(Client()->OpenProject("", false)); // a new project: no window left
    uitest::Pump();
  }
}

// Outside its project a fit on a referenced set takes the project's own copy of that set:
// without asking as a model file, after Yes when the window has data of its own.
TEST_F(FitProjectTest, AProjectOpenedAsFitModelFileGivesItsOwnDataSet) {
  BrelixData *set = TenPointSet();
  ASSERT_TRUE(set);
  FitFrame *onSet = Open();
  ASSERT_TRUE(onSet);
  SetModel(*onSet, 1, 2, {1.5, -2, 0.25});
  const std::string file = PathOf("one_fit.qpr");
  ASSERT_TRUE(Client()->SaveProject(file.c_str(), 0));
  set->Y = Vec(fittest::Linspace(0, 0, 10)); // the client's set changes afterwards

  FitFrame *c = Open();
  ASSERT_TRUE(c);
  {
    Arry x = Vec({0, 1, 2}), y = Vec({5, 5, 6});
    ASSERT_EQ(c->SetFitData(x, y, FitDataOwn), nullptr);
  }
  {
    // With data of its own the window asks first; No keeps them.
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(platform::IDNO, "Fitmodell laden");
    const char *e = c->LoadFitModel(file.c_str(), -1, 1);
    EXPECT_EQ(e, nullptr) << std::string(e ? e : "");
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
  }
  ASSERT_TRUE(c->Model());
  EXPECT_EQ(Values(c->DataY()), (std::vector<double>{5, 5, 6}));
  {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(platform::IDYES, "Fitmodell laden");
    const char *e = c->LoadFitModel(file.c_str(), -1, 1);
    EXPECT_EQ(e, nullptr) << std::string(e ? e : "");
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
  }
  EXPECT_EQ(c->DataKind(), FitDataFile);
  EXPECT_EQ(Values(c->DataY()), fittest::Linspace(10, 19, 10));
  EXPECT_EQ(c->Model()->ModelId(), 1);
}

// The grid count in the bytes of a saved fit changed: the frame block as the fit was saved
// stands there exactly once.
void ChangeStoredGridCount(std::vector<uint8_t> &bytes, const FitFrameBlock &saved, int32_t count) {
  uint8_t block[FitFrameBlock::kSize];
  saved.Write(block);
  const auto at = std::search(bytes.begin(), bytes.end(), block, block + sizeof block);
  ASSERT_NE(at, bytes.end());
  ASSERT_EQ(std::search(at + 1, bytes.end(), block, block + sizeof block), bytes.end());
  PutU32(&*at + 4, static_cast<uint32_t>(count));
}

// A grid count read from a fit-model file, a project or the clipboard is the file's, not the
// user's: the most the range dialog accepts, 4 bytes changed in a real save, is built only
// after the user says so with the count before him. Declined, the fit opens at once with its
// model and data on the automatic grid.
TEST_F(FitProjectTest, AGridCountFromAFileIsBuiltOnlyWhenWanted) {
  const std::string fmo = PathOf("raster.fmo"), project = PathOf("raster.qpr");
  platform::Clipboard &clipboard = platform::Clipboard::Get();
  const platform::ClipFormat fitFormat = GetClipFormat(CLIP_CURVE_FIT);
  int32_t sourceId = 0;
  struct Road {
    const char *name;
    std::function<void(FitFrame &)> save;
    std::function<std::vector<uint8_t>()> bytes;
    std::function<void(const std::vector<uint8_t> &)> putBytes;
    std::function<FitFrame *()> open;
  };
  const Road roads[] = {
      {".fmo file",
       [&](FitFrame &f) {
         uitest::Prompts prompts;
         prompts.AnswerSaveFile(
             platform::FileDialogResult{std::filesystem::path(fmo).parent_path().string(),
                                        {std::filesystem::path(fmo).filename().string()}});
         ASSERT_TRUE(f.SaveFit(true, 0, false));
       },
       [&] { return ReadAll(fmo); }, [&](const auto &b) { WriteAll(fmo, b); },
       [&]() -> FitFrame * {
         FitFrame *g = Open();
         return g && !g->LoadFitModel(fmo.c_str(), -1, 0) ? g : nullptr;
       }},
      {"project",
       [&](FitFrame &) {
         ASSERT_TRUE(Client()->SaveProject(project.c_str(), 0));
         MarkAllSaved();
       },
       [&] { return ReadAll(project); }, [&](const auto &b) { WriteAll(project, b); },
       [&]() -> FitFrame * {
         if (!Client()->OpenProject(project.c_str(), false))
           return nullptr;
         uitest::Pump();
         for (FitFrame *g : Fits())
           if (g->GetWindowId() == sourceId)
             return g;
         return nullptr;
       }},
      {"clipboard", [&](FitFrame &f) { ASSERT_EQ(f.CopyFit(), nullptr); },
       [&] {
         clipboard.Open(nullptr);
         const std::vector<uint8_t> b = clipboard.GetData(fitFormat).value_or(platform::Bytes{});
         clipboard.Close();
         return b;
       },
       [&](const auto &b) {
         clipboard.Open(nullptr);
         clipboard.Empty();
         clipboard.SetData(fitFormat, std::span<const uint8_t>(b));
         clipboard.Close();
       },
       [&]() -> FitFrame * {
         FitFrame *g = Open();
         return g && g->PasteFit(false) ? g : nullptr;
       }},
  };
  int32_t count = 1000; // one of its own for each fit saved, so that its block is found
  for (const Road &road : roads) {
    SCOPED_TRACE(road.name);
    FitFrame *a = Open();
    ASSERT_TRUE(a);
    Arry x = Vec({0, 1, 2, 3}), y = Vec({4, 3, 1, 7});
    ASSERT_EQ(a->SetFitData(x, y, FitDataOwn), nullptr);
    SetModel(*a, 2, 0, {0.125});
    a->Block().simulationLower = 0.5;
    a->Block().simulationUpper = 2.5;
    ASSERT_TRUE(a->BuildSimulationGrid(++count));
    sourceId = a->GetWindowId();
    road.save(*a);
    const std::vector<uint8_t> saved = road.bytes();
    // Asked with the count, the user's answer decides: the file's grid, or the automatic one.
    const auto opens = [&](int32_t points, int answer, int32_t mode, uint32_t gridPoints) {
      std::vector<uint8_t> bytes = saved;
      ChangeStoredGridCount(bytes, a->Block(), points);
      road.putBytes(bytes);
      return [=, &road] {
        uitest::Prompts prompts;
        prompts.AnswerMessageBox(answer, std::to_string(points));
        FitFrame *g = road.open();
        const std::vector<double> data = {4, 3, 1, 7};
        return g && prompts.Records().size() == 1 && g->Model() && g->Model()->ModelId() == 2 &&
               Values(g->DataY()) == data && g->Block().simulationMode == mode &&
               g->ModelX().Count() == gridPoints;
      };
    };
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20),
                            opens(kMostSimulationPoints, platform::IDNO, kSimAuto, 50));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20),
                            opens(5000000, platform::IDYES, 5000000, 5000000));
  }
}

} // namespace

namespace {

constexpr int kChoiceList = 9671;    // the model choice's list
constexpr int kOrderEdit = 1277;     // the number field of the order question
constexpr int kGaussBaselineRow = 3; // "Gauß-Peaks mit Basislinie"
constexpr int kIterate = 9626, kRestore = 9632;

// Three Gauß peaks over a zero baseline with seeded noise, on 101 points.
const double kTruth[] = {0, 0, 0, 1.5, 0.1, 0.4, 2.0, 1.1, 0.45, 1.2, 1.95, 0.55};

BrelixData *PeakSet(Brelix &client) {
  if (!client.EnsureDataSets(1))
    return nullptr;
  BrelixData *set = client.DataSet(0);
  std::vector<double> x = fittest::Linspace(-1.5, 3.5, 101), y(x.size());
  uint32_t seed = 63;
  for (size_t i = 0; i < x.size(); ++i) {
    double v = 0.01 * fittest::SeededNoise(seed);
    for (int k = 3; k < 12; k += 3)
      v += kTruth[k] * std::exp(-std::pow((x[i] - kTruth[k + 1]) / kTruth[k + 2], 2));
    y[i] = v;
  }
  set->X = Vec(x);
  set->Y = Vec(y);
  client.SetDataSetComment(0, "Spektrum");
  return set;
}

std::vector<double> Parameters(const FitModel &m) {
  return std::vector<double>(m.Values(), m.Values() + m.ParameterCount());
}

// The fit's road: a fit window on a data set, three Gauß peaks with baseline chosen in the
// model choice, weights and grid set in their dialogs, the fit run and undone in the parameter
// dialog, the model curve exported, and the fit saved to a .fmo file and loaded back, through
// a project and through the clipboard.
TEST_F(FitProjectTest, AFitGoesFromADataSetToFileProjectAndClipboard) {
  ASSERT_TRUE(PeakSet(*Client()));
  FitFrame *f = Open();
  ASSERT_TRUE(f);
  ASSERT_EQ(f->DataKind(), FitDataReference);
  ASSERT_EQ(f->DataX().Count(), 101u);
  {
    uitest::DialogAnswer answer([](HDialog &d, int round) {
      if (round == 0) {
        d.GetControlAs<platform::ListBox>(kChoiceList)->SetSelIndex(kGaussBaselineRow);
        d.SendMessage(platform::WM_COMMAND,
                      platform::CommandWParam(kChoiceList, platform::LBN_SELCHANGE), 0);
        uitest::DialogAnswer::Press(d, platform::IDOK);
      } else {
        SetDlgItemText(d, kOrderEdit, "3");
        uitest::DialogAnswer::Press(d, platform::IDOK);
      }
    });
    ASSERT_TRUE(f->ChooseModel(false));
  }
  ASSERT_TRUE(f->Model());
  ASSERT_EQ(f->Model()->ModelId(), 4);
  ASSERT_EQ(f->Model()->ParameterCount(), 12);
  EXPECT_EQ(f->MenuId(), kFitMenuWithModel);
  {
    uitest::DialogAnswer answer(
        std::vector<uitest::DialogStep>{{"Gewichtung der Fitdaten",
                                         {},
                                         {{kFitWeightEqualId, false}, {kFitWeightExpId, true}},
                                         platform::IDOK}});
    f->SendMessage(platform::WM_COMMAND, CM_FIT_WEIGHTS, 0);
  }
  EXPECT_EQ(std::abs(f->Block().weightMode), FitWeightExp);
  {
    uitest::DialogAnswer answer([](HDialog &d, int round) {
      if (round != 0)
        return;
      for (int id : {kFitRangeAtDataId, kFitRangeAutoId})
        platform::CheckDlgButton(d, id, platform::BST_UNCHECKED);
      platform::CheckDlgButton(d, kFitRangeDefineId, platform::BST_CHECKED);
      d.SendMessage(platform::WM_COMMAND, kFitRangeDefineId, 0);
      SetDlgItemText(d, kFitRangeCountId, "150");
      SetDlgItemText(d, kFitRangeLowerId, "-1");
      SetDlgItemText(d, kFitRangeUpperId, "3");
      uitest::DialogAnswer::Press(d, platform::IDOK);
    });
    f->SendMessage(platform::WM_COMMAND, CM_FIT_SIMULATION, 0);
  }
  EXPECT_EQ(f->Block().simulationMode, 150);
  ASSERT_EQ(f->ModelX().Count(), 150u);

  // The fit in the parameter dialog: "x  Iterieren" until chi-square settles, then undone.
  f->OpenParameterDialog(true, false);
  ASSERT_TRUE(f->ParameterDialogOpen());
  FitDialog &dialog = *f->ParameterDialog();
  std::vector<double> before;
  double chi = 1e300;
  for (int run = 0; run < 30; ++run) {
    before = Parameters(*f->Model());
    dialog.SendMessage(platform::WM_COMMAND, platform::CommandWParam(kIterate, 0), 0);
    const double now = f->Model()->ChiSquare();
    if (std::abs(chi - now) <= 1e-12 * now)
      break;
    chi = now;
  }
  const std::vector<double> fitted = Parameters(*f->Model());
  for (int k = 0; k < 12; ++k)
    EXPECT_NEAR(fitted[static_cast<size_t>(k)], kTruth[k], 0.02) << "parameter " << k;
  EXPECT_NE(platform::GetDlgItemText(dialog, 9628), "");
  dialog.SendMessage(platform::WM_COMMAND, platform::CommandWParam(kRestore, 0), 0);
  EXPECT_EQ(Parameters(*f->Model()), before);
  dialog.SendMessage(platform::WM_COMMAND, platform::CommandWParam(kIterate, 0), 0);
  const std::vector<double> result = Parameters(*f->Model());
  uitest::Pump();

  // The model curve into a new data set.
  Client()->services.chooseTransferTarget = [](int, int, int32_t *) { return 1; };
  ASSERT_TRUE(f->ExportCurve(1, false));
  BrelixData *exported = Client()->DataSet(1);
  ASSERT_TRUE(exported);
  ASSERT_EQ(exported->Y.Count(), 150u);
  EXPECT_DOUBLE_EQ(ViewValue(exported->X, 0), -1);
  EXPECT_DOUBLE_EQ(ViewValue(exported->Y, 75), ViewValue(f->ModelY(), 75));

  // A .fmo file with the data, loaded into a new window.
  const std::string fmo = PathOf("drei_peaks.fmo");
  {
    uitest::Prompts prompts;
    prompts.AnswerSaveFile(
        platform::FileDialogResult{std::filesystem::path(fmo).parent_path().string(),
                                   {std::filesystem::path(fmo).filename().string()}});
    uitest::DialogAnswer answer(std::vector<uitest::DialogStep>{
        {"Fitmodell speichern:", {{15438, "Drei Peaks"}}, {{15435, true}}, platform::IDOK}});
    ASSERT_TRUE(f->SaveFit(true, 0, true));
  }
  const std::vector<double> dataY = Values(f->DataY());
  const auto sameFit = [&](FitFrame &g, const char *road) {
    SCOPED_TRACE(road);
    ASSERT_TRUE(g.Model());
    EXPECT_EQ(g.Model()->ModelId(), 4);
    EXPECT_EQ(Parameters(*g.Model()), result);
    EXPECT_EQ(std::abs(g.Block().weightMode), FitWeightExp);
    EXPECT_EQ(g.Block().simulationMode, 150);
    EXPECT_EQ(Values(g.DataY()), dataY);
    EXPECT_STREQ(g.Comment(), "Drei Peaks");
  };
  FitFrame *fromFile = Open();
  ASSERT_TRUE(fromFile);
  {
    const char *e = fromFile->LoadFitModel(fmo.c_str(), -1, 0);
    ASSERT_EQ(e, nullptr) << e;
  }
  sameFit(*fromFile, ".fmo file");
  EXPECT_TRUE(fromFile->BoundToFile());

  // Through the clipboard.
  f->SendMessage(platform::WM_COMMAND, CM_FIT_COPY, 0);
  FitFrame *pasted = Open();
  ASSERT_TRUE(pasted);
  pasted->SendMessage(platform::WM_COMMAND, CM_FIT_PASTE, 0);
  sameFit(*pasted, "clipboard");

  // Through a project (which replaces the windows): the fit on its referenced set comes back
  // linked to it.
  const int32_t id = f->GetWindowId();
  const std::string project = PathOf("fit_road.qpr");
  ASSERT_TRUE(Client()->SaveProject(project.c_str(), 0));
  MarkAllSaved();
  ASSERT_TRUE(Client()->OpenProject(project.c_str(), false));
  uitest::Pump();
  FitFrame *restored = nullptr;
  for (FitFrame *g : Fits())
    if (g->GetWindowId() == id)
      restored = g;
  ASSERT_TRUE(restored);
  sameFit(*restored, "project");
  EXPECT_EQ(restored->DataKind(), FitDataReference);
}

} // namespace
