// The main client's side of the text windows: command 7497 opens an editor, command 7119 the
// project description, and both kinds come back from a project.

#include "app/client/brelix.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_records.h"
#include "app/project/project_writer.h"
#include "app/texts/edit_frame.h"
#include "app/texts/pdoc_frame.h"
#include "app/texts/text_windows.h"
#include "platform/command_enabler.h"

using namespace platform;

namespace {

// Gives null when the client is of another class, which the window kind callbacks below turn into
// a null result.
Brelix *AsClient(MdiClient &client) { return dynamic_cast<Brelix *>(&client); }

} // namespace

EditFrame *OpenEditFrame(Brelix &client) {
  EditFrame *frame = EditFrame::CreateEditor(client, 0);
  // Until creation succeeds the frame belongs to this function, which therefore deletes it on
  // failure and answers null.
  if (!frame->CreateShown(500, 300, client.CurrentLayerIndex())) {
    delete frame;
    return nullptr;
  }
  client.ActivateChild(frame);
  return frame;
}

EditFrame *RestoreEditFrame(Brelix &client, const ProjectWindowRecord &record, xdfile &project,
                            const char **message) {
  // The window keeps the number from its record, whereas a new editor passes 0.
  EditFrame *frame = EditFrame::CreateEditor(client, record.WindowId());
  // On this failure message is left untouched, so a caller has to set it to null beforehand to
  // tell the cases apart.
  if (!frame->CreateFromRecord(record.Rect(), record.style, record.layerWord)) {
    delete frame;
    return nullptr;
  }
  const char *error = frame->LoadData(project);
  if (message)
    *message = error;
  return frame;
}

void InstallTextWindows(Brelix &client) {
  // The hooks hold a plain pointer to the client. They are stored in the client's own services and
  // must not be copied to anything that outlives it.
  Brelix *self = &client;
  // Command 7497 makes its editor through the window kind; 7119 toggles, so it has its own.
  client.services.commands[static_cast<int>(CommandService::ProjectDescription)] =
      [self](int, int) { ShowProjectDescription(*self, nullptr); };
  client.services.enablers[static_cast<int>(CommandService::ProjectDescription)] =
      [self](int, CommandEnabler &ce) {
        // The check mark comes from a fresh search for the window each time, so there is no
        // separate flag to keep in step.
        ce.SetCheck(FindProjectDescription(*self) ? BST_CHECKED : BST_UNCHECKED);
      };
}

void RegisterTextWindowKinds() {
  WindowKindEntry editor;
  editor.kind = WindowKind::Editor;
  editor.create = [](MdiClient &client) -> DMDIChild * {
    Brelix *brelix = AsClient(client);
    return brelix ? OpenEditFrame(*brelix) : nullptr;
  };
  editor.readRecord = [](MdiClient &client, const ProjectWindowRecord &record,
                         xdfile &project) -> DMDIChild * {
    Brelix *brelix = AsClient(client);
    if (!brelix)
      return nullptr;
    const char *message = nullptr;
    EditFrame *frame = RestoreEditFrame(*brelix, record, project, &message);
    // No message does not prove success: frame is null as well when the window could not be
    // created, and that null is passed on without an error text.
    if (!message)
      return frame;
    // The reader reports the entry's error and ends; the window keeps what was read.
    SetProjectRestoreError(message);
    return nullptr;
  };
  RegisterWindowKind(std::move(editor));

  WindowKindEntry description;
  description.kind = WindowKind::ProjectDescription;
  description.create = [](MdiClient &client) -> DMDIChild * {
    Brelix *brelix = AsClient(client);
    return brelix ? ShowProjectDescription(*brelix, nullptr) : nullptr;
  };
  // The file parameter has no name because only the record is handed on; this path also sets no
  // restore error.
  description.readRecord = [](MdiClient &client, const ProjectWindowRecord &record,
                              xdfile &) -> DMDIChild * {
    Brelix *brelix = AsClient(client);
    return brelix ? ShowProjectDescription(*brelix, &record) : nullptr;
  };
  RegisterWindowKind(std::move(description));
}
