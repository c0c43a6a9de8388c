/*
 * Demosaics in place in three passes: green at red and blue sites, then red and blue at green
 * sites, then the opposite colour at red and blue sites. The last two passes interpolate
 * differences from green, so they need the first pass and the border fill to have set green at
 * every pixel they read.
 */
#include "image/demosaic/bayer_view.h"
#include "image/demosaic/demosaic.h"

#include <cstdlib>

void DemosaicPPG(BayerPhase phase, Arr2DIter &image) {
  BayerBorderInterpolate(3, phase, image);
  const BayerView v(phase, image);
  const int64_t dir[2] = {v.sx, v.sy}; // horizontal, vertical

  // Green at red and blue sites along the direction with the smaller gradient.
  v.ForRect(3, v.w - 3, 3, v.h - 3, [&](int32_t x, int32_t y) {
    const int c = v.Colour(x, y);
    if (c == 1)
      return;
    uint16_t *p = v.Pix(x, y);
    {
      int32_t diff[2], guess[2];
      for (int i = 0; i < 2; ++i) {
        const int64_t d = dir[i];
        const int32_t gm = At(p, -d)[1], gp = At(p, d)[1], own = p[c];
        const int32_t cm2 = At(p, -2 * d)[c], cp2 = At(p, 2 * d)[c];
        guess[i] = (gm + own + gp) * 2 - cm2 - cp2;
        // The gradient reaches three photosites out, which sets the border of 3.
        diff[i] = (std::abs(cm2 - own) + std::abs(cp2 - own) + std::abs(gm - gp)) * 3 +
                  (std::abs(At(p, 3 * d)[1] - gp) + std::abs(At(p, -3 * d)[1] - gm)) * 2;
      }
      const int i = diff[1] < diff[0] ? 1 : 0;
      const int32_t a = At(p, -dir[i])[1], b = At(p, dir[i])[1];
      // The guess is four times the green value. Clamping it between the two neighbours also
      // removes negative results before the cast. Equal gradients choose horizontal.
      p[1] = static_cast<uint16_t>(std::clamp(guess[i] >> 2, std::min(a, b), std::max(a, b)));
    }
  });
  // Red and blue at green sites.
  v.ForRect(1, v.w - 1, 1, v.h - 1, [&](int32_t x, int32_t y) {
    if (v.Colour(x, y) != 1)
      return;
    const int hc = v.Colour(x + 1, y);
    const int vc = 2 - hc;
    uint16_t *p = v.Pix(x, y);
    {
      const int32_t g2 = 2 * p[1];
      // With green 100 here, neighbours 60 and 70 and their greens 90 and 96: (130 + 200 - 186) >>
      // 1 = 72.
      p[hc] = static_cast<uint16_t>(Clip16(
          (At(p, -v.sx)[hc] + At(p, v.sx)[hc] + g2 - At(p, -v.sx)[1] - At(p, v.sx)[1]) >> 1));
      p[vc] = static_cast<uint16_t>(Clip16(
          (At(p, -v.sy)[vc] + At(p, v.sy)[vc] + g2 - At(p, -v.sy)[1] - At(p, v.sy)[1]) >> 1));
    }
  });
  // Blue at red sites and red at blue ones along the diagonals.
  const int64_t diag[2] = {v.sx + v.sy, -v.sx + v.sy};
  v.ForRect(1, v.w - 1, 1, v.h - 1, [&](int32_t x, int32_t y) {
    const int own = v.Colour(x, y);
    if (own == 1)
      return;
    const int c = 2 - own;
    uint16_t *p = v.Pix(x, y);
    {
      int32_t diff[2], guess[2];
      const int32_t g = p[1];
      for (int i = 0; i < 2; ++i) {
        const uint16_t *m = At(p, -diag[i]), *n = At(p, diag[i]);
        diff[i] = std::abs(m[c] - n[c]) + std::abs(m[1] - g) + std::abs(n[1] - g);
        guess[i] = m[c] + n[c] + 2 * g - m[1] - n[1];
      }
      // Each guess is twice the value, so one is halved, while a tie adds both and divides by
      // four: 200 and 208 give 102.
      if (diff[0] != diff[1])
        p[c] = static_cast<uint16_t>(Clip16(guess[diff[1] < diff[0] ? 1 : 0] >> 1));
      else
        p[c] = static_cast<uint16_t>(Clip16((guess[0] + guess[1]) >> 2));
    }
  });
}
