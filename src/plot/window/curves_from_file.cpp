// Curves read straight from data files into a plot's diagram, without the data sets of the main
// client: xdf files here, text files and spreadsheet ranges through the plot's file hooks.

#include "plot/window/data_to_curve.h"
#include "plot/window/plot_window.h"

#include "base/datafile/file_kind.h"
#include "base/datafile/unknown_file.h"
#include "base/datafile/xdf_file.h"
#include "diagram/diagram.h"
#include "platform/prompter.h"
#include "plot/props/new_diagram.h"
#include "plot/window/plot_hooks.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/progress/msg_box.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

// Reads curves from a data file into one diagram of the plot. LoadCurveDataFromFile asks for a
// file, identifies its kind and hands the open handle to LoadCurvesFromFile, which picks the xdf
// reader here or one of the file hooks. A DataToCurve collector goes along the whole way and
// carries the target diagram, the arrays read and the number of curves made. Errors travel as
// strings: null is success, an empty string means the user cancelled and shows no box, other text
// is shown. A new diagram is made only once the dimension of the data is accepted.
constexpr char kNotTaken[] = "Die Daten konnten nicht übernommen werden!";
constexpr char kNoCurve[] = "Aus dem Datensatz konnte keine Kurve erzeugt werden!";
constexpr char kWrongShape[] = "Die Form (Dimensionalität) der Daten passt nicht zum Diagramm!";
constexpr char kUnknownFormat[] = "Ungeeignetes oder unbekanntes Dateiformat!";
constexpr char kNoSuitableSets[] = "Die Datei enthält keine geeigneten Datensätze!";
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
    // The first free entry ends the count; directory extensions are stepped over without being
    // counted.
    if (type == XDF_FREE)
      break;
    if (type == XDF_DIR_EXTENSION) {
      ++i;
      continue;
    }
    file.SetCurrentEntry(i);
    const uint32_t following = file.GetEntryInfo(nullptr);
    ++objects;
    // Compared by subtraction, because i is never beyond LastEntry here, so a huge count cannot
    // wrap i. With LastEntry 5 and i = 2, three following entries end the loop, while two move i
    // to 5, which is still visited.
    if (following >= file.LastEntry() - i)
      break;
    i += 1 + following;
  }
  return objects;
}

// One choice from count items of a format ("Kurve %d"); -1 when cancelled.
int ChooseOne(Window *owner, int count, const char *format, const char *caption,
              const char *prompt) {
  // A single item is taken without a dialog. Callers make sure that count is at least 1.
  if (count == 1)
    return 0;
  EnumListGenerator items(count, 0, format);
  IndexList chosen;
  ListSelDialog dialog(owner, chosen, items, caption, prompt, 0, kListSelSingle);
  if (dialog.RunModal() != IDOK || chosen.count == 0)
    return -1;
  return chosen.At(0);
}

// A result of 0 means arrays that form no usable curve; the callers refuse it as a wrong shape.
int DimensionOf(const d2DSet &set) {
  return XYZKind(ClassifyXYZ(&set.X, &set.Y, set.HasZ() ? &set.Z : nullptr));
}

} // namespace

int DataToCurve::Dimension() const {
  // Types other than Diag2D count as 3, so a top-view diagram takes the same data as a 3-D one.
  // Without a target the result is negated, so the callers here test target first and read
  // required themselves.
  if (target)
    return target->type == Diag2D ? 2 : 3;
  return -required;
}

const char *DataToCurve::TakeCurve(const char *legend, const char *text) {
  // A negative targetCurve is a quota: with -2 the calls at made 0 and 1 pass and the next is
  // refused. A curve index allows one replacement per collector.
  if (!target || (targetCurve < 0 ? made >= -targetCurve : made >= 1))
    return kNotTaken;
  Curve *c = nullptr;
  if (targetCurve < 0) {
    c = target->AddCurveFromView(*this, 1, true);
    if (!c)
      return kNoCurve;
    if (target->type == DiagTopView)
      c->SetContourDefaults(0); // the contour map, as for dropped data sets
  } else {
    c = target->GetCurve(targetCurve);
    if (!c || !c->ReplaceFromView(*this, true))
      return kNotTaken;
  }
  // Counted only after the curve really took the data, because LoadCurvesFromFile reports a change
  // to the window by this number.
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
  // A diagram made here becomes the collector's target, so further curves of the same load join it
  // instead of opening one diagram each.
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
  // The file works on a duplicate of the handle, since LoadCurveDataFromFile closes its own one
  // afterwards. The Closer below covers each later return.
  if (const char *error = file.Attach(dup(handle), false))
    return error;
  struct Closer {
    xdfile &f;
    ~Closer() { f.Close(false); }
  } closer{file};
  const auto curves = static_cast<int>(file.CountEntries(XDF_CURVE));
  const uint32_t objects = CountObjects(file);
  // The window's caption text led by the file's name without its folder, which would crowd it
  // out (the text lives in a shared buffer).
  const char *slash = std::strrchr(name, '/');
  const std::string captionText = w.CaptionText(slash ? slash + 1 : name, false);
  const char *caption = captionText.c_str();
  // The question is skipped when every object is a curve. Answering no falls through to the data
  // sets below, where the curves are not offered.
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
    // Without a target the curve sets its own requirement, so the next test can then refuse only
    // dimension 0. With a target the dimensions must match.
    if (!c.target)
      c.required = dimension;
    if (dimension == 0 || dimension != (c.target ? c.Dimension() : c.required))
      return kWrongShape;
    // The local curve lives until TakeCurve has returned, so its arrays, legend and text stay
    // valid while they are taken over.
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
    // With sets of one kind only, that kind decides. With both, the user is asked, starting at 3.
    // With none the dimension becomes 2 and the zero count is reported below.
    dimension = sets3 == 0 ? 2 : 3;
    if (sets2 > 0 && sets3 > 0) {
      int32_t answer = 3;
      if (IntScrollDialog(&w, caption, kWhichDimension, answer, 2, 3).RunModal() != IDOK)
        return "";
      dimension = answer;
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
  // What was really read is checked against the choice before TargetDiagram runs, so a mismatch
  // adds no empty diagram to the plot.
  if (DimensionOf(c) != dimension)
    return kWrongShape;
  if (const char *error = TargetDiagram(w, c, dimension))
    return error;
  return c.TakeCurve(title[0] ? title : nullptr, nullptr);
}

} // namespace

// The collector's arrays as one curve in a diagram of their dimension.
const char *TakeAsCurve(PlotWindow &w, DataToCurve &c, const char *legend) {
  const int dimension = DimensionOf(c);
  // Zero leaves the dimension free, so 2-D and 3-D arrays both pass; otherwise it must be met
  // exactly.
  const int required = c.target ? c.Dimension() : c.required;
  if (dimension == 0 || (required != 0 && dimension != required))
    return kWrongShape;
  if (const char *error = TargetDiagram(w, c, dimension))
    return error;
  return c.TakeCurve(legend, nullptr);
}

int PlotWindow::LoadCurvesFromFile(int handle, int fileKind, const char *name, int32_t diagramIndex,
                                   int32_t targetCurve) {
  DataToCurve collector;
  // An index without a diagram gives a null target, and the readers then create one.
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
    // Without its reader the format is one the plot does not know.
    if (const PlotFileHooks &hooks = ThePlotFileHooks(); PlotHookSet(hooks.curvesFromText))
      error = hooks.curvesFromText(*this, collector, handle, fileName);
    else
      error = kUnknownFormat;
    break;
  case FK_EXCEL:
    if (const PlotFileHooks &hooks = ThePlotFileHooks(); PlotHookSet(hooks.curvesFromSheet))
      error = hooks.curvesFromSheet(*this, collector, name);
    else
      error = kUnknownFormat;
    break;
  default:
    error = kUnknownFormat;
    break;
  }
  // Independent of the error: when some curves were made before a failure, the window is still
  // told of the change and the message follows.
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
  // No such diagram means a new one, which is allowed only for a new curve; replacing data needs
  // an existing curve.
  if (!d)
    diagram = -1;
  if (curve >= 0 && (!d || !d->GetCurve(curve)))
    return 0;
  if (const Curve *c = d ? d->GetCurve(curve) : nullptr; c && c->editor)
    return 0; // its data editor is open
  // The extension is switched for the import dialog only and set back before the handle is tested,
  // so a cancelled dialog does not leave "xdf" behind.
  elementName_.SetDefaultExt("xdf");
  const int handle =
      OpenFileForImport(elementName_, nullptr, curve < 0 ? kNewCurveTitle : kIntoCurveTitle);
  elementName_.SetDefaultExt("qgm");
  if (handle <= 0)
    return 0;
  const std::string name = elementName_.Text();
  UnknownFile probe;
  const int kind = probe.Identify(handle, name.c_str()).kind;
  // A larger count after loading shows that a diagram was added; the last one then becomes
  // current.
  const int32_t before = list_.Count();
  const int made =
      LoadCurvesFromFile(handle, kind, name.c_str(), diagram, curve < 0 ? -1 : curve);
  ::close(handle);
  if (list_.Count() > before)
    SetCurrentDiagram(list_.Count() - 1, -1);
  return made;
}
