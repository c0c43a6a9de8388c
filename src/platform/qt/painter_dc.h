#pragma once
// The device context on a QPainter: what owner-drawn controls, windows being painted, memory
// bitmaps and printer pages draw through. Every drawing call maps its logical coordinates to
// device pixels first and draws in device space, so pixel rules (excluded right and bottom
// edges, pen widths, upright text under flipped mappings) hold in every mapping mode.

#include "platform/dc.h"
#include "platform/qt/fonts.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QString>

#include <vector>

namespace platform::detail {

QColor QColorOf(Colour c);
Colour ColourOf(const QColor &c);
QRect QRectOf(const Rect &r);
// A text in a font's character set as Unicode: codes 0-255 of the Greek set (Windows code page
// 1253, as Latin-1 characters) and of the symbol set become the Greek letters and signs they
// stand for; everything else stays.
QString MapCharset(const QString &text, int charset);
// A bitmap as a 32-bit image, the picture's top row first; a null image for a bad bitmap.
QImage QImageOfDib(const Dib &dib);
// The image's pixels as 0x00RRGGBB words; empty for a null image.
DibSection DibSectionOfImage(const QImage &img);

// What a device is: its kind and sizes in device pixels.
struct DeviceInfo {
  int technology = DT_RASDISPLAY;
  int dpiX = 96;
  int dpiY = 96;
  Size resolution;      // the drawable area
  Size physical;        // the whole sheet (printers only)
  Point physicalOffset; // of the drawable area on the sheet (printers only)
  int bitsPixel = 32;
};

struct DcState {
  Pen pen;
  Brush brush;
  FontDescription font;
  Colour text = 0;
  Colour bk = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretchMode = COLORONCOLOR;
  int fillMode = ALTERNATE;
  unsigned align = TA_LEFT | TA_TOP;
  int mapMode = MM_TEXT;
  Point winOrg;
  Size winExt{1, 1};
  Point vpOrg;
  Size vpExt{1, 1};
  Point pos; // current position, logical
  bool clipped = false;
  QRegion clip; // device pixels, while clipped
};

struct CanvasState {
  CanvasState(QPainter &painter, const DeviceInfo &device);

  QPainter &p;
  QFont baseFont;
  DeviceInfo dev;
  DcState s;
  std::vector<DcState> saved;
  QFont font; // the selected font at device size

  // Mapping.
  double Scale(bool vertical) const;
  double ScaleX() const { return Scale(false); }
  double ScaleY() const { return Scale(true); }
  QPointF MapF(Point p) const;
  QPoint Map(Point p) const;
  // Device rectangle of a logical one, normalised, right and bottom exclusive.
  QRect MapRect(const Rect &r) const;
  Point Unmap(QPointF d) const;
  int DeviceLength(int logical, bool vertical) const;

  // Painter set-up for one operation.
  void ApplyClip();
  void ApplyMix(); // the ROP2 mode
  bool RasterOps() const;
  QPen MakePen() const;
  QBrush MakeBrush(const Brush &b) const;
  void ApplyPenAndBrush();
  void RebuildFont();
  void FillDevice(const QRect &r, const Brush &b);
};

class PainterDC : public CanvasDC {
public:
  // painter must outlive the context; its current font is the context's first font.
  explicit PainterDC(QPainter &painter, const DeviceInfo &device = {});
};

// Device info of a widget or an image at the screen's 96 dots per inch.
DeviceInfo ScreenDeviceInfo(Size size);

} // namespace platform::detail
