// "F&ilter", second part: exchange of X and Y, equidistant resampling, sorting, reversal,
// reduction of views, and the conversions between coordinate lists and grids.

#include "datasets/ops/dataset_ops.h"

#include "app/client/brelix.h"
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/compute/delaunay.h"
#include "base/compute/dset_sort.h"
#include "base/compute/grids.h"
#include "base/compute/resample.h"
#include "base/text/any_error.h"
#include "ui/dialog/input_dialogs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

using namespace platform;

namespace {

uint32_t Shape(const BrelixData &set) {
  return ClassifyXYZ(&set.X, &set.Y, set.noZ ? nullptr : &set.Z);
}

// Key 0 is X, 1 is Y and anything else is Z; the callers get it by subtracting the first id of a
// command group.
Arry *Coordinate(BrelixData &set, int key) {
  return key == 0 ? &set.X : key == 1 ? &set.Y : &set.Z;
}

// Runs an operation that may throw; shows the error's own text. False after an error.
template <class F> bool Guarded(Brelix &client, F &&run) {
  try {
    run();
    return true;
  } catch (const AnyError &e) {
    client.ShowError(e.Message());
  } catch (const std::bad_alloc &) {
    client.ShowError(ArryError::MessageOf(3));
  }
  return false;
}

// An empty array has no first element to read and counts as free of NaN.
bool HasNaN(const Arry &a) {
  if (a.Count() == 0)
    return false;
  Arry d(a, ArrDouble, 0);
  const double *v = reinterpret_cast<const double *>(d.FirstElementPtr());
  for (uint32_t i = 0, n = d.Count(); i < n; ++i)
    if (std::isnan(v[i]))
      return true;
  return false;
}

void Resample(Brelix &client, int key, int index) {
  if (!client.CheckDimension(index, 2))
    return;
  BrelixData &set = *client.DataSet(index);
  const bool cloud = (Shape(set) & XyzCloud) != 0;
  // Z can be the resampled coordinate only in a coordinate list, where it has one value per point.
  if (key == 2 && !cloud)
    return;
  const uint32_t n = Coordinate(set, key)->Count();
  if (n < 2)
    return;
  // The dialog works on a signed 32-bit number, so a longer array is capped: 3000000000 elements
  // would offer 2147483647. The lower bound of 2 holds because shorter arrays have left above.
  int32_t count = static_cast<int32_t>(std::min<uint32_t>(n, INT_MAX));
  if (IntInputDialog(&client, "Äquidistante Verteilung für y(x) oder z(x,y)",
                     "Stützstellenzahl:", count, 2, INT_MAX)
          .RunModal() != IDOK)
    return;
  client.DataSetUpdated(index);
  Guarded(client, [&] {
    // Z is handed over only for a coordinate list; otherwise X and Y are resampled alone.
    ResampleEquidistant(&set.X, &set.Y, cloud ? &set.Z : nullptr, key, false, count);
  });
  client.DataSetChanged(index, true);
}

// The permutation that sorts a key as Arry::SortIndex orders it (NaN after every number, equal
// keys by position), from (key, position) pairs: long records sort several times faster so than
// through the key's element addresses.
std::vector<int32_t> SortOrder(const Arry &key, bool ascending) {
  // Declared outside the branch because v may point into it until the pairs are built.
  Arry converted;
  const double *v = ContiguousDoubles(key);
  if (!v) {
    Arry(key, ArrDouble, 0).Swap(converted);
    v = reinterpret_cast<const double *>(converted.FirstElementPtr());
  }
  const uint32_t n = key.Count();
  std::vector<int32_t> order;
  order.reserve(n);
  {
    std::vector<std::pair<double, int32_t>> pairs;
    pairs.reserve(n);
    // NaN values are kept out of the pairs: each comparison with them is false, which breaks the
    // ordering std::sort relies on.
    std::vector<int32_t> nans;
    for (uint32_t i = 0; i < n; ++i) {
      if (std::isnan(v[i]))
        nans.push_back(static_cast<int32_t>(i));
      else
        pairs.emplace_back(v[i], static_cast<int32_t>(i));
    }
    // Pairs compare by value and then by position, so equal keys keep their order. Descending
    // needs its own comparison, since plain reversal would turn equal keys around too. For the
    // keys 2, NaN, 5, 2 the result is 0, 3, 2, 1 ascending and 2, 0, 3, 1 descending.
    if (ascending)
      std::sort(pairs.begin(), pairs.end());
    else
      std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
      });
    for (const auto &p : pairs)
      order.push_back(p.second);
    order.insert(order.end(), nans.begin(), nans.end());
  }
  return order;
}

// The arrays reordered by the permutation. Arrays of other types or views go through the
// engine's gather, all of them before anything is written, so that an error leaves the set as
// it was; plain double arrays (which cannot fail) then follow through one scratch buffer.
void ApplyOrder(const std::vector<int32_t> &order, const std::vector<Arry *> &arrays) {
  // order[k] is the old position of the value that ends up at k.
  const uint32_t n = static_cast<uint32_t>(order.size());
  std::vector<Arry *> direct;
  std::vector<std::pair<Arry *, Arry>> gathered;
  for (Arry *a : arrays) {
    // The direct loop reads v at the positions in order without a range check, so a dense array of
    // another length takes the gather path as well.
    if (ContiguousDoubles(*a) && a->Count() == n) {
      direct.push_back(a);
      continue;
    }
    Arry index(ArrInt, n);
    std::copy(order.begin(), order.end(), reinterpret_cast<int32_t *>(index.FirstElementPtr()));
    gathered.emplace_back(a, Arry());
    Arry::GatherFrom(gathered.back().second, *a, index, 0);
  }
  // Allocated before the first write: if memory runs out here, the set is still unchanged.
  std::vector<double> scratch(direct.empty() ? 0 : n);
  for (auto &[a, values] : gathered)
    a->SetValues(values);
  for (Arry *a : direct) {
    double *v = ContiguousDoubles(*a);
    // Random reads: ask for the later ones early so that many misses overlap.
    constexpr uint32_t kAhead = 32;
    for (uint32_t k = 0; k < n; ++k) {
      // The test keeps the look-ahead inside order; the last 32 elements are read without a
      // prefetch.
      if (k + kAhead < n)
        __builtin_prefetch(v + order[k + kAhead]);
      // The values are collected aside because writing in place would overwrite elements that a
      // later k still has to read.
      scratch[k] = v[order[k]];
    }
    std::copy(scratch.begin(), scratch.end(), v);
  }
}

void Sort(Brelix &client, int key, bool ascending, int index) {
  BrelixData &set = *client.DataSet(index);
  const uint32_t shape = Shape(set);
  Guarded(client, [&] {
    // On a grid an X or Y value belongs to a whole line of Z values, so the axis and Z are
    // reordered together by a routine of their own.
    if ((shape & XyzSurface) && key < 2) {
      SortAndReorder(*Coordinate(set, key), set.Z, key, ascending);
      return;
    }
    Arry &k = *Coordinate(set, key);
    if (k.Count() == 0)
      return;
    // The key comes first, and the arrays that match it point by point are added below. If none
    // matches, the key is sorted alone.
    std::vector<Arry *> arrays{&k};
    const bool zMatched = (shape & (XyzSurface | XyzCloud)) != 0;
    if (key == 2 && zMatched) {
      arrays.push_back(&set.X);
      arrays.push_back(&set.Y);
    } else if (key < 2 && (shape & XyzCurve)) {
      // 1 - key is the other one of X and Y.
      arrays.push_back(Coordinate(set, 1 - key));
      // Grids sorted by X or Y have left above, so a match here means a coordinate list, whose Z
      // follows its points.
      if (zMatched)
        arrays.push_back(&set.Z);
    }
    // Tested before ApplyOrder writes anything. This also refuses a Z of more than one dimension,
    // for which a single permutation has no meaning.
    if (k.Rank() != 1)
      throw ArryError(7, &k, k.Rank());
    ApplyOrder(SortOrder(k, ascending), arrays);
  });
  client.DataSetChanged(index, true);
}

void Reverse(Brelix &client, int index) {
  if (!client.CheckDimension(index, 2))
    return;
  BrelixData &set = *client.DataSet(index);
  const uint32_t shape = Shape(set);
  const bool ok = Guarded(client, [&] {
    const uint32_t n = set.X.Count();
    if (n < 2)
      return;
    Arry order(ArrInt, n);
    auto *ix = reinterpret_cast<int32_t *>(order.FirstElementPtr());
    // Position i receives the element from the mirrored place: for n = 4 the order is 3, 2, 1, 0.
    for (uint32_t i = 0; i < n; ++i)
      ix[i] = static_cast<int32_t>(n - 1 - i);
    Arry::GatherInPlace(set.X, order, 0);
    Arry::GatherInPlace(set.Y, order, 0);
    if (shape & (XyzSurface | XyzCloud))
      Arry::GatherInPlace(set.Z, order, 0);
  });
  if (ok)
    client.DataSetChanged(index, true);
}

// Arrays that show a part of their block become compact copies, Z first.
void Reduce(Brelix &client, int index) {
  BrelixData &set = *client.DataSet(index);
  bool replaced = false;
  for (Arry *a : {&set.Z, &set.Y, &set.X}) {
    // An array with neither a subrange nor a fixed dimension already shows its whole block, so
    // copying it would gain nothing.
    if (!a->Dims() || (a->CountSubranged() == 0 && a->FixedCount() == 0))
      continue;
    try {
      Arry compact;
      // The copy is finished before the swap, so a failure leaves this array as it was; the arrays
      // replaced earlier stay compact and are still reported below.
      compact.CopyFrom(*a, 0);
      a->Swap(compact);
      replaced = true;
    } catch (...) {
      client.ShowDataSetError(&client, nullptr);
      break;
    }
  }
  if (replaced)
    client.DataSetChanged(index, false);
}

void Triangulate(Brelix &client, int mode, int index) {
  BrelixData &set = *client.DataSet(index);
  client.SetWaitCursor(true);
  // Build and Rasterize return their error as text, while lack of memory arrives as an exception.
  // Both end up in this pointer, so the message appears after the wait cursor is gone.
  const char *error = nullptr;
  try {
    Triangulation t;
    error = t.Build(set, 0, 0);
    if (!error) {
      error = t.Rasterize(set, mode);
      client.DataSetChanged(index, true);
    }
  } catch (const std::bad_alloc &) {
    error = ArryError::MessageOf(3);
  }
  client.SetWaitCursor(false);
  if (error)
    client.ShowError(error);
}

void TriangleEdges(Brelix &client, int index) {
  BrelixData &set = *client.DataSet(index);
  client.SetWaitCursor(true);
  const char *error = nullptr;
  try {
    Triangulation t;
    error = t.Build(set, 0, 0);
    if (!error) {
      // Asked after a successful Build, so the user is not troubled when there are no triangles to
      // store.
      const bool separated =
          client.AskUser("Sollen die Dreieckskanten durch ungültige "
                         "Datenpunkte separiert werden?",
                         "Dreiecksvermaschung", MB_YESNO | MB_ICONQUESTION) == IDYES;
      // With a Z the edges are stored in space, otherwise in the plane.
      error = set.HasZ() ? t.StoreEdges3D(set, separated) : t.StoreEdges(set, separated);
      client.DataSetChanged(index, true);
    }
  } catch (const std::bad_alloc &) {
    error = ArryError::MessageOf(3);
  }
  client.SetWaitCursor(false);
  if (error)
    client.ShowError(error);
}

void MakeGrid(Brelix &client, int index) {
  BrelixData &set = *client.DataSet(index);
  const char *error = nullptr;
  // An exception has been shown by Guarded, whereas a refusal comes back as text and is shown
  // below. In both cases no change is reported.
  if (!Guarded(client, [&] { error = set.MakeGrid(); }))
    return;
  if (error) {
    client.ShowError(error);
    return;
  }
  client.DataSetChanged(index, true);
  // The grid is already reported as changed, so No leaves it in place with its gaps. Yes
  // triangulates the set just converted and rasterizes it with mode 0, as command 7155 does.
  if (HasNaN(set.Z) &&
      client.AskUser("Sollen fehlende Datenwerte durch lineare Interpolation aufgefüllt werden?",
                     "Koordinatenliste auf Grid umrechnen:", MB_YESNO | MB_ICONQUESTION) == IDYES)
    Triangulate(client, 0, index);
}

void MakeLine(Brelix &client, bool rowByRow, int index) {
  BrelixData &set = *client.DataSet(index);
  const char *error = nullptr;
  if (!Guarded(client, [&] { error = set.MakeLine(rowByRow); }))
    return;
  if (error)
    client.ShowError(error);
  else
    client.DataSetChanged(index, true);
}

} // namespace

void RunArrangeCommand(Brelix &client, int id, int index) {
  // The helpers below dereference the data set without a check of their own, so a missing one must
  // end the command here.
  BrelixData *set = client.DataSet(index);
  if (!set)
    return;
  switch (id) {
  case 7137:
    if (Guarded(client, [&] { set->SwapXY(); }))
      client.DataSetChanged(index, false);
    break;
  case 7139:
  case 7140:
  case 7141:
    // The three ids follow the order X, Y, Z: 7141 - 7139 = 2 resamples along Z.
    Resample(client, id - 7139, index);
    break;
  case 7143:
  case 7144:
  case 7145:
    Sort(client, id - 7143, true, index);
    break;
  case 7146:
  case 7147:
  case 7148:
    // Same key order as the ascending group: 7147 - 7146 = 1 sorts by Y, descending.
    Sort(client, id - 7146, false, index);
    break;
  case 7149:
    Reverse(client, index);
    break;
  case 7151:
    Reduce(client, index);
    break;
  case 7152:
  case 7153:
    // 7152 reads the grid row by row, 7153 the other way.
    MakeLine(client, id == 7152, index);
    break;
  case 7154:
    MakeGrid(client, index);
    break;
  case 7155:
    Triangulate(client, 0, index);
    break;
  case 7156:
    // A grid or a curve would pass the triangulation and come out as a grid of another shape.
    if (!(Shape(*set) & XyzCloud))
      client.ShowError(kNotACoordinateList);
    else
      Triangulate(client, 2, index);
    break;
  case 7157:
    TriangleEdges(client, index);
    break;
  default:
    break;
  }
}
