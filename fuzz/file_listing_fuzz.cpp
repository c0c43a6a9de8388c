// Lists a file made of the input in every way the file information window does: text lines,
// hex dump, Asyst comments and array groups, xdf objects, and the detail view's dump and header
// values of every kind at a few positions. Any crash, hang or runaway allocation is a finding.

#include "base/datafile/xdf_file.h"
#include "exchange/fileinfo/file_listing.h"
#include "fuzz_temp_file.h"

#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string name = FuzzInputFile(data, size, ".dat");
  std::vector<std::string> lines;
  ListTextLines(name.c_str(), lines);
  ListHexDump(name.c_str(), lines);
  ListAsystFile(name.c_str(), lines);
  XtdDataFile xdf;
  if (!xdf.Open(name.c_str(), false)) {
    int header = 0;
    ListXdfObjects(xdf, lines, &header);
  }
  xdf.Close(false);
  const std::span<const uint8_t> bytes(data, size);
  for (size_t at : {size_t{0}, size / 3, size > 0 ? size - 1 : 0}) {
    const std::span<const uint8_t> rest = bytes.subspan(at, std::min<size_t>(size - at, 800));
    for (int kind = 0; kind <= 5; ++kind)
      FormatDetailDump(rest, static_cast<uint32_t>(at), kind);
    FormatDetailHeader(rest.first(std::min<size_t>(rest.size(), 8)));
  }
  return 0;
}
