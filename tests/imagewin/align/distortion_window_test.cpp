// The distortion-template commands in the window: which clipboard arrays paste as a template,
// the question that always follows a paste, the star-pair list's errors, the removal counts with
// and without the master, the extraction's refusal of low orders, and a misshapen template from
// an edit file that never reaches the list.

#include "align_fixture.h"

#include "align/geometry/distortion_template.h"
#include "base/datafile/xdf_file.h"
#include "image/geometry/poly_transform.h"
#include "platform/clipboard.h"

#include "support/child_limits.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace aligntest;

Arry Table(uint32_t rows, uint32_t cols, double first) {
  DimSpec spec;
  spec.Set2D(rows, cols);
  Arry a(ArrDouble, spec);
  auto *p = reinterpret_cast<double *>(a.Data());
  for (uint32_t i = 0; i < rows * cols; ++i)
    p[i] = 0.001 * i;
  p[0] = first;
  return a;
}

// 40 scattered stars of a 400 x 300 image seen twice; the second image counts y from the top,
// so its pairs mirror y1.
Arry IdenticalStarPairs() {
  constexpr uint32_t n = 40;
  DimSpec spec;
  spec.Set2D(4, n);
  Arry pairs(ArrDouble, spec);
  auto *p = reinterpret_cast<double *>(pairs.Data());
  uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % 10000 / 10000.0;
  };
  for (uint32_t i = 0; i < n; ++i) {
    const double x = 10 + 380 * next(), y = 10 + 280 * next();
    p[i] = x;
    p[n + i] = y;
    p[2 * n + i] = x;
    p[3 * n + i] = 300 - y;
  }
  return pairs;
}

class DistortionWindowTest : public ImageWindowTest {
protected:
  BitmapView *WithEntries(int n, int w = 40, int h = 30) {
    BitmapView *v = OpenWith(RampImage(w, h));
    if (!v)
      return nullptr;
    for (int i = 0; i < n; ++i)
      v->List()->AppendEntry(("/frames/e" + std::to_string(i) + ".fits").c_str());
    v->List()->SetMasterIndex(0);
    return v;
  }
  void SetOrder(BitmapView &v, int i, int order) {
    ImageListEntry *e = v.List()->Entry(i);
    e->alignment.transform.order = order;
    e->alignment.transform.cx[3] = 1e-6;
    e->mismatch = 256;
  }
};

} // namespace

TEST_F(DistortionWindowTest, PasteTakesOnlyMarkedTwoRowArrays) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(20, 10));
  ASSERT_NE(v, nullptr);
  struct Case {
    uint32_t rows, cols;
    double first;
    bool taken;
  } cases[] = {{2, 5, PolyTransform::kDistortionMarker, false},
               {2, 6, PolyTransform::kDistortionMarker, true},
               {2, 1000, PolyTransform::kDistortionMarker, true},
               {3, 6, PolyTransform::kDistortionMarker, false},
               {2, 1001, PolyTransform::kDistortionMarker, false},
               {2, 6, 1.5, false}};
  for (const Case &c : cases) {
    v->DistortionTemplate().Clear();
    ASSERT_TRUE(v->CopyArray(Table(c.rows, c.cols, c.first), "Vorlage"));
    if (!c.taken)
      prompts.AnswerMessageBox(IDOK,
                               "Die Zwischenablage enthält keine Verzeichnungskorrekturvorlage!");
    prompts.AnswerMessageBox(IDNO, "Verzeichnungskorrektur auch auf die Bilderliste anwenden?");
    v->RunCommand(18071);
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << c.rows << " x " << c.cols;
    EXPECT_EQ(v->DistortionTemplate().Rank() == 2, c.taken) << c.rows << " x " << c.cols;
    if (c.taken) {
      EXPECT_EQ(v->DistortionTemplate().DimSize(1), c.cols);
    }
  }
  // Nothing usable: the question still comes, and Yes applies the template the window holds,
  // which an empty list refuses.
  ASSERT_TRUE(v->CopyArray(Table(2, 1000, PolyTransform::kDistortionMarker), "Vorlage"));
  prompts.AnswerMessageBox(IDNO);
  v->RunCommand(18071);
  ASSERT_TRUE(v->CopyArray(Table(2, 5, 0), "Vorlage"));
  prompts.AnswerMessageBox(IDOK, "keine Verzeichnungskorrekturvorlage");
  prompts.AnswerMessageBox(IDYES, "auch auf die Bilderliste anwenden");
  prompts.AnswerMessageBox(IDOK, "Die Bilderliste ist leer oder inaktiv!");
  v->RunCommand(18071);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_TRUE(IsDistortionTemplate(v->DistortionTemplate())) << "the old template stays";

  // Copy puts it back as an array the paste takes again.
  v->RunCommand(18070);
  v->DistortionTemplate().Clear();
  prompts.AnswerMessageBox(IDNO);
  v->RunCommand(18071);
  EXPECT_EQ(v->DistortionTemplate().DimSize(1), 1000u);
}

TEST_F(DistortionWindowTest, StarPairListErrors) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(20, 10));
  ASSERT_NE(v, nullptr);
  // Eight pairs of which one has x2 = 0: too few.
  Arry pairs = Table(4, 8, 5);
  auto *p = reinterpret_cast<double *>(pairs.Data());
  for (int i = 0; i < 32; ++i)
    p[i] = 10 + i;
  p[2 * 8 + 3] = 0;
  struct Case {
    const char *what;
    Arry table;
    const char *message;
  } cases[] = {
      {"7 usable pairs", std::move(pairs), "enthalten zu wenige (weniger als 8) Sternpaare"},
      {"three rows", Table(3, 10, 1),
       "Die Zwischenablage enthält keine geeigneten Korrekturdaten!"},
  };
  for (Case &c : cases) {
    ASSERT_TRUE(v->CopyArray(c.table, "Sternpaare"));
    prompts.AnswerMessageBox(IDOK, c.message);
    v->RunCommand(18073);
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << c.what;
    EXPECT_NE(v->DistortionTemplate().Rank(), 2) << c.what;
  }
  platform::Clipboard::Get().Open(v);
  platform::Clipboard::Get().Empty();
  platform::Clipboard::Get().Close();
  prompts.AnswerMessageBox(IDOK, "Die Zwischenablage liefert keine Daten!");
  v->RunCommand(18073);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(DistortionWindowTest, RemovalCountsTheEntriesItChanged) {
  uitest::Prompts prompts;
  struct Case {
    int answer;
    const char *message;
  } cases[] = {{IDNO, "aus 3 der 12 Einträge"}, {IDYES, "aus 4 der 12 Einträge"}};
  for (const Case &c : cases) {
    BitmapView *v = WithEntries(12);
    ASSERT_NE(v, nullptr);
    for (int i : {0, 3, 7, 11})
      SetOrder(*v, i, PolyTransform::KindDistortion);
    SetOrder(*v, 5, PolyTransform::KindCubic);
    prompts.AnswerMessageBox(c.answer, "Auch aus dem Master?");
    prompts.AnswerMessageBox(IDOK, c.message);
    v->RunCommand(18075);
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << c.message;
    EXPECT_EQ(v->List()->Entry(3)->alignment.transform.order, PolyTransform::KindLinear);
    EXPECT_EQ(v->List()->Entry(5)->alignment.transform.order, PolyTransform::KindCubic);
    EXPECT_EQ(v->List()->Entry(0)->alignment.transform.order,
              c.answer == IDYES ? PolyTransform::KindLinear : PolyTransform::KindDistortion);
  }
  BitmapView *v = WithEntries(3);
  prompts.AnswerMessageBox(IDNO);
  prompts.AnswerMessageBox(IDOK, "Kein Eintrag der Bilderliste hatte eine Verzeichnungskorrektur!");
  v->RunCommand(18075);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(DistortionWindowTest, ExtractionNeedsANonlinearAlignment) {
  uitest::Prompts prompts;
  BitmapView *v = WithEntries(2);
  ASSERT_NE(v, nullptr);
  SetOrder(*v, 1, PolyTransform::KindQuadratic);
  prompts.AnswerMessageBox(IDOK, "können nur aus nichtlinearen Ausrichtungen erzeugt werden!");
  v->RunCommand(18074);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_NE(v->DistortionTemplate().Rank(), 2);
  // Order 4: no question about the order; the template is kept when the work is cancelled.
  SetOrder(*v, 1, PolyTransform::KindDistortion);
  prompts.AnswerMessageBox(IDCANCEL, "Die extrahierten Korrekturdaten");
  v->RunCommand(18074);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  ASSERT_TRUE(IsDistortionTemplate(v->DistortionTemplate()));
  // Given to the list without realigning: every entry gets order 4 with the template's terms.
  v->List()->active = true;
  DialogAnswer answer(std::vector<uitest::DialogStep>{
      {"Verzeichnungskorrektur in die Bilderliste einarbeiten:", {}, {}, 1287}});
  v->RunCommand(18072);
  EXPECT_EQ(v->List()->Entry(0)->alignment.transform.order, PolyTransform::KindDistortion);
  EXPECT_DOUBLE_EQ(v->List()->Entry(0)->alignment.transform.cx[3], 1e-6);
}

// An edit file whose template has the wrong shape (2 x 3 terms) is loaded with its list and the
// template applied with "Nur eintragen": the template is not taken, and a window that holds such
// a template says so instead of leaving the command with an array error. No entry changes, the
// window stays. In a child process, as the old fault ended the program.
TEST_F(DistortionWindowTest, MisshapenTemplateFromAnEditFileNeverReachesTheList) {
  Scratch s;
  const std::string frame = s.File("bild.fits");
  ASSERT_EQ(WriteFitsRGB16(frame.c_str(), RampImage(40, 30), false, 0, nullptr), nullptr);
  const std::string qim = s.File("vorlage.qim");
  {
    BitmapView *source = OpenEmpty();
    ASSERT_NE(source, nullptr);
    for (int i = 0; i < 3; ++i)
      source->List()->AppendEntry(frame.c_str());
    source->StartList();
    source->DistortionTemplate() = Table(2, 3, PolyTransform::kDistortionMarker);
    XtdDataFile f;
    ASSERT_EQ(f.Create(qim.c_str(), 0, "Bildbearbeitung"), nullptr);
    ASSERT_EQ(source->WriteEdit(f, false), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
    source->Frame()->StateQuery(0);
  }
  uitest::Prompts prompts;
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    BitmapView *v = OpenEmpty();
    if (!v || !v->LoadEditFile(qim.c_str(), -1, false) || !v->ImageListActive())
      return false;
    const auto orders = [v] {
      std::vector<int> o;
      for (int i = 0; i < v->List()->Size(); ++i)
        o.push_back(v->List()->Entry(i)->alignment.transform.order);
      return o;
    };
    const std::vector<int> before = orders();
    DialogAnswer onlyEnter([](HDialog &d, int) { uitest::Click(d, 1287); });
    v->RunCommand(18072);
    if (v->DistortionTemplate().Rank() == 2 || orders() != before) {
      std::fprintf(stderr, "the file's template was taken\n");
      return false;
    }
    v->DistortionTemplate() = Table(2, 3, PolyTransform::kDistortionMarker);
    prompts.AnswerMessageBox(IDOK, "Die Verzeichnungskorrekturvorlage ist ungültig");
    v->RunCommand(18072);
    return orders() == before && prompts.PendingAnswers() == 0 && v->Frame() != nullptr;
  });
}

TEST_F(DistortionWindowTest, StarPairListGivesATemplate) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(400, 300));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->CopyArray(IdenticalStarPairs(), "Sternpaare"));
  prompts.AnswerMessageBox(IDOK, "Stern-Übereinstimmungen (von ");
  v->RunCommand(18073);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  ASSERT_TRUE(IsDistortionTemplate(v->DistortionTemplate()));
  const Arry &t = v->DistortionTemplate();
  for (int32_t i = 1; i < 6; ++i)
    for (int32_t axis = 0; axis < 2; ++axis) {
      const int32_t index[2] = {axis, i};
      EXPECT_NEAR(*reinterpret_cast<const double *>(t.ElementPtr(index, 1)), 0, 1e-6)
          << "identical star fields leave no distortion";
    }
}

// Both commands that make a template ask whether to realign the list: Yes opens the automatic
// alignment (cancelled here, so nothing changes), No gives the template to every entry at once
// without it, Cancel leaves the list alone.
TEST_F(DistortionWindowTest, WorkingIntoTheListRealignsOnlyForYes) {
  uitest::Prompts prompts;
  struct Case {
    int command, answer;
  } cases[] = {{18073, IDYES}, {18073, IDNO}, {18073, IDCANCEL},
               {18074, IDYES}, {18074, IDNO}, {18074, IDCANCEL}};
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.command) + " answered " + std::to_string(c.answer);
    BitmapView *v = WithEntries(4, 400, 300);
    ASSERT_NE(v, nullptr);
    v->List()->active = true;
    if (c.command == 18073)
      ASSERT_TRUE(v->CopyArray(IdenticalStarPairs(), "Sternpaare"));
    else
      SetOrder(*v, 2, PolyTransform::KindDistortion);
    int realigns = 0;
    DialogAnswer answer([&](HDialog &d, int) {
      if (dynamic_cast<AutoMatchDialog *>(&d)) {
        ++realigns;
        uitest::Click(d, IDCANCEL);
      }
    });
    prompts.AnswerMessageBox(c.answer, "Soll dazu die automatische Ausrichtung ausgeführt/erneuert "
                                       "werden");
    v->RunCommand(c.command);
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << what;
    ASSERT_TRUE(IsDistortionTemplate(v->DistortionTemplate())) << what;
    EXPECT_EQ(realigns, c.answer == IDYES ? 1 : 0) << what;
    for (const int i : {0, 1, 3})
      EXPECT_EQ(v->List()->Entry(i)->alignment.transform.order == PolyTransform::KindDistortion,
                c.answer == IDNO)
          << what << ", entry " << i;
  }
}
