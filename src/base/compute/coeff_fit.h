#pragma once
// The common base of the least-squares fit engines: the caller's parameter
// storage with its free/fixed mask, the normal matrix of the iterative fits and the data cursors.
// Matrices and vectors are 1-based; only free parameters take part in them,
// free parameter k (counted in parameter order over the non-zero mask
// entries) occupying row and column k.

#include "base/array/arr_iter.h"

#include <cstdint>
#include <cstring>

class Arry;
class QrLeastSquares;

// Messages of the linear fits.
extern const char *const kNoFreeParametersText; // "LinFit: Keine Parameter anzupassen!"
extern const char *const kNoDataText;           // "LinFit: Keine Daten vorhanden!"

class CoeffFit {
public:
  // parameters: n doubles of the caller (start values in, results out);
  // mask: n flags, non-zero = free, null = all free. Neither is owned.
  CoeffFit(double *parameters, int32_t n, const int16_t *mask);
  virtual ~CoeffFit();
  CoeffFit(const CoeffFit &) = delete;
  CoeffFit &operator=(const CoeffFit &) = delete;

  // Sets every cursor to its first element; false when no X array is bound.
  virtual bool Rewind();

  // Binds X and Y (cursors over their innermost dimension) and the optional
  // weights; nothing is copied, the arrays must outlive the fit. The arrays
  // hold doubles (ArryError 8 otherwise); Y and the weights need at least as
  // many elements as X (ArryError 5 otherwise). Null X unbinds the data.
  void SetData(const Arry *x, const Arry *y, const Arry *weights);

  // Replaces the mask (null = all free) and returns the number of free
  // parameters; the next run starts afresh.
  int32_t SetMask(const int16_t *mask);

  int32_t ParameterCount() const { return paramCount; }
  // Number of free parameters (the stored count carries the restart flag in its sign).
  int32_t FreeCount() const { return freeCount < 0 ? -freeCount : freeCount; }

protected:
  // Binds the data of the two-variable engines: X and Y axis arrays, Z the
  // values (a grid walked with X fastest, or a list), optional weights. The
  // Z cursor is the caller's. With yPerPoint a one-dimensional Z advances Y
  // with every point (three parallel lists), else Y advances when X wraps.
  void SetGridData(const Arry *x, const Arry *y, const Arry *z, const Arry *weights, Arr2DIter &zIt,
                   bool yPerPoint);
  // Moves X to the next point of a grid walk (and Y when X wraps or with yPerPoint).
  void NextGridPosition(bool yEveryPoint) {
    xIt.Advance();
    if (!xIt.IsValid()) {
      xIt.Rewind();
      yIt.Advance();
    } else if (yEveryPoint) {
      yIt.Advance();
    }
  }

  // The one-step solve of the linear fits, by QR over the free parameters: checks the free count
  // (MathError when nothing is free), makes it positive and returns it.
  int32_t StartLinearFit();
  // Adds one point: the values of all basis functions (all parameters), the measured value y and
  // the weight factor |w| (1 without weights); the fixed parameters' part is taken off y. row
  // holds the free count of values.
  void AddLinearRow(QrLeastSquares &qr, const long double *all, long double y, long double scale,
                    long double *row) const;
  // Solves into c (the free count of values); no points, or fewer points than free parameters,
  // throws MathError.
  void SolveLinearRows(QrLeastSquares &qr, uint64_t points, long double *c) const;
  // Writes c into the free parameters in order.
  void StoreFree(const long double *c);

  // Counts the free parameters of the mask into freeIndex and stores the
  // count negated.
  void CountFree();
  // Checks that an array bound as data holds doubles.
  static void RequireDoubles(const Arry *array);
  // Element count an Arr2DIter walks before its end.
  static uint64_t CursorTotal(const Arr2DIter &it);

  double **matrix = nullptr; // working n x n matrix
  int32_t freeCount = 0;     // negative until a run takes it
  int32_t paramCount = 0;
  const int16_t *mask = nullptr;
  double *params = nullptr;
  // 0-based positions of the free parameters, freeIndex[k - 1] for free index k.
  int32_t *freeIndex = nullptr;
  // The fixed ones, fixedIndex[0 .. fixedCount - 1].
  int32_t *fixedIndex = nullptr;
  int32_t fixedCount = 0;
  Arr1DIter xIt;
  Arr1DIter yIt;
  Arr2DIter wIt; // null address = unweighted
};

// Reads the double at a cursor's address.
inline double CursorValue(const char *address) {
  double v;
  std::memcpy(&v, address, sizeof v);
  return v;
}
