#pragma once
// The model a fit window fits: a catalogue entry or a formula, its live
// parameters and flags, its engine, the label template, the settings of the
// parameter dialog and an undo list of parameter sets.

#include "fit/models/fit_model_def.h"
#include "fit/models/user_fit_function.h"

#include <cstdint>
#include <memory>
#include <string>

class Arry;
class LevenMarqFit;
class LSqLinearFit;
class xdfile;

class FitModel {
public:
  static constexpr int32_t kRecordSize = 898;
  static constexpr int32_t kCommentRoom = 80;
  static constexpr int32_t kTemplateRoom = 512;

  // Empty model of a catalogue entry (null: none); LoadDefaults fills it.
  explicit FitModel(const FitModelDef *entry);
  // A user-defined model; check Function().Error() afterwards.
  explicit FitModel(const char *formula);
  ~FitModel();
  FitModel(const FitModel &) = delete;
  FitModel &operator=(const FitModel &) = delete;

  // True when the caller must ask for the count first (then SetOrder, LoadDefaults).
  bool LoadDefaults();
  void SetOrder(int32_t count);
  int32_t Rebuild(bool clearUndo);

  // Runs the engine; see the return values of LevenMarqFit::Iterate (negative as 0), -1 linear.
  int32_t Fit(int32_t iterations, const Arry *x, const Arry *y, const Arry *weights,
              double resolution);
  double ChiSquare();
  void Evaluate(const Arry &x, Arry &y);

  bool IsFittable(int32_t i) const;
  const char *ParameterName(int32_t i) const;
  int32_t SetFree(int32_t i, bool free);
  void SetComment(const char *text);
  void SetTemplate(const char *text);
  void ParameterNames(std::string &out, const char *separator) const;
  int32_t ParameterText(char *buffer, int32_t room, const char *labelTemplate) const;
  void ParameterValueText(std::string &out, const char *labelTemplate) const;
  int32_t TemplateEntry(int32_t i, std::string &out) const;
  void Clear();

  const char *ExportRecord(uint8_t *record, int32_t size, int16_t dataSetEntry);
  const char *ImportRecord(const uint8_t *record, int32_t size);
  // The number of the data-set entry an exported record names (-1 without data).
  static int16_t RecordDataSetEntry(const uint8_t *record);
  // Recompiles a formula read back for this model, keeping its parameter block;
  // false (the function's Error() says why) when it fails or declares another count.
  bool ReloadFormula(const char *text);
  // The formula of an imported user-defined model from the next string entry;
  // null or the file's error text, or the function's error for a bad formula.
  const char *ReadUserFunction(xdfile &file);
  int32_t Restore();

  int16_t ModelId() const { return modelId; }
  const FitModelDef *Entry() const { return entry; }
  UserFitFunction &Function() { return function; }
  const UserFitFunction &Function() const { return function; }
  int32_t ParameterCount() const { return function.count; }
  double *Values() { return function.values.data(); }
  const double *Values() const { return function.values.data(); }
  const int16_t *Mask() const { return reinterpret_cast<const int16_t *>(function.flags.data()); }
  const char *Comment() const { return comment; }
  const char *Template() const { return labelTemplate; }
  int16_t DataSetEntry() const { return dataSetEntry; }
  LevenMarqFit *NonLinearEngine() const { return nonLinear.get(); }
  LSqLinearFit *LinearEngine() const { return linear.get(); }
  // The data or the model changed: the next fit restarts the engine.
  void MarkChanged() { restartNeeded = true; }
  // Called by the function part when a formula makes the model user-defined.
  void BecomeUserDefined();

  double variation = 1.01;
  int32_t digits = 5;
  int32_t iterationsPerRun = 3;

private:
  void SaveUndo();
  void SetCount(int32_t n);
  void FixSettings();
  void CreateEngine();

  int16_t modelId = 0;
  const FitModelDef *entry = nullptr;
  char comment[kCommentRoom] = {};
  int16_t dataSetEntry = -1;
  char labelTemplate[kTemplateRoom] = {};
  bool maskChanged = false;
  bool restartNeeded = false;
  std::unique_ptr<LevenMarqFit> nonLinear;
  std::unique_ptr<LSqLinearFit> linear;
  UserFitFunction function;
};
