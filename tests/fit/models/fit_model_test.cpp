/*
 * Exercises FitModel as an object with state: saving to and loading from a fixed-size binary
 * record, the undo list filled by fits, fixing and freeing parameters, the label texts, and user
 * formulas. The record tests export a model, sometimes patch bytes at known offsets, and import
 * the result into an empty FitModel to see what survives. For a formula model the import is only
 * half the way: ReloadFormula has to follow with the text before the model can evaluate or fit.
 * Errors arrive in two forms, as returned message texts from the record calls and as a MathError
 * from Fit and Evaluate.
 */
#include "fit/models/fit_model.h"

#include "base/compute/levenmarq_fit.h"
#include "base/text/any_error.h"
#include "fit/fit_test_util.h"
#include "fit/models/fit_model_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using fittest::MathText;
using fittest::Vec;

namespace {

// Import and export demand exactly this length; one byte less or more gives ERR_SZ.
constexpr int32_t kSize = FitModel::kRecordSize;

std::unique_ptr<FitModel> Loaded(int id, int count = 0) {
  auto m = std::make_unique<FitModel>(FitModelCatalogue::Find(id));
  if (m->LoadDefaults()) {
    m->SetOrder(count);
    m->LoadDefaults();
  }
  return m;
}

// Copies the bytes because the value offsets, starting at 62, are not multiples of 8 and a direct
// double read would be misaligned.
double DoubleAt(const std::vector<uint8_t> &r, size_t at) {
  double v;
  std::memcpy(&v, r.data() + at, 8);
  return v;
}
void PutDouble(std::vector<uint8_t> &r, size_t at, double v) { std::memcpy(r.data() + at, &v, 8); }
// The low byte comes first. The cast to int16_t restores the sign: bytes FB FF combine to 65531
// and become -5.
int16_t I16At(const std::vector<uint8_t> &r, size_t at) {
  return static_cast<int16_t>(r[at] | (r[at + 1] << 8));
}
void PutI16(std::vector<uint8_t> &r, size_t at, int16_t v) {
  r[at] = static_cast<uint8_t>(v & 0xff);
  r[at + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
}

} // namespace

// Offsets follow from 30 parameter slots: id at 0, 2-byte free flags from 2, doubles from 2 + 60 =
// 62, count at 62 + 240 = 302, comment at 304 with 80 bytes, data set entry at 384, template at
// 386. Stored files depend on this layout.
TEST(FitModel, RecordLayoutAndRoundTrip) {
  auto m = Loaded(2);
  const double values[] = {0.25, 3.5, -1.0, 0.125};
  std::copy(values, values + 4, m->Values());
  m->SetFree(2, false);
  m->SetComment("Messreihe 7");
  std::vector<uint8_t> record(kSize);
  ASSERT_EQ(m->ExportRecord(record.data(), kSize, 3), nullptr);
  EXPECT_EQ(I16At(record, 0), 2);
  EXPECT_EQ(I16At(record, 302), 4);
  EXPECT_EQ(I16At(record, 2 + 2 * 2), 0);
  EXPECT_EQ(I16At(record, 2 + 2 * 3), 1);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(DoubleAt(record, 62 + 8 * i), values[i]) << i;
  EXPECT_STREQ(reinterpret_cast<const char *>(record.data() + 304), "Messreihe 7");
  EXPECT_EQ(I16At(record, 384), 3);
  EXPECT_STREQ(reinterpret_cast<const char *>(record.data() + 386), m->Template());

  // The cast selects the constructor for a catalogue entry, since a FitModel can also be built
  // from formula text. The null entry gives an empty model for the import to fill.
  FitModel back(static_cast<const FitModelDef *>(nullptr));
  ASSERT_EQ(back.ImportRecord(record.data(), kSize), nullptr);
  EXPECT_EQ(back.ModelId(), 2);
  ASSERT_EQ(back.ParameterCount(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(back.Values()[i], values[i]);
  EXPECT_EQ(back.Mask()[2], 0);
  EXPECT_STREQ(back.Comment(), "Messreihe 7");
  EXPECT_EQ(back.DataSetEntry(), 3);
  // Import must also set up the engine of a non-linear model, so that the loaded model can be
  // fitted at once.
  ASSERT_NE(back.NonLinearEngine(), nullptr);
}

TEST(FitModel, DiodeRecordsUseTheOldOrder) {
  auto m = Loaded(14);
  const double values[] = {2e-9, 1.4, 0.3, 5e4, 0.01, 60, 4, 50, 1e-10};
  std::copy(values, values + 9, m->Values());
  std::vector<uint8_t> record(kSize);
  ASSERT_EQ(m->ExportRecord(record.data(), kSize, -1), nullptr);
  // Iterations and error bound at 6 and 7, T and cells at 8 and 9 (1-based);
  // A at the reference temperature.
  const double stored[] = {2e-9, 1.4 * (60 + 273.15) / 293.15, 0.3, 5e4, 0.01, 50, 1e-10, 60, 4};
  // In memory the last four are T, cells, iterations, error bound; the record holds iterations,
  // error bound, T, cells. A is rescaled to 293.15 K: 1.4 * 333.15 / 293.15 is about 1.591. Import
  // has to undo both, or a saved diode would change with each round trip.
  for (int i = 0; i < 9; ++i)
    EXPECT_DOUBLE_EQ(DoubleAt(record, 62 + 8 * i), stored[i]) << i;
  FitModel back(static_cast<const FitModelDef *>(nullptr));
  ASSERT_EQ(back.ImportRecord(record.data(), kSize), nullptr);
  for (int i = 0; i < 9; ++i)
    EXPECT_DOUBLE_EQ(back.Values()[i], values[i]) << i;

  // A diode record with more than nine parameters still gives nine.
  PutI16(record, 302, 12);
  ASSERT_EQ(back.ImportRecord(record.data(), kSize), nullptr);
  EXPECT_EQ(back.ParameterCount(), 9);

  // An old record of 7 parameters: T = 25, one cell, nine parameters.
  PutI16(record, 302, 7);
  // Offset 70 holds A. With a count of 7 the slots for T and cells don't count, although this
  // record still has 60 and 4 there, so the defaults 25 and 1 apply. A is then converted with the
  // default temperature: 1.3 * 293.15 / 298.15 is about 1.278.
  PutDouble(record, 62 + 8, 1.3);
  ASSERT_EQ(back.ImportRecord(record.data(), kSize), nullptr);
  ASSERT_EQ(back.ParameterCount(), 9);
  const double old[] = {2e-9, 1.3 * 293.15 / 298.15, 0.3, 5e4, 0.01, 25, 1, 50, 1e-10};
  for (int i = 0; i < 9; ++i)
    EXPECT_DOUBLE_EQ(back.Values()[i], old[i]) << i;
  // Settings are never fitted, whatever the record's flags say.
  for (int i = 5; i < 9; ++i) {
    EXPECT_EQ(back.Mask()[i], 0) << i;
    EXPECT_EQ(back.SetFree(i, true), 0) << i;
  }
}

TEST(FitModel, ImportRefusesBadRecordsAndChangesNothing) {
  auto m = Loaded(3);
  // A marker that differs from the start value, so a refused import that reset or partly overwrote
  // the model would show.
  m->Values()[0] = 42;
  std::vector<uint8_t> good(kSize);
  ASSERT_EQ(m->ExportRecord(good.data(), kSize, -1), nullptr);
  struct Case {
    const char *what;
    int16_t id, count;
    int32_t size;
    const char *error;
  };
  // Id 8 is a gap in the catalogue. A count of 31 exceeds the record's 30 value slots; the 31st
  // double would begin at 302, on the count field itself.
  const Case cases[] = {
      {"size", 3, 3, kSize - 1, "ERR_SZ"},
      {"unknown id", 8, 3, kSize, "Fitfunktion nicht identifizierbar!"},
      {"no model", 0, 3, kSize, "Fitfunktion nicht identifizierbar!"},
      {"count 0", 3, 0, kSize, "Fitfunktion nicht identifizierbar!"},
      {"count 31", 1, 31, kSize, "Fitfunktion nicht identifizierbar!"},
      {"negative count", 1, -5, kSize, "Fitfunktion nicht identifizierbar!"},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> r = good;
    PutI16(r, 0, c.id);
    PutI16(r, 302, c.count);
    const char *error = m->ImportRecord(r.data(), c.size);
    // A null return means success; it is turned into an empty text so that a wrongly accepted
    // record fails the comparison with a readable message.
    EXPECT_STREQ(error ? error : "", c.error) << c.what;
    EXPECT_EQ(m->ModelId(), 3) << c.what;
    EXPECT_EQ(m->Values()[0], 42) << c.what;
  }
  std::vector<uint8_t> small(kSize);
  EXPECT_STREQ(m->ExportRecord(small.data(), kSize + 1, -1), "ERR_SZ");
}

// The stored template wins over the model's default, so import must not simply reload the defaults
// after reading the record.
TEST(FitModel, ImportKeepsAnEditedTemplate) {
  auto m = Loaded(7);
  m->SetTemplate("Amplitude %2, Periode %4");
  std::vector<uint8_t> record(kSize);
  ASSERT_EQ(m->ExportRecord(record.data(), kSize, -1), nullptr);
  FitModel back(static_cast<const FitModelDef *>(nullptr));
  ASSERT_EQ(back.ImportRecord(record.data(), kSize), nullptr);
  EXPECT_STREQ(back.Template(), "Amplitude %2, Periode %4");
  // An empty stored template gets the default one.
  std::memset(record.data() + 386, 0, 512);
  ASSERT_EQ(back.ImportRecord(record.data(), kSize), nullptr);
  EXPECT_STREQ(back.Template(), Loaded(7)->Template());
}

TEST(FitModel, UndoListHoldsTwentySets) {
  auto m = Loaded(1, 1);
  const Arry x = Vec({0, 1, 2}), y = Vec({1, 3, 5});
  // Each fit first saves the current values, so the k written here marks its set. The 21st fit
  // pushes out the oldest one, k = 0. A linear fit reports -1 instead of an iteration count.
  for (int k = 0; k < 21; ++k) {
    m->Values()[0] = k;
    EXPECT_EQ(m->Fit(0, &x, &y, nullptr, 1e-10), -1);
  }
  EXPECT_NEAR(m->Values()[1], 2.0, 1e-12);
  for (int k = 20; k >= 1; --k) {
    // Restore returns how many sets there were before it took one, and 0 once the list is empty.
    // Count and marker agree only because set 0 was dropped.
    EXPECT_EQ(m->Restore(), k) << k;
    EXPECT_EQ(m->Values()[0], k) << k; // newest first: 20, 19, ... 1
  }
  EXPECT_EQ(m->Restore(), 0);

  // A changed parameter count empties the list.
  m->Fit(0, &x, &y, nullptr, 1e-10);
  // Going from order 1 to 2 raises the count from two parameters to three, so a saved set of two
  // values no longer fits the model.
  m->SetOrder(2);
  EXPECT_EQ(m->Restore(), 0);
}

TEST(FitModel, NonLinearFitNeedsAFreeParameter) {
  auto m = Loaded(3);
  const Arry x = Vec({-1, 0, 1}), y = Vec({0.3, 1, 0.3});
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(m->SetFree(i, false), 1);
  // SetFree returns 1 when it changes something and 0 when the flag already had that state.
  EXPECT_EQ(m->SetFree(0, false), 0);
  EXPECT_EQ(MathText([&] { m->Fit(5, &x, &y, nullptr, 1e-10); }),
            "Es ist kein Parameter zur Anpassung freigegeben!");
  m->SetFree(2, true);
  EXPECT_GT(m->Fit(50, &x, &y, nullptr, 1e-12), 0);
  // Amplitude and centre stay fixed, so only the width moves: exp(-1 / B²) = 0.3 gives B = 1 /
  // sqrt(-ln 0.3), about 0.911.
  EXPECT_NEAR(m->Values()[2], 1 / std::sqrt(-std::log(0.3)), 1e-6);
  // A restore goes back and restarts the engine.
  EXPECT_GE(m->Restore(), 1);
  EXPECT_EQ(m->Values()[2], 1.0);
}

TEST(FitModel, ParameterTexts) {
  auto m = Loaded(2);
  m->Values()[1] = 1234.5678;
  char buffer[200];
  ASSERT_GT(m->ParameterText(buffer, sizeof buffer, "$2 = %2; %5 $5 $$ %% %x"), 0);
  // Values appear with four significant digits, so 1234.5678 becomes 1235. Doubled signs shrink to
  // one, while references past the fourth parameter and an unknown letter stay as typed.
  EXPECT_STREQ(buffer, "A = 1235; %5 $5 $ % %x");
  // A value format in parentheses; a letter outside the list becomes g.
  m->ParameterText(buffer, sizeof buffer, "%2(.2f)|%2(.3q)|%2(.2f");
  // The third reference has no closing parenthesis, so it gets the default format and "(.2f"
  // remains as plain text.
  EXPECT_STREQ(buffer, "1234.57|1.23e+03|1235(.2f");
  // Too little room: cut and -1.
  EXPECT_EQ(m->ParameterText(buffer, 5, "$2 = %2"), -1);
  EXPECT_STREQ(buffer, "A = ");
  std::string text;
  // A null pattern selects the model's own template. Its escapes, including the two characters of
  // \n, pass through unchanged.
  m->ParameterValueText(text, nullptr);
  EXPECT_EQ(text, "y\\_0\\. = 0\\nA = 1235\\nx\\_0\\. = 0\\nW = 1");
  EXPECT_STREQ(m->ParameterName(4), "(unbekannt)");
  EXPECT_STREQ(m->ParameterName(-1), "(unbekannt)");
}

TEST(FitModel, TemplateEntries) {
  auto m = Loaded(2);
  m->SetTemplate("Fit: a = %1, b = %2; c = %3(.2f) V\\nd = %4");
  struct Case {
    int i;
    const char *piece;
  };
  // Index i finds the piece around %(i + 1). Comma, semicolon and the two-character \n separate
  // pieces and are dropped, but a blank after a comma stays. A missing entry gives an empty text
  // and length 0.
  const Case cases[] = {
      {0, "Fit: a = %1"}, {1, " b = %2"}, {2, " c = %3(.2f) V"}, {3, "d = %4"}, {4, ""}};
  for (const Case &c : cases) {
    std::string piece;
    EXPECT_EQ(m->TemplateEntry(c.i, piece), static_cast<int32_t>(std::strlen(c.piece))) << c.i;
    EXPECT_EQ(piece, c.piece) << c.i;
  }
  // Without a separator the next % ends the piece, and %12 must not be taken for %1 followed by a
  // 2.
  m->SetTemplate("%1%12");
  std::string piece;
  EXPECT_EQ(m->TemplateEntry(0, piece), 2);
  EXPECT_EQ(piece, "%1");
}

// The limits come from the record fields: 80 bytes for the comment and 512 for the template, each
// less one for the terminator. Cutting at a whole character leaves 39 * 2 = 78 bytes of the
// umlauts.
TEST(FitModel, CommentAndTemplateCountCharacters) {
  FitModel m(FitModelCatalogue::Find(3));
  std::string umlauts;
  for (int i = 0; i < 100; ++i)
    umlauts += "ä";
  m.SetComment(umlauts.c_str());
  // 79 bytes of room: 39 two-byte characters, never half of one.
  EXPECT_EQ(std::strlen(m.Comment()), 78u);
  std::string plain(100, 'x');
  m.SetComment(plain.c_str());
  EXPECT_EQ(std::strlen(m.Comment()), 79u);
  std::string longer(600, 'y');
  m.SetTemplate(longer.c_str());
  EXPECT_EQ(std::strlen(m.Template()), 511u);
}

TEST(FitModel, ReloadedFormulaMustMatchItsRecord) {
  FitModel m("Var a=1, b=2;\r\ny = a*x + b;");
  m.Values()[0] = 5, m.Values()[1] = 6;
  std::vector<uint8_t> record(kSize);
  ASSERT_EQ(m.ExportRecord(record.data(), kSize, -1), nullptr);
  FitModel back(static_cast<const FitModelDef *>(nullptr));
  ASSERT_EQ(back.ImportRecord(record.data(), kSize), nullptr);
  // Recompiling must keep the record's 5 and 6 instead of the 1 and 2 declared in the text; the
  // evaluation at x = 2 then gives 5 * 2 + 6 = 16.
  ASSERT_TRUE(back.ReloadFormula("Var a=1, b=2;\r\ny = a*x + b;"));
  EXPECT_EQ(back.Values()[0], 5.0);
  EXPECT_EQ(back.Values()[1], 6.0);
  const Arry x = Vec({2});
  Arry y;
  back.Evaluate(x, y);
  EXPECT_EQ(fittest::Values(y)[0], 16.0);
  // The engine was re-pointed at the recompiled formula: it fits y = 3x - 1.
  const Arry xs = Vec({0, 1, 2, 3}), ys = Vec({-1, 2, 5, 8});
  EXPECT_GT(back.Fit(50, &xs, &ys, nullptr, 1e-12), 0);
  EXPECT_NEAR(back.Values()[0], 3.0, 1e-6);
  EXPECT_NEAR(back.Values()[1], -1.0, 1e-6);
  // A text with another count than the record fails like a bad text.
  FitModel other(static_cast<const FitModelDef *>(nullptr));
  ASSERT_EQ(other.ImportRecord(record.data(), kSize), nullptr);
  // The record carries two values and this text declares one parameter, so they can't be matched
  // up.
  EXPECT_FALSE(other.ReloadFormula("Var a=1;\r\ny = a*x;"));
  EXPECT_STREQ(other.Function().Error(),
               "Parameter können nur dann übernommen werden, wenn sich ihre Anzahl nicht ändert!");
  EXPECT_FALSE(other.ReloadFormula("Var a=1, b=2;\r\ny = a*x + ;"));
  // A formula from a file runs restricted like one typed in.
  FitModel restricted(static_cast<const FitModelDef *>(nullptr));
  ASSERT_EQ(restricted.ImportRecord(record.data(), kSize), nullptr);
  // The reload itself succeeds; the restriction takes effect when the formula runs, so the error
  // has to be caught around Evaluate.
  ASSERT_TRUE(restricted.ReloadFormula("Var a=1, b=2;\r\ny = a*x + b + print(x);"));
  EXPECT_EQ(MathText([&] { restricted.Evaluate(x, y); }), "Diese Funktion ist hier nicht erlaubt!");
}
