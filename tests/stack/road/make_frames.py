# Writes the folder of the stacking road: 12 dithered, slightly rotated star-field lights, 8 darks
# with hot pixels and dark current, 8 vignetted flats, a satellite trail and cosmic hits. Frames
# are 16-bit FITS (astropy) or little-endian uint16 mosaics for the DNG writer ("raw"). truth.json
# keeps what was injected: the master's stars, each light's transform and every outlier.
import json
import sys

import numpy as np
from astropy.io import fits

folder, kind = sys.argv[1], sys.argv[2]
W, H = int(sys.argv[3]), int(sys.argv[4])
rng = np.random.default_rng(20261214)
SIGMA = 1.7  # star profile (FWHM 4.0 px)
RED, BLUE = 1.3, 0.7  # the colour of the sky and the stars in the mosaics, against green
C = ((W - 1) / 2.0, (H - 1) / 2.0)
yy, xx = np.mgrid[0:H, 0:W].astype(np.float64)

# Well separated stars away from the borders.
stars = []
while len(stars) < 45:
    x, y = rng.uniform(24, W - 24), rng.uniform(24, H - 24)
    if all((x - a) ** 2 + (y - b) ** 2 > 14 ** 2 for a, b, _ in stars):
        stars.append((x, y, rng.uniform(1500, 12000)))

# Light k maps a master point p (relative to the centre) to R(angle) p + shift in the frame.
moves = [(0, 0, 0), (3.4, -2.25, 0.3), (-4.1, 1.6, -0.4), (1.4, 3.2, 0.5), (5.0, 0.75, -0.15),
         (-2.3, -3.6, 0.25), (2.5, 2.5, -0.5), (-4.2, 2.9, 0.05), (3.6, -1.1, 0.35),
         (-1.3, 4.4, -0.2), (4.9, 1.1, 0.45), (-3.7, -2.4, -0.3)]

def to_frame(k, x, y):
    dx, dy, deg = moves[k]
    a = np.radians(deg)
    u, v = x - C[0], y - C[1]
    return np.cos(a) * u - np.sin(a) * v + dx + C[0], np.sin(a) * u + np.cos(a) * v + dy + C[1]

def field(k):
    img = np.zeros((H, W))
    for x, y, amp in stars:
        fx, fy = to_frame(k, x, y)
        img += amp * np.exp(-((xx - fx) ** 2 + (yy - fy) ** 2) / (2 * SIGMA ** 2))
    return img

dark_level = 300 + 0.2 * xx + 0.15 * yy + rng.normal(0, 3, (H, W))
hot = [(int(rng.integers(8, W - 8)), int(rng.integers(8, H - 8)), float(rng.uniform(6000, 30000)))
       for _ in range(12)]
for x, y, v in hot:
    dark_level[y, x] += v
r2 = ((xx - C[0]) ** 2 + (yy - C[1]) ** 2) / (C[0] ** 2 + C[1] ** 2)
vignette = 1 - 0.35 * r2
# The mosaics are those of an RGGB camera (red at the top left), and the sky and the stars are
# reddish: red photosites see more of their light, blue ones less. Darks and flats are grey.
colour = np.ones((H, W))
if kind != 'fits':
    colour[0::2, 0::2] = RED
    colour[1::2, 1::2] = BLUE

def write(name, data):
    data = np.clip(np.rint(data), 0, 65535).astype(np.uint16)
    if kind == 'fits':
        fits.PrimaryHDU(data).writeto(folder + '/' + name + '.fits', overwrite=True)
    else:
        data.astype('<u2').tofile(folder + '/' + name + '.raw')

for i in range(8):
    write('dark%d' % i, dark_level + rng.normal(0, 4, (H, W)))
for i in range(8):
    write('flat%d' % i, dark_level + 20000 * vignette + rng.normal(0, 25, (H, W)))

trail = {'frame': 5, 'from': [0.0, 30.0], 'to': [float(W), H - 40.0], 'value': 5000.0}
cosmics = []
for k in range(12):
    sky = 800 + field(k)
    light = dark_level + vignette * colour * sky
    light += rng.normal(0, 1, (H, W)) * np.sqrt(36 + 0.3 * vignette * colour * sky)
    if k == trail['frame']:
        (x0, y0), (x1, y1) = trail['from'], trail['to']
        d = np.abs((y1 - y0) * xx - (x1 - x0) * yy + x1 * y0 - y1 * x0) / np.hypot(x1 - x0, y1 - y0)
        light += trail['value'] * np.clip(1.5 - d, 0, 1)
    if k in (2, 7, 9):
        for _ in range(6):
            x, y = int(rng.integers(4, W - 4)), int(rng.integers(4, H - 4))
            light[y, x] += rng.uniform(4000, 20000)
            cosmics.append([k, x, y])
    write('light%02d' % k, light)

json.dump({'W': W, 'H': H, 'sigma': SIGMA, 'colour': [RED, 1.0, BLUE] if kind != 'fits' else [1.0] * 3, 'stars': stars, 'moves': moves, 'hot': hot,
           'trail': trail, 'cosmics': cosmics}, open(folder + '/truth.json', 'w'))
