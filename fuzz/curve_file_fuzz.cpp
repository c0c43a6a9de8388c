// Reads a current-voltage curve file made of the input (module or tester format). Any crash,
// hang or runaway allocation is a finding.

#include "base/datafile/random_file.h"
#include "exchange/curves/curve_file.h"
#include "fuzz_temp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string name = FuzzInputFile(data, size, ".dat");
  RandomImport f;
  if (f.Open(name.c_str(), false))
    return 0;
  CurveFileData curve;
  ReadCurveFile(f, curve);
  f.Close(false);
  return 0;
}
