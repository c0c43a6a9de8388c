// The FITS reader over whole files compressed with gzip: the input, a FITS file, is packed into
// one gzip member, or into two when bit 4 of its last byte is set (split where the byte before
// says), and the packed file read as fits_reader_fuzz reads a plain one. So the unpacking, its
// bound and the library's memory file see every input the plain reader sees.

#include "fits_fuzz_common.h"
#include "fuzz_temp_file.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

// One gzip member of the bytes, appended to out.
void AppendGzipMember(const uint8_t *data, size_t size, std::vector<uint8_t> &out) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return;
  const size_t start = out.size();
  out.resize(start + deflateBound(&z, static_cast<uLong>(size)) + 32);
  z.next_in = const_cast<Bytef *>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data() + start;
  z.avail_out = static_cast<uInt>(out.size() - start);
  deflate(&z, Z_FINISH);
  out.resize(start + z.total_out);
  deflateEnd(&z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const uint8_t flags = size ? data[size - 1] : 0;
  size_t split = size;
  if ((flags & 0x10) && size >= 2)
    split = size * data[size - 2] / 255;
  std::vector<uint8_t> packed;
  AppendGzipMember(data, split, packed);
  if (split < size)
    AppendGzipMember(data + split, size - split, packed);
  FuzzFitsFile(FuzzInputFile(packed.data(), packed.size(), ".fits.gz"), flags);
  return 0;
}
