// Curves read straight from data files (xdf and text; spreadsheets through the range import)
// into a plot's diagram, without the data sets of the main client.

#include "plot/window/data_to_curve.h"
#include "plot/window/plot_window.h"

#include "base/datafile/ascii_file.h"
#include "base/datafile/file_kind.h"
#include "base/datafile/unknown_file.h"
#include "base/datafile/xdf_file.h"
#include "diagram/diagram.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/spreadsheet/spreadsheet_read.h"
#include "exchange/targets/field_split_dialog.h"
#include "exchange/text/text_import.h"
#include "platform/prompter.h"
#include "plot/props/new_diagram.h"
#include "ui/dialog/button_dialog.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/progress/msg_box.h"

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

constexpr char kNotTaken[] = "Die Daten konnten nicht übernommen werden!";
constexpr char kNoCurve[] = "Aus dem Datensatz konnte keine Kurve erzeugt werden!";
constexpr char kWrongShape[] = "Die Form (Dimensionalität) der Daten passt nicht zum Diagramm!";
constexpr char kUnknownFormat[] = "Ungeeignetes oder unbekanntes Dateiformat!";
constexpr char kNoSuitableSets[] = "Die Datei enthält keine geeigneten Datensätze!";
constexpr char kSplitCaption[] = "2D Datenfeld splitten:";
constexpr char kSplitQuestion[] = "\nSollen die Daten aus den folgenden Zeilen bzw. Spalten in die "
                                  "folgenden Kurven aufgenommen werden?";
constexpr char kOnlyCurves[] =
    "Die Datei enthält neben anderen Daten auch Kurven. Datensatzauswahl auf Kurvenobjekte "
    "beschränken?\n(Kurven, die Daten referenzieren, stehen sonst nicht zur Auswahl!)";
constexpr char kWhichCurve[] = "Kurve, aus der der Datensatz gelesen werden soll:";
constexpr char kWhichDimension[] = "Gewünschte Dimensionalität der Daten:";
constexpr char kWhichSet[] = "Welcher %sDatensatz soll gelesen werden?";
constexpr char kNewCurveTitle[] = "Datensatz als Kurve laden";
constexpr char kIntoCurveTitle[] = "Datensatz in eine Kurve laden";
constexpr char kNoDiagram[] = "Es konnte kein Diagramm erzeugt werden!";

// Objects of an xdf file: entries with those that belong to them counted once.
uint32_t CountObjects(xdfile &file) {
  uint32_t objects = 0;
  for (uint32_t i = 0; i <= file.LastEntry();) {
    const uint16_t type = file.EntryType(i);
    if (type == XDF_FREE)
      break;
    if (type == XDF_DIR_EXTENSION) {
      ++i;
      continue;
    }
    file.SetCurrentEntry(i);
    const uint32_t following = file.GetEntryInfo(nullptr);
    ++objects;
    if (following >= file.LastEntry() - i)
      break;
    i += 1 + following;
  }
  return objects;
}

// One choice from count items of a format ("Kurve %d"); -1 when cancelled.
int ChooseOne(Window *owner, int count, const char *format, const char *caption,
              const char *prompt) {
  if (count == 1)
    return 0;
  EnumListGenerator items(count, 0, format);
  IndexList chosen;
  ListSelDialog dialog(owner, chosen, items, caption, prompt, 0, kListSelSingle);
  if (dialog.RunModal() != IDOK || chosen.count == 0)
    return -1;
  return chosen.At(0);
}

int DimensionOf(const d2DSet &set) {
  return XYZKind(ClassifyXYZ(&set.X, &set.Y, set.HasZ() ? &set.Z : nullptr));
}

} // namespace

int DataToCurve::Dimension() const {
  if (target)
    return target->type == Diag2D ? 2 : 3;
  return -required;
}

const char *DataToCurve::TakeCurve(const char *legend, const char *text) {
  if (!target || (targetCurve < 0 ? made >= -targetCurve : made >= 1))
    return kNotTaken;
  Curve *c = nullptr;
  if (targetCurve < 0) {
    c = target->AddCurveFromView(*this, 1, true);
    if (!c)
      return kNoCurve;
    if (target->type == DiagTopView)
      c->SetContourDefaults(1);
  } else {
    c = target->GetCurve(targetCurve);
    if (!c || !c->ReplaceFromView(*this, true))
      return kNotTaken;
  }
  ++made;
  if (legend)
    c->SetLegendText(legend, 0);
  if (text)
    c->SetText(0, c->texts[0].x, c->texts[0].y, text);
  return nullptr;
}

namespace {

// The collector's diagram, or a new one of its dimension from the profile added to the plot.
const char *TargetDiagram(PlotWindow &w, DataToCurve &c, int dimension) {
  if (c.target)
    return nullptr;
  Diagram *d = NewDiagramFromProfile(dimension == 2 ? Diag2D : Diag3D, NewDiagramStandard, &w);
  if (!d)
    return kNoDiagram;
  w.AddDiagram(d, 1, nullptr, -1);
  c.target = d;
  return nullptr;
}

const char *CurvesFromXdf(PlotWindow &w, DataToCurve &c, int handle, const char *name) {
  xdfile file;
  if (const char *error = file.Attach(dup(handle), false))
    return error;
  struct Closer {
    xdfile &f;
    ~Closer() { f.Close(false); }
  } closer{file};
  const auto curves = static_cast<int>(file.CountEntries(XDF_CURVE));
  const uint32_t objects = CountObjects(file);
  char caption[300];
  std::snprintf(caption, sizeof caption, "%s", name);
  if (curves > 0 &&
      (static_cast<uint32_t>(curves) >= objects ||
       GetPrompter().MessageBox(&w, kOnlyCurves, caption, MB_YESNO | MB_ICONQUESTION) == IDYES)) {
    const int n = ChooseOne(&w, curves, "Kurve %d", caption, kWhichCurve);
    if (n < 0)
      return "";
    Curve curve(2);
    char legend[Curve::kTextRoom] = {};
    if (const char *error = file.ReadCurve(n, curve, legend, false, false))
      return error;
    const int dimension =
        XYZKind(ClassifyXYZ(curve.GetDataArray(0), curve.GetDataArray(1), curve.GetDataArray(2)));
    if (!c.target)
      c.required = dimension;
    if (dimension == 0 || dimension != (c.target ? c.Dimension() : c.required))
      return kWrongShape;
    c.SetArrays(curve.GetDataArray(0), curve.GetDataArray(1), curve.GetDataArray(2), 0);
    c.noZ = curve.GetDataArray(2) ? 0 : 1;
    if (const char *error = TargetDiagram(w, c, dimension))
      return error;
    return c.TakeCurve(curve.legend[0] ? curve.legend : nullptr,
                       curve.texts[0].text[0] ? curve.texts[0].text : nullptr);
  }
  int dimension = c.target ? c.Dimension() : c.required;
  const auto sets2 = static_cast<int>(file.CountDataSets(2));
  const auto sets3 = static_cast<int>(file.CountDataSets(kXdfThreeArrays));
  if (dimension == 0) {
    dimension = sets3 == 0 ? 2 : 3;
    if (sets2 > 0 && sets3 > 0) {
      const int answer = AskItemNumber(&w, 2, 3, kWhichDimension, caption);
      if (answer < 0)
        return "";
      dimension = answer + 1 < 2 ? 2 : answer + 1 > 3 ? 3 : answer + 1;
    }
  }
  const int count = dimension == 2 ? sets2 : sets3;
  if (count == 0)
    return kNoSuitableSets;
  char prompt[80];
  std::snprintf(prompt, sizeof prompt, kWhichSet, dimension == 3 ? "3D-" : "");
  const int n = ChooseOne(&w, count, "Datensatz %d", caption, prompt);
  if (n < 0)
    return "";
  char title[kXdfTitleRoom + 1] = {};
  c.noZ = dimension == 2 ? 1 : 0;
  if (const char *error =
          file.ReadDataSetObject(n, c, dimension == 2 ? 2 : kXdfThreeArrays, title, nullptr))
    return error;
  if (DimensionOf(c) != dimension)
    return kWrongShape;
  if (const char *error = TargetDiagram(w, c, dimension))
    return error;
  return c.TakeCurve(title[0] ? title : nullptr, nullptr);
}

// The options of this loader's text imports, kept for the program run.
TextImportOptions &CurveTextOptions() {
  static TextImportOptions options;
  return options;
}

// The collector's arrays as one curve in a diagram of their dimension.
const char *TakeAsCurve(PlotWindow &w, DataToCurve &c, const char *legend) {
  const int dimension = DimensionOf(c);
  const int required = c.target ? c.Dimension() : c.required;
  if (dimension == 0 || (required != 0 && dimension != required))
    return kWrongShape;
  if (const char *error = TargetDiagram(w, c, dimension))
    return error;
  return c.TakeCurve(legend, nullptr);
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

int PlotWindow::LoadCurvesFromFile(int handle, int fileKind, const char *name, int32_t diagramIndex,
                                   int32_t targetCurve) {
  DataToCurve collector;
  collector.target = list_.GetAt(diagramIndex);
  collector.targetCurve = targetCurve;
  const char *error = nullptr;
  FName fileName;
  fileName.Set(name, 0x01);
  fileName.SetOwner(this);
  switch (fileKind) {
  case FK_XDF:
    error = CurvesFromXdf(*this, collector, handle, name);
    break;
  case FK_TEXT:
  case FK_TEXT_PEUV:
    error = CurvesFromText(*this, collector, handle, fileName);
    break;
  case FK_EXCEL:
    error = CurvesFromSheet(*this, collector, name);
    break;
  default:
    error = kUnknownFormat;
    break;
  }
  if (collector.made > 0)
    NotifyChanged();
  if (error && *error)
    FileErrorBox(this, name, error, nullptr, 0);
  return collector.made;
}

int PlotWindow::LoadCurveDataFromFile(int32_t curve, int32_t diagram) {
  if (diagram == kCurrentDiagram)
    diagram = CurrentIndex();
  Diagram *d = list_.GetAt(diagram);
  if (!d)
    diagram = -1;
  if (curve >= 0 && (!d || !d->GetCurve(curve)))
    return 0;
  if (const Curve *c = d ? d->GetCurve(curve) : nullptr; c && c->editor)
    return 0; // its data editor is open
  elementName_.SetDefaultExt("xdf");
  const int handle =
      OpenFileForImport(elementName_, nullptr, curve < 0 ? kNewCurveTitle : kIntoCurveTitle);
  elementName_.SetDefaultExt("qgm");
  if (handle <= 0)
    return 0;
  const std::string name = elementName_.Text();
  UnknownFile probe;
  const int kind = probe.Identify(handle, name.c_str()).kind;
  const int32_t before = list_.Count();
  const int made =
      LoadCurvesFromFile(handle, kind, name.c_str(), diagram, curve < 0 ? -1 : curve);
  ::close(handle);
  if (list_.Count() > before)
    SetCurrentDiagram(list_.Count() - 1, -1);
  return made;
}
