#pragma once
// File-format libraries loaded when the first file of their kind is read or written. CFITSIO
// alone brings a network and crypto stack of some thirty libraries with it: linked in, every
// start of the program (and of each command-file run) paid for loading and relocating them.
// The readers and writers call the library through these tables.

#include <fitsio.h>

// CFITSIO's calls the FITS reader and writer use.
struct CfitsioCalls {
  // Opens by URL: the FITS reader's names lead to its own driver.
  decltype(&ffopen) openFile;
  decltype(&fits_close_file) closeFile;
  decltype(&fits_movabs_hdu) movAbsHdu;
  decltype(&fits_movrel_hdu) movRelHdu;
  decltype(&fits_get_hdu_type) getHduType;
  decltype(&fits_get_img_param) getImgParam;
  decltype(&fits_get_hduaddrll) getHduAddrLL;
  decltype(&fits_get_hdrspace) getHdrSpace;
  decltype(&fits_read_record) readRecord;
  decltype(&fits_read_key) readKey;
  decltype(&fits_is_compressed_image) isCompressedImage;
  decltype(&fits_read_img) readImg;
  decltype(&fits_read_subset) readSubset;
  decltype(&fits_set_bscale) setBscale;
  decltype(&fits_get_num_rowsll) getNumRowsLL;
  decltype(&fits_read_descriptll) readDescriptLL;
  decltype(&fits_read_col_byt) readColByt;
  decltype(&fits_read_col_dbl) readColDbl;
  decltype(&fits_create_diskfile) createDiskFile;
  decltype(&fits_set_compression_type) setCompressionType;
  decltype(&fits_create_img) createImg;
  decltype(&fits_write_key_str) writeKeyStr;
  decltype(&fits_write_key) writeKey;
  decltype(&fits_write_comment) writeComment;
  decltype(&fits_write_img) writeImg;
  // The byte-level reads, null when the library lacks them: to a position of the file, then
  // bytes from there as stored (the second is declared in the library's internal header only).
  decltype(&ffmbyt) moveToByte;
  int (*readBytes)(fitsfile *, LONGLONG, void *, int *);
  // The library's set-up and its registration of an I/O driver under a URL prefix (declared in
  // its internal header); null when the library lacks them.
  int (*initLibrary)();
  int (*registerDriver)(char *prefix, int (*init)(), int (*shutdown)(), int (*setOptions)(int),
                        int (*getOptions)(int *), int (*getVersion)(int *),
                        int (*checkFile)(char *, char *, char *), int (*open)(char *, int, int *),
                        int (*create)(char *, int *), int (*truncate)(int, LONGLONG),
                        int (*close)(int), int (*remove)(char *), int (*size)(int, LONGLONG *),
                        int (*flush)(int), int (*seek)(int, LONGLONG),
                        int (*read)(int, void *, long), int (*write)(int, void *, long));
};

// The calls, the library loaded on the first use; null when it cannot be loaded or lacks one of
// them (CfitsioMissingText() then says which library is missing).
const CfitsioCalls *Cfitsio();
// For code that only runs with a file open, so the library is loaded already.
inline const CfitsioCalls &Fits() { return *Cfitsio(); }
// "Die Programmbibliothek für FITS-Dateien (libcfitsio.so.N) konnte nicht geladen werden!"
const char *CfitsioMissingText();

// Tests: loads the library under this name from now on (nullptr: the usual one), as if the
// program were installed without it.
void SetCfitsioLibraryNameForTest(const char *soname);
