/*
 * Keeps a fit model's parameters, flags and engine in step, and converts the model to and from its
 * 898-byte record. Values and flags live in the function member; once they are filled, Rebuild
 * derives the label template and creates either a LevenMarqFit or an LSqLinearFit over them. Later
 * changes of flags or values are only noted in maskChanged and restartNeeded, and Fit hands them
 * to the engine on its next run. Fit also saves the values beforehand, which is what Restore
 * brings back. The record holds no formula text, so a user-defined model needs ReadUserFunction
 * after ImportRecord.
 */
#include "fit/models/fit_model.h"

#include "base/compute/levenmarq_fit.h"
#include "base/compute/lsq_linear_fit.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "base/text/any_error.h"
#include "base/text/text_encoding.h"
#include "fit/models/fit_model_catalogue.h"
#include "script/script_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char kNothingFree[] = "Es ist kein Parameter zur Anpassung freigegeben!";
const char kSizeError[] = "ERR_SZ";
const char kTooManyForExport[] = "Zu viele Parameter für den Export ins alte Format!";
const char kUnknownModel[] = "Fitfunktion nicht identifizierbar!";
const char kUnknownName[] = "(unbekannt)";

// Record layout.
constexpr int32_t kIdAt = 0, kFlagsAt = 2, kValuesAt = 62, kCountAt = 302, kCommentAt = 304,
                  kEntryAt = 384, kTemplateAt = 386;

// The free/fixed flags of a formula's parameter block as the engines read them.
const int16_t *FunctionMask(UserFunction &function) {
  // The flags are stored unsigned; reading them through the signed type of the same width is
  // allowed by the aliasing rules.
  return reinterpret_cast<const int16_t *>(function.flags.data());
}

// Stores the lowest byte first whatever the host's byte order: 1.0 becomes six zero bytes, then F0
// and 3F.
void PutF64(uint8_t *at, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i)
    at[i] = static_cast<uint8_t>(u >> (8 * i));
}
double GetF64(const uint8_t *at) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i)
    u |= static_cast<uint64_t>(at[i]) << (8 * i);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

// Text of a zero-terminated field of room bytes, as UTF-8.
std::string FieldText(const uint8_t *at, size_t room) {
  const auto *p = reinterpret_cast<const char *>(at);
  // strnlen stops at the end of the field, so a field without a terminator is read in full and no
  // further.
  return ToUtf8(std::string_view(p, strnlen(p, room)));
}

// At most maxChars characters and room - 1 bytes of text into a zero-terminated field.
void CopyText(char *field, size_t room, const char *text, size_t maxChars) {
  std::string s = text ? text : "";
  size_t chars = 0, i = 0;
  // Counts only bytes that start a UTF-8 character and stops at the first one beyond maxChars.
  // With maxChars 2, "äbc" is cut after three bytes, ä taking two of them.
  for (; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == maxChars)
      break;
  s.resize(i);
  CutUtf8(s, room - 1);
  std::memcpy(field, s.data(), s.size());
  field[s.size()] = '\0';
}

constexpr double kZeroThreshold = 2.2250738585072014e-305;

} // namespace

// Without an entry the id stays 0 and there is no engine, so Fit and Evaluate throw until
// ImportRecord or BecomeUserDefined supplies an entry and, for Fit, Rebuild has run.
FitModel::FitModel(const FitModelDef *e) : entry(e), function(*this) {
  if (e) {
    modelId = e->id;
    CopyText(comment, sizeof comment, e->name, kCommentRoom - 1);
  }
}

FitModel::FitModel(const char *formula) : FitModel(FitModelCatalogue::Find(kUserFitModelId)) {
  function.ApplyFormula(formula, false);
}

FitModel::~FitModel() = default;

// Switches entry, id and comment together but leaves the engine alone; a Rebuild must follow
// before fitting. The catalogue has to contain the user-defined entry, as the result is used
// unchecked.
void FitModel::BecomeUserDefined() {
  entry = FitModelCatalogue::Find(kUserFitModelId);
  modelId = kUserFitModelId;
  CopyText(comment, sizeof comment, entry->name, kCommentRoom - 1);
}

// Makes every parameter available for fitting. The two numbers are separate because leading, the
// part offered to the engine, may be smaller than count.
void FitModel::SetCount(int32_t n) {
  function.count = n;
  function.leading = n;
}

bool FitModel::LoadDefaults() {
  if (!entry)
    return false;
  if (entry->setCount) {
    // A count of 0 means that no order has been chosen yet. Setting 1 marks the question as asked,
    // so the next call, normally after SetOrder, goes on to Rebuild.
    if (function.count == 0) {
      SetCount(1);
      return true;
    }
    Rebuild(true);
    return false;
  }
  if (entry->id == kUserFitModelId) {
    function.ApplyFormula(entry->formula, false);
    Rebuild(true);
    return false;
  }
  SetCount(entry->defaultCount);
  for (int32_t i = 0; i < kMaxFitParameters; ++i) {
    function.values[static_cast<size_t>(i)] = i < entry->entries ? entry->defaultValues[i] : 0.0;
    // Keeps only the free bit, because the engines would take a remaining setting bit as a free
    // parameter.
    function.flags[static_cast<size_t>(i)] =
        i < entry->entries ? static_cast<uint16_t>(entry->defaultFlags[i] & kFitFlagFree) : 0;
  }
  function.formula.Assign(entry->formula ? entry->formula : "");
  Rebuild(true);
  return false;
}

// Fills values, flags and count but leaves the old engine in place; LoadDefaults has to follow to
// build one for the new count. Requests outside the entry's limits are clamped, not refused.
void FitModel::SetOrder(int32_t count) {
  if (!entry || !entry->setCount)
    return;
  count = std::clamp<int32_t>(count, entry->countMin, entry->countMax);
  int16_t mask[kMaxFitParameters] = {};
  const int32_t n = entry->setCount(count, function.values.data(), mask);
  for (int32_t i = 0; i < kMaxFitParameters; ++i)
    function.flags[static_cast<size_t>(i)] = static_cast<uint16_t>(i < n ? mask[i] : 0);
  SetCount(n);
}

// Drops both engines first, so at most one exists afterwards and Fit can choose its path by
// testing nonLinear.
void FitModel::CreateEngine() {
  nonLinear.reset();
  linear.reset();
  if (!entry)
    return;
  // Over the formula's parameter block: its values and mask, and the count of parameters
  // offered for fitting; the callbacks' user data is the function itself.
  if (entry->nonLinear)
    nonLinear = std::make_unique<LevenMarqFit>(function.values.data(), function.leading,
                                               FunctionMask(function), entry->model,
                                               entry->afterStep, &function);
  else
    linear = std::make_unique<LSqLinearFit>(function.values.data(), function.leading,
                                            FunctionMask(function), entry->basis);
}

// Call this after the entry, count or parameter block has been replaced. A catalogue formula is
// restored from the entry, while a user's own text is kept. Any edited label template is
// overwritten with the generated names.
int32_t FitModel::Rebuild(bool clearUndo) {
  if (entry && entry->id != kUserFitModelId)
    function.formula.Assign(entry->formula ? entry->formula : "");
  std::string names;
  ParameterNames(names, "\\n");
  CopyText(labelTemplate, sizeof labelTemplate, names.c_str(), kTemplateRoom - 1);
  // Has to precede CreateEngine, which passes the flags on to the new engine.
  FixSettings();
  CreateEngine();
  // The new engine starts from the current flags and values, so nothing is left to hand over.
  maskChanged = restartNeeded = false;
  FitUndoList &u = function.undo;
  // Saved sets are also dropped when the count differs, since their values would land on other
  // parameters.
  if (clearUndo || u.recordedCount != function.count)
    u.filled = u.next = 0;
  return clearUndo ? 0 : function.count;
}

// Settings of a model (T, cells and search limits of the diode) are never fitted,
// whatever flags a record brought along.
void FitModel::FixSettings() {
  for (int32_t i = 0; i < function.count; ++i)
    if (!IsFittable(i))
      function.flags[static_cast<size_t>(i)] = 0;
}

// Writes into a ring: next is the slot to fill, and once all slots are in use the oldest set is
// overwritten. Only values are saved, not flags.
void FitModel::SaveUndo() {
  FitUndoList &u = function.undo;
  if (u.recordedCount != function.count)
    u.filled = u.next = 0;
  std::copy_n(function.values.begin(), kMaxFitParameters,
              u.slots[static_cast<size_t>(u.next)].begin());
  u.next = (u.next + 1) % FitUndoList::kSlots;
  u.filled = std::min(u.filled + 1, FitUndoList::kSlots);
  u.recordedCount = function.count;
}

// Steps next back to the latest saved set and copies it into the live values. Returns how many
// sets were available before the call, so 1 means that the last one was just used and 0 that
// nothing changed.
int32_t FitModel::Restore() {
  FitUndoList &u = function.undo;
  if (u.recordedCount != function.count)
    u.filled = u.next = 0;
  if (u.filled == 0)
    return 0;
  const int32_t before = u.filled--;
  // Adding kSlots before the modulo keeps the index from going negative when next is 0.
  u.next = (u.next + FitUndoList::kSlots - 1) % FitUndoList::kSlots;
  std::copy_n(u.slots[static_cast<size_t>(u.next)].begin(), kMaxFitParameters,
              function.values.begin());
  restartNeeded = true;
  return before;
}

int32_t FitModel::Fit(int32_t iterations, const Arry *x, const Arry *y, const Arry *weights,
                      double resolution) {
  if (nonLinear) {
    nonLinear->SetData(x, y, weights);
    if (maskChanged) {
      // On this throw maskChanged stays set, so the next run checks the flags again, and no undo
      // set has been saved.
      if (nonLinear->SetMask(Mask()) == 0)
        throw MathError(kNothingFree);
      maskChanged = false;
    }
    if (restartNeeded) {
      nonLinear->Restart();
      restartNeeded = false;
    }
    // Saved just before the engine changes the values, so that Restore undoes exactly this run.
    SaveUndo();
    if (iterations <= 0)
      iterations = iterationsPerRun;
    const int32_t r = nonLinear->Iterate(iterations, resolution, nullptr);
    return r < 0 ? 0 : r;
  }
  if (!linear)
    throw MathError(kUnknownModel);
  linear->SetData(x, y, weights);
  if (maskChanged) {
    linear->SetMask(Mask());
    maskChanged = false;
  }
  SaveUndo();
  linear->Fit();
  return -1;
}

// Returns -1 when there is no engine, which no real sum of squares can be.
double FitModel::ChiSquare() {
  if (nonLinear)
    return nonLinear->ChiSquare(0);
  if (linear)
    return linear->ChiSquare(0);
  return -1.0;
}

void FitModel::Evaluate(const Arry &x, Arry &y) {
  if (!entry)
    throw MathError(kUnknownModel);
  entry->evaluate(x, y, Values(), function.count, &function);
}

// Indices the entry does not describe count as fittable; callers check the range against count
// themselves.
bool FitModel::IsFittable(int32_t i) const {
  if (!entry || i < 0 || i >= entry->entries)
    return true;
  return (entry->defaultFlags[i] & kFitFlagSetting) == 0;
}

const char *FitModel::ParameterName(int32_t i) const {
  if (i < 0 || i >= function.count || !entry)
    return kUnknownName;
  if (entry->id == kUserFitModelId)
    return function.names[static_cast<size_t>(i)].data();
  if (!entry->names || i >= entry->maximum)
    return kUnknownName;
  return entry->names[i];
}

// Returns 1 only if the flag really changed. A setting can be fixed but not freed. The engine
// hears of the change at the next Fit, through maskChanged.
int32_t FitModel::SetFree(int32_t i, bool free) {
  if (i < 0 || i >= function.count || (free && !IsFittable(i)))
    return 0;
  uint16_t &flag = function.flags[static_cast<size_t>(i)];
  if ((flag != 0) == free)
    return 0;
  flag = free ? 1 : 0;
  maskChanged = true;
  return 1;
}

void FitModel::SetComment(const char *text) {
  CopyText(comment, sizeof comment, text, kCommentRoom - 1);
}

void FitModel::SetTemplate(const char *text) {
  CopyText(labelTemplate, sizeof labelTemplate, text, kTemplateRoom - 1);
}

// Releases the engines but keeps parameters and formula. Until the next Rebuild, Fit throws and
// ChiSquare returns -1.
void FitModel::Clear() {
  nonLinear.reset();
  linear.reset();
}

// ---- the 898-byte record ----

namespace {
constexpr int32_t kOldDiodeCount = 8;
constexpr double kReferenceKelvin = 293.15;
constexpr double kZeroCelsius = 273.15;
const char kCountChanged[] =
    "Parameter können nur dann übernommen werden, wenn sich ihre Anzahl nicht ändert!";
} // namespace

// Also remembers entryNumber in the model. The values are rearranged in a copy, so the live
// parameters stay as they are.
const char *FitModel::ExportRecord(uint8_t *record, int32_t size, int16_t entryNumber) {
  if (size != kRecordSize)
    return kSizeError;
  dataSetEntry = entryNumber;
  const int32_t n = function.count;
  if (n > kMaxFitParameters)
    return kTooManyForExport;
  std::memset(record, 0, kRecordSize);
  double v[kMaxFitParameters] = {};
  for (int32_t i = 0; i < n; ++i)
    v[i] = function.values[static_cast<size_t>(i)];
  // The record keeps the diode's iteration limit and error bound in 5 and 6 and temperature and
  // cells in 7 and 8; the model has the pairs the other way round. Parameter 1 is stored relative
  // to 293.15 K: at 25 degrees a value of 1 is written as 298.15 / 293.15, about 1.017.
  if (modelId == kDiodeFitModelId && n >= 9) {
    const double t = v[5], cells = v[6];
    v[5] = v[7], v[6] = v[8], v[7] = t, v[8] = cells;
    v[1] *= (t + kZeroCelsius) / kReferenceKelvin;
  }
  PutU16(record + kIdAt, static_cast<uint16_t>(modelId));
  for (int32_t i = 0; i < n; ++i) {
    PutU16(record + kFlagsAt + 2 * i, function.flags[static_cast<size_t>(i)]);
    PutF64(record + kValuesAt + 8 * i, v[i]);
  }
  PutU16(record + kCountAt, static_cast<uint16_t>(n));
  std::memcpy(record + kCommentAt, comment, sizeof comment);
  PutU16(record + kEntryAt, static_cast<uint16_t>(dataSetEntry));
  std::memcpy(record + kTemplateAt, labelTemplate, sizeof labelTemplate);
  return nullptr;
}

// All checks come before the first assignment, so a rejected record leaves the model as it was.
const char *FitModel::ImportRecord(const uint8_t *record, int32_t size) {
  if (size != kRecordSize)
    return kSizeError;
  const FitModelDef *e = FitModelCatalogue::Find(GetI16(record + kIdAt));
  int32_t n = GetI16(record + kCountAt);
  // A stored count outside the block cannot be a model of ours.
  if (!e || n < 1 || n > kMaxFitParameters)
    return kUnknownModel;
  entry = e;
  modelId = e->id;
  double v[kMaxFitParameters];
  uint16_t f[kMaxFitParameters];
  for (int32_t i = 0; i < kMaxFitParameters; ++i) {
    v[i] = GetF64(record + kValuesAt + 8 * i);
    f[i] = GetU16(record + kFlagsAt + 2 * i);
  }
  if (modelId == kDiodeFitModelId) {
    // Short records lack temperature and cells. The defaults go into 7 and 8, the record's places
    // for them, before the swap below.
    if (n < kOldDiodeCount) {
      v[7] = 25.0, v[8] = 1.0;
      f[7] = f[8] = kFitFlagSetting;
    }
    // Nine parameters whatever the record says: further ones would have no
    // derivative and make every fit singular.
    n = 9;
    // Reverses the export: the pairs change places and parameter 1 is scaled back, so 1.017 at 25
    // degrees becomes 1 again. The flags are not swapped, because Rebuild clears those of
    // settings.
    const double t = v[7], cells = v[8];
    v[7] = v[5], v[8] = v[6], v[5] = t, v[6] = cells;
    v[1] *= kReferenceKelvin / (t + kZeroCelsius);
  }
  SetCount(n);
  // Runs over the whole block, so no value or flag of the previous model remains behind the new
  // count.
  for (int32_t i = 0; i < kMaxFitParameters; ++i) {
    function.values[static_cast<size_t>(i)] = i < n ? v[i] : 0.0;
    function.flags[static_cast<size_t>(i)] = i < n ? f[i] : 0;
  }
  SetComment(FieldText(record + kCommentAt, kCommentRoom).c_str());
  dataSetEntry = GetI16(record + kEntryAt);
  const std::string stored = FieldText(record + kTemplateAt, kTemplateRoom);
  if (modelId != kUserFitModelId)
    function.formula.Assign(e->formula ? e->formula : "");
  // Must come before the stored template is applied, since it writes generated names into the same
  // field.
  Rebuild(true);
  // A template the user edited survives the reload; only an empty one is rebuilt.
  if (!stored.empty())
    SetTemplate(stored.c_str());
  return nullptr;
}

// Compiling may overwrite the parameter block, so values and flags are saved first and put back
// whether or not it succeeds. If 3 parameters are stored and the text declares 4, the count
// returns to 3, the error is set and the result is false.
bool FitModel::ReloadFormula(const char *text) {
  const int32_t n = function.count;
  double v[kMaxFitParameters];
  uint16_t f[kMaxFitParameters];
  std::copy_n(function.values.begin(), kMaxFitParameters, v);
  std::copy_n(function.flags.begin(), kMaxFitParameters, f);
  const bool compiled = function.UserFunction::SetFormula(text, 0);
  function.KeepRoom();
  const bool same = compiled && function.count == n;
  if (compiled && !same)
    function.SetError(kCountChanged);
  function.count = n;
  // The formula may have set leading above the restored count, which would offer the engine
  // parameters that do not exist.
  function.leading = std::min(function.leading, n);
  std::copy_n(v, kMaxFitParameters, function.values.begin());
  std::copy_n(f, kMaxFitParameters, function.flags.begin());
  if (!same)
    return false;
  // The engine keeps its parameter count, so it is re-pointed only when the
  // offered count is still the one it was built for.
  if (nonLinear && nonLinear->ParameterCount() == function.leading) {
    // Keeps the existing engine and points it at the block and the entry's callbacks again.
    nonLinear->Attach(function.values.data(), FunctionMask(function), entry->model,
                      entry->afterStep, &function);
    restartNeeded = false;
  } else {
    // A linear engine or a changed leading count needs a new engine; the undo sets stay if they
    // were saved for the same count.
    Rebuild(false);
  }
  return true;
}

// Reads the field straight from the bytes without checking id or count, so it needs no imported
// model.
int16_t FitModel::RecordDataSetEntry(const uint8_t *record) { return GetI16(record + kEntryAt); }

const char *FitModel::ReadUserFunction(xdfile &file) {
  NewStr text;
  if (const char *error = file.ReadStrings(-1, text))
    return error;
  try {
    // The formula comes from a file: its declarations run under an expression's budget.
    ExpressionBudget budget;
    return ReloadFormula(text.text) ? nullptr : function.Error();
  } catch (const AnyError &e) {
    // Hands the text out through the function, as for a formula that fails to compile, because e
    // ends with this handler. The pointer belongs to the model, so a caller that deletes the model
    // has to copy the text first.
    function.SetError(e.Message());
    return function.Error();
  }
}
