# Writes a colour list as a one-shot-colour camera's capture program does: 16-bit FITS mosaics
# whose pattern is RGGB from the first row written, BAYERPAT naming it (or the name given as the
# fifth argument), ROWORDER = 'TOP-DOWN' unless the fourth argument is "bu". The third argument is
# the height (240 unless given). A star field with red, white and blue stars on a reddish sky,
# dithered by sub-pixel shifts and small rotations, and hot photosites that sit still on the
# sensor. truth.json keeps the stars of the first frame (x, y in stored pixels) with their
# colours, the sky and the hot photosites; stars.txt the same stars as lines "x y colour" (0 red,
# 1 white, 2 blue).
import json
import sys

import numpy as np
from astropy.io import fits

folder, n = sys.argv[1], int(sys.argv[2])
W, H = 320, int(sys.argv[3]) if len(sys.argv) > 3 else 240
top_down = len(sys.argv) <= 4 or sys.argv[4] != 'bu'
named = sys.argv[5] if len(sys.argv) > 5 else 'RGGB'
rng = np.random.default_rng(20261215)
SIGMA = 1.6
SKY = (1300.0, 1000.0, 800.0)
COLOURS = [(2.0, 0.35), (1.0, 1.0), (0.4, 1.8)]
C = ((W - 1) / 2.0, (H - 1) / 2.0)
yy, xx = np.mgrid[0:H, 0:W].astype(np.float64)

stars = []
while len(stars) < 45:
    x, y = rng.uniform(24, W - 24), rng.uniform(24, H - 24)
    if all((x - a) ** 2 + (y - b) ** 2 > 14 ** 2 for a, b, _, _ in stars):
        stars.append((x, y, float(rng.uniform(4000, 14000)), len(stars) % 3))
moves = [(0, 0, 0), (2.4, -1.25, 0.2), (-3.1, 1.6, -0.3), (1.4, 2.2, 0.25), (3.0, 0.75, -0.15),
         (-2.3, -2.6, 0.1), (1.5, 2.5, -0.25), (-3.2, 1.9, 0.05)]
hot = [(int(rng.integers(4, W - 4)), int(rng.integers(4, H - 4))) for _ in range(40)]


def to_frame(k, x, y):
    dx, dy, deg = moves[k % len(moves)]
    a = np.radians(deg)
    u, v = x - C[0], y - C[1]
    return np.cos(a) * u - np.sin(a) * v + dx + C[0], np.sin(a) * u + np.cos(a) * v + dy + C[1]


for k in range(n):
    planes = []
    for ch in range(3):
        img = np.full((H, W), SKY[ch])
        for x, y, amp, col in stars:
            f = (COLOURS[col][0], 1.0, COLOURS[col][1])[ch]
            fx, fy = to_frame(k, x, y)
            img += f * amp * np.exp(-((xx - fx) ** 2 + (yy - fy) ** 2) / (2 * SIGMA ** 2))
        planes.append(img)
    mosaic = planes[1].copy()
    mosaic[0::2, 0::2] = planes[0][0::2, 0::2]
    mosaic[1::2, 1::2] = planes[2][1::2, 1::2]
    mosaic += rng.normal(0, 1, (H, W)) * np.sqrt(25 + 0.5 * mosaic)
    for x, y in hot:
        mosaic[y, x] += 20000
    hdu = fits.PrimaryHDU(np.clip(np.rint(mosaic), 0, 65535).astype(np.uint16))
    if top_down:
        hdu.header['ROWORDER'] = 'TOP-DOWN'
    hdu.header['BAYERPAT'] = named
    hdu.writeto('%s/osc%02d.fits' % (folder, k), overwrite=True)

json.dump({'W': W, 'H': H, 'sky': SKY, 'colours': COLOURS, 'stars': stars, 'hot': hot},
          open(folder + '/truth.json', 'w'))
with open(folder + '/stars.txt', 'w') as f:
    for x, y, amp, col in stars:
        f.write('%.3f %.3f %d\n' % (x, y, col))
