# Writes the frames of the float dark and list roads: lights twice, in floating point (folder
# f/) and as the same values in 16-bit words (folder i/), and float masters and dark frames as
# astropy writes them. The case says what is made:
#   darks  lights in ADU (sky 500) with a dark current of 0.3 ADU; bias-subtracted float masters
#          in ADU: mdark (mean 0.3, noise 0.3, -1..1.8), mclip (the same clipped at 0.95), mhot
#          (0.5 % hot pixels at 50..3000), 20 dark frames dk* of read noise 0.3; a float master
#          bias mbias (0.2 +- 0.4); and 0..1 masters as other programs write them: munit (a
#          dark of 20 ADU / 65535); the word folder holds each master's words (cut towards 0)
#   faint  bias- and dark-subtracted short exposures in ADU (sky 0.6 or 1.06, stars to 2000):
#          values of 2 or more are 0.6 % of some frames and 3 % of others
#   unit   0..1 lights with the vignetting divided out: stars to 0.9 and a galaxy of peak 3
#          whose part at 2 or more changes with the seeing: 0.6 .. 1.4 % of their values
import os
import sys

import numpy as np
from astropy.io import fits

folder, case = sys.argv[1], sys.argv[2]
W, H = (600, 400) if case == 'darks' else (1000, 700)
N = 15
rng = np.random.default_rng(20261218)

stars = []
while len(stars) < 36:
    x, y = rng.uniform(20, W - 20), rng.uniform(20, H - 20)
    if all((x - a) ** 2 + (y - b) ** 2 > 30 ** 2 for a, b, _ in stars):
        stars.append((x, y, rng.uniform(0.025, 1.0)))
shifts = [(0.0, 0.0)] + [tuple(rng.uniform(-5, 5, 2)) for _ in range(N - 1)]

for sub in ('f', 'i'):
    os.makedirs(os.path.join(folder, sub), exist_ok=True)


def field(k, sigma):
    """The stars of light k (peak 1 for the brightest), drawn in boxes around them."""
    dx, dy = shifts[k]
    img = np.zeros((H, W))
    for x, y, a in stars:
        x0, y0 = int(x + dx) - 15, int(y + dy) - 15
        yy, xx = np.mgrid[y0:y0 + 31, x0:x0 + 31].astype(np.float64)
        img[y0:y0 + 31, x0:x0 + 31] += a * np.exp(-((xx - x - dx) ** 2 + (yy - y - dy) ** 2) /
                                                  (2 * sigma ** 2))
    return img


def words(v, scale):
    return np.clip(np.trunc(v * scale), 0, 65535).astype(np.uint16)


def put(name, floats, scale):
    """The frame as float32 into f/ and as words of value * scale into i/."""
    fits.PrimaryHDU(floats.astype(np.float32)).writeto(os.path.join(folder, 'f', name),
                                                       overwrite=True)
    fits.PrimaryHDU(words(floats, scale)).writeto(os.path.join(folder, 'i', name), overwrite=True)


def put_float(name, floats, word_scale=1.0):
    """A master as float32 into both folders, and its words beside it in i/ as w<name>."""
    for sub in ('f', 'i'):
        fits.PrimaryHDU(floats.astype(np.float32)).writeto(os.path.join(folder, sub, name),
                                                           overwrite=True)
    fits.PrimaryHDU(words(floats, word_scale)).writeto(os.path.join(folder, 'i', 'w' + name),
                                                       overwrite=True)


if case == 'darks':
    dark = 0.3
    for k in range(N):
        light = 500 + 20 + dark + 6000 * field(k, 1.7)
        put('light%02d.fits' % k, np.rint(light + rng.normal(0, 1, (H, W)) * np.sqrt(25 + light)), 1)
    mdark = np.clip(dark + rng.normal(0, 0.3, (H, W)), -1.0, 1.8)
    put_float('mdark.fits', mdark)
    put_float('mclip.fits', np.minimum(mdark, 0.95))
    hot = mdark.copy()
    n = H * W // 200
    hot[rng.integers(0, H, n), rng.integers(0, W, n)] = rng.uniform(50, 3000, n)
    put_float('mhot.fits', hot)
    for i in range(20):
        put_float('dk%02d.fits' % i, dark + rng.normal(0, 0.3, (H, W)))
    put_float('mbias.fits', 0.2 + rng.normal(0, 0.4, (H, W)))
    put_float('munit.fits', (20 + dark + rng.normal(0, 0.3, (H, W))) / 65535.0, 65535.0)
elif case == 'faint':
    for k in range(N):
        sky = 1.06 if k % 2 else 0.6
        light = sky + 2000 * field(k, 1.5)
        put('light%02d.fits' % k, light + rng.normal(0, 0.5, (H, W)), 1)
elif case == 'unit':
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float64)
    for k in range(N):
        # A galaxy off the centre, of peak 3 after the flat, whose part at 2 or more changes
        # with the seeing: 0.6 .. 1.4 % of a frame.
        share = (0.6 + 0.8 * k / (N - 1) if k % 2 else 1.4 - 0.8 * k / (N - 1)) / 100
        g = np.sqrt(share * W * H / (2 * np.pi * np.log(1.5)))
        dx, dy = shifts[k]
        galaxy = 3.0 * np.exp(-((xx - 0.8 * W - dx) ** 2 + (yy - 0.75 * H - dy) ** 2) / (2 * g ** 2))
        light = 0.08 + galaxy + 0.8 * field(k, 1.6) + rng.normal(0, 0.002, (H, W))
        put('light%02d.fits' % k, light, 65534)
else:
    sys.exit('unknown case ' + case)
