// Smoothing with moving windows, weighted window filters, filter weights and histograms.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"

#include "base/array/cost_budget.h"
#include "base/array/dset_views.h"
#include "base/compute/filter_array.h"
#include "base/compute/filter_weights.h"
#include "base/compute/local_polynomials.h"
#include "base/compute/moving_filter.h"
#include "base/engine/arry_op.h"
#include "datasets/model/brelix_data.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Script handlers that smooth, filter and bin arrays. The smoothing and filter handlers check
// their arguments, charge the expected work to CostBudget, compute into a new array and let
// FinishFiltered either return it or put it into the object. The histogram handlers share one
// path: HistogramData copies the values, MakeBins turns the interval argument into a Bins,
// Positions gives fractional bin positions and BinOf turns a position into a bin index or -1. In
// object notation a histogram rebuilds the data set itself and returns a bin count instead of the
// array.
constexpr const char *kNoBaseline = "Basislinien-Polynome stehen nur für 1D-Felder zur Verfügnung!";

// The result of a numeric filter: a new array in the call form, the object's array replaced
// in object notation.
void FinishFiltered(ScriptValue &result, int32_t symbol, ScriptValue &v,
                    std::unique_ptr<Arry> out) {
  if (!IsObjectCall(symbol)) {
    SetTempResult(result, std::move(out));
    return;
  }
  ReplaceContents(ObjectArray(v), *out);
  FinishObject(result, v);
}

// The third and fourth arguments, c and e, change meaning with the rank. In one dimension they are
// the baseline degree and the widening of the window. Beyond that the mean refuses c, while the
// median reads it as the number of central values to average.
template <bool Median>
void SmoothHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  ScriptValue &v = args[0];
  const Arry &a = SvArrayOf(v);
  SvRequireData(a);
  // The result is unused here. The call comes before the computation, and FinishFiltered calls it
  // again to get the array it replaces.
  if (IsObjectCall(symbol))
    ObjectArray(v);
  const ScriptValue &rv = BuiltinArg(args, count, 1);
  RequireNumeric(rv);
  // The sign of the radius is ignored, and the width derived from it is odd, so the window has a
  // centre point: a radius of 3 or -3 gives w = 7.
  const int32_t r = std::abs(SvIntOf(rv));
  const int32_t w = 2 * r + 1;
  const ScriptValue &cv = BuiltinArg(args, count, 2), &ev = BuiltinArg(args, count, 3),
                    &xv = BuiltinArg(args, count, 4);
  int32_t c = 0, e = 0;
  SvOptional(cv, c);
  SvOptional(ev, e);
  const int rank = a.Rank();
  if (rank == 1) {
    const Arry *x = nullptr;
    if (xv.kind != SvMissing) {
      x = &SvArrayOf(xv);
      SvRequireData(*x);
      // The x values are paired with the data by index, so they need one entry for each point.
      if (x->Rank() != 1 || x->DimSize(0) != a.DimSize(0))
        BuiltinFail("X und Y müssen dieselbe Form haben!");
    }
    auto out = std::make_unique<Arry>();
    // Each point fits a baseline of degree c (at most half its window) to the widened window.
    const uint64_t span = std::min<uint64_t>(
        static_cast<uint64_t>(w) + 2 * static_cast<uint64_t>(std::llabs(e)), a.Count());
    // With w = 5, e = 2 and c = 3 on a long array, span is 5 + 4 = 9 and terms is min(3, 4) + 1 =
    // 4, so Work is given 9 and 16 besides the element count. llabs works in 64 bits, so even the
    // lowest int32 gets a positive magnitude.
    const uint64_t terms = std::min<uint64_t>(static_cast<uint64_t>(std::llabs(c)), span / 2) + 1;
    CostBudget::Work(a.Count(), span, terms * terms);
    FitLocalPolynomials(a, *out, Median ? SmoothMedian : SmoothMean, w, c, e, x);
    FinishFiltered(result, symbol, v, std::move(out));
    return;
  }
  // Baselines exist only for one dimension, so the arguments that describe one are refused here
  // rather than ignored. For the median that is e, because c still has a use below.
  if ((Median ? ev : cv).kind != SvMissing || xv.kind != SvMissing)
    BuiltinFail(kNoBaseline);
  // Median: the count of central values to average.
  int64_t k = 0;
  // A negative c is the count itself, so -5 averages 5 central values. A positive c is a radius in
  // every dimension: c = 1 on a matrix gives 3 * 3 = 9. Zero is passed on as k = 0.
  if (Median)
    k = c < 0 ? -int64_t{c} : (c > 0 ? static_cast<int64_t>(std::pow(2.0 * c + 1, rank)) : 0);
  // For a matrix this copy is both input and output of the moving filter. With radius 0 no filter
  // runs and the copy is returned with its values unchanged.
  auto out = DenseDoubles(a);
  if (rank == 2) {
    // The window moves by one row or column per point.
    CostBudget::Work(a.Count(), std::min<uint64_t>(static_cast<uint32_t>(w), a.Count()));
    if (w >= 3) {
      if (Median)
        MedianFilter(*out, w, w).Run(static_cast<int>(k));
      else
        MeanFilter(*out, w, w).Run();
    }
  } else {
    // The window edge stays within the data in every dimension.
    uint32_t counts[Arry::MaxRank];
    a.GetCounts(counts);
    for (int d = 0; d < rank; ++d) {
      // The half width is limited separately in each dimension: with r = 5 and a dimension of 4
      // points, half is min(5, 3 / 2) = 1 and the window there has 3 points.
      const uint32_t half = std::min<uint32_t>(static_cast<uint32_t>(r), (counts[d] - 1) / 2);
      counts[d] = 2 * half + 1;
    }
    auto weights = NewDoubles(rank, counts);
    CostBudget::Work(a.Count(), weights->Count());
    // The mean is run as a weighted sum whose equal weights add up to 1, such as 1/27 for a 3 x 3
    // x 3 window. The median gives each value in the window the same weight of 1.
    double weight = Median ? 1.0 : 1.0 / weights->Count();
    weights->Apply(OpAssign, &weight);
    FilterArray(a, *weights, *out, Median ? FilterMedian : FilterSum, static_cast<int>(k));
  }
  FinishFiltered(result, symbol, v, std::move(out));
}

void FilterHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  ScriptValue &v = args[0];
  const Arry &a = SvArrayOf(v);
  SvRequireData(a);
  if (IsObjectCall(symbol))
    ObjectArray(v);
  const Arry &w = SvArrayOf(BuiltinArg(args, count, 1));
  SvRequireData(w);
  const ScriptValue &tv = BuiltinArg(args, count, 2);
  if (!SvIsScalarKind(tv.kind))
    BuiltinFail("Diese Funktion benötigt einen skalaren Parameter!");
  // The ranks must be equal before the loop below, which uses one index d for the dimensions of
  // both arrays.
  if (a.Rank() != w.Rank())
    BuiltinFail("Daten- und Filterarray müssen dieselbe Dimensionalität haben!");
  for (int d = 0; d < a.Rank(); ++d) {
    if (a.DimSize(d) == 0 || w.DimSize(d) == 0)
      BuiltinFail("Dimensionsgröße 0 ist nicht erlaubt!");
    if (w.DimSize(d) > a.DimSize(d))
      BuiltinFail("Die Filtermatrix ist breiter als das Datenfeld!");
  }
  auto out = std::make_unique<Arry>(ArrDouble, 1u);
  // The work grows with the product of both sizes, since the weights are applied around each data
  // point.
  CostBudget::Work(a.Count(), w.Count());
  FilterArray(a, w, *out, SvIntOf(tv), 0);
  FinishFiltered(result, symbol, v, std::move(out));
}

// This handler has no call form that returns a new array. It ignores the symbol and writes the
// weights over the object's own array, whose shape sets the size of the window.
void FilterWeightsHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  ScriptValue &v = args[0];
  Arry &w = ObjectArray(v);
  SvRequireData(w);
  const ScriptValue &tv = BuiltinArg(args, count, 1);
  RequireNumeric(tv);
  const double type = SvNumberOf(tv);
  // The range test is negated so that NaN, which fails both comparisons, is refused as well. The
  // floor test refuses fractions such as 2.5 before the cast would cut them off.
  if (!(type >= 0 && type <= 4) || type != std::floor(type))
    BuiltinFail("Ungültiger Typparameter!");
  // The weights are made in a double copy of the same shape and then written back through
  // SetValues, so the generator works on doubles whatever element type the object has.
  auto weights = DenseDoubles(w);
  MakeFilterWeights(*weights, static_cast<int>(type));
  w.SetValues(*weights);
  FinishObject(result, v);
}

// ---- Histograms ----

// How values find their bins along one axis.
struct Bins {
  // Selects which fields count: start and width when false, the bounds table when true.
  bool boundaries = false;
  double start = 0, width = 1;
  std::unique_ptr<Arry> bounds; // the boundary form's table
  // Number of bins. In the boundary form it equals the number of table entries, so the last entry
  // has a bin of its own.
  uint32_t m = 0;
  // Counts values outside the axis in the first or last bin instead of leaving them out.
  bool clamp = false;
  bool number = false; // intervals given as a number
};

// A value's 16-bit colour channel (the words of the 8 bytes, red first).
double Channel(double value, int channel) {
  uint64_t bits;
  // The bit pattern is copied because reading a double through an integer pointer would break the
  // aliasing rules. Channel 1 is then bits 16 to 31, a number from 0 to 65535.
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<double>((bits >> (16 * channel)) & 0xFFFFu);
}

std::unique_ptr<Arry> HistogramData(const ScriptValue &v, int32_t channel) {
  // The channel step below overwrites the values in place, so it must work on a copy and not on
  // the script's array.
  auto data = DenseDoubles(SvArrayOf(v));
  SvRequireData(*data);
  // Eight bytes hold four 16-bit words, so 3 is the highest index. A negative channel, the
  // callers' default, keeps the values whole.
  if (channel > 3)
    BuiltinFail("Ungültiger Farb-Index");
  if (channel >= 0) {
    double *p = DoublesOf(*data);
    for (uint32_t i = 0, n = data->Count(); i < n; ++i)
      p[i] = Channel(p[i], channel);
  }
  return data;
}

void EvenBins(Bins &b, double start, double end, double w) {
  b.start = start;
  // A positive w is a bin width: 0 to 10 with w = 3 gives ceil(3.33) = 4 bins. Otherwise -w is the
  // number of bins: w = -5 gives 5 bins of width 2.
  if (w > 0) {
    const double m = std::ceil((end - start) / w);
    // The negated test also refuses a NaN quotient and an end that is not above the start. The
    // upper limit keeps the cast to 32 bits in range.
    if (!(m >= 1) || m > 4294967295.0)
      BuiltinFail("Ungültige Intervall-Angabe!");
    b.m = static_cast<uint32_t>(m);
    b.width = w;
  } else {
    const double m = std::max(1.0, std::ceil(-w));
    if (m > 4294967295.0)
      BuiltinFail("Ungültige Intervall-Angabe!");
    b.m = static_cast<uint32_t>(m);
    b.width = (end - start) / -w;
  }
}

// The interval argument has three forms: a number, an array of start, end and width, or a table of
// boundaries. Bit 0 of mode turns clamping on for the array forms, and bit 1 makes three entries
// count as boundaries.
Bins MakeBins(const ScriptValue &iv, const Arry &data, int32_t mode) {
  Bins b;
  RequireNumeric(iv);
  if (!IsArrayValue(iv)) {
    double lo = NAN, hi = NAN;
    data.Apply(OpMin, &lo);
    data.Apply(OpMax, &hi);
    // The end is moved slightly past a positive maximum so that the maximum does not fall on the
    // edge. Data from 0 to 10 with width 2 gives ceil(5.00000000005) = 6 bins, and the value 10
    // gets the bin that starts at 10.
    EvenBins(b, lo, hi * 1.00000000001, SvNumberOf(iv));
    b.clamp = b.number = true;
    return b;
  }
  const Arry &ia = SvArrayOf(iv);
  SvRequire1D(ia);
  b.clamp = (mode & 1) != 0;
  auto table = DenseDoubles(ia);
  // The entries 0, 10 and 2 give five bins of width 2 here. With bit 1 of mode set, the same array
  // is a table of three boundaries.
  if (table->Count() == 3 && !(mode & 2)) {
    const double *t = DoublesOf(*table);
    EvenBins(b, t[0], t[1], t[2]);
    return b;
  }
  b.boundaries = true;
  b.m = table->Count();
  b.bounds = std::move(table);
  return b;
}

// Fractional positions of the data among the bins.
std::vector<double> Positions(const Bins &b, const Arry &data) {
  const uint32_t n = data.Count();
  // A table lookup is charged by the bit length of the table size, for example 4 per value for 8
  // boundaries. Even bins need one division per value.
  CostBudget::Work(n, b.boundaries ? std::bit_width(uint64_t{b.m}) : 1);
  std::vector<double> p(n);
  if (b.boundaries) {
    Arry pos;
    Arry::IndexInterpolate(pos, *b.bounds, data);
    const auto d = DenseDoubles(pos);
    std::copy(DoublesOf(*d), DoublesOf(*d) + n, p.begin());
  } else {
    // Reading the data as doubles relies on HistogramData having converted it.
    const double *v = DoublesOf(data);
    // A value at the start lies at position 0 even when the bins have no width (all data
    // equal), where the quotient would be 0 / 0.
    for (uint32_t i = 0; i < n; ++i)
      p[i] = v[i] == b.start ? 0.0 : (v[i] - b.start) / b.width;
  }
  return p;
}

// The bin of a position, or -1 when it is not counted.
int64_t BinOf(double p, const Bins &b) {
  // NaN must be caught before the integer cast. Without bins, m - 1 in the clamped case would wrap
  // around in unsigned arithmetic.
  if (std::isnan(p) || b.m == 0)
    return -1;
  const double f = std::floor(p);
  // The limits are compared as doubles before the cast, so infinite positions end in the first or
  // last bin.
  if (b.clamp)
    return f < 0 ? 0 : (f > b.m - 1.0 ? b.m - 1 : static_cast<int64_t>(f));
  // In a table of five boundaries, position 3.5 belongs to bin 3 and exactly 4 to bin 4, while
  // anything beyond the last boundary is not counted.
  if (f >= 0 && std::ceil(p) <= b.m - 1.0)
    return static_cast<int64_t>(f);
  return -1;
}

// Where the bins of an axis start: the boundary table, or start + i * width.
Arry BinAxis(const Bins &b) {
  if (b.boundaries)
    return Arry(*b.bounds, ArrDouble, 0);
  Arry axis(ArrDouble, b.m);
  double *p = DoublesOf(axis);
  for (uint32_t i = 0; i < b.m; ++i)
    p[i] = b.start + i * b.width;
  return axis;
}

// Object notation: the data set that receives the counts and the bins.
BrelixData *HistogramTarget(const ScriptValue &object) {
  if (object.kind != SvDataSetHandle)
    BuiltinFail("Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  return DataSetOf(object);
}

void HistogramHandler(ScriptValue &result, int32_t symbol, ScriptValue *all, int32_t total) {
  const bool object = IsObjectCall(symbol);
  BrelixData *set = object ? HistogramTarget(all[0]) : nullptr;
  // The call form has one argument fewer than object notation, where the data set comes first, so
  // a fifth argument is refused here.
  if (!object)
    SvRequireMissing(BuiltinArg(all, total, 4));
  // Skipping the object gives both notations the same argument indexes below. all[0] remains the
  // data set for MarkSetChanged.
  ScriptValue *args = object ? all + 1 : all;
  const int32_t count = object ? total - 1 : total;
  int32_t channel = -1, mode = 0;
  SvOptional(BuiltinArg(args, count, 2), channel);
  SvOptional(BuiltinArg(args, count, 3), mode);
  const auto data = HistogramData(args[0], channel);
  const Bins b = MakeBins(BuiltinArg(args, count, 1), *data, mode);
  auto out = NewDoubles1D(b.m);
  out->SetZero();
  double *o = DoublesOf(*out);
  for (double p : Positions(b, *data)) {
    const int64_t k = BinOf(p, b);
    if (k >= 0)
      o[k] += 1;
  }
  if (!object) {
    SetTempResult(result, std::move(out));
    return;
  }
  // The set becomes a curve of counts over the bins.
  Arry x = BinAxis(b), none;
  // Swapping moves the new arrays into the set and leaves its former contents in the locals, which
  // release them on return. The empty Z removes any old grid values.
  set->X.Swap(x);
  set->Y.Swap(*out);
  set->Z.Swap(none);
  MarkSetChanged(all[0]);
  SvSetNumber(result, b.m);
}

void Histogram2DHandler(ScriptValue &result, int32_t symbol, ScriptValue *all, int32_t total) {
  const bool object = IsObjectCall(symbol);
  BrelixData *set = object ? HistogramTarget(all[0]) : nullptr;
  if (!object)
    SvRequireMissing(BuiltinArg(all, total, 6));
  ScriptValue *args = object ? all + 1 : all;
  const int32_t count = object ? total - 1 : total;
  int32_t channel = -1, mode = 0;
  SvOptional(BuiltinArg(args, count, 4), channel);
  SvOptional(BuiltinArg(args, count, 5), mode);
  const auto dx = HistogramData(args[0], channel);
  const auto dy = HistogramData(BuiltinArg(args, count, 1), channel);
  // Values are paired by position, so only the counts must agree and not the shapes.
  if (dx->Count() != dy->Count())
    BuiltinFail("Die Datenfelder müssen die gleiche Elementezahl haben.");
  const ScriptValue &ix = BuiltinArg(args, count, 2);
  // Without a second interval argument the first serves both axes. It is still applied to each
  // axis's own data, so a bin number gives different widths when the ranges differ.
  const ScriptValue &iy = IsMissingArg(args, count, 3) ? ix : args[3];
  Bins bx = MakeBins(ix, *dx, mode);
  Bins by = MakeBins(iy, *dy, mode);
  // A plain number on one axis turns clamping on for both, so a pair is not lost because its other
  // value lies outside the array-defined axis.
  if (bx.number || by.number)
    bx.clamp = by.clamp = true;
  uint32_t counts[2] = {bx.m, by.m};
  auto out = NewDoubles(2, counts);
  out->SetZero();
  double *o = DoublesOf(*out);
  const std::vector<double> px = Positions(bx, *dx), py = Positions(by, *dy);
  for (size_t i = 0; i < px.size(); ++i) {
    const int64_t kx = BinOf(px[i], bx), ky = BinOf(py[i], by);
    // A pair counts only when both values have a bin. The x bin selects the row: with by.m = 4, kx
    // = 2 and ky = 1 the index is 2 * 4 + 1 = 9.
    if (kx >= 0 && ky >= 0)
      o[kx * by.m + ky] += 1;
  }
  if (!object) {
    SetTempResult(result, std::move(out));
    return;
  }
  // The set becomes a grid of counts over the bins of both axes.
  Arry x = BinAxis(bx), y = BinAxis(by);
  set->X.Swap(x);
  set->Y.Swap(y);
  set->Z.Swap(*out);
  set->noZ = 0;
  MarkSetChanged(all[0]);
  // The cast comes first so that the product is formed in double and cannot wrap at 32 bits.
  SvSetNumber(result, static_cast<double>(bx.m) * by.m);
}

} // namespace

void RegisterFilterFunctions() {
  SymbolTable::SetHandler("MEAN", SmoothHandler<false>);
  SymbolTable::SetHandler("MEDIAN", SmoothHandler<true>);
  SymbolTable::SetHandler("FILTER", FilterHandler);
  SymbolTable::SetHandler("FILTERWEIGHTS", FilterWeightsHandler);
  SymbolTable::SetHandler("HISTOGRAM", HistogramHandler);
  SymbolTable::SetHandler("DISTRIB", HistogramHandler);
  SymbolTable::SetHandler("HISTOGRAM2D", Histogram2DHandler);
  SymbolTable::SetHandler("DISTRIB2D", Histogram2DHandler);
}
