// Feeds arbitrary text to the text import's readers of every layout. The first eight bytes
// choose the layout, the X, Y and Z rows or columns, the series count (up to the largest the
// dialog allows), the decimal character and the comment lines; message boxes are answered at
// once.

#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "exchange/text/text_import.h"
#include "fuzz_prompter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Small indices mostly, now and then one near or beyond the limits.
int32_t Index(uint8_t b) {
  switch (b >> 5) {
  case 6:
    return 0x1fffffff - (b & 31);
  case 7:
    return 0x7fffffff - (b & 31);
  default:
    return static_cast<int32_t>(b & 63) - 2;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static DialoglessPrompter answering(false);
  static bool installed = (platform::SetPrompter(&answering), true);
  (void)installed;
  if (size < 8)
    return 0;
  TextImportOptions o;
  o.layout = data[0] % 8;
  o.x = Index(data[1]);
  o.y = Index(data[2]);
  o.z = Index(data[3]);
  o.ordinateSets = Index(data[4]);
  o.decimal = (data[5] & 1) ? ',' : '.';
  o.commentLines = data[5] >> 4;
  o.flags = TextNoDialog;
  const char *text = reinterpret_cast<const char *>(data + 8);
  const size_t length = size - 8;

  AsciiFile file;
  file.OpenMemory(text, length);
  if (data[6] & 1) {
    o.Probe(file);
    file.Seek(0);
  }
  d3DSet set;
  ReadTextLayout(file, set, o);

  // The series readers with the counts the client passes.
  file.Seek(0);
  std::vector<Arry> arrays;
  if (data[7] & 1)
    o.ReadColumns(file, o.x, o.y, o.ordinateSets, arrays);
  else
    o.ReadTripleColumns(file, o.x, o.y, o.z, o.ordinateSets, arrays);
  if (arrays.size() > length + 3)
    __builtin_trap(); // never more arrays than the text could fill
  return 0;
}
