#include "plot/window/framed_plot_window.h"

#include "base/text/text_encoding.h"
#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "plot/draw/log_font.h"

#include <cstring>

namespace {

// The record keeps the font in 16-bit fields, in tenths of a point.
constexpr int kFontUnit = 2;

int16_t Narrow(int32_t v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

} // namespace

const PlotSettings &FramedPlotWindow::Settings() {
  PlotSettings &s = settings_;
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
  s.font.faceName[sizeof s.font.faceName - 1] = 0;
  s.decimalChar = DecimalChar() == ',' ? 1 : 0;
  s.multiplChar = MultiplyChar() == static_cast<signed char>(0xB7) ? 1 : 0;
  s.fileNamePrintPos = static_cast<uint16_t>(FileNamePosition());
  // The description is cut at a character boundary to the record's room.
  std::memset(s.comment, 0, sizeof s.comment);
  const size_t n = Utf8FitLength(Title(), sizeof s.comment - 1);
  std::memcpy(s.comment, Title(), n);
  return s;
}

void FramedPlotWindow::ApplySettings(const PlotSettings &s) {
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
  SetBaseFont(f, kFontUnit);
  SetNumberChars(s.decimalChar != 0, s.multiplChar != 0);
  SetFileNamePosition(s.fileNamePrintPos);
  SetTitle(s.comment);
}

std::vector<PlotFrameView::DiagramEntry> FramedPlotWindow::Diagrams() {
  std::vector<DiagramEntry> out;
  DiagramList &list = PlotWindow::Diagrams();
  for (int32_t i = 0; i < list.Count(); ++i)
    if (const ::DiagramEntry *e = list.EntryAt(i); e && e->diagram)
      out.push_back({e->diagram, e->title});
  return out;
}

const FName &FramedPlotWindow::PlotFile(bool &flag) {
  flag = HasFile();
  return PlotFileName();
}
