#pragma once
// One entry of the catalogue of built-in fit models: names, formulas and start
// values for the user, the callbacks for the engines and the label pattern.

#include "base/compute/levenmarq_fit.h"
#include "base/compute/lsq_linear_fit.h"

#include <cstdint>

class Arry;

// Model values at every X into Y (Y is replaced by a double array shaped like X).
using FitEvaluate = void (*)(const Arry &x, Arry &y, const double *parameters, int32_t n,
                             void *user);
// Start values and mask for a count (order, peaks, terms); returns the parameter count.
using FitSetCount = int32_t (*)(int32_t count, double *values, int16_t *mask);

// Default-flag bits.
constexpr int16_t kFitFlagFree = 1;    // free by default
constexpr int16_t kFitFlagSetting = 2; // a setting of the model, never fitted

// Room of every parameter block.
constexpr int32_t kMaxFitParameters = 30;

struct FitModelDef {
  int16_t id;
  int16_t defaultCount;
  int16_t nonLinear;
  const double *defaultValues;
  const int16_t *defaultFlags;
  int16_t entries;
  LevenMarqModel model; // non-linear entries
  LinearBasis basis;    // the linear entry; null = PolyBasis
  FitEvaluate evaluate;
  LevenMarqAfterStep afterStep;
  const char *const *names;
  int32_t maximum;
  const char *formula;
  const char *formula2;
  const char *name;
  const char *labelPattern;
  const char *countLabel; // null: no count parameter
  int16_t countMin, countMax;
  FitSetCount setCount;
  int32_t help;
};
