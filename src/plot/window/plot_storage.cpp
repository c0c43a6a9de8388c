// A whole plot in an xdf file: the plot-settings record, then its diagrams. Projects and the
// plot's own files store it the same way.

#include "plot/window/plot_window.h"

#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "diagram/diagram.h"
#include "diagram/paint/log_font.h"
#include "diagram/plot_settings.h"

#include <cstring>
#include <memory>

namespace {

// The record keeps the font in 16-bit fields, in tenths of a point.
constexpr int kFontUnit = 2;

// Saturates where a plain cast would wrap: 40000 becomes 32767 and -40000 becomes -32768, so an
// oversized font value at least keeps its sign.
int16_t Narrow(int32_t v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

} // namespace

// Mirror of ApplyPageSettings: a field stored here without its counterpart there would be lost on
// loading.
PlotSettings PlotWindow::PageSettings() const {
  PlotSettings s;
  s.palette = Palette();
  s.paperColor = PaperColor();
  s.paperWidth = PageWidth();
  s.paperHeight = PageHeight();
  LogFont f;
  GetBaseFont(f, kFontUnit);
  s.font.height = Narrow(f.height);
  s.font.width = Narrow(f.width);
  s.font.escapement = Narrow(f.escapement);
  s.font.orientation = Narrow(f.orientation);
  s.font.weight = Narrow(f.weight);
  s.font.italic = f.italic, s.font.underline = f.underline, s.font.strikeOut = f.strikeOut;
  s.font.charSet = f.charSet, s.font.outPrecision = f.outPrecision;
  s.font.clipPrecision = f.clipPrecision, s.font.quality = f.quality;
  s.font.pitchAndFamily = f.pitchAndFamily;
  static_assert(sizeof s.font.faceName == sizeof f.faceName);
  std::memcpy(s.font.faceName, f.faceName, sizeof f.faceName);
  // The whole array was copied, so a face name that fills it would lack a terminator; the last
  // byte is forced to zero.
  s.font.faceName[sizeof s.font.faceName - 1] = 0;
  // Both characters shrink to flags: 1 for a decimal comma and 1 for the raised dot, 0 for
  // anything else. The cast turns 0xB7 into -73, the value that character has where char is
  // signed.
  s.decimalChar = DecimalChar() == ',' ? 1 : 0;
  s.multiplChar = MultiplyChar() == static_cast<signed char>(0xB7) ? 1 : 0;
  s.fileNamePrintPos = static_cast<uint16_t>(FileNamePosition());
  // The description is cut at a character boundary to the record's room.
  std::memset(s.comment, 0, sizeof s.comment);
  // One byte of the room stays free; the memset has already made it the terminator.
  const size_t n = Utf8FitLength(Title(), sizeof s.comment - 1);
  std::memcpy(s.comment, Title(), n);
  return s;
}

void PlotWindow::ApplyPageSettings(const PlotSettings &s) {
  SetPalette(s.palette);
  SetPaperColor(s.paperColor);
  SetPageSize(s.paperWidth, s.paperHeight);
  LogFont f;
  f.height = s.font.height, f.width = s.font.width, f.escapement = s.font.escapement;
  f.orientation = s.font.orientation, f.weight = s.font.weight;
  f.italic = s.font.italic, f.underline = s.font.underline, f.strikeOut = s.font.strikeOut;
  f.charSet = s.font.charSet, f.outPrecision = s.font.outPrecision;
  f.clipPrecision = s.font.clipPrecision, f.quality = s.font.quality;
  f.pitchAndFamily = s.font.pitchAndFamily;
  std::memcpy(f.faceName, s.font.faceName, sizeof f.faceName);
  f.faceName[sizeof f.faceName - 1] = 0;
  // Has to be the same unit PageSettings asks for, or the font would change size with each save
  // and load.
  SetBaseFont(f, kFontUnit);
  SetNumberChars(s.decimalChar != 0, s.multiplChar != 0);
  SetFileNamePosition(s.fileNamePrintPos);
  SetTitle(s.comment);
}

const char *PlotWindow::WritePlot(xdfile &file) {
  const int32_t n = list_.Count();
  // The record's counter has 16 bits. The loop below runs to this limited count, so no more
  // diagrams follow than the record announces.
  const auto count = static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
  if (const char *error = file.WritePlotSettings(PageSettings(), count, kPlotFileKind))
    return error;
  for (int32_t i = 0; i < count; ++i)
    if (const DiagramEntry *e = list_.EntryAt(i); e && e->diagram)
      if (const char *error = file.WriteDiagram(*e->diagram, DiagKindPlot, e->title))
        return error;
  return nullptr;
}

// Appends count consecutive diagrams, starting with record first. An error ends the loop at once:
// diagrams already added stay, the half-read one is freed by its unique_ptr.
const char *PlotWindow::LoadDiagrams(xdfile &file, int32_t first, int32_t count, int options) {
  const bool references = options & kLoadDataSetReferences;
  for (int32_t i = 0; i < count; ++i) {
    auto d = std::make_unique<Diagram>();
    char comment[kDiagramTitleRoom + 1] = {};
    if (const char *error = file.ReadDiagram(first + i, *d, 255, comment, references))
      return error;
    // release() hands the object over to the list; -1 names no particular position.
    AddDiagram(d.release(), 1, comment, -1);
  }
  return nullptr;
}

const char *PlotWindow::LoadFromXdf(xdfile &file, int options) {
  PlotSettings settings;
  uint16_t diagrams[2] = {};
  // Nothing has been touched yet, so a file without readable settings leaves the present plot as
  // it was.
  if (const char *error = file.ReadPlotSettings(-1, settings, diagrams))
    return error;
  ApplyPageSettings(settings);
  Clear();
  // diagrams holds {count, first}: {3, 5} loads records 5, 6 and 7. The error is kept, not
  // returned at once, so that caption and views also match a partly loaded plot.
  const char *error = LoadDiagrams(file, diagrams[1], diagrams[0], options);
  UpdateCaption(nullptr);
  NotifyChanged();
  // Comes last, so that whatever the steps above marked as changed does not count as an edit by
  // the user.
  SetModified(false);
  return error;
}
