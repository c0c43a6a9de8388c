// Curves of a plot from text files and from ranges marked in a spreadsheet, through the text and
// range imports, and the file information dialog: the plot reaches them through its file hooks.

#include "exchange/targets/plot_file_hooks.h"

#include "base/datafile/ascii_file.h"
#include "diagram/diagram.h"
#include "exchange/fileinfo/file_info_dialog.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/spreadsheet/spreadsheet_read.h"
#include "exchange/targets/field_split_dialog.h"
#include "exchange/text/text_import.h"
#include "plot/window/data_to_curve.h"
#include "plot/window/plot_hooks.h"
#include "plot/window/plot_window.h"
#include "ui/dialog/button_dialog.h"
#include "ui/files/fname.h"

#include <string>
#include <unistd.h>

namespace {

constexpr char kSplitCaption[] = "2D Datenfeld splitten:";
constexpr char kSplitQuestion[] = "\nSollen die Daten aus den folgenden Zeilen bzw. Spalten in die "
                                  "folgenden Kurven aufgenommen werden?";

// The options of this loader's text imports, kept for the program run.
TextImportOptions &CurveTextOptions() {
  static TextImportOptions options;
  return options;
}

const char *CurvesFromText(PlotWindow &w, DataToCurve &c, int handle, FName &name) {
  AsciiFile file;
  if (const char *error = file.Attach(dup(handle)))
    return error;
  TextImportOptions &options = CurveTextOptions();
  options.file = &name;
  const bool read = ImportTextFile(file, c, options);
  options.file = nullptr;
  file.Close(false);
  if (!read)
    return "";
  if (options.layout == TextMatrix && c.Z.Rank() == 2) {
    // A bare matrix: its indexes are X and Y.
    const uint32_t n0 = c.Z.DimSize(0), n1 = c.Z.DimSize(1);
    c.X = Arry(ArrDouble, n0);
    c.X.FillLinear(0, n0 - 1.0);
    c.Y = Arry(ArrDouble, n1);
    c.Y.FillLinear(0, n1 - 1.0);
  }
  return TakeAsCurve(w, c, nullptr);
}

// After the first replaced curve: 1 replace the following curves, 2 new curves, 0 stop.
int AskContinuation(PlotWindow &w) {
  ButtonInfo info;
  info.caption = kSplitCaption;
  info.message = kSplitQuestion;
  info.buttons[0] = "Kurven &überschreiben";
  info.buttons[1] = "&Neue Kurven erzeugen";
  info.buttons[2] = "Abbrechen";
  ButtonDialog(&w, info).RunModal();
  return info.result == 1 || info.result == 2 ? info.result : 0;
}

// A 2-D field of the range import split into one curve per row or column.
const char *SplitIntoCurves(PlotWindow &w, DataToCurve &c, const SpreadsheetImport &import,
                            bool byColumns, bool firstAsX) {
  const Arry field(std::move(c.Z));
  const uint32_t columns = field.DimSize(0), rows = field.DimSize(1);
  const uint32_t lines = byColumns ? columns : rows, length = byColumns ? rows : columns;
  // X: the first line, else the import's axis along the lines when it fits, else 1, 2, 3, ...
  Arry x;
  std::string xTitle;
  if (firstAsX && lines > 1) {
    x = FieldLine(field, 0, byColumns);
    if (import.titleDirection == (byColumns ? 0 : 1))
      import.GetText(xTitle, 0);
  } else if (const Arry &axis = byColumns ? c.Y : c.X; axis.Dims() && axis.Count() == length) {
    x = Arry(axis, ArrDouble, 0);
  } else {
    x = Arry(ArrDouble, length);
    if (length > 0)
      x.FillLinear(1, length);
  }
  c.noZ = 1;
  c.Z.Clear();
  const int32_t allNew = -static_cast<int32_t>(lines);
  if (c.targetCurve < 0)
    c.targetCurve = allNew;
  int32_t replaced = 0;
  bool asked = false;
  const char *error = nullptr;
  for (uint32_t i = firstAsX && lines > 1 ? 1 : 0; i < lines && !error; ++i) {
    if (c.targetCurve >= 0 && c.made == 1) {
      // A curve was replaced: the following one next, when the user wants that and it exists;
      // else new curves for the rest.
      ++replaced;
      c.made = 0;
      const bool following = c.target && c.target->GetCurve(c.targetCurve + 1) != nullptr;
      int answer = following ? 1 : 2;
      if (following && !asked) {
        answer = AskContinuation(w);
        asked = true;
        if (answer == 0)
          break;
      }
      c.targetCurve = answer == 1 ? c.targetCurve + 1 : allNew;
    }
    c.X = Arry(x, ArrDouble, 0);
    c.Y = FieldLine(field, i, byColumns);
    std::string legend = FieldLineName(import, i, byColumns);
    if (!xTitle.empty())
      legend += " vs. " + xTitle;
    error = TakeAsCurve(w, c, legend.c_str());
  }
  c.made += replaced;
  return error;
}

// Ranges the user marks in the spreadsheet file as curves.
const char *CurvesFromSheet(PlotWindow &w, DataToCurve &c, const char *name) {
  // The text lives until the caller has shown it.
  static std::string message;
  SpreadsheetImport import;
  import.titleMode = 0;
  import.target = &c;
  const int result = ImportSpreadsheetRange(&w, name, import, SsRangeCurveShapes, message);
  if (result < 0)
    return message.c_str();
  std::string legend = import.sourceName;
  import.JoinColumnTitles(legend, " vs. ", false);
  if (result == 0)
    return TakeAsCurve(w, c, legend.c_str());
  const uint32_t columns = c.Z.DimSize(0), rows = c.Z.DimSize(1);
  const int choice = AskFieldSplit(&w, (result & SsMadeX) != 0, columns == 3 || rows == 3);
  switch (choice) {
  case FieldKeep2D:
    return TakeAsCurve(w, c, legend.c_str());
  case Field3DLine: {
    const bool byColumns = columns == 3;
    const Arry field(std::move(c.Z));
    c.X = FieldLine(field, 0, byColumns);
    c.Y = FieldLine(field, 1, byColumns);
    c.Z = FieldLine(field, 2, byColumns);
    c.noZ = 0;
    return TakeAsCurve(w, c, legend.c_str());
  }
  case FieldSplitColumns:
  case FieldSplitRows: {
    // The first line is X only where the range gave no X of its own.
    const bool firstAsX = (FieldSplitOptions() & kFieldFirstAsX) && (result & SsMadeX);
    return SplitIntoCurves(w, c, import, choice == FieldSplitColumns, firstAsX);
  }
  default:
    return "";
  }
}

} // namespace

void InstallPlotFileHooks() {
  PlotFileHooks &hooks = ThePlotFileHooks();
  hooks.showFileInfo = &ShowFileInfoDialog;
  hooks.curvesFromText = &CurvesFromText;
  hooks.curvesFromSheet = &CurvesFromSheet;
}
