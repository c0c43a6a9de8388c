// Decodes the input as a Rice tile (the first bytes choose the value size, block size and pixel
// count) and, where the decoder takes it, decodes it with CFITSIO's own decoder as well: the two
// must give the same values. Any crash, difference or read outside the stream is a finding.

#include "image/files/fits_tiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// The library's decoders, exported though declared in its internal header only.
extern "C" {
int fits_rdecomp(unsigned char *c, int clen, unsigned int array[], int nx, int nblock);
int fits_rdecomp_short(unsigned char *c, int clen, unsigned short array[], int nx, int nblock);
int fits_rdecomp_byte(unsigned char *c, int clen, unsigned char array[], int nx, int nblock);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4)
    return 0;
  const int bytePix = data[0] % 3 == 0 ? 1 : data[0] % 3 == 1 ? 2 : 4;
  const int block = 1 + data[1] % 64;
  const int pixels = 1 + (data[2] << 8 | data[3]) % 4096;
  const size_t count = size - 4;
  // Exactly the stream and its padding, so that a read beyond them is seen.
  std::vector<uint8_t> stream(count + kRicePadding, 0);
  if (count)
    std::memcpy(stream.data(), data + 4, count);
  std::vector<int32_t> ours(static_cast<size_t>(pixels));
  if (!DecodeRiceTile(stream.data(), count, pixels, block, bytePix, ours.data()))
    return 0;
  std::vector<uint32_t> theirs(static_cast<size_t>(pixels));
  int st = 0;
  if (bytePix == 1) {
    std::vector<unsigned char> v(theirs.size());
    st = fits_rdecomp_byte(stream.data(), static_cast<int>(count), v.data(), pixels, block);
    for (size_t k = 0; k < v.size(); ++k)
      theirs[k] = v[k];
  } else if (bytePix == 2) {
    std::vector<unsigned short> v(theirs.size());
    st = fits_rdecomp_short(stream.data(), static_cast<int>(count), v.data(), pixels, block);
    for (size_t k = 0; k < v.size(); ++k)
      theirs[k] = static_cast<uint32_t>(static_cast<int16_t>(v[k]));
  } else {
    st = fits_rdecomp(stream.data(), static_cast<int>(count), theirs.data(), pixels, block);
  }
  if (st != 0) // taken here, refused there
    std::abort();
  for (size_t k = 0; k < theirs.size(); ++k)
    if (static_cast<int32_t>(theirs[k]) != ours[k])
      std::abort();
  return 0;
}
