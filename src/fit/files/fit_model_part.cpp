/*
 * Moves a fit's model between memory and a fit group: a fixed-size block inside the FitRecord,
 * plus a separate string entry for the formula of a user-defined model. On reading, ImportFitModel
 * has to run first, because ReadFitFunctionText compiles the text into the model that holder
 * already contains.
 */
#include "fit/files/fit_model_part.h"

#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "fit/files/fit_record.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"

const char *ExportFitModel(FitModel *model, int16_t dataSetEntry, FitRecord &record) {
  record.userFunction = 0;
  if (!model) {
    record.SetNoModel();
    return nullptr;
  }
  if (const char *error =
          model->ExportRecord(record.model.data(), FitRecord::kModelSize, dataSetEntry))
    return error;
  // Set only after a successful export, so an error leaves the announcement at 0.
  record.userFunction = model->ModelId() == kUserFitModelId ? 1 : 0;
  return nullptr;
}

const char *ImportFitModel(const FitRecord &record, std::unique_ptr<FitModel> &holder) {
  if (record.ModelId() == -1) {
    holder.reset();
    return nullptr;
  }
  const bool created = !holder;
  if (created)
    holder = std::make_unique<FitModel>(static_cast<const FitModelDef *>(nullptr));
  // ImportRecord rejects a record before changing anything, so a model the caller already had
  // survives an error unchanged.
  const char *error = holder->ImportRecord(record.model.data(), FitRecord::kModelSize);
  if (error && created)
    holder.reset();
  return error;
}

std::string ReadFitFunctionText(xdfile &file, std::unique_ptr<FitModel> &holder) {
  if (!holder)
    return {};
  const char *error = holder->ReadUserFunction(file);
  file.NextEntry();
  if (!error)
    return {};
  std::string reason = error; // may point into the model
  holder.reset();
  return reason;
}

const char *WriteFitFunctionText(xdfile &file, const FitModel &model) {
  const NewStr text(model.Function().formula.text ? model.Function().formula.text : "");
  return file.WriteStrings(text, 0);
}
