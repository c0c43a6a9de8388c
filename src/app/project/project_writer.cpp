// The project file: header, description, data sets, windows, variables, recent lists, tool
// buttons and layer names, in that order.

#include "app/project/project_writer.h"

#include "app/client/brelix.h"
#include "app/mdi/dmdi_child.h"
#include "app/project/project_records.h"
#include "app/texts/pdoc_frame.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "platform/application.h"
#include "script/saved_variables.h"
#include "ui/files/recent_lists.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/packed_window_pos.h"

#include <array>
#include <vector>

using namespace platform;

namespace {

constexpr const char kWriting[] = "Projekt wird gespeichert";
constexpr const char kWindowsLost[] =
    "Interner Fehler: geöffnete Fenster konnten nicht gespeichert werden!";
constexpr uint32_t kClipSiblings = 0x04000000;
constexpr uint32_t kClipChildren = 0x02000000;
constexpr uint32_t kMaximize = 0x01000000;
constexpr uint32_t kOverlappedWindow = 0x00CF0000;
constexpr uint32_t kChildStyle = WS_CHILD | kClipSiblings | kClipChildren | kOverlappedWindow;

// Position of a kind in the save order, which is also its index in the header's window counts.
// Kinds outside the order give -1, and WriteBody leaves their windows out.
int SlotOfKind(WindowKind kind) {
  for (int s = 0; s < 9; ++s)
    if (kProjectSaveOrder[s] == kind)
      return s;
  return -1;
}

void StatusText(const char *text) {
  Application *app = Application::Current();
  if (Window *main = app ? app->GetMainWindow() : nullptr)
    main->SendMessage(kMsgStatusText, 2, reinterpret_cast<LParam>(text));
}

// Takes a snapshot of one window for its record. The style is put together from constants and the
// window's present state, not read from the window.
ProjectWindowRecord RecordOf(Brelix &client, DMDIChild &w) {
  ProjectWindowRecord r;
  const int32_t id = w.GetWindowId();
  r.kind = static_cast<uint16_t>(WindowKindOfId(id));
  // WindowId() later adds WindowKindBase(kind) to this offset, so the base taken off here must be
  // the same one for the id to come back.
  r.idOffset = static_cast<uint16_t>(id - WindowIdBase(id));
  const Rect screen = w.GetWindowRect();
  // The window rectangle is in screen coordinates. Relative to the client, the position stays
  // valid when the main frame stands elsewhere: left edge 300 with the client's origin at 200 is
  // stored as 100.
  const Point topLeft = client.ScreenToClient({screen.left, screen.top});
  r.x = topLeft.x;
  r.y = topLeft.y;
  r.width = screen.Width();
  r.height = screen.Height();
  r.style = kChildStyle | WS_VISIBLE;
  if (w.IsMinimized())
    r.style |= ProjectWindowRecord::kMinimize;
  else if (w.IsMaximized())
    r.style |= kMaximize;
  // Starts at zero, so a window that sets no version counts as having no entries of its own, and
  // WriteWindow then skips its SaveData.
  uint16_t version[2] = {};
  w.GetSaveInfo(version, r.extra, ProjectWindowRecord::kExtra);
  r.saveVersion = version[0];
  r.saveWord = version[1];
  r.layerWord = w.GetLayerWord();
  return r;
}

} // namespace

const char *WriteRecordEntry(xdfile &file, uint16_t type, uint16_t aux,
                             const unsigned char *bytes, uint32_t size) {
  uint32_t entry = 0;
  if (const char *text = file.NewEntry(entry, aux))
    return text;
  // A failed write closes the file here, while a failed NewEntry just returns its text;
  // WriteProject therefore asks IsOpen before closing after an error.
  if (DataFileError code = file.WriteCode(bytes, size)) {
    file.Close(false);
    return file.ErrorText(code);
  }
  file.SetEntryType(entry, type);
  file.AddDataSize(size);
  return nullptr;
}

namespace {

// The record goes first and the window's own entries follow it directly. Its saveVersion tells a
// reader whether to expect them.
const char *WriteWindow(Brelix &client, xdfile &file, DMDIChild &w) {
  StatusText(kWriting);
  const ProjectWindowRecord r = RecordOf(client, w);
  unsigned char bytes[ProjectWindowRecord::kSize];
  r.Write(bytes);
  if (const char *text = WriteRecordEntry(file, XDF_APP_VIEW, r.kind, bytes, sizeof bytes))
    return text;
  if (r.saveVersion != 0)
    if (const char *text = w.SaveData(file))
      return text;
  return nullptr;
}

// Collects windows and data sets first, because the header leads the file and already states how
// many of each follow. The entries are then written from the same collections and flags, which
// keeps header and contents in step. The first error text ends the work, with the file possibly
// still open.
const char *WriteBody(Brelix &client, xdfile &file, const ProjectWriteOptions &options,
                      std::string &warning) {
  // An open description window hands its text to the buffer first.
  GetProjectDescription(client);
  // Windows by kind, in child-list order.
  std::array<std::vector<DMDIChild *>, 9> windows;
  client.ForEachChild([&](DMDIChild &w) {
    const int slot = SlotOfKind(WindowKindOfId(w.GetWindowId()));
    if (slot >= 0)
      windows[static_cast<std::size_t>(slot)].push_back(&w);
  });
  std::vector<int> sets;
  for (uint32_t i = 0; i < client.DataSetCount(); ++i) {
    const BrelixData *set = client.DataSet(static_cast<int>(i));
    // Only sets with data in X, Y or a used Z are saved, under their original indices. If 0, 3 and
    // 5 hold data, the header gets a count of 3 and a last set of 5.
    if (set->X.Dims() || set->Y.Dims() || (!set->noZ && set->Z.Dims()))
      sets.push_back(static_cast<int>(i));
  }
  // Comes before the window records are made, since their layer word carries the stacking rank.
  client.layers.SaveStackingOrder();

  ProjectHeader h;
  h.dataSetCount = static_cast<uint32_t>(sets.size());
  h.lastDataSet = sets.empty() ? 0 : static_cast<uint32_t>(sets.back());
  // Tested after GetProjectDescription above, so text typed in an open description window counts
  // too.
  if (client.description.TotalSize() > 0)
    h.flags |= ProjectHeader::HasDescription;
  RecentLists &recent = RecentLists::Instance();
  if (options.recentLists)
    for (int g = 0; g < 7; ++g)
      if (recent.FileMenu(g).HasList())
        h.flags |= 1u << (ProjectHeader::RecentBase + g);
  for (int i = 0; i < 7; ++i) {
    const WindowKind kind = kProjectCounterOrder[i];
    // Stored relative to the kind's base: a plot counter at 15305 becomes 3.
    h.counters[i] = *client.windowIds.For(kind) - WindowKindBase(kind);
  }
  for (int s = 0; s < 9; ++s)
    h.windowCounts[s] = static_cast<uint16_t>(windows[static_cast<std::size_t>(s)].size());
  h.currentDataSet = static_cast<uint32_t>(client.ActiveDataSet());
  const int32_t plot = client.CurrentWindowNumber();
  // Anything below the plot range is raised to its start, so the result is never negative: 15304
  // gives 2, while both 15302 and no current plot give 0.
  h.currentPlot = (plot >= 15302 ? plot : 15302) - 15302;
  for (int i = 0; i < 16; ++i)
    h.palette[i] = client.palette.colors[i];
  h.nextLoadTarget = client.nextLoadTarget;
  h.toolButtons = static_cast<uint16_t>(client.toolButtons.list.Entries().size());
  // Asked once and kept, so that the mark in the header and the names block at the end of the file
  // agree.
  const bool names = client.layers.NamesChanged();
  h.layerNamesMark = names ? kLayerNamesMark : 0;
  h.currentLayer = static_cast<uint32_t>(client.CurrentLayer());
  PackWindowPos(h.dialogPosition, client.ModelessDialog(0, 0, kNoDialogPosition), &client);

  unsigned char head[ProjectHeader::kSize];
  h.Write(head);
  if (const char *text = WriteRecordEntry(file, XDF_APP_PROJECT, 0, head, sizeof head))
    return text;

  if (h.flags & ProjectHeader::HasDescription)
    if (const char *text = file.WriteBlockChain(XDF_RTF, client.description, 0))
      return text;
  for (int index : sets)
    if (const char *text = client.WriteDataSetEntry(file, index))
      return text;
  uint32_t written = 0;
  // Goes through the kinds in save order, matching the order of the header's counts, and within a
  // kind in child-list order.
  for (const auto &kind : windows)
    for (DMDIChild *w : kind) {
      if (const char *text = WriteWindow(client, file, *w))
        return text;
      ++written;
    }
  uint32_t counted = 0;
  for (uint16_t n : h.windowCounts)
    counted += n;
  // The header's counts have 16 bits. A kind with 65536 windows would be counted as 0, and the
  // save is given up here instead of leaving a header that contradicts the file.
  if (written != counted) {
    file.Close(false);
    return kWindowsLost;
  }
  NewStr note;
  if (const char *text = SaveVariables(file, 0, note))
    return text;
  // A note from the variable writer does not fail the save; it only reaches the caller as a
  // warning, which stays untouched when there is no note.
  if (note.text && *note.text)
    warning = note.text;
  // Each group takes two entry types, an even one for its files and the next odd one for its
  // directories: group 2 uses 17704 and 17705. The directory list is written whenever the group's
  // file list was flagged, with no test of its own.
  for (int g = 0; g < 7; ++g)
    if (h.flags & (1u << (ProjectHeader::RecentBase + g))) {
      if (const char *text =
              recent.FileMenu(g).SaveToXdf(file, static_cast<uint16_t>(17700 + 2 * g)))
        return text;
      if (const char *text =
              recent.DirMenu(g).SaveToXdf(file, static_cast<uint16_t>(17701 + 2 * g)))
        return text;
    }
  if (const char *text = client.toolButtons.list.SaveTo(file))
    return text;
  if (names) {
    const std::vector<uint8_t> block = client.layers.NamesBlock();
    if (const char *text = file.WriteBlob(XDF_LAYER_NAMES, block.data(), block.size(), 0))
      return text;
  }
  return nullptr;
}

} // namespace

// Wraps WriteBody with what must happen on every outcome: the status text is taken back and the
// file closed. Close(true) completes the file, and its own error text becomes the result, so a
// failure at that last step is reported as well.
const char *WriteProject(Brelix &client, xdfile &file, const ProjectWriteOptions &options,
                         std::string &warning) {
  file.SetContentStamp(kProjectStamp);
  const char *error = WriteBody(client, file, options, warning);
  StatusText(nullptr);
  if (error) {
    // Some error paths have already closed the file, such as a failed record write or the window
    // count check.
    if (file.IsOpen())
      file.Close(false);
    return error;
  }
  return file.Close(true);
}
