// The image window in project files: the run of its image edit and its image-edit file name.
#include "app/client/brelix.h"
#include "app/project/project_records.h"
#include "app/project/project_writer.h"
#include "base/datafile/xdf_file.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/mdi_client.h"

const char *BitmapFrame::SaveData(xdfile &file) {
  // A null return means no error, so a window without a view passes as saved with nothing written.
  if (!view_)
    return nullptr;
  if (const char *error = view_->WriteEdit(file, true))
    return error;
  // Reached after the whole edit is written; LoadData reads the two parts back in this same order.
  return view_->EditFileName().WriteTo(file, view_->EditBound());
}

const char *BitmapFrame::LoadData(xdfile &file, const char *projectName) {
  if (!view_)
    return nullptr;
  if (const char *error = view_->ReadEdit(file, -1, 1, projectName))
    return error;
  file.NextEntry();
  bool bound = false;
  const char *error = view_->EditFileName().ReadFrom(-1, file, bound);
  // The flag read from the file is dropped, even when reading the name failed: a restored window
  // starts unbound from its image-edit file.
  view_->SetEditBound(false);
  return error;
}

bool BitmapFrame::StateQuery(int code) {
  if (code == -4 && view_)
    view_->SetEditBound(false);
  return DMDIChild::StateQuery(code);
}

BitmapFrame *RestoreImageWindow(platform::MdiClient &client, const ProjectWindowRecord &record,
                                xdfile &project, const char *projectName, const char **message) {
  auto *view = new BitmapView(&client, -1, nullptr, 0);
  auto *frame = new BitmapFrame(&client, view, record.WindowId());
  // Creation comes before LoadData, so a window that cannot be made leaves the project file unread
  // here and message untouched.
  if (!frame->CreateFromRecord(record.Rect(), record.style, record.layerWord)) {
    delete frame;
    return nullptr;
  }
  // The frame is returned with or without an error, so a caller must look at message, which is
  // null on success.
  const char *error = frame->LoadData(project, projectName);
  if (message)
    *message = error;
  return frame;
}

DMDIChild *RestoreImageWindowRecord(platform::MdiClient &client, const ProjectWindowRecord &record,
                                    xdfile &project) {
  // A client that is not a Brelix gives a null project name.
  auto *brelix = dynamic_cast<Brelix *>(&client);
  const char *message = nullptr;
  BitmapFrame *frame = RestoreImageWindow(client, record, project,
                                          brelix ? brelix->projectName.Text() : nullptr, &message);
  // A failed creation returns null too, but sets no restore error here.
  if (!frame || !message)
    return frame;
  // The reader reports the edit's error and ends; the window keeps what was read.
  SetProjectRestoreError(message);
  return nullptr;
}
