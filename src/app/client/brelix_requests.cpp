// Message 1144: what windows, dialogs and the command language ask of the main client, and the
// client's smaller messages 1146, 1149 and 1127.

#include "app/client/brelix.h"

#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "base/array/dset_views.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/drop.h"
#include "ui/dialog/client_request.h"
#include "ui/files/dropped_files.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace platform;

namespace {

// Answers requests that arrive as a code and a parameter. HandleRequest first serves codes whose
// parameter is a number or a record of its own, then transfers, then general requests; the script
// code branches on to ScriptRequest and from there to the data-set, layout, clipboard and button
// handlers. Replies are written into the caller's record, where the code field is often both the
// question and the answer, so it has to be read before it is overwritten. Work that belongs
// elsewhere goes through optional callbacks in services, which are tested before use. Dropped
// files and the data-set spin box are handled at the end.
constexpr const char kTooManyDataSets[] = "Zu viele Datensätze!";
constexpr const char kNoMemoryForDataSets[] = "Nicht genug Speicher für alle Datensätze vorhanden!";
constexpr const char kTransferQuestion[] = "Datensatz für den Transfer auswählen:";
constexpr int kDataSetSpinBox = 7197;

// Sub-kinds of request 13.
enum : int32_t {
  kSubOrder = 0,
  kSubCopy = 1,
  kSubFileNames = 2,
  kSubDataView = 3,
  kSubPlot = 4,
  kSubFit = 5,
  kSubOptics = 6,
  kSubImage = 7,
  kSubServices = 8,
  kSubClipPut = 9,
  kSubClipGet = 10,
  kSubToolButtons = 11,
  kSubEventValues = 12,
};

// Data-set services that import or export through the file services.
bool IsFileService(int32_t s) { return (s >= 1017 && s <= 1026) || s == 1028 || s == 1029; }

// Null without a running application, so callers test the result before posting or setting the
// focus.
Window *MainWindow() {
  Application *app = Application::Current();
  return app ? app->GetMainWindow() : nullptr;
}

// A value of the command language as a 16-bit word: truncated, wrapped as the int conversion
// does; what no int can hold gives 0.
int16_t TruncI16(double v) {
  // Written as a negated range so that NaN, which fails both comparisons, gives 0 too. It also
  // keeps the cast defined, as converting a double outside the int range isn't. 70000.0 passes and
  // wraps to 4464.
  if (!(v > -2147483649.0 && v < 2147483648.0))
    return 0;
  return static_cast<int16_t>(static_cast<int32_t>(v));
}

// -2 keeps, -1 is "automatic" (-5), anything else is stored.
void SetColourWord(int32_t &word, int32_t value) {
  // The keep value is -2 here because -1 is already taken for "automatic".
  if (value == -2)
    return;
  word = value == -1 ? kNoOwnColour : value;
}

} // namespace

// --- request 1144 -----------------------------------------------------------------------------

LResult Brelix::HandleRequest(int code, LParam record) {
  // Decided before the record is read: these carry numbers or records of their own.
  switch (code) {
  // The parameter is a number, not a pointer. From 0 up it names one changed set, -1 marks all
  // sets as changed before the refresh, and other negative values just refresh.
  case kRequestDataSetChanged: {
    const auto n = static_cast<int>(static_cast<intptr_t>(record));
    if (n >= 0) {
      DataSetChanged(n, true);
    } else {
      if (n == -1)
        SetFlagOnAllDataSets(DsChanged, true);
      RefreshAfterLoad(false);
    }
    return kRequestHandled;
  }
  case kRequestOpenGrid: {
    const auto n = static_cast<int>(static_cast<intptr_t>(record));
    if (n == -1 || !DataSet(n) || !services.openGrid)
      return kRequestHandled;
    // The two results let the sender tell whether a grid really took the set; an unknown set or an
    // absent callback still counts as handled.
    return services.openGrid(n) ? kRequestHandledByGrid : kRequestHandled;
  }
  case kRequestBindCommandWindow:
    if (!services.bindCommandWindow || !record)
      return 0;
    services.bindCommandWindow(reinterpret_cast<void *>(record));
    return kRequestHandled;
  case kRequestEvent:
    QueueEvent(reinterpret_cast<const double *>(record));
    return kRequestHandled;
  case kRequestRunQueued:
    // Each successful run posts the next request instead of looping, so other messages get their
    // turn between two bindings. The chain ends at the first false.
    if (toolButtons.RunNext())
      PostMessage(WM_CLIENT_REQUEST, kRequestRunQueued, 0);
    return kRequestHandled;
  case kRequestClearEvents:
    toolButtons.queue.Clear();
    return kRequestHandled;
  default:
    break;
  }
  // From here on the parameter is used as a pointer, so zero and codes outside the range are
  // turned away first.
  if (code < 0 || code > kRequestScript || !record)
    return 0;
  // The numeric order of the codes matters: those up to kRequestTransferLayout carry a
  // TransferRequest, the higher ones a ClientRequest. A new code on the wrong side would have its
  // record read as the wrong type.
  if (code <= kRequestTransferLayout)
    return HandleTransferRequest(*reinterpret_cast<TransferRequest *>(record), code)
               ? kRequestHandled
               : 0;
  ClientRequest &r = *reinterpret_cast<ClientRequest *>(record);
  switch (code) {
  case kRequestShowDataSet:
    ShowDataSetInView(r);
    return kRequestHandled;
  // Both pointers are written even when no window is found, so the caller gets null rather than
  // its old values.
  case kRequestFindWindow: {
    DMDIChild *w = GetPlotWindow(r.kind);
    r.a.SetPtr(w);
    r.b.SetPtr(w ? w->GetClientWindow() : nullptr);
    return kRequestHandled;
  }
  case kRequestWindowList:
    r.code = ListChildWindows(r, r.b.Int(), r.c.Int());
    return kRequestHandled;
  case kRequestDiagramList:
    r.code = PlotRequestDiagram(r, r.kind);
    return kRequestHandled;
  // A window that couldn't be opened answers with null and id 0 but is still handled; 0 is
  // returned only without the callback.
  case kRequestOpenPlot: {
    DMDIChild *w =
        services.openPlotWindow ? services.openPlotWindow(r.a.Ptr<void>(), r.b.word) : nullptr;
    r.a.SetPtr(w);
    r.b.SetInt(w ? w->GetWindowId() : 0);
    return services.openPlotWindow ? kRequestHandled : 0;
  }
  case kRequestSubDialog:
  case kRequestSubDialogValues: {
    if (!services.dataSetSubDialog)
      return 0;
    SubDialogRequest sub;
    sub.negative = r.kind < 0;
    // Negative kinds encode a set as -(index + 1), so set 0 can be expressed as well: -1 means set
    // 0 and -3 means set 2.
    sub.dataSet = sub.negative ? -(r.kind + 1) : r.kind;
    sub.code = r.code;
    sub.text = r.b.Ptr<const char>();
    sub.update = code == kRequestSubDialogValues;
    // The two values are read only for the updating request, and only if a pointer was given.
    if (const double *v = sub.update ? r.c.Ptr<const double>() : nullptr) {
      sub.values[0] = v[0];
      sub.values[1] = v[1];
    }
    services.dataSetSubDialog(sub);
    return kRequestHandled;
  }
  case kRequestInPlotSelection:
    r.code = services.plotSelectionShows && DataSet(r.kind)
                 ? services.plotSelectionShows(r.a.Ptr<void>(), r.kind)
                 : 0;
    return kRequestHandled;
  case kRequestScript:
    return ScriptRequest(r);
  default:
    return 0; // 14, 15 and 17 are not requests
  }
}

// Brings a view of one set to the front. The mark is the means of finding it: it is moved to this
// set alone, then a view showing marked sets is looked for, and a new one is opened if there is
// none. On success r.code stays as it came.
void Brelix::ShowDataSetInView(ClientRequest &r) {
  // An index outside the list changes no mark.
  if (!DataSet(r.kind)) {
    r.code = 0;
    return;
  }
  SetFlagOnAllDataSets(DsMarked, false);
  DataSet(r.kind)->SetFlags(true, DsMarked);
  if (DMDIChild *view = FindDataViewShowing(DsMarked, 0)) {
    view->Show(SW_RESTORE);
    ActivateChild(view);
  } else if (services.openDataView) {
    services.openDataView(r.kind);
  }
}

// Distributes the command language's requests by r.kind. Most handlers leave their result in
// r.code, while the return value only says whether the kind was known.
LResult Brelix::ScriptRequest(ClientRequest &r) {
  // A window made by a statement typed in the command window leaves the keyboard there.
  struct KeptActive {
    MdiClient &client;
    bool on;
    // The destructor releases the hold on every way out of the switch, so a new case can simply
    // return.
    ~KeptActive() {
      if (on)
        client.KeepActiveChild(false);
    }
  };
  const Window *focus = Window::GetFocus();
  const DMDIChild *commands = focus ? FindCommandWindow() : nullptr;
  // The hold applies only if the focus is inside the command window; with the focus elsewhere, new
  // windows are activated as usual.
  KeptActive kept{*this, commands && focus->IsWithin(commands)};
  if (kept.on)
    KeepActiveChild(true);
  switch (r.kind) {
  case kSubOrder:
    DataSetOrderRequest(r);
    return kRequestHandled;
  case kSubCopy:
    CopyDataSetRequest(r);
    return kRequestHandled;
  case kSubFileNames:
    r.code = 1;
    // A nonzero word asks for the import name, otherwise the data name is handed out. The caller
    // gets a pointer to the client's own object, so its changes stay. In b, 0 leaves the filter
    // alone and -1 selects filter 7.
    if (r.a.word != 0) {
      r.a.SetPtr(&importName);
      if (r.b.Int() == -1)
        importName.SetFilterIndex(7);
      else if (r.b.Int() != 0)
        importName.SetFilterIndex(r.b.Int());
    } else {
      r.a.SetPtr(&dataName);
    }
    return kRequestHandled;
  case kSubImage:
    RouteImageRequest(r);
    return kRequestHandled;
  case kSubDataView:
    WindowRequest(r);
    return kRequestHandled;
  case kSubPlot:
  case kSubFit: {
    // A window kind may be unregistered or have no request handler; both answer 0.
    const WindowKindEntry *entry =
        FindWindowKind(r.kind == kSubPlot ? WindowKind::Plot : WindowKind::Fit);
    if (entry && entry->request)
      entry->request(r);
    else
      r.code = 0;
    return kRequestHandled;
  }
  case kSubOptics:
    AnswerOpticsRequest(r);
    return kRequestHandled;
  case kSubServices:
    return DataSetServiceRequest(r);
  case kSubClipPut:
    ClipboardPutRequest(r);
    return kRequestHandled;
  case kSubClipGet:
    ClipboardGetRequest(r);
    return kRequestHandled;
  case kSubToolButtons:
    ToolButtonRequest(r);
    return kRequestHandled;
  case kSubEventValues:
    r.code = toolButtons.EventValuesRequest(r.a.Ptr<Arry>(), r.b.word != 0);
    return kRequestHandled;
  default:
    return 0;
  }
}

// Edits the list of sets according to r.code: 0 inserts, 1 clears, 2 deletes and 3 moves. The
// position is in a, the number in b and a move's destination in c. The same field then returns the
// result, which for an insert is the position used or -1.
void Brelix::DataSetOrderRequest(ClientRequest &r) {
  const int n = static_cast<int>(dataSets.count);
  int p = r.a.Int();
  const int c = r.b.Int();
  switch (r.code) {
  case 0: {
    // A negative position means "append".
    if (p < 0)
      p = n;
    const char *error = nullptr;
    // Summed in 64 bits so that large script values can't overflow before the comparison. With n =
    // 3, p = 5 and c = 2 the sum is 7, and EnsureDataSets(6) then makes exactly seven sets; a
    // position inside the list inserts instead.
    if (static_cast<int64_t>(std::max(n, p)) + std::max(c, 0) > kMaxDataSets)
      error = kTooManyDataSets;
    else if (p < n ? !InsertDataSets(p, std::max(c, 0)) : !EnsureDataSets(p + std::max(c, 1) - 1))
      error = kNoMemoryForDataSets;
    if (error) {
      ShowError(error);
      r.code = -1;
    } else {
      r.code = p;
    }
    return;
  }
  case 1:
    if (BrelixData *set = DataSet(p)) {
      set->Clear();
      DataSetChanged(p, false);
    }
    r.code = 1;
    return;
  case 2:
    r.code = c > 0 && DeleteDataSets(p, c) ? 1 : 0;
    return;
  case 3:
    // Moving a block onto its own position is answered with 0 and changes nothing.
    r.code = c >= 1 && p != r.c.Int() && MoveDataSets(p, r.c.Int(), c) ? 1 : 0;
    return;
  default:
    return; // the code keeps the mode
  }
}

// Copies arrays, noZ, comment and file name from the set in b to the set in a; c holds the flags
// for copying the arrays.
void Brelix::CopyDataSetRequest(ClientRequest &r) {
  BrelixData *source = DataSet(r.b.Int());
  BrelixData *target = DataSet(r.a.Int());
  if (!source || !target) {
    r.code = 0; // an index outside the list changes nothing
    return;
  }
  r.code = 1;
  // Copying a set onto itself counts as done, and neither the arrays nor the views are touched.
  if (source == target)
    return;
  try {
    target->CopyXYZ(*source, static_cast<uint32_t>(r.c.Int()));
    target->noZ = source->noZ;
    target->SetComment(source->comment);
    target->SetFileName(source->FileName());
  } catch (const std::exception &e) {
    ShowDataSetError(this, e.what());
  }
  DataSetChanged(r.a.Int(), false);
}

// Lends a set's arrays to the caller or stores the caller's arrays in a set. On entry r.source is
// an index or a code: -1 the active set, -2 and -4 ask the user, -3 wants just the number of sets.
// On return it holds the index after a store, the classification flags after a read, or a negative
// value if there is no set. False is returned only if the user must be asked and no callback can
// do it.
bool Brelix::HandleTransferRequest(TransferRequest &r, int code) {
  int index = r.source;
  if (index == -3) {
    r.field = static_cast<int32_t>(dataSets.count);
    return true;
  }
  if (index < -4)
    return true;
  if (index == -1)
    index = activeDataSet_;
  if (index == -2 || index == -4) {
    if (!services.chooseTransferTarget)
      return false;
    // r.field serves as the suggestion if it names an existing set; it is overwritten with the
    // index actually used further down.
    const int preset = DataSet(r.field) ? r.field : activeDataSet_;
    int32_t *options = index == -4 ? &transferOptions_ : nullptr;
    const int flags = index == -4 ? 4 : code == kRequestStore ? 3 : 0;
    index = services.chooseTransferTarget(preset, flags, options);
    // Cancelling is still a handled request; the caller sees it by the negative source.
    if (index < 0) {
      r.source = index;
      return true;
    }
  }
  // A store may append data sets, but not without bound.
  if (code == kRequestStore && index >= static_cast<int>(dataSets.count) && index < kMaxDataSets)
    EnsureDataSets(index);
  r.field = index;
  BrelixData *set = DataSet(index);
  // Reached when a read names an index outside the list, or when a store couldn't append far
  // enough.
  if (!set) {
    r.source = -2;
    return true;
  }
  if (code == kRequestStore) {
    bool stored = false;
    // The callback takes over the assignment entirely; the direct copy below is the fallback.
    if (services.assignArrays) {
      stored = services.assignArrays(*set, r.X, r.Y, r.Z);
    } else {
      try {
        // Without the assignment dialog, fields the record lacks stay as they are.
        if (r.X && r.X != &set->X)
          set->X.Assign(*r.X, 0);
        if (r.Y && r.Y != &set->Y)
          set->Y.Assign(*r.Y, 0);
        if (r.Z && r.Z != &set->Z)
          set->Z.Assign(*r.Z, 0);
        stored = true;
      } catch (const std::exception &e) {
        ShowDataSetError(this, e.what());
      }
    }
    // After a failed assignment the name stays as it was and no redraw is started.
    if (stored) {
      SetDataSetComment(index, r.name);
      DataSetRedraw(index, false);
    }
    // Arrays that were given are replaced by the set's own, so the caller goes on with the stored
    // ones. A null stays null.
    if (r.X)
      r.X = &set->X;
    if (r.Y)
      r.Y = &set->Y;
    if (r.Z)
      r.Z = &set->Z;
    r.source = index;
    return true;
  }
  r.name = set->comment;
  // Z is passed as null when noZ is set, so leftover contents can't influence the classification.
  int flags = static_cast<int>(ClassifyXYZ(&set->X, &set->Y, set->noZ ? nullptr : &set->Z));
  // r.source still holds the caller's code at this point; it is overwritten with the flags just
  // below, so this test can't move down.
  if (r.source == -4 && (transferOptions_ & 8))
    flags += 0x4000;
  // In a layout request r.X doesn't point to an array but to a CurveLayout to be filled. It must
  // be used before the next lines replace the pointer.
  if (code == kRequestTransferLayout && r.X)
    reinterpret_cast<CurveLayout *>(r.X)->operator=(set->Layout());
  // These point into the set itself, so changes made through them reach it directly, and they are
  // valid only as long as the set exists.
  r.X = &set->X;
  r.Y = &set->Y;
  r.Z = &set->Z;
  r.source = flags;
  return true;
}

// --- data-set services (sub-kind 8) -----------------------------------------------------------

LResult Brelix::DataSetServiceRequest(ClientRequest &r) {
  const int32_t service = r.code;
  const int d = r.a.Int();
  // Must precede the lookup of a set, because a selects between dialog and search here and is no
  // index.
  if (service == 18)
    return FindDataSetByName(r);
  const bool known = (service >= 1013 && service <= 1015) || IsFileService(service) ||
                     service == 1027 || service == 1031 || service == 1032 || service == 1036 ||
                     (service >= 1050 && service <= 1054) || service == 1057 || service == 1063 ||
                     service == 1064;
  // Unknown services are reported as not handled, with the record unchanged; a known service on an
  // absent set answers 0 instead.
  if (!known)
    return 0;
  BrelixData *set = DataSet(d);
  if (!set) {
    r.code = 0;
    return kRequestHandled;
  }
  if (IsFileService(service)) {
    r.code = services.dataSetFileService ? services.dataSetFileService(r, *set, d) : 0;
    return kRequestHandled;
  }
  switch (service) {
  case 1013:
    // The old state is taken before the new one is set, so a script can restore it later.
    r.code = set->flags & DsModified;
    set->SetFlags(r.b.word != 0, DsModified);
    break;
  case 1014:
    if (NewStr *name = r.b.Ptr<NewStr>())
      name->Assign(set->comment);
    break;
  case 1015:
    SetDataSetComment(d, r.b.Ptr<const char>());
    r.code = 1; // done: the code field is the command file's answer
    break;
  case 1027:
    r.code = set->flags & DsModified;
    break;
  case 1031:
    // With a name of its own the set's code field stays at the service number; 0 tells the caller
    // that the import name was given in its place.
    if (set->FileName()) {
      r.a.SetPtr(set->FileName());
    } else {
      r.code = 0;
      r.a.SetPtr(importName.Text());
    }
    break;
  case 1036:
    r.code = services.addDataSetToPlot ? services.addDataSetToPlot(d, r.b.Int(), r.c.Int()) : 0;
    break;
  case 1032:
    // A changed file name is passed on as a changed comment so that the views redraw their
    // captions. The flag is cleared only after the refresh that looks at it.
    set->SetFileName(r.b.Ptr<const char>());
    set->SetFlags(true, DsCommentChanged);
    RefreshViews(DsCommentChanged);
    SetFlagOnAllDataSets(DsCommentChanged, false);
    r.code = 1;
    break;
  case 1063:
    // Answers with the set that was active before the switch.
    r.code = activeDataSet_;
    SetActiveDataSet(d);
    break;
  case 1064:
    r.code = activeDataSet_;
    break;
  default:
    // Only 1050 to 1054 and 1057 get here, since other numbers were caught by the known test or a
    // case above.
    CurveLayoutService(r, *set, d);
    break;
  }
  return kRequestHandled;
}

// With 0 in a the choice is left to a dialog callback. Otherwise the comments are searched in list
// order and the first match is returned, or -1 if the text is null or nothing matches.
LResult Brelix::FindDataSetByName(ClientRequest &r) {
  if (r.a.Int() == 0) {
    if (!services.chooseDataSet) {
      r.code = 0;
      return kRequestHandled;
    }
    services.chooseDataSet(r);
    return kRequestHandled;
  }
  r.code = -1;
  const char *text = r.b.Ptr<const char>();
  if (!text)
    return kRequestHandled;
  for (uint32_t i = 0; i < dataSets.count; ++i)
    if (CaptionMatches(dataSets.GetAt(i)->comment, text, r.c.Int() & 7)) {
      r.code = static_cast<int32_t>(i);
      break;
    }
  return kRequestHandled;
}

// Reads or changes one part of a set's curve layout. The values start at v[2]; -1 or a similar
// marker means "not given" and keeps the old value. The views are told only if something really
// differs afterwards.
void Brelix::CurveLayoutService(ClientRequest &r, BrelixData &set, int d) {
  CurveLayout &layout = set.Layout();
  const int32_t *v = r.b.Ptr<const int32_t>();
  if (!v && r.code != 1057) {
    r.code = 0;
    return;
  }
  // Taken before any case writes, so old and new can be compared at the end.
  const CurveColorRecord colours = layout.colors;
  const ColorReferenceSettings reference = layout.colorRef;
  // Compares the written form of both records, so just the fields that are stored count as a
  // difference.
  auto coloursChanged = [&] {
    unsigned char a[CurveColorRecord::kSize], b[CurveColorRecord::kSize];
    colours.Write(a);
    layout.colors.Write(b);
    return std::memcmp(a, b, sizeof a) != 0;
  };
  bool changed = false;
  const int32_t service = r.code;
  switch (service) {
  case 1050: {
    int16_t *words[4] = {&layout.line.pattern, &layout.line.density, &layout.line.width,
                         &layout.line.interpolation};
    for (int k = 0; k < 4; ++k)
      if (v[2 + k] != -1 && *words[k] != static_cast<int16_t>(v[2 + k])) {
        *words[k] = static_cast<int16_t>(v[2 + k]);
        changed = true;
      }
    break;
  }
  case 1051: {
    int32_t *words[4] = {&layout.colors.lowerLines, &layout.colors.border, &layout.colors.upperSide,
                         &layout.colors.lowerSide};
    // A nonzero c turns the service into a query: the same array is filled, with "no own colour"
    // translated back to -1, and nothing is marked as changed.
    if (r.c.word != 0) {
      auto *out = r.b.Ptr<int32_t>();
      out[2] = layout.colors.colorIndex;
      for (int k = 0; k < 4; ++k)
        out[3 + k] = *words[k] == kNoOwnColour ? -1 : *words[k];
      break;
    }
    if (v[2] != -1)
      layout.colors.colorIndex = static_cast<int16_t>(v[2]);
    for (int k = 0; k < 4; ++k)
      SetColourWord(*words[k], v[3 + k]);
    changed = coloursChanged();
    break;
  }
  case 1052:
    if (v[2] != -1)
      layout.colors.targets = static_cast<int16_t>(v[2] & 15);
    // Only values the field can hold: the command language's "not given" (-1) keeps them.
    if (v[3] >= 0 && v[3] < 8)
      layout.colors.source = static_cast<int16_t>(v[3]);
    SetColourWord(layout.colors.scaleLow, v[4]);
    SetColourWord(layout.colors.scaleHigh, v[5]);
    // Every int except this marker is taken, so -1 is a valid value here and not "not given".
    if (v[6] != 0x7fffffff)
      layout.colors.hueTurns = static_cast<int16_t>(v[6]);
    if (v[7] >= 0 && v[7] <= 100)
      layout.colors.emphasis = static_cast<int16_t>(v[7]);
    changed = coloursChanged();
    break;
  case 1053: {
    const double *x = r.c.Ptr<const double>();
    if (!x) {
      r.code = 0;
      return;
    }
    // Each bit releases one entry of x, and the entries keep their places: v[2] = 5 takes x[0] and
    // x[2] and skips x[1].
    const int bits = v[2] & 0xFF;
    ColorReferenceSettings &ref = layout.colorRef;
    if (bits & 1)
      ref.flags = static_cast<uint16_t>(TruncI16(x[0]));
    if (bits & 2)
      ref.x = x[1];
    if (bits & 4)
      ref.depth = x[2];
    if (bits & 8)
      ref.y = x[3];
    if (bits & 16)
      ref.width = TruncI16(x[4]);
    if (bits & 32)
      ref.height = TruncI16(x[5]);
    unsigned char a[ColorReferenceSettings::kSize], b[ColorReferenceSettings::kSize];
    reference.Write(a);
    ref.Write(b);
    changed = std::memcmp(a, b, sizeof a) != 0;
    break;
  }
  case 1054: {
    const int16_t symbol = layout.symbol, size = layout.symbolSize;
    // Numbers 1 to 17 are shifted by 3, so 1 is stored as 4 and 17 as 20; 0 and numbers from 18 up
    // are stored unchanged.
    if (v[2] >= 0)
      layout.symbol = static_cast<int16_t>(v[2] >= 1 && v[2] <= 17 ? v[2] + 3 : v[2]);
    if (v[3] >= 1)
      layout.symbolSize = static_cast<int16_t>(v[3]);
    changed = symbol != layout.symbol || size != layout.symbolSize;
    break;
  }
  case 1057: {
    const int32_t *record = r.c.Ptr<const int32_t>();
    r.code = 0;
    if (!record)
      return;
    // A nonzero first word takes the layout from a plot through the callback; otherwise the second
    // word is the index of the set to copy from.
    if (record[0] != 0) {
      CurveLayoutX copy;
      if (services.plotCurveLayout && services.plotCurveLayout(record, copy) == 1) {
        set.Assign(copy);
        r.code = 1;
      }
    } else if (BrelixData *from = DataSet(record[1])) {
      if (from != &set)
        set.Assign(*from);
      r.code = 1;
    }
    changed = r.code == 1;
    break;
  }
  default:
    break;
  }
  // Done: the code field is the command file's answer (1057 gave its own).
  if (service != 1057)
    r.code = 1;
  if (changed)
    SelectDataSetInViews(d);
}

// --- clipboard (sub-kinds 9 and 10) -----------------------------------------------------------

void Brelix::ClipboardPutRequest(ClientRequest &r) {
  // The kind in a decides where the data is: 0 is text in b, 3 is text in c, 2 is an array in b.
  // The answer is 1 only if the data reached the clipboard.
  const int32_t what = r.a.Int();
  r.code = 0;
  if (what == 0 || what == 3) {
    const char *text = what == 0 ? r.b.Ptr<const char>() : r.c.Ptr<const char>();
    if (text && !PutClipboardText(this, text, true))
      r.code = 1;
  } else if (what == 2) {
    const Arry *array = r.b.Ptr<const Arry>();
    if (!array)
      return;
    XtdClipbdFile clip;
    // Both calls return an error or null, and the second runs only if the first had none.
    if (!clip.WriteArray(*array, false, 0) && !clip.PutOnClipboard(this, nullptr, CLIP_ARRAY))
      r.code = 1;
  }
}

// The bits in a say what the caller accepts, and r.code says what it got: 8 for text, 4 for an
// array, 0 for nothing suitable and -1 for a failure.
void Brelix::ClipboardGetRequest(ClientRequest &r) {
  const int32_t accepted = r.a.Int();
  r.code = 0;
  const int privateKind = FindClipFormat();
  Clipboard &clipboard = Clipboard::Get();
  const bool text = clipboard.IsFormatAvailable(CF_TEXT);
  // Text goes first if bit 1 asks for it, and also without that bit when no private format is
  // present.
  if (text && ((accepted & 1) || privateKind < 0)) {
    NewStr *target = r.c.Ptr<NewStr>();
    r.code = target && !GetClipboardText(this, *target) ? 8 : -1;
    return;
  }
  if (!(accepted & 4))
    return;
  Arry **target = r.b.Ptr<Arry *>();
  if (!target)
    return;
  if (privateKind >= 0) {
    XtdClipbdFile clip(this, privateKind);
    if (!clip.Holds()) {
      r.code = clip.CheckOpen() ? -1 : 0;
      return;
    }
    Arry *array = nullptr;
    // The array isn't freed here, so whoever receives the pointer has to delete it.
    if (!clip.ReadArray(0, array, false, -1) && array) {
      *target = array;
      r.code = 4;
    }
    return;
  }
  if (!clipboard.IsFormatAvailable(CF_BITMAP) || !services.clipboardBitmapToArray)
    return;
  // Opened only to find out whether another application holds it, which gives -1. It is closed
  // again before the callback is called.
  if (!clipboard.Open(this)) {
    r.code = -1;
    return;
  }
  clipboard.Close();
  if (Arry *array = services.clipboardBitmapToArray(this)) {
    *target = array;
    r.code = 4;
  }
}

// --- user tool buttons and event bindings (sub-kind 11) ---------------------------------------

void Brelix::ToolButtonRequest(ClientRequest &r) {
  bool changed = false;
  r.code = toolButtons.DefineRequest(r.code, static_cast<std::intptr_t>(r.a.word),
                                     static_cast<std::intptr_t>(r.b.word),
                                     static_cast<std::intptr_t>(r.c.word), changed);
  if (changed)
    PostToolButtonsChanged();
}

void Brelix::PostToolButtonsChanged() {
  // The message is handled after this method has returned, so it carries a pointer to the client's
  // own list and not to anything local.
  if (Window *main = MainWindow())
    main->PostMessage(WM_TOOLBAR_BUTTONS, 0, reinterpret_cast<LParam>(&toolButtons.list));
}

void Brelix::QueueEvent(const double *values) {
  // Bindings run one per posted request 19, never inside the call that caused the event.
  if (toolButtons.QueueEvent(values, dataSets,
                             [](int32_t id) { return static_cast<int>(WindowKindOfId(id)); }))
    PostMessage(WM_CLIENT_REQUEST, kRequestRunQueued, 0);
}

// --- the smaller messages ---------------------------------------------------------------------

LResult Brelix::OnDataSetsChanged(WParam code, LParam value) {
  // The given window is asked about each set, and an answer of 1 marks that set as changed.
  // Without a window the views are just refreshed.
  if (code == 21) {
    auto *window = reinterpret_cast<Window *>(value);
    for (uint32_t i = 0; i < dataSets.count; ++i) {
      BrelixData *set = dataSets.GetAt(i);
      if (window && window->SendMessage(kMsgDataSetNotice, 15, reinterpret_cast<LParam>(set)) == 1)
        set->SetFlags(true, DsChanged);
    }
    RefreshViews(1 | 2 | 4 | 8 | 16 | 32 | 256 | 512, true);
    return kRequestHandled;
  }
  if (code == 22) {
    const auto n = static_cast<int>(value);
    if (DataSet(n))
      DataSetChanged(n, true);
    return kRequestHandled;
  }
  return 0;
}

// Imports the files in turn and returns how many sets are newly loaded, which may differ from the
// number of files.
int Brelix::ImportDroppedFiles(const std::vector<std::string> &files) {
  if (Window *main = MainWindow())
    main->SetFocus();
  // Old marks are removed first, because the sets are counted by this flag afterwards.
  SetFlagOnAllDataSets(DsNewlyLoaded, false);
  // Dropping is switched off while the import runs, so a second drop can't start inside the first.
  DragAcceptFiles(*this, false);
  if (services.importDroppedFile)
    for (const std::string &file : files)
      if (!services.importDroppedFile(file.c_str()))
        break;
  int loaded = 0;
  for (uint32_t i = 0; i < dataSets.count; ++i)
    loaded += (dataSets.GetAt(i)->flags & DsNewlyLoaded) != 0;
  if (loaded)
    RefreshAfterLoad(false);
  DragAcceptFiles(*this, true);
  return loaded;
}

LResult Brelix::EvImportDropped(WParam list, LParam) {
  const auto *files = reinterpret_cast<const ::DroppedFiles *>(list);
  std::vector<std::string> names;
  // A null list gives no names, and the import then ends with a count of 0.
  for (uint32_t i = 0; files && i < files->Count(); ++i)
    names.emplace_back(files->Name(i));
  return ImportDroppedFiles(names);
}

LResult Brelix::OnDataSetScroll(Handle box, LParam word) {
  // The word is packed: the upper half is the control's id and the lower half a signed step, so
  // 0xFFFF means one set back.
  const auto w = static_cast<uint32_t>(word);
  if ((w >> 16) != kDataSetSpinBox)
    return 0;
  SetDataSetTitleWindow(box);
  const int step = static_cast<int16_t>(w & 0xFFFF);
  // Step 0 changes nothing but sets the active set again, after the title window has just been
  // registered.
  if (step == 0) {
    SetActiveDataSet(activeDataSet_);
    return 0;
  }
  const int last = static_cast<int>(dataSets.count) - 1;
  // The step stops at both ends: with three sets, index 2 and step 1 stay at 2. The inner max
  // keeps the upper limit at 0 for an empty list, as clamp requires a lower limit not above the
  // upper.
  const int index = std::clamp(activeDataSet_ + step, 0, std::max(last, 0));
  if (index != activeDataSet_)
    SetActiveDataSet(index);
  return 0;
}
