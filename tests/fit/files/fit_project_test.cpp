// Fit windows in projects: saved with their model, parameters and data and rebuilt on loading,
// a fit on a client data set linked to that set again, one on its own data with those data.

#include "fit/window/fit_frame.h"

#include "app/project/project_fixture.h"
#include "fit/fit_test_util.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_sub_dialog.h"
#include "fit/window/fit_values.h"
#include "fit/window/fit_window.h"
#include "plot/props/layout_dialogs.h"
#include "plot/window/packed_window_pos.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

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

} // namespace
