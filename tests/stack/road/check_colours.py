# Checks the colours of a stacked colour FITS against make_colour_frames.py: the image has three
# layers, the sky keeps its R/G and B/G, and the red, white and blue stars keep theirs (median of
# each kind, aperture sums above the sky). Exit status 1 with the numbers when one is off by more
# than the tolerance (1 % for the sky; for the stars the third argument, 2 % unless given). With a
# fourth argument, the row order the file must declare ("TOP-DOWN", or "none" for no ROWORDER key):
# the stored rows must then run as the frames' did, so that a reader that follows the key shows
# the sum the way it shows the frames.
import json
import sys

import numpy as np
from astropy.io import fits

folder, result = sys.argv[1], sys.argv[2]
star_tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else 0.02
row_order = sys.argv[4] if len(sys.argv) > 4 else None
truth = json.load(open(folder + '/truth.json'))
data, header = fits.getdata(result, header=True)
data = data.astype(np.float64)
if data.ndim != 3 or data.shape[0] < 3:
    print('not a colour image: shape', data.shape)
    sys.exit(1)
H, W = data.shape[1:]
sky = [np.median(data[c]) for c in range(3)]
yy, xx = np.mgrid[0:H, 0:W]


def fluxes(flipped):
    out = []
    for x, y, amp, col in truth['stars']:
        if flipped:
            y = H - 1 - y
        m = (xx - x) ** 2 + (yy - y) ** 2 <= 36
        out.append(([float((data[c][m] - sky[c]).sum()) for c in range(3)], col))
    return out


# The saved rows may run either way ("FITSFlip"): the stars are where the green light is.
a, b = fluxes(False), fluxes(True)
as_stored = sum(f[1] for f, _ in a) >= sum(f[1] for f, _ in b)
stars = a if as_stored else b
bad = []
if row_order is not None:
    declared = str(header.get('ROWORDER', 'none')).strip()
    print('ROWORDER %s, rows %s' % (declared, 'as the frames' if as_stored else 'reversed'))
    if declared != row_order or not as_stored:
        bad.append('row order')
sky_truth = truth['sky']
for name, got, want in (('sky R/G', sky[0] / sky[1], sky_truth[0] / sky_truth[1]),
                        ('sky B/G', sky[2] / sky[1], sky_truth[2] / sky_truth[1])):
    print('%s %.4f (truth %.4f)' % (name, got, want))
    if abs(got / want - 1) > 0.01:
        bad.append(name)
for col, (rg, bg) in enumerate(truth['colours']):
    r = np.median([f[0] / f[1] for f, c in stars if c == col])
    b = np.median([f[2] / f[1] for f, c in stars if c == col])
    print('stars of colour %d: R/G %.4f (truth %.4f), B/G %.4f (truth %.4f)' % (col, r, rg, b, bg))
    if abs(r / rg - 1) > star_tolerance or abs(b / bg - 1) > star_tolerance:
        bad.append('colour %d' % col)
if bad:
    print('off:', ', '.join(bad))
    sys.exit(1)
print('colours right')
