// The client's operations on its list of data sets.

#include "app/client/brelix.h"

#include "app/client/product_name.h"
#include "platform/window.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Symbol codes of new data sets, by index modulo 18.
constexpr int16_t kSymbols[18] = {4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// Per channel, without carry into the next one.
uint32_t AddPerChannel(uint32_t colour, uint32_t add) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sum = ((colour >> shift) & 0xFF) + ((add >> shift) & 0xFF);
    out |= (sum & 0xFF) << shift;
  }
  return out;
}

} // namespace

BrelixData *Brelix::DataSet(int index) const {
  return index < 0 ? nullptr : dataSets.GetAt(static_cast<uint32_t>(index));
}

void Brelix::DefaultLayout(BrelixData &set, int b) const {
  set.colors.colorIndex = static_cast<int16_t>(b % 15 + 2);
  set.symbol = static_cast<int16_t>(-kSymbols[b % 18]);
  const uint32_t c = palette.GetColor(b % 15 + 1);
  set.colors.lowerLines = static_cast<int32_t>(ScaleColor(c, 0.625));
  set.colors.border = static_cast<int32_t>(AddPerChannel(ScaleColor(c, 0.4), 0x404040));
  set.colors.upperSide = static_cast<int32_t>(AddPerChannel(ScaleColor(c, 0.25), 0x808080));
}

bool Brelix::InsertDataSets(int position, int count) {
  if (position < 0 || position > static_cast<int>(dataSets.count) || count < 0)
    return false;
  if (count == 0)
    return true;
  const bool inside = position < static_cast<int>(dataSets.count);
  const uint32_t before = dataSets.count;
  if (!dataSets.InsertNew(static_cast<uint32_t>(position), static_cast<uint32_t>(count))) {
    // Memory ran out part of the way: the sets made so far go again, so the list is as it was
    // and the memory is free for the message.
    dataSets.Delete(static_cast<uint32_t>(position), dataSets.count - before);
    return false;
  }
  // Along the list: a lookup per index would cost the square of a large count.
  BrelixData *set = DataSet(position);
  for (int k = 0; k < count && set; ++k, set = set->next)
    DefaultLayout(*set, position + k);
  if (inside) {
    DataSetsShifted(position, -1, count);
    modified_ = true;
  } else {
    RefreshViews(16);
  }
  return true;
}

bool Brelix::EnsureDataSets(int index) {
  if (index < 0)
    return false;
  if (index < static_cast<int>(dataSets.count))
    return true;
  return InsertDataSets(static_cast<int>(dataSets.count),
                        index + 1 - static_cast<int>(dataSets.count));
}

bool Brelix::ClearDataSetSlot(int index) {
  BrelixData *set = DataSet(index);
  if (!set)
    return true;
  if (set->X.Count() == 0 && set->Y.Count() == 0 && set->Z.Count() == 0)
    return true;
  return InsertDataSets(index, 1);
}

bool Brelix::MoveDataSets(int from, int to, int count) {
  const int n = static_cast<int>(dataSets.count);
  if (from < 0 || from >= n || to < 0 || to > n || count <= 0)
    return false;
  count = std::min(count, n - from);
  if (!dataSets.Rearrange(static_cast<uint32_t>(from), static_cast<uint32_t>(to),
                          static_cast<uint32_t>(count)))
    return false;
  DataSetsShifted(from, to, count);
  modified_ = true;
  return true;
}

bool Brelix::DeleteDataSets(int first, int count) {
  const int n = static_cast<int>(dataSets.count);
  if (first < 0 || first >= n || count <= 0)
    return false;
  count = std::min(count, n - first);
  if (count == n) {
    if (n < 2)
      return false;
    count = n - 1;
    first = n - count;
  }
  if (activeDataSet_ >= first) {
    const int active = activeDataSet_ < first + count ? first : activeDataSet_ - count;
    if (active < n - count)
      SetActiveDataSet(active);
  }
  if (first + count < n)
    MoveDataSets(first, n, count);
  // The sets go one by one from the end, each told to the windows while the list still holds
  // it. Taken from one walk along the list: a lookup per set would cost the square of a long
  // list (a project cut back after a million sets took minutes).
  const int keep = n - count;
  BrelixData *lastKept = DataSet(keep - 1);
  std::vector<BrelixData *> going;
  going.reserve(static_cast<size_t>(count));
  for (BrelixData *set = lastKept ? lastKept->next : dataSets.first; set; set = set->next)
    going.push_back(set);
  for (int k = static_cast<int>(going.size()) - 1; k >= 0; --k) {
    BrelixData *set = going[static_cast<size_t>(k)];
    DataSetRemoved(set, keep + k);
    set->SetFlags(true, DsChanged);
    RefreshViews(517);
    dataSets.DeleteAt(k > 0 ? &going[static_cast<size_t>(k) - 1]->next
                            : (lastKept ? &lastKept->next : &dataSets.first),
                      1);
  }
  RefreshViews(16);
  SetFlagOnAllDataSets(DsChanged, false);
  modified_ = true;
  return true;
}

bool Brelix::SetActiveDataSet(int index) {
  if (index < 0 || index >= static_cast<int>(dataSets.count))
    return false;
  activeDataSet_ = index;
  secondaryIndex_ = -1;
  if (platform::Window *title = platform::Window::FromHandle(titleWindow_))
    title->SetCaption(DataSetTitle());
  return true;
}

std::string Brelix::DataSetTitle() const {
  char text[32];
  std::snprintf(text, sizeof text, "%d. Datensatz", activeDataSet_ + 1);
  return text;
}

int Brelix::SetDataSetComment(int index, const char *text) {
  BrelixData *set = DataSet(index);
  if (!set)
    return 0;
  if (!text)
    text = "";
  if (std::strcmp(set->comment, text) == 0)
    return 0;
  set->SetComment(text);
  set->SetFlags(true, DsCommentChanged);
  RefreshViews(288);
  SetFlagOnAllDataSets(DsCommentChanged, false);
  return 1;
}

int Brelix::AppendDataSetComment(int index, const char *text) {
  BrelixData *set = DataSet(index);
  if (!set || !set->AppendComment(text))
    return 0;
  set->SetFlags(true, DsCommentChanged);
  RefreshViews(288);
  SetFlagOnAllDataSets(DsCommentChanged, false);
  return 1;
}

int Brelix::SetDataSetModifiedQuiet(int index, bool on) {
  BrelixData *set = DataSet(index);
  if (!set || ((set->flags & DsModified) != 0) == on)
    return 0;
  set->SetFlags(on, DsModified);
  modified_ = true;
  return 1;
}

int Brelix::SetDataSetModified(int index, bool on) {
  const int changed = SetDataSetModifiedQuiet(index, on);
  if (changed)
    RefreshViews(32);
  return changed;
}

int Brelix::SetDataSetsModified(const std::vector<int> &indexes, bool on) {
  int any = 0;
  for (int i : indexes)
    any |= SetDataSetModifiedQuiet(i, on);
  if (any)
    RefreshViews(32);
  return any;
}

void Brelix::SetFlagOnAllDataSets(uint32_t flag, bool on) {
  // Along the list: a lookup per index would cost the square of a long list.
  for (BrelixData *set = dataSets.first; set; set = set->next)
    set->SetFlags(on, flag);
}

bool Brelix::EnsureInitialDataSets() {
  if (EnsureDataSets(2)) {
    SetActiveDataSet(0);
    return true;
  }
  ShowError("Nicht genügend Speicher für die Initialisierung der Datensätze vorhanden!");
  return false;
}
