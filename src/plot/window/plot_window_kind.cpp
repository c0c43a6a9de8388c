// The plot window kind in the main client's table: plot frames rebuilt from projects.

#include "plot/window/framed_plot_window.h"
#include "plot/window/plot_hooks.h"
#include "plot/window/plot_requests.h"

#include "app/client/brelix.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_records.h"
#include "app/project/project_writer.h"
#include "datasets/model/plot_selection.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/client_request.h"
#include "base/datafile/xdf_file.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "ui/files/fname.h"

#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kCmPlotFromSelection = 7496;
constexpr char kNoPlot[] = "Erzeugen eines Plots fehlgeschlagen!";

// The plot's file name is the first text entry after its records; the next window's record
// ends the search.
bool SeekFileName(xdfile &file, uint32_t from) {
  // LastEntry() is itself a usable entry, so the loop includes it. On success the file is left
  // standing on the string, which RestorePlotFrame needs before it reads the name; on failure the
  // position is not moved.
  for (uint32_t i = from; i <= file.LastEntry(); ++i) {
    const uint16_t type = file.Entry(i).type;
    if (type == XDF_FREE || type == XDF_APP_VIEW)
      return false;
    if (type == XDF_STRING) {
      file.SetCurrentEntry(i);
      return true;
    }
  }
  return false;
}

// Curves over data sets were stored with the set's number only: they borrow its arrays again.
void BindDataSets(PlotWindow &plot, const Brelix &client) {
  // Empty slots in the diagram list are skipped, and so are curves whose data set index is
  // negative, since those do not refer to a data set.
  DiagramList &list = plot.Diagrams();
  for (int32_t i = 0; i < list.Count(); ++i)
    if (Diagram *d = list.GetAt(i))
      for (Curve *c = d->curves; c; c = c->next)
        if (const int32_t index = c->DataSetIndex(); index >= 0)
          c->BindDataSet(client.DataSet(index), index, true);
}

} // namespace

// There are three outcomes: null with a message when no frame could be made, a frame with a
// message when reading stopped partway, and a frame with a null message on success. Callers must
// therefore test the message as well as the pointer.
PlotFrame *RestorePlotFrame(platform::MdiClient &client, const ProjectWindowRecord &record,
                            xdfile &project, const char **message) {
  *message = nullptr;
  FramedPlotWindow *plot = nullptr;
  PlotFrame *frame = nullptr;
  // Both pointers are declared outside the block so that the handler can see them. If allocating
  // the frame throws, the plot already exists and must be deleted; if allocating the plot throws,
  // the pointer is still null and the delete does nothing.
  try {
    plot = new FramedPlotWindow("");
    frame = new PlotFrame(&client, "", *plot, record.WindowId());
  } catch (const std::bad_alloc &) {
    delete plot;
    *message = kNoPlot;
    return nullptr;
  }
  // From here on only the frame is deleted on failure; the plot was handed to it at construction
  // and is not freed separately.
  if (!frame->CreateFromRecord(record.Rect(), record.style, record.layerWord)) {
    delete frame;
    *message = kNoPlot;
    return nullptr;
  }
  // The position is noted before loading because the load moves through the file. The search for
  // the name then starts one entry after the settings, wherever the load stopped.
  const uint32_t settings = project.CurrentEntry();
  *message = plot->LoadFromXdf(project, PlotWindow::kLoadDataSetReferences);
  // Also the diagrams read before an error draw their data sets.
  if (const auto *brelix = dynamic_cast<const Brelix *>(&client))
    BindDataSets(*plot, *brelix);
  if (*message)
    return frame;
  // The first extra word is applied only if the record's save word is at least 1; otherwise the
  // plot keeps its own state word.
  if (record.saveWord >= 1)
    plot->SetStateWord(static_cast<uint32_t>(record.extra[0]));
  if (!SeekFileName(project, settings + 1)) {
    *message = project.ErrorText(DFE_UNKNOWN_OBJECT);
    return frame;
  }
  bool flag = false;
  // The assignment inside the condition is intended: a non-null answer is both the error text for
  // the caller and the reason to stop.
  if ((*message = plot->PlotFileName().ReadFrom(-1, project, flag)))
    return frame;
  // Steps past the name so that whatever is read next does not meet it again. The caption is
  // updated last, after the name and the file flag have been set.
  project.NextEntry();
  plot->SetHasFile(false);
  plot->UpdateCaption(nullptr);
  return frame;
}

void RegisterPlotWindowKind() {
  WindowKindEntry plot;
  plot.kind = WindowKind::Plot;
  plot.create = [](platform::MdiClient &client) -> DMDIChild * {
    auto *brelix = dynamic_cast<Brelix *>(&client);
    // OpenPlotFrame answers the inner plot window, while the table wants the MDI child around it,
    // hence the step to the parent.
    PlotWindow *window = brelix ? OpenPlotFrame(*brelix, nullptr, nullptr, nullptr) : nullptr;
    return window ? dynamic_cast<DMDIChild *>(window->GetParent()) : nullptr;
  };
  plot.extensions = {"qgm"};
  // A project linked to the plots' code still opens as the project.
  plot.openFile = [](platform::MdiClient &client, const std::string &file,
                     std::optional<platform::Point> placement) -> DMDIChild * {
    auto *brelix = dynamic_cast<Brelix *>(&client);
    if (!brelix)
      return nullptr;
    // This test comes before a plot is opened, so a project leaves no empty plot behind. The null
    // answer then means that no plot frame was made, not that opening failed.
    if (FileHoldsProject(file)) {
      brelix->OpenProject(file.c_str(), false);
      return nullptr;
    }
    PlotWindow *window = OpenPlotFrame(*brelix, nullptr, nullptr, nullptr, placement);
    if (!window)
      return nullptr;
    // A file that cannot be read was reported; the empty plot stays.
    window->LoadPlotFile(file.c_str(), -1);
    return dynamic_cast<DMDIChild *>(window->GetParent());
  };
  plot.readRecord = [](platform::MdiClient &client, const ProjectWindowRecord &record,
                       xdfile &project) -> DMDIChild * {
    const char *message = nullptr;
    // When there is a message the answer is null even though a frame may exist, so the error must
    // be taken from SetProjectRestoreError.
    PlotFrame *frame = RestorePlotFrame(client, record, project, &message);
    if (!message)
      return frame;
    // The reader reports the entry's error and ends; the window keeps what was read.
    SetProjectRestoreError(message);
    return nullptr;
  };
  plot.request = [](ClientRequest &request) {
    if (Brelix *client = Brelix::Instance())
      HandlePlotRequest(*client, request);
    else
      request.code = 0;
  };
  RegisterWindowKind(std::move(plot));
}

void InstallPlotWindows(Brelix &client) {
  Brelix *self = &client;
  // "&Plot erstellen...": the plot-curve dialog makes the plots.
  auto &commands = client.services.commands[static_cast<int>(CommandService::PlotWindow)];
  // The capture copies the handler installed so far before the assignment replaces it. Other
  // command ids are passed on to that copy, or ignored when it is empty.
  commands = [self, before = commands](int id, int argument) {
    if (id != kCmPlotFromSelection) {
      if (before)
        before(id, argument);
      return;
    }
    if (const PlotGridHooks &hooks = ThePlotGridHooks(); PlotHookSet(hooks.plotFromSelection))
      hooks.plotFromSelection(*self);
    else
      self->NotAvailable();
  };
  client.services.plotCurveLayout = [self](const int32_t *record, CurveLayoutX &layout) {
    return PlotCurveLayout(*self, record, layout);
  };
  client.services.addDataSetToPlot = [self](int index, int32_t plot, int32_t packed) {
    CurveSource source;
    source.marker = CurveSource::kDataSet;
    source.index = index;
    return AddToPlot(*self, plot, packed, source);
  };
  client.services.openPlotWindow = [self](void *plot, int64_t options) -> DMDIChild * {
    // The 64-bit option carries the address of the title text, so 0 becomes a null title. The
    // untyped plot pointer must have been made from a Diagram pointer.
    const auto *title = reinterpret_cast<const char *>(static_cast<intptr_t>(options));
    PlotWindow *window = OpenPlotFrame(*self, static_cast<Diagram *>(plot), title, nullptr);
    return window ? dynamic_cast<DMDIChild *>(window->GetParent()) : nullptr;
  };
  client.services.fillDiagramList = [](DMDIChild &frame, IdxSel &list) {
    auto *plot = dynamic_cast<PlotWindow *>(frame.GetClientWindow());
    if (!plot)
      return -1;
    std::vector<std::string> items;
    plot->ListDiagrams(items);
    // List entries carry numbers counted from 1: three diagrams get 1, 2 and 3. A frame without a
    // plot window answers -1 and adds nothing.
    for (size_t i = 0; i < items.size(); ++i)
      list.AddItem(items[i], static_cast<int32_t>(i + 1));
    return plot->CurrentIndex();
  };
  // Request 12 carries either a plot selection or the client's query over flagged data sets.
  client.services.plotSelectionShows = [](void *selection, int index) {
    // The pointer must have been passed as a DDtIterator, because the dynamic casts below start
    // from that type. For a plot selection the index is checked against the size before the entry
    // is read.
    auto *walk = static_cast<DDtIterator *>(selection);
    if (!walk || index < 0)
      return 0;
    if (auto *q = dynamic_cast<DDtQuery *>(walk))
      return q->Matches(static_cast<uint32_t>(index)) ? 1 : 0;
    auto *s = dynamic_cast<PlotSelection *>(walk);
    return s && static_cast<uint32_t>(index) < s->size &&
                   (s->Entry(static_cast<uint32_t>(index)).flags & PsSelected)
               ? 1
               : 0;
  };
  client.services.setPaperColour = [](platform::Window &window, int32_t colour) {
    auto *diagrams = dynamic_cast<DiagWindow *>(&window);
    if (!diagrams)
      return false;
    diagrams->SetPaperColor(colour);
    diagrams->Invalidate(true);
    return true;
  };
}
