#pragma once
// The fixed list of built-in fit models, in the order of the model choice list.

#include "fit/models/fit_model_def.h"

constexpr int16_t kUserFitModelId = 15;
constexpr int16_t kDiodeFitModelId = 14;

namespace FitModelCatalogue {
// The entry with that id, or null.
const FitModelDef *Find(int id);
// Null-terminated.
const FitModelDef *const *List();
} // namespace FitModelCatalogue

// Callbacks of the user-defined entry; the user data is the formula (UserFunction).
void UserFitModel(double x, const double *p, double *y, double *dyda, int32_t n, void *user);
void UserFitEvaluate(const Arry &x, Arry &y, const double *p, int32_t n, void *user);

// Default text of a user-defined function.
extern const char *const kDefaultUserFormula;
