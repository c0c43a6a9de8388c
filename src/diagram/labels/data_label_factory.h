#pragma once
// The label factory of a curve's data labels: its contexts are the curve's reference axes, and
// the letters '+' and '-' before a source letter give the error values of the labelled point.

#include "base/array/arry.h"
#include "diagram/labels/label_format.h"

#include <cstdint>

class Curve;
class Diagram;

class DataLabelFactory : public LabelFactory {
public:
  // count contexts: 2 in a 2-D diagram, 3 otherwise.
  DataLabelFactory(Diagram &diagram, Curve &curve, int32_t count, const LabelStyle &style);

  // Gives context i the curve's reference axis of kind i, its limits as the labelled ticks and
  // the decimals those ask for. False when an axis is missing (recorded by the diagram).
  bool BindAxes();
  // '+' and '-': the plus or minus error value of the current context's dimension at the
  // labelled point (0 when the channel holds no array; an array of another shape is an array
  // error); other letters as LabelFactory.
  double GetValue(bool raw, char letter) override;

  Curve &curve;
  // Data index of the labelled point per grid dimension (column, row); a list has one index in
  // both.
  int32_t point[2] = {0, 0};

private:
  const Arry *Channel(int32_t channel);

  Diagram &diagram_;
  const LabelStyle &labelStyle_;
  LabelContext contexts_[3];
  Arry channels_[6];
  bool fetched_[6] = {};
  bool present_[6] = {};
};
