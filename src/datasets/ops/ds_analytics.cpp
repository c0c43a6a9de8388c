// "A&nalytik", first part: D1 = D2 op D3 with D3's Y interpolated or extrapolated at D2's X,
// and the convolution and deconvolution of D2's Y by D3's Y into D1.

#include "datasets/ops/dataset_ops.h"

#include "app/client/brelix.h"
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/compute/convolution.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstdio>
#include <new>

using namespace platform;

namespace {

constexpr const char kNoData[] = "Der Datensatz %d enthält keine Daten!";
constexpr const char kNaN[] = "Die Felder dürfen keine ungültigen Werten (+/-NAN) enthalten!";
// D3's X is read as a table: a table in no order would give meaningless positions.
constexpr const char kUnordered[] =
    "Die X-Werte von Datensatz 3 müssen auf- oder absteigend geordnet sein!";

// A Z switched off by noZ is left out, so the set is classified by X and Y alone.
uint32_t Shape(const BrelixData &set) {
  return ClassifyXYZ(&set.X, &set.Y, set.noZ ? nullptr : &set.Z);
}

Arry Doubles(const Arry &a) { return Arry(a, ArrDouble, 0); }
const double *Values(const Arry &d) {
  return reinterpret_cast<const double *>(d.FirstElementPtr());
}

bool HasNaN(const Arry &a) {
  const Arry d = Doubles(a);
  const double *v = Values(d);
  for (uint32_t i = 0, n = d.Count(); i < n; ++i)
    if (std::isnan(v[i]))
      return true;
  return false;
}

// Ascending or descending, NaN left out; equal neighbours allowed.
bool Ordered(const Arry &x) {
  const Arry d = Doubles(x);
  const double *v = Values(d);
  int direction = 0;
  double previous = NAN;
  for (uint32_t i = 0, n = d.Count(); i < n; ++i) {
    if (std::isnan(v[i]))
      continue;
    // A NaN is skipped without touching previous, so its neighbours are compared with each other.
    // In 1, 1, NaN, 3, 2 the step to 3 fixes the direction as rising and the step to 2 fails.
    if (!std::isnan(previous) && v[i] != previous) {
      const int d = v[i] > previous ? 1 : -1;
      if (direction != 0 && d != direction)
        return false;
      direction = d;
    }
    previous = v[i];
  }
  return true;
}

bool HoldsArray(const BrelixData &set) {
  return set.X.Count() || set.Y.Count() || (set.Z.Count() && !set.noZ);
}

// Step A: D1 becomes a copy of D2. False when the command ends here.
bool AssignD2ToD1(Brelix &client, BrelixData &d1, BrelixData &d2) {
  if (!HoldsArray(d2)) {
    char text[64];
    std::snprintf(text, sizeof text, kNoData, 2);
    client.ShowError(text);
    return false;
  }
  const bool d2Modified = (d2.flags & DsModified) != 0;
  // D2 brings no Z that could replace the one in D1, so the user decides whether the old Z goes.
  if ((Shape(d2) & XyzCurve) && !d2.HasZ() && d1.Z.Count()) {
    char text[64];
    std::snprintf(text, sizeof text, "Bestehendes Z-Array von Datensatz %d löschen?", 1);
    const int answer =
        client.AskUser(text, "Datensatz zuweisen:", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) {
      d1.Z.Clear();
      client.SetDataSetModifiedQuiet(0, d2Modified);
    } else {
      // D1 keeps its own Z here, so D2's modified mark is passed on when set, but an existing mark
      // on D1 is not cleared.
      if (d2Modified)
        client.SetDataSetModifiedQuiet(0, true);
      if (answer != IDNO)
        return false;
    }
  } else {
    client.SetDataSetModifiedQuiet(0, d2Modified);
  }
  client.DataSetUpdated(0);
  bool copied = true;
  try {
    for (int c = 0; c < 3; ++c) {
      const Arry &from = c == 0 ? d2.X : c == 1 ? d2.Y : d2.Z;
      // An empty source array leaves D1's array as it is, and a Z that D2 has switched off is not
      // copied.
      if (from.Count() && (c < 2 || !d2.noZ))
        (c == 0 ? d1.X : c == 1 ? d1.Y : d1.Z).Assign(from, 0);
    }
    if (d2.HasZ())
      d1.noZ = 0;
  } catch (...) {
    client.ShowDataSetError(&client, nullptr);
    copied = false;
  }
  // Also runs after a failed copy, since some coordinates may have been replaced by then.
  client.DataSetChanged(0, false);
  return copied;
}

// D1 already holds D2's values. Its X values are looked up in D3's X, and D3's Y is read at the
// positions found: interpolated for op 0 to 3, extrapolated for 4 to 7. The remainder op % 4 picks
// the operation, so op 6 extrapolates and multiplies.
void Interpolate(BrelixData &d1, const BrelixData &d3, int op) {
  Arry positions, values;
  Arry::CreateIndexed(positions, 4, d3.X, d1.X);
  Arry::CreateIndexed(values, op < 4 ? 2 : 3, d3.Y, positions);
  Arry y = Doubles(d1.Y);
  const Arry v = Doubles(values);
  double *py = reinterpret_cast<double *>(y.FirstElementPtr());
  const double *pv = Values(v);
  // The loops stop at the shorter array; Y values beyond it stay those of D2.
  const uint32_t n = std::min(y.Count(), v.Count());
  switch (op % 4) {
  case 0:
    for (uint32_t i = 0; i < n; ++i)
      py[i] += pv[i];
    break;
  case 1:
    for (uint32_t i = 0; i < n; ++i)
      py[i] -= pv[i];
    break;
  case 2:
    for (uint32_t i = 0; i < n; ++i)
      py[i] *= pv[i];
    break;
  default:
    for (uint32_t i = 0; i < n; ++i)
      py[i] /= pv[i];
    break;
  }
  // Written back into the existing array, not swapped in, so that D1's Y keeps its element type.
  d1.Y.SetValues(y);
}

void Convolution(BrelixData &d1, const BrelixData &d2, const BrelixData &d3, bool inverse) {
  Arry result;
  if (inverse)
    Deconvolve(d2.Y, d3.Y, result);
  else
    Convolve(d2.Y, d3.Y, result);
  const uint32_t n = result.Count();
  Arry ramp;
  // X becomes the element number, 0 to 4 for five results. An empty result leaves X empty as well.
  if (n > 0) {
    Arry filled(ArrDouble, n);
    filled.FillLinear(0, static_cast<double>(n) - 1);
    ramp.Swap(filled);
  }
  // Both arrays are complete before the first swap, so an error while computing them leaves D1's
  // arrays untouched.
  d1.Y.Swap(result);
  d1.X.Swap(ramp);
}

} // namespace

namespace {

void Analytics(Brelix &client, int id, int) {
  // Ids 7414 to 7417 become op 0 to 3 (interpolated), 7419 to 7422 become 4 to 7 (extrapolated),
  // 7423 is 8 (convolution) and 7424 is 9 (deconvolution).
  const int op = id <= 7417   ? id - kCmInterpolateFirst
                 : id <= 7422 ? id - kCmExtrapolateFirst + 4
                              : id - kCmConvolve + 8;
  if (op < 0 || op > 9)
    return;
  client.EnsureDataSets(2);
  BrelixData *d1 = client.DataSet(0), *d2 = client.DataSet(1), *d3 = client.DataSet(2);
  if (!d1 || !d2 || !d3)
    return;
  if (op < 8) {
    // Checked before the assignment, so an unusable D3 ends the command with D1 unchanged.
    if ((Shape(*d3) & XyzCurve) && !Ordered(d3->X)) {
      client.ShowError(kUnordered);
      return;
    }
    if (!AssignD2ToD1(client, *d1, *d2))
      return;
  }
  // For op 0 to 7 D1 is already the copy of D2 here and stays so when a check ends the command.
  if (!client.CheckDimension(1, 2) || !client.CheckDimension(2, 2))
    return;
  if (op >= 8 && (HasNaN(d2->Y) || HasNaN(d3->Y))) {
    client.ShowError(kNaN);
    return;
  }
  client.SetWaitCursor(true);
  // For the other operations AssignD2ToD1 has already made this call.
  if (op >= 8)
    client.DataSetUpdated(0);
  try {
    if (op < 8)
      Interpolate(*d1, *d3, op);
    else
      Convolution(*d1, *d2, *d3, op == 9);
  } catch (const std::bad_alloc &) {
    client.ShowDataSetError(&client, nullptr);
  } catch (const AnyError &e) {
    client.ShowError(e.Message());
  }
  // Reached after a caught error too, so the change is reported and the wait cursor is taken back
  // on both paths.
  client.DataSetChanged(0, true);
  client.SetWaitCursor(false);
}

} // namespace

// The order and NaN checks convert arrays outside the try block of Analytics; RunGuarded turns an
// error from there into a message. The index 0 is not used.
void Brelix::RunAnalyticsCommand(int id) { RunGuarded(*this, Analytics, id, 0); }
