/*
 * Demosaics a Bayer image in place, in overlapping tiles that run in parallel. A tile builds two
 * full RGB candidates, one with green interpolated along rows and one along columns, converts both
 * to CIELab and counts for each pixel how many direct neighbours are close to it. The candidate
 * with more agreement around a pixel supplies its two missing channels. Each stage reads
 * neighbours from the stage before, so the valid area shrinks by one pixel per side from stage to
 * stage; the tile overlap makes up for that, and a border fill covers the outer five pixels of the
 * image.
 */
#include "image/demosaic/bayer_view.h"
#include "image/demosaic/demosaic.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kTile = 256;
// A tile writes only its interior, 256 - 2 * 3 = 250 pixels a side, so with this step the written
// areas meet without gap or overlap: the tile at 2 writes 5 to 254, the tile at 252 starts writing
// at 255. Change it together with kTile and the margins of the stages.
constexpr int kStep = 250;

// Filled once by the constructor and only read afterwards, so all threads can share one instance.
struct LabSpace {
  std::vector<float> cbrt;
  float m[3][3];

  LabSpace() : cbrt(65536) {
    for (int i = 0; i < 65536; ++i) {
      const float r = i / 65535.0f;
      // The CIELab curve: a cube root for brighter values and a straight line for dark ones. Both
      // give about 0.207 at the threshold, so the curve has no jump there.
      cbrt[i] = r > 0.008856f ? std::pow(r, 1.0f / 3.0f) : 7.787f * r + 16.0f / 116.0f;
    }
    static constexpr double rgbToXyz[3][3] = {{0.412453, 0.357580, 0.180423},
                                              {0.212671, 0.715160, 0.072169},
                                              {0.019334, 0.119193, 0.950227}};
    static constexpr double white[3] = {0.950456, 1.0, 1.088754};
    // Each matrix row adds up to its white value, so after the division equal red, green and blue
    // give equal xyz, and lab[1] and lab[2] come out near zero.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        m[i][j] = static_cast<float>(rgbToXyz[i][j] / white[i]);
  }
  void ToLab(const uint16_t rgb[3], int16_t lab[3]) const {
    float xyz[3];
    for (int i = 0; i < 3; ++i)
      xyz[i] = cbrt[Clip16(
          static_cast<int32_t>(0.5f + m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2]))];
    lab[0] = static_cast<int16_t>(64 * (116 * xyz[1] - 16));
    // The factor 64 keeps fractions in the integer result. Table values lie between about 0.138
    // and 1, so the product stays within about 27600 and fits int16_t.
    lab[1] = static_cast<int16_t>(64 * 500 * (xyz[0] - xyz[1]));
    lab[2] = static_cast<int16_t>(64 * 200 * (xyz[1] - xyz[2]));
  }
};

// Tile buffers: two RGB tiles, two Lab tiles and two homogeneity maps, one of each per direction.
struct AhdTile {
  std::vector<uint16_t> rgbBuf = std::vector<uint16_t>(2 * kTile * kTile * 3);
  std::vector<int16_t> labBuf = std::vector<int16_t>(2 * kTile * kTile * 3);
  std::vector<uint8_t> homoBuf = std::vector<uint8_t>(2 * kTile * kTile);
};

// Interpolates the tile at (left, top) and writes the missing channels of its interior, three
// pixels in from each side. Only own-colour words are read from the image, and those are never
// written, so tiles may run at the same time.
void InterpolateTile(const BayerView &v, const LabSpace &lab, AhdTile &tile, int32_t top,
                     int32_t left) {
  std::vector<uint16_t> &rgbBuf = tile.rgbBuf;
  std::vector<int16_t> &labBuf = tile.labBuf;
  std::vector<uint8_t> &homoBuf = tile.homoBuf;
  auto rgb = [&](int d, int r, int c) { return &rgbBuf[((d * kTile + r) * kTile + c) * 3]; };
  auto labAt = [&](int d, int r, int c) { return &labBuf[((d * kTile + r) * kTile + c) * 3]; };
  auto homo = [&](int d, int r, int c) -> uint8_t & {
    return homoBuf[(d * kTile + r) * kTile + c];
  };

  // Green reads two photosites to either side, hence the stop two short of the image edge; the
  // first tile starts at 2 for the same reason.
  const int32_t rowEnd = std::min(top + kTile, v.h - 2), colEnd = std::min(left + kTile, v.w - 2);
  // a. Green in both directions (green sites keep their own).
  v.ForRect(
      left, colEnd, top, rowEnd, [&](int32_t x, int32_t y) __attribute__((always_inline)) {
        const uint16_t *p = v.Pix(x, y);
        const int c = v.Colour(x, y);
        uint16_t *h0 = rgb(0, y - top, x - left), *h1 = rgb(1, y - top, x - left);
        if (c == 1) {
          h0[1] = h1[1] = p[1];
          return;
        }
        for (int d = 0; d < 2; ++d) {
          const int64_t s = d == 0 ? v.sx : v.sy;
          const int32_t a = At(const_cast<uint16_t *>(p), -s)[1];
          const int32_t b = At(const_cast<uint16_t *>(p), s)[1];
          // The mean of the two greens plus a quarter of the own colour's second difference,
          // limited to the range of the two greens so that edges do not overshoot. With a = 100, b
          // = 110, own 60 and 40 on both far sides: (270 * 2 - 80) >> 2 = 115, clamped to 110.
          const int32_t val = ((a + p[c] + b) * 2 - At(const_cast<uint16_t *>(p), -2 * s)[c] -
                               At(const_cast<uint16_t *>(p), 2 * s)[c]) >>
                              2;
          (d == 0 ? h0 : h1)[1] =
              static_cast<uint16_t>(std::clamp(val, std::min(a, b), std::max(a, b)));
        }
      });
  // b. Red and blue from the directional greens, then CIELab.
  for (int d = 0; d < 2; ++d)
    v.ForRect(
        left + 1, colEnd - 1, top + 1,
        rowEnd - 1, [&](int32_t x, int32_t y) __attribute__((always_inline)) {
          uint16_t *p = v.Pix(x, y);
          uint16_t *t = rgb(d, y - top, x - left);
          const int own = v.Colour(x, y);
          auto gAt = [&](int dx, int dy) {
            return static_cast<int32_t>(rgb(d, y - top + dy, x - left + dx)[1]);
          };
          if (own == 1) {
            const int c = v.Colour(x, y + 1);
            const int h = 2 - c;
            // Averages the colour-minus-green difference of the two neighbours and adds it to the
            // green here. The neighbours' greens come from this direction's tile, so stage a must
            // have finished.
            t[h] = static_cast<uint16_t>(
                Clip16(p[1] + ((At(p, -v.sx)[h] + At(p, v.sx)[h] - gAt(-1, 0) - gAt(1, 0)) >> 1)));
            t[c] = static_cast<uint16_t>(
                Clip16(p[1] + ((At(p, -v.sy)[c] + At(p, v.sy)[c] - gAt(0, -1) - gAt(0, 1)) >> 1)));
          } else {
            const int c = 2 - own;
            const int32_t s = At(p, -v.sx - v.sy)[c] + At(p, v.sx - v.sy)[c] +
                              At(p, -v.sx + v.sy)[c] + At(p, v.sx + v.sy)[c] - gAt(-1, -1) -
                              gAt(1, -1) - gAt(-1, 1) - gAt(1, 1) + 1;
            t[c] = static_cast<uint16_t>(Clip16(t[1] + (s >> 2)));
          }
          t[own] = p[own];
          lab.ToLab(t, labAt(d, y - top, x - left));
        });
  // c. Homogeneity maps.
  std::fill(homoBuf.begin(), homoBuf.end(), 0);
  v.ForRect(
      left + 2, colEnd - 2, top + 2,
      rowEnd - 2, [&](int32_t x, int32_t y) __attribute__((always_inline)) {
        const int r = y - top, c = x - left;
        static constexpr int nb[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}; // (dx, dy)
        uint32_t ld[2][4], abd[2][4];
        for (int d = 0; d < 2; ++d) {
          const int16_t *l0 = labAt(d, r, c);
          for (int k = 0; k < 4; ++k) {
            const int16_t *ln = labAt(d, r + nb[k][1], c + nb[k][0]);
            ld[d][k] = static_cast<uint32_t>(std::abs(l0[0] - ln[0]));
            const int32_t da = l0[1] - ln[1], db = l0[2] - ln[2];
            abd[d][k] = static_cast<uint32_t>(da * da) + static_cast<uint32_t>(db * db);
          }
        }
        // Direction 0 is measured along its row and direction 1 along its column, and the smaller
        // of the two spreads becomes the limit for both. Spreads of 30 and 80 give 30, so the
        // rougher candidate gets fewer matches.
        const uint32_t leps = std::min(std::max(ld[0][0], ld[0][1]), std::max(ld[1][2], ld[1][3]));
        const uint32_t abeps =
            std::min(std::max(abd[0][0], abd[0][1]), std::max(abd[1][2], abd[1][3]));
        for (int d = 0; d < 2; ++d) {
          uint8_t n = 0;
          for (int k = 0; k < 4; ++k)
            n += ld[d][k] <= leps && abd[d][k] <= abeps;
          homo(d, r, c) = n;
        }
      });
  // d. Each pixel from the more homogeneous direction.
  v.ForRect(
      left + 3, colEnd - 3, top + 3,
      rowEnd - 3, [&](int32_t x, int32_t y) __attribute__((always_inline)) {
        const int r = y - top, c = x - left;
        int hm[2] = {0, 0};
        for (int d = 0; d < 2; ++d)
          for (int i = r - 1; i <= r + 1; ++i)
            for (int j = c - 1; j <= c + 1; ++j)
              hm[d] += homo(d, i, j);
        uint16_t *p = v.Pix(x, y);
        const uint16_t *a = rgb(0, r, c), *b = rgb(1, r, c);
        // The own colour is the same in both directions and stays as it is: neighbouring tiles
        // read it.
        const int own = v.Colour(x, y);
        // Each sum covers 3 x 3 counts of 0 to 4, so it is at most 36. A tie takes the mean of
        // both candidates.
        if (hm[0] != hm[1]) {
          const uint16_t *s = hm[1] > hm[0] ? b : a;
          for (int k = 0; k < 3; ++k)
            if (k != own)
              p[k] = s[k];
        } else {
          for (int k = 0; k < 3; ++k)
            if (k != own)
              p[k] = static_cast<uint16_t>((a[k] + b[k]) >> 1);
        }
      });
}

} // namespace

void DemosaicAHD(BayerPhase phase, Arr2DIter &image) {
  const LabSpace lab;
  BayerBorderInterpolate(5, phase, image);
  const BayerView v(phase, image);

  std::vector<std::pair<int32_t, int32_t>> tiles; // (top, left)
  for (int32_t top = 2; top < v.h - 5; top += kStep)
    for (int32_t left = 2; left < v.w - 5; left += kStep)
      tiles.emplace_back(top, left);
  const int64_t count = static_cast<int64_t>(tiles.size());
#pragma omp parallel if (count > 1)
  {
    // Declared inside the parallel region, so each thread has its own buffers and reuses them from
    // tile to tile.
    AhdTile tile;
#pragma omp for schedule(dynamic)
    for (int64_t k = 0; k < count; ++k)
      InterpolateTile(v, lab, tile, tiles[size_t(k)].first, tiles[size_t(k)].second);
  }
}
