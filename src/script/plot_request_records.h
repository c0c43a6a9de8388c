#pragma once
// The records of the command language's plot requests (client request 13, sub-kind 4) as the
// built-ins fill them and the plot windows read them.
//
// Slots of the ClientRequest: a = the plot's window number (out: cleared, a window pointer for
// 1056 and 1060), b = argument A, c = argument B. In 1044 to 1061 argument A points at the
// selection record S (int32: S[0] the diagram, S[1] the curve or axis, then the code's values).

#include <cstdint>
#include <string>

class Arry;

// Request codes of plot windows.
enum : int32_t {
  kPlotReqNew = 17,
  kPlotReqSetModified = 1013,
  kPlotReqGetDescription = 1014,
  kPlotReqSetDescription = 1015,
  kPlotReqLoad = 1017,
  kPlotReqIsModified = 1027,
  kPlotReqCopy = 1028,
  kPlotReqPaste = 1029,
  kPlotReqGetFileName = 1031,
  kPlotReqSetFileName = 1032,
  kPlotReqAddToPlot = 1036,
  kPlotReqRedraw = 1037,
  kPlotReqAddCurve = 1044,
  kPlotReqAxis = 1045,
  kPlotReqAxisTitle = 1046,
  kPlotReqDelete = 1047,
  kPlotReqGeometry = 1048,
  kPlotReqTexts = 1049,
  kPlotReqLineStyle = 1050,
  kPlotReqColours = 1051,
  kPlotReqColourCoding = 1052,
  kPlotReqColourRef = 1053,
  kPlotReqSymbol = 1054,
  kPlotReqLegend = 1055,
  kPlotReqFind = 1056,
  kPlotReqStyles = 1057,
  kPlotReqChannel = 1058,
  kPlotReqSetData = 1059,
  kPlotReqSelection = 1060,
  kPlotReqAddDiagram = 1061,
};

// Marks a diagram number of 1061 (the new diagram comes from the settings, not a file).
inline constexpr int32_t kDiagramFromProfile = -11111;
// A position of 1048 at or below this keeps the current one; an angle at or below it too.
inline constexpr double kKeepGeometry = -1000000;

// An axis request of the command language: axis id (group * 3 + 0/1/2; negative: -id is a mask
// of axis groups to auto-scale), flags (1 type code, 2 minimum, 4 maximum, 8 step, 0x10 label
// format) and the type code. The plot's record S carries the diagram before it: S + 1 has this
// layout.
struct AxisRequest {
  int32_t axisId = 0;
  uint32_t flags = 0;
  int32_t typeCode = 0;
};

struct AxisRequestValues {
  double min = 0, max = 0, step = 0;
  std::string format;
};

// The source of a new curve (1044) or of a curve's new data (1059): a data set of the main
// client, or arrays (copied into the curve).
struct CurveSource {
  static constexpr int32_t kDataSet = -1;
  int32_t marker = 0;    // kDataSet: data set `index`
  int32_t index = 0;     // the data set, from 0
  int32_t reference = 1; // data set: the curve refers to the set's arrays
  int32_t group = 1;     // axis group of the curve, from 1
  const Arry *x = nullptr, *y = nullptr, *z = nullptr;
};
