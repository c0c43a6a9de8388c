# Writes one-shot-colour FITS frames as capture programs write them: a small star field with a
# red, a white and a blue star on a coloured sky, sampled through a Bayer filter whose pattern
# (BAYERPAT or one of its aliases) names the first pixels of the rows in the order the file
# declares (ROWORDER or IMG_FLIP), moved by the offset keys. Each argument after the folder is
# one file: name:pattern:order:height:xoff:yoff:keys, order "bu" or "td", keys "std" (BAYERPAT,
# BAYOFFX/Y) or "alt" (COLORTYP, XBAYROFF/YBAYROFF, IMG_FLIP).
import sys

import numpy as np
from astropy.io import fits

W = 40
SKY = {'R': 1300.0, 'G': 1000.0, 'B': 800.0}
# x, y in stored pixels (row 0 = the first row of the file), amplitude, colour against green.
STARS = [(10.3, 10.6, 9000.0, (2.0, 0.35)), (28.7, 12.2, 9000.0, (1.0, 1.0)),
         (19.4, 25.8, 6000.0, (0.4, 1.8))]
SIGMA = 1.4


def plane(name, h):
    yy, xx = np.mgrid[0:h, 0:W].astype(np.float64)
    img = np.full((h, W), SKY[name])
    for x, y, amp, (r, b) in STARS:
        f = {'R': r, 'G': 1.0, 'B': b}[name]
        img += f * amp * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / (2 * SIGMA ** 2))
    return img


def mosaic(pattern, h, xo, yo):
    planes = {c: plane(c, h) for c in 'RGB'}
    out = np.zeros((h, W))
    for y in range(h):
        for x in range(W):
            c = pattern[2 * ((y + yo) % 2) + (x + xo) % 2]
            out[y, x] = planes[c][y, x]
    return out


folder = sys.argv[1]
for spec in sys.argv[2:]:
    name, pattern, order, h, xo, yo, keys = spec.split(':')
    h, xo, yo = int(h), int(xo), int(yo)
    data = np.clip(np.rint(mosaic(pattern, h, xo, yo)), 0, 65535).astype(np.uint16)
    hdu = fits.PrimaryHDU(data)
    hd = hdu.header
    if keys == 'std':
        hd['BAYERPAT'] = pattern
        if order == 'td':
            hd['ROWORDER'] = 'TOP-DOWN'
        elif order == 'bu':
            hd['ROWORDER'] = 'BOTTOM-UP'
        if xo:
            hd['BAYOFFX'] = xo
        if yo:
            hd['BAYOFFY'] = yo
    else:
        hd['COLORTYP'] = pattern
        hd['IMG_FLIP'] = 1 if order == 'td' else 0
        if xo:
            hd['XBAYROFF'] = xo
        if yo:
            hd['YBAYROFF'] = yo
    hdu.writeto(folder + '/' + name, overwrite=True)
