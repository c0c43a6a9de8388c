// "&Math": an elementary function, or an operation with a remembered constant, applied to one
// coordinate array of one data set in place. Command id = 7301 + 5 f + c (c 1 X, 2 Y, 3 Z).

#include "datasets/ops/dataset_ops.h"

#include "app/client/brelix.h"
#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "ui/dialog/input_dialogs.h"

#include <cmath>
#include <cstdio>
#include <new>

using platform::IDOK;

namespace {

constexpr const char kEmptyTarget[] = "Das gewählte Datenfeld ist nicht geeignet initialisiert!";
constexpr int kFirstId = 7301;
constexpr int kConstantFirst = 17;
constexpr double kLimit = 1.797693e308;

using Fn = double (*)(double);

// Functions 0-16 in their menu order.
const Fn kFunctions[17] = {
    [](double v) { return std::log10(v); },
    [](double v) { return std::exp(2.302585092994046 * v); },
    [](double v) { return std::log(v); },
    [](double v) { return std::exp(v); },
    [](double v) { return 1.0 / v; },
    [](double v) { return v * v; },
    [](double v) { return std::sqrt(v); },
    [](double v) { return std::fabs(v); },
    [](double v) { return std::sin(v); },
    [](double v) { return std::cos(v); },
    [](double v) { return std::tan(v); },
    [](double v) { return std::asin(v); },
    [](double v) { return std::acos(v); },
    [](double v) { return std::atan(v); },
    [](double v) { return std::sinh(v); },
    [](double v) { return std::cosh(v); },
    [](double v) { return std::tanh(v); },
};

struct ConstantDialog {
  const char *caption;
  const char *prompt;
  double ArithmeticConstants::*value;
};
const ConstantDialog kConstantDialogs[3] = {
    {"Zahlenwert zu einem Datenfeld addieren:", "Zum Datenfeld addieren:",
     &ArithmeticConstants::addend},
    {"Datenfeld mit Zahlenwert multiplizieren:", "Datenfeld multiplizieren mit:",
     &ArithmeticConstants::factor},
    {"Datenfeld durch Zahlenwert dividieren:", "Datenfeld dividieren durch:",
     &ArithmeticConstants::divisor},
};

constexpr int kAsin = 11, kAcos = 12;

// The new values computed in doubles, then written through the target's own view so that its
// element type and any other view of the same data stay. The number of values that were valid
// and are NaN now (outside the function's domain).
uint32_t MapInPlace(Arry &target, int f, double constant) {
  Arry work(target, ArrDouble, 0);
  double *v = reinterpret_cast<double *>(work.FirstElementPtr());
  const uint32_t n = work.Count();
  uint32_t lost = 0;
  if (f < kConstantFirst) {
    const Fn fn = kFunctions[f];
    for (uint32_t i = 0; i < n; ++i) {
      const bool valid = !std::isnan(v[i]);
      v[i] = fn(v[i]);
      lost += valid && std::isnan(v[i]);
    }
  } else if (f == 17) {
    for (uint32_t i = 0; i < n; ++i)
      v[i] += constant;
  } else if (f == 18) {
    for (uint32_t i = 0; i < n; ++i)
      v[i] *= constant;
  } else {
    for (uint32_t i = 0; i < n; ++i)
      v[i] /= constant;
  }
  target.SetValues(work);
  return lost;
}

} // namespace

ArithmeticConstants &RememberedConstants() {
  static ArithmeticConstants constants;
  return constants;
}

void Brelix::ApplyArithmetic(int id, int index) {
  const int g = id - kFirstId;
  const int f = g / 5, c = g % 5;
  BrelixData *set = DataSet(index);
  if (!set || f < 0 || f > 19 || c < 1 || c > 3)
    return;
  Arry &target = c == 1 ? set->X : c == 2 ? set->Y : set->Z;
  if (target.Count() == 0 || (c == 3 && set->noZ)) {
    ShowError(kEmptyTarget);
    return;
  }
  bool apply = true;
  double constant = 0;
  if (f >= kConstantFirst) {
    const ConstantDialog &d = kConstantDialogs[f - kConstantFirst];
    double &remembered = RememberedConstants().*d.value;
    double value = remembered;
    apply = DblInputDialog(this, d.caption, d.prompt, value, -kLimit, kLimit).RunModal() == IDOK;
    if (apply)
      remembered = value;
    constant = value;
  }
  uint32_t lost = 0;
  if (apply) {
    try {
      lost = MapInPlace(target, f, constant);
    } catch (const AnyError &e) {
      ShowError(e.Message());
    } catch (const std::bad_alloc &) {
      ShowError(ArryError::MessageOf(3));
    }
  }
  // Also after a cancelled constant dialog: the set counts as touched.
  DataSetChanged(index, true);
  // The arc functions say how many values left their domain (NaN before does not count).
  if (lost > 0 && (f == kAsin || f == kAcos)) {
    const char *name = f == kAsin ? "asin" : "acos";
    const char axis = "XYZ"[c - 1];
    char text[200], caption[40];
    const bool one = lost == 1;
    std::snprintf(text, sizeof text,
                  "%u von %u Werten in %c %s außerhalb von [-1, 1], dem Definitionsbereich von "
                  "%s: %s jetzt ungültig (NaN).",
                  lost, target.Count(), axis, one ? "liegt" : "liegen", name,
                  one ? "dieser Wert ist" : "diese Werte sind");
    std::snprintf(caption, sizeof caption, "%s (%c):", name, axis);
    AskUser(text, caption, platform::MB_OK | platform::MB_ICONWARNING);
  }
}
