#pragma once
// The model of a fit group: exported into and imported from the fit record, and the function
// text of a user-defined model that ends the group.

#include <cstdint>
#include <memory>
#include <string>

class FitModel;
struct FitRecord;
class xdfile;

// Exports model into the record (none: model id -1) with the number of the data-set entry
// (-1 without data) and announces its function text; null or the export's error text.
const char *ExportFitModel(FitModel *model, int16_t dataSetEntry, FitRecord &record);
// Imports the record's model into holder, creating an empty model when there is none; a failed
// import of a new model leaves holder empty again. Model id -1 empties holder. Null or the
// import's error text.
const char *ImportFitModel(const FitRecord &record, std::unique_ptr<FitModel> &holder);
// The function text of a user-defined model from the next entry. A text that cannot be read,
// does not compile or declares another count than the record removes the model (holder
// emptied); empty or the reason.
std::string ReadFitFunctionText(xdfile &file, std::unique_ptr<FitModel> &holder);
const char *WriteFitFunctionText(xdfile &file, const FitModel &model);
