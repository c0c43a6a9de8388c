# Writes HCOMPRESS copies of a plain FITS frame as astropy writes them, the whole frame one tile.
# Arguments: the plain file, then one copy each: path:scale:smooth (smooth 0 or 1).
import sys

from astropy.io import fits

plain = sys.argv[1]
with fits.open(plain) as hdus:
    data = hdus[0].data
    height, width = data.shape
    for arg in sys.argv[2:]:
        path, scale, smooth = arg.rsplit(':', 2)
        hdu = fits.CompImageHDU(data, compression_type='HCOMPRESS_1', tile_size=[width, height],
                                hcomp_scale=float(scale), hcomp_smooth=int(smooth))
        fits.HDUList([fits.PrimaryHDU(), hdu]).writeto(path, overwrite=True)
