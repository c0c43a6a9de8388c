// The fit window kind in the main client's table: new fit windows, .fmo files and fit windows
// rebuilt from projects.

#include "fit/window/fit_frame.h"
#include "fit/window/fit_requests.h"

#include "app/client/brelix.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_records.h"
#include "app/project/project_writer.h"

#include <new>

namespace {

constexpr int kNewWidth = 600;
constexpr int kNewHeight = 450;
constexpr char kNoFitWindow[] = "Erzeugen eines Fitfensters fehlgeschlagen!";

// The fit-window counter of the client (the fallback counter without one).
int32_t *FitCounter(platform::MdiClient &client) {
  auto *brelix = dynamic_cast<Brelix *>(&client);
  return brelix ? brelix->windowIds.For(WindowKind::Fit) : nullptr;
}

FitFrame *NewFitFrame(platform::MdiClient &client, const char *file) {
  FitFrame *frame = nullptr;
  try {
    frame = new FitFrame(&client, FitCounter(client), file);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  auto *brelix = dynamic_cast<Brelix *>(&client);
  const int layer = brelix ? brelix->CurrentLayerIndex() : 0;
  if (!frame->CreateShown(kNewWidth, kNewHeight, layer)) {
    delete frame;
    return nullptr;
  }
  return frame;
}

} // namespace

FitFrame *RestoreFitFrame(platform::MdiClient &client, const ProjectWindowRecord &record,
                          xdfile &project) {
  FitFrame *frame = nullptr;
  try {
    frame = new FitFrame(&client, record.WindowId());
  } catch (const std::bad_alloc &) {
    SetProjectRestoreError(kNoFitWindow);
    return nullptr;
  }
  if (!frame->CreateFromRecord(record.Rect(), record.style, record.layerWord)) {
    delete frame;
    SetProjectRestoreError(kNoFitWindow);
    return nullptr;
  }
  if (const char *error = frame->RestoreFromProject(record, project)) {
    // The reader reports the entry's error and ends; the window keeps what was read.
    SetProjectRestoreError(error);
    return nullptr;
  }
  return frame;
}

void RegisterFitWindowKind() {
  WindowKindEntry fit;
  fit.kind = WindowKind::Fit;
  fit.extensions = {"fmo"};
  fit.create = [](platform::MdiClient &client) -> DMDIChild * {
    return NewFitFrame(client, nullptr);
  };
  // The frame reads the file once it is set up and reports what fails there itself; a fit
  // window opens at its own place.
  fit.openFile = [](platform::MdiClient &client, const std::string &file,
                    std::optional<platform::Point>) -> DMDIChild * {
    return NewFitFrame(client, file.c_str());
  };
  if (kFitProjectEntries)
    fit.readRecord = RestoreFitFrame;
  fit.request = [](ClientRequest &request) {
    if (Brelix *client = Brelix::Instance())
      HandleFitRequest(*client, request);
    else
      request.code = 0;
  };
  RegisterWindowKind(std::move(fit));
}
