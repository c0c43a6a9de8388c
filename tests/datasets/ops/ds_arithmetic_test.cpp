// "&Math" on a data set: the functions, the remembered constants and the write-back that keeps
// the element type and the view.

#include "datasets/ops/ops_fixture.h"

#include <cmath>

using namespace opstest;
using platform::IDOK;

namespace {

class ArithmeticTest : public OpsTest {};

int Id(int f, int c) { return 7301 + 5 * f + c; }

} // namespace

TEST_F(ArithmeticTest, FunctionsOnEachCoordinate) {
  struct Case {
    const char *what;
    int f, c;
    std::vector<double> in, out;
  } cases[] = {
      {"1 / Y", 4, 2, {2, 4}, {0.5, 0.25}},
      {"10 ^ X", 1, 1, {0, 1, 2}, {1, 10, 100}},
      {"log X", 0, 1, {1, 100, -1}, {0, 2, NAN}},
      {"ln Y", 2, 2, {1, 0}, {0, -INFINITY}},
      {"sqr Y", 5, 2, {-3, 0.5}, {9, 0.25}},
      {"sqrt X", 6, 1, {9, -1}, {3, NAN}},
      {"abs Y", 7, 2, {-2, 3}, {2, 3}},
      {"atan X", 13, 1, {1}, {std::atan(1.0)}},
      {"tanh Z", 16, 3, {0, 1}, {0, std::tanh(1.0)}},
  };
  for (const Case &c : cases) {
    BrelixData &d = Set(0);
    d.X = Values(c.in);
    d.Y = Values(c.in);
    d.Z = Values(c.in);
    d.noZ = 0;
    d.flags = 0;
    Client()->ApplyArithmetic(Id(c.f, c.c), 0);
    const std::vector<double> got = Read(c.c == 1 ? d.X : c.c == 2 ? d.Y : d.Z);
    ASSERT_EQ(got.size(), c.out.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      if (std::isnan(c.out[i]))
        EXPECT_TRUE(std::isnan(got[i])) << c.what << " " << i;
      else if (std::isinf(c.out[i]))
        EXPECT_EQ(got[i], c.out[i]) << c.what << " " << i;
      else
        EXPECT_NEAR(got[i], c.out[i], 1e-12 * std::max(1.0, std::fabs(c.out[i])))
            << c.what << " " << i;
    }
    // The other coordinates stay.
    EXPECT_EQ(Read(c.c == 1 ? d.Y : d.X), c.in) << c.what;
    EXPECT_TRUE(Modified(0)) << c.what;
  }
}

TEST_F(ArithmeticTest, ArcFunctionsSayWhichValuesLeftTheirDomain) {
  // Values outside [-1, 1] become NaN and are counted; a NaN before is not; all inside: silence.
  struct Case {
    int f, c;
    std::vector<double> in;
    const char *message; // null: none
    const char *caption;
  } cases[] = {
      {11, 2, {0.5, 2, NAN, -3}, "2 von 4 Werten in Y liegen außerhalb von [-1, 1], dem "
                                 "Definitionsbereich von asin: diese Werte sind jetzt ungültig (NaN).",
       "asin (Y):"},
      {12, 1, {1.5, 0}, "1 von 2 Werten in X liegt außerhalb von [-1, 1], dem Definitionsbereich "
                        "von acos: dieser Wert ist jetzt ungültig (NaN).",
       "acos (X):"},
      {12, 2, {-1, 0, 1}, nullptr, nullptr},
      {6, 2, {-1}, nullptr, nullptr}, // sqrt keeps to its silent NaN
  };
  for (const Case &k : cases) {
    prompts.Clear();
    BrelixData &d = Set(0);
    d.X = Values(k.in);
    d.Y = Values(k.in);
    if (k.message)
      prompts.AnswerMessageBox(IDOK, k.message);
    Client()->ApplyArithmetic(Id(k.f, k.c), 0);
    ASSERT_EQ(prompts.Records().size(), k.message ? 1u : 0u) << k.f << " " << k.c;
    if (k.message) {
      EXPECT_EQ(prompts.Records()[0].caption, k.caption);
    }
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
  }
}

TEST_F(ArithmeticTest, WriteBackKeepsTypeAndView) {
  BrelixData &d = Set(0);
  d.Y = Values({1.6, -2, 3}, ArrInt); // 1, -2, 3
  Client()->ApplyArithmetic(Id(5, 2), 0);
  EXPECT_EQ(d.Y.Type(), ArrInt);
  EXPECT_EQ(Read(d.Y), (std::vector<double>{1, 4, 9}));
  // A sub-ranged X changes only what it shows; the block's other elements stay.
  d.X = Values({1, 2, 3, 4});
  d.X.SubRangeDim(1, 2, 1, 0);
  Client()->ApplyArithmetic(Id(5, 1), 0); // sqr X
  d.X.ResetRanges();
  EXPECT_EQ(Read(d.X), (std::vector<double>{1, 4, 9, 4}));
}

TEST_F(ArithmeticTest, EmptyTargetIsRefused) {
  Fill(0, {1, 2}, {3, 4});
  prompts.AnswerMessageBox(IDOK, "Das gewählte Datenfeld ist nicht geeignet initialisiert!");
  Client()->ApplyArithmetic(Id(17, 3), 0); // Z + const on a set without Z: no dialog
  EXPECT_FALSE(Modified(0));
  prompts.AnswerMessageBox(IDOK, "Das gewählte Datenfeld ist nicht geeignet initialisiert!");
  Client()->ApplyArithmetic(Id(4, 2), 1);
}

TEST_F(ArithmeticTest, ConstantsAreRememberedAcrossCoordinates) {
  RememberedConstants() = {};
  Fill(0, {1, 2}, {5, 6});
  // The factor's initial 1.0 leaves Y as it is but marks the set.
  Answer([](HDialog &d) {
    EXPECT_EQ(d.GetCaption(), "Datenfeld mit Zahlenwert multiplizieren:");
    uitest::Click(d, IDOK);
  });
  Command(Id(18, 2));
  EXPECT_EQ(Read(Set(0).Y), (std::vector<double>{5, 6}));
  EXPECT_TRUE(Modified(0));
  // An addend of 3 for Y is offered again for X.
  AnswerValue("3", 1276, "Zahlenwert zu einem Datenfeld addieren:");
  Command(Id(17, 2));
  EXPECT_EQ(Read(Set(0).Y), (std::vector<double>{8, 9}));
  Answer([](HDialog &d) {
    EXPECT_EQ(EditText(d, 1276), "3");
    uitest::Click(d, IDOK);
  });
  Command(Id(17, 1));
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{4, 5}));
  // A cancelled dialog changes nothing but still reports the set changed.
  Set(0).flags = 0;
  AnswerCancel();
  Command(Id(19, 1));
  EXPECT_EQ(Read(Set(0).X), (std::vector<double>{4, 5}));
  EXPECT_TRUE(Modified(0));
  EXPECT_EQ(RememberedConstants().divisor, 1.0);
  EXPECT_EQ(RememberedConstants().addend, 3.0);
}
