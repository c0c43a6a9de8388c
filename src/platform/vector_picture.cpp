/*
 * Turns a short text of drawing commands into a square of ARGB pixels. RenderVectorPicture sets up
 * a painter scaled from the 24-unit grid to the wanted size, and Draw runs through the text once,
 * with a Reader as its cursor, collecting shapes in a path and painting it at each ';' and at the
 * end. Any malformed token stops the run, and the half-drawn image is thrown away.
 */
#include "platform/vector_picture.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cctype>
#include <charconv>
#include <optional>

namespace platform {

namespace {

constexpr double kGrid = 24.0;

class Reader {
public:
  explicit Reader(std::string_view text) : text_(text) {}

  void SkipGaps() {
    while (pos_ < text_.size() &&
           (std::isspace(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == ','))
      ++pos_;
  }
  bool AtEnd() {
    SkipGaps();
    return pos_ >= text_.size();
  }
  // Needs a character to be left: call it only after AtEnd() has answered false.
  char Next() { return text_[pos_++]; }

  // Skips gaps first and moves on only on success. A number ends where it can't go on, so "10-5"
  // reads as 10 and then -5, but "4E12" is one number with an exponent: an ellipse command after a
  // number needs a gap around it.
  std::optional<double> Number() {
    SkipGaps();
    double v = 0;
    const char *first = text_.data() + pos_;
    const auto [end, ec] = std::from_chars(first, text_.data() + text_.size(), v);
    if (ec != std::errc() || end == first)
      return std::nullopt;
    pos_ += static_cast<std::size_t>(end - first);
    return v;
  }

  // f<RRGGBB> or f-: nullopt for malformed, an invalid colour for "none".
  std::optional<QColor> Colour() {
    // No gap is skipped here, so the colour must follow its letter directly.
    if (pos_ < text_.size() && text_[pos_] == '-') {
      ++pos_;
      return QColor();
    }
    if (pos_ + 6 > text_.size())
      return std::nullopt;
    unsigned rgb = 0;
    const char *first = text_.data() + pos_;
    const auto [end, ec] = std::from_chars(first, first + 6, rgb, 16);
    // All six characters must be hex digits. FF8000 gives rgb 0xFF8000, and the alpha added below
    // makes it the opaque 0xFFFF8000.
    if (ec != std::errc() || end != first + 6)
      return std::nullopt;
    pos_ += 6;
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb));
  }

private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Reads count numbers into v; false when one is missing.
bool Numbers(Reader &r, double *v, int count) {
  for (int i = 0; i < count; ++i) {
    const std::optional<double> n = r.Number();
    if (!n)
      return false;
    v[i] = *n;
  }
  return true;
}

bool Draw(std::string_view text, QPainter &p) {
  Reader r(text);
  QColor fill, stroke(Qt::black);
  double width = 1;
  QPainterPath path;
  // The style counts at the moment of painting, not when the shape was begun: a colour set between
  // a shape's commands and its ';' applies to that whole shape. The path starts afresh afterwards,
  // the style stays.
  const auto paint = [&] {
    if (path.isEmpty())
      return;
    p.setPen(stroke.isValid() ? QPen(stroke, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                              : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawPath(path);
    path = QPainterPath();
  };
  while (!r.AtEnd()) {
    const char c = r.Next();
    double v[6];
    switch (c) {
    case ';':
      paint();
      break;
    case 'f':
    case 's': {
      const std::optional<QColor> colour = r.Colour();
      if (!colour)
        return false;
      (c == 'f' ? fill : stroke) = *colour;
      break;
    }
    case 'w':
      if (!Numbers(r, v, 1) || v[0] <= 0)
        return false;
      width = v[0];
      break;
    case 'M':
    case 'L':
      if (!Numbers(r, v, 2))
        return false;
      if (c == 'M')
        path.moveTo(v[0], v[1]);
      else
        path.lineTo(v[0], v[1]);
      break;
    case 'H':
    case 'V':
      if (!Numbers(r, v, 1))
        return false;
      // The other coordinate comes from the current point: from (4, 6), "H 20" draws to (20, 6).
      path.lineTo(c == 'H' ? v[0] : path.currentPosition().x(),
                  c == 'V' ? v[0] : path.currentPosition().y());
      break;
    case 'C':
      if (!Numbers(r, v, 6))
        return false;
      path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
      break;
    case 'Q':
      if (!Numbers(r, v, 4))
        return false;
      path.quadTo(v[0], v[1], v[2], v[3]);
      break;
    case 'Z':
      path.closeSubpath();
      break;
    case 'R':
      if (!Numbers(r, v, 5))
        return false;
      path.addRoundedRect(v[0], v[1], v[2], v[3], v[4], v[4]);
      break;
    case 'E':
      if (!Numbers(r, v, 4))
        return false;
      path.addEllipse(QPointF(v[0], v[1]), v[2], v[3]);
      break;
    case 'A': {
      if (!Numbers(r, v, 5))
        return false;
      // Qt wants the circle's bounding box: "A 12 12 8 0 90" gives the box from (4, 4), 16 wide
      // and high, and an arc from (20, 12) up to (12, 4).
      const QRectF box(v[0] - v[2], v[1] - v[2], 2 * v[2], 2 * v[2]);
      // Without this move arcTo would draw a line from the current point to the arc's start.
      path.arcMoveTo(box, v[3]);
      path.arcTo(box, v[3], v[4]);
      break;
    }
    default:
      return false;
    }
  }
  // The last shape needs no ';' after it.
  paint();
  return true;
}

} // namespace

// A size outside 1 to 1024 gives an empty result as well. An empty text is well formed and gives
// transparent pixels.
std::vector<std::uint32_t> RenderVectorPicture(std::string_view text, int size) {
  if (size <= 0 || size > 1024)
    return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The painter lives in a block of its own so that it has let go of the image before the image
    // is converted.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Stroke widths scale along with the shapes: at size 48 the factor is 2, and a width of 1.5
    // covers 3 pixels.
    p.scale(size / kGrid, size / kGrid);
    if (!Draw(text, p))
      return {};
  }
  // Painting uses premultiplied colours, callers get plain ones: half-transparent white goes from
  // 0x80808080 to 0x80FFFFFF.
  image = image.convertToFormat(QImage::Format_ARGB32);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) *
                                    static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y) {
    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < size; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
             static_cast<std::size_t>(x)] = row[x];
  }
  return pixels;
}

} // namespace platform
