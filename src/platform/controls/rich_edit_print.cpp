// Laying the rich-edit text out onto pages of a device context.

#include "platform/controls/rich_edit.h"

#include "platform/qt/control_peer.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

constexpr int kLayoutDpi = 96; // the control lays text out at the screen's resolution

// Point sizes become layout pixels at 96 dpi, negated because a negative height means character
// height rather than cell height. A format without a point size counts as 10 pt: 10 * 96 / 72 +
// 0.5 = 13.83, cut to 13, so the height is -13. Weights collapse to two values, 700 from DemiBold
// up and 400 below.
FontDescription FontOf(const QTextCharFormat &f) {
  FontDescription d;
  const QStringList families = f.fontFamilies().toStringList();
  d.face = detail::Utf8Of(families.isEmpty() ? QStringLiteral("Courier New") : families.front());
  const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : 10.0;
  d.height = -std::max(1, static_cast<int>(pt * kLayoutDpi / 72.0 + 0.5));
  d.weight = f.fontWeight() >= QFont::DemiBold ? 700 : 400;
  d.italic = f.fontItalic();
  d.underline = f.fontUnderline();
  d.strikeOut = f.fontStrikeOut();
  return d;
}

Colour ColourOf(const QBrush &b) {
  if (b.style() == Qt::NoBrush)
    return 0;
  const QColor c = b.color();
  return MakeColour(c.red(), c.green(), c.blue());
}

// Draws one laid-out line with its top at the given page offset. Text is placed by its baseline,
// which matches the TA_BASELINE alignment FormatRange sets before calling this.
void DrawLine(DeviceContext &dc, const QTextBlock &block, const QTextLine &line, double top,
              double blockTop) {
  const int ls = block.position() + line.textStart();
  const int le = ls + line.textLength();
  const int baseline = static_cast<int>(top + line.ascent() + 0.5);
  // Only the first line of a list paragraph gets the bullet, 14 units left of the text, so wrapped
  // lines stay unmarked.
  if (block.textList() && line.lineNumber() == 0) {
    QTextCharFormat f = block.charFormat();
    dc.SelectFont(FontOf(f));
    dc.SetTextColor(0);
    dc.TextOut({static_cast<int>(line.x()) - 14, baseline}, "\u2022");
  }
  (void)blockTop;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment frag = it.fragment();
    // Cuts the fragment down to the part on this line. With a line covering 10 to 25 and a
    // fragment covering 20 to 30, fs is 20 and fe is 25, so five characters from the fragment's
    // start are drawn.
    const int fs = std::max(frag.position(), ls);
    const int fe = std::min(frag.position() + frag.length(), le);
    if (fs >= fe)
      continue;
    QString text = frag.text().mid(fs - frag.position(), fe - fs);
    text.replace(QChar(0x2028), QChar(' '));
    text.replace(QChar('\t'), QChar(' '));
    const QTextCharFormat f = frag.charFormat();
    dc.SelectFont(FontOf(f));
    dc.SetTextColor(ColourOf(f.foreground()));
    // cursorToX wants a position relative to the block, hence the subtraction. Taking x from the
    // layout for each fragment keeps differences in the device's own text widths from adding up
    // along the line.
    const int x = static_cast<int>(line.cursorToX(fs - block.position()) + 0.5);
    if (f.background().style() != Qt::NoBrush) {
      const int x2 = static_cast<int>(line.cursorToX(fe - block.position()) + 0.5);
      dc.FillRect({x, static_cast<int>(top), x2, static_cast<int>(top + line.height() + 0.5)},
                  Brush{BS_SOLID, ColourOf(f.background())});
    }
    dc.TextOut({x, baseline}, detail::Utf8Of(text));
  }
}

} // namespace

// Lays out the text from range.first on one page and returns the position where the next page
// starts, or the end of the range when everything fitted. With render false it takes the same path
// without drawing, so measuring and printing break at the same lines.
int RichEdit::FormatRange(const platform::FormatRange &range, bool render) {
  auto *peer = static_cast<detail::ControlPeer *>(GetPeer());
  const int length = GetTextLength();
  if (!peer || !range.dc)
    return length;
  auto *edit = static_cast<QTextEdit *>(peer->Widget());
  const int last = range.last < 0 ? length : std::min(range.last, length);
  const int first = std::clamp(range.first, 0, length);
  if (first >= last)
    return last;
  DeviceContext &dc = *range.dc;
  const int dpiX = std::max(1, dc.GetDeviceCaps(LOGPIXELSX));
  const int dpiY = std::max(1, dc.GetDeviceCaps(LOGPIXELSY));
  // Page in layout units (pixels at 96 dpi).
  const double width = (range.page.right - range.page.left) * double(kLayoutDpi) / 1440.0;
  // The page rectangle is in twips, 1440 to the inch: a height of 15840 gives 15840 * 96 / 1440 =
  // 1056 layout units.
  const double height = (range.page.bottom - range.page.top) * double(kLayoutDpi) / 1440.0;

  // Works on a clone because the margin and text width set next would otherwise reflow the
  // document the control is showing.
  std::unique_ptr<QTextDocument> doc(edit->document()->clone());
  doc->setDocumentMargin(0);
  doc->setTextWidth(std::max(1.0, width));
  QAbstractTextDocumentLayout *layout = doc->documentLayout();
  (void)layout->documentSize(); // lays the whole text out

  int saved = 0;
  if (render) {
    // From here 96 logical units cover one inch on the device, so layout coordinates can be drawn
    // unscaled. The origin is in device pixels: a left edge of 1440 twips at 600 dpi lands on
    // pixel 600.
    saved = dc.SaveDC();
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg({0, 0});
    dc.SetWindowExt({kLayoutDpi, kLayoutDpi});
    dc.SetViewportExt({dpiX, dpiY});
    dc.SetViewportOrg({static_cast<int>(static_cast<long long>(range.page.left) * dpiX / 1440),
                       static_cast<int>(static_cast<long long>(range.page.top) * dpiY / 1440)});
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_BASELINE | TA_LEFT);
  }
  double pageTop = -1;
  int next = last;
  bool any = false;
  for (QTextBlock block = doc->findBlock(first); block.isValid(); block = block.next()) {
    if (block.position() >= last)
      break;
    const double blockTop = layout->blockBoundingRect(block).top();
    QTextLayout *bl = block.layout();
    bool stop = false;
    for (int i = 0; i < bl->lineCount(); ++i) {
      const QTextLine line = bl->lineAt(i);
      const int ls = block.position() + line.textStart();
      // Skips lines that end at or before the start. An empty line exactly at the start also meets
      // that test, so it is let through to keep its blank space on the page.
      if (ls + line.textLength() <= first && !(line.textLength() == 0 && ls == first))
        continue;
      if (ls >= last) {
        stop = true;
        break;
      }
      const double top = blockTop + line.y();
      if (pageTop < 0)
        pageTop = top;
      // The first line is accepted even when it is taller than the page. Without the test of any,
      // such a line would return its own start and a caller's page loop would not advance.
      if (any && top + line.height() - pageTop > height) {
        next = std::max(ls, first);
        stop = true;
        break;
      }
      any = true;
      if (render)
        DrawLine(dc, block, line, top - pageTop, blockTop);
    }
    if (stop)
      break;
  }
  if (render)
    dc.RestoreDC(saved);
  return next;
}

} // namespace platform
