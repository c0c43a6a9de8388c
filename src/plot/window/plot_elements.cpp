// Parts of files loaded into the current plot: plot settings, diagrams, diagram parts (axes,
// layout, curve template, curves) and single xdf objects, from the element command, dropped
// files and the main client's object list.

#include "plot/window/plot_window.h"

#include "app/client/xdf_object_record.h"
#include "base/array/dset_views.h"
#include "base/datafile/file_kind.h"
#include "base/datafile/unknown_file.h"
#include "base/datafile/xdf_file.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"
#include "platform/application.h"
#include "platform/drop.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "plot/props/new_diagram.h"
#include "plot/window/plot_load_dialog.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/files/fname.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr char kElementsTitle[] = "Plotelemente laden";
constexpr char kPartsTitle[] = "Diagrammteile laden (*.qgm)";
constexpr char kWhichSettings[] = "Welche Plot-Einstellungen sollen geladen werden?";
constexpr char kNoSettings[] = "Die Datei enthält keine Plot-Einstellungen!";
constexpr char kNoDiagrams[] = "Die Datei enthält keine Diagramme!";
// The %d takes the 1-based target number. LoadDiagramsFrom formats this into an 80-byte buffer, so
// a much longer wording would be cut off there.
constexpr char kReplaceWhich[] = "Welches Diagramm der Datei soll Diagramm %d ersetzen?";
constexpr char kChooseDiagrams[] =
    "Diagramme, die aus der Datei geladen werden sollen, aus&wählen:";
constexpr char kCurveChoice[] = "Kurvenauswahl";
constexpr char kChooseCurves[] = "Kurven, die geladen werden sollen, aus&wählen:";
constexpr char kOverwriteCurves[] = "Sollen die Kurve(n) des Zieldiagramms überschrieben werden?";
constexpr char kNoDiagram[] = "Es konnte kein Diagramm erzeugt werden!";
constexpr char kBadIndex[] = "Ungültiger Objektindex!";
constexpr char kFirstDiagram[] = "Bitte zuerst ein Diagramm erzeugen!";
constexpr char kAxisGroup[] = "In welche Gruppe soll die Achse geladen werden?";
constexpr char kAxisCaption[] = "Achse laden";
constexpr char kNewGroup[] = "&Neue Gruppe";
constexpr char kWrongType[] = "Objekte dieses Typs können nicht in Plots aufgenommen werden!";
constexpr char kLoadQuestion[] = "Plot-Datei laden: sollen die Plotdaten zuvor gesichert werden?";

// The dimension of a curve's data: 2, 3, or 0 for none.
int CurveDims(const Curve &c) {
  // LoadXdfObject picks the type of a first diagram from this: 2 gives Diag2D, while 3 and 0 both
  // give Diag3D.
  return XYZKind(ClassifyXYZ(c.GetDataArray(0), c.GetDataArray(1), c.GetDataArray(2)));
}

// What an xdf file offers, from the types of its objects.
uint16_t XdfAvailable(const xdfile &file) {
  // The data bit is set before any object is counted, so the result is never zero and KindAllowed
  // accepts PlotLoadParts even for a file without known objects.
  uint16_t available = PlotHasData;
  const struct {
    uint16_t type, bit;
  } kinds[] = {{XDF_PLOT, PlotHasSettings},
               {XDF_DIAGRAM, PlotHasDiagrams},
               {XDF_AXIS, PlotHasAxes},
               {XDF_CURVE, PlotHasCurves},
               {XDF_CURVE_TEMPLATE, PlotHasTemplates}};
  for (const auto &k : kinds)
    if (file.CountEntries(k.type) > 0)
      available |= k.bit;
  return available;
}

} // namespace

// ---- options -----------------------------------------------------------------------------------

bool PlotLoadOptions::KindAllowed(int k) const {
  // Loading the whole plot hangs on the same bit as loading its settings: a file with diagrams but
  // no settings object offers its diagrams, not a whole plot.
  switch (k) {
  case PlotLoadWhole:
  case PlotLoadSettings:
    return available & PlotHasSettings;
  case PlotLoadDiagrams:
    return available & PlotHasDiagrams;
  case PlotLoadParts:
    return available != 0;
  default:
    return false;
  }
}

// The parts that can be ticked for this file. Curves also bring the bare-data choice, and a file
// with none of the listed objects falls back to bare data alone. With axes and nothing else the
// result is PlotPartAxes | PlotPartReplaceAxes, so remembered options asking for bare data do not
// fit and the dialog comes up again.
uint16_t PlotLoadOptions::PartsAvailable() const {
  uint16_t offered = 0;
  if (available & PlotHasAxes)
    offered |= PlotPartAxes | PlotPartReplaceAxes;
  if (available & PlotHasDiagrams)
    offered |= PlotPartLayout;
  if (available & PlotHasTemplates)
    offered |= PlotPartTemplate;
  if (available & PlotHasCurves)
    offered |= PlotPartCurves | PlotPartDataOnly;
  return offered ? offered : static_cast<uint16_t>(PlotPartDataOnly);
}

// ---- from a file -------------------------------------------------------------------------------

int PlotWindow::OpenFileForImport(FName &name, const char *fileName, const char *title) {
  // A negative handle has already been reported here, so callers just return on it. An open handle
  // belongs to the caller, who must close it; the name that was opened is left in the given FName.
  name.SetOwner(this);
  if (fileName && *fileName)
    name.SetExternal(fileName);
  const char *error = nullptr;
  const char *caption = nullptr;
  const int handle = OpenImportFile(name, title, error, caption);
  if (handle < 0)
    FileErrorBox(this, name.Text(), error, caption, 0);
  return handle;
}

// Takes a 0-based diagram index, with -1 for a new diagram. True means that a load was started,
// not that it succeeded: LoadElements returns nothing and reports its errors itself.
bool PlotWindow::LoadElementsFromFile(const char *name, int32_t diagramIndex) {
  const int handle = OpenFileForImport(elementName_, name, kElementsTitle);
  if (handle <= 0)
    return false;
  // A copy is needed because the load changes elementName_ on its way: LoadElements sets it again
  // and LoadPartsFrom clears its external name.
  const std::string fileName = elementName_.Text();
  PlotLoadOptions &o = loadOptions_;
  o.window = this;
  UnknownFile probe;
  const int kind = probe.Identify(handle, fileName.c_str()).kind;
  o.available = PlotHasData;
  if (kind == FK_XDF) {
    xdfile xdf;
    // Attach returns an error text, or null on success. It gets a duplicate descriptor, so handle
    // stays open for the load after this look at the contents. If attaching fails, the file is
    // offered as bare data.
    if (!xdf.Attach(dup(handle), false)) {
      o.available = XdfAvailable(xdf);
      xdf.Close(false);
    }
    // A duplicated descriptor shares its file position with the original, so reading through xdf
    // has moved handle as well.
    lseek(handle, 0, SEEK_SET);
  }
  // The options count diagrams from 1, with 0 for a new one. A different target starts again at
  // its first curve, while the same target keeps the remembered curve. Index -1 gives 0 here,
  // which also undoes the number LoadPartsFrom stored for a diagram it created, so the next
  // dropped file gets a new diagram of its own.
  if (diagramIndex + 1 != o.targetDiagram) {
    o.targetDiagram = diagramIndex + 1;
    o.targetCurve = 1;
  }
  // A later file of a series can reuse the remembered choice without asking. Whole plots and
  // settings still bring up the dialog, and so do parts when one of them is missing from this
  // file.
  const bool skipDialog = o.series > PlotSeriesFirst && o.remembered && o.KindAllowed(o.kind) &&
                          (o.kind == PlotLoadDiagrams ||
                           (o.kind == PlotLoadParts && (o.parts & ~o.PartsAvailable()) == 0));
  bool load = skipDialog;
  if (!skipDialog)
    load = RunPlotLoadDialog(*this, o, fileName.c_str()) == IDOK;
  if (load)
    LoadElements(handle, fileName.c_str(), o, kind);
  ::close(handle);
  return load;
}

void PlotWindow::CmLoadElements() {
  elementName_.SetDlgFlags(OFN_FILEMUSTEXIST);
  if (!AskImportFileName(elementName_, kElementsTitle))
    return;
  // Copied because OpenFileForImport hands the name back to elementName_, which must not be given
  // a pointer into its own text.
  const std::string name = elementName_.Text();
  loadOptions_.series = PlotSeriesNone;
  LoadElementsFromFile(name.c_str(), CurrentIndex());
}

// Sends the load to the routine for its kind. The caller keeps handle and closes it. A whole plot
// is loaded by name, so that case comes before the handle check and works without an open file.
void PlotWindow::LoadElements(int handle, const char *name, PlotLoadOptions &options,
                              int fileKind) {
  if (options.kind == PlotLoadWhole) {
    LoadPlotFile(name, -1);
    return;
  }
  if (handle <= 0)
    return;
  xdfile xdf;
  const bool isXdf = fileKind == FK_XDF;
  if (isXdf) {
    if (const char *error = xdf.Attach(dup(handle), false)) {
      FileErrorBox(this, name, error, nullptr, 0);
      return;
    }
    elementName_.Set(name, 0x01);
  } else if (options.kind != PlotLoadParts) {
    return; // only bare data come from other files
  }
  switch (options.kind) {
  case PlotLoadSettings:
    LoadSettingsFrom(xdf, name);
    break;
  case PlotLoadDiagrams:
    LoadDiagramsFrom(xdf, name, options);
    break;
  default:
    // Without an xdf file there is no diagram to read parts from; the null pointer leaves
    // LoadPartsFrom with the bare data, which it reads through handle.
    LoadPartsFrom(isXdf ? &xdf : nullptr, handle, name, options, fileKind);
    break;
  }
  if (isXdf)
    xdf.Close(false);
}

void PlotWindow::LoadSettingsFrom(xdfile &file, const char *name) {
  const auto count = static_cast<int32_t>(file.CountEntries(XDF_PLOT));
  if (count == 0) {
    FileErrorBox(this, name, kNoSettings, nullptr, 0);
    return;
  }
  // A negative answer means that no item was chosen, and the plot stays as it was.
  const int chosen = AskItemNumber(this, count - 1, count, kWhichSettings, elementName_.Text());
  if (chosen < 0)
    return;
  PlotSettings settings;
  if (const char *error = file.ReadPlotSettings(chosen, settings, nullptr)) {
    FileErrorBox(this, name, error, nullptr, 0);
  } else {
    ApplyPageSettings(settings);
    hasFile_ = true;
    UpdateCaption(nullptr);
  }
  NotifyChanged();
  SetModified(false);
}

void PlotWindow::LoadDiagramsFrom(xdfile &file, const char *name, PlotLoadOptions &options) {
  const auto count = static_cast<int32_t>(file.CountEntries(XDF_DIAGRAM));
  if (count == 0) {
    FileErrorBox(this, name, kNoDiagrams, nullptr, 0);
    return;
  }
  // Reads diagram n of the file and hands it to the plot at the given position, -1 meaning the
  // end. After a read error, which is reported here, the unique_ptr frees the diagram and the list
  // is untouched.
  auto read = [&](int32_t n, int32_t position) {
    auto d = std::make_unique<Diagram>();
    char comment[kDiagramTitleRoom + 1] = {};
    if (const char *error = file.ReadDiagram(n, *d, 255, comment, false)) {
      FileErrorBox(this, name, error, nullptr, 0);
      return false;
    }
    AddDiagram(d.release(), 1, comment, position);
    return true;
  };
  const int32_t target = options.targetDiagram;
  // Reading comes before removing, so a diagram that cannot be read leaves the old one in place.
  // With target 2 the new diagram goes in at index 1, the old one moves to index 2, and that index
  // is what RemoveDiagram gets. Target 0, or one beyond the list, appends instead.
  if (target > 0 && target <= list_.Count()) {
    char prompt[80];
    std::snprintf(prompt, sizeof prompt, kReplaceWhich, target);
    const int chosen = AskItemNumber(this, count - 1, count, prompt, name);
    if (chosen < 0)
      return;
    // The new diagram takes the old one's place; the old one can come back by undo.
    if (read(chosen, target - 1))
      RemoveDiagram(target, true);
  } else {
    IndexList chosen;
    if (count == 1) {
      chosen.Add(0);
    } else {
      EnumListGenerator items(count, 0, "Diagramm %d");
      ListSelDialog dialog(this, chosen, items, name, kChooseDiagrams, 0, 0);
      if (dialog.RunModal() != IDOK)
        return;
    }
    chosen.Sort(false);
    // The first diagram that fails ends the loop; those added before it stay in the plot.
    for (uint64_t i = 0; i < chosen.count; ++i)
      if (!read(chosen.At(static_cast<int64_t>(i)), -1))
        break;
  }
  NotifyChanged();
}

// Works in two stages. Axes, layout, template and curves are read into a temporary diagram and
// moved from there to the target; bare data are then read straight from handle into the target.
// Without a target a new diagram is made first, and options.targetDiagram is updated to its
// number.
void PlotWindow::LoadPartsFrom(xdfile *file, int handle, const char *name, PlotLoadOptions &options,
                               int fileKind) {
  // Replacing axes just qualifies the axes part, so on its own it leaves nothing to load.
  const uint16_t parts = options.parts;
  if (!(parts & ~PlotPartReplaceAxes))
    return;
  // The bits LoadDiagramTemplate reads by: 1 axes, 2 curves, 4 curve template, 128 layout. Axes
  // with layout give 129. Bare data win over curves: with both ticked, bit 2 stays clear and the
  // data stage below loads them.
  uint32_t mask = 0;
  if (parts & PlotPartAxes)
    mask |= 1;
  if (parts & PlotPartLayout)
    mask |= 128;
  if (parts & PlotPartTemplate)
    mask |= 4;
  if ((parts & PlotPartCurves) && !(parts & PlotPartDataOnly))
    mask |= 2;
  std::unique_ptr<Diagram> temp;
  if (mask && file) {
    elementName_.SetOwner(this);
    elementName_.SetExternal(name);
    temp = LoadDiagramTemplate(elementName_, kPartsTitle, mask, -1);
    // Cleared at once, before the early return too, so that the next use of elementName_ does not
    // take this file again.
    elementName_.SetExternal(nullptr);
    if (!temp)
      return; // shown by the reader, or cancelled
  }
  bool replaceAxes = parts & PlotPartReplaceAxes;
  Diagram *target = options.targetDiagram > 0 ? list_.GetAt(options.targetDiagram - 1) : nullptr;
  // Noted before target is filled in below: at the end a diagram made here is scaled to its data,
  // while an existing one keeps its axis ranges.
  const bool hadTarget = target != nullptr;
  if (!target) {
    if (list_.Count() == 0)
      SetFileDirectory(name, 1);
    // With both axes and layout the temporary diagram is complete enough to become the target
    // itself. temp is then null, so the whole transfer below is skipped and curves that were read
    // come along without a selection.
    if (temp && (parts & PlotPartAxes) && (parts & PlotPartLayout)) {
      target = temp.release();
    } else {
      target = NewDiagramFromProfile(temp ? temp->type : int{Diag2D}, NewDiagramStandard, this);
      if (!target) {
        ErrorBox(this, kNoDiagram);
        return;
      }
      // The axes of a diagram fresh from the profile are placeholders, so loaded axes replace them
      // instead of being merged in.
      replaceAxes = true;
    }
    AddDiagram(target, 1, nullptr, -1);
    // The diagram was appended, so the list's count is its 1-based number. The data stage and the
    // final scaling find it by this.
    options.targetDiagram = list_.Count();
  }
  if (temp) {
    // Curves are left out of the copy because they are moved one by one below. Axes are copied
    // when they replace the target's; otherwise MergeInto adds them.
    uint32_t copy = 0;
    if (parts & PlotPartLayout)
      copy |= 0x80;
    if (parts & PlotPartTemplate)
      copy |= 4;
    if ((parts & PlotPartAxes) && replaceAxes)
      copy |= 1;
    // The block copy would take the source's type along with its layout.
    const int16_t type = target->type;
    temp->TransferParts(*target, copy);
    target->type = type;
    if ((parts & PlotPartAxes) && !replaceAxes)
      if (const char *error = temp->MergeInto(*target, 1, -1))
        ErrorBox(this, error);
    if ((mask & 2) && temp->curveCount > 0) {
      IndexList chosen;
      if (temp->curveCount == 1) {
        chosen.Add(0);
      } else {
        CurveListGenerator items(*temp, 0, 0);
        ListSelDialog dialog(this, chosen, items, kCurveChoice, kChooseCurves, 0, 0);
        // Cancelling the selection drops the curves alone; axes, layout and template have been
        // transferred already.
        if (dialog.RunModal() != IDOK)
          chosen.Reset(0);
      }
      int answer = IDNO;
      // 0 means no target curve: the curves are appended without the question about overwriting.
      const int32_t at = options.targetCurve;
      if (chosen.count > 0 && at > 0)
        answer = GetPrompter().MessageBox(this, kOverwriteCurves, Title(),
                                          MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer != IDCANCEL) {
        chosen.Sort(false);
        // Pointers are collected first because taking a curve out of temp shifts the indices of
        // those behind it. For the same reason CurveIndex is asked afresh before each removal.
        std::vector<Curve *> curves;
        for (uint64_t i = 0; i < chosen.count; ++i)
          if (Curve *c = temp->GetCurve(chosen.At(static_cast<int64_t>(i))))
            curves.push_back(c);
        // Each curve is inserted and, on Yes, the one it pushed back is deleted. With at = 2,
        // curves A and B and a target holding X, Y, Z: A gives X A Y Z, then X A Z; B gives X A B
        // Z, then X A B. Past the end, the insertion is clamped to the curve count and there is
        // nothing to delete.
        int32_t position = at - 1;
        for (Curve *c : curves) {
          // The curve must leave temp before the target takes it, since temp is destroyed below.
          temp->RemoveCurve(temp->CurveIndex(c));
          if (at <= 0) {
            target->AppendCurve(c);
            continue;
          }
          target->InsertCurveAt(c, std::min(position, target->curveCount));
          ++position;
          if (answer == IDYES && position < target->curveCount)
            target->DeleteCurve(position);
        }
      }
    }
    temp.reset();
  }
  if (parts & PlotPartDataOnly) {
    // Curves are passed on counted from 0; -1000 stands for no particular curve.
    const int32_t curve = options.targetCurve > 0 ? options.targetCurve - 1 : -1000;
    const int32_t before = list_.Count();
    LoadCurvesFromFile(handle, fileKind, name, options.targetDiagram - 1, curve);
    // The loader may put the data into a diagram of its own, which then becomes the one to be
    // scaled.
    if (list_.Count() > before)
      options.targetDiagram = list_.Count();
  }
  if (!hadTarget)
    if (Diagram *d = list_.GetAt(options.targetDiagram - 1))
      d->AutoScaleAll();
  NotifyChanged();
  Invalidate(true);
}

// ---- dropped files -----------------------------------------------------------------------------

void PlotWindow::LoadDroppedFiles(const DroppedFiles &drop) {
  // The dialogs of the loads process messages, so another drop could arrive in the middle of this
  // loop and change the shared options. Dropping is allowed again at the end.
  DragAcceptFiles(*this, false);
  // The questions of the loads must not open behind another program's window.
  if (Window *main = Application::Current() ? Application::Current()->GetMainWindow() : nullptr)
    main->SetFocus();
  PlotLoadOptions &o = loadOptions_;
  // The diagram under the drop point, the current one first; none offers a new diagram.
  int32_t target = DiagramAt(drop.point, -1);
  if (target < 0)
    target = DiagramAt(drop.point, 0);
  const size_t n = drop.paths.size();
  o.series = n >= 2 ? PlotSeriesFirst : PlotSeriesNone;
  // Forgetting the earlier choice makes the first file of this drop bring up the dialog.
  o.remembered = 0;
  for (size_t i = 0; i < n; ++i) {
    if (n >= 2 && i + 1 == n)
      o.series = PlotSeriesLast;
    // Names are taken whole: a cut name could name another file.
    LoadElementsFromFile(drop.paths[i].c_str(), target);
    if (o.dialogOpen)
      break;
  }
  o.series = PlotSeriesNone;
  DragAcceptFiles(*this, true);
}

LResult PlotWindow::EvDropFiles(const Message &m) {
  if (const DroppedFiles *drop = DroppedFilesOf(m.wParam))
    LoadDroppedFiles(*drop);
  return 0;
}

// ---- one xdf object ----------------------------------------------------------------------------

void PlotWindow::LoadXdfObject(int mode, int32_t index, const char *fileName) {
  // Mode 2 loads the single object at index; other modes add diagrams from the whole file and
  // ignore index.
  if (mode != 2) {
    const int handle = OpenFileForImport(elementName_, fileName, kElementsTitle);
    if (handle <= 0)
      return;
    // A copy, so that the choices remembered for the element dialog survive this load. Target 0
    // makes LoadDiagramsFrom append.
    PlotLoadOptions options = loadOptions_;
    options.kind = PlotLoadDiagrams;
    options.parts = PlotPartCurves;
    options.targetDiagram = 0;
    LoadElements(handle, fileName, options, FK_XDF);
    ::close(handle);
    return;
  }
  XtdDataFile file;
  if (const char *error = file.Open(fileName, false)) {
    FileErrorBox(this, fileName, error, nullptr, 0);
    return;
  }
  const char *error = nullptr;
  std::unique_ptr<Curve> curve;
  bool asTemplate = false;
  // An index outside the file's entries is treated like a free entry and ends in the message about
  // a bad index. The test for negative values must come before the cast, which would turn them
  // into large numbers.
  const uint16_t type = index >= 0 && static_cast<uint32_t>(index) <= file.LastEntry()
                            ? file.EntryType(index)
                            : uint16_t{XDF_FREE};
  // The index counts all objects of the file, while the read calls below take the number among
  // objects of the same type.
  const int32_t n = file.EntryOrdinal(index, type);
  if (type == XDF_FREE || n < 0) {
    error = kBadIndex;
  } else if (type == XDF_ARRAY || type == XDF_DATASET || type == XDF_APP_DATASET) {
    curve = std::make_unique<Curve>(2);
    error = file.ReadArrayIntoCurve(n, type, *curve, nullptr);
  } else if (type == XDF_DIAGRAM) {
    auto d = std::make_unique<Diagram>();
    char comment[kDiagramTitleRoom + 1] = {};
    if (!(error = file.ReadDiagram(n, *d, 255, comment, false))) {
      AddDiagram(d.release(), 1, comment, -1);
      NotifyChanged();
    }
  } else if (type == XDF_AXIS) {
    Diagram *d = CurrentDiagram();
    if (!d) {
      error = kFirstDiagram;
    } else {
      auto axis = std::make_unique<Axis>();
      if (!(error = file.ReadAxis(n, *axis, nullptr))) {
        const int groups = d->GroupCount();
        // -2 is the answer for a new group, which gets the number just past the last one: with
        // groups 0 to 2 the axis goes into group 3. A diagram without groups gets its first one
        // whatever the answer. Any other negative answer drops the axis without an error.
        int group = AskItemNumber(this, groups - 1, groups, kAxisGroup, kAxisCaption, kNewGroup);
        if (group == -2 || groups == 0)
          group = groups;
        if (group >= 0) {
          error = d->InsertAxis(axis.release(), group);
          NotifyChanged();
        }
      }
    }
  } else if (type == XDF_CURVE || type == XDF_CURVE_TEMPLATE) {
    asTemplate = type == XDF_CURVE_TEMPLATE;
    curve = std::make_unique<Curve>(2);
    error = file.ReadCurve(n, *curve, nullptr, asTemplate, false);
  } else if (type == XDF_PLOT) {
    if (AskSaveFirst(kLoadQuestion)) {
      PlotSettings settings;
      uint16_t diagrams[2] = {};
      // The settings are read before the plot is cleared, so if that fails the current diagrams
      // are still there.
      if (!(error = file.ReadPlotSettings(n, settings, diagrams))) {
        ApplyPageSettings(settings);
        Clear();
        error = LoadDiagrams(file, diagrams[1], diagrams[0], 0);
        hasFile_ = true;
        UpdateCaption(nullptr);
        NotifyChanged();
        SetModified(false);
      }
    }
  } else {
    error = kWrongType;
  }
  // Arrays, datasets, curves and templates all end here with their result in curve. An empty plot
  // first gets a diagram suited to the data, and the current diagram then takes ownership of the
  // curve.
  if (curve && !error) {
    const bool hadDiagram = list_.Count() > 0;
    if (!hadDiagram) {
      if (Diagram *d = NewDiagramFromProfile(CurveDims(*curve) == 2 ? Diag2D : Diag3D,
                                             NewDiagramStandard, this)) {
        AddDiagram(d, 1, nullptr, -1);
        NotifyChanged();
      }
    }
    if (Diagram *d = CurrentDiagram()) {
      if (asTemplate) {
        d->SetCurveTemplate(curve.release());
        SetModified(true);
      } else {
        d->AppendCurve(curve.release());
        NotifyChanged();
        // Scaling is limited to a diagram made just now; an existing one keeps the ranges its user
        // has set.
        if (!hadDiagram)
          d->AutoScaleAll();
      }
    }
  }
  file.Close(false);
  if (error)
    FileErrorBox(this, fileName, error, nullptr, 0);
}

// Answers 1 once a load has been tried, even if it reported an error, and 0 for a message it does
// not take. A record whose kind is not xdf goes the whole-file way even when wParam is 0.
LResult PlotWindow::EvLoadXdfObject(const Message &m) {
  // wParam 0 loads the object, 1 the whole file; copies (2) are not taken here.
  const auto *record = reinterpret_cast<const XdfObjectRecord *>(m.lParam);
  if (!record || !record->fileName || m.wParam > 1)
    return 0;
  const bool object = m.wParam == 0 && record->kind == kObjectFileXdf;
  LoadXdfObject(object ? 2 : 1, record->index, record->fileName);
  return 1;
}
