// The first 13 bytes of the input are a binary layout (start, gap, count as 32-bit values, the
// type as a signed byte); the rest is the file it is read from, into an empty array and into a
// longer one. Any crash, hang or runaway allocation is a finding.

#include "base/array/arry.h"
#include "base/datafile/binary_layout.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/random_file.h"
#include "fuzz_temp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 13)
    return 0;
  BinaryLayout layout = DefaultBinaryLayout;
  layout.start = static_cast<int32_t>(GetU32(data));
  layout.gap = static_cast<int32_t>(GetU32(data + 4));
  layout.count = static_cast<int32_t>(GetU32(data + 8));
  layout.type = static_cast<int8_t>(data[12]);
  const std::string name = FuzzInputFile(data + 13, size - 13, ".bin");
  RandomImport f;
  if (f.Open(name.c_str(), false))
    return 0;
  Arry empty;
  f.Read(empty, layout);
  Arry longer(ArrDouble, 64);
  f.Read(longer, layout);
  f.Close(false);
  return 0;
}
