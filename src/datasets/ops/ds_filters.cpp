// "F&ilter", first part: smoothing by mean, median and Savitzky-Golay over the filtered array of
// a data set, and the derivative and both integrals of Y over X.

#include "datasets/ops/dataset_ops.h"

#include "app/client/brelix.h"
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/compute/filter_array.h"
#include "base/compute/filter_weights.h"
#include "base/compute/local_polynomials.h"
#include "base/compute/moving_filter.h"
#include "base/text/any_error.h"
#include "datasets/ops/res/smoothing_resources.h"
#include "ui/dialog/auto_rows.h"
#include "ui/dialog/input_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

using platform::IDOK;

namespace {

constexpr const char kOnly1D[] =
    "Diese Filterfunktion ist nur für 1-dimensionale Felder mit mindestens 2 Elementen verfügbar!";
constexpr const char kHalfWidthPrompt[] = "Filter über je\n  Werte links und rechts bilden";
constexpr int kHelpContext = 7635;

// The values are the command ids themselves and must stay consecutive: Smooth picks the title with
// names[id - Mean], so 7133 gives index 2.
enum Kind { Mean = 7131, Median = 7132, SavitzkyGolay = 7133 };

// A set with noZ passes null for Z, so values still held in Z do not influence the classification.
uint32_t Shape(const BrelixData &set) {
  return ClassifyXYZ(&set.X, &set.Y, set.noZ ? nullptr : &set.Z);
}

// The array a smoothing filters, with its length n; null when the set has none.
Arry *FilteredArray(BrelixData &set, bool &grid, uint32_t &n) {
  const uint32_t shape = Shape(set);
  grid = (shape & XyzSurface) != 0;
  if (grid) {
    // For a grid n is the first dimension alone; it bounds the half width the user may enter.
    n = set.Z.DimSize(0);
    return &set.Z;
  }
  Arry *target = (shape & XyzCloud) ? &set.Z : &set.Y;
  // Returns before n is set, so the caller has to test the pointer before it uses n.
  if (target->Rank() != 1 || target->Count() < 2)
    return nullptr;
  n = target->Count();
  return target;
}

// Asks the parameters; false when cancelled.
bool AskMean(Brelix &client, const char *title, bool grid, uint32_t n, SmoothingParameters &p) {
  const int32_t half = static_cast<int32_t>(n / 2);
  // The dialog edits local copies, so that a cancel leaves p as it was.
  int32_t h = p.halfWidth, k = p.order, e = p.extraWidth;
  AutoEditItem width, order, extra;
  // A first dimension of 1 gives half = 0; the max keeps the range at 1..1 instead of empty.
  width.InitInt(&h, 1, std::max(half, 1), kMeanHalfWidthId);
  order.InitInt(&k, 0, static_cast<int32_t>(n) - 1, grid ? -kMeanOrderId : kMeanOrderId);
  extra.InitInt(&e, 0, half, grid ? -kMeanExtraId : kMeanExtraId);
  AutoEditItem *rows[] = {&width, &order, &extra, nullptr};
  AutoOptions options;
  options.firstRadio = kMeanWeightGroupId;
  options.radioCount = 3;
  // The weight travels as a radio index and is cast back after OK, so SmoothingWeight must keep
  // the order of the radio buttons.
  options.radioIndex = static_cast<int16_t>(p.weight);
  if (grid)
    options.radioEnable = 0; // a grid has only the half width
  const AutoLabel texts[] = {{title, 0}, {}};
  AutoInputDialog dialog(&client, DialogInfo{kHelpContext, RegisterSmoothingResources()}, options,
                         rows, texts);
  dialog.RunModal();
  if (options.result != 1) // closed by OK
    return false;
  p.halfWidth = h;
  // For a grid p keeps the order, extra width and weight it came with, so the values last used for
  // a list are not lost.
  if (!grid) {
    p.order = k;
    p.extraWidth = e;
    p.weight = static_cast<SmoothingWeight>(options.radioIndex);
  }
  return true;
}

// Clamps the starting value first, because a remembered one may come from a larger set: half width
// 50 with a limit of 20 starts at 20. value changes on OK alone.
bool AskInt(Brelix &client, const char *title, const char *prompt, int32_t &value, int32_t min,
            int32_t max) {
  int32_t v = std::min(std::max(value, min), max);
  if (IntInputDialog(&client, title, prompt, v, min, max, kHelpContext).RunModal() != IDOK)
    return false;
  value = v;
  return true;
}

// The window is odd and centred, so halfWidth 3 gives w = 7. A weighted mean is a sum filter with
// prepared weights and uses neither order nor extraWidth; the other cases go through
// FitLocalPolynomials.
void Smooth1D(BrelixData &set, Arry &target, int id, const SmoothingParameters &p) {
  const int32_t w = 2 * p.halfWidth + 1;
  if (id == Mean && p.weight != SmoothingWeight::Rectangle) {
    Arry weights(ArrDouble, static_cast<uint32_t>(w));
    MakeFilterWeights(weights, p.weight == SmoothingWeight::Triangle ? WeightCone : WeightGauss);
    FilterArray(target, weights, target, FilterSum, 0);
    return;
  }
  const int32_t kind = id == Mean ? SmoothMean : id == Median ? SmoothMedian : SmoothPolynomial;
  const uint32_t shape = Shape(set);
  // X is handed over for a polynomial of order 1 or more on a plain curve. With a cloud the
  // filtered array is Z, so X is left out there.
  const bool withX = p.order > 0 && (shape & XyzCurve) && !(shape & (XyzSurface | XyzCloud));
  Arry result;
  FitLocalPolynomials(target, result, kind, w, p.order, p.extraWidth, withX ? &set.X : nullptr);
  // The fit goes into a separate array and is written back at the end, so the target keeps its old
  // values if the fit throws.
  target.SetValues(result);
}

// Works with a square window of w by w points. Savitzky-Golay must not arrive here, since it would
// be treated as a mean; Smooth refuses it for grids beforehand.
void SmoothGrid(Arry &z, int id, const SmoothingParameters &p) {
  const int w = 2 * p.halfWidth + 1;
  if (id == Median) {
    // Turns the extra averaging into a count of values. With halfWidth 3 the window holds 49
    // values and medianMean is at most 2, so side is 5 and 25 is passed; medianMean 0 passes 1.
    const int side = 2 * p.medianMean + 1;
    MedianFilter(z, w, w).Run(side * side);
  } else if (p.weight == SmoothingWeight::Rectangle) {
    MeanFilter(z, w, w).Run(0);
  } else {
    const uint32_t counts[2] = {static_cast<uint32_t>(w), static_cast<uint32_t>(w)};
    Arry weights(ArrDouble, 2, counts);
    MakeFilterWeights(weights, p.weight == SmoothingWeight::Triangle ? WeightCone : WeightGauss);
    FilterArray(z, weights, z, FilterSum, 0);
  }
}

void Smooth(Brelix &client, int id, int index) {
  BrelixData *set = client.DataSet(index);
  if (!set)
    return;
  bool grid = false;
  uint32_t n = 0;
  Arry *target = FilteredArray(*set, grid, n);
  // The null test has to come first, and a grid is turned away for Savitzky-Golay with the same
  // message.
  if (!target || (grid && id == SavitzkyGolay)) {
    client.ShowError(kOnly1D);
    return;
  }
  static const char *const names[] = {"Mittelwert", "Median", "Savitzky-Golay"};
  char title[96];
  std::snprintf(title, sizeof title, "Datensatz %d: %s Filter-Parameter", index + 1,
                names[id - Mean]);
  SmoothingParameters &remembered = RememberedSmoothing();
  // p is a working copy; the shared parameters are replaced once all dialogs are confirmed.
  SmoothingParameters p = remembered;
  if (id == Mean) {
    if (!AskMean(client, title, grid, n, p))
      return;
  } else {
    if (!AskInt(client, title, kHalfWidthPrompt, p.halfWidth, 1, static_cast<int32_t>(n)))
      return;
    // Stored at once, so the half width survives when the second dialog is cancelled.
    remembered.halfWidth = p.halfWidth;
    // The upper limit depends on the half width just entered, which is why the two questions
    // cannot change places.
    const bool ok =
        grid ? AskInt(client, title,
                      "Zusätzlich das Mittel aus je\n  Median-Werten links und rechts bilden",
                      p.medianMean, 0, p.halfWidth - 1)
             : AskInt(client, title,
                      id == Median ? "Ordnung des Basislinien-Polynoms" : "Ordnung des Polynoms",
                      p.order, 0, p.halfWidth);
    if (!ok)
      return;
  }
  remembered = p;
  try {
    if (grid)
      SmoothGrid(*target, id, p);
    else
      Smooth1D(*set, *target, id, p);
  } catch (const AnyError &e) {
    client.ShowError(e.Message());
  } catch (const std::bad_alloc &) {
    client.ShowError(ArryError::MessageOf(3));
  }
  // Reached after a failed filter too, because the handlers above do not return.
  client.DataSetChanged(index, true);
}

// Derivative and integrals: X and Y as dense doubles, the new Y written back through its view.
void Calculus(Brelix &client, int id, int index) {
  // CheckDimension shows its own message and is also false for a missing set, so the dereference
  // below needs no further test.
  if (!client.CheckDimension(index, 2))
    return;
  BrelixData &set = *client.DataSet(index);
  const uint32_t n = set.X.Count();
  if (n <= 1)
    return;
  client.DataSetUpdated(index);
  try {
    // Dense double arrays are used as they are: the commands run on long records.
    Arry xCopy, yCopy;
    double *py = ContiguousDoubles(set.Y);
    // If X shares its storage with Y, writing the result would change the abscissas still to be
    // read. The null pointer forces a copy of X.
    const double *px = set.X.Data() == set.Y.Data() ? nullptr : ContiguousDoubles(set.X);
    if (!px) {
      Arry(set.X, ArrDouble, 0).Swap(xCopy);
      px = reinterpret_cast<const double *>(xCopy.FirstElementPtr());
    }
    // A Y of another type or stride is calculated in a dense copy and written back below;
    // otherwise py points into the set itself and the result is already in place.
    if (!py) {
      Arry(set.Y, ArrDouble, 0).Swap(yCopy);
      py = reinterpret_cast<double *>(yCopy.FirstElementPtr());
    }
    if (id == 7134)
      DerivativeInPlace(px, py, n);
    else if (id == 7135)
      InverseDerivativeInPlace(px, py, n);
    else
      IntegralInPlace(px, py, n);
    if (yCopy.Data())
      set.Y.SetValues(yCopy);
  } catch (const std::bad_alloc &) {
    client.ShowDataSetError(&client, nullptr);
  } catch (const AnyError &e) {
    client.ShowDataSetError(&client, e.Code() == 3 ? nullptr : e.Message());
  }
  client.DataSetChanged(index, true);
}

} // namespace

// Gives direct access to the elements if they are doubles of rank 1 lying 8 bytes apart, else
// null, and the caller then has to convert. The pointer is writable although the array is const,
// and Calculus writes through it.
double *ContiguousDoubles(const Arry &a) {
  if (a.Type() != ArrDouble || a.Rank() != 1 || a.Count() == 0)
    return nullptr;
  int64_t step = 0;
  char *first = a.FirstElementPtr(&step);
  return step == static_cast<int64_t>(sizeof(double)) ? reinterpret_cast<double *>(first) : nullptr;
}

// One instance serves every data set until the program ends; writing through the reference changes
// the defaults of the next dialog.
SmoothingParameters &RememberedSmoothing() {
  static SmoothingParameters parameters;
  return parameters;
}

// Each end takes the quotient of its single interval, each inner point the mean of its two
// neighbours. For x = 0, 1, 2, 3 and y = 0, 1, 4, 9 the quotients are 1, 3, 5 and y becomes 1, 2,
// 4, 5.
void DerivativeInPlace(const double *x, double *y, uint32_t n) {
  if (n < 2)
    return;
  // The quotients of a block first, in a loop without a carried value so that it vectorises;
  // y[j] is overwritten only after every quotient that reads it is known.
  constexpr uint32_t kBlock = 1024;
  double q[kBlock + 1];
  const uint32_t m = n - 1; // quotients
  double previous = 0;
  for (uint32_t start = 0; start < m; start += kBlock) {
    const uint32_t count = std::min(kBlock, m - start);
#pragma omp simd
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t j = start + k;
      // The last quotient of a block reads y[start + count], which this block does not overwrite;
      // the next block writes it after its own quotients are known.
      q[k] = (y[j + 1] - y[j]) / (x[j + 1] - x[j]);
    }
    if (start == 0) {
      y[0] = q[0];
    } else {
      // The left quotient of this point belongs to the block before and is carried over in
      // previous.
      y[start] = (previous + q[0]) * 0.5;
    }
#pragma omp simd
    for (uint32_t k = 1; k < count; ++k)
      y[start + k] = (q[k - 1] + q[k]) * 0.5;
    previous = q[count - 1];
  }
  y[n - 1] = previous;
}

// Undoes DerivativeInPlace up to the constant, as the result starts at 0. With x = 0, 1, 2, 3 and
// y = 1, 2, 4, 5 the slopes c are 1, 3, 5 and y becomes 0, 1, 4, 9.
void InverseDerivativeInPlace(const double *x, double *y, uint32_t n) {
  if (n == 0)
    return;
  double c = y[0], integral = 0;
  y[0] = 0;
  for (uint32_t j = 1; j < n; ++j) {
    integral += (x[j] - x[j - 1]) * c;
    // y[j] is the mean of two neighbouring slopes, so the next one is 2 * y[j] - c. This must read
    // y[j] before the integral replaces it.
    c = 2 * y[j] - c;
    y[j] = integral;
  }
}

// Trapezoidal rule starting at 0: x = 0, 1, 2 and y = 1, 3, 5 give 0, 2, 6.
void IntegralInPlace(const double *x, double *y, uint32_t n) {
  if (n == 0)
    return;
  double previous = y[0], integral = 0;
  y[0] = 0;
  for (uint32_t j = 1; j < n; ++j) {
    // Saved because y[j] is overwritten below, while the next interval still needs the old value.
    const double v = y[j];
    integral += (x[j] - x[j - 1]) * (previous + v) * 0.5;
    previous = v;
    y[j] = integral;
  }
}

void RunSmoothingOrCalculus(Brelix &client, int id, int index) {
  if (id >= Mean && id <= SavitzkyGolay)
    Smooth(client, id, index);
  else if (id >= 7134 && id <= 7136)
    Calculus(client, id, index);
}
