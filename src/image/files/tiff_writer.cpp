/*
 * Writes an image as an uncompressed TIFF with interleaved samples. Both entry points attach an
 * export iterator to their image, configure its sample width, alpha and grey, and pass it to one
 * template that sets the tags and then pulls the rows in order. The tags come before the first
 * scanline because libtiff fixes the layout there. The result is null on success, else an error
 * text.
 */
#include "image/files/tiff_writer.h"

#include "base/array/arry.h"
#include "image/files/tiff_description.h"
#include "image/pixels/export_rows.h"

#include <tiffio.h>

#include <string>

namespace {

template <class Rows>
const char *WriteRows(const char *name, Rows &rows, int32_t bytesPerChannel, bool alpha, bool grey,
                      const char *description) {
  const int32_t w = rows.Width(), h = rows.Height();
  // Checked before opening, since mode "w" would already truncate an existing file.
  if (w <= 0 || h <= 0)
    return kTiffWriteError;
  TIFF *tif = name ? TIFFOpen(name, "w") : nullptr;
  if (!tif)
    return kTiffCreateError;
  const uint16_t channels = static_cast<uint16_t>(rows.Channels());
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
  // 1, 2 or 4 bytes give 8, 16 or 32 bits; this must match the width given to Configure. With no
  // sample format tag, readers assume unsigned integers.
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8 * bytesPerChannel));
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  if (alpha) {
    // Without it readers would take the last sample for a colour of its own.
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (description && *description) {
    const std::string text = FitsCardsForTiff(description);
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, text.c_str());
  }
  TIFFSetField(tif, TIFFTAG_SOFTWARE, kTiffSoftware);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1u);
  for (uint32_t k = 0; k < static_cast<uint32_t>(h); ++k) {
    const uint8_t *row = rows.NextRow();
    // A missing row ends the export like a failed write, and the handle is closed either way. The
    // cast is there because libtiff takes a non-const buffer.
    if (!row || TIFFWriteScanline(tif, const_cast<uint8_t *>(row), k, 0) < 0) {
      TIFFClose(tif);
      return kTiffWriteError;
    }
  }
  TIFFClose(tif);
  return nullptr;
}

} // namespace

const char *WriteTiffRGB16(const char *name, const Arry &image, bool sixteen, bool alpha, bool mono,
                           const char *description) {
  dRGB16ExportIter rows;
  rows.Attach(&image);
  rows.Configure(sixteen ? 2 : 1, alpha, mono, true);
  return WriteRows(name, rows, sixteen ? 2 : 1, alpha, mono, description);
}

const char *WriteTiffHiRes(const char *name, const HiResBuffer &image, bool thirtyTwo, bool alpha,
                           const char *description) {
  HiResExportIter rows;
  rows.Attach(image);
  // Grey follows from the buffer itself here, while WriteTiffRGB16 is told by its caller.
  const bool mono = image.highestChannel == 0;
  rows.Configure(thirtyTwo ? 4 : 2, alpha, mono, true);
  return WriteRows(name, rows, thirtyTwo ? 4 : 2, alpha, mono, description);
}
