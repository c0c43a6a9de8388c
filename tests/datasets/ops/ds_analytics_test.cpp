// "A&nalytik": D1 = D2 op D3 by interpolation or extrapolation, convolution, and the Fourier
// transforms of D2 (+ i D3) into D1, D2 and D3.

#include "datasets/ops/ops_fixture.h"
#include "support/child_limits.h"

#include <cmath>

using namespace opstest;
using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

namespace {

// The ids 7414 to 7428 used below all take their operands from fixed places: Set(0) is D1, Set(1)
// is D2 and Set(2) is D3, so a test fills the sets, sends the command and reads the sets back.
class AnalyticsTest : public OpsTest {
protected:
  void SetUp() override {
    OpsTest::SetUp();
    // Flags left from the base set-up would blur the later Modified() checks, which must show what
    // the command itself did.
    for (int i = 0; i < 3; ++i)
      Set(i).flags = 0;
  }
};

void ExpectNear(const std::vector<double> &got, const std::vector<double> &want, const char *what) {
  // The size check also guards the indexing below. A fatal failure here leaves only this helper,
  // so the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-12) << what << " " << i;
}

} // namespace

TEST_F(AnalyticsTest, InterpolationAndExtrapolation) {
  Fill(1, {0, 1, 2}, {1, 1, 1});
  Fill(2, {0, 2}, {0, 4});
  Command(7414);
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{0, 1, 2}));
  // D3 is the line from (0, 0) to (2, 4), which gives 0, 2, 4 at D2's X; added to D2's Y of 1 this
  // makes 1, 3, 5.
  EXPECT_EQ(Read(Set(0).Y), (std::vector<double>{1, 3, 5}));
  // Beyond D3's X: the end value when interpolating, the line continued when extrapolating.
  struct Case {
    // D2 is the single point (2, 1) and D3 ends at (1, 1). At X = 2 interpolation therefore
    // supplies 1 and extrapolation 2: 7414 gives 1 + 1 = 2, 7419 gives 1 + 2 = 3, 7415 gives 1 - 1
    // = 0 and 7422 gives 1 / 2 = 0.5.
    int id;
    double y;
  } cases[] = {{7414, 2}, {7419, 3}, {7415, 0}, {7421, 2}, {7417, 1}, {7422, 0.5}};
  Fill(1, {2}, {1});
  Fill(2, {0, 1}, {0, 1});
  for (const Case &c : cases) {
    Command(c.id);
    EXPECT_EQ(Read(Set(0).Y), std::vector<double>{c.y}) << c.id;
  }
  // A descending D3.X reads the same.
  Fill(2, {1, 0}, {1, 0});
  Command(7419);
  EXPECT_EQ(Read(Set(0).Y), std::vector<double>{3});
}

TEST_F(AnalyticsTest, RefusalsLeaveTheSetsAsTheyWere) {
  Fill(0, {7}, {8});
  // An empty D2.
  prompts.AnswerMessageBox(IDOK, "Der Datensatz 2 enthält keine Daten!");
  Command(7414);
  EXPECT_EQ(Read(Set(0).X), std::vector<double>{7});
  // D3's X in no order: refused before D1 is touched.
  Fill(1, {0, 1, 2}, {1, 1, 1});
  Fill(2, {0, 2, 1}, {0, 4, 2});
  prompts.AnswerMessageBox(
      IDOK, "Die X-Werte von Datensatz 3 müssen auf- oder absteigend geordnet sein!");
  Command(7416);
  EXPECT_EQ(Read(Set(0).X), std::vector<double>{7});
  EXPECT_FALSE(Modified(0));
  // A D3 that is no curve: the copy of step A stays.
  Fill(2, {0, 1}, {0});
  prompts.AnswerMessageBox(IDOK, "Der Datensatz 3 ist nicht 2-dimensional initialisiert!");
  Command(7414);
  // D1 now holds D2's plain Y, with nothing added, because this check comes after the copy.
  EXPECT_EQ(Read(Set(0).Y), (std::vector<double>{1, 1, 1}));
  // The Z question: Cancel ends with D1 untouched, Yes drops D1's Z.
  Fill(2, {0, 2}, {0, 4});
  // The refusal above has overwritten D1, so it needs its marker values again before the Z
  // question can be tested.
  Fill(0, {7}, {8});
  Set(0).Z = Values({9});
  Set(0).noZ = 0;
  prompts.AnswerMessageBox(IDCANCEL, "Bestehendes Z-Array von Datensatz 1 löschen?");
  Command(7414);
  EXPECT_EQ(Read(Set(0).X), std::vector<double>{7});
  prompts.AnswerMessageBox(IDYES, "Bestehendes Z-Array von Datensatz 1 löschen?");
  Command(7414);
  EXPECT_EQ(Set(0).Z.Count(), 0u);
  EXPECT_EQ(Read(Set(0).Y), (std::vector<double>{1, 3, 5}));
}

TEST_F(AnalyticsTest, ConvolutionAndItsInverse) {
  Fill(1, {0, 1, 2, 3}, {1, 2, 3, 4});
  Fill(2, {0, 1}, {2, 1});
  Set(0).Z = Values({5});
  Set(0).noZ = 0;
  Command(7423);
  // Full convolution has 4 + 2 - 1 = 5 values: 1*2, 2*2 + 1*1, 3*2 + 2*1, 4*2 + 3*1 and 4*1. X
  // grows with it to five points, one more than D2 has.
  ExpectNear(Read(Set(0).Y), {2, 5, 8, 11, 4}, "convolved");
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Read(Set(0).Z), std::vector<double>{5}); // the other arrays stay
  // Convolved back.
  Fill(1, {0, 1, 2, 3, 4}, Read(Set(0).Y));
  Command(7424);
  // The inverse shortens again to 5 - 2 + 1 = 4 values, for example 2 / 2 = 1 and then (5 - 1*1) /
  // 2 = 2.
  ExpectNear(Read(Set(0).Y), {1, 2, 3, 4}, "deconvolved");
  // NaN in D3's Y.
  Fill(2, {0, 1}, {1, NAN});
  prompts.AnswerMessageBox(IDOK, "Die Felder dürfen keine ungültigen Werten (+/-NAN) enthalten!");
  Command(7423);
  // These four X values are those of the deconvolution, so the refused command has not written to
  // D1.
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{0, 1, 2, 3}));
}

TEST_F(AnalyticsTest, RealFftOfEightPoints) {
  std::vector<double> x, y;
  for (int i = 0; i < 8; ++i) {
    x.push_back(i);
    y.push_back(std::cos(2 * M_PI * i / 8));
  }
  Fill(1, x, y);
  Fill(2, {0}, {NAN}); // not an input of the real transform
  Command(7425);
  ExpectNear(Read(Set(1).X), {0, 0.5 / 3, 1.0 / 3, 0.5}, "axis");
  EXPECT_EQ(Set(1).Y.Count(), 4u);
  // One cosine period over 8 points puts its whole weight into element 1, with the unscaled value
  // 8 / 2 = 4. The imaginary part there is zero, so the magnitude in D1 is 4 as well.
  EXPECT_NEAR(Read(Set(1).Y)[1], 4, 1e-12);
  EXPECT_NEAR(Read(Set(0).Y)[1], 4, 1e-12); // magnitude
  EXPECT_EQ(Read(Set(0).X), Read(Set(1).X));
  EXPECT_EQ(Read(Set(2).X), Read(Set(1).X));
  EXPECT_TRUE(Modified(0) && Modified(1) && Modified(2));
}

TEST_F(AnalyticsTest, FftChecks) {
  Fill(1, {0, 1, 2, 3}, {1, 2, 3, 4});
  Fill(2, {0, 1, 2}, {0, 0, 0});
  prompts.AnswerMessageBox(IDOK,
                           "Real- und Imaginärteil (aus Datensatz 2 und 3) passen nicht zusammen!");
  Command(7427);
  Fill(2, {0, 1, 2, 3}, {0, NAN, 0, 0});
  // Unlike 7425, these three read D3 too, so a NaN in its Y alone is enough for a refusal.
  for (int id : {7426, 7427, 7428}) {
    prompts.AnswerMessageBox(
        IDOK, "Die Felder dürfen keine ungültigen Werten (+/-NAN, +/-INF) enthalten!");
    Command(id);
  }
  EXPECT_EQ(Read(Set(1).Y), (std::vector<double>{1, 2, 3, 4}));
  // Two X values against one Y value make D2 unfit.
  Fill(1, {0, 1}, {1});
  prompts.AnswerMessageBox(IDOK, "Datensatz 2 ist für FFT nicht geeignet initialisiert!");
  Command(7425);
  // An error that is no shortage of memory shows its own text.
  Fill(1, {0, 1, 2, 3}, {1, 2, 3, 4});
  Set(1).Y = Arry(Set(1).Y, ArrComplex, 0);
  Fill(2, {0, 1, 2, 3}, {0, 0, 0, 0});
  // No text is expected here; the recorded message is searched afterwards for the one word that
  // matters.
  prompts.AnswerMessageBox(IDOK);
  Command(7425);
  EXPECT_NE(prompts.Records().back().text.find("Datentyp"), std::string::npos)
      << prompts.Records().back().text;
}

TEST_F(AnalyticsTest, InverseRealFftChangesOnlyD2) {
  Fill(0, {5}, {6});
  Fill(1, {0, 1, 2, 3}, {4, 0, 0, 0});
  Fill(2, {0, 1, 2, 3}, {0, 0, 0, 0});
  Command(7426);
  // Four spectrum values stand for eight real points. Only element 0 is set, so each point is 4 /
  // 8 = 0.5: the inverse carries the scaling that the forward transform leaves out.
  ExpectNear(Read(Set(1).Y), std::vector<double>(8, 0.5), "inverse");
  EXPECT_EQ(Read(Set(0).X), std::vector<double>{5});
  EXPECT_FALSE(Modified(0));
  // D3 is only read as the imaginary part, so it must not be marked.
  EXPECT_FALSE(Modified(2));
  EXPECT_TRUE(Modified(1));
}

TEST_F(AnalyticsTest, GridTransforms) {
  BrelixData &d2 = Set(1), &d3 = Set(2);
  d2.X = Values({0, 1});
  d2.Y = Values({0, 1, 2, 3});
  d2.Z = Grid(2, 4, [](uint32_t x, uint32_t y) { return x + 2.0 * y; });
  d2.noZ = 0;
  d3.X = Values({0, 1});
  d3.Y = Values({0, 1, 2, 3});
  d3.Z = Grid(2, 4, [](uint32_t, uint32_t) { return 0.0; });
  d3.noZ = 0;
  // Both real transforms refuse a grid even though its data are valid; only the general one below
  // accepts it.
  for (int id : {7425, 7426}) {
    prompts.AnswerMessageBox(
        IDOK, "Für zweidimensionale Felder muss die allgemeine FFT verwendet werden!");
    Command(id);
  }
  Command(7427);
  EXPECT_EQ(Set(1).Z.DimSize(0), 2u);
  EXPECT_EQ(Set(1).Z.DimSize(1), 4u);
  EXPECT_NEAR(Read(Set(1).Z)[0], 4 * (0 + 1) + 2 * 2 * (0 + 1 + 2 + 3), 1e-12); // the sum
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Read(Set(i).X), (std::vector<double>{0, 1})) << i;
    ExpectNear(Read(Set(i).Y), {0, 1.0 / 3, 2.0 / 3, 1}, "y axis");
  }
  // With an imaginary part of zero the magnitude of element 0 equals the sum of the grid, 4 + 24 =
  // 28.
  EXPECT_NEAR(Read(Set(0).Z)[0], 28, 1e-12);
}

TEST_F(AnalyticsTest, FftWithoutMemoryKeepsTheMemoryText) {
  // 4194304 doubles take 32 MiB per array, and the same number of complex values 64 MiB, more than
  // the 48 MiB given as the limit below.
  const uint32_t n = 1u << 22;
  std::vector<double> x(n), y(n);
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = i;
    y[i] = std::sin(0.01 * i);
  }
  Fill(1, x, y);
  Fill(2, x, y);
  // The sets are filled before this point, so that the limit meets the transform and not the
  // preparation of its input.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(48u << 20), [&] {
    prompts.AnswerMessageBox(IDOK, "Nicht ausreichend Speicher verfügbar!");
    Command(7427);
    // The emptiness test must come first, since back() on an empty list is undefined.
    return !prompts.Records().empty() &&
           prompts.Records().back().caption == "Fehler bei der Erzeugung eines Datensatzes:";
  });
}
