/*
 * Loads CFITSIO at run time and hands out its functions as one table of pointers. Cfitsio() tries
 * the load on its first call and remembers the outcome; LoadCfitsio opens the library and looks up
 * each symbol that ORV_CFITSIO_CALLS lists, then some optional ones. Library name, error text,
 * table and flags sit in one CfitsioState, which the three public functions reach under its mutex.
 * The list must match the members of CfitsioCalls by name.
 */
#include "image/files/format_libraries.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#ifndef ORV_CFITSIO_SONAME
// Used unless the build defines another name; a null name in SetCfitsioLibraryNameForTest leads
// back to it.
#define ORV_CFITSIO_SONAME "libcfitsio.so.10"
#endif

namespace {

// The library's name inside a macro argument: CFITSIO's long names are macros for its short
// ones, which are what the library exports.
#define ORV_SYMBOL_NAME(name) ORV_SYMBOL_TEXT(name)
// Two steps are needed because # takes its argument unexpanded: through ORV_SYMBOL_NAME,
// fits_close_file first becomes ffclos and then the text that dlsym looks up.
#define ORV_SYMBOL_TEXT(name) #name

// Entries in the order of CfitsioCalls.
#define ORV_CFITSIO_CALLS(X)                                                                       \
  X(openFile, ffopen)                                                                              \
  X(closeFile, fits_close_file)                                                                    \
  X(movAbsHdu, fits_movabs_hdu)                                                                    \
  X(movRelHdu, fits_movrel_hdu)                                                                    \
  X(getHduType, fits_get_hdu_type)                                                                 \
  X(getImgParam, fits_get_img_param)                                                               \
  X(getHduAddrLL, fits_get_hduaddrll)                                                              \
  X(getHdrSpace, fits_get_hdrspace)                                                                \
  X(readRecord, fits_read_record)                                                                  \
  X(readKey, fits_read_key)                                                                        \
  X(isCompressedImage, fits_is_compressed_image)                                                   \
  X(readImg, fits_read_img)                                                                        \
  X(readSubset, fits_read_subset)                                                                  \
  X(setBscale, fits_set_bscale)                                                                    \
  X(getNumRowsLL, fits_get_num_rowsll)                                                             \
  X(readDescriptLL, fits_read_descriptll)                                                          \
  X(readColByt, fits_read_col_byt)                                                                 \
  X(readColDbl, fits_read_col_dbl)                                                                 \
  X(createDiskFile, fits_create_diskfile)                                                          \
  X(setCompressionType, fits_set_compression_type)                                                 \
  X(createImg, fits_create_img)                                                                    \
  X(writeKeyStr, fits_write_key_str)                                                               \
  X(writeKey, fits_write_key)                                                                      \
  X(writeComment, fits_write_comment)                                                              \
  X(writeImg, fits_write_img)

std::string MissingText(const std::string &soname) {
  return "Die Programmbibliothek für FITS-Dateien (" + soname + ") konnte nicht geladen werden!";
}

struct CfitsioState {
  std::mutex mutex;
  std::string soname = ORV_CFITSIO_SONAME;
  // Built from soname, so it must stay declared after it: members are initialised in the order of
  // declaration.
  std::string missingText = MissingText(soname);
  CfitsioCalls calls{};
  // Kept apart from loaded so that a failed load is remembered too and not repeated for each file.
  bool tried = false;
  bool loaded = false;
};

CfitsioState &State() {
  static CfitsioState state;
  return state;
}

// A symbol of the library as a pointer of the call's type; false when it is missing.
template <typename F> bool Resolve(void *library, const char *name, F &out) {
  // Written even when the symbol is missing, which is what leaves an optional entry null.
  out = reinterpret_cast<F>(::dlsym(library, name));
  return out != nullptr;
}

bool LoadCfitsio(CfitsioState &s) {
  // Loaded once and kept: the library's own state (open files) lives as long as the program.
  void *library = ::dlopen(s.soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  // With RTLD_NOW a library whose own functions cannot all be bound fails here, not later in the
  // middle of a call.
  if (!library)
    return false;
  // Filled locally, so a library that lacks a required call leaves s.calls untouched.
  CfitsioCalls calls{};
  bool all = true;
// After the first missing symbol the && skips the remaining lookups; the incomplete table is then
// dropped.
#define ORV_RESOLVE(member, call)                                                                  \
  all = all && Resolve(library, ORV_SYMBOL_NAME(call), calls.member);
  ORV_CFITSIO_CALLS(ORV_RESOLVE)
#undef ORV_RESOLVE
  if (!all)
    return false;
  // Optional: the byte-level reads only speed the FITS reader up.
  Resolve(library, "ffmbyt", calls.moveToByte);
  // The results of these optional lookups are ignored on purpose: callers must test the four
  // pointers for null before use.
  Resolve(library, "ffgbyt", calls.readBytes);
  // Without them the FITS reader opens no plain file.
  Resolve(library, "fits_init_cfitsio", calls.initLibrary);
  Resolve(library, "fits_register_driver", calls.registerDriver);
  s.calls = calls;
  return true;
}

} // namespace

const CfitsioCalls *Cfitsio() {
  CfitsioState &s = State();
  // Held during the load as well, so a second thread waits for the finished table. The returned
  // pointer is then used without the lock, as the table is written only by a load.
  std::lock_guard lock(s.mutex);
  if (!s.tried) {
    s.tried = true;
    s.loaded = LoadCfitsio(s);
  }
  return s.loaded ? &s.calls : nullptr;
}

const char *CfitsioMissingText() {
  CfitsioState &s = State();
  std::lock_guard lock(s.mutex);
  // Points into the state's string, so it holds only until SetCfitsioLibraryNameForTest sets a new
  // text.
  return s.missingText.c_str();
}

void SetCfitsioLibraryNameForTest(const char *soname) {
  CfitsioState &s = State();
  std::lock_guard lock(s.mutex);
  s.soname = soname ? soname : ORV_CFITSIO_SONAME;
  s.missingText = MissingText(s.soname);
  // Clearing both flags makes the next Cfitsio() load under the new name. A library loaded before
  // is not closed, and the old table is not handed out again unless a load succeeds and refills
  // it.
  s.tried = false;
  s.loaded = false;
}
