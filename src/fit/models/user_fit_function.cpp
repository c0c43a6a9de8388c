/*
 * Connects a formula typed by the user with the fit: compiles it, keeps its parameter arrays at a
 * fixed size and supplies the callbacks for fitting and evaluation. Applying a formula also
 * switches the model to the user-defined entry and rebuilds it. The callbacks read the parameters
 * from the function object itself, so its values must be current before an evaluation.
 */
#include "fit/models/user_fit_function.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"

#include <cmath>

namespace {
const char kTooMany[] = "Zu viele Parameter";
const char kNone[] = "Mindestens 1 Parameter muss angegeben werden!";
const char kNotRun[] = "Die Funktion konnte nicht ausgeführt werden!";

double EvalOrThrow(UserFunction &f, double x) {
  double y = 0.0;
  if (!f.EvalScalar(x, y))
    throw MathError(*f.Error() ? f.Error() : kNotRun);
  return y;
}
} // namespace

UserFitFunction::UserFitFunction(FitModel &owner)
    : UserFunction({"x", "y"}, kMaxFitParameters), model(owner) {
  values.reserve(kMaxFitParameters);
  flags.reserve(kMaxFitParameters);
  names.reserve(kMaxFitParameters);
  KeepRoom();
}

void UserFitFunction::KeepRoom() {
  // The arrays keep 30 entries whatever the formula needs; count, not their size, tells how many
  // are in use.
  values.resize(kMaxFitParameters);
  flags.resize(kMaxFitParameters);
  names.resize(kMaxFitParameters);
}

int32_t UserFitFunction::DefineParameters(const int32_t *symbols, int32_t n, bool queryOnly) {
  // A query comes first, so a formula with no parameters or with 30 or more is refused before the
  // defining call.
  int32_t r = UserFunction::DefineParameters(symbols, n, true);
  if (r < 0)
    return r;
  if (r >= kMaxFitParameters) {
    error.Assign(kTooMany);
    return -1;
  }
  if (r == 0) {
    error.Assign(kNone);
    return -1;
  }
  if (!queryOnly) {
    r = UserFunction::DefineParameters(symbols, n, false);
    KeepRoom();
  }
  return r;
}

bool UserFitFunction::ApplyFormula(const char *text, bool keepParameters) {
  if (!text)
    return UserFunction::ApplyFormula(nullptr, keepParameters);
  // A trial compilation, so faulty text is turned away before the current formula is replaced.
  if (Compile(text, nullptr, true, nullptr, nullptr) <= 0)
    return false;
  const int32_t before = count;
  const bool ok = UserFunction::ApplyFormula(text, keepParameters);
  KeepRoom();
  if (!ok)
    return false;
  const bool changed = model.ModelId() != kUserFitModelId;
  if (changed)
    model.BecomeUserDefined();
  model.Rebuild(changed);
  // Runs after Rebuild so that these flags stand; an unchanged count keeps the user's choice.
  if (count != before)
    for (int32_t i = 0; i < count; ++i)
      flags[static_cast<size_t>(i)] = 1;
  return true;
}

void UserFitModel(double x, const double *p, double *y, double *dyda, int32_t n, void *user) {
  auto &f = *static_cast<UserFunction *>(user);
  double *v = f.values.data();
  if (p != v)
    for (int32_t i = 0; i < n; ++i)
      v[i] = p[i];
  const double f0 = EvalOrThrow(f, x);
  *y -= f0;
  for (int32_t i = 0; i < n; ++i) {
    const double keep = v[i];
    // Forward difference with a relative step: 2 is moved by 2e-6, and 0 by the fixed 1e-11.
    double h = keep * 1e-6;
    if (std::fabs(h) < 1e-100)
      h = 1e-11;
    v[i] = keep + h;
    try {
      dyda[i] = (EvalOrThrow(f, x) - f0) / h;
    } catch (...) {
      // v is the function's own parameter array, so the shifted value must not survive an error.
      v[i] = keep;
      throw;
    }
    v[i] = keep;
  }
}

void UserFitEvaluate(const Arry &x, Arry &y, const double *, int32_t, void *user) {
  auto &f = *static_cast<UserFunction *>(user);
  Arry in(x, ArrDouble, 0);
  Arry out(x, ArrDouble, 0);
  // p and n are ignored; the formula uses the values stored in f.
  if (!f.EvalArray(in, out))
    throw MathError(*f.Error() ? f.Error() : kNotRun);
  y.Swap(out);
}
