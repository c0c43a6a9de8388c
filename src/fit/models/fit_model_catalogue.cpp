/*
 * Holds the table of fit models and hands out pointers into it, either by id or as a
 * null-terminated list. Each row ties start values, flags and texts to the callbacks that compute
 * the model. The rows are filled during program start-up, and the helpers they call keep their
 * strings in function-local statics, so the raw pointers stored in a row stay valid until the
 * program exits. The order of the rows is the order of the list and has no link to the ids.
 */
#include "fit/models/fit_model_catalogue.h"

#include "fit/models/model_functions.h"

#include <cmath>
#include <string>

// The extern declaration in the header gives this const pointer external linkage; without that
// include it would be local to this file. Its six variables match the count of 6 in the
// user-defined row of kEntries, so change both together.
const char *const kDefaultUserFormula =
    "Var ofs=0, Amplitude=1;\r\nVar k1=1, t1=0;\r\nVar k2=1.1, t2=0;\r\n\r\ny = ofs + Amplitude * "
    "sin(k1*x - t1) * sin(k2*x - t2);";

namespace {

// Names of numbered parameters, filled once; names[i] for parameter i.
struct NameTable {
  // ptr points into text, so a filled table must not be copied or have its strings changed: the
  // pointers of a copy would still lead to the original.
  std::string text[kMaxFitParameters];
  const char *ptr[kMaxFitParameters] = {};
};

template <class Fill> const char *const *Names(NameTable &t, Fill fill) {
  // The strings are complete before any pointer is taken, because assigning to a std::string can
  // move its buffer. Slots that fill leaves alone yield an empty string, not null.
  fill(t.text);
  for (int i = 0; i < kMaxFitParameters; ++i)
    t.ptr[i] = t.text[i].c_str();
  return t.ptr;
}

const char *const *PolyNames() {
  static NameTable t;
  // The static initializer runs the fill on the first call only, which also works when that call
  // comes from the initialization of kEntries.
  static const char *const *names = Names(t, [](std::string *n) {
    for (int i = 0; i < kMaxFitParameters; ++i)
      n[i] = "a" + std::to_string(i);
  });
  return names;
}

const char *const *PeakNames() {
  static NameTable t;
  static const char *const *names = Names(t, [](std::string *n) {
    n[0] = "y0", n[1] = "Steigung m", n[2] = "x²";
    for (int k = 1; k <= 9; ++k) {
      // Peak k takes slots 3k to 3k + 2, behind the three baseline slots. For k = 9 these are 27
      // to 29, so a tenth peak would write past the table.
      n[3 * k] = "A" + std::to_string(k);
      n[3 * k + 1] = "P" + std::to_string(k);
      n[3 * k + 2] = "B" + std::to_string(k);
    }
  });
  return names;
}

const char *const *ExponentialNames() {
  static NameTable t;
  static const char *const *names = Names(t, [](std::string *n) {
    n[0] = "y0";
    // Term k sits at 2k - 1 and 2k, behind y0. The last term uses 27 and 28, which is why the
    // row's maximum is 29 and not 30.
    for (int k = 1; k <= 14; ++k) {
      n[2 * k - 1] = "x" + std::to_string(k);
      n[2 * k] = "t" + std::to_string(k);
    }
  });
  return names;
}

// "a\_0\.|a\_1\.|...|a\_20\.|~" and the peak pattern up to "A\_9\.|x\_9\.|B\_9\.|~".
const std::string &PolyPattern() {
  static const std::string s = [] {
    std::string p;
    // The closing "~" makes FitModel::ParameterNames write a default line for each later
    // parameter, so a21, the 22nd parameter, appears as "$22 = %22".
    for (int i = 0; i <= 20; ++i)
      p += "a\\_" + std::to_string(i) + "\\.|";
    return p + "~";
  }();
  return s;
}

const std::string &PeakPattern() {
  static const std::string s = [] {
    std::string p = "y\\_0\\.|m|a|";
    // Items are paired with parameters by position, so their order must follow the slots in
    // PeakNames.
    for (int k = 1; k <= 9; ++k) {
      const std::string i = std::to_string(k);
      p += "A\\_" + i + "\\.|x\\_" + i + "\\.|B\\_" + i + "\\.|";
    }
    return p + "~";
  }();
  return s;
}

// The order is not checked here: both arrays need room for order + 1 entries, and the row's
// countMax of 29 just fills the 30 slots. Order 2 gives 1, 0.1, 0.01 and returns 3.
int32_t PolySetCount(int32_t order, double *values, int16_t *mask) {
  const int32_t n = order + 1;
  for (int32_t k = 0; k < n; ++k) {
    values[k] = std::pow(0.1, k);
    mask[k] = 1;
  }
  return n;
}

int32_t PeaksSetCount(int32_t peaks, double *values, int16_t *mask) {
  // The baseline starts at zero and held, so at first only the peak parameters are free.
  for (int32_t i = 0; i < 3; ++i)
    values[i] = 0.0, mask[i] = 0;
  for (int32_t i = 0; i < peaks; ++i) {
    double *v = values + 3 + 3 * i;
    int16_t *m = mask + 3 + 3 * i;
    // Distinct start positions matter: peaks with identical parameters have identical derivatives,
    // and a fit could not tell them apart. Two peaks give 0, 0, 0, then 1, 0, 0.5, then 1, 1, 0.5,
    // and a return value of 9.
    v[0] = 1.0, v[1] = i, v[2] = 0.5;
    m[0] = m[1] = m[2] = 1;
  }
  return 3 * peaks + 3;
}

int32_t ExponentialSetCount(int32_t terms, double *values, int16_t *mask) {
  // The offset starts at minus the number of terms. Two terms give -2, 0, 1, 1, 1 and a return
  // value of 5, so the model starts as -2 + exp(x) + exp(x - 1).
  values[0] = -terms;
  mask[0] = 1;
  for (int32_t i = 0; i < terms; ++i) {
    values[1 + 2 * i] = i, values[2 + 2 * i] = 1.0;
    mask[1 + 2 * i] = mask[2 + 2 * i] = 1;
  }
  return 2 * terms + 1;
}

const double kPolyValues[] = {1, 0.1, 0.01, 0.001};
const int16_t kPolyFlags[] = {1, 1, 1, 1};
const double kPeakValues[] = {1, 0, 1};
const int16_t kThreeFree[] = {1, 1, 1};
const double kPeaksValues[] = {0, 0, 0, 1, 0, 1};
const int16_t kPeaksFlags[] = {0, 0, 0, 1, 1, 1};
const char *const kGaussNames[] = {"Amplitude", "Position", "Breite (.6 FWHM)"};
const char *const kLorentzNames[] = {"Amplitude", "Position", "Breite (½FWHM)"};
const double kBoltzmannValues[] = {0, 1, 0, 1};
const int16_t kFourFree[] = {1, 1, 1, 1};
const char *const kBoltzmannNames[] = {"y0", "A", "x0", "W"};
const char *const kTrigNames[] = {"y0", "a", "x0", "b"};
const double kSinusValues[] = {0, 1, 0, 0.1591549430919};
const double kArcValues[] = {0, 0.3183098861838, 0, 1};
const double kTanValues[] = {0, 1, 0, 1};
const double kExpValues[] = {0, 0, 1};
const double kDiodeValues[] = {1e-06, 1.3, 1, 1000000, 0, 25, 1, 100, 1e-08};
// Rp and Iph start held, and the last four are settings (flag 2). The label pattern of the diode
// row stops after five items without "~", so these settings get no label line.
const int16_t kDiodeFlags[] = {1, 1, 1, 0, 0, 2, 2, 2, 2};
const char *const kDiodeNames[] = {"Io (A)",        "A",      "Rs (Ohm)",   "Rp (Ohm)",
                                   "Iph (A)",       "T (°C)", "Zellenzahl", "[Iterationen]",
                                   "[Fehlergrenze]"};
const double kUserValues[] = {0, 1, 1, 1, 1, 1};
// All start held; UserFitFunction::ApplyFormula sets the flags to 1 when a formula changes the
// parameter count.
const int16_t kUserFlags[] = {0, 0, 0, 0, 0, 0};
// The empty second item and the closing "~" both give default lines, so parameters 2 and 4 appear
// as "$2 = %2" and "$4 = %4". That lets rows with different names there (A and W, or a and b)
// share one pattern.
const char kTrigPattern[] = "y\\_0\\.||x\\_0\\.|~";

// The initializers are positional and follow the fields of FitModelDef, so a field inserted there
// shifts the values of every row. Only the polynomial row is linear: it has no model callback, and
// its null basis selects PolyBasis. Where a row uses ModelEvaluate, its argument must be the same
// callback as the model field, or the evaluated curve would differ from the fitted one. Rows
// without a count label have a null setCount.
const FitModelDef kEntries[] = {
    {1,
     4,
     0,
     kPolyValues,
     kPolyFlags,
     4,
     nullptr,
     nullptr,
     PolynomialEvaluate,
     nullptr,
     PolyNames(),
     30,
     "y = a0 + a1·x + a2·x² + ....",
     "y = a0 + x*(a1 + x*(a2 + x*(...)))",
     "Polynom n-ter Ordnung in X",
     PolyPattern().c_str(),
     "Ordnung des Polynoms",
     0,
     29,
     PolySetCount,
     8250},
    {3,
     3,
     1,
     kPeakValues,
     kThreeFree,
     3,
     GaussPeakModel,
     nullptr,
     ModelEvaluate<GaussPeakModel>,
     GaussAfterStep,
     kGaussNames,
     3,
     "y = A·e^- ((x - x0)/B) ²",
     "y = Amplitude * exp(-sqr((x - Position)/Breite))",
     "Gauß-Peak",
     "A|x\\_0\\.|B",
     nullptr,
     0,
     0,
     nullptr,
     8260},
    {4,
     6,
     1,
     kPeaksValues,
     kPeaksFlags,
     6,
     GaussBaselineModel,
     nullptr,
     ModelEvaluate<GaussBaselineModel>,
     GaussBaselineAfterStep,
     PeakNames(),
     30,
     nullptr,
     "y = y0 + (m + a*x)*x + A1*exp(-sqr((x - P1)/B1))",
     "Gauß-Peaks mit Basislinie",
     PeakPattern().c_str(),
     "Zahl der Gauß-Peaks",
     1,
     9,
     PeaksSetCount,
     8266},
    {5,
     3,
     1,
     kPeakValues,
     kThreeFree,
     3,
     LorentzPeakModel,
     nullptr,
     ModelEvaluate<LorentzPeakModel>,
     LorentzAfterStep,
     kLorentzNames,
     3,
     "y = A / (1 + ((x - x0) / B) ²)",
     "y = Amplitude / (1 + sqr((x - Position) / Breite))",
     "Lorentz-Peak",
     "A|x\\_0\\.|B",
     nullptr,
     0,
     0,
     nullptr,
     8256},
    {6,
     6,
     1,
     kPeaksValues,
     kPeaksFlags,
     6,
     LorentzBaselineModel,
     nullptr,
     ModelEvaluate<LorentzBaselineModel>,
     LorentzBaselineAfterStep,
     PeakNames(),
     30,
     nullptr,
     "y = y0 + (m + a*x)*x + A1 / (1 + sqr((x - P1)/B1))",
     "Lorentz-Peaks mit Basislinie",
     PeakPattern().c_str(),
     "Zahl der Lorentz-Peaks",
     1,
     9,
     PeaksSetCount,
     8263},
    {2,
     4,
     1,
     kBoltzmannValues,
     kFourFree,
     4,
     BoltzmannModel,
     nullptr,
     ModelEvaluate<BoltzmannModel>,
     nullptr,
     kBoltzmannNames,
     4,
     "y = y0 + A / (1 + exp ((x - x0)/W))",
     nullptr,
     "Boltzmann-Verteilung",
     kTrigPattern,
     nullptr,
     0,
     0,
     nullptr,
     8253},
    {7,
     4,
     1,
     kSinusValues,
     kFourFree,
     4,
     SinusModel,
     nullptr,
     ModelEvaluate<SinusModel>,
     nullptr,
     kTrigNames,
     4,
     "y = y0 + a·sin ((x - x0)/b)",
     nullptr,
     "Sinus",
     kTrigPattern,
     nullptr,
     0,
     0,
     nullptr,
     8273},
    {11,
     4,
     1,
     kArcValues,
     kFourFree,
     4,
     ArcSinusModel,
     nullptr,
     ModelEvaluate<ArcSinusModel>,
     nullptr,
     kTrigNames,
     4,
     "y = y0 + a·arcsin ((x - x0)/b)",
     nullptr,
     "Arcus Sinus",
     kTrigPattern,
     nullptr,
     0,
     0,
     nullptr,
     8276},
    {9,
     4,
     1,
     kTanValues,
     kFourFree,
     4,
     TangensModel,
     nullptr,
     ModelEvaluate<TangensModel>,
     nullptr,
     kTrigNames,
     4,
     "y = y0 + a·tan ((x - x0)/b)",
     nullptr,
     "Tangens",
     kTrigPattern,
     nullptr,
     0,
     0,
     nullptr,
     8280},
    {10,
     4,
     1,
     kArcValues,
     kFourFree,
     4,
     ArcTangensModel,
     nullptr,
     ModelEvaluate<ArcTangensModel>,
     nullptr,
     kTrigNames,
     4,
     "y = y0 + a·arctan ((x - x0)/b)",
     nullptr,
     "Arcus Tangens",
     kTrigPattern,
     nullptr,
     0,
     0,
     nullptr,
     8283},
    {12,
     3,
     1,
     kExpValues,
     kThreeFree,
     3,
     ExponentialModel,
     nullptr,
     ModelEvaluate<ExponentialModel>,
     nullptr,
     ExponentialNames(),
     29,
     nullptr,
     "y = y0 + exp((x - x1)/t1) + exp((x - x2)/t2)",
     "Exponentieller Anstieg/Abfall",
     "y\\_0\\.|x\\_1\\.|t\\_1\\.|x\\_2\\.|t\\_2\\.|~",
     "Anzahl der exponentiellen Teilstücke",
     1,
     14,
     ExponentialSetCount,
     8270},
    {14,
     9,
     1,
     kDiodeValues,
     kDiodeFlags,
     9,
     DiodeModel,
     nullptr,
     DiodeEvaluate,
     DiodeAfterStep,
     kDiodeNames,
     9,
     nullptr,
     nullptr,
     "Diodenkennlinie",
     "I\\_0\\. = %1(.3^_p)A||R\\_S\\. = %3(.3^_p)\\gW|R\\_P\\. = %4(.3^_p)\\gW|I\\_Ph\\. = "
     "%5(.3^_p)A",
     nullptr,
     0,
     0,
     nullptr,
     8286},
    {15,
     6,
     1,
     kUserValues,
     kUserFlags,
     6,
     UserFitModel,
     nullptr,
     UserFitEvaluate,
     nullptr,
     nullptr,
     30,
     kDefaultUserFormula,
     nullptr,
     "Benutzerdefinierte Funktion",
     nullptr,
     nullptr,
     0,
     0,
     nullptr,
     8287},
};

constexpr size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];

const FitModelDef *const *BuildList() {
  // One slot more than there are rows; zero-initialization leaves the last one null as the
  // terminator.
  static const FitModelDef *list[kEntryCount + 1] = {};
  for (size_t i = 0; i < kEntryCount; ++i)
    list[i] = &kEntries[i];
  return list;
}

} // namespace

const FitModelDef *FitModelCatalogue::Find(int id) {
  // The ids are neither sorted nor without gaps (8 and 13 have no row), so they cannot serve as an
  // index. The result points into the static table and must not be freed.
  for (const FitModelDef &e : kEntries)
    if (e.id == id)
      return &e;
  return nullptr;
}

const FitModelDef *const *FitModelCatalogue::List() {
  static const FitModelDef *const *list = BuildList();
  return list;
}
