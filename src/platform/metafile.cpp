/*
 * Turns drawing calls into a list of records and plays such a list back. A drawing or state method
 * packs its arguments into a MetaRecord and passes it to Add, which updates the mirrored state
 * through Track and appends the record. Play unpacks the same numbers by index, so the packing and
 * the unpacking must change together. A second context, measure_, follows the state changes and
 * answers queries about extents, mapping and position. Drawing methods call Add before they touch
 * measure_, because what is recorded depends on the position and rectangle from before the call.
 */
#include "platform/metafile.h"

#include "platform/clipboard.h"

#include <array>
#include <fstream>
#include <optional>

namespace platform {

namespace {

std::vector<int> RectV(const Rect &r) { return {r.left, r.top, r.right, r.bottom}; }
// The caller guarantees at least at + 4 numbers. A StretchDIBits record keeps its source rectangle
// at offset 4, behind the destination.
Rect VRect(const std::vector<int> &v, std::size_t at = 0) {
  return {v[at], v[at + 1], v[at + 2], v[at + 3]};
}

// Appends rather than assigns, so a brush can follow a rectangle in one record. Style, colour,
// hatch and background come first, then the pattern bytes. VBrush reads eight of those, so a
// FillRect record has 4 + 4 + 8 = 16 numbers.
void PushBrush(std::vector<int> &v, const Brush &b) {
  v.insert(v.end(),
           {b.style, static_cast<int>(b.colour), b.hatch, static_cast<int>(b.patternBackground)});
  for (std::uint8_t row : b.pattern)
    v.push_back(row);
}

// Inverse of PushBrush. The brush starts at 0 in a SelectBrush record and at 4 where a rectangle
// is stored first.
Brush VBrush(const std::vector<int> &v, std::size_t at) {
  Brush b;
  b.style = v[at];
  b.colour = static_cast<Colour>(v[at + 1]);
  b.hatch = v[at + 2];
  b.patternBackground = static_cast<Colour>(v[at + 3]);
  for (std::size_t i = 0; i < 8; ++i)
    b.pattern[i] = static_cast<std::uint8_t>(v[at + 4 + i]);
  return b;
}

// Testing i + 1 stops the loop before a lone last number: {1, 2, 3} gives just the point (1, 2),
// and an empty vector gives no points.
std::vector<Point> VPoints(const std::vector<int> &v, std::size_t at = 0) {
  std::vector<Point> pts;
  for (std::size_t i = at; i + 1 < v.size(); i += 2)
    pts.push_back({v[i], v[i + 1]});
  return pts;
}

std::vector<int> PointsV(std::span<const Point> points) {
  std::vector<int> v;
  v.reserve(points.size() * 2);
  for (const Point &p : points) {
    v.push_back(p.x);
    v.push_back(p.y);
  }
  return v;
}

// The state-setting operations, in the order they are replayed.
constexpr MetaOp kStateOps[] = {
    MetaOp::SetMapMode,      MetaOp::SetWindowExt, MetaOp::SetViewportExt, MetaOp::SetWindowOrg,
    MetaOp::SetViewportOrg,  MetaOp::SelectPen,    MetaOp::SelectBrush,    MetaOp::SelectFont,
    MetaOp::SetTextColor,    MetaOp::SetBkColor,   MetaOp::SetBkMode,      MetaOp::SetROP2,
    MetaOp::SetPolyFillMode, MetaOp::SetTextAlign};
// Sizes the slot array in Mirror, so an operation added to the table gets its slot without further
// change.
constexpr std::size_t kStateSlots = std::size(kStateOps);

// The index is both the slot in Mirror and the place in the replay order. Clipping, saving,
// restoring, moving and drawing have no slot, since they do not simply replace an earlier value.
std::optional<std::size_t> StateSlot(MetaOp op) {
  for (std::size_t i = 0; i < kStateSlots; ++i)
    if (kStateOps[i] == op)
      return i;
  return std::nullopt;
}

} // namespace

// The recording's state, kept as records so that it can be replayed in front of a single drawing
// call. Add reads it in stand-alone mode only, but Track maintains it in both modes.
struct MetafileDC::Mirror {
  struct Level {
    // The latest record of an operation; an empty slot means it was not called, so nothing is
    // replayed for it.
    std::array<std::optional<MetaRecord>, kStateSlots> slots;
    // Clip changes build on one another, so they are kept as a list in call order.
    std::vector<MetaRecord> clip;
  };
  Level now;
  // Element n - 1 is the state that SaveDC stored as level n.
  std::vector<Level> saved;
};

void Metafile::Play(DeviceContext &dc) const {
  // The level serves twice: it shifts the absolute levels in recorded RestoreDC calls, and it
  // undoes the playback's state changes at the end.
  const int level = dc.SaveDC();
  for (const MetaRecord &r : records_) {
    const auto &v = r.v;
    switch (r.op) {
    case MetaOp::SelectPen:
      dc.SelectPen({v[0], v[1], static_cast<Colour>(v[2])});
      break;
    case MetaOp::SelectBrush:
      dc.SelectBrush(VBrush(v, 0));
      break;
    case MetaOp::SelectFont: {
      FontDescription f;
      f.face = r.text;
      f.height = v[0];
      f.weight = v[1];
      f.italic = v[2];
      f.underline = v[3];
      f.strikeOut = v[4];
      f.escapement = v[5];
      f.charset = v[6];
      dc.SelectFont(f);
      break;
    }
    case MetaOp::SetTextColor:
      dc.SetTextColor(static_cast<Colour>(v[0]));
      break;
    case MetaOp::SetBkColor:
      dc.SetBkColor(static_cast<Colour>(v[0]));
      break;
    case MetaOp::SetBkMode:
      dc.SetBkMode(v[0]);
      break;
    case MetaOp::SetROP2:
      dc.SetROP2(v[0]);
      break;
    case MetaOp::SetPolyFillMode:
      dc.SetPolyFillMode(v[0]);
      break;
    case MetaOp::SetTextAlign:
      dc.SetTextAlign(static_cast<unsigned>(v[0]));
      break;
    case MetaOp::SetMapMode:
      dc.SetMapMode(v[0]);
      break;
    case MetaOp::SetWindowOrg:
      dc.SetWindowOrg({v[0], v[1]});
      break;
    case MetaOp::SetWindowExt:
      dc.SetWindowExt({v[0], v[1]});
      break;
    case MetaOp::SetViewportOrg:
      dc.SetViewportOrg({v[0], v[1]});
      break;
    case MetaOp::SetViewportExt:
      dc.SetViewportExt({v[0], v[1]});
      break;
    case MetaOp::IntersectClipRect:
      dc.IntersectClipRect(VRect(v));
      break;
    case MetaOp::ExcludeClipRect:
      dc.ExcludeClipRect(VRect(v));
      break;
    // No numbers stand for a null rectangle, which removes the clip. Four zeros would be a real,
    // empty rectangle.
    case MetaOp::SelectClipRect:
      if (v.empty()) {
        dc.SelectClipRect(nullptr);
      } else {
        const Rect c = VRect(v);
        dc.SelectClipRect(&c);
      }
      break;
    case MetaOp::SaveDC:
      dc.SaveDC();
      break;
    // If the SaveDC above gave level 3, a recorded RestoreDC(1) becomes RestoreDC(4). Negative
    // levels count back from the newest save and need no shift.
    case MetaOp::RestoreDC:
      // Levels counted from the recording's start lie above the one saved for the playback.
      dc.RestoreDC(v[0] > 0 ? v[0] + level : v[0]);
      break;
    case MetaOp::MoveTo:
      dc.MoveTo({v[0], v[1]});
      break;
    case MetaOp::LineTo:
      dc.LineTo({v[0], v[1]});
      break;
    case MetaOp::Polyline:
      dc.Polyline(VPoints(v));
      break;
    case MetaOp::Polygon:
      dc.Polygon(VPoints(v));
      break;
    case MetaOp::Rectangle:
      dc.Rectangle(VRect(v));
      break;
    case MetaOp::RoundRect:
      dc.RoundRect(VRect(v), {v[4], v[5]});
      break;
    case MetaOp::Ellipse:
      dc.Ellipse(VRect(v));
      break;
    case MetaOp::Arc:
      dc.Arc(VRect(v), {v[4], v[5]}, {v[6], v[7]});
      break;
    case MetaOp::Pie:
      dc.Pie(VRect(v), {v[4], v[5]}, {v[6], v[7]});
      break;
    case MetaOp::SetPixel:
      dc.SetPixel({v[0], v[1]}, static_cast<Colour>(v[2]));
      break;
    case MetaOp::FillRect:
      dc.FillRect(VRect(v), VBrush(v, 4));
      break;
    case MetaOp::FrameRect:
      dc.FrameRect(VRect(v), VBrush(v, 4));
      break;
    case MetaOp::InvertRect:
      dc.InvertRect(VRect(v));
      break;
    case MetaOp::DrawFocusRect:
      dc.DrawFocusRect(VRect(v));
      break;
    // The rectangle is passed by reference and may be changed, so the call gets a copy and the
    // record can be played again unchanged. DrawText below does the same.
    case MetaOp::DrawEdge: {
      Rect e = VRect(v);
      dc.DrawEdge(e, static_cast<unsigned>(v[4]), static_cast<unsigned>(v[5]));
      break;
    }
    case MetaOp::PatBlt:
      dc.PatBlt(VRect(v), static_cast<std::uint32_t>(v[4]));
      break;
    case MetaOp::TextOut:
      dc.TextOut({v[0], v[1]}, r.text);
      break;
    case MetaOp::DrawText: {
      Rect t = VRect(v);
      dc.DrawText(r.text, t, static_cast<unsigned>(v[4]));
      break;
    }
    // The point and the tab origin take the first three numbers; the tab stops follow, and there
    // may be none.
    case MetaOp::TabbedTextOut: {
      const std::vector<int> tabs(v.begin() + 3, v.end());
      dc.TabbedTextOut({v[0], v[1]}, r.text, tabs, v[2]);
      break;
    }
    // Numbers 0 to 3 are the destination, 4 to 7 the source and 8 the raster operation. A record
    // without a bitmap is skipped.
    case MetaOp::StretchDIBits:
      if (r.bitmap)
        dc.StretchDIBits(VRect(v), VRect(v, 4), r.bitmap->AsDib(),
                         static_cast<std::uint32_t>(v[8]));
      break;
    }
  }
  // This also drops levels that the recording saved and did not restore, since they lie above this
  // one.
  dc.RestoreDC(level);
}

// Binary mode keeps the line ends as ToSvg wrote them. If the file cannot be opened the stream is
// already in a failed state, so the write does nothing and the result is false. The flush brings
// out errors that buffering would otherwise hide until the stream is destroyed.
bool Metafile::SaveSvg(const std::string &path) const {
  std::ofstream out(path, std::ios::binary);
  const std::string svg = ToSvg();
  out.write(svg.data(), static_cast<std::streamsize>(svg.size()));
  return static_cast<bool>(out.flush());
}

// The clipboard is tested before ToSvg runs, so a closed one costs no conversion. SetData gets a
// pointer into svg, which lives until the call has returned.
bool Metafile::SetToClipboard() const {
  Clipboard &clip = Clipboard::Get();
  if (!clip.IsOpen())
    return false;
  const std::string svg = ToSvg();
  return clip.SetData(CF_ENHMETAFILE,
                      {reinterpret_cast<const std::uint8_t *>(svg.data()), svg.size()});
}

MetafileDC::MetafileDC(Size frame) : MetafileDC(frame, false) {}

// The mirror and the measuring context both start fresh and follow the same calls. One pixel is
// enough for measure_, as its picture is never read.
MetafileDC::MetafileDC(Size frame, bool standAloneCalls)
    : standAlone_(standAloneCalls), frame_(frame), mirror_(std::make_unique<Mirror>()),
      measure_(std::make_unique<MemoryDC>(Size{1, 1})) {}

// Defined here because deleting mirror_ needs the complete Mirror type, which the header only
// declares.
MetafileDC::~MetafileDC() = default;

// Copies the record list, so later recording does not alter the result. Bitmaps are shared between
// the copies, not duplicated.
Metafile MetafileDC::GetMetafile() const { return {frame_, records_}; }

// A moved-from vector has no specified content, so clear() makes sure that records_ is empty
// afterwards.
Metafile MetafileDC::Close() {
  Metafile m(frame_, std::move(records_));
  records_.clear();
  return m;
}

// An empty hook for derived contexts; Add calls it in stand-alone mode only.
void MetafileDC::Recorded(const Metafile &) {}

// Drawing calls and MoveTo end in the default case and leave the mirror alone. The current
// position is not mirrored; Add asks measure_ for it.
void MetafileDC::Track(const MetaRecord &r) {
  Mirror &m = *mirror_;
  if (auto slot = StateSlot(r.op)) {
    m.now.slots[*slot] = r;
    return;
  }
  switch (r.op) {
  case MetaOp::IntersectClipRect:
  case MetaOp::ExcludeClipRect:
    m.now.clip.push_back(r);
    break;
  case MetaOp::SelectClipRect:
    // Selecting a clip replaces whatever was there, so the earlier clip records are dropped.
    m.now.clip.assign(1, r);
    break;
  case MetaOp::SaveDC:
    m.saved.push_back(m.now);
    break;
  // A negative level is first made absolute. With two saved levels, -1 becomes 2 + 1 - 1 = 2,
  // which takes saved[1] and leaves one level; level 1 takes saved[0] and leaves none. Level 0 and
  // levels beyond the stack change nothing.
  case MetaOp::RestoreDC: {
    int level = r.v[0];
    if (level < 0)
      level = static_cast<int>(m.saved.size()) + 1 + level;
    if (level >= 1 && level <= static_cast<int>(m.saved.size())) {
      // Copied out before the resize, which destroys this level.
      m.now = m.saved[static_cast<std::size_t>(level - 1)];
      m.saved.resize(static_cast<std::size_t>(level - 1));
    }
    break;
  }
  default:
    break;
  }
}

// State changes and MoveTo pass drawing as false, so they are recorded without a call to Recorded.
void MetafileDC::Add(MetaRecord r, bool drawing) {
  Track(r);
  if (drawing && standAlone_) {
    std::vector<MetaRecord> call;
    // The setup goes in table order, then clipping, then the position, so the mapping is in force
    // before MoveTo's coordinates are used.
    for (const auto &slot : mirror_->now.slots)
      if (slot)
        call.push_back(*slot);
    call.insert(call.end(), mirror_->now.clip.begin(), mirror_->now.clip.end());
    // measure_ has not seen this call yet. For a line from (0, 0) to (5, 5) it still answers (0,
    // 0), where the line starts.
    const Point pos = measure_->GetCurrentPosition();
    call.push_back({MetaOp::MoveTo, {pos.x, pos.y}, {}, {}});
    // Copied here because the next line moves r into the full recording.
    call.push_back(r);
    records_.push_back(std::move(r));
    // Runs last, so an override that calls GetMetafile finds this call already included.
    Recorded(Metafile(frame_, std::move(call)));
    return;
  }
  records_.push_back(std::move(r));
}

// The setters share this pattern: record the change, make it on measure_ too so that later
// measurements match, and return what measure_ reports.
Pen MetafileDC::SelectPen(const Pen &pen) {
  Add({MetaOp::SelectPen, {pen.style, pen.width, static_cast<int>(pen.colour)}, {}, {}}, false);
  return measure_->SelectPen(pen);
}

Brush MetafileDC::SelectBrush(const Brush &brush) {
  MetaRecord r{MetaOp::SelectBrush, {}, {}, {}};
  PushBrush(r.v, brush);
  Add(std::move(r), false);
  return measure_->SelectBrush(brush);
}

FontDescription MetafileDC::SelectFont(const FontDescription &f) {
  Add({MetaOp::SelectFont,
       {f.height, f.weight, f.italic, f.underline, f.strikeOut, f.escapement, f.charset},
       f.face,
       {}},
      false);
  return measure_->SelectFont(f);
}

Colour MetafileDC::SetTextColor(Colour c) {
  Add({MetaOp::SetTextColor, {static_cast<int>(c)}, {}, {}}, false);
  return measure_->SetTextColor(c);
}
Colour MetafileDC::SetBkColor(Colour c) {
  Add({MetaOp::SetBkColor, {static_cast<int>(c)}, {}, {}}, false);
  return measure_->SetBkColor(c);
}
int MetafileDC::SetBkMode(int mode) {
  Add({MetaOp::SetBkMode, {mode}, {}, {}}, false);
  return measure_->SetBkMode(mode);
}
int MetafileDC::SetROP2(int mode) {
  Add({MetaOp::SetROP2, {mode}, {}, {}}, false);
  return measure_->SetROP2(mode);
}
int MetafileDC::SetPolyFillMode(int mode) {
  Add({MetaOp::SetPolyFillMode, {mode}, {}, {}}, false);
  return measure_->SetPolyFillMode(mode);
}
unsigned MetafileDC::SetTextAlign(unsigned align) {
  Add({MetaOp::SetTextAlign, {static_cast<int>(align)}, {}, {}}, false);
  return measure_->SetTextAlign(align);
}
int MetafileDC::SetMapMode(int mode) {
  const int old = measure_->SetMapMode(mode);
  Add({MetaOp::SetMapMode, {mode}, {}, {}}, false);
  return old;
}
Point MetafileDC::SetWindowOrg(Point o) {
  Add({MetaOp::SetWindowOrg, {o.x, o.y}, {}, {}}, false);
  return measure_->SetWindowOrg(o);
}
Size MetafileDC::SetWindowExt(Size e) {
  Add({MetaOp::SetWindowExt, {e.cx, e.cy}, {}, {}}, false);
  return measure_->SetWindowExt(e);
}
Point MetafileDC::SetViewportOrg(Point o) {
  Add({MetaOp::SetViewportOrg, {o.x, o.y}, {}, {}}, false);
  return measure_->SetViewportOrg(o);
}
Size MetafileDC::SetViewportExt(Size e) {
  Add({MetaOp::SetViewportExt, {e.cx, e.cy}, {}, {}}, false);
  return measure_->SetViewportExt(e);
}
// measure_ has received the same mapping calls as the recording, so its conversion applies here.
Point MetafileDC::LPtoDP(Point p) { return measure_->LPtoDP(p); }
Point MetafileDC::DPtoLP(Point p) { return measure_->DPtoLP(p); }

void MetafileDC::IntersectClipRect(const Rect &rect) {
  Add({MetaOp::IntersectClipRect, RectV(rect), {}, {}}, false);
  measure_->IntersectClipRect(rect);
}
void MetafileDC::ExcludeClipRect(const Rect &rect) {
  Add({MetaOp::ExcludeClipRect, RectV(rect), {}, {}}, false);
  measure_->ExcludeClipRect(rect);
}
// Null is stored as an empty list, which Play turns back into null.
void MetafileDC::SelectClipRect(const Rect *rect) {
  Add({MetaOp::SelectClipRect, rect ? RectV(*rect) : std::vector<int>{}, {}, {}}, false);
  measure_->SelectClipRect(rect);
}
// measure_ hears only of saves made on this context, so the level counts from the start of the
// recording. Play relies on that when it adds its own level.
int MetafileDC::SaveDC() {
  Add({MetaOp::SaveDC, {}, {}, {}}, false);
  return measure_->SaveDC();
}
bool MetafileDC::RestoreDC(int level) {
  Add({MetaOp::RestoreDC, {level}, {}, {}}, false);
  return measure_->RestoreDC(level);
}

void MetafileDC::MoveTo(Point p) {
  Add({MetaOp::MoveTo, {p.x, p.y}, {}, {}}, false);
  measure_->MoveTo(p);
}
// measure_ only needs the new position, so it moves there without drawing.
void MetafileDC::LineTo(Point p) {
  Add({MetaOp::LineTo, {p.x, p.y}, {}, {}}, true);
  measure_->MoveTo(p);
}
Point MetafileDC::GetCurrentPosition() { return measure_->GetCurrentPosition(); }
void MetafileDC::Polyline(std::span<const Point> points) {
  Add({MetaOp::Polyline, PointsV(points), {}, {}}, true);
}
void MetafileDC::Polygon(std::span<const Point> points) {
  Add({MetaOp::Polygon, PointsV(points), {}, {}}, true);
}
void MetafileDC::Rectangle(const Rect &rect) {
  Add({MetaOp::Rectangle, RectV(rect), {}, {}}, true);
}
void MetafileDC::RoundRect(const Rect &rect, Size corner) {
  auto v = RectV(rect);
  v.insert(v.end(), {corner.cx, corner.cy});
  Add({MetaOp::RoundRect, std::move(v), {}, {}}, true);
}
void MetafileDC::Ellipse(const Rect &rect) { Add({MetaOp::Ellipse, RectV(rect), {}, {}}, true); }
void MetafileDC::Arc(const Rect &rect, Point start, Point end) {
  auto v = RectV(rect);
  v.insert(v.end(), {start.x, start.y, end.x, end.y});
  Add({MetaOp::Arc, std::move(v), {}, {}}, true);
}
void MetafileDC::Pie(const Rect &rect, Point start, Point end) {
  auto v = RectV(rect);
  v.insert(v.end(), {start.x, start.y, end.x, end.y});
  Add({MetaOp::Pie, std::move(v), {}, {}}, true);
}
void MetafileDC::SetPixel(Point p, Colour colour) {
  Add({MetaOp::SetPixel, {p.x, p.y, static_cast<int>(colour)}, {}, {}}, true);
}
// The brush travels inside the record, so the selected brush stays as it is.
void MetafileDC::FillRect(const Rect &rect, const Brush &brush) {
  auto v = RectV(rect);
  PushBrush(v, brush);
  Add({MetaOp::FillRect, std::move(v), {}, {}}, true);
}
void MetafileDC::FrameRect(const Rect &rect, const Brush &brush) {
  auto v = RectV(rect);
  PushBrush(v, brush);
  Add({MetaOp::FrameRect, std::move(v), {}, {}}, true);
}
void MetafileDC::InvertRect(const Rect &rect) {
  Add({MetaOp::InvertRect, RectV(rect), {}, {}}, true);
}
void MetafileDC::DrawFocusRect(const Rect &rect) {
  Add({MetaOp::DrawFocusRect, RectV(rect), {}, {}}, true);
}
// The rectangle is packed before measure_ gets it by reference, so the record keeps the values
// passed in while the caller sees any adjustment.
bool MetafileDC::DrawEdge(Rect &rect, unsigned edge, unsigned flags) {
  auto v = RectV(rect);
  v.insert(v.end(), {static_cast<int>(edge), static_cast<int>(flags)});
  Add({MetaOp::DrawEdge, std::move(v), {}, {}}, true);
  return measure_->DrawEdge(rect, edge, flags);
}
void MetafileDC::PatBlt(const Rect &rect, std::uint32_t rop) {
  auto v = RectV(rect);
  v.push_back(static_cast<int>(rop));
  Add({MetaOp::PatBlt, std::move(v), {}, {}}, true);
}
void MetafileDC::TextOut(Point p, std::string_view text) {
  Add({MetaOp::TextOut, {p.x, p.y}, std::string(text), {}}, true);
  measure_->TextOut(p, text); // moves the current position as the text does
}
// With DT_CALCRECT the call only measures, so nothing is recorded and just the caller's rectangle
// is updated.
int MetafileDC::DrawText(std::string_view text, Rect &rect, unsigned format) {
  if (!(format & DT_CALCRECT)) {
    auto v = RectV(rect);
    v.push_back(static_cast<int>(format));
    Add({MetaOp::DrawText, std::move(v), std::string(text), {}}, true);
  }
  return measure_->DrawText(text, rect, format);
}
// The variable number of stops goes last, so Play can take the rest of the list. The returned size
// is measured without the origin.
Size MetafileDC::TabbedTextOut(Point p, std::string_view text, std::span<const int> tabStops,
                               int tabOrigin) {
  std::vector<int> v{p.x, p.y, tabOrigin};
  v.insert(v.end(), tabStops.begin(), tabStops.end());
  Add({MetaOp::TabbedTextOut, std::move(v), std::string(text), {}}, true);
  return measure_->GetTabbedTextExtent(text, tabStops);
}
Size MetafileDC::GetTabbedTextExtent(std::string_view text, std::span<const int> tabStops) {
  return measure_->GetTabbedTextExtent(text, tabStops);
}
Size MetafileDC::GetTextExtent(std::string_view text) { return measure_->GetTextExtent(text); }
TextMetrics MetafileDC::GetTextMetrics() { return measure_->GetTextMetrics(); }

// The pixels are copied, so the caller may change or free its bitmap afterwards. If the copy has
// no width, nothing is recorded.
void MetafileDC::StretchDIBits(const Rect &dst, const Rect &src, const Dib &bitmap,
                               std::uint32_t rop) {
  auto copy = std::make_shared<const DibSection>(CopyDib(bitmap));
  if (copy->Width() == 0)
    return;
  auto v = RectV(dst);
  const auto s = RectV(src);
  v.insert(v.end(), s.begin(), s.end());
  v.push_back(static_cast<int>(rop));
  Add({MetaOp::StretchDIBits, std::move(v), {}, std::move(copy)}, true);
}

int MetafileDC::GetDeviceCaps(int index) {
  switch (index) {
  case TECHNOLOGY:
    return DT_METAFILE;
  case HORZRES:
    return frame_.cx;
  case VERTRES:
    return frame_.cy;
  // At 96 dots per inch and 25.4 mm per inch, pixels times 254 / 960 gives millimetres. MulDiv
  // rounds to nearest: 1000 pixels are 264.58 mm, reported as 265.
  case HORZSIZE:
    return MulDiv(frame_.cx, 254, 960);
  case VERTSIZE:
    return MulDiv(frame_.cy, 254, 960);
  default:
    return measure_->GetDeviceCaps(index);
  }
}

} // namespace platform
