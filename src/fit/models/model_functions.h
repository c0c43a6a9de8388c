#pragma once
// Residual, derivative, constraint and evaluation functions of the built-in
// fit models (engine callback conventions: *y in = measured, out = residual).

#include "fit/models/fit_model_def.h"

// exp(e), with exponents of 709.78 or more giving 1.797693e308 instead of overflowing.
double ClampedExp(double e);

void GaussPeakModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);
void GaussBaselineModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);
void LorentzPeakModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);
void LorentzBaselineModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);
void BoltzmannModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);
void SinusModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);
void ArcSinusModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);
void TangensModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);
void ArcTangensModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);
void ExponentialModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);
void DiodeModel(double x, const double *p, double *y, double *dyda, int32_t n, void *);

// Width limits after a step.
void GaussAfterStep(double *p, const int16_t *mask, int32_t n, void *);
void GaussBaselineAfterStep(double *p, const int16_t *mask, int32_t n, void *);
void LorentzAfterStep(double *p, const int16_t *mask, int32_t n, void *);
void LorentzBaselineAfterStep(double *p, const int16_t *mask, int32_t n, void *);
void DiodeAfterStep(double *p, const int16_t *mask, int32_t n, void *);

void PolynomialEvaluate(const Arry &x, Arry &y, const double *p, int32_t n, void *);
// Any non-linear entry: the model value of every X through its model callback.
template <LevenMarqModel Model>
void ModelEvaluate(const Arry &x, Arry &y, const double *p, int32_t n, void *user);
void ModelEvaluateWith(LevenMarqModel model, const Arry &x, Arry &y, const double *p, int32_t n,
                       void *user, bool backwards);

template <LevenMarqModel Model>
void ModelEvaluate(const Arry &x, Arry &y, const double *p, int32_t n, void *user) {
  ModelEvaluateWith(Model, x, y, p, n, user, false);
}
void DiodeEvaluate(const Arry &x, Arry &y, const double *p, int32_t n, void *);
