// The client's side of every import: the target data set is chosen or made, the arrays read
// are stored into it, and it is named and marked as newly loaded.

#include "app/client/brelix.h"

#include "app/client/import_request.h"
#include "app/client/target_dialog.h"
#include "app/client/xdf_object_record.h"
#include "base/array/arry.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/file_names.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "image/pixels/dib_to_array.h"
#include "platform/bitmap_decode.h"
#include "platform/clipboard.h"
#include "platform/messages.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

using namespace platform;

namespace {

// Brings arrays from files, single file objects and the clipboard into the client's data sets. The
// file readers hand their arrays to StoreImportedArrays, which settles the target and fills it,
// and then to NameSetFromRequest, which names the set and moves the request on to the next index.
// An ImportRequest carries target, options and count through these steps, so storing has to come
// before naming. Readers return null for success, an empty string for a stop that needs no further
// message, and any other text for the caller to show. Pasting works on one given set and bypasses
// the request.
constexpr const char *kCannotCreate = "Kann Datensatz nicht erzeugen!";
constexpr const char *kAssignCaption = "Datensatz zuweisen:";
constexpr const char *kLoadPrompt = "Zieldatensatz für die Leseoperation:";
constexpr const char *kOverwriteText =
    "&Vorhandene Daten überschreiben (statt Datensatz einzufügen)\n"
    "  Achtung: Ersetzt auch referenzierte Daten!";
constexpr const char *kSequenceText =
    "Weitere Datensätze in der bisherigen Abfolge (statt aufeinanderfolgend)";
// Far beyond any real use; keeps a hostile index from making millions of sets.
constexpr int kMaxTargetIndex = 1000000;

// A null pointer and an array without elements both count as "not delivered", so callers may pass
// either.
bool HasData(const Arry *a) { return a && a->Count() > 0; }

void SetOverwrite(uint32_t &word, bool on) {
  word = on ? word | kImportOverwrite : word & ~kImportOverwrite;
}

} // namespace

// Turns a wished index into a set that exists. At or beyond the count, sets are appended up to it:
// with three sets, index 5 makes six. An existing positive index gets room through
// ClearDataSetSlot unless overwriting is on, 0 is returned as it is, and a negative index asks the
// user. A negative result means there is no target.
int Brelix::ChooseTargetDataSet(int index, uint32_t *options) {
  const bool overwrite = options && (*options & kImportOverwrite);
  const int n = static_cast<int>(dataSets.count);
  if (index >= n) {
    if (index < kMaxTargetIndex && EnsureDataSets(index))
      return index;
    ShowError(kCannotCreate);
    // After a failed append the method goes on to the dialog, where another set can be picked; a
    // slot that can't be prepared ends the import instead.
    index = -1;
  } else if (index > 0) {
    if (overwrite || ClearDataSetSlot(index))
      return index;
    ShowError(kCannotCreate);
    return kImportCancelled;
  } else if (index == 0) {
    return 0;
  }

  TargetDialogOptions dialog;
  dialog.prompt = kLoadPrompt;
  dialog.checkText = kOverwriteText;
  dialog.checked = overwrite;
  for (;;) {
    const int count = static_cast<int>(dataSets.count);
    // lastImported is one-based with 0 for "none yet", so 3 presets index 2. A value past the
    // listed entries falls back to the active set.
    dialog.preset = lastImported > 0 && lastImported <= count + kTargetDialogNewSets
                        ? lastImported - 1
                        : activeDataSet_;
    dialog.listLength = count + kTargetDialogNewSets;
    const int chosen = RunTargetDialog(this, *this, dialog);
    if (chosen < 0)
      return kImportCancelled;
    if (options)
      SetOverwrite(*options, dialog.checked);
    // The answer is kept for the client as well as in the caller's options, so the next import
    // starts with the same tick.
    SetOverwrite(importOptions, dialog.checked);
    // The list runs past the existing sets by kTargetDialogNewSets entries, so a choice at or
    // above the count means a set still to be made.
    if (chosen >= count) {
      if (!EnsureDataSets(chosen))
        ShowError(kCannotCreate);
    } else if (!dialog.checked && !ClearDataSetSlot(chosen)) {
      ShowError(kCannotCreate);
      return -1;
    }
    // If appending failed, the choice still lies beyond the count and the dialog comes up again.
    if (chosen < static_cast<int>(dataSets.count))
      return chosen;
  }
}

// Asks for a target in every case, unlike ChooseTargetDataSet. Bit 1 of flags offers new sets, bit
// 2 shows the check box, and bit 4 gives the box its other meaning, the order of further sets.
// Passing options shows the box too. Returns -1 when the dialog is cancelled or the set can't be
// provided.
int Brelix::AskTargetDataSet(const char *prompt, int index, int flags, uint32_t *options) {
  const int count = static_cast<int>(dataSets.count);
  const bool allowNew = flags & 1;
  const bool sequence = flags & 4;
  const bool withBox = options || (flags & 2);
  if (allowNew) {
    // An index equal to the count is allowed here, as it names the first new set; anything higher
    // starts at the first set.
    if (index > count)
      index = 0;
    else if (index < 0)
      index = lastImported > 0 && lastImported <= count ? lastImported - 1 : activeDataSet_;
  } else if (index < 0 || index >= count) {
    index = activeDataSet_;
  }

  TargetDialogOptions dialog;
  dialog.prompt = prompt;
  dialog.preset = index;
  dialog.listLength = allowNew ? count + kTargetDialogNewSets : count;
  if (withBox) {
    dialog.checkText = sequence ? kSequenceText : kOverwriteText;
    dialog.checked = ((options ? *options : importOptions) & kImportOverwrite) != 0;
  }
  const int chosen = RunTargetDialog(this, *this, dialog);
  if (chosen < 0)
    return -1;
  if (withBox) {
    // In the sequence case the tick answers a different question, so it goes back to the caller
    // but must not alter the client's overwrite default.
    if (options)
      SetOverwrite(*options, dialog.checked);
    if (!sequence)
      SetOverwrite(importOptions, dialog.checked);
  }
  // Room is made only where the box offered the choice between inserting and overwriting.
  const bool insert = withBox && !sequence && !dialog.checked;
  bool ok = true;
  if (chosen >= count)
    ok = allowNew && chosen < kMaxTargetIndex && EnsureDataSets(chosen);
  else if (insert)
    ok = ClearDataSetSlot(chosen);
  // The set is looked up again because appending or clearing a slot may have changed the list.
  if (!ok || !DataSet(chosen)) {
    ShowError(kCannotCreate);
    return -1;
  }
  return chosen;
}

// Stores up to three arrays in the request's target and writes the resolved index back to it. Bit
// 0 of share asks for whole-block copies; share / 2 - 1 names a set that lends missing X or Y. So
// 1 lends nothing, 2 lends from set 0, and 7 lends from set 2 with whole-block copies. Returns
// false when no target was found, the user cancelled, or copying threw.
bool Brelix::StoreImportedArrays(ImportRequest &request, const Arry *x, const Arry *y,
                                 const Arry *z, int share, bool modified, bool ask,
                                 uint32_t *options, bool handOver) {
  const int target = ChooseTargetDataSet(request.target, options);
  request.target = target;
  BrelixData *set = DataSet(target);
  if (!set)
    return false;

  const BrelixData *shareSet = share >= 2 ? DataSet(share / 2 - 1) : nullptr;
  // A set can't lend to itself: its own X and Y are then treated as old fields that the import
  // didn't bring.
  if (shareSet == set)
    shareSet = nullptr;
  // Lending needs a delivered Y or Z; an import of X alone takes nothing from the other set.
  const bool comesYZ = HasData(y) || HasData(z);
  const bool shareX = !HasData(x) && shareSet && comesYZ;
  const bool shareY = !HasData(y) && shareSet && comesYZ;
  // The left flags mark old fields that nothing replaces. They must be worked out before storing,
  // because they compare the delivery with the target's former contents.
  const bool leftX = !HasData(x) && !shareX && set->X.Count() > 0;
  const bool leftY = !HasData(y) && !shareY && set->Y.Count() > 0;
  const bool leftZ = !HasData(z) && set->Z.Count() > 0;

  bool drop = false;
  if (ask && (leftX || leftY || leftZ)) {
    std::string text;
    int fields = 0;
    // Joins the letters into one sentence: X and Y left over in set index 2 give "Das X- und das
    // Y-Feld von Datensatz 3 ...".
    for (auto [left, letter] : {std::pair{leftX, 'X'}, {leftY, 'Y'}, {leftZ, 'Z'}}) {
      if (!left)
        continue;
      text += fields++ ? "- und das " : "Das ";
      text += letter;
    }
    text += "-Feld von Datensatz " + std::to_string(target + 1) + " ";
    text += fields == 1
                ? "ist im neuen Datensatz nicht vorhanden!\nSoll dieses Feld gelöscht werden?"
                : "sind im neuen Datensatz nicht vorhanden!\n"
                  "Sollen diese Felder gelöscht werden?";
    const int answer = AskUser(text.c_str(), kAssignCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return false;
    // "No" keeps the old fields beside the new ones; cancelling has already returned before
    // anything in the set was changed.
    drop = answer == IDYES;
  }

  try {
    // Announced before the first field is touched; the matching redraw follows once all three are
    // stored.
    NotifyDataSetChange(true, target);
    // handOver takes precedence over the whole-block bit: the set then shares the block of the
    // given array.
    const uint32_t copy = handOver      ? uint32_t{Arry::CopyShare}
                          : (share & 1) ? uint32_t{Arry::CopyWholeBlock}
                                        : 0u;
    // For each field a delivered array wins, then a lent one, then deletion. If none applies, the
    // field keeps its old contents.
    auto store = [&](Arry &field, const Arry *given, bool shared, const Arry *from) {
      if (HasData(given))
        field.Assign(*given, copy);
      else if (shared)
        field.Assign(*from, Arry::CopyShare);
      else if (drop)
        field.Clear();
    };
    store(set->X, x, shareX, shareSet ? &shareSet->X : nullptr);
    store(set->Y, y, shareY, shareSet ? &shareSet->Y : nullptr);
    store(set->Z, z, false, nullptr);
    // noZ follows Z only where Z really changed. A kept old Z, or a Z that was empty before,
    // leaves the mark as it was.
    if (HasData(z))
      set->noZ = 0;
    else if (drop && leftZ)
      set->noZ = 1;
    // Freshly loaded data counts as unsaved only when old fields went or the caller says so.
    set->SetFlags((drop && (leftX || leftY || leftZ)) || modified, DsModified);
    modified_ = true;
    DataSetRedraw(target, false);
  } catch (const std::exception &e) {
    ShowDataSetError(this, e.what());
    return false;
  }
  return true;
}

// Builds the set's comment from a name and an optional part in parentheses: "Messung", file
// "a.dat" and comment "Kanal 2" give "Messung (a.dat, Kanal 2)".
void Brelix::NameImportedSet(ImportRequest &request, const char *name, const char *comment,
                             bool withFile) {
  std::string text = name ? name : "";
  std::string parts;
  const char *file = withFile && request.fileName ? GetFileName(request.fileName) : nullptr;
  if (file && *file)
    parts = file;
  if (comment && *comment)
    parts += (parts.empty() ? "" : ", ") + std::string(comment);
  // Without a name part the parentheses open the text, with no blank before them.
  if (!parts.empty())
    text += (text.empty() ? "(" : " (") + parts + ")";
  NameSetFromRequest(request, text.c_str(), request.fileName);
}

// Closes the import of one set, and must run after StoreImportedArrays has put a valid index in
// request.target. An empty name leaves the set's comment alone.
void Brelix::NameSetFromRequest(ImportRequest &request, const char *name, const char *file) {
  BrelixData *set = DataSet(request.target);
  if (!set)
    return;
  set->SetFlags(true, DsNewlyLoaded | DsChanged);
  if (name && *name) {
    // The flag stays until the command has refreshed the views.
    set->SetComment(name);
    set->SetFlags(true, DsCommentChanged);
  }
  set->SetFileName(file);
  // Kept one-based, so target 4 becomes 5. Advancing the target as well sends the next set of the
  // same request to the following index.
  lastImported = request.target + 1;
  ++request.target;
  ++request.count;
}

// Returns true when the caller may go on, which includes the answer "No", where Z stays. Only
// cancelling or an unknown index gives false, so true doesn't prove that Z is gone.
bool Brelix::ConfirmDeleteZ(int index, bool modified) {
  BrelixData *set = DataSet(index);
  if (!set)
    return false;
  if (set->Z.Count() > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "Bestehendes Z-Array von Datensatz %d löschen?", index + 1);
    const int answer = AskUser(text, kAssignCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer != IDYES) {
      // With Z kept, the modified mark can only be switched on; after a deletion it is set to
      // exactly what the caller passed.
      if (modified)
        set->SetFlags(true, DsModified);
      return answer == IDNO;
    }
  }
  set->Z.Clear();
  set->noZ = 1;
  set->SetFlags(modified, DsModified);
  return true;
}

bool Brelix::ImportFieldAsDataSets(ImportRequest &request, d3DSet &field, const char *baseName) {
  // Passing null for a field without Z makes an old Z in the target count as left over, so the
  // user is asked about it.
  const Arry *z = field.noZ ? nullptr : &field.Z;
  if (!StoreImportedArrays(request, &field.X, &field.Y, z, 0, false, true, &request.options))
    return false;
  NameImportedSet(request, baseName, nullptr, true);
  return true;
}

// --- xdf objects ------------------------------------------------------------------------------

namespace {

constexpr const char *kCannotLoadType =
    "Objekte dieses Typs können nicht in Datensätze geladen werden!";
constexpr const char *kNoDataSetsInFile = "Die Datei enthält keine geeigneten Datensätze!";
constexpr const char *kComplexRefused = "Komplexe Daten können hier nicht gelesen werden!";
constexpr const char *kChooseEntries =
    "Datensätze, die aus der Datei gelesen werden sollen, aus&wählen:";
constexpr const char *kClipboardBlocked =
    "Die Zwischenablage wird momentan von einer anderen Applikation blockiert!";
constexpr const char *kNoSuitableFormat = "Kein geeignetes Datenformat!";
constexpr const char *kPasteCaption = "Fehler beim Einfügen";

// The arrays a reader handed over, freed with the holder.
struct ReadArrays {
  // Null slots are allowed: deleting null does nothing, so a reader may fill just some of the
  // three.
  Arry *a[3] = {};
  ~ReadArrays() {
    for (Arry *p : a)
      delete p;
  }
  const Arry *Get(int i) const { return a[i]; }
};

} // namespace

// Sorts the record by kind and mode. Xdf objects in modes 0 and 1 are opened here, a named file of
// another kind in mode 1 goes to the general import, and the rest is passed to services.message if
// that is set.
LResult Brelix::EvOpenXdfObject(WParam mode, LParam record) {
  const auto *r = reinterpret_cast<const XdfObjectRecord *>(record);
  if (!r)
    return 0;
  // "Datei laden" of another kind of file: the general import reads it.
  if (r->kind != kObjectFileXdf && mode == 1 && r->fileName && *r->fileName)
    return ImportNamedFile(0, r->fileName, kImportAskTarget) > 0 ? 1 : 0;
  if (r->kind != kObjectFileXdf || (mode != 0 && mode != 1))
    return services.message ? services.message(kMsgOpenXdfObject, mode, record) : 0;
  return OpenXdfObject(static_cast<int>(mode), *r);
}

// Mode 1 offers the file's data sets for choice; mode 0 loads the one object at record.index,
// whatever its type. Errors are shown here, and the result is 0 either way, so it tells the caller
// nothing about success.
LResult Brelix::OpenXdfObject(int mode, const XdfObjectRecord &record) {
  if (record.kind != kObjectFileXdf || !record.fileName)
    return 0;
  XtdDataFile file;
  const char *error = file.Open(record.fileName, false);
  ImportRequest request;
  request.Init(importOptions);
  request.fileName = record.fileName;
  if (!error && mode == 1) {
    error = ReadXdfDataSets(file, request);
  } else if (!error) {
    const int32_t index = record.index;
    // The sign is tested before the cast, otherwise a negative index would turn into a huge
    // unsigned one. An index outside the file gives type 0, then n = -1, and so ends in
    // kBadObjectIndex.
    const uint16_t type =
        index >= 0 && static_cast<uint32_t>(index) <= file.LastEntry() ? file.EntryType(index) : 0;
    // The readers count within one type, so the index in the file is converted to an ordinal
    // first.
    const int32_t n = type ? file.EntryOrdinal(index, type) : -1;
    if (type == XDF_FREE || n < 0)
      error = kBadObjectIndex;
    else if (type == XDF_ARRAY)
      error = ReadXdfArray(file, request, n);
    else if (type == XDF_DATASET)
      error = ReadXdfDataSet(file, request, n);
    else if (type == XDF_APP_PROJECT) {
      // Closed first, because OpenProject is given the same file name.
      file.Close(false);
      OpenProject(record.fileName, false);
    } else if (type == XDF_USER_BUTTON) {
      // The person chose this one object to load: it comes in active, unlike the commands a
      // whole project brings along.
      error = toolButtons.list.LoadObject(file, n);
      if (!error)
        PostToolButtonsChanged();
    } else if (type == XDF_LAYER_NAMES) {
      NewStr block;
      error = file.ReadBlob(n, XDF_LAYER_NAMES, block);
      if (!error) {
        layers.SetNamesBlock(reinterpret_cast<const uint8_t *>(block.text), block.size);
        layers.UpdateLayerMenu(GetActiveChild(), true);
      }
    } else if (type == XDF_APP_DATASET) {
      // The arrays and the name of the data-set object.
      d2DSet set;
      char name[kCommentRoom] = {};
      error = file.ReadAppDataSet(n, set, name, nullptr);
      // A refused or failed store becomes the empty string, so no file error box follows a cancel.
      if (!error && !StoreImportedArrays(request, &set.X, &set.Y, set.noZ ? nullptr : &set.Z, 1,
                                         false, true, &request.options))
        error = "";
      if (!error)
        NameSetFromRequest(request, name, record.fileName);
    } else
      error = kCannotLoadType;
  }
  file.Close(false);
  if (error && *error)
    FileErrorBox(this, record.fileName, error, nullptr, 0);
  // Also runs after an error, since sets stored before it stay loaded and have to be shown.
  RefreshAfterLoad(false);
  SetFlagOnAllDataSets(DsCommentChanged, false);
  // All sets the file gave are offered in one view, not only the last.
  if (request.count > 0)
    ShowLoadedDataSets(kOfferDataView);
  return 0;
}

// Reads the chosen data sets one after another and stops at the first error. Sets already stored
// remain.
const char *Brelix::ReadXdfDataSets(xdfile &file, ImportRequest &request) {
  const uint32_t count = file.CountEntries(XDF_DATASET);
  if (count == 0)
    return kNoDataSetsInFile;
  // A caller that has filled request.entries sets this flag to skip the selection dialog.
  if (!(request.entryFlags & kImportEntriesChosen)) {
    EnumListGenerator sets(static_cast<int>(count), 0, "Datensatz %d");
    IndexList chosen;
    const char *caption = request.fileName ? request.fileName : "";
    ListSelDialog dialog(this, chosen, sets, caption, kChooseEntries, 0, 0);
    if (dialog.RunModal() != IDOK)
      return "";
    request.entries.clear();
    for (uint64_t i = 0; i < chosen.count; ++i)
      request.entries.push_back(chosen.At(static_cast<int64_t>(i)));
  }
  // The former state is put back at the end, so a caller that had already switched the wait cursor
  // on keeps it.
  const bool wait = WaitCursor();
  SetWaitCursor(true);
  const char *error = nullptr;
  for (int32_t n : request.entries) {
    error = ReadXdfDataSet(file, request, n);
    if (error || request.target < 0)
      break;
  }
  SetWaitCursor(wait);
  if (request.fileName)
    recentFiles.Add(request.fileName);
  return error;
}

const char *Brelix::ReadXdfDataSet(xdfile &file, ImportRequest &request, int n) {
  ReadArrays read;
  char name[kCommentRoom] = {};
  if (const char *error = file.ReadDataSetArrays(n, read.a, 0, -1, name, nullptr))
    return error;
  // One complex array refuses the whole set. The test comes before storing, so no target has been
  // chosen or changed yet.
  for (const Arry *a : read.a)
    if (a && a->Type() == ArrComplex)
      return kComplexRefused;
  if (!StoreImportedArrays(request, read.Get(0), read.Get(1), read.Get(2), 1, false, true,
                           &request.options))
    return "";
  NameSetFromRequest(request, name, request.fileName);
  return nullptr;
}

// The kind of array decides the fields. A complex one fills X with the real and Y with the
// imaginary part, a real one of rank above 1 becomes Z, and any other becomes X. Complex is tested
// first, so a complex matrix also goes to X and Y.
const char *Brelix::ReadXdfArray(xdfile &file, ImportRequest &request, int n) {
  Arry *read = nullptr;
  if (const char *error = file.ReadArray(n, read, false, -1))
    return error;
  // Takes over the array handed out by the reader, so it is freed on the exception path too.
  std::unique_ptr<Arry> array(read);
  bool stored = false;
  try {
    if (array->Type() == ArrComplex) {
      // Both parts read the one complex block; the set gets compact copies of each.
      Arry re, im;
      re.CopyFrom(*array, Arry::CopyShare | Arry::CopyRealPart);
      im.CopyFrom(*array, Arry::CopyShare | Arry::CopyRealPart | Arry::CopyImagPart);
      stored = StoreImportedArrays(request, &re, &im, nullptr, 0, false, true, &request.options);
    } else if (array->Rank() > 1) {
      stored = StoreImportedArrays(request, nullptr, nullptr, array.get(), 1, false, true,
                                   &request.options);
    } else {
      stored = StoreImportedArrays(request, array.get(), nullptr, nullptr, 1, false, true,
                                   &request.options);
    }
  } catch (const std::exception &e) {
    ShowDataSetError(this, e.what());
  }
  if (!stored)
    return "";
  NameSetFromRequest(request, nullptr, request.fileName);
  return nullptr;
}

// --- the clipboard ----------------------------------------------------------------------------

bool Brelix::CopyDataSetToClipboard(int index) {
  const BrelixData *set = DataSet(index);
  if (!set)
    return false;
  // The arrays and the name as a data-set entry, which every window that pastes data sets reads.
  XtdClipbdFile clip;
  const char *error = clip.WriteDataSetObject(*set, 3, false, set->comment, 0);
  if (!error)
    error = clip.PutOnClipboard(this, nullptr, CLIP_DATASET);
  if (error)
    ShowError(error);
  return !error;
}

// Decoding waits until the clipboard is closed again, so other applications are blocked only while
// the data is fetched.
const char *Brelix::ClipboardBitmapToArray(Arry &array) {
  Clipboard &clipboard = Clipboard::Get();
  if (!clipboard.IsFormatAvailable(CF_BITMAP))
    return kNoSuitableFormat;
  if (!clipboard.Open(this))
    return kClipboardBlocked;
  const std::optional<Bytes> bytes = clipboard.GetData(CF_BITMAP);
  clipboard.Close();
  return bytes ? DibToArray(DecodeBitmap(*bytes), array, 2) : kNoSuitableFormat;
}

// Pastes a bitmap, a whole data set or a single array into an existing set. Bit 2 of flags
// suppresses the message for a returned error, and bit 4 turns shared blocks into separate copies.
// Returns true only if something was pasted without error.
bool Brelix::PasteIntoDataSet(int index, int flags) {
  BrelixData *set = DataSet(index);
  if (!set)
    return false;
  const char *error = nullptr;
  bool pasted = false;
  try {
    const int kind = FindClipFormat();
    if (kind < 0) {
      Arry z;
      error = ClipboardBitmapToArray(z);
      if (!error) {
        NotifyDataSetChange(true, index);
        // X and Y become pixel indices: 640 by 480 gives X from 0 to 639 and Y from 0 to 479. Both
        // are built before the swap, after which z holds the set's old Z.
        set->X.Resize1D(z.DimSize(0));
        set->X.FillLinear(0, z.DimSize(0) - 1.0);
        set->Y.Resize1D(z.DimSize(1));
        set->Y.FillLinear(0, z.DimSize(1) - 1.0);
        set->Z.Swap(z);
        set->noZ = 0;
        set->SetFileName(nullptr);
        pasted = true;
      }
    } else {
      // The field is asked before the clipboard is opened: it stays open while a block is held.
      const bool asSet = kind == CLIP_DATASET_OBJECT || ClipFormatHasFlag(kind, CLIP_DATASET);
      int32_t field = 0;
      if (!asSet && ClipFormatHasFlag(kind, CLIP_ARRAY)) {
        IntInputDialog ask(this, "Datenfeld in einen Datensatz einfügen:",
                           "Welches Feld des Datensatzes (0=X, 1=Y, 2=Z) soll ersetzt werden?",
                           field, 0, 2);
        if (ask.RunModal() != IDOK)
          return false;
      }
      XtdClipbdFile clip(this, kind);
      if (!clip.Holds()) {
        error = clip.CheckOpen() ? clip.CheckOpen() : kNoSuitableFormat;
      } else if (asSet) {
        NotifyDataSetChange(true, index);
        char name[kCommentRoom] = {};
        d2DSet object;
        ReadArrays read;
        if (kind == CLIP_DATASET_OBJECT) {
          object.noZ = 0;
          error = clip.ReadAppDataSet(0, object, name, nullptr);
        } else {
          error = clip.ReadDataSetArrays(0, read.a, 0, ArrDouble, name, nullptr);
          // The arrays are collected in a temporary set first, so a failed read leaves the
          // target's fields as they were.
          for (int i = 0; i < 3 && !error; ++i)
            if (read.a[i])
              (i == 0 ? object.X : i == 1 ? object.Y : object.Z).Swap(*read.a[i]);
        }
        if (!error) {
          set->X.Swap(object.X);
          set->Y.Swap(object.Y);
          set->Z.Swap(object.Z);
          // Derived from what arrived, so a pasted set without Z elements is marked as having
          // none.
          set->noZ = set->Z.Count() > 0 ? 0 : 1;
          set->SetComment(name);
          set->SetFileName(nullptr);
          pasted = true;
        }
      } else if (ClipFormatHasFlag(kind, CLIP_ARRAY)) {
        Arry *read = nullptr;
        NotifyDataSetChange(true, index);
        error = clip.ReadArray(0, read, false, ArrDouble);
        if (!error && read) {
          std::unique_ptr<Arry> array(read);
          Arry &target = field == 0 ? set->X : field == 1 ? set->Y : set->Z;
          target.Swap(*array);
          if (field == 2)
            set->noZ = 0;
          pasted = true;
        }
      } else {
        // The message is shown after this block has ended, so the text must outlive it; a pointer
        // to the local buffer would dangle.
        static thread_local std::string text;
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s können nicht in Datensätze eingefügt werden!",
                      ClipFormatName(kind));
        text = buffer;
        error = text.c_str();
      }
    }
    if (pasted && (flags & 4))
      for (Arry *field : {&set->X, &set->Y, &set->Z})
        if (field->IsShared())
          field->Assign(*field, 0); // a compact copy of its own
  } catch (const std::exception &e) {
    ShowDataSetError(this, e.what());
    return false;
  }
  if (pasted)
    DataSetChanged(index, false);
  else
    DataSetRedraw(index, false);
  if (error && !(flags & 2))
    ShowErrorCaption(error, kPasteCaption);
  return pasted && !error;
}
