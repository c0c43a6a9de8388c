/*
 * Supplies the numbers shown in the data labels of a curve. BindAxes ties each value list to its
 * reference axis, and GetValue then answers the letters + and - from the curve's channels, leaving
 * other letters to the base class. Channel arrays are fetched at first use and kept for the labels
 * that follow.
 */
#include "diagram/labels/data_label_factory.h"

#include "base/text/any_error.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"

#include <algorithm>

namespace {

constexpr int32_t kShapeError = 7;

const double *Values(const Arry &a) {
  return reinterpret_cast<const double *>(a.FirstElementPtr());
}

} // namespace

DataLabelFactory::DataLabelFactory(Diagram &diagram, Curve &labelled, int32_t count,
                                   const LabelStyle &style)
    : LabelFactory(contexts_, std::clamp(count, 1, 3), style), curve(labelled), diagram_(diagram),
      labelStyle_(style) {}

bool DataLabelFactory::BindAxes() {
  bool all = true;
  for (int32_t k = 0; k < listCount; ++k) {
    const Axis *a = diagram_.CheckedReferenceAxis(k, &curve);
    if (!a) {
      all = false;
      // A missing axis does not stop the loop; the other lists are still bound and the result is
      // false.
      continue;
    }
    contexts_[k].PushLimits(*a);
    ChooseDecimals(*a, labelStyle_, contexts_[k], false);
  }
  return all;
}

const Arry *DataLabelFactory::Channel(int32_t channel) {
  // Set even when the channel turns out to be absent, so the curve is asked once per channel.
  if (!fetched_[channel]) {
    fetched_[channel] = true;
    Arry view;
    present_[channel] = curve.GetChannelArray(view, channel, diagram_.Dims());
    // A compact copy, read by index for every label.
    if (present_[channel])
      channels_[channel] = Arry(view, ArrDouble, 0);
  }
  return present_[channel] ? &channels_[channel] : nullptr;
}

double DataLabelFactory::GetValue(bool raw, char letter) {
  if (letter != '+' && letter != '-')
    return LabelFactory::GetValue(raw, letter);
  const int32_t dim = std::clamp(current, 0, listCount - 1);
  // Two channels per dimension, minus before plus: + in dimension 1 reads channel 3. An absent
  // channel gives 0.
  const Arry *a = Channel(2 * dim + (letter == '+' ? 1 : 0));
  double v = 0;
  if (a) {
    // A one-dimensional channel runs along its own dimension; a grid channel is indexed by
    // column and row.
    const int32_t column = point[0], row = point[1];
    if (a->Rank() == 1) {
      const int32_t i = dim == 1 ? row : column;
      if (i < 0 || static_cast<uint32_t>(i) >= a->DimSize(0))
        throw ArryError(kShapeError, a, a->Rank());
      v = Values(*a)[i];
    } else if (a->Rank() == 2 && column >= 0 && row >= 0 &&
               static_cast<uint32_t>(column) < a->DimSize(0) &&
               static_cast<uint32_t>(row) < a->DimSize(1)) {
      // The row runs fastest: with 10 rows, column 2 and row 3 are element 23.
      v = Values(*a)[static_cast<uint64_t>(column) * a->DimSize(1) + static_cast<uint32_t>(row)];
    } else {
      throw ArryError(kShapeError, a, a->Rank());
    }
  }
  const Axis *axis = lists[dim].axis;
  return raw || !axis ? v : axis->ToDisplay(v);
}
