// Radix-2 transform kernels: decimation in time after one bit-reversal pass.
//
// Twiddle factors come from the stable trigonometric recurrence
// w <- w + w * (wpr + i wpi), wpr = -2 sin^2(theta/2), wpi = sin(theta), started
// at 1 for every stage. The loops are ordered for the cache: blocks that fit
// into it run through all their short stages at once (with the short stages'
// twiddles made once per thread and kept), the long stages run in tiles of
// twiddles with every block of a tile streamed contiguously, and two stages
// share each pass over the data. Each butterfly still gets the same twiddle and
// the same arithmetic as in the plain stage-by-stage loop, so none of this
// changes a result bit.

#include "base/compute/fft_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

// The transforms have always used pi to these 15 digits; keeping it keeps
// their results.
constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.283185307179586;

// Complex values per cache block of short stages (256 KB of data).
constexpr uint32_t kChunk = 1u << 14;
// Twiddles per tile of a long stage.
constexpr uint32_t kTile = 1u << 9;

// One complex value as a vector of two doubles (re, im). The product
// w * q = (wr*qr + (-wi)*qi, wr*qi + wi*qr) rounds exactly like the scalar form
// wr*qr - wi*qi, wr*qi + wi*qr.
typedef double V2 __attribute__((vector_size(16)));
typedef long long V2i __attribute__((vector_size(16)));

inline V2 Load(const double *p) {
  V2 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(double *p, V2 v) { __builtin_memcpy(p, &v, sizeof v); }

// A twiddle w kept as (wr, wr) and (-wi, wi), ready for the product.
struct Twiddle {
  V2 rr;
  V2 ii;
};

// (re, im) -> (im, re); clang spells the vector shuffle differently from gcc.
inline V2 SwapParts(V2 q) {
#if defined(__clang__)
  return __builtin_shufflevector(q, q, 1, 0);
#else
  return __builtin_shuffle(q, V2i{1, 0});
#endif
}

inline V2 Times(V2 q, const Twiddle &w) { return w.rr * q + w.ii * SwapParts(q); }

// The butterfly on values: t = w * q; q = p - t; p = p + t.
inline void Butterfly(V2 &p, V2 &q, const Twiddle &w) {
  const V2 t = Times(q, w);
  q = p - t;
  p = p + t;
}

// The twiddle sequence of one stage with span m (block length 2m).
class TwiddleRecurrence {
public:
  TwiddleRecurrence(size_t m, int s) {
    const double half = s * kPi / (2.0 * static_cast<double>(m));
    const double sh = std::sin(half);
    wpr_ = -2.0 * sh * sh;
    wpi_ = std::sin(2.0 * half);
  }
  // The next count twiddles of the sequence (out may be null to skip them).
  void Fill(Twiddle *out, size_t count) {
    for (size_t k = 0; k < count; ++k) {
      if (out)
        out[k] = {V2{wr_, wr_}, V2{-wi_, wi_}};
      const double t = wr_;
      wr_ = t * wpr_ - wi_ * wpi_ + t;
      wi_ = wi_ * wpr_ + t * wpi_ + wi_;
    }
  }

private:
  double wpr_ = 0.0, wpi_ = 0.0;
  double wr_ = 1.0, wi_ = 0.0;
};

// One stage of span m over the blocks that start in [begin, end) (complex
// indices): offsets k0 .. k0+kn-1 with twiddles tw[0 .. kn-1].
void Stage(double *z, size_t begin, size_t end, size_t m, const Twiddle *tw, size_t k0, size_t kn) {
  for (size_t b = begin; b < end; b += 2 * m) {
    double *p = z + 2 * (b + k0), *q = p + 2 * m;
    for (size_t k = 0; k < kn; ++k) {
      V2 x = Load(p + 2 * k), y = Load(q + 2 * k);
      Butterfly(x, y, tw[k]);
      Store(p + 2 * k, x);
      Store(q + 2 * k, y);
    }
  }
}

// Two stages of spans m and 2m in one pass over blocks of 4m: four values are
// loaded once for four butterflies. Offset k0+k uses a[k] in the first stage
// and lo[k], hi[k] (the second stage's offsets k0+k and m+k0+k) in the second.
// Every value sees the same operations as in two separate stages.
inline void PairBody(double *z, size_t m, const Twiddle &a, const Twiddle &lo, const Twiddle &hi) {
  V2 x0 = Load(z), x1 = Load(z + 2 * m), x2 = Load(z + 4 * m), x3 = Load(z + 6 * m);
  Butterfly(x0, x1, a);
  Butterfly(x2, x3, a);
  Butterfly(x0, x2, lo);
  Butterfly(x1, x3, hi);
  Store(z, x0);
  Store(z + 2 * m, x1);
  Store(z + 4 * m, x2);
  Store(z + 6 * m, x3);
}

void StagePair(double *z, size_t begin, size_t end, size_t m, const Twiddle *a, const Twiddle *lo,
               const Twiddle *hi, size_t k0, size_t kn) {
  for (size_t b = begin; b < end; b += 4 * m) {
    double *p = z + 2 * (b + k0);
    for (size_t k = 0; k < kn; ++k)
      PairBody(p + 2 * k, m, a[k], lo[k], hi[k]);
  }
}

// The same for a span known at compile time, so that the offsets unroll and
// the twiddles stay in registers.
template <size_t M>
void ShortStagePair(double *z, size_t begin, size_t end, const Twiddle *a, const Twiddle *b2) {
  Twiddle ta[M], lo[M], hi[M];
  for (size_t k = 0; k < M; ++k) {
    ta[k] = a[k];
    lo[k] = b2[k];
    hi[k] = b2[k + M];
  }
  for (size_t b = begin; b < end; b += 4 * M) {
    double *p = z + 2 * b;
    for (size_t k = 0; k < M; ++k)
      PairBody(p + 2 * k, M, ta[k], lo[k], hi[k]);
  }
}

// Stages m and 2m of the short part; tw holds stage m's twiddles at m-1.
void ShortPair(double *z, size_t begin, size_t end, size_t m, const Twiddle *tw) {
  const Twiddle *a = tw + (m - 1), *b2 = tw + (2 * m - 1);
  switch (m) {
  case 1:
    ShortStagePair<1>(z, begin, end, a, b2);
    break;
  case 2:
    ShortStagePair<2>(z, begin, end, a, b2);
    break;
  case 4:
    ShortStagePair<4>(z, begin, end, a, b2);
    break;
  default:
    StagePair(z, begin, end, m, a, b2, b2 + m, 0, m);
  }
}

// The twiddles of every short stage up to span chunk/2, stage m's at m-1. They
// depend on nothing but m and the sign, so each thread keeps the longest table
// made so far for each sign: row-by-row transforms then make them once.
const Twiddle *ShortTwiddles(size_t chunk, int s) {
  thread_local std::vector<Twiddle> tables[2];
  std::vector<Twiddle> &table = tables[s > 0 ? 0 : 1];
  if (table.size() < chunk) {
    table.assign(chunk, Twiddle{});
    for (size_t m = 1; m < chunk; m *= 2)
      TwiddleRecurrence(m, s).Fill(&table[m - 1], m);
  }
  return table.data();
}

inline void SwapPair(double *z, size_t i, size_t j) {
  const V2 a = Load(z + 2 * i), b = Load(z + 2 * j);
  Store(z + 2 * i, b);
  Store(z + 2 * j, a);
}

// Bit reversal in b bits by the classic carry-from-the-top increment.
inline uint32_t Reverse(uint32_t x, int bits) {
  uint32_t r = 0;
  for (int i = 0; i < bits; ++i, x >>= 1)
    r = (r << 1) | (x & 1);
  return r;
}

// Bit-reversal permutation. Long transforms split an index into (a, b, c) with
// q bits each in a and c; (a, b, c) goes to (rev c, rev b, rev a), so tile b
// trades places with tile rev b as a small transposition of 2^q runs of 2^q
// adjacent values, which stays in the cache instead of touching a new line
// (and page) for every swap.
void BitReverse(double *z, uint32_t n) {
  int bits = 0;
  while ((1u << bits) < n)
    ++bits;
  constexpr int q = 3;
  if (bits < 2 * q + 2) {
    uint32_t j = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (j > i)
        SwapPair(z, i, j);
      uint32_t bit = n >> 1;
      while (bit && (j & bit)) {
        j ^= bit;
        bit >>= 1;
      }
      j |= bit;
    }
    return;
  }
  constexpr uint32_t side = 1u << q;
  uint8_t revq[side];
  for (uint32_t i = 0; i < side; ++i)
    revq[i] = static_cast<uint8_t>(Reverse(i, q));
  const int mid = bits - 2 * q;
  const size_t aShift = static_cast<size_t>(mid + q);
  for (uint32_t b = 0; b < (1u << mid); ++b) {
    const uint32_t rb = Reverse(b, mid);
    if (rb < b)
      continue;
    const size_t baseB = size_t{b} << q, baseR = size_t{rb} << q;
    for (uint32_t a = 0; a < side; ++a) {
      const size_t src = (size_t{a} << aShift) | baseB;
      for (uint32_t c = 0; c < side; ++c) {
        // In a tile of its own, each pair once.
        if (b == rb && (revq[c] < a || (revq[c] == a && revq[a] <= c)))
          continue;
        const size_t dst = (size_t{revq[c]} << aShift) | baseR | revq[a];
        SwapPair(z, src | c, dst);
      }
    }
  }
}

} // namespace

void ComplexFftInPlace(double *data, uint32_t n, int s) {
  if (n < 2)
    return;
  s = s > 0 ? 1 : -1;
  BitReverse(data, n);

  // Short stages, block by block, two at a time (the first alone when their
  // number is odd).
  const size_t chunk = std::min<size_t>(n, kChunk);
  const Twiddle *shortTw = ShortTwiddles(chunk, s);
  int shortStages = 0;
  while ((size_t{1} << shortStages) < chunk)
    ++shortStages;
  const bool single = shortStages % 2 != 0;
  for (size_t c0 = 0; c0 < n; c0 += chunk) {
    size_t m = 1;
    if (single) {
      Stage(data, c0, c0 + chunk, 1, shortTw, 0, 1);
      m = 2;
    }
    for (; m < chunk; m *= 4)
      ShortPair(data, c0, c0 + chunk, m, shortTw);
  }

  // Long stages, two at a time (the last alone when their number is odd), a
  // tile of offsets at a time across all blocks.
  if (chunk == n)
    return;
  std::vector<Twiddle> tiles(3 * size_t{kTile});
  Twiddle *ta = tiles.data(), *tlo = ta + kTile, *thi = tlo + kTile;
  size_t m = chunk;
  for (; 2 * m < n; m *= 4) {
    TwiddleRecurrence recA(m, s), recLo(2 * m, s), recHi(2 * m, s);
    recHi.Fill(nullptr, m);
    for (size_t k0 = 0; k0 < m; k0 += kTile) {
      const size_t kn = std::min<size_t>(kTile, m - k0);
      recA.Fill(ta, kn);
      recLo.Fill(tlo, kn);
      recHi.Fill(thi, kn);
      StagePair(data, 0, n, m, ta, tlo, thi, k0, kn);
    }
  }
  if (m < n) {
    TwiddleRecurrence rec(m, s);
    for (size_t k0 = 0; k0 < m; k0 += kTile) {
      const size_t kn = std::min<size_t>(kTile, m - k0);
      rec.Fill(ta, kn);
      Stage(data, 0, n, m, ta, k0, kn);
    }
  }
}

void RealFftInPlace(double *data, uint32_t n, int s) {
  if (n < 2)
    return;
  const bool forward = s == 1;
  const uint32_t h = n / 2;
  const double theta = (forward ? kTwoPi : -kTwoPi) / n;
  const double c1 = 0.5, c2 = forward ? -0.5 : 0.5;
  if (forward)
    ComplexFftInPlace(data, h, 1);

  const double sh = std::sin(0.5 * theta);
  const double wpr = -2.0 * sh * sh, wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  for (uint32_t k = 1; k < n / 4; ++k) {
    double *a = data + 2 * size_t{k};
    double *b = data + 2 * size_t{h - k};
    const double h1r = c1 * (a[0] + b[0]);
    const double h1i = c1 * (a[1] - b[1]);
    const double h2r = -c2 * (a[1] + b[1]);
    const double h2i = c2 * (a[0] - b[0]);
    a[0] = h1r + wr * h2r - wi * h2i;
    a[1] = h1i + wr * h2i + wi * h2r;
    b[0] = h1r - wr * h2r + wi * h2i;
    b[1] = -h1i + wr * h2i + wi * h2r;
    const double t = wr;
    wr = t * wpr - wi * wpi + t;
    wi = wi * wpr + t * wpi + wi;
  }

  const double d0 = data[0], d1 = data[1];
  if (forward) {
    data[0] = d0 + d1;
    data[1] = d0 - d1;
  } else {
    data[0] = c1 * (d0 + d1);
    data[1] = c1 * (d0 - d1);
    ComplexFftInPlace(data, h, -1);
  }
}

void TwoRealFft(const double *data1, const double *data2, double *fft1, double *fft2, uint32_t n) {
  if (n == 0)
    return;
  for (size_t j = 0; j < n; ++j) {
    fft1[2 * j] = data1[j];
    fft1[2 * j + 1] = data2[j];
  }
  ComplexFftInPlace(fft1, n, 1);
  fft2[0] = fft1[1];
  fft2[1] = 0.0;
  fft1[1] = 0.0;
  // Pair k and its mirror n-k give both spectra by their (anti)symmetric parts.
  for (size_t k = 1; k <= n / 2; ++k) {
    const size_t r = n - k;
    const double rep = 0.5 * (fft1[2 * k] + fft1[2 * r]);
    const double rem = 0.5 * (fft1[2 * k] - fft1[2 * r]);
    const double aip = 0.5 * (fft1[2 * k + 1] + fft1[2 * r + 1]);
    const double aim = 0.5 * (fft1[2 * k + 1] - fft1[2 * r + 1]);
    fft1[2 * k] = rep;
    fft1[2 * k + 1] = aim;
    fft1[2 * r] = rep;
    fft1[2 * r + 1] = -aim;
    fft2[2 * k] = aip;
    fft2[2 * k + 1] = -rem;
    fft2[2 * r] = aip;
    fft2[2 * r + 1] = rem;
  }
}

void ComplexFft2D(double *re, double *im, uint32_t rowLength, uint32_t rowCount, bool inverse) {
  if (rowLength == 0 || rowCount == 0)
    return;
  const int s = inverse ? -1 : 1;
  const size_t len = rowLength, rows = rowCount;

  // Rows: interleave, transform, split back.
  std::vector<double> buf(2 * len);
  const double rowScale = inverse ? 1.0 / rowLength : 1.0;
  for (size_t r = 0; r < rows; ++r) {
    double *pr = re + r * len, *pi = im + r * len;
    for (size_t i = 0; i < len; ++i) {
      buf[2 * i] = pr[i];
      buf[2 * i + 1] = pi[i];
    }
    ComplexFftInPlace(buf.data(), rowLength, s);
    if (inverse) {
      for (size_t i = 0; i < len; ++i) {
        pr[i] = buf[2 * i] * rowScale;
        pi[i] = buf[2 * i + 1] * rowScale;
      }
    } else {
      for (size_t i = 0; i < len; ++i) {
        pr[i] = buf[2 * i];
        pi[i] = buf[2 * i + 1];
      }
    }
  }

  // Columns: 16 adjacent columns are gathered together, so each row is read
  // two whole cache lines at a time instead of one value per line.
  const size_t group = std::min<size_t>(16, len);
  std::vector<double> cols(group * 2 * rows);
  const double colScale = inverse ? 1.0 / rowCount : 1.0;
  for (size_t c0 = 0; c0 < len; c0 += group) {
    const size_t gc = std::min(group, len - c0);
    for (size_t r = 0; r < rows; ++r) {
      const double *pr = re + r * len + c0, *pi = im + r * len + c0;
      for (size_t g = 0; g < gc; ++g) {
        cols[g * 2 * rows + 2 * r] = pr[g];
        cols[g * 2 * rows + 2 * r + 1] = pi[g];
      }
    }
    for (size_t g = 0; g < gc; ++g)
      ComplexFftInPlace(&cols[g * 2 * rows], rowCount, s);
    for (size_t r = 0; r < rows; ++r) {
      double *pr = re + r * len + c0, *pi = im + r * len + c0;
      for (size_t g = 0; g < gc; ++g) {
        pr[g] = cols[g * 2 * rows + 2 * r] * colScale;
        pi[g] = cols[g * 2 * rows + 2 * r + 1] * colScale;
      }
    }
  }
}
