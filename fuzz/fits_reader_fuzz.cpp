// Opens a FITS file written from the input, counts its frames and reads the first few of them
// in both result forms, with and without the row flip and the signed-sample option. Any crash,
// hang or runaway allocation is a finding.

#include "fits_fuzz_common.h"
#include "fuzz_temp_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzFitsFile(FuzzInputFile(data, size, ".fits"), size ? data[size - 1] : 0);
  return 0;
}
