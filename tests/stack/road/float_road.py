# Writes the frames of the float roads twice: in floating point as other programs write them
# (folder f/) and as the same values in 16-bit words (folder i/): data of 0..1 at 1.0 = 65534,
# flats of 0..1 at half that, data in ADU cut towards zero and clipped to 0..65535.
# 15 dithered star-field lights of 200 x 150 under a vignetting and 8 flats of it; the case says
# what is stored in floating point:
#   unit     lights of 0..1 whose largest value (a hot pixel each) runs from 1.02 to 1.40, flats of 0..1
#   spike    as unit, one light with a pixel at 7.5 besides
#   dark     lights in ADU (words), float darks of 1.5..6.5 ADU (master mdark, frames dark0..7)
#            and a master of -3..5 ADU (mdarkneg); the lights hold the first dark
#   hotflat  lights in ADU (words), flats of 0..1 with five pixels at 8.1
#   mean     flats normalised to their mean: grey float TIFF (f/flat*.tif; lights light*), and
#            three-layer float FITS (cflat*, colour lights clight*)
#   flats    lights (grey light*, colour clight*) in ADU over a bias of 100, darks dark0..7 of it,
#            and sets of float flats, each in i/ as words of one scale a set: <set>0..7 and the
#            master m<set> (their mean). Sets: mean, median, max, darkest (normalised so, the
#            darkest corner 1: 0.97..2.6), twilight (by the median, 2 % saturated at 3), deep (centre above
#            twice the mean), adu (20000 ADU); meanrice, meanhc (fpack's RICE and HCOMPRESS copies
#            of mean), meantif (Pillow's float TIFF), cmean (three layers)
#   bayer    16-bit RGGB mosaics (BAYERPAT) of colour lights light* in ADU over a bias of 100,
#            darks dark0..7 of it, and float mosaic flats normalised to their mean, vignetted
#            per colour: bflat* as astropy writes them and bflatrice*, fpack's RICE copies
import os
import sys

import numpy as np
from astropy.io import fits

import star_field

folder, case = sys.argv[1], sys.argv[2]
W, H, N, NFLAT, ADU = 200, 150, 15, 8, 30000
rng = np.random.default_rng(20261218)
yy, xx = np.mgrid[0:H, 0:W].astype(np.float64)
C = ((W - 1) / 2.0, (H - 1) / 2.0)
r2 = ((xx - C[0]) ** 2 + (yy - C[1]) ** 2) / (C[0] ** 2 + C[1] ** 2)
VIGNETTE = [1 - a * r2 for a in (0.25, 0.31, 0.37)]  # red, green, blue; grey frames take green

stars = star_field.place(rng, [], 36, W, H, 14, 12, 0.1, 0.7)
shifts = [(0.0, 0.0)] + [tuple(rng.uniform(-5, 5, 2)) for _ in range(N - 1)]


def scene(k):
    """Sky and stars of light k in units of 0..1, before the vignetting."""
    dx, dy = shifts[k]
    img = np.full((H, W), 0.08)
    for x, y, a in stars:
        img += a * np.exp(-((xx - x - dx) ** 2 + (yy - y - dy) ** 2) / (2 * 1.7 ** 2))
    return img


for sub in ('f', 'i'):
    os.makedirs(os.path.join(folder, sub), exist_ok=True)


def words(v, scale):
    return np.clip(np.trunc(v * scale), 0, 65535).astype(np.uint16)


def put(name, floats, scale):
    """The frame as float32 into f/ and as words of value * scale into i/."""
    fits.PrimaryHDU(floats.astype(np.float32)).writeto(os.path.join(folder, 'f', name), overwrite=True)
    fits.PrimaryHDU(words(floats, scale)).writeto(os.path.join(folder, 'i', name), overwrite=True)


def put_words(name, data):
    """The same 16-bit frame into both folders."""
    for sub in ('f', 'i'):
        fits.PrimaryHDU(words(data, 1)).writeto(os.path.join(folder, sub, name), overwrite=True)


def adu_light(k, vignette, extra=0.0):
    light = ADU * scene(k) * vignette + extra
    return np.rint(light + rng.normal(0, 1, (H, W)) * np.sqrt(25 + 0.3 * light))


def unit_flats():
    for i in range(NFLAT):
        flat = VIGNETTE[1] + rng.normal(0, 0.003, (H, W))
        if case == 'hotflat':
            for x, y in ((30, 40), (170, 20), (100, 75), (15, 130), (185, 140)):
                flat[y, x] = 8.1
        put('flat%d.fits' % i, flat, 32767)


if case in ('unit', 'spike'):
    for k in range(N):
        light = scene(k) * VIGNETTE[1] + rng.normal(0, 0.002, (H, W))
        light[int(rng.integers(5, H - 5)), int(rng.integers(5, W - 5))] = 1.02 + 0.38 * k / (N - 1)
        if case == 'spike' and k == 7:
            light[60, 90] = 7.5
        put('light%02d.fits' % k, light, 65534)
    unit_flats()
elif case == 'hotflat':
    for k in range(N):
        put_words('light%02d.fits' % k, adu_light(k, VIGNETTE[1]))
    unit_flats()
elif case == 'dark':
    dark = 1.5 + 5.0 * xx / (W - 1)
    for k in range(N):
        put_words('light%02d.fits' % k, adu_light(k, VIGNETTE[1], dark))
    put('mdark.fits', dark, 1)
    put('mdarkneg.fits', -3.0 + 8.0 * xx / (W - 1), 1)
    for i in range(8):
        put('dark%d.fits' % i, np.clip(dark + rng.normal(0, 0.2, (H, W)), 1.0, 7.0), 1)
    for i in range(NFLAT):
        put_words('flat%d.fits' % i, 20000 * VIGNETTE[1] + rng.normal(0, 25, (H, W)))
elif case == 'mean':
    from PIL import Image
    for k in range(N):
        put_words('light%02d.fits' % k, adu_light(k, VIGNETTE[1]))
        put_words('clight%02d.fits' % k,
                  np.stack([adu_light(k, VIGNETTE[c]) * (1.0, 0.9, 0.8)[c] for c in range(3)]))
    for i in range(NFLAT):
        flat = VIGNETTE[1] + rng.normal(0, 0.003, (H, W))
        flat /= flat.mean()
        Image.fromarray(flat.astype(np.float32)).save(os.path.join(folder, 'f', 'flat%d.tif' % i))
        fits.PrimaryHDU(words(flat, 32768)).writeto(os.path.join(folder, 'i', 'flat%d.fits' % i),
                                                    overwrite=True)
        flat = np.stack([VIGNETTE[c] + rng.normal(0, 0.003, (H, W)) for c in range(3)])
        put('cflat%d.fits' % i, flat / flat.mean(), 32767)
elif case == 'flats':
    import subprocess
    from PIL import Image
    BIAS = 100
    for k in range(N):
        put_words('light%02d.fits' % k, adu_light(k, VIGNETTE[1], BIAS))
        put_words('clight%02d.fits' % k,
                  np.stack([adu_light(k, VIGNETTE[c], BIAS) * (1.0, 0.9, 0.8)[c] for c in range(3)]))
    for i in range(8):
        put_words('dark%d.fits' % i, BIAS + rng.normal(0, 3, (H, W)))
    DEEP = (1 - 0.8 * r2) ** 3

    def normalised(name, i):
        shape = {'deep': DEEP, 'darkest': 1 - 0.61 * r2}.get(name, VIGNETTE[1])
        base = shape + rng.normal(0, 0.003, (H, W))
        if name in ('mean', 'deep'):
            return base / base.mean()
        if name == 'median':
            return base / np.median(base)
        if name == 'max':
            return base / base.max()
        if name == 'darkest':
            return base / base[:8, :8].mean()
        if name == 'twilight':
            flat = base / np.median(base)
            flat.flat[::50] = 3.0
            return flat
        return 20000 * base  # adu

    for name in ('mean', 'median', 'max', 'darkest', 'twilight', 'deep', 'adu'):
        flats = [normalised(name, i) for i in range(NFLAT)]
        scale = 1 if name == 'adu' else 30000 / flats[0].max()
        for i, flat in enumerate(flats):
            put('%s%d.fits' % (name, i), flat, scale)
        put('m%s.fits' % name, np.mean(flats, axis=0), scale)
        if name == 'mean':
            for i, flat in enumerate(flats):
                Image.fromarray(flat.astype(np.float32)).save(os.path.join(folder, 'f', 'meantif%d.tif' % i))
                fits.PrimaryHDU(words(flat, scale)).writeto(os.path.join(folder, 'i', 'meantif%d.fits' % i))
                for copy, option in (('meanrice', '-r'), ('meanhc', '-h')):
                    plain = os.path.join(folder, 'f', 'mean%d.fits' % i)
                    packed = os.path.join(folder, 'f', '%s%d.fits' % (copy, i))
                    subprocess.run(['fpack', option, '-O', packed, plain], check=True)
                    fits.PrimaryHDU(words(flat, scale)).writeto(os.path.join(folder, 'i', '%s%d.fits' % (copy, i)))
    cflats = []
    for i in range(NFLAT):
        flat = np.stack([VIGNETTE[c] + rng.normal(0, 0.003, (H, W)) for c in range(3)])
        cflats.append(flat / flat.mean())
    for i, flat in enumerate(cflats):
        put('cmean%d.fits' % i, flat, 30000 / cflats[0].max())
elif case == 'bayer':
    import subprocess
    BIAS = 100
    # Fewer, brighter stars further apart: a mosaic's stars are found in one colour's photosites,
    # a quarter of the frame, and of stars nearer than ten widths only the brightest is kept.
    stars = star_field.place(np.random.default_rng(20261219), [], 14, W, H, 16, 36, 0.3, 0.7)

    def mosaic(planes):
        """RGGB from the first row written."""
        m = planes[1].copy()
        m[0::2, 0::2] = planes[0][0::2, 0::2]
        m[1::2, 1::2] = planes[2][1::2, 1::2]
        return m

    def put_mosaic(sub, name, data):
        hdu = fits.PrimaryHDU(data)
        hdu.header['BAYERPAT'] = 'RGGB'
        hdu.writeto(os.path.join(folder, sub, name), overwrite=True)

    for k in range(N):
        light = words(mosaic([adu_light(k, VIGNETTE[c], BIAS) * (1.0, 0.9, 0.8)[c]
                              for c in range(3)]), 1)
        for sub in ('f', 'i'):
            put_mosaic(sub, 'light%02d.fits' % k, light)
    for i in range(8):
        dark = words(BIAS + rng.normal(0, 3, (H, W)), 1)
        for sub in ('f', 'i'):
            put_mosaic(sub, 'dark%d.fits' % i, dark)
    flats = []
    for i in range(NFLAT):
        flat = mosaic([VIGNETTE[c] + rng.normal(0, 0.003, (H, W)) for c in range(3)])
        flats.append(flat / flat.mean())
    scale = 30000 / flats[0].max()
    for i, flat in enumerate(flats):
        put_mosaic('f', 'bflat%d.fits' % i, flat.astype(np.float32))
        put_mosaic('i', 'bflat%d.fits' % i, words(flat, scale))
        put_mosaic('i', 'bflatrice%d.fits' % i, words(flat, scale))
        subprocess.run(['fpack', '-r', '-O', os.path.join(folder, 'f', 'bflatrice%d.fits' % i),
                        os.path.join(folder, 'f', 'bflat%d.fits' % i)], check=True)
else:
    sys.exit('unknown case ' + case)
