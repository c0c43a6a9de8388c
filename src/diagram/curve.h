#pragma once
// One data series of a diagram: the 1718-byte settings block that plot, project and clipboard
// files carry (typed fields, written and read field by field at their offsets), and the
// in-memory part: list link, optional contour and data-label records, the shared curve data
// and the six extra data channels.

#include "base/array/arry.h"
#include "base/datafile/curve_data.h"
#include "diagram/curve_layout_records.h"

#include <cstdint>
#include <memory>
#include <string>

class CurveLayout;
struct PolynomialSettings;
struct PolynomialStyle;
class d2DSet;
class d3DSet;

// One of three free texts of a curve.
struct CurveText {
  double x = 0.05, y = 0.05;
  char text[256] = {};
};

// Modes of the extra data channels.
enum : int16_t {
  ChannelOff = 0,
  ChannelAbsolute = 1,
  ChannelRelative = 2,
  ChannelArray = 3,
  ChannelOpposite = 4,
};

struct CurveChannel {
  std::unique_ptr<Arry> array;
  double value = 0;
  int16_t mode = ChannelOff;
};

class Curve {
public:
  static constexpr uint32_t kBlockSize = 1718;
  static constexpr int16_t kVersion = 12;
  static constexpr int kTexts = 3;
  static constexpr int kChannels = 6;
  static constexpr uint32_t kTextRoom = 256;

  // ---- the stored block, in offset order ----
  int16_t symbol = 0;
  int16_t pattern = -1111;
  int16_t density = 30;
  int16_t interpolation = 0;
  int16_t color = 1; // palette index
  uint16_t lineWidth = 100;
  int16_t groupMask = 1;
  int16_t opaque = 1;
  int16_t lineMode3D = 3;
  int16_t legacyLowerLines = 0;
  CurveText texts[kTexts];
  char legend[kTextRoom] = {};
  char text2[kTextRoom] = {};
  int16_t swap = 0;
  double sectionPos = 0.5;
  int32_t sectionMode = -2;
  int16_t kind = 0;
  int32_t upperSide = 0xA00000;
  int32_t lowerSide = kNoOwnColour;
  int32_t lowerLines = 0x0000C0;
  int32_t border = 0;
  double refY = 0;
  int16_t reserved1388 = 0;
  int32_t reserved1390 = 0;
  int16_t steepestSlope = 9000;
  uint16_t flags = 0;    // bit 0: ignored by the hit test
  int16_t errorMode = 0; // < 0 hidden, 0 error bars, > 0 vector field
  double blockChannelValue[kChannels] = {};
  int16_t blockChannelMode[kChannels] = {};
  int16_t polyOrder = -1;
  int16_t polyMode = 0;
  double polyDisplay[2] = {};
  double polyFit[2] = {};
  double polyCoeff[11] = {};
  int16_t polyColor = -1;
  int16_t polyPattern = -1111;
  int16_t polyDensity = -20;
  int16_t textFlags = 0;
  int16_t barsDrawn = 0;
  double barWidth = 0.01;
  double barBase = 0;
  int16_t legacyBorder = 0;
  int16_t barDepth = 100;
  int16_t legacyUpper = 0;
  int16_t legacyLower = 0;
  uint16_t codingTargets = 0; // stored form
  int16_t hueTurns = -1;
  double refX = 1.1;
  double refDepth = 1.0;
  int16_t refWidth = 100;
  int16_t refLabelled = 1;
  int16_t refHeight = 100;
  int16_t refFields = -128;
  int16_t lighting = 0;
  int32_t scaleLow = 0xFF0080;
  int32_t scaleHigh = 0xFF00C0;
  int16_t version = kVersion;
  int16_t symbolSize = 100;
  int16_t colorSource = 0;
  int16_t emphasis = 70;
  uint8_t reserved1664[50] = {};
  uint8_t reserved1714[4] = {};

  // ---- in memory ----
  Curve *next = nullptr;
  void *editor = nullptr; // open data-editing dialog of this curve (not owned)
  std::unique_ptr<ContourSettings> contour;
  std::unique_ptr<DataLabelSettings> dataLabels;
  CurveData *data = nullptr;
  double depthPosition = 0;
  int32_t currentSection = 0;
  double textRects[kTexts][4] = {};
  CurveChannel channels[kChannels];

  // A curve without data with the defaults of the diagram type.
  explicit Curve(int diagramType = 2);
  Curve(int diagramType, Arry *x, Arry *y, Arry *z, bool owns);
  // From a data-set view: its arrays taken over (mode 4); a view of no drawable shape gives a
  // curve without data.
  Curve(int diagramType, d2DSet &view);
  // The block of other without data, with copies of its contour and data-label records.
  static std::unique_ptr<Curve> CopyBlock(const Curve &other);
  // As CopyBlock plus the data: shared (count + 1) or owned copies, and the channels.
  Curve(const Curve &other, bool shareData);
  Curve &operator=(const Curve &) = delete;
  ~Curve();

  void InitDefaults(int diagramType);

  // ---- the block ----
  void WriteBlock(unsigned char *p) const;
  void ReadBlock(const unsigned char *p);
  // Runs the upgrade of a block read from a file (stored version v); the kind is kept.
  void UpgradeBlock();

  // ---- data ----
  void AttachArrays(const Arry *x, const Arry *y, const Arry *z, bool borrow, bool keepAttributes);
  void SetData(Arry *x, Arry *y, Arry *z, bool owns, bool keepAttributes);
  // From a data-set view (mode 4); false for a view of no drawable shape (curve unchanged).
  bool ReplaceFromView(d2DSet &view, bool keepAttributes);
  // Borrowed (mode 3) or copied (mode 0) from another view.
  bool ReplaceFromOtherView(d2DSet &view, bool borrow, bool keepAttributes);
  void SetDataSetIndex(int32_t index, bool keepAttributes);
  // 0 on success; the required shape flag when the set does not fit; -1 for a null set or a
  // curve without kind.
  int32_t BindDataSet(d2DSet *set, int32_t index, bool keepAttributes);
  void ReleaseData(bool keepChannels);
  // Shares another curve's data (count + 1), releasing the own.
  void ShareData(CurveData *shared);
  Arry *const *Arrays() const;
  Arry *GetDataArray(int i) const;
  int32_t DataSetIndex() const { return data ? data->dataSetIndex : -1; }
  uint32_t SectionCount() const;
  bool IsGrid() const;
  bool DataFitsKind() const;
  bool IsValid() const;
  void CopyDataTo(d2DSet &set) const;

  // ---- coordinates ----
  bool GetCoordinates2D(Arry &out, int i);
  bool GetCoordinates3D(Arry &out, int i) const;
  bool GetCoordinates(Arry &out, int i, int dim);
  bool GetCoordinatesForRange(Arry &out, int i, int dim, bool allowIndexSection);
  // out[0] maximum, out[1] minimum.
  bool DataRange(int i, int dim, double *out, bool withErrors, uint32_t logMask);

  // ---- attributes ----
  void SetSymbol(int16_t type, int16_t size);
  void ScaleSymbolSize(double percent);
  void ShowLine(bool on);
  void SetLineStyle(const LineStyleRecord &record);
  void GetLineStyle(LineStyleRecord &out) const;
  void SetColor(int16_t index) { color = index; }
  void SetExtraColor(int which, int32_t rgb);
  // The colour SetExtraColor(which) sets; kNoOwnColour outside 0-3.
  int32_t ExtraColor(int which) const;
  void SetDrawMode(int16_t mode, bool opaqueSurfaces);
  void SetBars(const BarSettings &record);
  void GetBars(BarSettings &out) const;
  void SetColorRecord(const CurveColorRecord &record);
  void GetColorRecord(CurveColorRecord &out) const;
  void SetColorCoding(int32_t targets, int32_t source, int32_t lowColor, int32_t highColor,
                      int32_t turns, int32_t emph);
  void SetCodingTargets(int32_t targets);
  void SetCodingTargetsAndSource(int32_t targets, int32_t source);
  int16_t CodingTargets() const;
  void SetColorReference(const ColorReferenceSettings &record);
  void GetColorReference(ColorReferenceSettings &out) const;
  void SetColorReferenceParts(uint32_t mask, const double *parts);
  int16_t ShowColorReference(bool on);
  bool IsColorCoded() const;
  bool CodingActive(int32_t targets) const;

  void SetDataLabels(const DataLabelSettings &record);
  const DataLabelSettings *GetDataLabels() const { return dataLabels.get(); }
  void EnableDataLabels(bool on);
  void DeleteDataLabels() { dataLabels.reset(); }
  void DropDefaultDataLabels();
  void SetContourSettings(const ContourSettings &record);
  bool GetContourSettings(ContourSettings &out) const;
  void DeleteContourSettings() { contour.reset(); }
  bool SetContourDefaults(uint32_t options);
  // Level values over the range of the data of a dimension (0 X, 1 Y, 2 Z): round steps, or
  // 1-2-5 per decade when bit dimension of logFlags is set; false without such data.
  bool ComputeContourLevels(int dimension, double *levels, int count, uint32_t logFlags) const;

  // ---- sections ----
  void SetSection(int32_t mode, double position);
  int16_t SetSwap(int32_t value);
  int MapCoordinate(int i) const { return (i < 2 && swap) ? 1 - i : i; }
  double SectionPosition();
  int32_t SectionOrientation() const;
  void StartSections(int dim);
  bool NextSection();
  void SetDepthPosition(double value) { depthPosition = value; }

  // ---- texts ----
  int32_t SetLegendText(const char *text, int escapeMode);
  void SetText(int i, double x, double y, const char *text);
  int32_t SetTextString(int i, const char *text);
  void SetChainedText(const char *text);
  int GetText(int i, std::string &out) const;
  void GetTextPos(int i, double &x, double &y) const;
  void SetTextPos(int i, double x, double y);
  bool IsTextChained(int i) const;
  void MoveText(int i, double dx, double dy);
  void SetTextAbsolute(int i, bool on);
  void SetTextChained(int i, bool on);

  // ---- extra data channels ----
  int ChannelIndex(int channel, int dim) const;
  int16_t ChannelMode(int channel, int dim) const;
  int16_t ChannelModeRaw(int channel) const;
  void SetChannelMode(int channel, int16_t mode);
  double ChannelValue(int channel, int dim) const;
  double *ChannelValuePtr(int channel);
  int ChannelArraySlot(int channel) const { return (channel < 4 && swap) ? channel ^ 2 : channel; }
  int ErrorChannelSlot(int channel) const { return ChannelArraySlot(channel); }
  bool HasErrors(int axis, int dim) const;
  int ChannelSide(int channel, int dim) const;
  bool GetChannelArray(Arry &out, int channel, int dim);
  void SetChannelArray(int channel, Arry *array, bool asArrayMode);
  void SetChannelValues(int channel, const double *values, uint32_t count, bool asArrayMode);
  void ReplaceChannelArray(int channel, Arry *array);
  void ClearChannel(int channel);
  void ClearChannels();
  void CopyChannels(const Curve &other, bool share);
  uint16_t ChannelSummary() const;
  // The channel descriptors into the block fields before writing, and back after reading.
  void StoreChannelDescriptors();
  void LoadChannelDescriptors();
  // Moves values (the curve's data of a dimension) to the ends of their error bars or vectors.
  void ApplyErrorExtent(int dimension, bool plus, Arry &values, int diagramDim);

  // ---- style transfer and template variation ----
  bool CopyStyle(const Curve *other);
  void ApplyLayout(const CurveLayout &layout);
  bool NextColor(int16_t wrapTo);
  bool NextSymbol(bool intoCharacters);
  bool NextPattern();
  bool NextPatternDensity();
  bool NextLineWidth();

  // ---- polynomial overlay (bodies in src/diagram/poly/) ----
  // The record's dimension for a request: the data kind, except 2 for a request of 2 on X/Y/Z
  // data cut at a fixed section index.
  int16_t PolynomialDimension(int requested) const;
  void GetPolynomial(PolynomialSettings &out, int requested) const;
  // False, changing nothing, when the record's dimension is not the curve's effective one.
  bool SetPolynomial(const PolynomialSettings &in, int requested);
  // flags 1 the fit range, 2 the display range, from the curve's data.
  void DefaultPolynomialRange(PolynomialSettings &record, uint32_t flags) const;
  // Fits the record's coefficients to the data: null, or the German text of the failure.
  const char *FitOverlayPolynomial(PolynomialSettings &record);
  double PolynomialValue(double x);
  double PolynomialValueXY(double x, double y) const;
  // Y := the polynomial along X (X first filled with an even ramp over the range when asked).
  void PolynomialLine(Arry &X, Arry &Y, bool fillX);
  // Z := the two-variable polynomial over the grid X x Y (grid data) or at the pairs (X, Y).
  void PolynomialGrid(const Arry &X, const Arry &Y, Arry &Z) const;
  void PolynomialGridValues(const Arry &X, const Arry &Y, Arry &Z) const;
  double PolynomialRangeBound(int index, int dimension);
  void SetPolynomialStyle(const PolynomialStyle &style);
  // Combines the shown vertical values with the polynomial by the display mode (2-7).
  void CombineWithPolynomial(Arry &horizontal, Arry &vertical);
  // |count| (2 or 3) coordinates as shown in a diagram of that dimension, without the points
  // (grids: the columns and rows) at a NaN coordinate, the last combined with the polynomial by
  // the display mode; a negative count forces the evaluation (modes 0 and 1: the polynomial's
  // values). extra, when given, receives the data index of each point (grids: of each column).
  bool GetAllCoordinates(Arry *out, int32_t count, Arry *extra);

  int Kind() const { return kind; }

private:
  void InitMemory();
  // The replacement rule: the new object replaces the old; attributes kept only when asked
  // and both shapes classify alike.
  void Replace(CurveData *fresh, bool keepAttributes);
  bool Section(Arry &out, const Arry &z);
  double SectionCoordinate(const Arry &y, int32_t mode);
};

// Colour-coding targets between logical and stored form (two low bits permuted).
uint16_t CodingTargetsToStored(int32_t logical);
int16_t CodingTargetsFromStored(uint32_t stored);
