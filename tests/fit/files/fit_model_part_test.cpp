// The fit record and the model part of a fit group: byte layout, writing and reading back
// through a container, the damaged counts and texts that remove a model, and an independent
// decoding of a written file by a Python struct script.

#include "fit/files/fit_model_part.h"
#include "fit/files/fit_record.h"

#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "base/datafile/xdf_mem_file.h"
#include "base/text/any_error.h"
#include "fit/fit_test_util.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "support/child_limits.h"
#include "support/run_capturing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Exercises the fit record as raw bytes and through containers in memory. Group writes a record
// and optionally a function text with one XtdMemFile, reopens the image with a second and follows
// a fixed reading order: record, next entry, model import, text. Several tests take a valid record
// from RecordOf, then damage chosen bytes or swap the text, so that a refusal has one cause. An
// empty string from Group::Read means success, and the holder passed to it shows whether a model
// was kept, replaced or removed.
const char kUserFormula[] = "Var a=1, b=2;\r\ny = a*x + b;";

// A container image holding the record and, when given, a function text.
struct Group {
  XtdMemFile out, in;
  Group(const FitRecord &record, const char *functionText) {
    // EXPECT is used here because gtest's ASSERT macros return from the function and do not
    // compile in a constructor.
    EXPECT_EQ(out.CreateImage(0, "Fit"), nullptr);
    EXPECT_EQ(WriteFitRecord(out, record), nullptr);
    if (functionText) {
      const NewStr text(functionText);
      EXPECT_EQ(out.WriteStrings(text, 0), nullptr);
    }
    EXPECT_EQ(out.Close(true), nullptr);
    EXPECT_EQ(in.OpenImage(out.Image(), out.Size()), nullptr);
  }
  // Reads the record and its model as the fit reader does.
  std::string Read(std::unique_ptr<FitModel> &holder) {
    FitRecord r;
    if (const char *e = ReadFitRecord(in, -1, r))
      return e;
    // The text lies in the entry after the record, so the container must step on before
    // ReadFitFunctionText runs.
    in.NextEntry();
    if (const char *e = ImportFitModel(r, holder))
      return e;
    // The record's own flag, not the presence of a text entry, decides whether a text is read. The
    // model must already be imported, since the text is applied to the one in the holder.
    return r.userFunction ? ReadFitFunctionText(in, holder) : "";
  }
};

void PutF64Le(uint8_t *at, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  // Shifting puts the low byte first whatever the host's byte order: 1.0 has the bits
  // 0x3FF0000000000000, so at[7] gets 0x3F and at[6] gets 0xF0.
  for (int i = 0; i < 8; ++i)
    at[i] = static_cast<uint8_t>(u >> (8 * i));
}

FitRecord RecordOf(FitModel *model) {
  FitRecord r;
  EXPECT_EQ(ExportFitModel(model, -1, r), nullptr);
  return r;
}

TEST(FitRecord, FieldsAtTheirOffsets) {
  FitRecord r;
  r.SetNoModel();
  r.ranges[0][0] = 5, r.ranges[0][1] = 10, r.ranges[0][2] = 1;
  r.windowFlags = 0x41;
  r.frameBlock[0] = 7;
  r.dialogState = static_cast<int32_t>(0x80010009u);
  r.dialogOffset = 0x00100020;
  r.dataSet = 1, r.curves = 3, r.diagram = 1;
  uint8_t b[FitRecord::kSize];
  r.Write(b);
  EXPECT_EQ(GetI16(b), -1);
  EXPECT_EQ(GetU32(b + 898), 5u);
  EXPECT_EQ(GetU32(b + 902), 10u);
  EXPECT_EQ(GetU32(b + 1640), 0x41u);
  EXPECT_EQ(b[1644], 7);
  // This word is not assigned above, so the check pins the value a record carries when no position
  // has been set.
  EXPECT_EQ(GetU32(b + 1676), 0x80008000u);
  EXPECT_EQ(GetU32(b + 1680), 0x80010009u);
  EXPECT_EQ(GetU16(b + 1688), 3);
  EXPECT_EQ(GetU16(b + 1690), 0);
  EXPECT_EQ(GetU16(b + 1692), 1);
  EXPECT_EQ(GetU16(b + 1696), 3);
  // The last field: two bytes at 1698 end exactly at the record size of 1700.
  EXPECT_EQ(GetU16(b + 1698), 1);
  FitRecord back;
  back.Read(b);
  uint8_t again[FitRecord::kSize];
  // Writing again what was read shows a field that Write stores but Read drops, provided its value
  // differs from the one in a fresh record.
  back.Write(again);
  EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
}

TEST(FitRecord, CatalogueAndUserModelsReadBack) {
  FitModel gauss(FitModelCatalogue::Find(4));
  gauss.LoadDefaults();
  gauss.SetOrder(3);
  // Loaded again because the parameters depend on the order. The edits below come after it so that
  // the defaults do not replace them.
  gauss.LoadDefaults();
  gauss.Values()[4] = 2.5;
  gauss.SetTemplate("Peak = %5");
  FitModel user(kUserFormula);
  user.Values()[0] = 3.25;
  for (FitModel *m : {&gauss, &user}) {
    // Only the user model gets a text entry; the catalogue model must come back from the record
    // alone.
    Group g(RecordOf(m), m == &user ? kUserFormula : nullptr);
    std::unique_ptr<FitModel> back;
    EXPECT_EQ(g.Read(back), "");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ModelId(), m->ModelId());
    ASSERT_EQ(back->ParameterCount(), m->ParameterCount());
    for (int i = 0; i < m->ParameterCount(); ++i)
      EXPECT_EQ(back->Values()[i], m->Values()[i]) << i;
    EXPECT_STREQ(back->Template(), m->Template()); // a template set by hand survives
    EXPECT_STREQ(back->Function().formula.text, m->Function().formula.text);
  }
  // The user-defined model fits after reading back.
  Group g(RecordOf(&user), kUserFormula);
  std::unique_ptr<FitModel> back;
  ASSERT_EQ(g.Read(back), "");
  // The points lie on y = 2x + 1, so the fit has to move a from the stored 3.25 to 2, which it can
  // do only if the formula was compiled again from the text.
  const Arry x = fittest::Vec({0, 1, 2, 3}), y = fittest::Vec({1, 3, 5, 7});
  back->Fit(20, &x, &y, nullptr, 1e-12);
  EXPECT_NEAR(back->Values()[0], 2.0, 1e-6);
}

TEST(FitRecord, DamagedModelsAreRefused) {
  FitModel user(kUserFormula);
  struct Case {
    const char *what;
    int16_t count;     // stored count (0: as exported)
    const char *text;  // function text
    bool existing;     // a model is there before reading
    const char *error; // expected text (prefix)
    bool modelLeft;    // a model remains afterwards
  };
  // The bad counts are refused before the holder is touched, so an existing model stays. In the
  // text cases the import has already succeeded: the two-parameter user model has taken the
  // holder, and the failing text then removes it, even where another model stood there before.
  const Case cases[] = {
      {"count 31", 31, kUserFormula, false, "Fitfunktion nicht identifizierbar!", false},
      {"count 0", 0x7FFF, kUserFormula, true, "Fitfunktion nicht identifizierbar!", true},
      {"count -3", -3, kUserFormula, false, "Fitfunktion nicht identifizierbar!", false},
      {"text with another count", 0, "Var a=1, b=2, d=4;\r\ny = a*x + b + d;", true,
       "Parameter können nur dann übernommen werden", false},
      {"text that does not compile", 0, "Var a=1, b=2;\r\ny = a*x + ;", false, "", false},
  };
  for (const Case &c : cases) {
    FitRecord r = RecordOf(&user);
    // Zero in the table already means "as exported", so 0x7FFF stands for a stored zero. The count
    // lies at 302; from 62, where the values start, there is room for (302 - 62) / 8 = 30 doubles,
    // which makes 31 the first count too many.
    if (c.count)
      PutU16(r.model.data() + 302, static_cast<uint16_t>(c.count == 0x7FFF ? 0 : c.count));
    Group g(r, c.text);
    std::unique_ptr<FitModel> holder;
    if (c.existing) {
      holder = std::make_unique<FitModel>(FitModelCatalogue::Find(3));
      holder->LoadDefaults();
    }
    const std::string error = g.Read(holder);
    // Checked apart from the prefix, because the empty prefix of the last case matches any text,
    // even an empty one.
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
    EXPECT_EQ(holder != nullptr, c.modelLeft) << c.what;
    if (holder) {
      EXPECT_EQ(holder->ModelId(), 3) << c.what; // unchanged by the refused import
    }
  }
}

TEST(FitRecord, NoModelAndShortRecords) {
  // Model id -1 removes the model.
  FitRecord none;
  none.SetNoModel();
  Group g(none, nullptr);
  // The holder starts with a model, so a null pointer afterwards proves removal and not just that
  // nothing was imported.
  auto holder = std::make_unique<FitModel>(FitModelCatalogue::Find(3));
  EXPECT_EQ(g.Read(holder), "");
  EXPECT_FALSE(holder);
  // A record of 1699 bytes is refused by the container with its size error.
  XtdMemFile out, in;
  ASSERT_EQ(out.CreateImage(0, "Fit"), nullptr);
  const std::string bytes(1699, '\0');
  // Type and aux value are the right ones, which leaves the size, one byte short of 1700, as the
  // only reason for refusal.
  ASSERT_EQ(out.WriteBlob(FitRecord::kType, bytes.data(), bytes.size(), FitRecord::kAux), nullptr);
  ASSERT_EQ(out.Close(true), nullptr);
  ASSERT_EQ(in.OpenImage(out.Image(), out.Size()), nullptr);
  FitRecord r;
  const char *error = ReadFitRecord(in, 0, r);
  ASSERT_TRUE(error);
  EXPECT_STREQ(error, DataFileErrorText(DFE_BAD_OBJECT_SIZE));
}

TEST(FitRecord, FormulasFromFilesStayRestricted) {
  FitModel user(kUserFormula);
  Group g(RecordOf(&user), "Var a=1, b=2;\r\ny = a*x + b + print(x);");
  std::unique_ptr<FitModel> back;
  // Reading succeeds: the text compiles and still declares two parameters as the record says. The
  // call to print is refused only when the fit evaluates the formula.
  ASSERT_EQ(g.Read(back), "");
  const Arry x = fittest::Vec({0, 1}), y = fittest::Vec({1, 2});
  try {
    back->Fit(3, &x, &y, nullptr, 1e-10);
    ADD_FAILURE() << "the fit ran a refused call";
  } catch (const AnyError &e) {
    EXPECT_STREQ(e.GetText(), "Diese Funktion ist hier nicht erlaubt!");
  }
}

// Declarations of a formula from a file cost no more than any expression from a file: storage
// and steps beyond it end the reading with the budget's text and remove the model.
TEST(FitRecord, FormulasFromFilesHaveTheExpressionBudget) {
  const auto allEnd = [] {
    struct Case {
      const char *initialiser;
      const char *message;
    };
    // The first case asks for 500000000 elements, which even at one byte each would exceed the
    // child's 300 MiB. In the second, 150000 doubles take only about 1.2 MB, so the limit on steps
    // has to end it.
    const Case cases[] = {
        {"ARRSUM(MATRIX(500000000, 1))", "zu viel Speicher"},
        {"ARRSUM(FILTER(MATRIX(150000, 1), MATRIX(150000, 1), 0))", "zu viele Rechenschritte"},
    };
    FitModel user(kUserFormula);
    bool all = true;
    for (const Case &c : cases) {
      // Still two parameters, a and b, so the error cannot come from a count that differs from the
      // record's.
      const std::string text = std::string("Var a=") + c.initialiser + ", b=2;\r\ny = a*x + b;";
      Group g(RecordOf(&user), text.c_str());
      std::unique_ptr<FitModel> back;
      const std::string error = g.Read(back);
      const bool ok = error.find(c.message) != std::string::npos && !back;
      if (!ok)
        std::fprintf(stderr, "%s -> %s\n", c.initialiser, error.c_str());
      // The loop goes on after a failure so that each failing case prints its own line before the
      // child reports a single result.
      all = all && ok;
    }
    return all;
  };
  // The child's memory limit keeps a missing budget from exhausting the machine running the tests:
  // the allocation fails there instead.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(300u << 20), allEnd);
}

TEST(FitRecord, DiodeIterationLimitFromAFileStaysACount) {
  FitModel diode(FitModelCatalogue::Find(kDiodeFitModelId));
  diode.LoadDefaults();
  diode.Values()[2] = 0.5; // Rs: the current comes from the root search
  const Arry x = fittest::Vec({-0.2, 0.3, 0.6});
  Arry reference;
  diode.Evaluate(x, reference);
  for (double limit : {1e300, -1e300, std::nan("")}) {
    FitRecord r = RecordOf(&diode);
    // The limit is patched in the record's bytes, at 62 + 40 = 102, because the order in memory
    // differs: Values()[5] is the temperature, which is stored eighth.
    PutF64Le(r.model.data() + 62 + 8 * 5, limit); // the stored order keeps the limit sixth
    Group g(r, nullptr);
    std::unique_ptr<FitModel> back;
    ASSERT_EQ(g.Read(back), "");
    Arry y;
    back->Evaluate(x, y);
    const double *p = reinterpret_cast<const double *>(y.Data());
    const double *q = reinterpret_cast<const double *>(reference.Data());
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(p[i])) << limit;
      // False for NaN as well as for -1e300, so those two limits need only give finite currents,
      // while 1e300 must also reach the reference.
      if (limit > 0) {
        EXPECT_NEAR(p[i], q[i], 1e-9) << limit; // converged as with 100 steps
      }
    }
  }
}

TEST(FitRecord, RangesInsideTheData) {
  struct Case {
    int32_t start, count, step;
    uint32_t n;
    bool inside;
  };
  // With a positive step, the last index start + (count - 1) * step must stay below n: 0 + 3 * 3 =
  // 9 fits into 10 points, 0 + 4 * 3 = 12 does not. An empty range is accepted, a zero step or
  // negative count refused. In the last row the sum is 4294967294, which would wrap to -2 in 32
  // bits and pass a check against n alone.
  const Case cases[] = {
      {0, 10, 1, 10, true},
      {0, 11, 1, 10, false},
      {9, 1, 1, 10, true},
      {10, 1, 1, 10, false},
      {-1, 2, 1, 10, false},
      {0, 4, 3, 10, true},
      {0, 5, 3, 10, false},
      {2, 0, 1, 10, true},
      {0, 3, 0, 10, false},
      {0, -1, 1, 10, false},
      {0x7FFFFFFF, 2, 0x7FFFFFFF, 10, false},
  };
  for (const Case &c : cases) {
    const int32_t r[3] = {c.start, c.count, c.step};
    EXPECT_EQ(FitRangeInside(r, c.n), c.inside) << c.start << " " << c.count << " " << c.step;
  }
}

// An independent reading of a written file: a Python script decodes the record with struct.
TEST(FitRecord, PythonStructDecodesOurFile) {
  if (access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/python3 is missing";
  FitModel diode(FitModelCatalogue::Find(kDiodeFitModelId));
  diode.LoadDefaults();
  diode.Values()[5] = 45; // T
  diode.SetComment("Zelle 3");
  FitRecord r = RecordOf(&diode);
  r.windowFlags = 0x41;
  r.dialogState = static_cast<int32_t>(0x80010001u);
  r.dialogOffset = 0x0010FFF0;
  r.curves = 3;
  // The process id keeps test processes running at the same time from sharing one file.
  const std::string name =
      (std::filesystem::temp_directory_path() / ("fmo_decode_" + std::to_string(getpid()) + ".fmo"))
          .string();
  XtdDataFile f;
  ASSERT_EQ(f.Create(name.c_str(), 0, "Fit"), nullptr);
  ASSERT_EQ(WriteFitRecord(f, r), nullptr);
  // Closed before the script starts, so that it finds the finished file on disk.
  ASSERT_EQ(f.Close(true), nullptr);
  const std::string out = testrun::RunCapturing(
      {"/usr/bin/python3", std::string(ORV_TEST_DATA_DIR) + "/fit/fmo_decode.py", name});
  // Removed before the comparison, so a mismatch leaves no file behind.
  std::filesystem::remove(name);
  // The diode in the stored order: T and cells last, A scaled to 20 °C.
  const double a = 1.3 * (45 + 273.15) / 293.15;
  char values[256];
  // Seventeen significant digits identify a double uniquely, so equal text means equal values.
  std::snprintf(values, sizeof values,
                "values=%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", 1e-06, a, 1.0,
                1000000.0, 0.0, 100.0, 1e-08, 45.0, 1.0);
  // The script prints some fields in another form than they are set above: window 0x41 as 65,
  // offset 0x0010FFF0 as 1114096, and state 0x80010001 as the signed number -2147418111.
  const std::string expected =
      std::string("aux=2401 size=1700 model=14 count=9 flags=1,1,1,0,0,0,0,0,0 ") + values +
      " comment=Zelle 3 entry=-1 template=" + diode.Template() +
      " ranges=0,0,0,0,0,0 zero=1 window=65 set=0 simmode=0 lower=0.0 "
      "upper=0.0 weightmode=0 arrays=0 display=0 plot=0 "
      "rangepos=2147516416 state=-2147418111 offset=1114096 version=3 "
      "userfunc=0 hasset=0 hasweights=0 curves=3 hasdiagram=0\n";
  EXPECT_EQ(out, expected);
}

} // namespace
