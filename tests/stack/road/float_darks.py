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
#          whose part at 2 or more changes with the seeing: 0.64 .. 1.40 % of their values
#   bias   16-bit lights in ADU (sky 500 over a bias of 20, dark current 0.3), the master dark
#          wdark20 in words (20.3 ADU), and the float master bias mbias (0.2 +- 0.4) with its
#          words wmbias
# After the case, optionally the frames' width, height and number of lights (1000 x 700 and 15,
# 600 x 400 for darks); a star every 10 000 pixels or so, enough to align frames of any size.
import os
import sys

import numpy as np
from astropy.io import fits

import star_field

folder, case = sys.argv[1], sys.argv[2]
W, H = (600, 400) if case == 'darks' else (1000, 700)
N = 15
if len(sys.argv) > 5:
    W, H, N = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
rng = np.random.default_rng(20261218)

stars = star_field.place(rng, [], 36, W, H, 20, 30, 0.025, 1.0)
shifts = [(0.0, 0.0)] + [tuple(rng.uniform(-5, 5, 2)) for _ in range(N - 1)]
if case in ('unit', 'bias'):
    # Stars enough to align frames of any size, from a generator of their own: the other cases'
    # frames stay as they were. A star is found where it rises 7 standard deviations of the frame
    # over its median: the 0..1 lights' galaxy, white in 1 % of their pixels, sets that near white,
    # so their stars peak at 1.1 .. 1.8, white in their cores as in the words.
    more = np.random.default_rng(20261219)
    if case == 'unit':
        stars = star_field.place(more, [], W * H // 4700, W, H, 20, 45, 1.3, 2.2)
    else:
        star_field.place(more, stars, W * H // 10000, W, H, 20, 30, 0.025, 1.0)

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
elif case == 'bias':
    dark = 0.3
    for k in range(N):
        light = 500 + 20 + dark + 6000 * field(k, 1.7)
        light = np.rint(light + rng.normal(0, 1, (H, W)) * np.sqrt(25 + light))
        fits.PrimaryHDU(words(light, 1)).writeto(os.path.join(folder, 'i', 'light%02d.fits' % k),
                                                 overwrite=True)
    fits.PrimaryHDU(words(20 + dark + rng.normal(0, 0.3, (H, W)), 1)).writeto(
        os.path.join(folder, 'i', 'wdark20.fits'), overwrite=True)
    put_float('mbias.fits', 0.2 + rng.normal(0, 0.4, (H, W)))
elif case == 'unit':
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float64)
    for k in range(N):
        # A galaxy off the centre, of peak 3 after the flat and a steep edge, whose part at 2 or
        # more changes with the seeing: 0.64 .. 1.40 % of a frame.
        share = (0.64 + 0.76 * k / (N - 1) if k % 2 else 1.40 - 0.76 * k / (N - 1)) / 100
        # Over the sky of 0.08 it reaches 2 where it is 1.92: a disc of r = R ln(3/1.92)^(1/16).
        R = np.sqrt(share * W * H / np.pi) / np.log(3 / 1.92) ** (1 / 16)
        dx, dy = shifts[k]
        r = np.sqrt((xx - 0.8 * W - dx) ** 2 + (yy - 0.75 * H - dy) ** 2)
        galaxy = 3.0 * np.exp(-(r / R) ** 16)
        light = 0.08 + galaxy + 0.8 * field(k, 1.6) + rng.normal(0, 0.002, (H, W))
        put('light%02d.fits' % k, light, 65534)
else:
    sys.exit('unknown case ' + case)
