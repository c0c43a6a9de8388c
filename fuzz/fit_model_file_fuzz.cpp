// Reads every fit group of a container made from the input: the 1700-byte record, its model
// (into a new model and over an existing one), the function text of a user-defined model where
// the program's saves put it (after the group's other entries), then evaluates, labels and fits
// the model briefly. Any crash, hang or runaway allocation is a
// finding; damaged groups must end in a text.

#include "base/array/arry.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_mem_file.h"
#include "base/text/any_error.h"
#include "fit/files/fit_model_part.h"
#include "fit/files/fit_record.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

Arry Points(std::initializer_list<double> v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  std::memcpy(a.Data(), std::data(v), v.size() * sizeof(double));
  return a;
}

void Exercise(FitModel &m) {
  try {
    const Arry x = Points({-1, 0, 0.5, 1, 2}), y = Points({0.1, 1, 0.7, 0.4, 0.1});
    Arry out;
    m.Evaluate(x, out);
    std::string text;
    m.ParameterValueText(text, nullptr);
    m.Fit(2, &x, &y, nullptr, 1e-8);
    m.Restore();
  } catch (const AnyError &) {
  } catch (const std::bad_alloc &) {
  }
}

void ReadGroup(xdfile &f, int32_t ordinal, bool existing) {
  FitRecord r;
  if (ReadFitRecord(f, ordinal, r))
    return;
  f.NextEntry();
  std::unique_ptr<FitModel> holder;
  if (existing) {
    holder = std::make_unique<FitModel>(FitModelCatalogue::Find(4));
    holder->LoadDefaults();
    holder->SetOrder(2);
    holder->LoadDefaults();
  }
  if (ImportFitModel(r, holder))
    return;
  // The program's saves put the function text after the announced data set, weights, curves
  // and diagram: walk past them as the reader does.
  const auto skip = [&f](uint16_t type) {
    const uint32_t at = f.CurrentEntry();
    if (f.SkipObject(-1, type, false))
      f.SetCurrentEntry(at); // as the reader, the next entry is tried where this one was
  };
  if (r.dataSet)
    skip(XDF_DATASET);
  if (r.weights)
    skip(XDF_ARRAY);
  for (int k = 0; k < r.curves && k < 8; ++k)
    skip(XDF_CURVE);
  if (r.diagram)
    skip(XDF_DIAGRAM);
  if (r.userFunction && ReadFitFunctionText(f, holder).size())
    return;
  if (holder)
    Exercise(*holder);
  for (int d = 0; d < 2; ++d)
    FitRangeInside(r.ranges[d], 100);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  XtdMemFile f;
  if (f.OpenImage(data, size))
    return 0;
  const uint32_t groups = f.CountEntries(FitRecord::kType);
  for (uint32_t i = 0; i < groups && i < 16; ++i) {
    ReadGroup(f, static_cast<int32_t>(i), (i & 1) != 0);
    // The next group as a reader walking the file finds it.
    f.SetCurrentEntry(0);
  }
  return 0;
}
