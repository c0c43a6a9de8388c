/*
 * Saves, restores and opens data views as child windows of the client. Saving turns the view's
 * selection into a list of 32-bit words followed by the diagram; restoring checks that list before
 * it makes a window, then sets flags, entries and axes before the window is created, because
 * creation already rebuilds the curves from them. New views come from the menu command, from
 * loaded files, from dropped data sets and from project records. Most callers choose the sets by
 * setting a flag bit on them and passing that bit to OpenDataFrame, whose new view selects the
 * sets that carry it.
 */
#include "datasets/view/data_frame.h"

#include "app/client/brelix.h"
#include "app/mdi/child_query.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_records.h"
#include "app/project/project_writer.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "datasets/view/data_window.h"
#include "datasets/view/res/data_view_resources.h"
#include "platform/messages.h"
#include "ui/controls/dset_list.h"
#include "ui/shell/child_messages.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

using namespace platform;

namespace {

constexpr char kNoView[] = "Erzeugen einer Datenansicht fehlgeschlagen!";
constexpr char kViewTitle[] = "Datenansicht ";
constexpr int kNewViewWidth = 500;
constexpr int kNewViewHeight = 400;
constexpr uint32_t kPointQuestionLimit = 50000;
// Written before the palette as its number of colours; ApplyRecord reads it back as that count.
constexpr int32_t kPaletteMark = 16;
// Type word bits.
constexpr int32_t kTypeFixedLimits = 1 << 16;
constexpr int32_t kTypeNoDefaultLayout = 1 << 17;
constexpr int32_t kTypeAutoLegend = 1 << 18;
// A version-0 entry without display bits (flag bits 3-5) is shown with a line.
constexpr uint32_t kOldDisplayBits = 0x380000u;

// Relies on the type commands being consecutive numbers from ViewType2D to ViewTypeAuto.
bool ValidTypeCommand(int32_t c) { return c >= ViewType2D && c <= ViewTypeAuto; }

void ClearFlagOnAll(Brelix &client, uint32_t flag) {
  for (uint32_t i = 0; i < client.dataSets.count; ++i)
    client.dataSets.GetAt(i)->SetFlags(false, flag);
}

} // namespace

// ---- the frame ----------------------------------------------------------------------------------

DataFrame::DataFrame(Brelix &client, DataWindow &view, int32_t id)
    : DMDIChild(&client, kViewTitle, id ? id : NewWindowIdIn(&client, client.windowIds.dataView),
                &view),
      view_(view) {}

DataFrame::~DataFrame() = default;

void DataFrame::InitMenu() {
  RegisterDataViewResources();
  SetMenuDescr(MenuDescr(kDataFrameMenu, {0, -1, 1, 0, 0, 0}));
  SetIcon(kDataFrameIcon);
}

void DataFrame::GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) {
  if (version)
    version[0] = kDataViewSaveVersion;
  // Words 0 and 1 belong together, so a buffer with room for fewer than two is left untouched.
  if (!extra || capacity < 2)
    return;
  extra[0] = view_.TypeCommand();
  // The places of the property dialogs follow; their count rides in the flags' top byte.
  view_.PackToolDialogs(extra, capacity);
}

const char *DataFrame::SaveData(xdfile &file) { return view_.SaveTo(file); }

void DataFrame::DataSetNotice(ChildQuery &query) { view_.DataSetNotice(query); }

// ---- the project record -------------------------------------------------------------------------

std::vector<int32_t> DataWindow::WriteRecord() {
  // Layout: total, version, index of the type word, the pairs, the type word and, with own
  // settings, 16 and the colours. Two selected sets fill words 3 to 6, so r[2] is 7; the total is
  // 8, or 25 with the palette. Words 0 and 2 start as 0 and are filled in once the sizes are
  // known.
  std::vector<int32_t> r = {0, kDataViewRecordVersion, 0};
  // The walk moves the selection's cursor, which other methods use too, so its place is put back
  // afterwards.
  const uint32_t saved = selection_.index;
  for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next())
    if (selection_.CurrentEntry()->flags & PsSelected) {
      r.push_back(static_cast<int32_t>(selection_.index));
      r.push_back(static_cast<int32_t>(selection_.EntryValue()));
    }
  selection_.MoveTo(saved);
  r[2] = static_cast<int32_t>(r.size());
  // The type command takes the low 16 bits; the view's switches lie above it, where ApplyRecord
  // masks them off again.
  int32_t type = typeCommand_ & 0xFFFF;
  if (Flags() & DiagFixedLimits)
    type |= kTypeFixedLimits;
  if (!(Flags() & ViewDefaultLayout))
    type |= kTypeNoDefaultLayout;
  if (Flags() & DiagAutoLegend)
    type |= kTypeAutoLegend;
  r.push_back(type);
  if (Flags() & ViewOwnSettings) {
    r.push_back(kPaletteMark);
    for (int i = 0; i < 16; ++i)
      r.push_back(static_cast<int32_t>(Palette().colors[i]));
  }
  r[0] = static_cast<int32_t>(r.size());
  return r;
}

const char *DataWindow::SaveTo(xdfile &file) {
  const std::vector<int32_t> r = WriteRecord();
  std::vector<unsigned char> bytes(r.size() * 4);
  for (size_t i = 0; i < r.size(); ++i)
    PutU32(bytes.data() + 4 * i, static_cast<uint32_t>(r[i]));
  // The pair count is taken back from the type word's index: 7 gives (7 - 3) / 2 = 2.
  // CheckDataViewRecord compares the same two numbers on reading.
  const auto pairs = static_cast<uint16_t>((r[2] - 3) / 2);
  if (const char *error = file.WriteBlob(XDF_INT32, bytes.data(), bytes.size(), pairs))
    return error;
  // The caption carries the template while the diagram is written, up to the template's end.
  Diagram &d = GetDiagram();
  // The length stops one short of the template's size, which leaves room for the terminator
  // written at n.
  const size_t n = strnlen(titleTemplate_, sizeof titleTemplate_ - 1);
  std::memcpy(d.caption, titleTemplate_, n);
  d.caption[n] = 0;
  const char *error = file.WriteDiagram(d, DiagKindView, nullptr);
  // Emptied on failure as well, since the error is returned only after this; the caption holds the
  // template just for the time of writing.
  d.caption[0] = 0;
  return error;
}

// Must pass before ApplyRecord, which indexes the words without further checks of these sizes.
const char *CheckDataViewRecord(const std::vector<int32_t> &r, uint16_t pairs, xdfile &file) {
  const auto n = static_cast<int64_t>(r.size());
  // Three leading words and the type word are the least a record can have. Testing n first also
  // makes the reads of r[0] to r[2] below valid.
  if (n < 4 || r[0] != n)
    return file.ErrorText(DFE_BAD_OBJECT_SIZE);
  if (r[1] != 0 && r[1] != kDataViewRecordVersion)
    return file.ErrorText(DFE_UNKNOWN_TYPE);
  const int64_t t = r[2];
  // With 2 pairs the type word must stand at 3 + 4 = 7, and t >= n refuses a record that ends
  // before it.
  if (t != 3 + 2 * int64_t{pairs} || t >= n)
    return file.ErrorText(DFE_BAD_OBJECT_SIZE);
  return nullptr;
}

// Walks the data sets and the stored pairs side by side, both by rising index, so one pass is
// enough. Stored pairs for 5 and then 2 restore set 5 alone: at set 2 the walk still waits at the
// 5, and after set 5 the 2 is behind it. Sets without a matching pair are deselected.
void DataWindow::ApplyRecord(const std::vector<int32_t> &r) {
  const auto t = static_cast<size_t>(r[2]);
  const bool old = r[1] == 0;
  size_t pair = 3;
  const auto count = static_cast<int64_t>(selection_.Count());
  for (BrelixData *set = selection_.MoveTo(0); set; set = selection_.Next()) {
    const auto i = static_cast<int32_t>(selection_.index);
    // Pairs that name no set of the list, or come out of order, are passed over.
    while (pair + 1 < t && (r[pair] < i || r[pair] >= count))
      pair += 2;
    PlotEntry &e = *selection_.CurrentEntry();
    if (pair + 1 < t && r[pair] == i) {
      auto value = static_cast<uint32_t>(r[pair + 1]);
      // An entry value holds the flags in its upper 16 bits and the colour in the lower 16. This
      // case keeps the stored flags, adds PsLine and takes the colour the entry has at present
      // instead of the stored one.
      if (old && !(value & kOldDisplayBits))
        value = ((value >> 16 | PsLine) << 16) | e.color;
      selection_.SetEntryValue(value);
      pair += 2;
    } else {
      e.flags &= ~PsSelected;
    }
  }
  const int32_t type = r[t];
  // With an unknown command the view keeps the one it had before, which RestoreDataFrame may have
  // taken from the window record.
  if (ValidTypeCommand(type & 0xFFFF))
    typeCommand_ = type & 0xFFFF;
  ModifyFlags(DiagAutoLegend, (type & kTypeAutoLegend) != 0);
  // ViewOwnSettings must already be restored at this point; without it stored colours are ignored.
  if ((Flags() & ViewOwnSettings) && t + 1 < r.size()) {
    // The stored count is held to 0 to 16 and then to the words that are left. With t = 7 and 12
    // words, 12 - 9 leaves 3 colours, and the other palette places keep their present values.
    const size_t wanted = static_cast<size_t>(std::clamp(r[t + 1], 0, 16));
    const size_t count = std::min(wanted, r.size() - (t + 2));
    ColorPalette colours = Palette();
    for (size_t k = 0; k < count; ++k)
      colours.colors[k] = static_cast<uint32_t>(r[t + 2 + k]);
    SetPalette(colours);
  }
}

// Reads the selection record, then the diagram, and creates the window last. A null result comes
// with a message, but a message can also come with a frame, namely when just the diagram could not
// be read.
DataFrame *RestoreDataFrame(Brelix &client, const ProjectWindowRecord &record, xdfile &file,
                            const char **message) {
  *message = nullptr;
  NewStr blob;
  uint16_t pairs = 0;
  if ((*message = file.ReadBlob(-1, XDF_INT32, blob, &pairs)))
    return nullptr;
  uint32_t size = 0;
  // The entry's own size prefix, read again: the blob's buffer may be larger.
  {
    // ReadEntrySize can move the file's position, so the current entry is noted and set again
    // before NextEntry steps on to the diagram.
    const uint32_t at = file.CurrentEntry();
    if ((*message = file.ReadEntrySize(-1, XDF_INT32, size)))
      return nullptr;
    file.SetCurrentEntry(at);
  }
  // The words are cut out four bytes at a time, so an uneven size, or a size without a buffer,
  // ends the restore here.
  if (size % 4 != 0 || (size && !blob.text)) {
    *message = file.ErrorText(DFE_BAD_OBJECT_SIZE);
    return nullptr;
  }
  std::vector<int32_t> values(size / 4);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] =
        static_cast<int32_t>(GetU32(reinterpret_cast<const unsigned char *>(blob.text) + 4 * i));
  if ((*message = CheckDataViewRecord(values, pairs, file)))
    return nullptr;
  file.NextEntry();

  DataWindow *view = nullptr;
  DataFrame *frame = nullptr;
  try {
    // The mask -1 selects no sets and, unlike 0, does not mark the view as created stopped, so
    // SetupWindow posts no selection command for a restored view.
    view = new DataWindow(nullptr, kViewTitle, client, -1);
    frame = new DataFrame(client, *view, record.WindowId());
  } catch (const std::bad_alloc &) {
    // Reached before a frame exists to take the view over. Once the frame is built, the failure
    // paths delete the frame alone.
    delete view;
    *message = kNoView;
    return nullptr;
  }
  frame->InitMenu();
  Diagram &d = view->GetDiagram();
  const char *diagramError = file.ReadDiagram(-1, d, 255, nullptr, true);
  if (diagramError)
    view->DiagPrnWin::SetDiagramType(Diag2D); // a default diagram with its axes
  view->RestoreTitleTemplate(d.caption);
  d.caption[0] = 0;
  // A user title without "%s" is left alone by the later UpdateTitle(false), so the caption has to
  // be set here.
  frame->SetCaption(view->TitleTemplate());

  // The top byte counts the stored dialog places and is no flag: 0x03000012 leaves 0x12.
  const uint32_t stored = static_cast<uint32_t>(record.extra[1]) & 0x00FFFFFFu;
  if (ValidTypeCommand(record.extra[0]))
    view->SetTypeCommand(record.extra[0]);
  // Flags set by the constructor are cleared first, so the stored ones decide alone.
  // ViewDefaultLayout is added because SetupWindow would otherwise call SetDiagramType(true) and
  // replace the diagram just read.
  view->ModifyFlags(~0u, false);
  view->ModifyFlags(stored | ViewDefaultLayout, true);
  view->ApplyRecord(values);
  // The first rebuild keeps the stored axes.
  view->ModifyFlags(DiagFixedLimits, true);
  if (!frame->CreateFromRecord(record.Rect(), record.style, record.layerWord)) {
    delete frame;
    *message = kNoView;
    return nullptr;
  }
  // The stored bit may return only after creation: while it was forced on, Rebuild neither
  // rescaled the axes nor switched the diagram type.
  view->ModifyFlags(DiagFixedLimits, (stored & DiagFixedLimits) != 0);
  view->ReopenToolDialogs(record.extra);
  *message = diagramError;
  return frame;
}

// ---- opening views ------------------------------------------------------------------------------

DMDIChild *Brelix::OpenDataFrame(int32_t mask) {
  DataWindow *view = nullptr;
  DataFrame *frame = nullptr;
  try {
    view = new DataWindow(nullptr, kViewTitle, *this, mask);
    frame = new DataFrame(*this, *view, 0);
  } catch (const std::bad_alloc &) {
    delete view;
    ShowError(kNoView);
    return nullptr;
  }
  frame->InitMenu();
  if (!frame->CreateShown(kNewViewWidth, kNewViewHeight, CurrentLayerIndex())) {
    delete frame;
    return nullptr;
  }
  if (!KeepsActiveChild())
    ActivateChild(frame);
  return frame;
}

// A view that already shows the new sets is brought forward before a second one is considered.
// Otherwise kOfferDataView opens one depending on the amount of data, and kShowDataView opens one
// where the offer did not.
void Brelix::ShowLoadedDataSets(int options) {
  if (DMDIChild *view = FindDataViewShowing(DsNewlyLoaded, 0)) {
    if (options & kShowDataView)
      view->Show(SW_RESTORE);
    ActivateChild(view);
  } else {
    bool opened = false;
    if ((options & kOfferDataView) && dataSets.count > 0) {
      uint64_t points = 0;
      for (uint32_t i = 0; i < dataSets.count; ++i) {
        const BrelixData *set = dataSets.GetAt(i);
        if (!(set->flags & DsNewlyLoaded))
          continue;
        const int dim = GetPlotDim(*set);
        // A 2D set counts its Y values and a 3D set its Z values. One set with 40000 values opens
        // a view at once, two of them make 80000 and lead to the question, and 0 points make no
        // offer.
        points += dim == 2 ? set->Y.Count() : dim == 3 ? set->Z.Count() : 0;
        // The sum matters only against the question limit, which is long passed here.
        if (points > std::numeric_limits<uint32_t>::max())
          break;
      }
      if (points != 0 &&
          (points < kPointQuestionLimit ||
           AskUser("Sollen die geladenen Daten in einer neuen Datenansicht dargestellt werden?",
                   "Datensätze laden:", MB_YESNO | MB_ICONQUESTION) == IDYES)) {
        OpenDataFrame(DsNewlyLoaded);
        opened = true;
      }
    }
    if (!opened && (options & kShowDataView))
      OpenDataFrame(DsNewlyLoaded);
  }
  // Cleared on each way through, so the next load counts and shows its own sets only.
  ClearFlagOnAll(*this, DsNewlyLoaded);
}

namespace {

// Ctrl-drops make a plot of the sets, each in the colour of its layout. Sets without a drawable
// shape are left out: they would only fail as curves.
void PlotDroppedDataSets(Brelix &client, const IndexList &dropped) {
  // A selection of its own, so that no open view's entries are touched.
  PlotSelection selection(&client.dataSets);
  for (uint32_t k = 0; k < dropped.count; ++k) {
    const int i = dropped.At(k);
    const BrelixData *set = client.DataSet(i);
    if (!set || GetPlotDim(*set) < 2 || !selection.MoveTo(static_cast<uint32_t>(i)))
      continue;
    PlotEntry &e = *selection.CurrentEntry();
    e.flags |= PsSelected;
    e.color = static_cast<uint16_t>(client.DataSet(i)->colors.colorIndex);
  }
  int32_t target[2] = {0, 0};
  selection.PlotInto(target, &client, &client.palette, PlotCurves);
}

// Message 1215 on the client: data sets dragged onto the free client area.
LResult OnDataSetsDropped(Brelix &client, WParam wParam, LParam lParam) {
  const auto *record = reinterpret_cast<const DragDropRecord *>(lParam);
  // wParam 0 only asks what a drop would do and changes nothing; the answer is 4 with Ctrl held
  // and 1 without. The drop itself comes with wParam 1.
  if (wParam == 0)
    return record && (record->keys & MK_CONTROL) ? 4 : 1;
  if (wParam != 1)
    return kDropRefused;
  if (!record)
    return 1;
  if (record->keys & MK_CONTROL) {
    PlotDroppedDataSets(client, record->dragged);
    return 1;
  }
  // Old marks must go first, because the new view selects whatever carries DsMarked.
  ClearFlagOnAll(client, DsMarked);
  for (uint32_t k = 0; k < record->dragged.count; ++k)
    if (BrelixData *set = client.DataSet(record->dragged.At(k)))
      set->SetFlags(true, DsMarked);
  if (DMDIChild *frame = client.OpenDataFrame(DsMarked)) {
    // A child window is placed in its parent's client coordinates, so the screen point is
    // converted. The frame is centred on it, with the top held at 0 to keep the title bar in
    // reach: a 500 by 400 frame dropped at (600, 100) goes to (350, 0).
    const Point at = client.ScreenToClient(record->point);
    const Rect r = frame->GetWindowRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    frame->SetWindowPos(0, at.x - w / 2, std::max(0, at.y - h / 2), 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 1;
}

} // namespace

// ---- the kind -----------------------------------------------------------------------------------

void RegisterDataViewKind() {
  WindowKindEntry entry;
  entry.kind = WindowKind::DataView;
  entry.create = [](MdiClient &client) -> DMDIChild * {
    auto *brelix = dynamic_cast<Brelix *>(&client);
    return brelix ? brelix->OpenDataFrame(0) : nullptr;
  };
  entry.readRecord = [](MdiClient &client, const ProjectWindowRecord &record,
                        xdfile &project) -> DMDIChild * {
    auto *brelix = dynamic_cast<Brelix *>(&client);
    if (!brelix)
      return nullptr;
    const char *message = nullptr;
    DataFrame *frame = RestoreDataFrame(*brelix, record, project, &message);
    // A message counts as failure for the project reader even if a frame exists; that frame stays
    // open and the message is reported.
    if (!message)
      return frame;
    SetProjectRestoreError(message);
    return nullptr;
  };
  entry.request = [](ClientRequest &request) {
    if (Brelix *client = Brelix::Instance())
      DataViewRequest(*client, request);
    else
      request.code = 0;
  };
  RegisterWindowKind(std::move(entry));
}

void InstallDataViews(Brelix &client) {
  Brelix *self = &client;
  auto &views = client.services.commands[static_cast<int>(CommandService::DataView)];
  // The handler installed before is copied into the new one and gets the commands not handled
  // here, so installing adds to the chain instead of replacing it.
  views = [self, before = views](int id, int argument) {
    if (id == 7492)
      self->OpenDataFrame(0);
    else if (before)
      before(id, argument);
  };
  client.services.openDataView = [self](int index) {
    // An index that names no set leaves the marks alone, and the view opens with the sets already
    // marked.
    if (BrelixData *set = self->DataSet(index)) {
      ClearFlagOnAll(*self, DsMarked);
      set->SetFlags(true, DsMarked);
    }
    return self->OpenDataFrame(DsMarked) != nullptr;
  };
  client.services.openDataFrame = [self](uint32_t mask) {
    return self->OpenDataFrame(static_cast<int32_t>(mask));
  };
  client.services.message = [self, before = client.services.message](
                                std::uint32_t msg, WParam wParam, LParam lParam) -> LResult {
    if (msg == kMsgDropTargetQuery)
      return OnDataSetsDropped(*self, wParam, lParam);
    return before ? before(msg, wParam, lParam) : 0;
  };
}
