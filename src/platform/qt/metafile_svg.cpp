// SVG export of metafiles: the metafile is played onto a painter whose paint engine writes SVG
// elements, so mapping, text placement and pens come out as on every other device.

#include "platform/metafile.h"
#include "platform/qt/painter_dc.h"
#include "platform/qt/runtime.h"

#include <QBuffer>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>

namespace platform {

namespace {

QString Num(double v) { return QString::number(v, 'g', 8); }

// Makes text fit for both element content and double-quoted attributes. Tab and line feed stay,
// while the other control characters, the carriage return among them, are dropped, since one of
// them could make the whole document unreadable to an XML parser.
QString Escape(const QString &s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u == '&')
      out += QLatin1String("&amp;");
    else if (u == '<')
      out += QLatin1String("&lt;");
    else if (u == '>')
      out += QLatin1String("&gt;");
    else if (u == '"')
      out += QLatin1String("&quot;");
    else if (u < 0x20 && u != '\t' && u != '\n')
      continue; // not allowed in XML
    else if (u == 0xFFFE || u == 0xFFFF)
      continue;
    else
      out += c;
  }
  return out;
}

// Two hex digits per channel with a leading zero, so red 255, green 128, blue 0 gives "#ff8000".
QString ColourText(const QColor &c) {
  return QStringLiteral("#%1%2%3")
      .arg(c.red(), 2, 16, QLatin1Char('0'))
      .arg(c.green(), 2, 16, QLatin1Char('0'))
      .arg(c.blue(), 2, 16, QLatin1Char('0'));
}

// Embeds the picture in the document itself, so the SVG needs no files beside it.
QString PngData(const QImage &img) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

QString PathData(const QPainterPath &path) {
  QString d;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
    case QPainterPath::MoveToElement:
      d += QStringLiteral("M%1 %2 ").arg(Num(e.x), Num(e.y));
      break;
    case QPainterPath::LineToElement:
      d += QStringLiteral("L%1 %2 ").arg(Num(e.x), Num(e.y));
      break;
    case QPainterPath::CurveToElement: {
      // Qt stores a cubic curve as three elements: the first control point here, then the second
      // control point and the end point as data elements. All three go into one C command, and the
      // index skips the two already used.
      const QPainterPath::Element c2 = path.elementAt(i + 1);
      const QPainterPath::Element to = path.elementAt(i + 2);
      d += QStringLiteral("C%1 %2 %3 %4 %5 %6 ")
               .arg(Num(e.x), Num(e.y), Num(c2.x), Num(c2.y), Num(to.x), Num(to.y));
      i += 2;
      break;
    }
    default:
      break;
    }
  }
  return d.trimmed();
}

// Collects SVG text while a QPainter draws: body takes the elements in drawing order, defs the
// patterns and clip paths they refer to. Qt calls updateState before a drawing call when the state
// has changed, and the members remember the last values for Fill, Stroke and Common. Rectangles,
// lines and ellipses arrive at drawPath or drawPolygon through the base class. Each drawing method
// must call Flush first, or its element would land inside the group left open for the previous
// one.
class SvgEngine : public QPaintEngine {
public:
  // With transforms among the claimed features, Qt passes coordinates untransformed and Common
  // writes the matrix. Raster operations and Porter-Duff modes are left out because the elements
  // written here have no counterpart for them.
  SvgEngine()
      : QPaintEngine(QPaintEngine::PaintEngineFeatures(QPaintEngine::AllFeatures) &
                     ~QPaintEngine::PaintEngineFeatures(QPaintEngine::RasterOpModes |
                                                        QPaintEngine::PorterDuff)) {}

  QString body;
  QString defs;

  bool begin(QPaintDevice *) override {
    setActive(true);
    return true;
  }
  bool end() override {
    setActive(false);
    return true;
  }
  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState &st) override {
    const auto dirty = st.state();
    if (dirty & DirtyPen)
      pen_ = st.pen();
    if (dirty & DirtyBrush)
      brush_ = st.brush();
    if (dirty & DirtyBrushOrigin)
      brushOrigin_ = st.brushOrigin();
    // Has to be taken over before the clip below, which is mapped with the new transform.
    if (dirty & DirtyTransform)
      transform_ = st.transform();
    if (dirty & DirtyClipEnabled) {
      clipOn_ = st.isClipEnabled();
      clipId_.clear();
    }
    if (dirty & (DirtyClipRegion | DirtyClipPath)) {
      // The clip is kept as a QRegion, so a clip path is first turned into a polygon with
      // whole-number corners.
      QRegion r = (dirty & DirtyClipRegion) ? st.clipRegion()
                                            : QRegion(st.clipPath().toFillPolygon().toPolygon());
      // Stored in device coordinates, so a later change of transform does not move a clip already
      // set. With a scale of 2, a clip from 10 to 20 is kept as 20 to 40.
      r = transform_.map(r);
      switch (st.clipOperation()) {
      case Qt::NoClip:
        clipOn_ = false;
        break;
      case Qt::IntersectClip:
        // With clipping off, clip_ may still hold an old region, so the new one is taken alone
        // instead of being intersected with it.
        clip_ = clipOn_ ? clip_.intersected(r) : r;
        clipOn_ = true;
        break;
      default:
        clip_ = r;
        clipOn_ = true;
        break;
      }
      // An empty id makes Common write a new clipPath for the next element; those already written
      // keep referring to the old one.
      clipId_.clear();
    }
  }

  void drawPath(const QPainterPath &path) override {
    Flush();
    body += QStringLiteral("<path d=\"%1\"%2%3%4/>\n")
                .arg(PathData(path), Fill(path.fillRule()), Stroke(), Common());
  }

  void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override {
    Flush();
    QString pts;
    for (int i = 0; i < count; ++i)
      pts += QStringLiteral("%1,%2 ").arg(Num(points[i].x()), Num(points[i].y()));
    // A polyline is open and must not be filled; without fill="none" SVG would fill it with black.
    if (mode == PolylineMode)
      body += QStringLiteral("<polyline points=\"%1\" fill=\"none\"%2%3/>\n")
                  .arg(pts.trimmed(), Stroke(), Common());
    else
      body += QStringLiteral("<polygon points=\"%1\"%2%3%4/>\n")
                  .arg(pts.trimmed(), Fill(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill),
                       Stroke(), Common());
  }

  void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override {
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
  }

  void drawImage(const QRectF &r, const QImage &img, const QRectF &sr,
                 Qt::ImageConversionFlags) override {
    Flush();
    // Only the source part is embedded. The target rectangle may have other proportions, hence
    // preserveAspectRatio="none", which stretches the picture to fit.
    const QImage part = img.copy(sr.toAlignedRect());
    body +=
        QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                       "preserveAspectRatio=\"none\" href=\"%5\"%6/>\n")
            .arg(Num(r.x()), Num(r.y()), Num(r.width()), Num(r.height()), PngData(part), Common());
  }

  void drawTextItem(const QPointF &p, const QTextItem &ti) override {
    Flush();
    const QFont f = ti.font();
    // A font sized in points has a pixelSize of -1 and is converted at the 96 dpi that SvgDevice
    // reports: 12 points give 16.
    const double size = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 96 / 72;
    QString decoration;
    if (f.underline())
      decoration += QLatin1String(" underline");
    if (f.strikeOut())
      decoration += QLatin1String(" line-through");
    // The point is the start of the baseline in Qt and in SVG alike, so it needs no correction.
    // Text takes the pen's colour, as QPainter draws it, and xml:space keeps runs of blanks from
    // collapsing.
    body += QStringLiteral("<text x=\"%1\" y=\"%2\" font-family=\"%3\" font-size=\"%4\" "
                           "font-weight=\"%5\" font-style=\"%6\"%7 fill=\"%8\" "
                           "xml:space=\"preserve\"%9>%10</text>\n")
                .arg(Num(p.x()), Num(p.y()), Escape(f.family()), Num(size),
                     f.bold() ? QStringLiteral("bold") : QStringLiteral("normal"),
                     f.italic() ? QStringLiteral("italic") : QStringLiteral("normal"),
                     decoration.isEmpty()
                         ? QString()
                         : QStringLiteral(" text-decoration=\"%1\"").arg(decoration.trimmed()),
                     ColourText(pen_.color()), Common(), Escape(ti.text()));
  }

private:
  QString Fill(Qt::FillRule rule) {
    const QString fillRule =
        rule == Qt::WindingFill ? QStringLiteral("nonzero") : QStringLiteral("evenodd");
    switch (brush_.style()) {
    case Qt::NoBrush:
      return QStringLiteral(" fill=\"none\"");
    case Qt::TexturePattern: {
      // Each filled element gets a pattern of its own, since the brush or its origin may have
      // changed since the last. The tile starts at the brush origin, which keeps it aligned as on
      // other devices.
      const QString id = QStringLiteral("p%1").arg(++ids_);
      const QImage img = brush_.textureImage();
      defs += QStringLiteral("<pattern id=\"%1\" patternUnits=\"userSpaceOnUse\" x=\"%2\" "
                             "y=\"%3\" width=\"%4\" height=\"%5\"><image width=\"%4\" "
                             "height=\"%5\" href=\"%6\"/></pattern>\n")
                  .arg(id, Num(brushOrigin_.x()), Num(brushOrigin_.y()))
                  .arg(img.width())
                  .arg(img.height())
                  .arg(PngData(img));
      return QStringLiteral(" fill=\"url(#%1)\" fill-rule=\"%2\"").arg(id, fillRule);
    }
    default:
      return QStringLiteral(" fill=\"%1\" fill-rule=\"%2\"")
          .arg(ColourText(brush_.color()), fillRule);
    }
  }

  QString Stroke() const {
    if (pen_.style() == Qt::NoPen)
      return QStringLiteral(" stroke=\"none\"");
    // Width 0 is Qt's thinnest pen, still one pixel wide, whereas a zero stroke-width would draw
    // nothing in SVG.
    const double w = pen_.widthF() > 0 ? pen_.widthF() : 1;
    QString s =
        QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"").arg(ColourText(pen_.color()), Num(w));
    if (pen_.isCosmetic())
      s += QStringLiteral(" vector-effect=\"non-scaling-stroke\"");
    if (pen_.style() != Qt::SolidLine) {
      QString dashes;
      // Qt counts dashes in pen widths, SVG in user units: the pattern 4 2 with a pen 3 wide
      // becomes "12 6".
      for (double d : pen_.dashPattern())
        dashes += Num(d * w) + QLatin1Char(' ');
      if (!dashes.isEmpty())
        s += QStringLiteral(" stroke-dasharray=\"%1\"").arg(dashes.trimmed());
    }
    s += pen_.capStyle() == Qt::RoundCap ? QStringLiteral(" stroke-linecap=\"round\"")
                                         : QStringLiteral(" stroke-linecap=\"butt\"");
    s += pen_.joinStyle() == Qt::RoundJoin ? QStringLiteral(" stroke-linejoin=\"round\"")
                                           : QStringLiteral(" stroke-linejoin=\"miter\"");
    return s;
  }

  // Transform and clipping of an element.
  QString Common() {
    // Returns attributes for the caller's element, but may also write to defs and body, so it must
    // be called exactly once per element and after Flush.
    QString s;
    if (!transform_.isIdentity())
      s += QStringLiteral(" transform=\"matrix(%1 %2 %3 %4 %5 %6)\"")
               .arg(Num(transform_.m11()), Num(transform_.m12()), Num(transform_.m21()),
                    Num(transform_.m22()), Num(transform_.dx()), Num(transform_.dy()));
    if (clipOn_) {
      // Elements drawn under an unchanged clip share one clipPath. The counter is shared with the
      // patterns, and the prefixes c and p tell the two apart.
      if (clipId_.isEmpty()) {
        clipId_ = QStringLiteral("c%1").arg(++ids_);
        QString rects;
        // A region is a set of rectangles that do not overlap, and their union is the clip. An
        // empty region gives a clipPath without content, which hides the element.
        for (const QRect &r : clip_)
          rects += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>")
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
        defs += QStringLiteral("<clipPath id=\"%1\" clipPathUnits=\"userSpaceOnUse\">%2"
                               "</clipPath>\n")
                    .arg(clipId_, rects);
      }
      // Clip paths lie in user space, which the element's transform would move: wrap.
      if (!transform_.isIdentity()) {
        // The caller's right-hand side, this call included, is evaluated before its element is
        // appended to body, so the group opens ahead of the element. The next Flush closes it.
        body += QStringLiteral("<g clip-path=\"url(#%1)\">").arg(clipId_);
        pendingClose_ = true;
      } else {
        s += QStringLiteral(" clip-path=\"url(#%1)\"").arg(clipId_);
      }
    }
    return s;
  }

public:
  // Closes the group opened for the last element when it was transformed and clipped (the
  // clip path lies in user space, which the element's own transform would move).
  void Flush() {
    if (pendingClose_) {
      body += QLatin1String("</g>\n");
      pendingClose_ = false;
    }
  }

private:
  QPen pen_;
  QBrush brush_;
  QPointF brushOrigin_;
  QTransform transform_;
  bool clipOn_ = false;
  // In device coordinates; it counts only while clipOn_ is true.
  QRegion clip_;
  QString clipId_;
  int ids_ = 0;
  bool pendingClose_ = false;
};

// A paint device without pixels: it tells QPainter the size and resolution and hands it the engine
// that collects the text.
class SvgDevice : public QPaintDevice {
public:
  explicit SvgDevice(QSize size) : size_(size) {}
  QPaintEngine *paintEngine() const override { return &engine_; }
  SvgEngine &Engine() const { return engine_; }

protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
    case PdmWidth:
      return size_.width();
    case PdmHeight:
      return size_.height();
    case PdmWidthMM:
      // Millimetres at 96 dpi, where 960 pixels are 10 inches or 254 mm. Whole-number division
      // cuts the rest: 192 pixels give 50, not 50.8.
      return size_.width() * 254 / 960;
    case PdmHeightMM:
      return size_.height() * 254 / 960;
    case PdmNumColors:
      return 0x7FFFFFFF;
    case PdmDepth:
      return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return 96;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    default:
      return 0;
    }
  }

private:
  QSize size_;
  // Mutable because paintEngine() is const but has to return an engine that the painter can
  // change.
  mutable SvgEngine engine_;
};

} // namespace

std::string Metafile::ToSvg() const {
  detail::Runtime::Get();
  // At least 1 by 1, since a viewBox with a zero side would switch off drawing of the whole
  // picture.
  const QSize size(std::max(frame_.cx, 1), std::max(frame_.cy, 1));
  SvgDevice device(size);
  {
    // The inner block ends the dc and then the painter before the collected text is read, and both
    // before the device goes.
    QPainter painter(&device);
    painter.setFont(QFont(QStringLiteral("Liberation Sans"), 12));
    detail::PainterDC dc(painter, detail::ScreenDeviceInfo({size.width(), size.height()}));
    Play(dc);
  }
  // Closes the group of the last element, after which no drawing call follows to do it; otherwise
  // the document would lack a closing tag.
  device.Engine().Flush();
  // Both measures must be known, or the size is given in pixels. The viewBox stays in frame units
  // either way, so a frame of 400 by 200 at 100 by 50 mm is shown with 4 units to the millimetre.
  const bool physical = widthMm_ > 0 && heightMm_ > 0;
  QString svg =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" "
                     "width=\"%1\" height=\"%2\" viewBox=\"0 0 %3 %4\">\n")
          .arg(physical ? Num(widthMm_) + QStringLiteral("mm") : QString::number(size.width()),
               physical ? Num(heightMm_) + QStringLiteral("mm") : QString::number(size.height()))
          .arg(size.width())
          .arg(size.height());
  if (!title_.empty())
    svg +=
        QStringLiteral("<title>%1</title>\n").arg(QString::fromStdString(title_).toHtmlEscaped());
  if (!description_.empty())
    svg += QStringLiteral("<desc>%1</desc>\n")
               .arg(QString::fromStdString(description_).toHtmlEscaped());
  // Definitions are complete only once everything has been played, so the document is put together
  // here at the end, with them ahead of the elements that use them.
  if (!device.Engine().defs.isEmpty())
    svg += QStringLiteral("<defs>\n") + device.Engine().defs + QStringLiteral("</defs>\n");
  svg += device.Engine().body;
  svg += QStringLiteral("</svg>\n");
  return svg.toStdString();
}

} // namespace platform
