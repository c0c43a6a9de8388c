// Opens an Asyst data file made of the input and reads every comment line and every field into
// an integer, a double and a complex target. Any crash, hang or runaway allocation is a finding.

#include "base/array/arry.h"
#include "base/datafile/asyst_file.h"
#include "fuzz_temp_file.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string name = FuzzInputFile(data, size, ".dat");
  AsystDataFile f;
  if (f.Open(name.c_str(), false))
    return 0;
  std::string line;
  for (int i = 0; i < f.CommentCount() && i < 64; ++i)
    f.ReadComment(i, line);
  for (int n = 0; n < f.FieldCount() && n < 64; ++n)
    for (ArryType type : {ArrInt, ArrDouble, ArrComplex}) {
      Arry a(type, 1);
      f.ReadField(n, a);
    }
  f.Close(false);
  return 0;
}
