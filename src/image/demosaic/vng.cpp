#include "image/demosaic/bayer_view.h"
#include "image/demosaic/demosaic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace {

using Term = VngTerm;

// Directions g = 0..7 as (dy, dx).
constexpr int kDir[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

} // namespace

// The 64 gradient terms of the 5 x 5 neighbourhood, each y1, x1, y2, x2 (the upper point first),
// the weight shift and the directions (bit g = direction g) whose gradient it adds to.
//
// A direction's gradient compares photosites two steps apart along it on its side of the pixel:
//  - orthogonal g: the pair from the pixel two steps towards g and the pair straddling the pixel
//    (weight 1), the same two pairs in the columns (rows) beside it (weight 0);
//  - diagonal g: the pair from the pixel two steps towards g and the pair straddling it
//    (weight 1), one-step pairs from each of the four orthogonal neighbours towards g, and
//    two-step pairs from the two orthogonal neighbours behind g (weight 0).
// A pair that serves two directions is one term with both bits. Which terms a position keeps is
// decided by the colours (BuildCode): at a red or blue site the one-step green pairs stand and
// the two-step green pairs fall (diag = 2), at a green site the other way round.
// The table opens with the twenty knight's-move pairs of the upper half of the neighbourhood
// (rows -2 to 0), added to the diagonal they lean to; they join two colours in any 2 x 2 layout
// and so never survive the colour test. The gradient terms follow in raster order.
std::vector<VngTerm> VngGradientTerms() {
  std::vector<Term> terms;
  // Knight's moves: two rows apart, then one row apart.
  for (int dy : {2, 1})
    for (int y1 = -2; y1 + dy <= 0; ++y1)
      for (int x1 = -2; x1 <= 2; ++x1)
        for (int dx : {-(3 - dy), 3 - dy}) {
          const int x2 = x1 + dx;
          if (x2 < -2 || x2 > 2)
            continue;
          // The upper point left of the lower one leans to the upper left (direction 0).
          terms.push_back({static_cast<int8_t>(y1), static_cast<int8_t>(x1),
                           static_cast<int8_t>(y1 + dy), static_cast<int8_t>(x2), 0,
                           static_cast<uint8_t>(x1 < x2 ? 0x01 : 0x04)});
        }

  std::map<std::tuple<int, int, int, int, int>, uint8_t> merged;
  auto add = [&](int y1, int x1, int y2, int x2, int weight, int g) {
    if (std::make_pair(y2, x2) < std::make_pair(y1, x1)) {
      std::swap(y1, y2);
      std::swap(x1, x2);
    }
    merged[{y1, x1, y2, x2, weight}] |= static_cast<uint8_t>(1u << g);
  };
  auto inside = [](int y, int x) { return y >= -2 && y <= 2 && x >= -2 && x <= 2; };
  for (int g = 0; g < 8; ++g) {
    const int dy = kDir[g][0], dx = kDir[g][1];
    if (dy == 0 || dx == 0) {
      const int uy = dx, ux = dy; // across the direction
      for (int o = -1; o <= 1; ++o) {
        const int w = o == 0 ? 1 : 0;
        add(o * uy, o * ux, o * uy + 2 * dy, o * ux + 2 * dx, w, g);
        add(o * uy - dy, o * ux - dx, o * uy + dy, o * ux + dx, w, g);
      }
    } else {
      add(0, 0, 2 * dy, 2 * dx, 1, g);
      add(-dy, -dx, dy, dx, 1, g);
      for (const auto &n : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
        add(n.first, n.second, n.first + dy, n.second + dx, 0, g);
        if (inside(n.first + 2 * dy, n.second + 2 * dx))
          add(n.first, n.second, n.first + 2 * dy, n.second + 2 * dx, 0, g);
      }
    }
  }
  for (const auto &[k, bits] : merged) {
    const auto [y1, x1, y2, x2, w] = k;
    terms.push_back({static_cast<int8_t>(y1), static_cast<int8_t>(x1), static_cast<int8_t>(y2),
                     static_cast<int8_t>(x2), static_cast<int8_t>(w), bits});
  }
  return terms;
}

namespace {

// A kept gradient term: the two photosites as byte offsets (channel included), the weight shift
// and the one or two directions it adds to (8: a slot nobody reads).
struct KeptTerm {
  int64_t o1, o2;
  int32_t weight;
  uint8_t g1, g2;
};
// What direction g contributes to the colour sums when its gradient is low enough: the byte
// offsets of the three words to add, and for the pixel's own colour, when the neighbour is of
// another colour, the photosite two steps away to average with the pixel instead.
struct Neighbour {
  int64_t off[3];
  int64_t far;
  bool useFar;
};
struct PositionCode {
  std::vector<KeptTerm> terms;
  Neighbour nb[8];
  int own;
};

PositionCode BuildCode(const BayerView &v, const std::vector<Term> &terms, int row, int col) {
  PositionCode pc;
  pc.own = v.Colour(col, row);
  for (const Term &t : terms) {
    const int c1 = v.Colour(col + t.x1, row + t.y1);
    if (c1 != v.Colour(col + t.x2, row + t.y2))
      continue;
    const int diag = (v.Colour(col + 1, row) == c1 && v.Colour(col, row + 1) == c1) ? 2 : 1;
    if (std::abs(t.y1 - t.y2) == diag && std::abs(t.x1 - t.x2) == diag)
      continue;
    KeptTerm k{v.Off(t.x1, t.y1) + 2 * c1, v.Off(t.x2, t.y2) + 2 * c1, t.weight, 8, 8};
    int n = 0;
    for (int g = 0; g < 8; ++g)
      if (t.bits & (1u << g)) {
        (n == 0 ? k.g1 : k.g2) = static_cast<uint8_t>(g);
        if (++n == 2) {
          pc.terms.push_back(k);
          k.g1 = k.g2 = 8;
          n = 0;
        }
      }
    if (n)
      pc.terms.push_back(k);
  }
  for (int g = 0; g < 8; ++g) {
    const int dy = kDir[g][0], dx = kDir[g][1];
    Neighbour &n = pc.nb[g];
    const int64_t off = v.Off(dx, dy);
    for (int c = 0; c < 3; ++c)
      n.off[c] = off + 2 * c;
    n.useFar = v.Colour(col + dx, row + dy) != pc.own;
    n.far = v.Off(2 * dx, 2 * dy) + 2 * pc.own;
  }
  return pc;
}

inline int32_t Word(const char *p, int64_t off) {
  uint16_t w;
  std::memcpy(&w, p + off, 2);
  return w;
}

} // namespace

void DemosaicVNG(BayerPhase phase, Arr2DIter &image) {
  DemosaicLinear(phase, image);
  const BayerView v(phase, image);
  if (v.w < 5 || v.h < 5)
    return;
  const std::vector<Term> terms = VngGradientTerms();
  PositionCode code[2][2];
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      code[r][c] = BuildCode(v, terms, r + 2, c + 2); // same parity as (r, c)

  // Results wait in a ring of three lines and go back two lines later, so every
  // pixel is computed from the bilinear image. Lines run along the direction
  // that is contiguous in memory.
  const bool byColumn = v.ColumnsInner();
  const int32_t lines = byColumn ? v.w : v.h, lineLen = byColumn ? v.h : v.w;
  std::vector<uint16_t> ring(3 * size_t(lineLen) * 3, 0);
  auto bufLine = [&](int32_t i) { return ring.data() + size_t(i % 3) * lineLen * 3; };
  auto writeBack = [&](int32_t i) {
    const uint16_t *b = bufLine(i);
    for (int32_t j = 2; j < lineLen - 2; ++j)
      std::memcpy(byColumn ? v.Pix(i, j) : v.Pix(j, i), b + 3 * size_t(j), 6);
  };

  for (int32_t i = 2; i < lines - 2; ++i) {
    uint16_t *out = bufLine(i);
    for (int32_t j = 2; j < lineLen - 2; ++j) {
      const int32_t x = byColumn ? i : j, y = byColumn ? j : i;
      const PositionCode &pc = code[y & 1][x & 1];
      const char *p = reinterpret_cast<const char *>(v.Pix(x, y));
      int32_t gval[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
      for (const KeptTerm &t : pc.terms) {
        const int32_t diff = std::abs(Word(p, t.o1) - Word(p, t.o2)) << t.weight;
        gval[t.g1] += diff;
        gval[t.g2] += diff;
      }
      const uint16_t *self = reinterpret_cast<const uint16_t *>(p);
      int32_t gmin = gval[0], gmax = gval[0];
      for (int g = 1; g < 8; ++g) {
        gmin = std::min(gmin, gval[g]);
        gmax = std::max(gmax, gval[g]);
      }
      uint16_t *o = out + 3 * size_t(j);
      if (gmax == 0) {
        o[0] = self[0];
        o[1] = self[1];
        o[2] = self[2];
        continue;
      }
      const int32_t thold = gmin + (gmax >> 1);
      int32_t sum[3] = {0, 0, 0}, num = 0;
      const int own = pc.own;
      for (int g = 0; g < 8; ++g) {
        if (gval[g] > thold)
          continue;
        const Neighbour &n = pc.nb[g];
        for (int c = 0; c < 3; ++c)
          sum[c] += Word(p, n.off[c]);
        if (n.useFar)
          sum[own] += ((self[own] + Word(p, n.far)) >> 1) - Word(p, n.off[own]);
        ++num;
      }
      for (int c = 0; c < 3; ++c)
        o[c] = c == own ? self[own]
                        : static_cast<uint16_t>(Clip16(self[own] + (sum[c] - sum[own]) / num));
    }
    if (i - 2 >= 2)
      writeBack(i - 2);
  }
  for (int32_t i = std::max(2, lines - 4); i < lines - 2; ++i)
    writeBack(i);
}
