# Checks a stacked FITS image against what make_frames.py injected, independently of the program:
# photutils finds the master's stars (position within 0.05 px, FWHM within 5 %), no trail, cosmic
# or hot pixel is left, and with "model" the lights calibrated by numpy, resampled by scipy at the
# injected transforms and clipped by astropy (upper side, one iteration) agree per pixel within
# three standard errors (and one count for the program's truncations). Prints what it found;
# exit status 1 when a check fails.
import json
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.modeling import fitting, models
from astropy.stats import sigma_clip
from photutils.detection import DAOStarFinder
from scipy.ndimage import map_coordinates

warnings.simplefilter('ignore')
folder, result, what = sys.argv[1], sys.argv[2], sys.argv[3]
truth = json.load(open(folder + '/truth.json'))
W, H, SIGMA = truth['W'], truth['H'], truth['sigma']
C = ((W - 1) / 2.0, (H - 1) / 2.0)
failures = []

read = lambda n: fits.getdata(folder + '/' + n + '.fits').astype(np.float64)

def calibrated_lights():
    dark = np.rint(np.mean([read('dark%d' % i) for i in range(8)], axis=0))
    flat = np.rint(np.mean([read('flat%d' % i) for i in range(8)], axis=0) - dark)
    factor = np.float32(flat[flat > 0].min()) / flat.astype(np.float32)
    for k in range(12):
        yield np.clip(np.trunc((read('light%02d' % k) - dark).astype(np.float32) * factor), 0, 65535)

if what == 'converted':
    # "result" is the folder the conversion wrote: every light calibrated alone, within a count.
    for k, cal in enumerate(calibrated_lights()):
        out = fits.getdata('%s/light%02d.fits' % (result, k)).astype(np.float64)
        if out.ndim == 3:
            out = out[0]
        worst = np.abs(out - cal).max() if out.shape == cal.shape else np.inf
        print('light%02d: worst difference %.1f' % (k, worst))
        if worst > 1:
            failures.append('light%02d converted differs from numpy by %.1f' % (k, worst))
    for f in failures:
        print('FAIL', f)
    sys.exit(1 if failures else 0)

data = fits.getdata(result).astype(np.float64)
if data.ndim == 3:
    data = data[:3].mean(axis=0)
if data.shape != (H, W):
    print('size', data.shape, 'instead of', (H, W))
    sys.exit(1)
# Options: "offset=N" (the pedestal the program adds to signed sums), "flipped" (rows stored the
# other way round).
options = sys.argv[4:]
if 'flipped' in options:
    data = data[::-1]
for o in options:
    if o.startswith('offset='):
        data = data - float(o[7:])

# Stars: found by photutils, then measured by a Gaussian fit on a cut-out.
bkg = np.median(data)
found = DAOStarFinder(fwhm=2.3548 * SIGMA, threshold=20 * np.std(data[data < np.percentile(data, 50)]) + 1)(data - bkg)
fx, fy = np.array(found['xcentroid']), np.array(found['ycentroid'])
fitter = fitting.LevMarLSQFitter()
worst_pos, fwhms = 0.0, []
for x, y, amp in truth['stars']:
    d = np.hypot(fx - x, fy - y) if len(fx) else np.array([99.0])
    if d.min() > 1.5:
        failures.append('star at (%.2f, %.2f) not found' % (x, y))
        continue
    x0, y0 = int(round(x)), int(round(y))
    cut = data[y0 - 7:y0 + 8, x0 - 7:x0 + 8]
    cy, cx = np.mgrid[y0 - 7:y0 + 8, x0 - 7:x0 + 8]
    g = models.Gaussian2D(cut.max() - np.median(cut), x, y, SIGMA, SIGMA) + models.Const2D(np.median(cut))
    m = fitter(g, cx, cy, cut)
    pos = np.hypot(m.x_mean_0.value - x, m.y_mean_0.value - y)
    worst_pos = max(worst_pos, pos)
    if pos > 0.05:
        failures.append('star at (%.2f, %.2f) measured %.3f px away' % (x, y, pos))
    fwhms.append(np.sqrt(abs(m.x_stddev_0.value * m.y_stddev_0.value)) / SIGMA)
fwhms = np.array(fwhms)
print('stars: %d found of %d, worst position %.4f px, FWHM ratio %.4f .. %.4f (median %.4f)'
      % (len(fwhms), len(truth['stars']), worst_pos, fwhms.min(), fwhms.max(), np.median(fwhms)))
if len(fwhms) and (fwhms.max() > 1.05 or fwhms.min() < 0.95):
    failures.append('FWHM ratio outside 5 %')

def master_of(k, x, y):
    # The master point that light k shows at frame point (x, y).
    dx, dy, deg = truth['moves'][k]
    a = np.radians(deg)
    u, v = x - dx - C[0], y - dy - C[1]
    return np.cos(a) * u + np.sin(a) * v + C[0], -np.sin(a) * u + np.cos(a) * v + C[1]

# Outliers in master coordinates: trail, cosmic hits, hot pixels of every light.
spots = []
tr = truth['trail']
(x0, y0), (x1, y1) = tr['from'], tr['to']
for t in np.linspace(0, 1, 400):
    spots.append(master_of(tr['frame'], x0 + t * (x1 - x0), y0 + t * (y1 - y0)))
spots += [master_of(k, x, y) for k, x, y in truth['cosmics']]
spots += [master_of(k, x, y) for k in range(12) for x, y, _ in truth['hot']]
near_star = lambda x, y: min(np.hypot(sx - x, sy - y) for sx, sy, _ in truth['stars']) < 9
left = 0
for x, y in spots:
    xi, yi = int(round(x)), int(round(y))
    if xi < 12 or yi < 12 or xi >= W - 12 or yi >= H - 12 or near_star(x, y):
        continue
    win = data[yi - 6:yi + 7, xi - 6:xi + 7]
    med = np.median(win)
    spread = 1.4826 * np.median(np.abs(win - med))
    peak = np.abs(data[yi - 1:yi + 2, xi - 1:xi + 2] - med).max()
    if peak > 6 * spread + 3:
        left += 1
        if left <= 5:
            failures.append('outlier left at (%d, %d): %.1f against %.1f' % (xi, yi, peak, spread))
print('outliers: %d spots checked, %d left' % (len(spots), left))

if what == 'model':
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float64)
    frames = []
    for k, cal in enumerate(calibrated_lights()):
        dx, dy, deg = truth['moves'][k]
        a = np.radians(deg)
        u, v = xx - C[0], yy - C[1]
        fxs = np.cos(a) * u - np.sin(a) * v + dx + C[0]
        fys = np.sin(a) * u + np.cos(a) * v + dy + C[1]
        frames.append(map_coordinates(cal.astype(np.float64), [fys, fxs], order=1, mode='constant', cval=np.nan))
    frames = np.array(frames)
    covered = ~np.isnan(frames).any(axis=0)
    covered[:3, :] = covered[-3:, :] = False
    covered[:, :3] = covered[:, -3:] = False
    clipped = sigma_clip(frames, sigma_lower=np.inf, sigma_upper=3, maxiters=1, cenfunc='mean',
                         stdfunc='std', axis=0)
    mean = clipped.mean(axis=0).filled(np.nan)
    n = clipped.count(axis=0)
    se = clipped.std(axis=0).filled(0) / np.sqrt(np.maximum(n - 1, 1))
    diff = np.abs(data - mean)
    bad = covered & (diff > 3 * se + 1)
    offset = np.median((data - mean)[covered])
    slope, intercept = np.polyfit(mean[covered], data[covered], 1)
    print('model: ours = %.5f x model %+.2f' % (slope, intercept))
    print('model: %d pixels compared, %d beyond 3 standard errors, median difference %.3f, worst %.1f'
          % (covered.sum(), bad.sum(), offset, np.nanmax(np.where(covered, diff, 0))))
    for yb, xb in list(zip(*np.nonzero(bad)))[:5]:
        print('  (%d, %d): %.1f against %.1f, standard error %.2f' % (xb, yb, data[yb, xb], mean[yb, xb], se[yb, xb]))
    if bad.sum():
        failures.append('%d pixels differ from the model by more than 3 standard errors' % bad.sum())

for f in failures:
    print('FAIL', f)
sys.exit(1 if failures else 0)
