// zlib streams of the container, in chunks of the compression block size.

#include "base/datafile/xdf_file.h"

#include <algorithm>
#include <memory>
#include <zlib.h>

// On entry size is the raw byte count, on success the compressed one; a failure leaves it
// unchanged. The input counter of zlib is 32 bits wide, hence the upper limit.
const char *xdfile::WriteCompressed(const void *data, uint64_t &size) {
  if (size > UINT32_MAX)
    return ErrorText(DFE_COMPRESS_FAILED);
  z_stream zs{};
  if (deflateInit(&zs, CompressionLevel()) != Z_OK)
    return ErrorText(DFE_COMPRESS_FAILED);
  auto buffer = std::make_unique<unsigned char[]>(kCompressionBlockSize);
  zs.next_in = static_cast<Bytef *>(const_cast<void *>(data));
  zs.avail_in = static_cast<uInt>(size);
  uint64_t total = 0;
  DataFileError code = 0;
  bool ended = false;
  while (true) {
    zs.next_out = buffer.get();
    zs.avail_out = kCompressionBlockSize;
    // Z_FINISH is passed only after deflate has taken the whole input, and that pass is the last
    // one whatever it returns. With size 0 the first pass already finishes the stream.
    const int flush = zs.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH;
    const int result = deflate(&zs, flush);
    if (result != Z_OK && result != Z_STREAM_END) {
      code = DFE_COMPRESS_FAILED;
      break;
    }
    const uint32_t produced = kCompressionBlockSize - zs.avail_out;
    if (produced) {
      code = WriteCode(buffer.get(), produced);
      if (code)
        break;
      total += produced;
    }
    if (flush == Z_FINISH) {
      ended = result == Z_STREAM_END;
      break;
    }
  }
  deflateEnd(&zs);
  if (code == 0 && !ended) {
    // The stream did not end within one output buffer: give the room back for raw data.
    Skip(-static_cast<int64_t>(total));
    code = DFE_COMPRESS_FAILED;
  }
  if (code)
    return ErrorText(code);
  size = total;
  return nullptr;
}

// Has to yield exactly destSize bytes from at most srcLen compressed ones at the file position. It
// can return before all srcLen bytes are read, so callers can't take the position afterwards as
// the end of the stream.
const char *xdfile::ReadCompressed(void *dest, uint64_t destSize, uint64_t srcLen) {
  if (srcLen == 0)
    return destSize ? ErrorText(DFE_UNPACK_FAILED) : nullptr;
  if (destSize > UINT32_MAX)
    return ErrorText(DFE_UNPACK_FAILED);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK)
    return ErrorText(DFE_UNPACK_FAILED);
  auto buffer = std::make_unique<unsigned char[]>(kCompressionBlockSize);
  zs.next_out = static_cast<Bytef *>(dest);
  zs.avail_out = static_cast<uInt>(destSize);
  uint64_t read = 0;
  DataFileError code = 0;
  while (read < srcLen && zs.avail_out > 0) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(kCompressionBlockSize, srcLen - read));
    code = ReadCode(buffer.get(), n);
    if (code)
      break;
    read += n;
    // Refilling the buffer loses nothing: while output room is left, inflate has consumed the
    // whole previous chunk.
    zs.next_in = buffer.get();
    zs.avail_in = n;
    const int result = inflate(&zs, Z_NO_FLUSH);
    // Z_BUF_ERROR is not listed because it only reports that no progress was possible; the loop
    // condition and the check of avail_out decide then.
    if (result == Z_STREAM_ERROR || result == Z_DATA_ERROR || result == Z_MEM_ERROR ||
        result == Z_NEED_DICT) {
      code = DFE_UNPACK_FAILED;
      break;
    }
    if (result == Z_STREAM_END)
      break;
  }
  // A stream that ends before the block is full would leave data undefined.
  if (code == 0 && zs.avail_out > 0)
    code = DFE_UNPACK_FAILED;
  inflateEnd(&zs);
  return ErrorText(code);
}
