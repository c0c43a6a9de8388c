/*
 * Connects a plot view to the MDI child that frames it. Both constructors hand the view's window
 * to the base as client window and then set up menu and icon. Saving asks the view for its display
 * bits and records, and a save-settings message is sent on to the view's window. The frame holds
 * the view by reference, so the view must stay alive as long as the frame uses it.
 */
#include "app/plotframe/plot_frame.h"

#include "app/plotframe/res/plot_frame_resources.h"

#include "base/datafile/xdf_file.h"
#include "platform/mdi_frame_menu.h"
#include "platform/response_table.h"
#include "ui/dialog/client_request.h"
#include "ui/files/fname.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

using namespace platform;

PlotFrame::PlotFrame(MdiClient *client, std::string_view title, PlotFrameView &view,
                     int32_t *counter)
    : DMDIChild(client, title, counter, &view.ViewWindow()), view_(view) {
  SetupMenu();
}

PlotFrame::PlotFrame(MdiClient *client, std::string_view title, PlotFrameView &view,
                     int32_t windowId)
    : DMDIChild(client, title, windowId, &view.ViewWindow()), view_(view) {
  SetupMenu();
}

// The order counts: the client edits the local menu description through the pointer in the
// message, so it must be sent before the description is set, and the icon is registered before it
// is selected by id.
void PlotFrame::SetupMenu() {
  MenuDescr descr(kPlotMenuId, {1, 5, 1, -1, 0, 0});
  // The client puts its project popup at the top of the first popup.
  SendToMainWindow(this, kMsgProjectMenu, 0, reinterpret_cast<LParam>(&descr), kToClient);
  SetMenuDescr(descr);
  SetId(kPlotMenuId);
  RegisterPlotFrameResources();
  SetIcon(ApplicationModule(), kPlotFrameIconId);
}

bool PlotFrame::StateQuery(int code) {
  // A saved project holds the plot: it is no longer changed.
  if (code == -4)
    view_.ClearChanged();
  return DMDIChild::StateQuery(code);
}

void PlotFrame::GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) {
  if (version) {
    version[0] = kPlotFrameSaveVersion;
    version[1] = 1;
  }
  if (extra && capacity >= 1)
    extra[0] = view_.DisplayBits();
}

// The plot's records come first, then the file-name entry, and the first error ends the save.
// PlotFile fills in the flag, so it has to run before WriteTo reads it.
const char *PlotFrame::SaveData(xdfile &file) {
  if (const char *e = view_.WritePlot(file))
    return e;
  bool flag = false;
  const FName &name = view_.PlotFile(flag);
  return name.WriteTo(file, flag);
}

LResult PlotFrame::EvSaveSettings(WParam, LParam) {
  view_.ViewWindow().SendMessage(WM_SAVE_SETTINGS, 0, 0);
  return 0;
}

std::optional<LResult> PlotFrame::Respond(const Message &m) {
  // The table is shared by all frames, so the frame is passed in at each lookup; unmatched
  // messages go on to the base class.
  static const ResponseTable<PlotFrame> table{
      OnMessage(WM_SAVE_SETTINGS, &PlotFrame::EvSaveSettings),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return DMDIChild::Respond(m);
}
