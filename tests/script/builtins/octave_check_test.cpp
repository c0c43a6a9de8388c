// Cross-check of the array built-ins against GNU Octave: every case computes the same numbers in
// the command language and in one Octave script, run once; values are compared in storage order.
//
// Storage order: the last index varies fastest. A 2-D array of sizes (c, r) made by
// MATRIX(c, ...) holds the matrix written row by row, so its storage order is the column-major
// order of the r x c Octave matrix: an Octave matrix O stands for our array with
// element (j, i) = O(i+1, j+1), our dimension 0 being Octave's dimension 2 and our dimension 1
// Octave's dimension 1. The harness flattens every Octave result with (:).
//
// Where a function of ours is defined differently from Octave's nearest built-in (sign of the
// Fourier exponent, packing of the real transform, rounding before % and the bit operators,
// shrinking windows at the borders, histogram bins, NaN instead of complex results), the Octave
// side is written in plain Octave code from our definition; the case says so.

#include "builtin_test_util.h"
#include "octave_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class OctaveCheck : public BuiltinTest {};

// The same data on both sides.
constexpr const char *kSetup = "A = VECTOR(3, -1.5, 4, 1, -5, 9, 2.25, 6), "
                               "B = VECTOR(0.5, 2, -3, 1.25, 4, -0.75, 7, 2.5), "
                               "M = MATRIX(3, 1, -2, 3.5, 4, 5, -6, 7, 8, 0.5, -1, 2, 9), "
                               "X = VECTOR(0, 0.5, 1.5, 2, 3.5, 4, 5.5, 7), "
                               "Y = VECTOR(1, 2.5, 0.5, 3, 4.5, 2, 6, 5)";
// Run after the ramps N = 0 .. 39 and L = 0 .. 999 exist.
constexpr const char *kSetupLong = "D = SIN(N * 0.37) + N * N / 400, EE = N + SIN(N) * 0.3";

constexpr const char *kOctavePreamble = R"(1;
a = [3 -1.5 4 1 -5 9 2.25 6];
b = [0.5 2 -3 1.25 4 -0.75 7 2.5];
Mo = [1 -2 3.5; 4 5 -6; 7 8 0.5; -1 2 9];
x = [0 0.5 1.5 2 3.5 4 5.5 7];
y = [1 2.5 0.5 3 4.5 2 6 5];
l = 0:999;
n40 = 0:39;
d40 = sin(n40 * 0.37) + n40 .* n40 / 400;
x40 = n40 + sin(n40) * 0.3;
% Moving window whose half-width shrinks symmetrically at the ends.
function r = shrinkwin(v, h, f)
  n = numel(v); r = zeros(1, n);
  for j = 1:n
    k = min([h, j - 1, n - j]);
    r(j) = f(v(j - k:j + k));
  end
end
% Window of numel(w) values correlated with w (no reversal), borders repeated.
function r = filt1(v, w, type)
  m = numel(w); h = floor((m - 1) / 2);
  p = [repmat(v(1), 1, h), v, repmat(v(end), 1, m - 1 - h)];
  r = zeros(1, numel(v));
  for j = 1:numel(v)
    s = p(j:j + m - 1);
    switch type
      case 0, r(j) = sum(s .* w);
      case 1, r(j) = prod(s .* w);
      case 2, if all(w == 1), r(j) = median(s); else r(j) = median(s) .* w; end
      case 3, r(j) = min(s .* w);
      case 4, r(j) = max(s .* w);
    end
  end
end
% Two-dimensional window of W's shape with repeated borders (O and W in the matrix mapping
% above), combined as in filt1.
function r = filt2(O, W, type)
  [wr, wc] = size(W); hr = floor((wr - 1) / 2); hc = floor((wc - 1) / 2);
  ri = [ones(1, hr), 1:rows(O), repmat(rows(O), 1, wr - 1 - hr)];
  ci = [ones(1, hc), 1:columns(O), repmat(columns(O), 1, wc - 1 - hc)];
  P = O(ri, ci); r = zeros(size(O));
  for p = 1:rows(O)
    for q = 1:columns(O)
      s = P(p:p + wr - 1, q:q + wc - 1);
      switch type
        case 0, r(p, q) = sum(s(:) .* W(:));
        case 2, r(p, q) = median(s(:));
        case 3, r(p, q) = min(s(:) .* W(:));
        case 4, r(p, q) = max(s(:) .* W(:));
      end
    end
  end
end
% Counts in bins of width w from s: floor of the position, clamped or only inside.
function r = bins(v, s, w, m, clampit)
  r = zeros(1, m);
  for t = v(:)'
    p = (t - s) / w;
    if clampit
      k = min(max(floor(p), 0), m - 1);
    elseif floor(p) >= 0 && ceil(p) <= m - 1
      k = floor(p);
    else
      continue;
    end
    r(k + 1) += 1;
  end
end
% Bin of a position p among m bins: floor(p), clamped, or -1 when p is not inside.
function k = binof(p, m, clampit)
  if clampit
    k = min(max(floor(p), 0), m - 1);
  elseif floor(p) >= 0 && ceil(p) <= m - 1
    k = floor(p);
  else
    k = -1;
  end
end
% Counts over boundaries: the position is the fractional index among them.
function r = bounds(v, bnd, clampit)
  m = numel(bnd); r = zeros(1, m);
  for t = v(:)'
    k = binof(interp1(bnd, 0:m - 1, t, 'linear', 'extrap'), m, clampit);
    if k >= 0, r(k + 1) += 1; end
  end
end
% Pair counts; element (i, j) counts X bin i and Y bin j (stored as C(j+1, i+1)).
function C = bins2(u, v, su, wu, mu, sv, wv, mv, clampit)
  C = zeros(mv, mu);
  for t = 1:numel(u)
    i = binof((u(t) - su) / wu, mu, clampit); j = binof((v(t) - sv) / wv, mv, clampit);
    if i >= 0 && j >= 0, C(j + 1, i + 1) += 1; end
  end
end
% Interpolation of each column of O at the indices of the same column of I.
function R = lookcols(O, I, extrap)
  R = zeros(size(I)); n = rows(O);
  for j = 1:columns(I)
    if extrap
      R(:, j) = interp1(0:n - 1, O(:, j), I(:, j), 'linear', 'extrap');
    else
      R(:, j) = interp1(0:n - 1, O(:, j), min(max(I(:, j), 0), n - 1));
    end
  end
end
% Moving median (type 0) or mean (type 1) around a local baseline polynomial of the given
% order, fitted over the window widened by extra points on each side; one global fit when the
% data are not longer than a full fit region. t = [] for equally spaced data.
function r = localpoly(Y, type, win, order, extra, X)
  c = numel(Y); e = max(floor(win / 2), 1); r = zeros(1, c);
  if type == 1 && extra == 0 && order > 0, type = 3; end
  g = 2 * e + 1 + 2 * extra; glob = order > 0 && c <= g;
  if glob
    if isempty(X), t = (0:c - 1) / (c - 1); else t = X; end
    P = polyval(polyfit(t, Y, order), t);
  elseif isempty(X)
    loc = (0:g - 1) / (g - 1);
  end
  for j = 1:c
    h = min([e, j - 1, c - j]); idx = j - h:j + h; w = Y(idx);
    if glob
      R = w - P(idx); [~, o] = sort(R); k = idx(o(h + 1));
      switch type
        case 0, r(j) = Y(k) - P(k) + P(j);
        case 1, r(j) = mean(R) + P(j);
        case 3, r(j) = P(j);
      end
    elseif order <= 0 || h == 0
      sw = sort(w);
      switch type
        case 0, r(j) = sw(h + 1);
        case 1, r(j) = mean(w);
        case 3, r(j) = Y(j);
      end
    else
      q = min([extra, j - 1 - h, c - j - h]); reg = j - h - q:j + h + q;
      if isempty(X), t = loc(1:2 * (h + q) + 1); else t = X(reg) - X(j); end
      P = polyval(polyfit(t, Y(reg), min(order, h + q)), t(q + 1:q + 2 * h + 1));
      R = w - P; [~, o] = sort(R); k = o(h + 1);
      switch type
        case 0, r(j) = w(k) - P(k) + P(h + 1);
        case 1, r(j) = mean(R) + P(h + 1);
        case 3, r(j) = P(h + 1);
      end
    end
  end
end
% f of the (2h+1) x (2h+1) window around each element; NaN where it does not fit.
function R = win2(O, h, f)
  R = NaN(size(O));
  for p = 1 + h:rows(O) - h
    for q = 1 + h:columns(O) - h
      s = O(p - h:p + h, q - h:q + h);
      R(p, q) = f(s(:));
    end
  end
end
% Mean of k central values of the sorted window: at most all but one, starting at
% floor((N - k) / 2) (so k = N averages the lowest N - 1).
function r = central(s, k)
  s = sort(s); n = numel(s); k = min(k, n - 1); f = floor((n - k) / 2);
  r = mean(s(f + 1:f + k));
end
% Real and imaginary parts, one after the other.
function r = parts(Z)
  r = [real(Z(:)); imag(Z(:))];
end
% Our forward transform (exponent +2 pi i j k / N) is the conjugate of Octave's of the conjugate.
function r = fwd(z)
  r = conj(fft(conj(z)));
end
function r = fwd2(z)
  r = conj(fft2(conj(z)));
end
% Real forward transform, N/2 values, value 0 packing X(0) and X(N/2).
function r = rfftpacked(v)
  n = numel(v); F = fwd(v);
  re = real(F(1:n / 2)); im = imag(F(1:n / 2));
  re(1) = real(F(1)); im(1) = real(F(n / 2 + 1));
  r = [re, im];
end
% Inverse of the packed layout: Hermitian spectrum, exponent -2 pi i j k / N, divided by N.
function r = irfftpacked(re, im)
  m = numel(re); n = 2 * m;
  F = zeros(1, n);
  F(1) = re(1); F(m + 1) = im(1);
  F(2:m) = re(2:m) + 1i * im(2:m);
  F(n:-1:m + 2) = conj(F(2:m));
  r = real(fft(F)) / n;
end
% Slopes at the samples: one-sided at the ends, the mean of both neighbouring slopes inside.
function r = slopes(v, t)
  D = diff(v) ./ diff(t);
  r = [D(1), (D(1:end - 1) + D(2:end)) / 2, D(end)];
end
% Running integral of samples read as means of neighbouring point values.
function r = intmeans(v, t)
  n = numel(v); l = zeros(1, n); l(1) = v(1);
  for i = 2:n, l(i) = 2 * v(i) - l(i - 1); end
  r = [0, cumsum(l(1:end - 1) .* diff(t))];
end
% A function whose result is NaN where its argument is negative (no complex results).
function r = realonly(f, v)
  r = f(v); r(v < 0) = NaN; r = real(r);
end
% Polynomial in two variables on the grid of xs and ys (ys varying fastest); the coefficients
% are grouped by the power of y, the degree follows from their count.
function r = poly2grid(xs, ys, c)
  [U, V] = meshgrid(xs, ys);
  n = floor((floor(sqrt(8 * numel(c) + 1)) - 3) / 2);
  r = zeros(size(U)); k = 1;
  for py = 0:n
    for px = 0:n - py
      r += c(k) * U .^ px .* V .^ py; k += 1;
    end
  end
end
% Least squares of the two-variable polynomial, coefficients grouped by the power of y.
function c = fit2(X, Y, Z, n)
  D = [];
  for py = 0:n
    for px = 0:n - py
      D = [D, X(:) .^ px .* Y(:) .^ py];
    end
  end
  c = D \ Z(:);
end
)";

struct Case {
  const char *name;
  const char *ours;        // statements after the common setup; RR (or var) holds the result
  const char *octave;      // Octave expression with the same numbers
  const char *vars = "RR"; // result variables, their values joined in this order
  // Transforms round every value with the error of the largest one: compare them to 1e-12 of
  // the largest magnitude of the case instead of element by element.
  bool normwise = false;
  // Border elements (NaN in the Octave result) are handled by our own rule and not compared.
  bool interior = false;
  // Tiny values compared relative to themselves (catches cancellation such as 1 - erf).
  bool relative = false;
};

// clang-format off
const Case kCases[] = {
    // Reductions: ARRx(A, d) keeps dimension d.
    {"sum", "RR = VECTOR(ARRSUM(A), ARRSUM(M))", "[sum(a), sum(Mo(:))]"},
    {"sum keep 0", "RR = ARRSUM(M, 0)", "sum(Mo, 1)"},
    {"sum keep 1", "RR = ARRSUM(M, 1)", "sum(Mo, 2)"},
    {"mean", "RR = VECTOR(ARRMEAN(A), ARRMEAN(M))", "[mean(a), mean(Mo(:))]"},
    {"mean keep 0", "RR = ARRMEAN(M, 0)", "mean(Mo, 1)"},
    {"mean keep 1", "RR = ARRMEAN(M, 1)", "mean(Mo, 2)"},
    {"prod", "RR = VECTOR(ARRPROD(A), ARRPROD(M))", "[prod(a), prod(Mo(:))]"},
    {"prod keep 1", "RR = ARRPROD(M, 1)", "prod(Mo, 2)"},
    {"min max", "RR = VECTOR(ARRMIN(A), ARRMAX(A), ARRMIN(M), ARRMAX(M))",
     "[min(a), max(a), min(Mo(:)), max(Mo(:))]"},
    {"max keep 0", "RR = ARRMAX(M, 0)", "max(Mo, [], 1)"},
    {"min keep 1", "RR = ARRMIN(M, 1)", "min(Mo, [], 2)"},
    // Running values along the innermost dimension (Octave's dimension 1 for matrices).
    {"cumsum", "RR = VECTOR(CSUM(A), CSUM(B))", "[cumsum(a), cumsum(b)]"},
    {"cumsum matrix", "RR = CSUM(M)", "cumsum(Mo, 1)"},
    {"cumprod", "RR = CPROD(A)", "cumprod(a)"},
    {"cumprod matrix", "RR = CPROD(M)", "cumprod(Mo, 1)"},
    {"cummin cummax", "RR = VECTOR(CMIN(A), CMAX(A))", "[cummin(a), cummax(a)]"},
    {"cummax matrix", "RR = CMAX(M)", "cummax(Mo, 1)"},
    {"reverse", "RR = VECTOR(REV(A), REV(B, 0))", "[fliplr(a), fliplr(b)]"},
    {"reverse dim 0", "RR = REV(M, 0)", "fliplr(Mo)"},
    {"reverse dim 1", "RR = REV(M, 1)", "flipud(Mo)"},
    // Sorting.
    {"sorted", "RR = VECTOR(SORTED(A), SORTED(B, 0))", "[sort(a), sort(b, 'descend')]"},
    {"sort index", "RR = VECTOR(SORTIDX(A), SORTIDX(B, 0))",
     "[nthargout(2, @sort, a) - 1, nthargout(2, @sort, b, 'descend') - 1]"},
    {"sort pairs", "A.SORT(B), RR = VECTOR(A, B)",
     "[sort(a), b(nthargout(2, @sort, a))]"},
    {"sort reverse pairs", "B.SORTREV(A), RR = VECTOR(B, A)",
     "[sort(b, 'descend'), a(nthargout(2, @sort, b, 'descend'))]"},
    {"sort matrix columns", "CC = VECTOR(2, 0, 1), CC.SORT(M, 0), RR = M",
     "Mo(:, nthargout(2, @sort, [2 0 1]))"},
    {"sort by index", "CC = SORTIDX(B), A.SORTBYINDEX(CC), RR = A",
     "a(nthargout(2, @sort, b))"},
    // Polynomials: our coefficients are in ascending powers.
    {"fit degree 1", "RR = FITPOLY(X, Y, 1)", "fliplr(polyfit(x, y, 1))"},
    {"fit degree 2", "RR = FITPOLY(X, Y, 2)", "fliplr(polyfit(x, y, 2))"},
    {"fit degree 3", "RR = FITPOLY(X, Y, 3)", "fliplr(polyfit(x, y, 3))"},
    {"poly eval", "RR = POLY(X, VECTOR(1.5, -2, 0.25, 0.125))",
     "polyval([0.125 0.25 -2 1.5], x)"},
    {"poly eval matrix", "RR = POLY(M, VECTOR(-1, 0.5, 3))", "polyval([3 0.5 -1], Mo)"},
    {"poly 2-D eval", "RR = POLY(VECTOR(0, 1.5, -2), VECTOR(1, 2), VECTOR(1, 2, 3, -1, 0.5, 4))",
     "poly2grid([0 1.5 -2], [1 2], [1 2 3 -1 0.5 4])"},
    {"fit 2-D", "RR = FITPOLY(X, Y, A, 2)", "fit2(x, y, a, 2)"},
    {"poly derivative", "RR = DIFFPOLY(VECTOR(1.5, -2, 0.25, 0.125))",
     "fliplr(polyder([0.125 0.25 -2 1.5]))"},
    {"poly integral", "RR = INTPOLY(VECTOR(1.5, -2, 0.25, 0.125))",
     "fliplr(polyint([0.125 0.25 -2 1.5]))"},
    // Derivative and integral of samples.
    {"diff", "A.DIFF(), RR = A", "diff(a)"},
    {"diff over x", "CC = Y.DIFF(X), RR = VECTOR(CC, Y)",
     "[x(1:end-1) + diff(x) / 2, diff(y) ./ diff(x)]"},
    {"slopes", "A.DIFF(, , 1), RR = A", "gradient(a)"},
    // Octave's gradient divides by x(i+1) - x(i-1) on uneven spacing; ours averages the slopes.
    {"slopes over x", "Y.DIFF(X, , 1), RR = Y", "slopes(y, x)"},
    {"trapezoid", "A.INT(), RR = A", "cumtrapz(a)"},
    {"trapezoid over x", "Y.INT(X), RR = Y", "cumtrapz(x, y)"},
    // Octave has no integral of samples read as interval means: our definition.
    {"integral of means", "Y.INT(X, , 1), RR = Y", "intmeans(y, x)"},
    // Fourier transforms: our forward transform has the positive exponent (conjugated Octave).
    {"fft magnitude", "FFT(A, 0, X, Y), RR = POW(X * X + Y * Y, 0.5)", "abs(fft(a))"},
    {"fft parts", "FFT(A, B, X, Y), RR = VECTOR(X, Y)",
     "[real(fwd(a + 1i*b)), imag(fwd(a + 1i*b))]"},
    {"fft padded", "FFT(VECTOR(1, 2, -1, 0.5, 3), 0, X, Y), RR = VECTOR(X, Y)",
     "[real(fwd([1 2 -1 0.5 3 0 0 0])), imag(fwd([1 2 -1 0.5 3 0 0 0]))]"},
    {"ifft parts", "IFFT(A, B, X, Y), RR = VECTOR(X, Y)",
     "[real(fft(a + 1i*b) / 8), imag(fft(a + 1i*b) / 8)]"},
    {"fft 2-D magnitude", "FFT(M, 0, X, Y), RR = POW(X * X + Y * Y, 0.5)",
     "abs(fft2([Mo, zeros(4, 1)]))"},
    {"fft 2-D real part", "FFT(M, 0, X), RR = X", "real(fft2([Mo, zeros(4, 1)]))"},
    {"fft 2-D imaginary part", "FFT(M, 0, X, Y), RR = Y",
     "imag(fwd2([Mo, zeros(4, 1)]))"},
    // Packed layout of the real transform: value 0 holds X(0) and X(N/2).
    {"rfft", "RFFT(A, X, Y), RR = VECTOR(X, Y)", "rfftpacked(a)"},
    {"irfft", "IRFFT(VECTOR(3, -1, 0.5, 2), VECTOR(1.5, 2, -0.25, 1), X), RR = X",
     "irfftpacked([3 -1 0.5 2], [1.5 2 -0.25 1])"},
    // Linear interpolation: IPOL holds the end values, XPOL extrapolates.
    {"ipol", "RR = IPOL(X, Y, VECTOR(-1, 0.25, 1.9, 3.75, 6, 7, 9))",
     "interp1(x, y, min(max([-1 0.25 1.9 3.75 6 7 9], 0), 7))"},
    {"xpol", "RR = XPOL(X, Y, VECTOR(-1, 0.25, 1.9, 3.75, 6, 7, 9))",
     "interp1(x, y, [-1 0.25 1.9 3.75 6 7 9], 'linear', 'extrap')"},
    {"fractional index", "RR = IDXIPOL(X, VECTOR(-1, 0.25, 1.9, 3.75, 7, 9))",
     "interp1(x, 0:7, [-1 0.25 1.9 3.75 7 9], 'linear', 'extrap')"},
    {"fractional index falling", "RR = IDXIPOL(REV(X), VECTOR(0.25, 1.9, 6.5))",
     "interp1(fliplr(x), 0:7, [0.25 1.9 6.5])"},
    {"lookup", "RR = VECTOR(LOOKUP(A, VECTOR(-2, 0.4, 0.5, 3.49, 6.5, 12)))",
     "a(min(max(floor([-2 0.4 0.5 3.49 6.5 12] + 0.5), 0), 7) + 1)"},
    {"lookup interpolated", "RR = LOOKUPIPOL(A, VECTOR(-2, 0.4, 3.25, 6.5, 12))",
     "interp1(0:7, a, min(max([-2 0.4 3.25 6.5 12], 0), 7))"},
    {"lookup extrapolated", "RR = LOOKUPXPOL(A, VECTOR(-2, 0.4, 3.25, 6.5, 12))",
     "interp1(0:7, a, [-2 0.4 3.25 6.5 12], 'linear', 'extrap')"},
    // Moving windows shrink symmetrically at the ends (no Octave equivalent): our definition.
    {"median r1", "RR = MEDIAN(A, 1)", "shrinkwin(a, 1, @median)"},
    {"median r2", "RR = MEDIAN(B, 2)", "shrinkwin(b, 2, @median)"},
    {"mean r2", "RR = MEAN(A, 2)", "shrinkwin(a, 2, @mean)"},
    {"mean r3", "RR = MEAN(B, 3)", "shrinkwin(b, 3, @mean)"},
    // Filters with repeated borders: plain Octave correlation of the padded data.
    {"filter sum", "RR = FILTER(A, VECTOR(0.25, 0.5, 0.25), 0)",
     "filt1(a, [0.25 0.5 0.25], 0)"},
    {"filter even width", "RR = FILTER(A, VECTOR(1, 2, -1, 0.5), 0)",
     "filt1(a, [1 2 -1 0.5], 0)"},
    {"filter median", "RR = FILTER(B, VECTOR(1, 1, 1, 1, 1), 2)", "filt1(b, ones(1, 5), 2)"},
    {"filter min max", "RR = VECTOR(FILTER(A, VECTOR(1, 2, 1), 3), FILTER(A, VECTOR(1, 2, 1), 4))",
     "[filt1(a, [1 2 1], 3), filt1(a, [1 2 1], 4)]"},
    {"filter 2-D", "W = MATRIX(2, 1, 2, -1, 0.5, 0.25, 3), RR = FILTER(M, W, 0)",
     "filt2(Mo, [1 2; -1 0.5; 0.25 3], 0)"},
    // Histograms: bins from the data range (maximum widened by 1e-11), counted by our rule.
    {"histogram width", "RR = HISTOGRAM(VECTOR(A, B), 2)",
     "bins([a b], min([a b]), 2, ceil((max([a b]) * 1.00000000001 - min([a b])) / 2), 1)"},
    {"histogram count", "RR = HISTOGRAM(VECTOR(A, B), -5)",
     "bins([a b], -5, (9 * 1.00000000001 + 5) / 5, 5, 1)"},
    {"histogram range",
     "RR = VECTOR(HISTOGRAM(A, VECTOR(-2, 6, 2)), HISTOGRAM(A, VECTOR(-2, 6, 2), -1, 1))",
     "[bins(a, -2, 2, 4, 0), bins(a, -2, 2, 4, 1)]"},
    {"histogram boundaries", "RR = HISTOGRAM(VECTOR(A, B, 4), VECTOR(-3, -1, 0.5, 2, 4, 6))",
     "histc([a b 4], [-3 -1 0.5 2 4 6])"},
    // Element-wise mathematics.
    {"trigonometric", "RR = VECTOR(SIN(A), COS(A), TAN(A))", "[sin(a), cos(a), tan(a)]"},
    {"inverse trigonometric", "RR = VECTOR(ASIN(B / 8), ACOS(B / 8), ATAN(B))",
     "[asin(b / 8), acos(b / 8), atan(b)]"},
    {"hyperbolic", "RR = VECTOR(SINH(A), COSH(A), TANH(A))", "[sinh(a), cosh(a), tanh(a)]"},
    {"exp log", "RR = VECTOR(EXP(A), LN(ABS(A)), LOG(ABS(B)), LOGN(3, ABS(A)))",
     "[exp(a), log(abs(a)), log10(abs(b)), log(abs(a)) / log(3)]"},
    // Our roots and logarithms of negative numbers are NaN, not complex.
    {"sqrt ln negative", "RR = VECTOR(SQRT(A), LN(B))",
     "[realonly(@sqrt, a), realonly(@log, b)]"},
    {"sqr", "RR = VECTOR(SQR(A), SQR(B))", "[a .^ 2, b .^ 2]"},
    {"erf", "RR = VECTOR(ERF(B / 2), ERFC(B / 2))", "[erf(b / 2), erfc(b / 2)]"},
    {"pow", "RR = VECTOR(POW(ABS(A), B), A ** 3, POW(2, B))",
     "[abs(a) .^ b, a .^ 3, 2 .^ b]"},
    {"pow matrix", "RR = POW(M, 2)", "Mo .^ 2"},
    {"atan2 arg mag", "RR = VECTOR(ATAN2(A, B), ARG(A, B), MAG(A, B), ABS(A, B))",
     "[atan2(a, b), atan2(b, a), hypot(a, b), hypot(a, b)]"},
    {"atan2 axes", "RR = VECTOR(ATAN2(VECTOR(0, 1, 0, -1, 0), VECTOR(1, 0, -1, 0, 0)))",
     "atan2([0 1 0 -1 0], [1 0 -1 0 0])"},
    {"abs signum", "RR = VECTOR(ABS(A), SIGNUM(VECTOR(A, 0)))", "[abs(a), sign([a 0])]"},
    {"floor ceil", "RR = VECTOR(FLOOR(A), CEIL(A), FLOOR(B))",
     "[floor(a), ceil(a), floor(b)]"},
    // FIX rounds halves upward, which is floor(x + 0.5), not Octave's truncating fix.
    {"fix", "RR = FIX(VECTOR(2.5, -2.5, -2.6, 1.49, -0.5, 7.5, -7.5))",
     "floor([2.5 -2.5 -2.6 1.49 -0.5 7.5 -7.5] + 0.5)"},
    {"mod", "RR = VECTOR(MOD(A, 2.5), MOD(B, A), MOD(-7, 3), MOD(7, 0))",
     "[rem(a, 2.5), rem(b, a), rem(-7, 3), rem(7, 0)]"},
    // % rounds both operands (halves upward) and truncates; a zero divisor gives 0.
    {"remainder operator", "RR = VECTOR(A % 3, B % A, 7 % 0, 7.5 % 2, -7 % 3)",
     "[rem(floor(a + 0.5), 3), rem(floor(b + 0.5), floor(a + 0.5)), 0, 0, -1]"},
    {"min max pairs", "RR = VECTOR(MIN(A, B), MAX(A, B), MAX(A, 2))",
     "[min(a, b), max(a, b), max(a, 2)]"},
    // Bit operators round halves upward first; ~ complements the truncated value.
    {"bit operators", "CC = ABS(A) * 3 + 0.5, D = ABS(B) * 5, RR = VECTOR(CC & D, CC | D, CC ^ D)",
     "(@(u, v) [bitand(u, v), bitor(u, v), bitxor(u, v)])"
     "(floor(abs(a) * 3 + 1), floor(abs(b) * 5 + 0.5))"},
    {"complement", "RR = ~VECTOR(A, 2.7, -2.7, 0)", "-fix([a 2.7 -2.7 0]) - 1"},
    // Operators on whole arrays; a shorter right array repeats over the leading dimension.
    {"arithmetic", "RR = VECTOR(A + B, A - B, A * B, A / B, 1 / A, 2 - B)",
     "[a + b, a - b, a .* b, a ./ b, 1 ./ a, 2 - b]"},
    {"matrix with vector", "RR = M + VECTOR(1, 2, 3, 4)", "Mo + [1; 2; 3; 4]"},
    {"matrix times vector", "RR = M * VECTOR(1, -2, 0.5, 4)", "Mo .* [1; -2; 0.5; 4]"},
    {"comparisons", "RR = VECTOR(A > B, A <= B, A == 1, A != 1, 2 >= A)",
     "double([a > b, a <= b, a == 1, a ~= 1, 2 >= a])"},
    // Similarity transform of interleaved points: our matrix, written out.
    {"map", "P = VECTOR(0, 1, 1.5, -2, 2, 0.5, 0.3, 0), RR = VECTOR(X, Y), MAP(RR, P)",
     "(@(c, s, u, v) [2 * (c * (u - 1.5) + s * (v + 2)); 0.5 * (-s * (u - 1.5) + c * (v + 2))])"
     "(cos(0.3), sin(0.3), [x(1:2:end), y(1:2:end)], [x(2:2:end), y(2:2:end)])"},
    // Three dimensions: REDIM keeps the storage order, so (2, 2, 2) is Octave's reshape with the
    // dimensions reversed.
    {"sum 3-D keep 2 and 0", "REDIM(A, 2, 2, 2), RR = ARRSUM(A, VECTOR(2, 0))",
     "sum(reshape(a, 2, 2, 2), 2)"},
    {"max 3-D keep 1", "REDIM(A, 2, 2, 2), RR = ARRMAX(A, 1)",
     "max(max(reshape(a, 2, 2, 2), [], 1), [], 3)"},
    {"cumsum 3-D", "REDIM(A, 2, 2, 2), RR = CSUM(A)", "cumsum(reshape(a, 2, 2, 2), 1)"},
    {"reverse 3-D", "REDIM(A, 2, 2, 2), RR = REV(A, 0)", "flip(reshape(a, 2, 2, 2), 3)"},
    {"prod keep 0", "RR = ARRPROD(M, 0)", "prod(Mo, 1)"},
    // A grid: the rows of M follow the sorted first axis, its columns the sorted second axis.
    {"sort grid", "CC = VECTOR(2, 0, 1), D = VECTOR(4, 1, 3, 2), CC.SORT(D, M)",
     "Mo(nthargout(2, @sort, [4 1 3 2]), nthargout(2, @sort, [2 0 1]))", "M"},
    {"fit degree 0", "RR = FITPOLY(X, Y, 0)", "mean(y)"},
    // Arrays of different rank: the smaller one matches the trailing dimension.
    {"pow vector matrix", "S = POW(VECTOR(1, 2, 3, 0.5), M), T = POW(M, VECTOR(2, 3, 1, 0))",
     "[[1; 2; 3; 0.5] .^ Mo, Mo .^ [2; 3; 1; 0]]", "S T"},
    {"pow negative base", "RR = VECTOR(POW(A, 0.5), A ** -0.25)",
     "[realonly(@(v) v .^ 0.5, a), realonly(@(v) v .^ -0.25, a)]"},
    {"compare vector matrix", "S = VECTOR(1, 2, 3, 4) > M, T = M >= VECTOR(1, 5, 0, 9)",
     "double([[1; 2; 3; 4] > Mo, Mo >= [1; 5; 0; 9]])", "S T"},
    {"two-argument vector matrix",
     "S = ATAN2(M, VECTOR(1, -1, 2, -2)), T = MIN(M, VECTOR(0, 6, 1, 3)), "
     "W = MAX(VECTOR(0, 6, 1, 3), M), Z = MOD(M, VECTOR(1.5, -4, 3, 2))",
     "[atan2(Mo, [1; -1; 2; -2]), min(Mo, [0; 6; 1; 3]), max([0; 6; 1; 3], Mo), "
     "rem(Mo, [1.5; -4; 3; 2])]", "S T W Z"},
    {"arithmetic matrix vector",
     "S = M - VECTOR(1, 2, 3, 4), T = M / VECTOR(2, -4, 0.5, 8), W = M % VECTOR(2, 3, -2, 4.5)",
     "[Mo - [1; 2; 3; 4], Mo ./ [2; -4; 0.5; 8], rem(floor(Mo + 0.5), [2; 3; -2; 5])]", "S T W"},
    // FIX of a number rounds halves upward; roots of negative numbers are NaN.
    {"numbers", "RR = VECTOR(FIX(2.5), FIX(-2.5), FIX(-2.6), SIN(0.5), EXP(1.5), ATAN2(-1, -1), "
     "MOD(-7.5, 2), LOGN(2, 8), POW(-8, 1 / 3), SQRT(-1), ARG(-1, 0), MAG(3e200, 4e200))",
     "[3, -2, -3, sin(0.5), exp(1.5), atan2(-1, -1), rem(-7.5, 2), log(8) / log(2), NaN, NaN, "
     "pi, 5e200]"},
    {"fft of imaginary data", "FFT(0, B, X, Y), RR = VECTOR(X, Y)",
     "[real(fwd(1i*b)), imag(fwd(1i*b))]"},
    {"fft 2-D complex", "FFT(M, M * 0.5 - 1, X, Y)",
     "parts(fwd2([Mo, zeros(4, 1)] + 1i * [Mo * 0.5 - 1, zeros(4, 1)]))",
     "X Y"},
    {"ifft 2-D", "IFFT(M, 0, X, Y)",
     "(@(Z) [real(Z), imag(Z)])(fft2([Mo, zeros(4, 1)]) / 16)", "X Y"},
    {"rfft padded", "RFFT(VECTOR(1, 2, 3, 4, 5), X, Y), RR = VECTOR(X, Y)",
     "rfftpacked([1 2 3 4 5 0 0 0])"},
    {"irfft padded", "IRFFT(VECTOR(3, -1, 0.5), VECTOR(1.5, 2, -0.25), X), RR = X",
     "irfftpacked([3 -1 0.5 0], [1.5 2 -0.25 0])"},
    {"ipol falling table", "RR = IPOL(REV(X), Y, VECTOR(-1, 0.25, 3.75, 9))",
     "interp1(fliplr(x), y, min(max([-1 0.25 3.75 9], 0), 7))"},
    {"lookup rows", "CC = MATRIX(3, 0.5, -1, 2.25, 3, 1.75, 0, 2.5, 4, 1), RR = LOOKUPIPOL(M, CC)",
     "lookcols(Mo, [0.5 -1 2.25; 3 1.75 0; 2.5 4 1], 0)"},
    {"lookup rows extrapolated",
     "CC = MATRIX(3, 0.5, -1, 2.25, 3, 1.75, 0, 2.5, 4, 1), RR = LOOKUPXPOL(M, CC)",
     "lookcols(Mo, [0.5 -1 2.25; 3 1.75 0; 2.5 4 1], 1)"},
    {"filter 2-D median min max",
     "W = MATRIX(3, 1, 1, 1, 1, 1, 1, 1, 1, 1), "
     "S = FILTER(M, W, 2), T = FILTER(M, W * 2, 3), Z = FILTER(M, W, 4)",
     "[filt2(Mo, ones(3), 2), filt2(Mo, 2 * ones(3), 3), filt2(Mo, ones(3), 4)]", "S T Z"},
    // Falling boundaries; a value on a boundary belongs to the bin that starts there.
    {"histogram falling boundaries",
     "RR = VECTOR(HISTOGRAM(A, VECTOR(6, 4, 2, 0.5, -1, -3)), "
     "HISTOGRAM(A, VECTOR(6, 4, 2, 0.5, -1, -3), -1, 1))",
     "[bounds(a, [6 4 2 0.5 -1 -3], 0), bounds(a, [6 4 2 0.5 -1 -3], 1)]"},
    {"histogram 2-D widths", "RR = HISTOGRAM2D(X, Y, 2)",
     "bins2(x, y, 0, 2, ceil(7 * 1.00000000001 / 2), "
     "0.5, 2, ceil((6 * 1.00000000001 - 0.5) / 2), 1)"},
    {"histogram 2-D ranges", "RR = HISTOGRAM2D(X, Y, VECTOR(0, 8, 2), VECTOR(0, 6, 1.5))",
     "bins2(x, y, 0, 2, 4, 0, 1.5, 4, 0)"},
    // Maps with the inverse matrix, and with parameters derived from three reference pairs
    // (source points mapped by x' = 2 (y - 1), y' = -2 (x - 1)).
    {"map inverse", "P = VECTOR(0, 5, 1.5, -2, 2, 0.5, 0.3, 0), RR = VECTOR(X, Y), MAP(RR, P)",
     "(@(c, s, u, v) [c * u / 2 - s * v / 0.5 + 1.5; s * u / 2 + c * v / 0.5 - 2])"
     "(cos(0.3), sin(0.3), [x(1:2:end), y(1:2:end)], [x(2:2:end), y(2:2:end)])"},
    {"map from reference pairs",
     "P = VECTOR(0, 2, 0, 0, 0, 0, 0, 3, 0, 0, -2, 2, 3, 1, 0, -4, 1, 4, 6, 0), "
     "RR = VECTOR(X, Y), MAP(RR, P)",
     "(@(u, v) [2 * (v - 1); -2 * (u - 1)])([x(1:2:end), y(1:2:end)], [x(2:2:end), y(2:2:end)])"},
    // Long data (L = 0, 1, ..., 999): accuracy of the transforms, searches and sums.
    {"long fft", "FFT(SIN(L * 0.37) + COS(L * L * 0.001), 0, X, Y)",
     "parts(fwd([sin(l * 0.37) + cos(l .* l * 0.001), zeros(1, 24)]))", "X Y", true},
    {"long complex fft", "FFT(SIN(L * 0.37), COS(L * 0.05) * 2, X, Y)",
     "parts(fwd([sin(l * 0.37) + 2i * cos(l * 0.05), zeros(1, 24)]))", "X Y", true},
    {"long ifft", "IFFT(SIN(L * 0.37), L / 1000, X, Y)",
     "parts(fft([sin(l * 0.37) + 1i * l / 1000, zeros(1, 24)]) / 1024)", "X Y", true},
    {"long rfft", "RFFT(SIN(L * 0.37) + L / 500, X, Y), RR = VECTOR(X, Y)",
     "rfftpacked([sin(l * 0.37) + l / 500, zeros(1, 24)])", "RR", true},
    {"long sums", "RR = VECTOR(ARRSUM(SQR(SIN(L))), ARRMEAN(COS(L)), ARRPROD(1 + SIN(L) / 1000))",
     "[sum(sin(l) .^ 2), mean(cos(l)), prod(1 + sin(l) / 1000)]"},
    {"long cumsum", "RR = CSUM(SIN(L))", "cumsum(sin(l))"},
    {"long sorted", "RR = VECTOR(SORTED(SIN(L * 7.3)), SORTIDX(COS(L * 3.1 + 0.2), 0))",
     "[sort(sin(l * 7.3)), nthargout(2, @sort, cos(l * 3.1 + 0.2), 'descend') - 1]"},
    {"long interpolation",
     "T = L + SIN(L) * 0.5, S = L * 0.9973 + 0.3, "
     "RR = VECTOR(IPOL(T, COS(L), S), XPOL(T, COS(L), S - 3), IDXIPOL(T, S))",
     "(@(t, q) [interp1(t, cos(l), min(max(q, t(1)), t(end))), "
     "interp1(t, cos(l), q - 3, 'linear', 'extrap'), interp1(t, l, q, 'linear', 'extrap')])"
     "(l + sin(l) * 0.5, l * 0.9973 + 0.3)"},
    {"long median", "RR = MEDIAN(SIN(L * 0.37) + COS(L * 1.3), 5)",
     "shrinkwin(sin(l * 0.37) + cos(l * 1.3), 5, @median)"},
    {"long mean", "RR = MEAN(SIN(L * 0.37) + COS(L * 1.3), 7)",
     "shrinkwin(sin(l * 0.37) + cos(l * 1.3), 7, @mean)"},
    {"long fit", "RR = FITPOLY(L / 500 - 1, SIN(L / 150), 4)",
     "fliplr(polyfit(l / 500 - 1, sin(l / 150), 4))"},
    {"long histogram", "RR = HISTOGRAM(SIN(L * 0.37), 0.1)",
     "(@(v) bins(v, min(v), 0.1, ceil((max(v) * 1.00000000001 - min(v)) / 0.1), 1))"
     "(sin(l * 0.37))"},
    // Object notation changes the object itself.
    {"object notation", "A.SIN(), B.CPROD(), M.REV(), X.SQR(), Y.SORTREV()",
     "[sin(a), cumprod(b), fliplr(Mo)(:)', x .^ 2, sort(y, 'descend')]", "A B M X Y"},
    {"object notation polynomials", "A.DIFFPOLY(), B.INTPOLY()",
     "[fliplr(polyder(fliplr(a))), fliplr(polyint(fliplr(b)))]", "A B"},
    // Moving windows over a 20 x 50 array: the elements whose window lies inside.
    {"mean 2-D", "T = SIN(L * 0.37) + COS(L * 0.011), REDIM(T, 20, 50), RR = MEAN(T, 2)",
     "win2(reshape(sin(l * 0.37) + cos(l * 0.011), 50, 20), 2, @mean)", "RR", false, true},
    {"median 2-D", "T = SIN(L * 0.37) + COS(L * 0.011), REDIM(T, 20, 50), RR = MEDIAN(T, 1)",
     "win2(reshape(sin(l * 0.37) + cos(l * 0.011), 50, 20), 1, @median)", "RR", false, true},
    {"median 2-D central values",
     "T = SIN(L * 0.37) + COS(L * 0.011), REDIM(T, 20, 50), S = MEDIAN(T, 1, -3), "
     "RR = MEDIAN(T, 1, 1), Z = MEDIAN(T, 2, 1)",
     "(@(O) [win2(O, 1, @(s) central(s, 3)), win2(O, 1, @(s) central(s, 9)), "
     "win2(O, 2, @(s) central(s, 9))])(reshape(sin(l * 0.37) + cos(l * 0.011), 50, 20))",
     "S RR Z", false, true},
    // Infinities and NaNs follow IEEE rules; SIGNUM gives -1 for a NaN number and 0 for a NaN
    // array element (Octave: NaN); a zero divisor gives NaN in MOD and 0 in %.
    {"special values",
     "RR = VECTOR(EXP(1000), LN(0), 1 / 0, -1 / 0, 0 / 0, ATAN2(1 / 0, 1 / 0), SQRT(1 / 0), "
     "POW(0, -1), TANH(1 / 0), EXP(VECTOR(1000, -1000)), LN(VECTOR(0, -1)), ATAN2(-0.0, -1))",
     "[Inf, -Inf, Inf, -Inf, NaN, pi / 4, Inf, Inf, 1, Inf, 0, -Inf, NaN, atan2(-0, -1)]"},
    {"signum of NaN", "RR = VECTOR(SIGNUM(0 / 0), SIGNUM(VECTOR(0 / 0, -2, 0, 3)))",
     "[-1, 0, -1, 0, 1]"},
    {"zero divisors",
     "RR = VECTOR(MOD(VECTOR(5, -5), 0), MOD(5, VECTOR(0, 3, -3)), A % 0, 5 % VECTOR(0, 2))",
     "[NaN, NaN, NaN, 2, 2, zeros(1, 8), 0, 1]"},
    // Moving windows around a local baseline polynomial (D holds 40 samples, X40 their
    // uneven abscissae); short data take one global fit.
    {"median with baseline", "RR = MEDIAN(D, 2, 1, 2)", "localpoly(d40, 0, 5, 1, 2, [])"},
    {"median with quadratic baseline", "RR = MEDIAN(D, 3, 2, 1)", "localpoly(d40, 0, 7, 2, 1, [])"},
    {"mean with baseline", "RR = MEAN(D, 2, 2, 1)", "localpoly(d40, 1, 5, 2, 1, [])"},
    {"local polynomial value", "RR = MEAN(D, 3, 2)", "localpoly(d40, 1, 7, 2, 0, [])"},
    {"median with baseline over x", "RR = MEDIAN(D, 2, 2, 2, EE)",
     "localpoly(d40, 0, 5, 2, 2, x40)"},
    {"mean with baseline over x", "RR = MEAN(D, 3, 1, 2, EE)", "localpoly(d40, 1, 7, 1, 2, x40)"},
    {"global baseline", "RR = VECTOR(MEDIAN(A, 2, 1, 2), MEAN(B, 1, 2, 3, X))",
     "[localpoly(a, 0, 5, 1, 2, []), localpoly(b, 1, 3, 2, 3, x)]"},
    {"sort point list", "X.SORT(Y, A)", "(@(o) [x(o), y(o), a(o)])(nthargout(2, @sort, x))",
     "X Y A"},
    {"sort matrix by index",
     "S = M, S.SORTBYINDEX(VECTOR(3, 0, 2, 1), 1), M.SORTBYINDEX(VECTOR(2, 0, 1))",
     "[Mo([4 1 3 2], :), Mo(:, [3 1 2])]", "S M"},
    {"integral of means unit spacing", "A.INT(, , 1)", "intmeans(a, 0:7)", "A"},
    {"mean 3-D keep 2", "REDIM(A, 2, 2, 2), RR = ARRMEAN(A, 2)",
     "mean(mean(reshape(a, 2, 2, 2), 2), 3)"},
    // Cone profile over a 3 x 5 array, scaled to sum 1.
    {"filter weights",
     "W = MATRIX(5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), W.FILTERWEIGHTS(1)",
     "(@(P) P / sum(P(:)))(max(0, 0.5 - sqrt(((1:3)' / 4 - 0.5) .^ 2 + ((1:5) / 6 - 0.5) .^ 2)))",
     "W"},
    // Ten coefficients make degree 3; seven make degree 2 and the last one is not used.
    {"poly 2-D degree 3",
     "RR = POLY(VECTOR(0, 1.5, -2, 0.25), VECTOR(1, 2, -0.5), "
     "VECTOR(1, 2, 3, -1, 0.5, 4, 0.25, -2, 1.5, 0.75)), "
     "S = POLY(VECTOR(0, 1.5), VECTOR(1, 2), VECTOR(1, 2, 3, -1, 0.5, 4, 100))",
     "[poly2grid([0 1.5 -2 0.25], [1 2 -0.5], [1 2 3 -1 0.5 4 0.25 -2 1.5 0.75])(:); "
     "poly2grid([0 1.5], [1 2], [1 2 3 -1 0.5 4])(:)]", "RR S"},
    {"fit 2-D degree 3", "RR = FITPOLY(SIN(L), COS(L * 0.7), SIN(L) * COS(L) + L / 999, 3)",
     "fit2(sin(l), cos(l * 0.7), sin(l) .* cos(l) + l / 999, 3)"},
    {"fft of tiny data", "FFT(VECTOR(5), 0, X, Y), RFFT(VECTOR(5), S, T), FFT(M, 2, CC, D)",
     "[5, 5, 0, 0, 5, 5, parts(fwd2([Mo, zeros(4, 1)] + 2i * [ones(4, 3), zeros(4, 1)]))']",
     "X Y S T CC D"},
    // The same mirrored map derived from three, two or one reference pairs (one pair: a pure
    // translation), and the inverse direction of the derived map.
    {"map mirrored from pairs",
     "P = VECTOR(0, 2, 0, 0, 0, 0, 0, 3, 0, 0, -2, 2, 3, 1, 4, 0, 1, 4, 0, -6), "
     "S = VECTOR(X, Y), MAP(S, P), "
     "P = VECTOR(0, 2, 0, 0, 0, 0, 0, 2, 0, 0, -2, 2, 3, 1, 4, 0), T = VECTOR(X, Y), MAP(T, P), "
     "P = VECTOR(0, 2, 0, 0, 0, 0, 0, 1, 5, 5, 7, 8), RR = VECTOR(X, Y), MAP(RR, P), "
     "P = VECTOR(0, 6, 0, 0, 0, 0, 0, 3, 0, 0, -2, 2, 3, 1, 4, 0, 1, 4, 0, -6), "
     "Z = VECTOR(X, Y), MAP(Z, P)",
     "(@(u, v) [[2 * (u - 1); -2 * (v - 1)](:); [2 * (u - 1); -2 * (v - 1)](:); "
     "[u + 2; v + 3](:); [u / 2 + 1; -v / 2 + 1](:)])"
     "([x(1:2:end), y(1:2:end)], [x(2:2:end), y(2:2:end)])",
     "S T RR Z"},
    // Tiny results of the special functions keep their relative precision.
    {"tiny values", "RR = VECTOR(ERFC(VECTOR(3, 5.5, 8, 20)), EXP(VECTOR(-30, -700)), "
     "ERF(VECTOR(1e-10, -3e-9)), SINH(VECTOR(1e-9, -2e-12)), TANH(1e-11), ASIN(3e-10), "
     "ATAN(-4e-13), TAN(5e-14), SIN(1e-8), LN(1 + 1e-6), MAG(3e-200, 4e-200))",
     "[erfc([3 5.5 8 20]), exp([-30 -700]), erf([1e-10 -3e-9]), sinh([1e-9 -2e-12]), "
     "tanh(1e-11), asin(3e-10), atan(-4e-13), tan(5e-14), sin(1e-8), log(1 + 1e-6), 5e-200]",
     "RR", false, false, true},
    // FIX of a number is a 32-bit integer (out of range: -2147483648); array elements are not.
    {"fix range and bits",
     "RR = VECTOR(FIX(3e9), FIX(VECTOR(3e9, -3e9)), BIT(0, VECTOR(1, 3)), BIT(31, 31), "
     "LOGN(VECTOR(2, 10), VECTOR(8, 1000)))",
     "[-2147483648, 3e9, -3e9, 11, 2147483648, log(8) / log(2), log(1000) / log(10)]"},
    {"3-D reductions and reversals",
     "REDIM(A, 2, 2, 2), S = ARRMIN(A, 0, 1), T = ARRPROD(A, VECTOR(1, 2)), W = REV(A, 1), "
     "Z = REV(A, 2), RR = CPROD(A)",
     "(@(T) [min(T, [], 1)(:); prod(T, 3)(:); flip(T, 2)(:); flip(T, 1)(:); "
     "cumprod(T, 1)(:)])(reshape(a, 2, 2, 2))",
     "S T W Z RR"},
    {"sort grid columns and triples",
     "CC = VECTOR(4, 1, 3, 2), CC.SORT(M, 1), X.SORTREV(Y, A)",
     "[Mo(nthargout(2, @sort, [4 1 3 2]), :)(:); "
     "(@(o) [x(o), y(o), a(o)])(nthargout(2, @sort, x, 'descend'))(:)]",
     "M X Y A"},
    {"ifft of imaginary data", "IFFT(2, B, X, Y)", "parts(fft(2 + 1i * b) / 8)", "X Y"},
    // Tolerance relative to |A| + |B|; mode 1 is A > B or equal within it.
    {"compare relative",
     "CC = VECTOR(3.1, -1.5, 4.5, 1, -5.2, 9, 2, 6.1), "
     "RR = VECTOR(COMPARE(A, CC, 1, -0.02), COMPARE(A, CC, 10, -0.02), COMPARE(A, CC, 7))",
     "(@(c) (@(e) [double(a > c | e), double(~e), a - c])"
     "(abs(a - c) <= 0.02 * (abs(a) + abs(c) + 1.2323723789144e-13)))"
     "([3.1 -1.5 4.5 1 -5.2 9 2 6.1])"},
};
// clang-format on

TEST_F(OctaveCheck, BuiltinsAgreeWithOctave) {
  if (std::system("command -v octave-cli >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "octave-cli is not on PATH";
  std::string script = kOctavePreamble;
  constexpr int count = static_cast<int>(std::size(kCases));
  for (int k = 0; k < count; ++k)
    script += "try\n r = " + std::string(kCases[k].octave) + ";\n printf('@" + std::to_string(k) +
              "'); printf(' %.17g', double(r(:))); printf('\\n');\ncatch e\n printf('@" +
              std::to_string(k) + " octave-error %s\\n', e.message);\nend\n";
  const auto reference = RunOctave(script);
  ASSERT_FALSE(reference.empty()) << "no output from octave-cli";
  for (int k = 0; k < count; ++k) {
    const Case &c = kCases[k];
    SCOPED_TRACE(c.name);
    SymbolTable::ClearAll();
    SetUp();
    RunOk(kSetup);
    MakeArrayVar("L", {1000});
    MakeArrayVar("N", {40});
    RunOk(kSetupLong);
    if (Run(c.ours) != 0) {
      ADD_FAILURE() << c.ours << ": " << LastScriptMessage();
      continue;
    }
    std::vector<double> ours;
    std::istringstream names(c.vars);
    for (std::string name; names >> name;) {
      const std::vector<double> part = Values(name.c_str());
      ours.insert(ours.end(), part.begin(), part.end());
    }
    const auto it = reference.find(k);
    if (it == reference.end() || it->second.values.empty()) {
      ADD_FAILURE() << "no Octave result for " << c.octave
                    << (it == reference.end() ? "" : ": " + it->second.error);
      continue;
    }
    const std::vector<double> &ref = it->second.values;
    if (ours.size() != ref.size()) {
      ADD_FAILURE() << c.ours << ": " << ours.size() << " values, Octave " << ref.size();
      continue;
    }
    double scale = 0;
    if (c.normwise)
      for (double r : ref)
        scale = std::max(scale, std::fabs(r));
    for (size_t i = 0; i < ref.size(); ++i) {
      if (c.interior && std::isnan(ref[i]))
        continue;
      EXPECT_TRUE(Close(ours[i], ref[i], scale, c.relative))
          << c.ours << " [" << i << "]: ours " << ours[i] << ", Octave " << ref[i];
    }
  }
}

} // namespace
