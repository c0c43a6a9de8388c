// "Daten&sätze": creating, deleting and moving data sets through their dialogs, the shape check
// the other commands share, and the installation of the data-set operations in the client.

#include "datasets/ops/dataset_ops.h"

#include "app/client/brelix.h"
#include "base/array/dset_views.h"
#include "base/text/any_error.h"
#include "ui/dialog/auto_rows.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

using namespace platform;

namespace {

constexpr const char kDeleteCaption[] = "Datensätze löschen";
constexpr const char kMoveCaption[] = "Datensätze verschieben";
constexpr int kManySets = 10000;

// A Z that is switched off by noZ does not count as data, so such a set can be deleted without a
// question.
bool HoldsData(const BrelixData &set) {
  return set.X.Count() || set.Y.Count() || (set.Z.Count() && !set.noZ);
}

// A target the move accepts for the block first .. last (1-based, either order) of n sets:
// behind the set after the block, else in front of all; 1 when the block holds every set.
int32_t FreeMovePosition(int32_t first, int32_t last, int n) {
  // With n = 5 the block 2..3 gives 5, which is behind set 4; the block 2..4 gives 6, behind the
  // last set; the block 4..5 would need 7 and gets 1.
  const int32_t g = std::max(first, last);
  return g + 2 <= n + 1 ? g + 2 : 1;
}

} // namespace

// d = 2 asks for a curve, any other d for a surface or a cloud. A missing set has shape 0 and
// fails with the same message, so callers may use the set without a test after true.
bool Brelix::CheckDimension(int index, int d) {
  const BrelixData *set = DataSet(index);
  const uint32_t shape = set ? ClassifyXYZ(&set->X, &set->Y, set->noZ ? nullptr : &set->Z) : 0;
  if (d == 2 ? (shape & XyzCurve) != 0 : (shape & (XyzSurface | XyzCloud)) != 0)
    return true;
  char text[96];
  std::snprintf(text, sizeof text, "Der Datensatz %d ist nicht %d-dimensional initialisiert!",
                index + 1, d);
  ShowError(text);
  return false;
}

void Brelix::ClearDataSet(int index) {
  BrelixData *set = DataSet(index);
  if (!set)
    return;
  // Announced while the old contents are still there; Reset follows.
  DataSetUpdated(index);
  set->Reset();
  set->SetFlags(true, DsChanged);
  RefreshAfterLoad(true);
}

// mask has two meanings. With a negative targetArray it is a bit set, 1 for X, 2 for Y and 4 for
// Z, so 5 copies X and Z onto the same columns. Otherwise it is the index 0..2 of the one source
// column that goes to column targetArray.
void Brelix::AssignArrays(int target, int source, int mask, int targetArray, uint32_t copyFlags) {
  BrelixData *t = DataSet(target), *s = DataSet(source);
  if (!t || !s)
    return;
  auto column = [](BrelixData &d, int c) -> Arry & { return c == 0 ? d.X : c == 1 ? d.Y : d.Z; };
  DataSetUpdated(target);
  try {
    if (targetArray < 0) {
      for (int c = 0; c < 3; ++c)
        if (mask & (1 << c))
          column(*t, c).Assign(column(*s, c), copyFlags);
      // Z is copied together with its switch, so a hidden Z stays hidden in the target.
      if (mask & 4)
        t->noZ = s->noZ;
      // With all three columns the set counts as copied whole and takes over comment and file name
      // too.
      if (mask == 7) {
        SetDataSetComment(target, s->comment);
        if (const char *name = s->FileName()) {
          // The string owns its characters, so the name stays valid while SetFileName replaces the
          // stored one.
          const std::string kept = name; // the source may be the target
          recentFiles.Add(kept.c_str());
          t->SetFileName(kept.c_str());
        }
      }
    } else if (mask >= 0 && mask < 3 && targetArray < 3) {
      column(*t, targetArray).Assign(column(*s, mask), copyFlags);
    }
  } catch (const AnyError &e) {
    ShowDataSetError(this, e.Code() == 3 ? nullptr : e.Message());
  } catch (const std::bad_alloc &) {
    ShowDataSetError(this, nullptr);
  }
  // Also reached after an error, when some of the columns may already have been assigned.
  DataSetChanged(target, false);
}

// Indexes outside the list and equal ones are ignored. The shift is announced after Rearrange has
// succeeded, so a refusal leaves the modified flag alone.
void Brelix::SwapDataSets(int i, int j) {
  const int n = static_cast<int>(dataSets.count);
  if (i < 0 || j < 0 || i >= n || j >= n || i == j)
    return;
  if (!dataSets.Rearrange(static_cast<uint32_t>(j), static_cast<uint32_t>(i), 0))
    return;
  DataSetsShifted(i, j, 0);
  modified_ = true;
}

// Afterwards exactly the sets named here carry DsMarked. Indexes without a set are skipped, and
// one listed twice counts twice in the result; an empty list just clears the marks.
int Brelix::SetFileNames(const std::vector<int> &indexes, const char *name) {
  for (BrelixData *d = dataSets.first; d; d = d->next)
    d->SetFlags(false, DsMarked);
  int named = 0;
  for (int i : indexes)
    if (BrelixData *set = DataSet(i)) {
      set->SetFileName(name);
      set->SetFlags(true, DsMarked);
      ++named;
    }
  if (!indexes.empty()) {
    if (services.tellDataSetDialogs)
      services.tellDataSetDialogs(0);
    // An empty or null name is still passed to the sets but stays out of the recent files.
    if (name && *name)
      recentFiles.Add(name);
  }
  return named;
}

// The name joins the recent files even if the index has no set.
void Brelix::SetFileName(int index, const char *name) {
  if (name && *name)
    recentFiles.Add(name);
  if (BrelixData *set = DataSet(index))
    set->SetFileName(name);
}

// Follows the choice of FilteredArray: Z for a surface or a cloud, else Y. A surface allows all
// ids but 7133; otherwise the target must be a non-empty array of rank 1.
bool SmoothingApplies(const BrelixData *set, int id) {
  if (!set)
    return false;
  const uint32_t shape = ClassifyXYZ(&set->X, &set->Y, set->noZ ? nullptr : &set->Z);
  const Arry &target = (shape & (XyzSurface | XyzCloud)) ? set->Z : set->Y;
  const bool list = target.Rank() == 1 && target.Count() > 0;
  return (shape & XyzSurface) ? id != 7133 : list;
}

// Common error barrier for the commands. A body may throw while its wait cursor is on, so the
// cursor is reset before the message appears.
void RunGuarded(Brelix &client, void (*body)(Brelix &, int, int), int id, int index) {
  try {
    body(client, id, index);
  } catch (const AnyError &e) {
    client.SetWaitCursor(false);
    client.ShowError(e.Message());
  } catch (const std::bad_alloc &) {
    client.SetWaitCursor(false);
    client.ShowDataSetError(&client, nullptr);
  }
}

void Brelix::RunDataSetCommand(int id, int index) {
  if (id >= 7131 && id <= 7136)
    RunGuarded(*this, RunSmoothingOrCalculus, id, index);
  else if (id >= 7137 && id <= 7157)
    RunGuarded(*this, RunArrangeCommand, id, index);
}

// position counts from 0 and the dialog from 1. Returns the number inserted, or -1 on cancel or
// failure.
int Brelix::AskNewDataSets(int position, int count) {
  const int n = static_cast<int>(dataSets.count);
  int32_t number = std::max(count, 1);
  // n + 1 is allowed and appends behind the last set.
  int32_t before = std::clamp(position + 1, 1, n + 1);
  int32_t allowMany = 0;
  // The rows are built anew in each round, but the values live outside the loop, so a rejected
  // entry is shown again for correction.
  for (;;) {
    AutoEditItem rowNumber, rowBefore, rowMany;
    rowNumber.InitInt(&number, 1, std::max(((2147483647 - n) >> 1) - 1, 1), 1);
    rowBefore.InitInt(&before, 1, n + 1, 1);
    rowMany.InitInt(&allowMany, 0, 1, 1);
    AutoEditItem *rows[] = {&rowNumber, &rowBefore, &rowMany, nullptr};
    const AutoLabel texts[] = {
        {"&Wie viele Datensätze sollen erzeugt werden?", 0},
        {"&Vor welchem Datensatz sollen die neuen Datensätze eingefügt werden?", 0},
        {"&Mehr als 10000 neue Datensätze zulassen", 1},
        {}};
    AutoNEditDialog(this, DialogInfo{7689}, rows, texts, "Neue Datensätze erzeugen:").RunModal();
    if (!AutoNEditDialog::WasConfirmed())
      return -1;
    // Added in 64 bits, so a large number cannot wrap past the limit.
    if (static_cast<int64_t>(n) + number > kMaxDataSets) {
      ShowError("Zu viele Datensätze!");
      continue;
    }
    // The question is skipped if the user ticked the third row; any answer but yes leads back to
    // the dialog.
    if (!allowMany && number > kManySets &&
        AskUser("Mehr als 10000 Datensätze erzeugen?", "Neue Datensätze",
                MB_YESNO | MB_ICONQUESTION) != IDYES)
      continue;
    break;
  }
  if (!InsertDataSets(before - 1, number)) {
    ShowError("Nicht genug Speicher für alle Datensätze vorhanden!");
    return -1;
  }
  return number;
}

int Brelix::ChooseActiveDataSet(int start) {
  const int32_t n = static_cast<int32_t>(dataSets.count);
  // The inner max keeps the upper bound at 1 or more, as clamp requires, even for an empty list.
  int32_t value = std::clamp(start + 1, 1, std::max(n, 1));
  if (IntScrollDialog(this, "Datensatzauswahl",
                      "Aktiver Datensatz:\n(Schnellauswahl mit Alt-1,2,.. Alt +, Alt -)", value, 1,
                      n)
          .RunModal() != IDOK)
    return -1;
  SetActiveDataSet(value - 1);
  // Reads the active set back from the client instead of assuming that the request was accepted as
  // given.
  return ActiveDataSet();
}

// With askCount > 0 the user chooses start and number; otherwise the one set at start is deleted,
// after a question if it holds data. Returns the number deleted, or -1.
int Brelix::AskDeleteDataSets(int start, int askCount) {
  const int n = static_cast<int>(dataSets.count);
  if (n < 2) {
    ShowError("Mindestens ein Datensatz muss erhalten bleiben!");
    return -1;
  }
  int s = std::clamp(start, 0, n - 1);
  int32_t number = 1;
  if (askCount > 0) {
    s = AskItemNumber(this, s, n, "Datensätze löschen ab &Datensatz:", kDeleteCaption);
    if (s < 0)
      return -1;
    number = std::min(askCount, n - s);
    // The limit keeps one set alive: with n = 5 a start at index 0 allows 4, while index 2 allows
    // 3, which reaches the end of the list.
    if (IntScrollDialog(this, kDeleteCaption, "&Wie viele Datensätze sollen gelöscht werden?",
                        number, 1, n - std::max(s, 1))
            .RunModal() != IDOK)
      return -1;
  } else if (HoldsData(*DataSet(s))) {
    char text[48];
    std::snprintf(text, sizeof text, "Datensatz %d löschen?", s + 1);
    if (AskUser(text, "Datensatz löschen", MB_YESNO) != IDYES)
      return -1;
  }
  if (!DeleteDataSets(s, number))
    return -1;
  return number;
}

int Brelix::AskMoveDataSets(int from, int length) {
  const int n = static_cast<int>(dataSets.count);
  if (n < 2)
    return -1;
  int32_t first = std::clamp(from + 1, 1, n);
  // The end is inclusive and counts from 1, so from = 0 and length = 1 give the block 1..1.
  int32_t last = std::clamp(from + length, 1, n);
  int32_t position = FreeMovePosition(first, last, n);
  for (;;) {
    AutoEditItem rowFirst, rowLast, rowPosition;
    rowFirst.InitInt(&first, 1, n, 1);
    rowLast.InitInt(&last, 1, n, 1);
    rowPosition.InitInt(&position, 1, n + 1, 1);
    AutoEditItem *rows[] = {&rowFirst, &rowLast, &rowPosition, nullptr};
    const AutoLabel texts[] = {{"Datensatzblock &von Datensatz", 0},
                               {"  bis einschließlich &Datensatz", 0},
                               {"    verschieben vor die &Position von Datensatz:", 0},
                               {}};
    AutoNEditDialog(this, DialogInfo{7682}, rows, texts, "Datensätze verschieben:").RunModal();
    if (!AutoNEditDialog::WasConfirmed())
      return -1;
    // The ends may be entered in either order. f, g and p count from 0, and p names the set before
    // which the block goes.
    const int f = std::min(first, last) - 1, g = std::max(first, last) - 1;
    const int p = position - 1;
    // A target in or directly behind the block would move nothing or split it. For sets 2..3, f =
    // 1 and g = 2, so positions 2, 3 and 4 are refused and a free one is suggested.
    if (f <= p && p <= g + 1) {
      AskUser("Das Ziel darf nicht innerhalb des zu verschiebenden Blocks liegen", kMoveCaption,
              MB_OK | MB_ICONEXCLAMATION);
      position = FreeMovePosition(first, last, n);
      continue;
    }
    MoveDataSets(f, p, g - f + 1);
    return g - f + 1;
  }
}

// The handlers keep a plain pointer to the client and are stored in its own services, so the
// client must stay at its address while they are in use. They look up the active data set when
// called, not when installed.
void InstallDataSetOperations(Brelix &client) {
  Brelix *self = &client;
  // Returns a reference, so that assigning to hook(...) changes the entry in the table and not a
  // copy.
  auto hook = [&client](CommandService s) -> auto & {
    return client.services.commands[static_cast<int>(s)];
  };
  hook(CommandService::Arithmetic) = [self](int id, int) {
    self->ApplyArithmetic(id, self->ActiveDataSet());
  };
  hook(CommandService::Filters) = [self](int id, int) {
    self->RunDataSetCommand(id, self->ActiveDataSet());
  };
  hook(CommandService::Analytics) = [self](int id, int) {
    // The inner lambda captures nothing and thus converts to the function pointer RunGuarded
    // expects; its index is a dummy, since the transforms work on fixed data sets.
    if (id >= kCmRealFft && id <= kCmInverseFft2D)
      RunGuarded(
          *self, [](Brelix &c, int i, int) { RunFourierCommand(c, i); }, id, 0);
    else
      self->RunAnalyticsCommand(id);
  };
  client.services.enablers[static_cast<int>(CommandService::Filters)] = [self](int id,
                                                                               CommandEnabler &ce) {
    ce.Enable(SmoothingApplies(self->DataSet(self->ActiveDataSet()), id));
  };
  auto &dialogs = hook(CommandService::DataSetDialogs);
  // The capture copies the previous handler before the assignment replaces it, so ids not handled
  // here still reach it; without one the command is reported as not available.
  dialogs = [self, before = dialogs](int id, int argument) {
    if (id == 7189)
      self->AskNewDataSets(argument, 1);
    else if (id == 7190)
      self->AskDeleteDataSets(argument, 1);
    else if (id == 7191)
      self->AskMoveDataSets(0, 1);
    else if (before)
      before(id, argument);
    else
      self->NotAvailable();
  };
}
