// The extension by which the roads that open files by name (command line, drops, pasted lists)
// tell a file's type: a FITS file gzip packed whole is a FITS file.

#include "base/datafile/file_kind.h"

#include <gtest/gtest.h>

TEST(TypeExtension, PackedFitsFilesKeepTheirFitsExtension) {
  const struct {
    const char *name;
    const char *ext;
  } cases[] = {
      {"/data/m31.fits.gz", "fits"},
      {"m31.FIT.gz", "FIT"},
      {"m31.fts.GZ", "fts"},
      {"C:\\Nacht\\m31.fit.gz", "fit"},
      {"m31.fits", "fits"},
      {"archiv.tar.gz", "gz"}, // only FITS names are looked through
      {"m31.gz", "gz"},
      {"/data/nacht.fits/m31.gz", "gz"}, // a folder's name is no extension
      {"/data/nacht.fits/m31", ""},
      {"projekt.qpr", "qpr"},
      {"ohne", ""},
      {".fits.gz", "fits"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TypeExtension(c.name), c.ext) << c.name;
  EXPECT_EQ(TypeExtension(nullptr), "");
}
