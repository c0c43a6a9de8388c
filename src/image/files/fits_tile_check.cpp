#include "image/files/fits_tile_check.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace {

constexpr int kMaxTileAxes = 6; // CFITSIO compresses images of up to six axes

struct RiceCoding {
  int fsBits, fsMax, bBits;
};

RiceCoding CodingFor(int bytePix) {
  if (bytePix == 1)
    return {3, 6, 8};
  if (bytePix == 2)
    return {4, 14, 16};
  return {5, 25, 32};
}

// BLOCKSIZE and BYTEPIX as the ZNAMEi/ZVALi pairs give them. Without BYTEPIX the library
// decodes 4-byte values whatever ZBITPIX says.
bool RiceParameters(fitsfile *f, int &blockSize, int &bytePix) {
  blockSize = 32;
  bytePix = 4;
  for (int i = 1; i < 1000; ++i) {
    char key[FLEN_KEYWORD], name[FLEN_VALUE];
    int st = 0;
    std::snprintf(key, sizeof key, "ZNAME%d", i);
    if (fits_read_key(f, TSTRING, key, name, nullptr, &st))
      return true;
    const bool block = std::strcmp(name, "BLOCKSIZE") == 0;
    if (!block && std::strcmp(name, "BYTEPIX") != 0)
      continue;
    int value = 0;
    std::snprintf(key, sizeof key, "ZVAL%d", i);
    if (fits_read_key(f, TINT, key, &value, nullptr, &st))
      return false;
    (block ? blockSize : bytePix) = value;
  }
  return true;
}

int64_t SaturatingProduct(int64_t a, int64_t b) {
  int64_t r = 0;
  return __builtin_mul_overflow(a, b, &r) ? INT64_MAX : r;
}

constexpr size_t kCard = 80, kBlock = 2880;

// The value field of a card as a number, when it holds nothing else but a comment.
bool CleanNumber(std::string field, bool integer, double &value) {
  std::replace(field.begin(), field.end(), 'D', 'E'); // FITS exponents
  const char *p = field.c_str();
  while (*p == ' ')
    ++p;
  if (!(*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')))
    return false;
  char *end = nullptr;
  if (integer) {
    const long long v = std::strtoll(p, &end, 10);
    if (end == p || v > (1LL << 40) || v < -(1LL << 40))
      return false;
    value = static_cast<double>(v);
  } else {
    value = std::strtod(p, &end);
    if (end == p)
      return false;
  }
  while (*end == ' ')
    ++end;
  return *end == 0 || *end == '/';
}

// The content of a quoted string value without its trailing blanks.
std::string StringValue(const std::string &field) {
  const size_t open = field.find('\'');
  const size_t close = open == std::string::npos ? open : field.find('\'', open + 1);
  if (close == std::string::npos)
    return {};
  std::string v = field.substr(open + 1, close - open - 1);
  v.erase(v.find_last_not_of(' ') + 1);
  return v;
}

bool StartsWith(const std::string &s, const char *prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

bool HeaderIsSafeToParse(const std::string &path, uint64_t offset) {
  FILE *in = std::fopen(path.c_str(), "rb");
  if (!in)
    return true; // CFITSIO cannot read it either
  bool compressed = false;
  // Every occurrence counts: which of repeated keywords the library takes is not ours to guess.
  std::multimap<std::string, std::string> values; // keyword -> value field
  char block[kBlock];
  bool end = false;
  if (fseeko(in, static_cast<off_t>(offset), SEEK_SET) == 0)
    while (!end && std::fread(block, 1, kBlock, in) == kBlock)
      for (size_t at = 0; at < kBlock && !end; at += kCard) {
        std::string key(block + at, 8);
        key.erase(key.find_last_not_of(' ') + 1);
        end = key == "END";
        if (block[at + 8] != '=')
          continue;
        values.emplace(key, std::string(block + at + 10, kCard - 10));
        compressed = compressed || key == "ZIMAGE";
      }
  std::fclose(in);
  if (!compressed)
    return true;
  for (const auto &[key, field] : values) {
    const bool parameter = StartsWith(key, "ZVAL");
    const bool size = (StartsWith(key, "ZNAXIS") && key != "ZNAXIS") || StartsWith(key, "ZTILE");
    if (!parameter && !size && key != "ZNAXIS" && key != "ZBITPIX")
      continue;
    double v = 0;
    if (!CleanNumber(field, !parameter, v))
      return false;
    bool positive = size;
    if (parameter) {
      const auto names = values.equal_range("ZNAME" + key.substr(4));
      for (auto n = names.first; n != names.second; ++n)
        positive = positive || StringValue(n->second) == "BLOCKSIZE";
    }
    if (positive && v < 1)
      return false;
  }
  return true;
}

bool RiceTileIsSound(const uint8_t *bytes, size_t count, int64_t pixels, int blockSize,
                     int bytePix) {
  if (blockSize < 1 || pixels < 0)
    return false;
  const RiceCoding k = CodingFor(bytePix);
  // The first value is stored raw, in as many bytes as the decoder's word.
  size_t at = static_cast<size_t>(k.bBits / 8);
  auto next = [&](uint32_t &byte) {
    if (at >= count)
      return false;
    byte = bytes[at++];
    return true;
  };
  // The unread bits of the current byte(s): b holds the lowest nbits of them.
  uint32_t b = 0, in = 0;
  int nbits = 8;
  if (!next(b))
    return false;
  for (int64_t i = 0; i < pixels;) {
    nbits -= k.fsBits;
    while (nbits < 0) {
      if (!next(in))
        return false;
      b = (b << 8) | in;
      nbits += 8;
    }
    const int fs = static_cast<int>(b >> nbits) - 1;
    b &= (1u << nbits) - 1;
    const int64_t end = pixels - i > blockSize ? i + blockSize : pixels;
    if (fs < 0) { // a block of zero differences, no further bits
      i = end;
    } else if (fs == k.fsMax) { // each difference stored in bBits bits
      for (; i < end; ++i) {
        int left = k.bBits - nbits;
        for (left -= 8; left >= 0; left -= 8)
          if (!next(b))
            return false;
        if (nbits > 0) {
          if (!next(b))
            return false;
          b &= (1u << nbits) - 1;
        } else {
          b = 0;
        }
      }
    } else { // Rice codes: leading zeros up to a one bit, then fs bits
      for (; i < end; ++i) {
        while (b == 0) {
          nbits += 8;
          if (!next(b))
            return false;
        }
        nbits = static_cast<int>(std::bit_width(b)) - 1; // past the zeros and the one bit
        b ^= 1u << nbits;
        nbits -= fs;
        while (nbits < 0) {
          if (!next(in))
            return false;
          b = (b << 8) | in;
          nbits += 8;
        }
        b &= (1u << nbits) - 1;
      }
    }
  }
  return true;
}

bool CompressedTilesAreSound(fitsfile *f, uint64_t fileSize) {
  int st = 0;
  if (!fits_is_compressed_image(f, &st))
    return st == 0;
  char type[FLEN_VALUE] = "";
  if (fits_read_key(f, TSTRING, "ZCMPTYPE", type, nullptr, &st))
    return false;
  if (std::strcmp(type, "RICE_1") != 0 && std::strcmp(type, "RICE_ONE") != 0)
    return true;
  int blockSize = 0, bytePix = 0;
  if (!RiceParameters(f, blockSize, bytePix) || blockSize < 1)
    return false;

  int naxis = 0;
  long axes[kMaxTileAxes] = {}, tile[kMaxTileAxes] = {};
  if (fits_get_img_dim(f, &naxis, &st) || naxis < 1 || naxis > kMaxTileAxes ||
      fits_get_img_size(f, naxis, axes, &st))
    return false;
  for (int d = 0; d < naxis; ++d) {
    if (axes[d] <= 0)
      return true; // no pixels, nothing is decompressed
    // ZTILEn as written (fits_get_tile_dim tells the tiles requested for writing); without
    // them each row is a tile.
    char key[FLEN_KEYWORD];
    std::snprintf(key, sizeof key, "ZTILE%d", d + 1);
    int missing = 0;
    if (fits_read_key(f, TLONG, key, &tile[d], nullptr, &missing))
      tile[d] = d == 0 ? axes[0] : 1;
    if (tile[d] <= 0)
      return false;
  }
  int column = 0;
  LONGLONG rows = 0;
  char name[] = "COMPRESSED_DATA";
  if (fits_get_colnum(f, CASEINSEN, name, &column, &st) || fits_get_num_rowsll(f, &rows, &st))
    return false;

  // Tiles are stored one a row, the first axis running fastest; edge tiles are smaller.
  long start[kMaxTileAxes] = {};
  std::vector<uint8_t> bytes;
  for (LONGLONG row = 1;; ++row) {
    if (row > rows)
      return false;
    LONGLONG length = 0, offset = 0;
    if (fits_read_descriptll(f, column, row, &length, &offset, &st) || length < 0)
      return false;
    if (length > 0) { // an empty cell means the tile is kept in another column
      if (static_cast<uint64_t>(length) > fileSize)
        return false;
      int64_t pixels = 1;
      for (int d = 0; d < naxis; ++d)
        pixels = SaturatingProduct(pixels, std::min(tile[d], axes[d] - start[d]));
      try {
        bytes.resize(static_cast<size_t>(length));
      } catch (const std::bad_alloc &) {
        return false;
      }
      int anyNull = 0;
      if (fits_read_col_byt(f, column, row, 1, length, 0, bytes.data(), &anyNull, &st) ||
          !RiceTileIsSound(bytes.data(), bytes.size(), pixels, blockSize, bytePix))
        return false;
    }
    int d = 0;
    for (; d < naxis; ++d) {
      start[d] += tile[d];
      if (start[d] < axes[d])
        break;
      start[d] = 0;
    }
    if (d == naxis)
      return true;
  }
}
