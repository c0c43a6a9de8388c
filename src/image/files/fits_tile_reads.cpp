// Reads walked over the tiles: bands of rows through rows of tiles, strips through column tiles.
#include "image/files/fits_tiles.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

// How far ahead the lines of narrow tiles are asked for: tiles, and bytes of each at most (the
// processor's own prefetching follows longer runs).
constexpr int64_t kPrefetchTiles = 8;
constexpr int64_t kPrefetchBytes = 4096;

// The block of `tiles` one-column tiles of `rows` values each, one tile after the other, into
// rows of `out` `width` apart: value r of tile g to out[r * width + g]. In squares of 8 x 8
// (2-byte values) or 4 x 4 (4-byte ones) in registers, the rest one by one.
template <class T>
void Transpose(const T *block, int64_t tiles, int64_t rows, T *out, int64_t width) {
  int64_t g = 0, r = 0;
#if defined(__SSE2__)
  constexpr int64_t side = sizeof(T) == 2 ? 8 : sizeof(T) == 4 ? 4 : 0;
  if constexpr (side > 0) {
    const auto load = [&](int64_t tile, int64_t row) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + tile * rows + row));
    };
    const auto store = [&](int64_t row, int64_t tile, __m128i v) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + row * width + tile), v);
    };
    for (; g + side <= tiles; g += side)
      for (r = 0; r + side <= rows; r += side) {
        if constexpr (side == 8) {
          const __m128i t0 = _mm_unpacklo_epi16(load(g, r), load(g + 1, r));
          const __m128i t1 = _mm_unpackhi_epi16(load(g, r), load(g + 1, r));
          const __m128i t2 = _mm_unpacklo_epi16(load(g + 2, r), load(g + 3, r));
          const __m128i t3 = _mm_unpackhi_epi16(load(g + 2, r), load(g + 3, r));
          const __m128i t4 = _mm_unpacklo_epi16(load(g + 4, r), load(g + 5, r));
          const __m128i t5 = _mm_unpackhi_epi16(load(g + 4, r), load(g + 5, r));
          const __m128i t6 = _mm_unpacklo_epi16(load(g + 6, r), load(g + 7, r));
          const __m128i t7 = _mm_unpackhi_epi16(load(g + 6, r), load(g + 7, r));
          const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
          const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
          const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
          const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
          store(r, g, _mm_unpacklo_epi64(u0, u4));
          store(r + 1, g, _mm_unpackhi_epi64(u0, u4));
          store(r + 2, g, _mm_unpacklo_epi64(u1, u5));
          store(r + 3, g, _mm_unpackhi_epi64(u1, u5));
          store(r + 4, g, _mm_unpacklo_epi64(u2, u6));
          store(r + 5, g, _mm_unpackhi_epi64(u2, u6));
          store(r + 6, g, _mm_unpacklo_epi64(u3, u7));
          store(r + 7, g, _mm_unpackhi_epi64(u3, u7));
        } else {
          __m128 a = _mm_castsi128_ps(load(g, r)), b = _mm_castsi128_ps(load(g + 1, r));
          __m128 c = _mm_castsi128_ps(load(g + 2, r)), d = _mm_castsi128_ps(load(g + 3, r));
          _MM_TRANSPOSE4_PS(a, b, c, d);
          store(r, g, _mm_castps_si128(a));
          store(r + 1, g, _mm_castps_si128(b));
          store(r + 2, g, _mm_castps_si128(c));
          store(r + 3, g, _mm_castps_si128(d));
        }
      }
    // The rows below the last square, for the tiles of the squares.
    for (int64_t k = 0; k < g; ++k)
      for (int64_t i = r; i < rows; ++i)
        out[i * width + k] = block[k * rows + i];
  }
#endif
  for (; g < tiles; ++g)
    for (int64_t i = 0; i < rows; ++i)
      out[i * width + g] = block[g * rows + i];
}

} // namespace

template <class T, class F>
TileRead FitsTiles::ForEachSpan(LONGLONG first, LONGLONG n, T *out, F f) {
  if (!file_ || first < 1 || n < 0)
    return TileRead::Damaged;
  const int64_t size = width_ * height_;
  if (first - 1 + n > size * layers_)
    return TileRead::Damaged;
  int64_t e = first - 1;
  const int64_t end = e + n;
  while (e < end) {
    const int64_t layer = e / size, inLayer = e % size;
    const int64_t row = inLayer / width_, column = inLayer % width_;
    const int64_t down = row / tileRows_;
    const int64_t tileRowEnd = std::min(height_, (down + 1) * tileRows_);
    // Whole rows up to the end of the row of tiles, or the part of one row.
    int64_t rows = 1, c0 = column, c1 = std::min(width_, column + (end - e));
    if (column == 0 && end - e >= width_) {
      rows = std::min((end - e) / width_, tileRowEnd - row);
      c1 = width_;
    }
    TileRow *copy = nullptr;
    TileRead r = RowOf(layer, down, copy);
    if (r != TileRead::Done)
      return r;
    // Tiles narrower than a cache line (tiles of a column, say): each span is a few lines of
    // the row of tiles far from the last span's, which the processor cannot foresee, and walked one
    // after another every span waits for its lines from memory in turn. The lines of the spans
    // a few tiles ahead are asked for while this one is walked. (Written out here: a function
    // that does nothing but prefetch is taken for one without effect and its calls dropped.)
    // Their spans are also written a group of tiles at a time into a block of whole cache lines
    // of output a row, which then goes out row by row: written straight out, each value of a
    // span would land on a line of its own, rows far apart, every line written again by each
    // tile of the group.
    const bool narrow = rows > 1 && tileColumns_ * static_cast<int64_t>(valueBytes_) < 64;
    const int64_t group =
        narrow ? std::max<int64_t>(1, 64 / (tileColumns_ * static_cast<int64_t>(sizeof(T)))) : 1;
    // Tiles of one column each go into the block one after the other, then across.
    T *block = nullptr;
    const bool byTile = tileColumns_ == 1;
    if (group > 1) {
      try {
        block_.resize(static_cast<size_t>(rows * std::min(group * tileColumns_, width_)) *
                      sizeof(T));
      } catch (const std::bad_alloc &) {
        return TileRead::Damaged;
      }
      block = reinterpret_cast<T *>(block_.data());
    }
    const int64_t firstAcross = c0 / tileColumns_;
    for (int64_t across = firstAcross; across * tileColumns_ < c1;) {
      // The group's columns of the output, from g0 to g1.
      const int64_t groupEnd = std::min(across + group, (c1 + tileColumns_ - 1) / tileColumns_);
      const int64_t g0 = std::max(c0, across * tileColumns_);
      const int64_t g1 = std::min(c1, groupEnd * tileColumns_);
      for (; across < groupEnd; ++across) {
        for (int64_t a = across == firstAcross ? across : across + kPrefetchTiles;
             narrow && a <= across + kPrefetchTiles && a * tileColumns_ < c1; ++a) {
          if (copy->state[static_cast<size_t>(a)] == 0)
            continue; // its decoding writes it
          int64_t start = 0, columns = 0, tileRows = 0;
          TilePlace(down, a, start, columns, tileRows);
          const uint8_t *p =
              copy->values.data() +
              static_cast<size_t>(start + (row - down * tileRows_) * columns) * valueBytes_;
          const int64_t bytes =
              std::min(rows * columns * static_cast<int64_t>(valueBytes_), kPrefetchBytes);
          for (int64_t k = 0; k < bytes + 63; k += 64)
            __builtin_prefetch(p + std::min(k, bytes - 1));
        }
        const int64_t t = down * tilesAcross_ + across, tile = layer * tilesPerLayer_ + t;
        if ((r = Load(*copy, tile)) != TileRead::Done)
          return r;
        int64_t start = 0, columns = 0, tileRows = 0;
        TilePlace(down, across, start, columns, tileRows);
        const int64_t left = across * tileColumns_;
        const int64_t s0 = std::max(c0, left), s1 = std::min(c1, left + columns);
        Span span;
        span.tile = tile;
        span.offset = (row - down * tileRows_) * columns + (s0 - left);
        span.values = copy->values.data() + static_cast<size_t>(start + span.offset) * valueBytes_;
        span.stride = columns;
        span.rows = rows;
        span.columns = s1 - s0;
        span.to = !block ? e - (first - 1) + (s0 - c0) : byTile ? (s0 - g0) * rows : s0 - g0;
        span.raw = copy->state[static_cast<size_t>(across)] == 2;
        TileScale s;
        if (!ScaleOf(copy->stored[static_cast<size_t>(across)], tile, s))
          return TileRead::Damaged;
        if (block)
          f(span, s, block, byTile ? int64_t{1} : g1 - g0);
        else
          f(span, s, out, width_);
      }
      T *to = out + (e - (first - 1)) + (g0 - c0);
      if (block && byTile)
        Transpose(block, g1 - g0, rows, to, width_);
      else if (block)
        for (int64_t k = 0; k < rows; ++k)
          std::memcpy(to + k * width_, block + k * (g1 - g0),
                      static_cast<size_t>(g1 - g0) * sizeof(T));
    }
    copy->read += rows * (c1 - c0);
    e += rows == 1 ? c1 - c0 : rows * width_;
  }
  return TileRead::Done;
}

template <class V> TileRead FitsTiles::ReadValues(LONGLONG first, LONGLONG n, V *out) {
  return ForEachSpan(first, n, out, [&](const Span &p, const TileScale &s, V *dest, int64_t pitch) {
    PutValues(p, s, dest, pitch);
  });
}

template <class T>
TileRead FitsTiles::ReadSamples(LONGLONG first, LONGLONG n, T *out, bool &clipped) {
  clipped = false;
  if (floating_)
    return TileRead::NotHandled;
  return ForEachSpan(first, n, out, [&](const Span &p, const TileScale &s, T *dest, int64_t pitch) {
    PutSamples(p, s, dest, pitch, clipped);
  });
}

template <class T, class F>
TileRead FitsTiles::ForEachColumnTile(int64_t layer, int64_t c0, int64_t c1, T *out, F f) {
  if (!WholeColumns() || layer < 0 || layer >= layers_ || c0 < 0 || c1 > width_ || c0 >= c1)
    return TileRead::Damaged;
  const int64_t h = height_;
  for (int64_t across = c0 / tileColumns_; across * tileColumns_ < c1; ++across) {
    int64_t start = 0, columns = 0, rows = 0;
    TilePlace(0, across, start, columns, rows);
    const size_t bytes = static_cast<size_t>(columns * rows) * valueBytes_;
    try {
      tile_.resize(bytes);
      if (columns > 1)
        block_.resize(static_cast<size_t>(columns * rows) * sizeof(T));
    } catch (const std::bad_alloc &) {
      return TileRead::Damaged;
    }
    const int64_t tile = layer * tilesPerLayer_ + across;
    bool raw = false;
    TileRead r = DecodeTile(0, tile, tile_.data(), raw);
    if (r != TileRead::Done)
      return r;
    TileRow::Stored kept;
    TileScale s;
    if (!ScaleOf(kept, tile, s))
      return TileRead::Damaged;
    Span span;
    span.tile = tile;
    span.values = tile_.data();
    span.stride = columns;
    span.rows = rows;
    span.columns = columns;
    span.raw = raw;
    const int64_t left = across * tileColumns_;
    if (columns == 1) { // a column of the output as it stands
      f(span, s, out + (left - c0) * h, int64_t{1});
      continue;
    }
    // The tile's rows, then its columns wanted, each down the output.
    T *block = reinterpret_cast<T *>(block_.data());
    f(span, s, block, columns);
    for (int64_t c = std::max(c0, left); c < std::min(c1, left + columns); ++c) {
      T *o = out + (c - c0) * h;
      const T *in = block + (c - left);
      for (int64_t k = 0; k < rows; ++k)
        o[k] = in[k * columns];
    }
  }
  return TileRead::Done;
}

template <class V>
TileRead FitsTiles::ReadColumnValues(int64_t layer, int64_t c0, int64_t c1, V *out) {
  return ForEachColumnTile(layer, c0, c1, out,
                           [&](const Span &p, const TileScale &s, V *dest, int64_t pitch) {
                             PutValues(p, s, dest, pitch);
                           });
}

template <class T>
TileRead FitsTiles::ReadColumnSamples(int64_t layer, int64_t c0, int64_t c1, T *out,
                                      bool &clipped) {
  clipped = false;
  if (floating_)
    return TileRead::NotHandled;
  return ForEachColumnTile(layer, c0, c1, out,
                           [&](const Span &p, const TileScale &s, T *dest, int64_t pitch) {
                             PutSamples(p, s, dest, pitch, clipped);
  });
}

template TileRead FitsTiles::ReadValues(LONGLONG, LONGLONG, float *);
template TileRead FitsTiles::ReadValues(LONGLONG, LONGLONG, double *);
template TileRead FitsTiles::ReadSamples(LONGLONG, LONGLONG, uint16_t *, bool &);
template TileRead FitsTiles::ReadSamples(LONGLONG, LONGLONG, int16_t *, bool &);
template TileRead FitsTiles::ReadSamples(LONGLONG, LONGLONG, uint8_t *, bool &);
template TileRead FitsTiles::ReadColumnValues(int64_t, int64_t, int64_t, float *);
template TileRead FitsTiles::ReadColumnValues(int64_t, int64_t, int64_t, double *);
template TileRead FitsTiles::ReadColumnSamples(int64_t, int64_t, int64_t, uint16_t *, bool &);
template TileRead FitsTiles::ReadColumnSamples(int64_t, int64_t, int64_t, int16_t *, bool &);
