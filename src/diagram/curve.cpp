// Curve construction, its shared data and its display attributes.

#include "diagram/curve.h"

#include "diagram/curve_layout.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The static empty set a curve without data presents.
Arry *const kNoArrays[3] = {nullptr, nullptr, nullptr};

// Logical targets 0..3 stored as 0, 3, 1, 2 and read back through the inverse.
constexpr uint16_t kToStored[4] = {0, 3, 1, 2};
// Inverse of kToStored: logical 1 is stored as 3, and kFromStored[3] is 1 again. Change both
// tables together.
constexpr uint16_t kFromStored[4] = {0, 2, 3, 1};

// Arrays handed over for adoption that the set did not store (empty ones) are freed here.
void DropUnstored(const CurveData &d, Arry *x, Arry *y, Arry *z) {
  Arry *given[3] = {x, y, z};
  for (int i = 0; i < 3; ++i)
    if (given[i] && d.arrays[i] != given[i])
      delete given[i];
}

// A value truncated into a 16-bit field (NaN gives 0).
int16_t TruncI16(double v) {
  // A NaN fails each comparison and ends at 0. 40000 becomes 32767 and -2.7 becomes -2.
  return v >= -32768 && v <= 32767 ? static_cast<int16_t>(std::trunc(v))
         : v > 0                   ? int16_t{32767}
         : v < 0                   ? int16_t{-32768}
                                   : int16_t{0};
}

} // namespace

// Only the two lowest bits are remapped, higher ones pass through: 5 is stored as 7, and
// CodingTargetsFromStored turns 7 back into 5.
uint16_t CodingTargetsToStored(int32_t logical) {
  return static_cast<uint16_t>((logical & ~3) | kToStored[logical & 3]);
}

int16_t CodingTargetsFromStored(uint32_t stored) {
  return static_cast<int16_t>((stored & ~3u) | kFromStored[stored & 3]);
}

// ---- construction ---------------------------------------------------------------

Curve::Curve(int diagramType) { InitDefaults(diagramType); }

Curve::Curve(int diagramType, Arry *x, Arry *y, Arry *z, bool owns) {
  InitDefaults(diagramType);
  SetData(x, y, z, owns, false);
}

// When the view's arrays do not classify as a curve, surface or cloud, ReplaceFromView changes
// nothing and the curve keeps its defaults without data.
Curve::Curve(int diagramType, d2DSet &view) {
  InitDefaults(diagramType);
  ReplaceFromView(view, false);
}

// Copies attributes through the written block, with contour and label settings cloned separately.
// Data and channels are not copied here, hence kind is 0 whatever the block brought along.
std::unique_ptr<Curve> Curve::CopyBlock(const Curve &other) {
  auto copy = std::make_unique<Curve>(2);
  unsigned char block[kBlockSize];
  other.WriteBlock(block);
  copy->ReadBlock(block);
  copy->kind = 0;
  if (other.contour)
    copy->contour = std::make_unique<ContourSettings>(*other.contour);
  if (other.dataLabels)
    copy->dataLabels = std::make_unique<DataLabelSettings>(*other.dataLabels);
  return copy;
}

// Attributes travel through the block as in CopyBlock; then the data is either held jointly with
// other or copied array by array. kind is 0 until the data is in place.
Curve::Curve(const Curve &other, bool shareData) {
  InitDefaults(2);
  unsigned char block[kBlockSize];
  other.WriteBlock(block);
  ReadBlock(block);
  kind = 0;
  if (other.contour)
    contour = std::make_unique<ContourSettings>(*other.contour);
  if (other.dataLabels)
    dataLabels = std::make_unique<DataLabelSettings>(*other.dataLabels);
  if (other.data) {
    if (shareData) {
      ShareData(other.data);
    } else {
      // Filled before it is held and stored, so a throwing copy can simply delete it.
      auto *fresh = new CurveData;
      try {
        for (int i = 0; i < 3; ++i)
          if (other.data->arrays[i])
            fresh->SetArray(i, other.data->arrays[i], CurveData::TakeCopy);
      } catch (...) {
        delete fresh;
        throw;
      }
      // SetArray is called per array, so these fields of the data object are carried over by hand.
      fresh->dataSetIndex = other.data->dataSetIndex;
      fresh->noZ = other.data->noZ;
      fresh->Hold();
      data = fresh;
    }
  }
  kind = other.kind;
  CopyChannels(other, shareData);
}

Curve::~Curve() {
  contour.reset();
  dataLabels.reset();
  CurveData::Release(data);
  for (CurveChannel &c : channels)
    c.array.reset();
  kind = 0;
}

// ---- data -------------------------------------------------------------------------

void Curve::Replace(CurveData *fresh, bool keepAttributes) {
  // The classifications must be compared before Release, which may end the old data's life.
  // Channels survive only if the caller asks for it and both data objects classify alike. Because
  // kind is reset here, callers set it after this call. fresh has to be a new object, not the
  // current data, since the old one is released before the new one is held.
  if (data) {
    const bool keep = keepAttributes && fresh && fresh->Classify() == data->Classify();
    CurveData::Release(data);
    if (!keep)
      ClearChannels();
    kind = 0;
  }
  if (fresh) {
    fresh->Hold();
    data = fresh;
  }
}

// Everything that can throw in SetArrays happens before Replace, so a failure leaves the curve as
// it was. Borrowed arrays must outlive their use by the curve.
void Curve::AttachArrays(const Arry *x, const Arry *y, const Arry *z, bool borrow,
                         bool keepAttributes) {
  auto *fresh = new CurveData;
  const int mode = borrow ? CurveData::TakeBorrow : CurveData::TakeCopy;
  try {
    fresh->SetArrays(const_cast<Arry *>(x), const_cast<Arry *>(y), const_cast<Arry *>(z), mode);
  } catch (...) {
    delete fresh;
    throw;
  }
  Replace(fresh, keepAttributes);
  // kind follows from the presence of z alone; DataFitsKind compares it with what the arrays
  // really form.
  kind = z ? 3 : 2;
}

// With owns the arrays are adopted, and those the data object did not store are deleted, so the
// caller must not use or free them afterwards. Otherwise they are borrowed and stay the caller's.
void Curve::SetData(Arry *x, Arry *y, Arry *z, bool owns, bool keepAttributes) {
  auto *fresh = new CurveData;
  fresh->SetArrays(x, y, z, owns ? CurveData::TakeAdopt : CurveData::TakeBorrow);
  if (owns)
    DropUnstored(*fresh, x, y, z);
  Replace(fresh, keepAttributes);
  kind = z ? 3 : 2;
}

bool Curve::ReplaceFromView(d2DSet &view, bool keepAttributes) {
  const Arry *z = view.HasZ() ? &view.Z : nullptr;
  // Classified before anything changes: a false return leaves data, channels and kind untouched.
  const int k = XYZKind(ClassifyXYZ(&view.X, &view.Y, z));
  if (k == 0)
    return false;
  auto *fresh = new CurveData;
  try {
    fresh->SetFromSet(view, CurveData::TakeContent);
  } catch (...) {
    delete fresh;
    throw;
  }
  Replace(fresh, keepAttributes);
  kind = static_cast<int16_t>(k);
  return true;
}

// Works like ReplaceFromView, but borrows or copies the view's arrays instead of taking their
// content.
bool Curve::ReplaceFromOtherView(d2DSet &view, bool borrow, bool keepAttributes) {
  const Arry *z = view.HasZ() ? &view.Z : nullptr;
  const int k = XYZKind(ClassifyXYZ(&view.X, &view.Y, z));
  if (k == 0)
    return false;
  auto *fresh = new CurveData;
  try {
    fresh->SetFromSet(view, borrow ? CurveData::TakeBorrow : CurveData::TakeCopy);
  } catch (...) {
    delete fresh;
    throw;
  }
  Replace(fresh, keepAttributes);
  kind = static_cast<int16_t>(k);
  return true;
}

// Installs a data object that carries just the index and no arrays. If data was present, Replace
// sets kind to 0, and BindDataSet then answers -1 until kind is set again.
void Curve::SetDataSetIndex(int32_t index, bool keepAttributes) {
  auto *fresh = new CurveData;
  fresh->dataSetIndex = index;
  Replace(fresh, keepAttributes);
}

// Returns 0 when bound, -1 without a set or a kind, and otherwise the classes that would have
// fitted the kind. The set's arrays are borrowed, so the set must outlive the binding.
int32_t Curve::BindDataSet(d2DSet *set, int32_t index, bool keepAttributes) {
  if (!set || kind < 1)
    return -1;
  // The index is recorded even if the set turns out not to fit below.
  if (!data) {
    auto *fresh = new CurveData;
    fresh->dataSetIndex = index;
    fresh->Hold();
    data = fresh;
  }
  const uint32_t f = ClassifyXYZ(&set->X, &set->Y, set->HasZ() ? &set->Z : nullptr);
  if (kind == 2 && !(f & XyzCurve))
    return XyzCurve;
  if (kind == 3 && !(f & (XyzSurface | XyzCloud)))
    return XyzSurface | XyzCloud;
  // Saved because Replace resets kind.
  const int16_t k = kind;
  auto *fresh = new CurveData;
  // A curve of kind 2 ignores the set's Z even if there is one.
  fresh->SetArrays(&set->X, &set->Y, k == 3 ? &set->Z : nullptr, CurveData::TakeBorrow);
  fresh->dataSetIndex = index;
  if (data->Classify() == 0) {
    // A reference read back without its arrays: its extra data were stored for these.
    CurveData::Release(data);
    // Bypasses Replace on purpose: its comparison of classes would find a difference and clear the
    // channels.
    fresh->Hold();
    data = fresh;
  } else {
    Replace(fresh, keepAttributes);
  }
  kind = k;
  return 0;
}

// Drops the channels' arrays only; their modes stay, so IsValid reports a channel still in array
// mode as missing its values.
void Curve::ReleaseData(bool keepChannels) {
  CurveData::Release(data);
  if (!keepChannels)
    for (CurveChannel &c : channels)
      c.array.reset();
  kind = 0;
}

void Curve::ShareData(CurveData *shared) {
  if (shared == data)
    return;
  // Holding before releasing keeps shared alive even if the old data was what kept it in
  // existence. kind is not touched and remains the caller's task.
  if (shared)
    shared->Hold();
  CurveData::Release(data);
  data = shared;
}

// Never returns null, so callers can index 0 to 2 without testing data first.
Arry *const *Curve::Arrays() const { return data ? data->arrays : kNoArrays; }

Arry *Curve::GetDataArray(int i) const {
  if (i > 2 || i < 0)
    return nullptr;
  // The index goes through MapCoordinate here, whereas Arrays() is indexed in storage order; do
  // not mix the two.
  return Arrays()[MapCoordinate(i)];
}

// Counts the second stored array, or the first when swap is set. A missing array or one without
// dimensions gives 0.
uint32_t Curve::SectionCount() const {
  const Arry *a = Arrays()[swap ? 0 : 1];
  return a && a->Dims() ? a->Count() : 0;
}

// A surface given as scattered points also has kind 3; the rank of Z tells the two apart.
bool Curve::IsGrid() const {
  const Arry *z = Arrays()[2];
  return kind == 3 && z && z->Dims() && z->Rank() == 2;
}

bool Curve::DataFitsKind() const {
  const uint32_t f = data ? data->Classify() : 0;
  if (kind == 2)
    return f & XyzCurve;
  if (kind == 3)
    return f & (XyzSurface | XyzCloud);
  return false;
}

// Checks as many arrays as kind says and two channels per coordinate: four for kind 2, six for
// kind 3, limited by kChannels. Channels not in array mode need no array.
bool Curve::IsValid() const {
  if (!data || kind < 1)
    return false;
  for (int i = 0; i < kind && i < 3; ++i) {
    const Arry *a = data->arrays[MapCoordinate(i)];
    if (!a || !a->Dims() || a->Count() == 0)
      return false;
  }
  for (int c = 0; c < 2 * kind && c < kChannels; ++c)
    if (channels[c].mode == ChannelArray &&
        (!channels[c].array || !channels[c].array->Dims() || channels[c].array->Count() == 0))
      return false;
  return true;
}

// Without data the set is handed three null pointers.
void Curve::CopyDataTo(d2DSet &set) const {
  const Arry *const *a = Arrays();
  set.SetArrays(a[0], a[1], a[2], 0);
}

// ---- attributes ---------------------------------------------------------------------

void Curve::SetSymbol(int16_t type, int16_t size) {
  symbol = type;
  if (size > 0)
    symbolSize = size;
  // Types 1 to 3 and 11 to 13 are folded into 4 and 14 with a reduced size: from size 9, type 2
  // gives 4 at size 3 and type 3 gives 4 at size 6. The folded types reach the default case, so
  // setting a stored pair again does not shrink it further.
  switch (symbol) {
  case 1:
    symbol = 4;
    symbolSize = 1;
    break;
  case 2:
    symbol = 4;
    symbolSize = static_cast<int16_t>(symbolSize / 3);
    break;
  case 3:
    symbol = 4;
    symbolSize = static_cast<int16_t>(std::trunc(symbolSize / 1.5));
    break;
  case 11:
    symbol = 14;
    symbolSize = 1;
    break;
  case 12:
    symbol = 14;
    symbolSize = static_cast<int16_t>(symbolSize / 3);
    break;
  case 13:
    symbol = 14;
    symbolSize = static_cast<int16_t>(std::trunc(symbolSize / 1.5));
    break;
  default:
    break;
  }
}

void Curve::ScaleSymbolSize(double percent) {
  // The result is cut, not rounded: 150 percent of 5 gives 7. The negated test also turns NaN into
  // 1.
  double s = percent / 100 * symbolSize;
  if (!(s >= 1))
    s = 1;
  if (s > 32767)
    s = 32767;
  symbolSize = static_cast<int16_t>(s);
}

// The sign of density is the switch and its magnitude survives hiding: 5 becomes -5 and then 5
// again. A density of 0 becomes 1 when shown, as zero cannot carry a sign.
void Curve::ShowLine(bool on) {
  const int16_t m = static_cast<int16_t>(std::abs(density));
  density = on ? (m ? m : int16_t{1}) : static_cast<int16_t>(-m);
}

void Curve::SetLineStyle(const LineStyleRecord &record) {
  pattern = record.pattern;
  density = record.density;
  lineWidth = static_cast<uint16_t>(record.width);
  interpolation = record.interpolation;
}

void Curve::GetLineStyle(LineStyleRecord &out) const {
  out.pattern = pattern;
  out.density = density;
  out.width = static_cast<int16_t>(lineWidth);
  out.interpolation = interpolation;
}

int32_t Curve::ExtraColor(int which) const {
  switch (which) {
  case 0:
    return upperSide;
  case 1:
    return lowerSide;
  case 2:
    return lowerLines;
  case 3:
    return border;
  default:
    return kNoOwnColour;
  }
}

void Curve::SetExtraColor(int which, int32_t rgb) {
  switch (which) {
  case 0:
    upperSide = rgb;
    break;
  case 1:
    lowerSide = rgb;
    break;
  case 2:
    lowerLines = rgb;
    break;
  case 3:
    border = rgb;
    break;
  default:
    break;
  }
}

void Curve::SetDrawMode(int16_t mode, bool opaqueSurfaces) {
  lineMode3D = mode;
  opaque = opaqueSurfaces ? 1 : 0;
}

void Curve::SetBars(const BarSettings &record) {
  barWidth = record.width;
  barBase = record.base;
  barsDrawn = record.drawn;
  barDepth = record.depth;
}

void Curve::GetBars(BarSettings &out) const {
  // Resets fields the curve does not hold, so that nothing stale stays in out.
  out = BarSettings();
  out.width = barWidth;
  out.base = barBase;
  out.drawn = barsDrawn;
  out.depth = barDepth;
}

// The record's marker is not read here; ApplyLayout evaluates it beforehand. Targets arrive in
// logical form and are stored remapped.
void Curve::SetColorRecord(const CurveColorRecord &record) {
  color = record.colorIndex;
  lowerLines = record.lowerLines;
  border = record.border;
  upperSide = record.upperSide;
  lowerSide = record.lowerSide;
  scaleLow = record.scaleLow;
  scaleHigh = record.scaleHigh;
  codingTargets = CodingTargetsToStored(record.targets);
  colorSource = record.source;
  hueTurns = record.hueTurns;
  emphasis = record.emphasis;
  lighting = record.lighting;
}

void Curve::GetColorRecord(CurveColorRecord &out) const {
  out.colorIndex = color;
  // -1 tells ApplyLayout to take colorIndex as it stands.
  out.marker = -1;
  out.lowerLines = lowerLines;
  out.border = border;
  out.upperSide = upperSide;
  out.lowerSide = lowerSide;
  out.scaleLow = scaleLow;
  out.scaleHigh = scaleHigh;
  out.targets = CodingTargets();
  out.source = colorSource;
  out.hueTurns = hueTurns;
  out.emphasis = emphasis;
  out.lighting = lighting;
}

// Each argument has values that mean "leave as is": negative targets, a source of 8 or more,
// colour -2, turns INT32_MAX and emph above 100. Colour -1 instead removes the curve's own colour.
void Curve::SetColorCoding(int32_t targets, int32_t source, int32_t lowColor, int32_t highColor,
                           int32_t turns, int32_t emph) {
  if (targets >= 0)
    codingTargets = CodingTargetsToStored(targets & 0xF);
  if (source < 8)
    colorSource = static_cast<int16_t>(source);
  if (lowColor != -2)
    scaleLow = lowColor == -1 ? kNoOwnColour : lowColor;
  if (highColor != -2)
    scaleHigh = highColor == -1 ? kNoOwnColour : highColor;
  if (turns != INT32_MAX)
    hueTurns = static_cast<int16_t>(turns);
  if (emph <= 100)
    emphasis = static_cast<int16_t>(emph);
}

void Curve::SetCodingTargets(int32_t targets) { codingTargets = CodingTargetsToStored(targets); }

void Curve::SetCodingTargetsAndSource(int32_t targets, int32_t source) {
  SetCodingTargets(targets);
  colorSource = static_cast<int16_t>(source);
}

int16_t Curve::CodingTargets() const { return CodingTargetsFromStored(codingTargets); }

// Two switches are packed into signs: refWidth is positive while the reference is shown, and
// refFields is negative when the frame is drawn. Five fields with RefFrame are stored as -5, which
// GetColorReference returns as 5 plus the flag.
void Curve::SetColorReference(const ColorReferenceSettings &record) {
  refX = record.x;
  refDepth = record.depth;
  refY = record.y;
  refWidth =
      SwitchedI16(static_cast<int16_t>(std::abs(record.width)), record.flags & RefShown, 100);
  refHeight = record.height;
  // A negative field count draws the frame.
  const int16_t fields = static_cast<int16_t>(std::abs(record.fields));
  refFields = (record.flags & RefFrame) ? static_cast<int16_t>(-fields) : fields;
  refLabelled = (record.flags & RefLabelled) ? 1 : 0;
}

void Curve::GetColorReference(ColorReferenceSettings &out) const {
  out.x = refX;
  out.depth = refDepth;
  out.y = refY;
  out.width = static_cast<int16_t>(std::abs(refWidth));
  out.height = refHeight;
  out.filler = 0;
  out.fields = static_cast<int16_t>(std::abs(refFields));
  out.flags = (refWidth > 0 ? RefShown : 0u) | (refFields < 0 ? RefFrame : 0u) |
              (refLabelled ? RefLabelled : 0u);
}

// Bit i of mask selects parts[i], so parts needs an entry for each bit set. Values outside 16 bits
// are clamped by TruncI16.
void Curve::SetColorReferenceParts(uint32_t mask, const double *parts) {
  if (mask & 2)
    refX = parts[1];
  if (mask & 4)
    refDepth = parts[2];
  if (mask & 8)
    refY = parts[3];
  if (mask & 16)
    refWidth = TruncI16(parts[4]);
  if (mask & 32)
    refHeight = TruncI16(parts[5]);
  // Handled last so that the shown switch acts on a width set by bit 16 in the same call. parts[0]
  // holds 1 for shown, 2 for frame and 4 for labelled.
  if (mask & 1) {
    const int32_t f = TruncI16(parts[0]);
    refWidth = SwitchedI16(refWidth, f & 1, 100);
    const int16_t fields = static_cast<int16_t>(std::abs(refFields));
    refFields = (f & 2) ? static_cast<int16_t>(-fields) : fields;
    refLabelled = (f & 4) ? 1 : 0;
  }
}

int16_t Curve::ShowColorReference(bool on) {
  // The old signed width tells the caller whether the reference was shown before.
  const int16_t old = refWidth;
  refWidth = SwitchedI16(refWidth, on, 100);
  return old;
}

// A requested target counts only if the curve stores it and draws the matching element: symbols,
// bars, or the lines and areas of a grid in draw mode 3.
bool Curve::CodingActive(int32_t targets) const {
  const int32_t t = targets & CodingTargets();
  if (t == 0)
    return false;
  if (((t & CodeSymbols) && symbol > 0) || ((t & CodeBars) && barsDrawn))
    return true;
  if ((t & (CodeLines | CodeAreas)) && IsGrid())
    return lineMode3D == 3;
  return false;
}

bool Curve::IsColorCoded() const {
  // A hidden colour reference ends the test at once, whatever targets are set.
  if (refWidth < 1)
    return false;
  // Equal end colours without hue turns leave a single colour, so there is nothing to code.
  if (scaleLow == scaleHigh && hueTurns == 0)
    return false;
  const int16_t t = CodingTargets();
  if (colorSource != 1 && colorSource < 7 &&
      (((t & CodeSymbols) && symbol > 0) || ((t & CodeBars) && barsDrawn) ||
       ((t & (CodeLines | CodeAreas)) && IsGrid() && lineMode3D == 3)))
    return true;
  // Contour settings can make a grid colour coded even when the source or targets above rule it
  // out.
  return contour && (contour->planes & 0x421) && contour->colorMode == 1 && IsGrid();
}

void Curve::SetDataLabels(const DataLabelSettings &record) {
  if (!dataLabels)
    dataLabels = std::make_unique<DataLabelSettings>();
  *dataLabels = record;
}

void Curve::EnableDataLabels(bool on) {
  // The settings are created even for switching off; DropDefaultDataLabels can remove them again
  // if they equal the defaults.
  if (!dataLabels)
    dataLabels = std::make_unique<DataLabelSettings>();
  dataLabels->Show(on);
}

void Curve::DropDefaultDataLabels() {
  if (!dataLabels)
    return;
  // Compares the written form instead of the objects. Both buffers start uninitialised, so Write
  // has to fill all kSize bytes for equal settings to match.
  unsigned char a[DataLabelSettings::kSize], b[DataLabelSettings::kSize];
  dataLabels->Write(a);
  DefaultDataLabels().Write(b);
  if (std::memcmp(a, b, sizeof a) == 0)
    dataLabels.reset();
}

void Curve::SetContourSettings(const ContourSettings &record) {
  if (!contour)
    contour = std::make_unique<ContourSettings>();
  *contour = record;
}

bool Curve::GetContourSettings(ContourSettings &out) const {
  if (!contour)
    return false;
  out = *contour;
  return true;
}

bool Curve::SetContourDefaults(uint32_t options) {
  if (!IsGrid())
    return false;
  // Starts from the defaults, so earlier contour settings are replaced, not merged. Options 1 + 4
  // give planes 0x20, 1 + 4 + 8 give 0x2420, and 1 + 2 keeps the default planes. Without bit 1,
  // bits 4 and 8 have no effect.
  ContourSettings c = DefaultContourSettings();
  if (options & 1) {
    SetDrawMode(3, true);
    if (!(options & 2))
      c.planes = 0;
    if (options & 4)
      c.planes |= 0x20;
    if (options & 8)
      c.planes |= 0x2400;
  } else {
    SetDrawMode(0, false);
    c.planes = 0x2C00;
    if (!(options & 2))
      c.boundary = kNoOwnColour;
  }
  SetContourSettings(c);
  return true;
}

// ---- style transfer and template variation -------------------------------------------

bool Curve::CopyStyle(const Curve *other) {
  if (!other)
    return false;
  groupMask = other->groupMask;
  // Most attributes pass through a layout and the ordinary setters; the rest are copied directly.
  // The curve's data and kind stay its own.
  CurveLayout layout;
  layout.TakeFromCurve(*other);
  SetColorRecord(layout.colors);
  SetLineStyle(layout.line);
  SetSymbol(layout.symbol, layout.symbolSize);
  SetDrawMode(layout.lineMode3D, layout.opaque != 0);
  SetBars(layout.bars);
  SetColorReference(layout.colorRef);
  steepestSlope = other->steepestSlope;
  polyMode = 0;
  if (other->dataLabels)
    SetDataLabels(*other->dataLabels);
  else
    dataLabels.reset();
  // Channel arrays are not shared with the other curve. Optional settings that it lacks are
  // removed here too, so no old style remains.
  CopyChannels(*other, false);
  if (other->contour)
    SetContourSettings(*other->contour);
  else
    contour.reset();
  return true;
}

void Curve::ApplyLayout(const CurveLayout &layout) {
  CurveColorRecord colors = layout.colors;
  // A marker other than -1 replaces the colour index by 2. Unlike CopyStyle, this leaves channels,
  // labels and contour settings alone.
  colors.colorIndex = layout.colors.marker == -1 ? layout.colors.colorIndex : int16_t{2};
  SetColorRecord(colors);
  SetLineStyle(layout.line);
  SetSymbol(layout.symbol, layout.symbolSize);
  SetDrawMode(layout.lineMode3D, layout.opaque != 0);
  SetBars(layout.bars);
  SetColorReference(layout.colorRef);
  steepestSlope = layout.steepestSlope;
}

// True reports a wrap, which lets a caller advance another property at that point, as with the
// other Next methods.
bool Curve::NextColor(int16_t wrapTo) {
  if (color < 16) {
    ++color;
    return false;
  }
  color = wrapTo;
  return true;
}

bool Curve::NextSymbol(bool intoCharacters) {
  if (symbol <= 0)
    return false;
  // Steps over the types that SetSymbol folds away: 1 and 2 go to 4, and 10 to 12 go to 14. After
  // 24 the series either moves on to 33 or wraps to 4, and only that wrap returns true.
  switch (symbol) {
  case 1:
  case 2:
  case 255:
    symbol = 4;
    return false;
  case 10:
  case 11:
  case 12:
    symbol = 14;
    return false;
  case 24:
    symbol = intoCharacters ? int16_t{33} : int16_t{4};
    return !intoCharacters;
  default:
    ++symbol;
    return false;
  }
}

namespace {
// One step of the last two digits of a pattern code; false when a code ending in 00 has no
// successor (the digit sum would divide by zero).
bool StepDigits(int code, int &digits, bool &overflow) {
  const int t = code / 10 % 10, u = code % 10;
  if (t + u == 0)
    return false;
  // From 29 the codes run 38, 47, 56, 65, 74, 83, 92, with a digit sum of 11: 29 gives q = 22 / 11
  // = 2 and so 38. At 92 q is 9, which overflows back to 29. Other codes join this series, for
  // example 11 with q = 5 goes to 65.
  const int q = 11 * t / (t + u);
  overflow = q >= 9;
  digits = overflow ? 29 : 9 * q + 20;
  return true;
}

// The step of a whole code: the hundreds part carries on an overflow of the last two digits.
bool StepPattern(int code, int &result, bool &overflow) {
  int digits = 0;
  if (!StepDigits(code, digits, overflow))
    return false;
  const int h = code / 100;
  if (!overflow) {
    result = h * 100 + digits;
    return true;
  }
  if (h == 0) {
    result = digits;
    return true;
  }
  // The upper pair advances once the lower one wraps: 2992 becomes 3829. 9292 wraps both pairs to
  // 2929, and only then does overflow stay true.
  int hDigits = 0;
  bool hOverflow = false;
  if (!StepDigits(h % 100, hDigits, hOverflow))
    return false;
  overflow = hOverflow;
  result = hDigits * 100 + digits;
  return true;
}
} // namespace

bool Curve::NextPattern() {
  // A hidden line, with density of 0 or less, is not stepped.
  if (density <= 0 || pattern <= 0)
    return false;
  int result = 0;
  bool overflow = false;
  if (!StepPattern(pattern, result, overflow))
    return false; // a code ending in 00 stays as it is
  pattern = static_cast<int16_t>(result);
  return overflow;
}

bool Curve::NextPatternDensity() {
  if (density < 1 || pattern < 1)
    return false;
  // Integer growth by half: 5, 7, 10, 15, 22, 33, 49; the next value, 73, exceeds 60 and wraps to
  // 5.
  const auto grown = static_cast<int32_t>(density * 3 / 2);
  if (grown > 60) {
    density = 5;
    return true;
  }
  density = static_cast<int16_t>(grown);
  return false;
}

bool Curve::NextLineWidth() {
  if (pattern <= 0)
    return false;
  // 250 grows to 300, exceeds 275 and wraps to 100. A width far above the limit comes down
  // gradually, 1000 to 850, reporting a wrap at each such step.
  int w = lineWidth + 50;
  const bool wrapped = w > 275;
  if (wrapped)
    w -= 200;
  lineWidth = static_cast<uint16_t>(w);
  return wrapped;
}
