// Memory bitmaps, device-independent bitmaps and the colours and metrics of the desktop.

#include "platform/qt/memory_dc.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/shown_window.h"
#include "platform/window.h"

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <immintrin.h>

namespace platform {

using detail::QColorOf;

bool Dib::Valid() const {
  if (width <= 0 || height == 0 || width > 65535 || std::abs(height) > 65535)
    return false;
  if (bitCount != 1 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    return false;
  if (bitCount <= 8 && palette.size() < (1u << bitCount) && palette.size() < 2)
    return false;
  return bits.size() >= static_cast<std::size_t>(Stride()) * std::abs(height);
}

DibSection::DibSection(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(
          static_cast<std::size_t>(width_) * height_,
          static_cast<std::uint32_t>((RedOf(fill) << 16) | (GreenOf(fill) << 8) | BlueOf(fill))) {}

Colour DibSection::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    return 0xFFFFFFFF;
  const std::uint32_t v = Row(y)[x];
  return MakeColour((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

Dib DibSection::AsDib() const {
  Dib d;
  d.width = width_;
  d.height = -height_;
  d.bitCount = 32;
  d.bits = {reinterpret_cast<const std::uint8_t *>(pixels_.data()), pixels_.size() * 4};
  return d;
}

namespace detail {

__attribute__((target("ssse3"))) static void Expand24Ssse3(const std::uint8_t *src, QRgb *dst,
                                                           int n) {
  const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  // Each step reads 16 bytes for 4 pixels: it stops 6 pixels before the end of the part.
  for (; x + 6 <= n; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x),
                     _mm_or_si128(_mm_shuffle_epi8(v, order), alpha));
  }
  for (; x < n; ++x)
    dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
}

// Eight pixels a step: each 128-bit half takes four from its own 12 bytes.
__attribute__((target("avx2"))) static void Expand24Avx2(const std::uint8_t *src, QRgb *dst,
                                                         int n) {
  const __m256i order = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                         1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  // The upper load reads 16 bytes from pixel x + 4: the loop stops 10 pixels before the end.
  for (; x + 10 <= n; x += 8) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 3 * x));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 3 * x + 12));
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + x),
                        _mm256_or_si256(_mm256_shuffle_epi8(v, order), alpha));
  }
  for (; x < n; ++x)
    dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
}

// n 24-bit pixels (blue, green, red bytes) as opaque 32-bit pixels.
static void Expand24(const std::uint8_t *src, QRgb *dst, int n) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (avx2) {
    Expand24Avx2(src, dst, n);
    return;
  }
  if (ssse3) {
    Expand24Ssse3(src, dst, n);
    return;
  }
  for (int x = 0; x < n; ++x)
    dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
}

// Rows of the bitmap part r (top-down picture coordinates, inside the bitmap) into 32-bit rows
// from `first` on, `step` bytes apart.
static void ConvertDibPart(const Dib &dib, const QRect &r, std::uint8_t *first, qsizetype step) {
  const int h = std::abs(dib.height);
  const int stride = dib.Stride();
  const int x0 = r.left(), n = r.width();
  for (int y = 0; y < r.height(); ++y) {
    const int picY = r.top() + y;
    const int row = dib.height > 0 ? h - 1 - picY : picY;
    const std::uint8_t *src = dib.bits.data() + static_cast<std::size_t>(row) * stride;
    auto *dst = reinterpret_cast<QRgb *>(first + y * step);
    switch (dib.bitCount) {
    case 32:
      std::memcpy(dst, src + 4 * static_cast<std::size_t>(x0), static_cast<std::size_t>(n) * 4);
      for (int x = 0; x < n; ++x)
        dst[x] |= 0xFF000000u;
      break;
    case 24:
      Expand24(src + 3 * static_cast<std::size_t>(x0), dst, n);
      break;
    case 8:
      for (int x = 0; x < n; ++x) {
        const std::uint8_t v = src[x0 + x];
        dst[x] = v < dib.palette.size() ? (dib.palette[v] | 0xFF000000u) : 0xFF000000u;
      }
      break;
    default: // 1
      for (int x = 0; x < n; ++x) {
        const int bx = x0 + x;
        const unsigned bit = (src[bx / 8] >> (7 - bx % 8)) & 1;
        dst[x] = (bit < dib.palette.size() ? dib.palette[bit] : 0) | 0xFF000000u;
      }
      break;
    }
  }
}

// The part of the bitmap inside `part` (top-down picture coordinates, clipped to the bitmap) as
// an image of that part's size: painting converts only what it shows.
static QImage QImageOfDibPart(const Dib &dib, const QRect &part) {
  if (!dib.Valid())
    return {};
  const QRect r = part.intersected(QRect(0, 0, dib.width, std::abs(dib.height)));
  if (r.isEmpty())
    return {};
  QImage img(r.width(), r.height(), QImage::Format_RGB32);
  ConvertDibPart(dib, r, img.bits(), img.bytesPerLine());
  return img;
}

QImage QImageOfDib(const Dib &dib) {
  return QImageOfDibPart(dib, QRect(0, 0, dib.width, std::abs(dib.height)));
}

QPainter::CompositionMode CompositionOfRop(std::uint32_t rop, bool rasterOps) {
  if (!rasterOps)
    return QPainter::CompositionMode_SourceOver;
  switch (rop) {
  case SRCINVERT:
    return QPainter::RasterOp_SourceXorDestination;
  case SRCAND:
    return QPainter::RasterOp_SourceAndDestination;
  case SRCPAINT:
    return QPainter::RasterOp_SourceOrDestination;
  default:
    return QPainter::CompositionMode_SourceOver;
  }
}

void DrawImage(CanvasState &st, const Rect &dst, const QImage &img, const QRect &src,
               std::uint32_t rop) {
  const QRect d = st.MapRect(dst);
  if (d.isEmpty() || img.isNull() || src.isEmpty())
    return;
  st.p.save();
  st.p.setCompositionMode(CompositionOfRop(rop, st.RasterOps()));
  // HALFTONE: a bitmap drawn smaller is averaged instead of dropping pixels.
  const bool smooth =
      st.s.stretchMode == HALFTONE && (d.width() < src.width() || d.height() < src.height());
  st.p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  st.p.drawImage(d, img, src);
  st.p.restore();
}

// The image the painter draws on through the raster engine, with the whole-pixel shift from the
// painter's coordinates to the image's; null for another device or a transformed painter.
static QImage *RasterImageOf(QPainter &p, QPoint &shift) {
  QPaintEngine *engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster)
    return nullptr;
  QPaintDevice *device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image)
    return nullptr;
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
      t.dy() != std::floor(t.dy()))
    return nullptr;
  shift = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  return static_cast<QImage *>(device);
}

// A 1:1 copy of the bitmap part s onto the device rectangle d written straight into the pixels
// of the image the painter draws on (a memory bitmap, a window's backing store), inside the
// painter's and the system's clip: no converted image in between. False where the device is
// no such image or the draw needs more than a copy (a raster operation, a scaled mapping).
static bool BlitDibDirect(CanvasState &st, const QRect &d, const Dib &dib, const QRect &s,
                          std::uint32_t rop) {
  QPainter &p = st.p;
  if (p.opacity() != 1.0 ||
      CompositionOfRop(rop, st.RasterOps()) != QPainter::CompositionMode_SourceOver ||
      p.compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  QPoint shift;
  QImage *image = RasterImageOf(p, shift);
  if (!image)
    return false;
  const QImage::Format f = image->format();
  if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
       f != QImage::Format_ARGB32_Premultiplied) ||
      !image->isDetached())
    return false;
  QPaintEngine *engine = p.paintEngine();
  QRegion area = QRegion(d.translated(shift)).intersected(image->rect());
  if (p.hasClipping())
    area &= p.clipRegion().translated(shift);
  if (const QRegion system = engine->systemClip(); !system.isEmpty())
    area &= system;
  std::uint8_t *bits = image->bits();
  const qsizetype step = image->bytesPerLine();
  const QPoint toSource = s.topLeft() - d.topLeft() - shift;
  for (const QRect &r : area)
    ConvertDibPart(dib, r.translated(toSource), bits + r.top() * step + 4 * qsizetype{r.left()},
                   step);
  return true;
}

// Source rows converted per strip of a smoothed draw: about a megabyte, so that the rows stay in
// the cache between their conversion and the draw that samples them, and at least enough rows
// that the margins converted twice stay a small part.
constexpr qsizetype kStripBytes = qsizetype{1} << 20;
constexpr int kStripMinRows = 64;

// A smoothed (shrinking) draw of the bitmap part s (inside the bitmap) onto the raster image
// the painter draws on, in bands of destination rows. Each band converts only the source rows
// and columns its pixels can sample into a small buffer that is reused, and the painter draws
// the same image geometry as a draw of the whole converted part, clipped to the band: the
// image handed over has the part's size and row length, but its bits pointer is placed so that
// exactly the converted rows lie in the buffer. The sampling then runs the same arithmetic as
// before on the same pixels, with no full-size copy of the bitmap. False where the draw is not
// such a draw (not smoothed, not a raster image, a transformed painter): the caller converts the
// part as a whole.
static bool StretchDibInStrips(CanvasState &st, const Rect &dst, const Dib &dib, const QRect &s,
                               std::uint32_t rop) {
  QPainter &p = st.p;
  const QRect d = st.MapRect(dst);
  if (d.isEmpty() || st.s.stretchMode != HALFTONE ||
      !(d.width() < s.width() || d.height() < s.height()))
    return false;
  QPoint shift;
  const QImage *image = RasterImageOf(p, shift);
  if (!image)
    return false;
  // The device pixels the draw can reach, in the painter's coordinates.
  QRect reach = d.intersected(image->rect().translated(-shift));
  if (const QRegion system = p.paintEngine()->systemClip(); !system.isEmpty())
    reach &= system.boundingRect().translated(-shift);
  if (p.hasClipping())
    reach &= p.clipBoundingRect().toAlignedRect();
  if (reach.isEmpty())
    return true;

  // Source rows (columns) a destination row (column) samples lie within a few pixels of its
  // centre's place in the part; the margin covers the filter's neighbour and rounding.
  constexpr int kMargin = 2;
  const double ky = double(s.height()) / d.height(), kx = double(s.width()) / d.width();
  auto sourceSpan = [](int first, int last, int origin, double k, int size) {
    const int lo = static_cast<int>(std::floor((first + 0.5 - origin) * k)) - kMargin;
    const int hi = static_cast<int>(std::floor((last + 0.5 - origin) * k)) + kMargin;
    return std::pair{std::clamp(lo, 0, size - 1), std::clamp(hi, 0, size - 1)};
  };
  const auto [col0, col1] = sourceSpan(reach.left(), reach.right(), d.left(), kx, s.width());
  const qsizetype pitch = qsizetype{s.width()} * 4;
  const int stripSourceRows =
      static_cast<int>(std::max<qsizetype>(kStripMinRows, kStripBytes / pitch));
  const int bandRows = std::max(1, static_cast<int>(stripSourceRows / ky));
  const std::size_t bufferSize =
      static_cast<std::size_t>(stripSourceRows + std::ceil(ky) + 2 * kMargin + 2) * s.width();
  // Kept for the next paint; a buffer for an extreme reduction is dropped after the draw.
  thread_local std::vector<QRgb> kept;
  std::vector<QRgb> once;
  std::vector<QRgb> &buffer =
      bufferSize * 4 <= static_cast<std::size_t>(4 * kStripBytes) ? kept : once;
  if (buffer.size() < bufferSize)
    buffer.resize(bufferSize);

  p.save();
  p.setCompositionMode(CompositionOfRop(rop, st.RasterOps()));
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QRectF target(d), source(0, 0, s.width(), s.height());
  for (int top = reach.top(); top <= reach.bottom(); top += bandRows) {
    const int bottom = std::min(top + bandRows - 1, reach.bottom());
    const auto [row0, row1] = sourceSpan(top, bottom, d.top(), ky, s.height());
    auto *rows = reinterpret_cast<std::uint8_t *>(buffer.data());
    ConvertDibPart(dib, QRect(QPoint(s.left() + col0, s.top() + row0),
                              QPoint(s.left() + col1, s.top() + row1)),
                   rows + 4 * qsizetype{col0}, pitch);
    // Row y of the image is row y - row0 of the buffer. The address is only formed, never read
    // outside the rows converted.
    const auto *bits = reinterpret_cast<const uchar *>(
        reinterpret_cast<std::uintptr_t>(rows) - static_cast<std::uintptr_t>(row0 * pitch));
    const QImage strip(bits, s.width(), s.height(), pitch, QImage::Format_RGB32);
    p.save();
    p.setClipRect(QRect(d.left(), top, d.width(), bottom - top + 1), Qt::IntersectClip);
    p.drawImage(target, strip, source);
    p.restore();
  }
  p.restore();
  return true;
}

} // namespace detail

void CanvasDC::StretchDIBits(const Rect &dst, const Rect &src, const Dib &bitmap,
                             std::uint32_t rop) {
  const QRect s = detail::QRectOf(src);
  const QRect bounds(0, 0, bitmap.width, std::abs(bitmap.height));
  const QRect d = state_->MapRect(dst);
  // 1:1 (a view at zoom 1) from inside the bitmap: the pixels are copied, not drawn.
  if (s.isValid() && bounds.contains(s) && d.size() == s.size() && bitmap.Valid() &&
      detail::BlitDibDirect(*state_, d, bitmap, s, rop))
    return;
  if (s.isValid() && bounds.contains(s) && bitmap.Valid() &&
      detail::StretchDibInStrips(*state_, dst, bitmap, s, rop))
    return;
  // Only the source rectangle is converted; the drawn rectangle keeps its place relative to it,
  // so a source reaching past the bitmap scales as before.
  const QRect shown = s.normalized();
  const QImage img = detail::QImageOfDibPart(bitmap, shown);
  if (img.isNull())
    return;
  const QPoint origin = shown.intersected(bounds).topLeft();
  detail::DrawImage(*state_, dst, img, s.translated(-origin), rop);
}

void CanvasDC::BitBlt(const Rect &dst, const MemoryDC &source, Point srcOrigin, std::uint32_t rop) {
  const QRect d = state_->MapRect(dst);
  detail::DrawImage(*state_, dst, source.GetImpl().image,
                    QRect(srcOrigin.x, srcOrigin.y, d.width(), d.height()), rop);
}

void CanvasDC::StretchBlt(const Rect &dst, const MemoryDC &source, const Rect &src,
                          std::uint32_t rop) {
  detail::DrawImage(*state_, dst, source.GetImpl().image, detail::QRectOf(src), rop);
}

MemoryDC::Impl::Impl(Size s) : image(std::max(s.cx, 1), std::max(s.cy, 1), QImage::Format_RGB32) {
  image.fill(Qt::white);
  painter.begin(&image);
}

MemoryDC::Impl::Impl(DibSection &section)
    : image(reinterpret_cast<uchar *>(section.Bits()), std::max(section.Width(), 1),
            std::max(section.Height(), 1), std::max(section.Width(), 1) * 4, QImage::Format_RGB32) {
  painter.begin(&image);
}

MemoryDC::MemoryDC(Size size) {
  detail::Runtime::Get(); // fonts need the application
  impl_ = std::make_unique<Impl>(size);
  state_ = std::make_unique<detail::CanvasState>(
      impl_->painter, detail::ScreenDeviceInfo({impl_->image.width(), impl_->image.height()}));
}

MemoryDC::MemoryDC(DibSection &section) {
  detail::Runtime::Get();
  impl_ = std::make_unique<Impl>(section);
  state_ = std::make_unique<detail::CanvasState>(
      impl_->painter, detail::ScreenDeviceInfo({impl_->image.width(), impl_->image.height()}));
}

MemoryDC::~MemoryDC() {
  state_.reset();
  impl_->painter.end();
}

Size MemoryDC::GetSize() const { return {impl_->image.width(), impl_->image.height()}; }

Colour MemoryDC::GetPixel(Point p) const {
  const QImage &img = impl_->image;
  if (p.x < 0 || p.y < 0 || p.x >= img.width() || p.y >= img.height())
    return 0xFFFFFFFF;
  // The raster engine draws at once into the image's memory: reading needs no flush.
  const QRgb v = reinterpret_cast<const QRgb *>(img.constScanLine(p.y))[p.x];
  return MakeColour(qRed(v), qGreen(v), qBlue(v));
}

DibSection MemoryDC::GetBitmap() const {
  const QImage &img = impl_->image;
  DibSection out(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) {
    const auto *src = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    std::uint32_t *dst = out.Row(y);
    for (int x = 0; x < img.width(); ++x)
      dst[x] = src[x] & 0x00FFFFFFu;
  }
  return out;
}

bool MemoryDC::SavePng(const std::string &path) const {
  return impl_->image.save(QString::fromStdString(path), "PNG");
}

std::vector<std::uint8_t> MemoryDC::EncodePng() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!impl_->image.save(&buffer, "PNG"))
    return {};
  return {bytes.begin(), bytes.end()};
}

bool RenderWindow(Window &window, MemoryDC &dc) {
  if (!window.GetPeer())
    return false;
  QWidget *w = window.GetPeer()->Widget();
  w->ensurePolished();
  QPainter &p = dc.GetImpl().painter;
  p.save();
  p.setClipping(false);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  w->render(&p, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  p.restore();
  return true;
}

bool CopyShownWindow(Window &window, MemoryDC &dc) {
  WindowPeer *peer = window.GetPeer();
  QWidget *w = peer ? peer->Widget() : nullptr;
  QWidget *top = w ? w->window() : nullptr;
  QWindow *handle = top ? top->windowHandle() : nullptr;
  if (!handle || !handle->screen() || !w->isVisible())
    return false;
  const Rect client = window.GetClientRect();
  const Point origin = peer->ClientOrigin();
  const QPoint at = w->mapTo(top, QPoint(origin.x, origin.y));
  const QPixmap shown = handle->screen()->grabWindow(handle->winId(), at.x(), at.y(),
                                                     client.Width(), client.Height());
  if (shown.isNull())
    return false;
  QPainter &p = dc.GetImpl().painter;
  p.save();
  p.setClipping(false);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawPixmap(0, 0, shown);
  p.restore();
  return true;
}

Colour GetSysColor(int index) {
  detail::Runtime::Get();
  const QPalette pal = QApplication::palette();
  auto c = [&](QPalette::ColorRole role) { return detail::ColourOf(pal.color(role)); };
  switch (index) {
  case COLOR_WINDOW:
    return c(QPalette::Base);
  case COLOR_WINDOWTEXT:
  case COLOR_MENUTEXT:
    return c(QPalette::Text);
  case COLOR_HIGHLIGHT:
  case COLOR_ACTIVECAPTION:
    return c(QPalette::Highlight);
  case COLOR_HIGHLIGHTTEXT:
  case COLOR_CAPTIONTEXT:
    return c(QPalette::HighlightedText);
  case COLOR_BTNFACE:
    return c(QPalette::Button);
  case COLOR_BTNSHADOW:
    return c(QPalette::Dark);
  case COLOR_GRAYTEXT:
    return detail::ColourOf(pal.color(QPalette::Disabled, QPalette::Text));
  case COLOR_BTNTEXT:
    return c(QPalette::ButtonText);
  case COLOR_BTNHIGHLIGHT:
    return c(QPalette::Light);
  case COLOR_3DLIGHT:
    return c(QPalette::Midlight);
  case COLOR_3DDKSHADOW:
    return c(QPalette::Shadow);
  case COLOR_APPWORKSPACE:
  case COLOR_INACTIVECAPTION:
    return c(QPalette::Mid);
  case COLOR_INFOBK:
    return c(QPalette::ToolTipBase);
  case COLOR_INFOTEXT:
    return c(QPalette::ToolTipText);
  case COLOR_WINDOWFRAME:
    return 0;
  default:
    return c(QPalette::Window);
  }
}

int GetSystemMetrics(int index) {
  detail::Runtime::Get();
  const QScreen *screen = QGuiApplication::primaryScreen();
  const QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  switch (index) {
  case SM_CXSCREEN:
    return g.width();
  case SM_CYSCREEN:
    return g.height();
  case SM_CXBORDER:
  case SM_CYBORDER:
    return 1;
  case SM_CXVSCROLL:
  case SM_CYHSCROLL:
    // The style's scroll bars: what the program's bars really take.
    return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                                 : 16;
  case SM_CXICON:
  case SM_CYICON:
    return 32;
  case SM_CXSMICON:
  case SM_CYSMICON:
    return 16;
  default:
    return 0;
  }
}

} // namespace platform

namespace platform {

DibSection detail::DibSectionOfImage(const QImage &image) {
  if (image.isNull())
    return {};
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  DibSection out(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) {
    const auto *src = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    std::uint32_t *dst = out.Row(y);
    for (int x = 0; x < img.width(); ++x)
      dst[x] = src[x] & 0x00FFFFFFu;
  }
  return out;
}

DibSection CopyDib(const Dib &dib) { return detail::DibSectionOfImage(detail::QImageOfDib(dib)); }

} // namespace platform
