#pragma once
// A FITS file packed whole by gzip ("frame.fits.gz"), as the tests of the roads that open files
// need one: the program's own FITS writer, then the gzip format.

#include "base/array/arry.h"
#include "image/files/fits_writer.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// A grey FITS frame of the picture's first word, packed into path. False when it failed.
inline bool WritePackedFits(const std::string &path, const Arry &image) {
  const std::string plain = path + ".plain";
  if (WriteFitsRGB16(plain.c_str(), image, false, FitsModeGrey, nullptr))
    return false;
  std::ifstream in(plain, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(plain.c_str());
  gzFile out = gzopen(path.c_str(), "wb");
  if (!out || bytes.empty())
    return false;
  const bool written = gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())) ==
                       static_cast<int>(bytes.size());
  return gzclose(out) == Z_OK && written;
}
