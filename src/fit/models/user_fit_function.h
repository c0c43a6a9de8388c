#pragma once
// The formula part of a fit model: a command-language function y of x whose
// "Var" declarations are the parameters, and the model's undo list.

#include "fit/models/fit_model_def.h"
#include "script/user_function.h"

#include <array>
#include <cstdint>

class FitModel;

// Parameter sets from before the last fits.
struct FitUndoList {
  static constexpr int32_t kSlots = 20;
  std::array<std::array<double, kMaxFitParameters>, kSlots> slots{};
  int32_t filled = 0;
  int32_t next = 0;
  int32_t recordedCount = 0;
};

class UserFitFunction : public UserFunction {
public:
  explicit UserFitFunction(FitModel &model);

  // Sets a formula (the model becomes user-defined); false with Error() telling why.
  bool ApplyFormula(const char *text, bool keepParameters) override;
  int32_t DefineParameters(const int32_t *symbols, int32_t count, bool queryOnly) override;

  // Keeps the parameter block at its full room, so engines may hold its address.
  void KeepRoom();
  void SetError(const char *text) { error.Assign(text); }

  FitModel &model;
  FitUndoList undo;
};
