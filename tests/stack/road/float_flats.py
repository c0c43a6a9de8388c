# Turns the road's 16-bit flats into float flats as other programs write them: less the mean dark,
# divided by their mean (values about 0.65 to 1.15), stored plain, as RICE_1 or as HCOMPRESS_1
# (quantised as astropy quantises them). The lights are stored the same way, as 16-bit integers.
import glob
import sys

import numpy as np
from astropy.io import fits

folder, kind = sys.argv[1], sys.argv[2]
dark = np.mean([fits.getdata(f).astype(np.float64) for f in sorted(glob.glob(folder + '/dark*.fits'))], axis=0)

def write(name, data):
    if kind == 'plain':
        fits.PrimaryHDU(data).writeto(name, overwrite=True)
    else:
        fits.HDUList([fits.PrimaryHDU(), fits.CompImageHDU(data, compression_type=kind)]).writeto(
            name, overwrite=True)

for name in sorted(glob.glob(folder + '/flat*.fits')):
    flat = fits.getdata(name).astype(np.float64) - dark
    write(name, (flat / flat.mean()).astype(np.float32))
if kind != 'plain':
    for name in sorted(glob.glob(folder + '/light*.fits')):
        write(name, fits.getdata(name))
