// Diagram construction, layout settings, its curve list, legend, moving content between
// diagrams and the undo snapshot.

#include "diagram/diagram.h"

#include "base/array/dset_views.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {
constexpr char kDimensionsDiffer[] = "Die Plotdimensionen stimmen nicht überein!";
constexpr Lamp kDefaultLamps[3] = {{-45, 40, 0xFFFFFF}, {-45, 40, 0x0000FF}, {-225, 40, 0xFF0000}};
} // namespace

// ---- construction -------------------------------------------------------------------

void Diagram::InitMemory() {
  curves = nullptr;
  curveCount = 0;
  curveTemplate = nullptr;
  undoSnapshot = nullptr;
  layoutDirty = true;
  window = nullptr;
  environment = nullptr;
  error.Clear();
}

void Diagram::InitDefaults(int diagramType) {
  type = static_cast<int16_t>(diagramType);
  x = diagramType == Diag3D ? 0.13 : 0.15;
  y = diagramType == Diag3D ? 0.11 : 0.15;
  width = height = diagramType == Diag2D ? 0.75 : 0.6;
  depth = diagramType == DiagTopView ? 0.35 : 0.3;
  angle = 40;
  tickSize = 100 * 0.008;
  ResetLamps();
}

Diagram::Diagram(int diagramType) {
  InitMemory();
  InitDefaults(diagramType);
}

Diagram::Diagram() { InitMemory(); }

Diagram::Diagram(const Diagram &other, bool withData) {
  InitMemory();
  CopyLayout(other);
  CopyCurves(other, withData);
}

Diagram::~Diagram() { Clear(); }

// Only the stored settings travel through the block, so the copy starts with no window, snapshot
// or curves. Axes and the curve template are then duplicated one by one, and curves are left to
// CopyCurves. Copying onto itself must stop first, because Clear would empty the source.
void Diagram::CopyLayout(const Diagram &other) {
  if (&other == this)
    return;
  Clear();
  unsigned char block[kBlockSize];
  other.WriteBlock(block);
  ReadBlock(block);
  // Has to come before the template is copied below, since it deletes curves and template alike.
  // The axis groups are not touched by it.
  ResetRuntime();
  for (int g = 0; g < other.groups.count; ++g) {
    const AxisGroup *from = other.groups.GetGroup(g);
    for (int k = 0; k < 3; ++k)
      if (const Axis *a = from->Get(k))
        PutAxis(k, g, new Axis(*a));
  }
  if (other.curveTemplate)
    SetCurveTemplate(Curve::CopyBlock(*other.curveTemplate).release());
}

// Frees the template together with the list; DeleteCurve(-1) empties the list but keeps the
// template. The head is moved on before each delete, so next is never read from a freed curve.
void Diagram::DeleteAllCurves() {
  while (curves) {
    Curve *c = curves;
    curves = c->next;
    delete c;
  }
  curveCount = 0;
  delete curveTemplate;
  curveTemplate = nullptr;
}

void Diagram::Clear() {
  DiscardUndoSnapshot();
  // DiscardUndoSnapshot leaves the UndoDisabled marker in place, so this line also lifts a
  // disabled undo.
  undoSnapshot = nullptr;
  groups.Clear();
  DeleteAllCurves();
  environment = nullptr;
  emHeight = 0;
  layoutDirty = true;
  extent.Clear();
}

// Drops what must not outlive a change of the stored block. Unlike Clear it keeps the axis groups
// and also lets go of the window and the page angle.
void Diagram::ResetRuntime() {
  DiscardUndoSnapshot();
  undoSnapshot = nullptr;
  DeleteAllCurves();
  environment = nullptr;
  window = nullptr;
  layoutDirty = true;
  extent.Clear();
  pageAngle = 0;
}

// ---- layout -------------------------------------------------------------------------------

void Diagram::SetPosition(double px, double py) {
  x = px;
  y = py;
  layoutDirty = true;
}

void Diagram::MovePosition(double dx, double dy) { SetPosition(x + dx, y + dy); }

// A value of zero or less leaves that dimension as it is, so a caller can change one of the three
// alone.
void Diagram::SetSize(double w, double h, double d) {
  if (w > 0)
    width = w;
  if (h > 0)
    height = h;
  if (d > 0)
    depth = d;
  layoutDirty = true;
}

void Diagram::ScaleSize(double fx, double fy, double fz) {
  width *= fx;
  height *= fy;
  depth *= fz;
  layoutDirty = true;
}

// Returns the absolute cosine of the angle asked for, not of the one stored. For 90 degrees the
// cosine comes out near 6e-17, below the limit, so 90.000000001 is stored while the tiny cosine
// goes back to the caller.
double Diagram::SetAngle(double degrees) {
  const double c = std::fabs(std::cos(degrees * M_PI / 180));
  // A space axis straight up the page has no slant to project along.
  angle = c < 1e-11 ? degrees + 1e-9 : degrees;
  layoutDirty = true;
  return c;
}

void Diagram::SetType(int newType, bool adjust) {
  if (newType == type || newType < Diag2D || newType > DiagTopView)
    return;
  // Kept because ChangeType runs before the size is adjusted, and the test below needs the
  // previous type.
  const int old = type;
  ChangeType(newType);
  if (adjust && ((old == Diag3D) != (newType == Diag3D))) {
    // The two factors are reciprocal, so going to Diag3D and back restores the size: 0.75 x 0.8 =
    // 0.6 and 0.6 x 1.25 = 0.75. Depth is not scaled.
    const double f = old == Diag3D ? 1.25 : 0.8;
    width *= f;
    height *= f;
  }
  layoutDirty = true;
}

void Diagram::SetTextFactors(double font, double size, double shift) {
  if (font > 0)
    fontFactor = font;
  if (size > 0)
    supSize = size;
  if (shift > 0)
    supShift = shift;
  layoutDirty = true;
}

void Diagram::SetAreaColors(int32_t background, int32_t dataArea) {
  backgroundColour = background;
  dataAreaColour = dataArea;
}

// The value -1 switches free texts to the colour of their curve and leaves freeTextColour as it
// was; other values become the fixed colour. True means the curve colour is in use.
bool Diagram::SetFreeTextColor(int32_t colour) {
  if (colour == -1) {
    freeTextInCurveColour = 1;
    return true;
  }
  freeTextColour = colour;
  freeTextInCurveColour = 0;
  return false;
}

void Diagram::ResetLamps() {
  for (int k = 0; k < 3; ++k)
    lamps[k] = kDefaultLamps[k];
  ignoreFaceOrientation = 0;
}

// -5 stands for no colour of its own: the data area's colour is taken, or the background's when
// that is -5 too. The result can still be -5 if neither is set, so callers have to expect it.
int32_t Diagram::ResolveColor(int32_t colour) const {
  if (colour != -5)
    return colour;
  return dataAreaColour != -5 ? dataAreaColour : backgroundColour;
}

// ---- curves ---------------------------------------------------------------------------

Curve *Diagram::GetCurve(int32_t i) const {
  if (i < 0 || i >= curveCount)
    return nullptr;
  Curve *c = curves;
  for (; c && i > 0; --i)
    c = c->next;
  return c;
}

// Besides finding the curve it requires valid data, and either failure is written to the error
// record with the index asked for. GetCurve reports nothing.
Curve *Diagram::CheckedCurve(int32_t i) {
  Curve *c = GetCurve(i);
  if (!c) {
    error.Set(DrawErrCodeCurveAccess, DrawErrFailure, CtxCurveAccess, i, "Kurve nicht vorhanden");
    return nullptr;
  }
  if (!c->IsValid()) {
    error.Set(DrawErrCodeCurveAccess, DrawErrFailure, CtxCurveAccess, i,
              "Kurvendaten nicht gültig");
    return nullptr;
  }
  return c;
}

int32_t Diagram::CurveIndex(const Curve *curve) const {
  int32_t i = 0;
  for (const Curve *c = curves; c; c = c->next, ++i)
    if (c == curve)
      return i;
  return -1;
}

Curve *Diagram::FindCurveByEditor(const void *dialog) const {
  // A null dialog must match nothing; without the test it would find the first curve that has no
  // editor.
  for (Curve *c = curves; c; c = c->next)
    if (dialog && c->editor == dialog)
      return c;
  return nullptr;
}

void Diagram::AppendCurve(Curve *curve) { InsertCurveAt(curve, -1); }

// The diagram takes ownership. An index that is negative or beyond the end appends, and curveCount
// itself is a legal position. The curve's next pointer is overwritten, so curves go in singly, not
// as a chain.
void Diagram::InsertCurveAt(Curve *curve, int32_t i) {
  if (!curve)
    return;
  if (i < 0 || i > curveCount)
    i = curveCount;
  // Walking the address of the link rather than the curve lets the head and the middle of the list
  // be handled by the same two assignments.
  Curve **link = &curves;
  for (int32_t k = 0; k < i && *link; ++k)
    link = &(*link)->next;
  curve->next = *link;
  *link = curve;
  ++curveCount;
}

// Unlinks the curve without deleting it: ownership passes to the caller, and next is cleared so
// that it no longer leads into this list.
Curve *Diagram::RemoveCurve(int32_t i) {
  if (i < 0 || i >= curveCount)
    return nullptr;
  Curve **link = &curves;
  for (int32_t k = 0; k < i; ++k)
    link = &(*link)->next;
  Curve *c = *link;
  *link = c->next;
  c->next = nullptr;
  --curveCount;
  return c;
}

// A negative index deletes all curves, from the last to the first, while the template stays. An
// index past the end does nothing, as RemoveCurve then returns null.
void Diagram::DeleteCurve(int32_t i) {
  if (i >= 0) {
    delete RemoveCurve(i);
    return;
  }
  while (curveCount > 0)
    delete RemoveCurve(curveCount - 1);
}

// Takes ownership in every case: an invalid curve is deleted and null returned, so the caller must
// go on with the result and not with the pointer passed in. The absolute value of mask gives the
// axis groups; its sign decides whether they survive the template.
Curve *Diagram::InsertCurve(Curve *curve, int32_t mask, bool useTemplate) {
  if (!curve)
    return nullptr;
  const auto groupBits = static_cast<int16_t>(std::abs(mask));
  curve->groupMask = groupBits;
  if (!curve->IsValid()) {
    delete curve;
    return nullptr;
  }
  // Runs before the curve is appended, so without a template the style comes from the curve that
  // was first until now. Copying a style may replace groupMask; a positive mask puts the requested
  // groups back, a negative one accepts what the style brought.
  if (useTemplate && ApplyCurveTemplate(curve, 0) && mask > 0)
    curve->groupMask = groupBits;
  AppendCurve(curve);
  return curve;
}

Curve *Diagram::AddCurveFromDataSet(d2DSet &set, int32_t setIndex, int32_t mask, bool reference,
                                    bool useTemplate) {
  auto curve = std::make_unique<Curve>(type);
  try {
    const Arry *z = set.HasZ() ? &set.Z : nullptr;
    curve->AttachArrays(&set.X, &set.Y, z, reference, false);
    if (reference)
      curve->data->dataSetIndex = setIndex;
  } catch (...) {
    return nullptr; // the copies go with the curve
  }
  return InsertCurve(curve.release(), mask, useTemplate);
}

// With own set the arrays are given up by the caller even on failure: if the constructor throws
// they are deleted here, so they must not be used or freed after a null result.
Curve *Diagram::AddCurveFromArrays(Arry *ax, Arry *ay, Arry *az, int32_t mask, bool own,
                                   bool useTemplate) {
  Curve *curve = nullptr;
  try {
    curve = new Curve(type, ax, ay, az, own);
  } catch (...) {
    if (own) {
      delete ax;
      delete ay;
      delete az;
    }
    return nullptr;
  }
  return InsertCurve(curve, mask, useTemplate);
}

Curve *Diagram::AddCurveFromView(d2DSet &view, int32_t mask, bool useTemplate) {
  return InsertCurve(new Curve(type, view), mask, useTemplate);
}

Curve *Diagram::AddCurveCopy(const Curve &curve, bool withData) {
  // The constructor's second argument is the reference flag that DuplicateCurve also passes, so a
  // copy with data shares the arrays of the source instead of duplicating them. Without data only
  // the curve's block is copied.
  Curve *copy = withData ? new Curve(curve, true) : Curve::CopyBlock(curve).release();
  AppendCurve(copy);
  return copy;
}

void Diagram::CopyCurves(const Diagram &other, bool withData) {
  for (const Curve *c = other.curves; c; c = c->next)
    AddCurveCopy(*c, withData);
}

// Takes ownership of curve and frees the previous template; null just removes it. Setting the
// current template again must return early, or it would be deleted and then stored.
void Diagram::SetCurveTemplate(Curve *curve) {
  if (curve == curveTemplate)
    return;
  delete curveTemplate;
  curveTemplate = curve;
  if (!curve)
    return;
  // A template carries style only.
  curve->ReleaseData(false);
  curve->next = nullptr;
  // Channels in array mode draw their values from data, which a template does not keep, so they
  // are cleared; channels in other modes stay part of the style.
  for (int c = 0; c < Curve::kChannels; ++c)
    if (curve->channels[c].mode == ChannelArray)
      curve->ClearChannel(curve->ChannelArraySlot(c));
}

bool Diagram::SetTemplateFromCurve(int32_t i) {
  const Curve *c = GetCurve(i);
  if (!c)
    return false;
  auto copy = Curve::CopyBlock(*c);
  copy->CopyChannels(*c, false);
  SetCurveTemplate(copy.release());
  return true;
}

bool Diagram::ApplyCurveTemplate(Curve *curve, int32_t i) {
  // The template has priority and curve i is only the fallback. When that fallback is the curve
  // itself there is nothing to copy, and false is returned.
  const Curve *from = curveTemplate ? curveTemplate : GetCurve(i);
  if (!curve || from == curve)
    return false;
  return curve->CopyStyle(from);
}

bool Diagram::ApplyTemplate(int32_t i) {
  Curve *c = GetCurve(i);
  if (!c || !curveTemplate)
    return false;
  // Saved around CopyStyle because the style may bring the template's axis groups along.
  const int16_t groups = c->groupMask;
  c->CopyStyle(curveTemplate);
  c->groupMask = groups;
  return true;
}

Curve *Diagram::DuplicateCurve(int32_t i, bool reference) {
  const Curve *c = GetCurve(i);
  if (!c)
    return nullptr;
  auto *copy = new Curve(*c, reference);
  AppendCurve(copy);
  return copy;
}

// ---- legend -----------------------------------------------------------------------------

int Diagram::ShowLegend(int v) {
  const int old = legendShown;
  if (v == 0 || v == 1)
    legendShown = static_cast<uint16_t>(v);
  else if (v == 2)
    legendShown = legendShown ? 0 : 1;
  return old;
}

void Diagram::GetLegend(LegendSettings &out) const {
  out.x = legendX;
  out.y = legendY;
  out.shown = legendShown;
  out.symbolWidth = legendSymbolWidth;
  out.curveColours = legendCurveColours;
  out.frame = legendFrame;
  out.background = legendBackground;
  out.transparent = legendTransparent;
  std::memcpy(out.title, legendTitle, kTextRoom);
  out.flags = legendFlags;
  out.textSize = legendTextSize;
}

void Diagram::SetLegend(const LegendSettings &in) {
  legendX = in.x;
  legendY = in.y;
  legendShown = in.shown;
  legendSymbolWidth = in.symbolWidth;
  legendCurveColours = in.curveColours;
  legendFrame = in.frame;
  legendBackground = in.background;
  legendTransparent = in.transparent;
  std::memcpy(legendTitle, in.title, kTextRoom);
  // The title arrives as a raw 256-byte buffer that may be full, so the last byte is forced to
  // zero and the text keeps at most 255 characters.
  legendTitle[kTextRoom - 1] = 0;
  legendFlags = in.flags;
  legendTextSize = in.textSize;
}

void Diagram::SetLegendPosition(double lx, double ly, uint16_t legendBits) {
  legendX = lx;
  legendY = ly;
  // Replaces only the four bits 0x10 to 0x80 and keeps the low ones, such as the centred title:
  // stored 0x01 with legendBits 0x42 gives 0x41.
  legendFlags = static_cast<uint16_t>((legendFlags & ~0xF0u) | (legendBits & 0xF0u));
}

void Diagram::SetLegendStyle(uint16_t symbolWidth, uint16_t frame, uint16_t textInCurveColour,
                             uint16_t transparent, int32_t background) {
  legendSymbolWidth = symbolWidth;
  legendFrame = frame;
  legendCurveColours = textInCurveColour;
  legendTransparent = transparent;
  legendBackground = background;
}

void Diagram::MoveLegend(double dx, double dy, bool inPage) {
  const bool storedInPage = legendFlags & LegendInPage;
  if (inPage != storedInPage) {
    if (inPage) {
      dx /= width;
      dy /= height;
    } else {
      dx *= width;
      dy *= height;
    }
  }
  legendX += dx;
  legendY += dy;
}

// ---- moving content ---------------------------------------------------------------------

const char *Diagram::MergeInto(Diagram &target, uint32_t what, int32_t curve) {
  if ((type == Diag2D) != (target.type == Diag2D))
    return kDimensionsDiffer;
  if (what & 2) {
    if (curve < 0) {
      while (Curve *c = RemoveCurve(0))
        target.AppendCurve(c);
    } else if (Curve *c = RemoveCurve(curve)) {
      target.AppendCurve(c);
    }
  }
  if (what & 1) {
    // g is not advanced, because removing a group brings the next one to the same place. An empty
    // group is freed by its unique_ptr instead of being handed on.
    for (int32_t g = 0; g < groups.count;) {
      std::unique_ptr<AxisGroup> group = groups.Remove(g);
      if (group->IsEmpty())
        continue;
      target.AppendAxisGroup(group.release());
    }
  }
  layoutDirty = target.layoutDirty = true;
  return nullptr;
}

// Replaces parts of the target, where MergeInto adds to them. Bit 0x80 copies the settings block,
// 1 moves the axis groups, 2 the curves and 4 the template; what is moved is gone from this
// diagram.
void Diagram::TransferParts(Diagram &target, uint32_t partFlags) {
  if (&target == this)
    return;
  if (partFlags & 0x80) {
    unsigned char block[kBlockSize];
    WriteBlock(block);
    target.ReadBlock(block);
  }
  if (partFlags & 1) {
    target.groups.Clear();
    while (groups.count > 0) {
      std::unique_ptr<AxisGroup> group = groups.Remove(0);
      if (!group->IsEmpty())
        target.AppendAxisGroup(group.release());
    }
  }
  if (partFlags & 2) {
    target.DeleteCurve(-1);
    // The whole list changes hands by its head pointer, after the target's own curves were
    // deleted. The source must then be emptied, or both destructors would free the same curves.
    target.curves = curves;
    target.curveCount = curveCount;
    curves = nullptr;
    curveCount = 0;
  }
  if (partFlags & 4) {
    target.SetCurveTemplate(curveTemplate);
    curveTemplate = nullptr;
  }
  target.layoutDirty = true;
}

// ---- undo snapshot -------------------------------------------------------------------

bool Diagram::TakeUndoSnapshot() {
  // A non-null field is either a snapshot not yet used or the UndoDisabled marker; both refuse a
  // new one, so the oldest state is kept until it is detached or discarded.
  if (undoSnapshot)
    return false;
  try {
    undoSnapshot = new Diagram(*this, true);
  } catch (const std::bad_alloc &) {
    undoSnapshot = nullptr;
    return false;
  }
  return true;
}

// The caller becomes owner of the snapshot, and the cleared field allows the next one to be taken.
// The marker is never handed out, as it is no real diagram.
Diagram *Diagram::DetachUndoSnapshot() {
  if (!undoSnapshot || undoSnapshot == UndoDisabled())
    return nullptr;
  Diagram *d = undoSnapshot;
  undoSnapshot = nullptr;
  return d;
}

void Diagram::DiscardUndoSnapshot() {
  // The marker is the address 1 and must not reach delete. It also stays set here, so discarding
  // does not switch undo back on.
  if (undoSnapshot && undoSnapshot != UndoDisabled()) {
    delete undoSnapshot;
    undoSnapshot = nullptr;
  }
}

// Switching on only removes the marker and keeps an existing snapshot; switching off deletes the
// snapshot before the marker takes its place.
void Diagram::EnableUndo(bool on) {
  if (on) {
    if (undoSnapshot == UndoDisabled())
      undoSnapshot = nullptr;
    return;
  }
  DiscardUndoSnapshot();
  undoSnapshot = UndoDisabled();
}

// The highest set bit among 0 to 10 decides: for selected 0x06 bit 2 wins over bit 1 and gives 12
// + 0x100 = 268. Higher bits are ignored, and 0 means none of the eleven was set.
int32_t Diagram::ElementChangeCode(uint32_t selected) {
  static constexpr int32_t kCodes[11] = {14, 14, 12, 9, 9, 6, 2, 13, 13, 5, 8};
  for (int bit = 10; bit >= 0; --bit)
    if (selected & (1u << bit))
      return kCodes[bit] + 0x100;
  return 0;
}
