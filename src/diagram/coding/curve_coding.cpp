/*
 * Works out how a curve colours its symbols or bars by value. PrepareColorCoding chooses whether
 * pen, brush or both follow the coding and then calls BuildColorCoding, which supplies either a
 * colour ramp or an array of values. The mode is settled first because the second step may still
 * clear it when the channel has no data.
 */
#include "diagram/coding/curve_coding.h"

#include "diagram/coding/color_coding.h"
#include "diagram/curve_layout_records.h"
#include "diagram/diagram.h"

#include <utility>

namespace {

constexpr int16_t kSourcePointIndex = 6;
constexpr int16_t kFirstChannelSource = 7;
constexpr int32_t kNoColour = -5;

bool FilledSymbol(int16_t symbol) { return symbol >= 11 && symbol <= 20; }

} // namespace

void BuildColorCoding(const Diagram &diagram, ColorCoding &coding, Curve &curve,
                      const ColorPalette *palette) {
  // Cleared up front so that a reused coding keeps no array or palette from another curve; mode
  // stays as the caller set it.
  coding.row = 0;
  coding.values = Arry();
  coding.palette = nullptr;
  const int16_t source = curve.colorSource;
  if (source < kFirstChannelSource) {
    int32_t start = curve.scaleLow, end = curve.scaleHigh;
    if (source != 0) {
      const Axis *axis = diagram.ReferenceAxis(diagram.type == Diag2D ? 1 : 2, &curve);
      if (axis && axis->reversed)
        std::swap(start, end);
    }
    coding.scale.Init(start, end, curve.hueTurns, curve.emphasis);
    return;
  }
  Arry values;
  if (source > kLastColorSource ||
      !curve.GetChannelArray(values, source - kFirstChannelSource, diagram.Dims()) ||
      !values.Data() || values.Count() == 0) {
    coding.mode = 0;
    return;
  }
  if (values.Type() != ArrDouble && values.Type() != ArrLongDouble)
    values = Arry(values, ArrDouble, 0);
  coding.values.Swap(values);
  coding.palette = palette;
}

void PrepareColorCoding(const Diagram &diagram, ColorCoding &coding, Curve &curve, int32_t element,
                        const ColorPalette *palette) {
  coding.mode = 0;
  if (!curve.CodingActive(element))
    return;
  if (curve.colorSource == kSourcePointIndex && diagram.type != Diag2D && curve.IsGrid())
    return;
  if (element == CodeSymbols) {
    const bool filled = FilledSymbol(curve.symbol);
    // A filled symbol with its own border colour keeps that border: symbol 12 codes the brush
    // alone, but with border -5 it codes pen and brush.
    if (!filled || curve.border == kNoColour)
      coding.mode |= CodingPen;
    if (filled)
      coding.mode |= CodingBrush;
  } else if (element == CodeBars) {
    coding.mode = curve.border == kNoColour ? CodingBrush | CodingPen : CodingBrush;
  }
  BuildColorCoding(diagram, coding, curve, palette);
}
