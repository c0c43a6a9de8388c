/*
 * Holds the bilinear kernel, the edge fill that the kernels share and the choice of kernel by
 * mode. Both interpolations read only own-colour words and write only the other two channels, so
 * they can work in place and in any pixel order.
 */
#include "image/demosaic/bayer_view.h"
#include "image/demosaic/demosaic.h"

void BayerBorderInterpolate(int32_t border, BayerPhase phase, Arr2DIter &image) {
  const BayerView v(phase, image);
  for (int32_t y = 0; y < v.h; ++y) {
    for (int32_t x = 0; x < v.w; ++x) {
      // On middle rows this jumps from the left border to the right one: with width 100 and border
      // 5, x goes from 4 to 95. The max keeps x from moving backwards in a narrow image, where the
      // loop would otherwise never end.
      if (x == border && y >= border && y < v.h - border)
        x = std::max(x, v.w - border);
      if (x >= v.w)
        break;
      uint32_t sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
      for (int32_t yy = y - 1; yy <= y + 1; ++yy)
        for (int32_t xx = x - 1; xx <= x + 1; ++xx)
          if (yy >= 0 && yy < v.h && xx >= 0 && xx < v.w) {
            const int c = v.Colour(xx, yy);
            sum[c] += v.Pix(xx, yy)[c];
            ++count[c];
          }
      const int own = v.Colour(x, y);
      uint16_t *p = v.Pix(x, y);
      // A colour absent from the clipped neighbourhood, as in an image one pixel wide, keeps its
      // old word instead of dividing by zero.
      for (int c = 0; c < 3; ++c)
        if (c != own && count[c])
          p[c] = static_cast<uint16_t>(sum[c] / count[c]);
    }
  }
}

void DemosaicLinear(BayerPhase phase, Arr2DIter &image) {
  BayerBorderInterpolate(1, phase, image);
  const BayerView v(phase, image);
  const int64_t l = -v.sx, r = v.sx, u = -v.sy, d = v.sy;
  v.ForRect(1, v.w - 1, 1, v.h - 1, [&](int32_t x, int32_t y) {
    const int own = v.Colour(x, y);
    uint16_t *p = v.Pix(x, y);
    if (own == 1) {
      // Green: each other colour from its two neighbours.
      const int hc = v.Colour(x + 1, y);
      const int vc = 2 - hc;
      p[hc] = static_cast<uint16_t>((At(p, l)[hc] + At(p, r)[hc]) >> 1);
      p[vc] = static_cast<uint16_t>((At(p, u)[vc] + At(p, d)[vc]) >> 1);
    } else {
      const int oc = 2 - own;
      p[1] = static_cast<uint16_t>((At(p, l)[1] + At(p, r)[1] + At(p, u)[1] + At(p, d)[1]) >> 2);
      p[oc] = static_cast<uint16_t>(
          (At(p, l + u)[oc] + At(p, r + u)[oc] + At(p, l + d)[oc] + At(p, r + d)[oc]) >> 2);
    }
  });
}

void DemosaicByMode(int32_t mode, BayerPhase phase, Arr2DIter &image) {
  switch (mode) {
  case 0:
    DemosaicLinear(phase, image);
    break;
  case 1:
    DemosaicVNG(phase, image);
    break;
  case 2:
    DemosaicPPG(phase, image);
    break;
  default:
    DemosaicAHD(phase, image);
    break;
  }
}
