// The client's side of every import: the target data set is chosen or made, the arrays read
// are stored into it, and it is named and marked as newly loaded.

#include "app/client/brelix.h"

#include "base/datafile/file_names.h"
#include "exchange/targets/import_request.h"
#include "exchange/targets/target_dialog.h"
#include "platform/messages.h"

#include <cstdio>
#include <exception>
#include <string>

using namespace platform;

namespace {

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

bool HasData(const Arry *a) { return a && a->Count() > 0; }

void SetOverwrite(uint32_t &word, bool on) {
  word = on ? word | kImportOverwrite : word & ~kImportOverwrite;
}

} // namespace

int Brelix::ChooseTargetDataSet(int index, uint32_t *options) {
  const bool overwrite = options && (*options & kImportOverwrite);
  const int n = static_cast<int>(dataSets.count);
  if (index >= n) {
    if (index < kMaxTargetIndex && EnsureDataSets(index))
      return index;
    ShowError(kCannotCreate);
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
    dialog.preset = lastImported > 0 && lastImported <= count + kTargetDialogNewSets
                        ? lastImported - 1
                        : activeDataSet_;
    dialog.listLength = count + kTargetDialogNewSets;
    const int chosen = RunTargetDialog(this, *this, dialog);
    if (chosen < 0)
      return kImportCancelled;
    if (options)
      SetOverwrite(*options, dialog.checked);
    SetOverwrite(importOptions, dialog.checked);
    if (chosen >= count) {
      if (!EnsureDataSets(chosen))
        ShowError(kCannotCreate);
    } else if (!dialog.checked && !ClearDataSetSlot(chosen)) {
      ShowError(kCannotCreate);
      return -1;
    }
    if (chosen < static_cast<int>(dataSets.count))
      return chosen;
  }
}

int Brelix::AskTargetDataSet(const char *prompt, int index, int flags, uint32_t *options) {
  const int count = static_cast<int>(dataSets.count);
  const bool allowNew = flags & 1;
  const bool sequence = flags & 4;
  const bool withBox = options || (flags & 2);
  if (allowNew) {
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
  if (!ok || !DataSet(chosen)) {
    ShowError(kCannotCreate);
    return -1;
  }
  return chosen;
}

bool Brelix::StoreImportedArrays(ImportRequest &request, const Arry *x, const Arry *y,
                                 const Arry *z, int share, bool modified, bool ask,
                                 uint32_t *options) {
  const int target = ChooseTargetDataSet(request.target, options);
  request.target = target;
  BrelixData *set = DataSet(target);
  if (!set)
    return false;

  const BrelixData *shareSet = share >= 2 ? DataSet(share / 2 - 1) : nullptr;
  if (shareSet == set)
    shareSet = nullptr;
  const bool comesYZ = HasData(y) || HasData(z);
  const bool shareX = !HasData(x) && shareSet && comesYZ;
  const bool shareY = !HasData(y) && shareSet && comesYZ;
  const bool leftX = !HasData(x) && !shareX && set->X.Count() > 0;
  const bool leftY = !HasData(y) && !shareY && set->Y.Count() > 0;
  const bool leftZ = !HasData(z) && set->Z.Count() > 0;

  bool drop = false;
  if (ask && (leftX || leftY || leftZ)) {
    std::string text;
    int fields = 0;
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
    drop = answer == IDYES;
  }

  try {
    NotifyDataSetChange(true, target);
    const uint32_t copy = (share & 1) ? uint32_t{Arry::CopyWholeBlock} : 0u;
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

void Brelix::NameImportedSet(ImportRequest &request, const char *name, const char *comment,
                             bool withFile) {
  std::string text = name ? name : "";
  std::string parts;
  const char *file = withFile && request.fileName ? GetFileName(request.fileName) : nullptr;
  if (file && *file)
    parts = file;
  if (comment && *comment)
    parts += (parts.empty() ? "" : ", ") + std::string(comment);
  if (!parts.empty())
    text += " (" + parts + ")";
  NameSetFromRequest(request, text.c_str(), request.fileName);
}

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
  lastImported = request.target + 1;
  ++request.target;
  ++request.count;
}

bool Brelix::ConfirmDeleteZ(int index, bool modified) {
  BrelixData *set = DataSet(index);
  if (!set)
    return false;
  if (set->Z.Count() > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "Bestehendes Z-Array von Datensatz %d löschen?", index + 1);
    const int answer = AskUser(text, kAssignCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer != IDYES) {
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
  const Arry *z = field.noZ ? nullptr : &field.Z;
  if (!StoreImportedArrays(request, &field.X, &field.Y, z, 0, false, true, &request.options))
    return false;
  NameImportedSet(request, baseName, nullptr, true);
  return true;
}
