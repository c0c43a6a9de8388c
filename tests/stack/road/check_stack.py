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
channels = data[:3] if data.ndim == 3 else data[None]
if data.ndim == 3:
    data = data[:3].mean(axis=0)
if data.shape != (H, W):
    print('size', data.shape, 'instead of', (H, W))
    sys.exit(1)
# Options: "offset=N" (the pedestal the program adds to signed sums), "flipped" (rows stored the
# other way round), "demosaiced" (mosaics decoded by bilinear interpolation), "drizzled" (mosaics
# drizzled, every photosite into its own colour).
options = sys.argv[4:]
if 'flipped' in options:
    channels = channels[:, ::-1]
    data = data[::-1]
for o in options:
    if o.startswith('offset='):
        data = data - float(o[7:])
        channels = channels - float(o[7:])

def demosaic_widening():
    # The FWHM a bilinear demosaic gives a star of the injected profile, over the injected one:
    # red and blue are read on every second photosite and interpolated linearly.
    n = 31
    gy, gx = np.mgrid[0:n, 0:n].astype(np.float64)
    ratios = []
    for fx, fy in ((0, 0), (0.25, 0.5), (0.5, 0.25), (0.75, 0.75)):
        x0, y0 = n // 2 + fx, n // 2 + fy
        m = np.pad(np.exp(-((gx - x0) ** 2 + (gy - y0) ** 2) / (2 * SIGMA ** 2)), 1, mode='reflect')
        c, l, r, u, d = m[1:-1, 1:-1], m[1:-1, :-2], m[1:-1, 2:], m[:-2, 1:-1], m[2:, 1:-1]
        diag = (m[:-2, :-2] + m[:-2, 2:] + m[2:, :-2] + m[2:, 2:]) / 4
        green = (gx + gy) % 2 == 0
        red_row = gy % 2 == 0
        h, v = (l + r) / 2, (u + d) / 2
        red = np.where(green, np.where(red_row, h, v), np.where(red_row, c, diag))
        blue = np.where(green, np.where(red_row, v, h), np.where(red_row, diag, c))
        image = (red + np.where(green, c, (h + v) / 2) + blue) / 3
        fit = fitting.LevMarLSQFitter()(models.Gaussian2D(image.max(), x0, y0, SIGMA, SIGMA), gx, gy, image)
        ratios.append(np.sqrt(abs(fit.x_stddev.value * fit.y_stddev.value)) / SIGMA)
    return float(np.mean(ratios))

widening = demosaic_widening() if 'demosaiced' in options else 1.0
# A drizzled colour channel takes, per pixel, each frame's nearest photosite of its colour: of 12
# frames red and blue rest on about three frames' weight, green on six. Star centres scatter more
# (0.1 px), and one clipping pass at 3 sigma cannot reject a lone value whose weight is more than
# a tenth of its channel's: single-frame outliers (trail, cosmic hits) are only counted there.
drizzled = 'drizzled' in options
position_tolerance = 0.1 if drizzled else 0.05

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
    if pos > position_tolerance:
        failures.append('star at (%.2f, %.2f) measured %.3f px away' % (x, y, pos))
    fwhms.append(np.sqrt(abs(m.x_stddev_0.value * m.y_stddev_0.value)) / SIGMA)
fwhms = np.array(fwhms) / widening
print('stars: %d found of %d, worst position %.4f px, FWHM ratio %.4f .. %.4f (median %.4f)%s'
      % (len(fwhms), len(truth['stars']), worst_pos, fwhms.min(), fwhms.max(), np.median(fwhms),
         ' after the demosaic\'s %.4f' % widening if widening != 1.0 else ''))
if len(fwhms) and (fwhms.max() > 1.05 or fwhms.min() < 0.95):
    failures.append('FWHM ratio outside 5 %')

# Colour: the stars' light in each channel against green, as the mosaics' photosites saw it.
colour = truth.get('colour', [1.0, 1.0, 1.0])
if len(channels) == 3:
    flux = np.zeros(3)
    for x, y, amp in truth['stars']:
        x0, y0 = int(round(x)), int(round(y))
        for c in range(3):
            cut = channels[c, y0 - 7:y0 + 8, x0 - 7:x0 + 8]
            flux[c] += cut[4:11, 4:11].sum() - 49 * np.median(cut)
    ratios = flux / flux[1]
    print('colour: red %.4f, blue %.4f against green (injected %.2f, %.2f)'
          % (ratios[0], ratios[2], colour[0], colour[2]))
    for c in (0, 2):
        if abs(ratios[c] - colour[c]) > 0.05:
            failures.append('channel %d has %.3f of green instead of %.2f' % (c, ratios[c], colour[c]))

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
single = len(spots)  # the spots before this one are outliers of a single frame
spots += [master_of(k, x, y) for k in range(12) for x, y, _ in truth['hot']]
near_star = lambda x, y: min(np.hypot(sx - x, sy - y) for sx, sy, _ in truth['stars']) < 9
near_single = lambda x, y: min(np.hypot(sx - x, sy - y) for sx, sy in spots[:single]) < 4
left = counted = 0
for i, (x, y) in enumerate(spots):
    xi, yi = int(round(x)), int(round(y))
    if xi < 12 or yi < 12 or xi >= W - 12 or yi >= H - 12 or near_star(x, y):
        continue
    win = data[yi - 6:yi + 7, xi - 6:xi + 7]
    med = np.median(win)
    spread = 1.4826 * np.median(np.abs(win - med))
    peak = np.abs(data[yi - 1:yi + 2, xi - 1:xi + 2] - med).max()
    if peak > 6 * spread + 3:
        left += 1
        if drizzled and (i < single or near_single(x, y)):
            counted += 1
        elif left - counted <= 5:
            failures.append('outlier left at (%d, %d): %.1f against %.1f' % (xi, yi, peak, spread))
print('outliers: %d spots checked, %d left%s' % (len(spots), left,
      ' (%d of them of a single frame, only counted)' % counted if drizzled else ''))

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
