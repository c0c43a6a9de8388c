#include "base/compute/lsq_linear2d_fit.h"

#include "base/compute/lsq_linear_fit.h"
#include "base/compute/qr_least_squares.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

int32_t TriangularOrder(int32_t n) {
  if (n <= 0)
    return -1;
  const double root = std::floor(std::sqrt(8.0 * n + 1.0));
  return (static_cast<int32_t>(root) - 3) / 2;
}

namespace {

// The triangular polynomial's functions; long double for the fit, as the powers of one variable.
template <class T> void TriangularPowers(T x, T y, T *basis, int32_t n, int32_t a) {
  int32_t i = 0;
  T yk = 1;
  for (int32_t k = 0; k <= a; ++k) {
    T v = yk;
    for (int32_t p = 0; p <= a - k; ++p) {
      basis[i++] = v;
      v *= x;
    }
    yk *= y;
  }
  // A count that is no triangular number: the surplus functions vanish, so a
  // fit with them free is reported singular instead of reading garbage.
  for (; i < n; ++i)
    basis[i] = 0;
}

// The triangle's coefficients of u^p v^k become those of x^p y^k: the x part of each block, then
// the y part of each power of x.
void RestoreTriangle(long double *c, int32_t order, const PolyCentring &cx,
                     const PolyCentring &cy) {
  std::vector<int32_t> start(static_cast<size_t>(order) + 1);
  for (int32_t k = 0, i = 0; k <= order; i += order - k + 1, ++k) {
    start[static_cast<size_t>(k)] = i;
    cx.Restore(c + i, order - k + 1);
  }
  std::vector<long double> column(static_cast<size_t>(order) + 1);
  for (int32_t p = 0; p <= order; ++p) {
    for (int32_t k = 0; k <= order - p; ++k)
      column[static_cast<size_t>(k)] = c[start[static_cast<size_t>(k)] + p];
    cy.Restore(column.data(), order - p + 1);
    for (int32_t k = 0; k <= order - p; ++k)
      c[start[static_cast<size_t>(k)] + p] = column[static_cast<size_t>(k)];
  }
}

// Points of a grid decomposed apart before they are absorbed into the whole.
constexpr int32_t kPartPoints = 1 << 20;

} // namespace

void PolyBasis2D(double x, double y, double *basis, int32_t n) {
  TriangularPowers(x, y, basis, n, TriangularOrder(n));
}

LSqLinear2DFit::LSqLinear2DFit(double *parameters, int32_t n, const int16_t *mask, LinearBasis2D b)
    : CoeffFit(parameters, n, mask), basis(b ? b : PolyBasis2D) {}

void LSqLinear2DFit::SetData(const Arry *x, const Arry *y, const Arry *z, const Arry *weights) {
  SetGridData(x, y, z, weights, zIt, true);
}

bool LSqLinear2DFit::Rewind() {
  if (!CoeffFit::Rewind())
    return false;
  if (zIt.address)
    zIt.Rewind();
  return true;
}

void LSqLinear2DFit::Fit() {
  const int32_t m = StartLinearFit();
  if (!Rewind())
    throw MathError(kNoDataText);
  const size_t n = static_cast<size_t>(paramCount);
  QrLeastSquares qr(m);
  const int32_t order = TriangularOrder(paramCount);
  const bool polynomial = basis == PolyBasis2D;
  const bool centred = polynomial && fixedCount == 0 && (order + 1) * (order + 2) / 2 == paramCount;
  PolyCentring cx, cy;
  if (centred) {
    cx = PolyCentring(xIt);
    cy = PolyCentring(yIt);
  }
  const bool weighted = wIt.address != nullptr;
  // One point into a decomposition; false when it is skipped. Scratch: the basis values in
  // double and long double and the free row.
  struct Scratch {
    std::vector<double> b;
    std::vector<long double> all, row;
  };
  auto add = [&](QrLeastSquares &into, Scratch &s, double x, double y, double z, double w) {
    if (w * w == 0.0 || !std::isfinite(w) || !std::isfinite(x) || !std::isfinite(y) ||
        !std::isfinite(z))
      return false;
    if (centred) {
      TriangularPowers(cx.Map(x), cy.Map(y), s.all.data(), paramCount, order);
    } else if (polynomial) {
      TriangularPowers<long double>(x, y, s.all.data(), paramCount, order);
    } else {
      basis(x, y, s.b.data(), paramCount);
      std::copy(s.b.begin(), s.b.end(), s.all.begin());
    }
    AddLinearRow(into, s.all.data(), z, std::fabs(static_cast<long double>(w)), s.row.data());
    return true;
  };
  auto scratch = [&] {
    return Scratch{std::vector<double>(n), std::vector<long double>(n),
                   std::vector<long double>(static_cast<size_t>(m))};
  };
  const bool scattered = zIt.cursor[1].step == 0;
  const ArrCursor *zc = zIt.cursor, *wc = wIt.cursor;
  // A grid whose rows are as long as X is walked in memory order when its columns are the
  // contiguous dimension: the same points, where a walk along the rows would miss the cache at
  // every one of them. Weights then need the grid's shape to be walked alike.
  const bool columnFirst =
      zIt.address && !scattered && xIt.count == zc[0].count &&
      std::abs(zc[1].step) < std::abs(zc[0].step) &&
      (!weighted || (wc[0].count == zc[0].count && wc[1].count == zc[1].count));
  uint64_t points = 0;
  if (columnFirst) {
    // Large grids in parts of whole columns, each decomposed alone and absorbed in their order:
    // the same result on any number of threads. Other bases than the polynomial stay on this
    // thread, as their callbacks may not be reentrant.
    const int32_t columns = static_cast<int32_t>(zc[0].count);
    const int32_t span = std::max<int32_t>(1, kPartPoints / std::max<uint32_t>(zc[1].count, 1));
    const int32_t parts = (columns + span - 1) / span;
    const char *const x0 = xIt.address, *const y0 = yIt.address, *const z0 = zIt.address,
                      *const w0 = wIt.address;
    auto decompose = [&](int32_t t, QrLeastSquares &part) {
      Scratch s = scratch();
      uint64_t used = 0;
      const int32_t last = std::min(columns, (t + 1) * span);
      for (int32_t i = t * span; i < last; ++i) {
        const double x = CursorValue(x0 + i * xIt.step);
        const char *z = z0 + i * zc[0].step, *w = weighted ? w0 + i * wc[0].step : nullptr;
        for (uint32_t j = 0; j < zc[1].count; ++j, z += zc[1].step) {
          const double y = CursorValue(y0 + j * yIt.step);
          used += add(part, s, x, y, CursorValue(z), w ? CursorValue(w + j * wc[1].step) : 1.0);
        }
      }
      return used;
    };
    if (polynomial && parts > 1) {
      std::exception_ptr failure; // nothing may leave the threads but through it
#pragma omp parallel for ordered schedule(static, 1)
      for (int32_t t = 0; t < parts; ++t) {
        try {
          QrLeastSquares part(m);
          const uint64_t used = decompose(t, part);
#pragma omp ordered
          {
            qr.Absorb(part);
            points += used;
          }
        } catch (...) {
#pragma omp critical(lsq_linear2d_failure)
          failure = std::current_exception();
        }
      }
      if (failure)
        std::rethrow_exception(failure);
    } else {
      for (int32_t t = 0; t < parts; ++t)
        points += decompose(t, qr);
    }
  } else if (zIt.address) {
    Scratch s = scratch();
    do {
      double w = 1.0;
      if (weighted) {
        w = CursorValue(wIt.address);
        wIt.Next();
      }
      points += add(qr, s, CursorValue(xIt.address), CursorValue(yIt.address),
                    CursorValue(zIt.address), w);
      NextGridPosition(scattered);
    } while (zIt.Next());
  }
  std::vector<long double> c(static_cast<size_t>(m));
  SolveLinearRows(qr, points, c.data());
  if (centred)
    RestoreTriangle(c.data(), order, cx, cy);
  StoreFree(c.data());
}
