#include "image/files/fits_tile_check.h"

#include "image/files/fits_file_bytes.h"
#include "image/files/fits_tiles.h"
#include "image/files/format_libraries.h"
#include "image/files/reader_support.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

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

// A tile parameter (ZVALi) as the library reads it: a number, or a logical, which it takes as 1
// when it begins with T and as 0 when with F (astropy writes HCOMPRESS's smoothing so).
bool ParameterValue(const std::string &field, double &value) {
  const size_t i = field.find_first_not_of(' ');
  if (i != std::string::npos && (field[i] == 'T' || field[i] == 'F')) {
    value = field[i] == 'T' ? 1 : 0;
    return true;
  }
  return CleanNumber(field, false, value);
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

// A quoted string, or a single short token (a number or logical), then at most a comment: the
// library copies such values into buffers of its own.
bool WellFormedValue(const std::string &field) {
  size_t i = field.find_first_not_of(' ');
  if (i == std::string::npos)
    return true;
  if (field[i] == '\'') {
    bool closed = false;
    for (++i; i < field.size() && !closed; ++i)
      if (field[i] == '\'') {
        if (i + 1 < field.size() && field[i + 1] == '\'')
          ++i; // a quote doubled inside the string
        else
          closed = true;
      }
    if (!closed)
      return false;
  } else {
    const size_t start = i;
    i = field.find_first_of(" /", start);
    if (i == std::string::npos)
      i = field.size();
    if (i - start > 24)
      return false;
  }
  i = field.find_first_not_of(' ', i);
  return i == std::string::npos || field[i] == '/';
}

// Keywords that give the layout of an HDU's data.
bool StructureKey(const std::string &key) {
  return key == "BITPIX" || key == "NAXIS" || key == "PCOUNT" || key == "GCOUNT" ||
         key == "TFIELDS" || (StartsWith(key, "NAXIS") && key.size() > 5);
}

// Cards kept in their order: the mandatory ones of an HDU with the most axes taken.
constexpr size_t kPlacedCards = kFitsMaxAxes + 8;
// The longest keyword name the library reads (FLEN_KEYWORD less its terminator).
constexpr size_t kMaxKeyName = FLEN_KEYWORD - 1;

// One header card as CFITSIO parses it. The card ends at a NUL byte and loses its trailing blanks.
// Its name runs to the first blank or '=' (after "HIERARCH ", to the '='); only the first card of
// a header is named by its first eight columns. The value follows "= " in columns 9-10, or else
// the first '=' anywhere in the card, except on commentary cards.
struct Card {
  std::string name;
  bool hasValue = false;
  std::string field; // from the value's first column to the end of the card
};

Card ReadCard(const char *raw, bool first) {
  Card c;
  std::string s(raw, strnlen(raw, kCard));
  s.erase(s.find_last_not_of(' ') + 1);
  const bool hierarch = StartsWith(s, "HIERARCH ");
  const size_t equals = s.find('=');
  if (first) {
    c.name = s.substr(0, 8);
    c.name.erase(c.name.find_last_not_of(' ') + 1);
  } else if (hierarch) {
    if (equals == std::string::npos) {
      c.name = "HIERARCH";
    } else {
      const size_t from = std::min(s.find_first_not_of(' ', 9), equals);
      c.name = s.substr(from, equals - from);
      c.name.erase(c.name.find_last_not_of(' ') + 1);
    }
  } else {
    c.name = s.substr(0, std::min(s.find_first_of(" ="), kMaxKeyName));
  }
  size_t at = std::string::npos;
  const bool commentary = s.size() < 9 || StartsWith(s, "COMMENT ") || StartsWith(s, "HISTORY ") ||
                          StartsWith(s, "END     ") || StartsWith(s, "CONTINUE") ||
                          StartsWith(s, "        ");
  if (hierarch || !commentary) {
    if (!hierarch && s.size() > 9 && s[8] == '=' && s[9] == ' ')
      at = 10;
    else if (equals != std::string::npos)
      at = equals + 1;
  }
  if (at != std::string::npos) {
    c.hasValue = true;
    c.field = s.substr(at);
  }
  return c;
}

// Names compared as the library's lookups by name compare them.
std::string Upper(std::string s) {
  for (char &ch : s)
    if (ch >= 'a' && ch <= 'z')
      ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

// Whether an extension's type makes the library read it as a table (and so TFIELDS as its eighth
// card): a quoted string or a bare word, compared as loosely as any reading of it may be.
bool TableExtension(const Card &first) {
  const size_t i = first.field.find_first_not_of(' ');
  std::string type;
  if (i != std::string::npos && first.field[i] == '\'')
    type = StringValue(first.field);
  else if (i != std::string::npos)
    type = first.field.substr(i, first.field.find_first_of(" /", i) - i);
  type = Upper(type.substr(std::min(type.find_first_not_of(' '), type.size())));
  return type == "TABLE" || type == "BINTABLE" || type == "A3DTABLE" || type == "3DTABLE";
}

// The column keywords the library reads as it moves to a table; it takes no other keyword
// beginning with T for the table's (TELESCOP, TIMESYS, ...).
bool TableColumnKey(const std::string &key) {
  for (const char *prefix : {"TTYPE", "TFORM", "TBCOL", "TSCAL", "TZERO", "TNULL", "TDIM", "THEAP"})
    if (StartsWith(key, prefix))
      return true;
  return false;
}

// The index i of a keyword "<prefix>i" as the library builds such names (1 to 999, no leading
// zero); 0 for any other suffix.
size_t KeyIndex(const std::string &key, size_t prefix) {
  const std::string digits = key.substr(prefix);
  if (digits.empty() || digits.size() > 3 || digits[0] == '0' ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return static_cast<size_t>(std::stoi(digits));
}

// What the tile keywords of an extension say, gathered card by card: whether any is unclean, and
// which ZVALi below 1 stand with a ZNAMEi of 'BLOCKSIZE' (index 0 stands for every other suffix).
// The library undoes the dither from the entry ZDITHER0 - 1 of its table of 10000 random values
// on, unchecked, for the tiles it decodes of any image read as floating point values (the range
// is checked with the tiles); and it takes the tiles of an image
// kept unquantised (ZQUANTIZ 'NONE') for floats, or for doubles when they decode to fewer bytes
// a pixel, which only gzip tiles of a floating point image do as their writer meant.
struct TileKeys {
  bool fault = false;
  bool unquantised = false, otherThanGzip = false, integerData = false, rice = false;
  bool belowOne[1000] = {};
  bool blockSize[1000] = {};

  // The keywords Note reads: a card of one of them holding a NUL byte is refused, as what the
  // library makes of it is not ours to guess.
  static bool Guarded(const std::string &key) {
    return StartsWith(key, "ZNAME") || StartsWith(key, "ZVAL") || StartsWith(key, "ZNAXIS") ||
           StartsWith(key, "ZTILE") || key == "ZQUANTIZ" || key == "ZCMPTYPE" ||
           key == "ZDITHER0" || key == "ZBITPIX";
  }

  void Note(const std::string &key, const std::string &field) {
    if (StartsWith(key, "ZNAME")) {
      if (StringValue(field) == "BLOCKSIZE")
        blockSize[KeyIndex(key, 5)] = true;
      return;
    }
    if (key == "ZQUANTIZ") {
      const std::string method = StringValue(field);
      unquantised = unquantised || method == "NONE";
      fault = fault || !(method == "NONE" || method == "NO_DITHER" ||
                         method == "SUBTRACTIVE_DITHER_1" || method == "SUBTRACTIVE_DITHER_2");
      return;
    }
    if (key == "ZCMPTYPE") {
      const std::string type = StringValue(field);
      otherThanGzip = otherThanGzip || !(type == "GZIP_1" || type == "GZIP_2");
      rice = rice || type == "RICE_1" || type == "RICE_ONE";
      return;
    }
    double v = 0;
    // The seed's range matters only where a tile is quantised (CompressedTilesAreSound): fpack
    // writes 0 beside tiles all kept whole.
    if (key == "ZDITHER0") {
      fault = fault || !CleanNumber(field, true, v);
      return;
    }
    if (key == "ZBITPIX" && CleanNumber(field, true, v))
      integerData = integerData || !(v == -32 || v == -64);
    const bool parameter = StartsWith(key, "ZVAL");
    const bool size = (StartsWith(key, "ZNAXIS") && key != "ZNAXIS") || StartsWith(key, "ZTILE");
    if (!parameter && !size && key != "ZNAXIS" && key != "ZBITPIX")
      return;
    if (!(parameter ? ParameterValue(field, v) : CleanNumber(field, true, v)) || (size && v < 1))
      fault = true;
    else if (parameter && v < 1)
      belowOne[KeyIndex(key, 4)] = true;
  }

  bool Sound() const {
    // The library takes ZVAL1 of a Rice image for its block size whatever ZNAME1 says, and
    // divides by it as it moves to the HDU.
    if (fault || (unquantised && (otherThanGzip || integerData)) || (rice && belowOne[1]))
      return false;
    for (size_t i = 0; i < 1000; ++i)
      if (belowOne[i] && blockSize[i])
        return false;
    return true;
  }
};

} // namespace

bool HeaderIsSafeToParse(FitsFileBytes &bytes, uint64_t offset) {
  bool extension = false, tableHdu = false, compressed = false;
  std::vector<Card> placed;
  TileKeys tiles;
  char block[kBlock];
  bool end = false;
  uint64_t at = offset;
  size_t got = 0;
  while (!end && (got = bytes.ReadToVouch(at, block, kBlock)) > 0) {
    at += got;
    // A short block counts as well, filled with blanks: what a short file begins with is
    // checked, never taken on trust.
    std::memset(block + got, ' ', kBlock - got);
    for (size_t c = 0; c < got && !end; c += kCard) {
      const bool first = placed.empty();
      Card card = ReadCard(block + c, first);
      // Not a header: CFITSIO stops there as well.
      if (first && card.name != "XTENSION" && !(offset == 0 && card.name == "SIMPLE"))
        return false;
      extension = extension || (first && card.name == "XTENSION");
      tableHdu = tableHdu || (first && extension && TableExtension(card));
      end = !first && card.name == "END";
      const std::string key = Upper(card.name);
      compressed = compressed || key == "ZIMAGE";
      // The table and tile keywords count in tables only: CFITSIO reads none of them in an image's
      // header, where writers put keywords such as TELESCOP as they please. Every occurrence
      // counts: which of repeated keywords the library takes is not ours to guess.
      const bool table =
          tableHdu && !key.empty() && (key[0] == 'Z' || (key[0] == 'T' && TableColumnKey(key)));
      const bool structure = StructureKey(key);
      if (tableHdu && TileKeys::Guarded(key) && std::memchr(block + c, 0, kCard))
        return false;
      if (card.hasValue && (table || structure)) {
        // The structure keywords of any HDU: a garbled count makes the library allocate beyond
        // reason.
        double v = 0;
        if (!WellFormedValue(card.field) ||
            (structure && (!CleanNumber(card.field, true, v) || (key != "BITPIX" && v < 0) ||
                           (key == "NAXIS" && v > kFitsMaxAxes) || (key == "TFIELDS" && v > 999))))
          return false;
        if (table)
          tiles.Note(key, card.field);
      }
      if (placed.size() < kPlacedCards)
        placed.push_back(std::move(card));
    }
  }
  // Nothing to parse at the end of the file: the library fails on its own. A read that gave
  // nothing before it vouched for nothing, and the library must not read there.
  if (placed.empty())
    return offset >= bytes.Size();
  // Nor does the library take a header without its end; the check keeps no more of it.
  if (!end)
    return false;
  // The library takes the mandatory keywords by their place, whatever their names.
  size_t i = 1;
  double v = 0;
  auto take = [&](const std::string &key, double low, double high) {
    if (i >= placed.size() || placed[i].name != key || !placed[i].hasValue ||
        !CleanNumber(placed[i].field, true, v) || v < low || v > high)
      return false;
    ++i;
    return true;
  };
  if (!take("BITPIX", -64, 64) || !take("NAXIS", 0, kFitsMaxAxes))
    return false;
  for (int n = 1, axes = static_cast<int>(v); n <= axes; ++n)
    if (!take("NAXIS" + std::to_string(n), 0, 1e12))
      return false;
  if (extension && (!take("PCOUNT", 0, 1e12) || !take("GCOUNT", 0, 1e12) ||
                    (TableExtension(placed[0]) && !take("TFIELDS", 0, 999))))
    return false;
  return !compressed || tiles.Sound();
}

bool RiceTileIsSound(const uint8_t *bytes, size_t count, int64_t pixels, int blockSize,
                     int bytePix) {
  std::vector<uint8_t> padded(count + kRicePadding, 0);
  if (count)
    std::memcpy(padded.data(), bytes, count);
  return DecodeRiceTile(padded.data(), count, pixels, blockSize, bytePix, nullptr);
}

bool PlioTileIsSound(const uint8_t *bytes, size_t count, int64_t pixels) {
  // The line list is read as big-endian 16-bit words; the decoder reads the third word first,
  // and for a list with the long header (third word not positive) the second, fourth and fifth.
  const size_t n = count / 2;
  auto word = [&](size_t i) { // i counted from 1, as the decoder counts
    return static_cast<int16_t>(bytes[2 * i - 2] << 8 | bytes[2 * i - 1]);
  };
  if (pixels < 1 || n < 3)
    return false;
  int64_t length = word(3), first = 4;
  if (length <= 0) {
    if (n < 5)
      return false;
    length = int64_t{word(5)} * 32768 + word(4);
    first = int64_t{word(2)} + 1;
  }
  // A list of no words leaves the tile's pixels unwritten; one starting before its header reads
  // before the buffer.
  if (length <= 0 || first < 1)
    return false;
  // The decoder reads words up to the length the header gives, whatever the cell holds, and
  // stops once the tile's pixels are covered. The runs it writes are clipped to the tile and
  // single pixels are written only within it, so only the reads need the walk.
  int64_t x = 1; // the next pixel of the tile
  for (int64_t i = first; i <= length && x <= pixels; ++i) {
    if (i > static_cast<int64_t>(n))
      return false;
    const int w = word(static_cast<size_t>(i));
    const int opcode = w / 4096, data = w & 4095;
    if (opcode == 1) { // a high value: the data of the next word
      if (++i > static_cast<int64_t>(n))
        return false;
    } else if (opcode == 0 || opcode == 4 || opcode == 5) { // a run of zeros or of the value
      x += data;
    } else if (opcode == 6 || opcode == 7) { // one pixel of a changed value
      ++x;
    }
  }
  return true;
}

uint64_t CompressedTilePixels(fitsfile *f) {
  int st = 0;
  if (!Fits().isCompressedImage(f, &st))
    return 1;
  // fits_get_tile_dim answers the sizes set for writing, not the file's tiles.
  const FITSfile &hdu = *f->Fptr;
  if (hdu.zndim < 1 || hdu.zndim > MAX_COMPRESS_DIM)
    return 0;
  uint64_t pixels = 1;
  for (int d = 0; d < hdu.zndim; ++d) {
    if (hdu.tilesize[d] <= 0)
      return 0;
    const uint64_t along = static_cast<uint64_t>(
        hdu.znaxis[d] > 0 ? std::min<LONGLONG>(hdu.tilesize[d], hdu.znaxis[d]) : 1);
    if (pixels > UINT64_MAX / along)
      return 0;
    pixels *= along;
  }
  return pixels;
}

namespace {

// The table of the current HDU as the tile checks read it: its rows are vouched for (a few
// records at a time) before the library reads their descriptors, and each tile the checks look
// at is read from the heap and vouched for in one go, so that the library later decompresses
// the very bytes that were checked. Nothing else of the data is read: a heap that is mostly a
// hole costs only what its tiles hold.
class CheckedTable {
public:
  CheckedTable(fitsfile *f, FitsFileBytes &bytes) : hdu_(*f->Fptr), bytes_(bytes) {
    vouchedTo_ = static_cast<uint64_t>(std::max<LONGLONG>(hdu_.datastart, 0));
  }

  // Rows 1 to row vouched for.
  bool Reach(LONGLONG row) {
    if (hdu_.datastart < 0 || hdu_.rowlength < 0 || row < 1 || row > hdu_.numrows)
      return false;
    const uint64_t start = static_cast<uint64_t>(hdu_.datastart);
    const uint64_t width = static_cast<uint64_t>(hdu_.rowlength);
    const uint64_t rows = static_cast<uint64_t>(hdu_.numrows);
    uint64_t need = 0, tableEnd = 0;
    if (__builtin_mul_overflow(width, static_cast<uint64_t>(row), &need) ||
        __builtin_add_overflow(need, start, &need) || need > bytes_.Size())
      return false;
    if (need <= vouchedTo_)
      return true;
    if (__builtin_mul_overflow(width, rows, &tableEnd) ||
        __builtin_add_overflow(tableEnd, start, &tableEnd))
      tableEnd = UINT64_MAX;
    const uint64_t to = std::min({std::max(need, vouchedTo_ + kAhead), tableEnd, bytes_.Size()});
    if (!bytes_.Vouch(vouchedTo_, to - vouchedTo_))
      return false;
    vouchedTo_ = to;
    return true;
  }

  // Whether the column holds its values as arrays in the heap (descriptors) of values of the
  // type (TBYTE, or TSHORT for PLIO tiles), as every column of tiles does; the checks read
  // those bytes themselves.
  bool Arrays(int column, int type) const {
    return column >= 1 && column <= hdu_.tfield && hdu_.tableptr &&
           hdu_.tableptr[column - 1].tdatatype == -type;
  }

  // Bytes of an element of the column when it holds its values as arrays in the heap of a plain
  // number type (bytes, 16-, 32- and 64-bit integers, floats, doubles); 0 for any other column.
  uint64_t NumberArrayBytes(int column) const {
    if (column < 1 || column > hdu_.tfield || !hdu_.tableptr)
      return 0;
    switch (-hdu_.tableptr[column - 1].tdatatype) {
    case TBYTE:
      return 1;
    case TSHORT:
      return 2;
    case TLONG:
    case TFLOAT:
      return 4;
    case TLONGLONG:
    case TDOUBLE:
      return 8;
    default:
      return 0;
    }
  }

  // n bytes from byte `from` of the array a descriptor names, vouched for.
  bool Read(LONGLONG offset, LONGLONG from, LONGLONG n, uint8_t *out) {
    LONGLONG at = 0;
    if (offset < 0 || from < 0 || n < 0 ||
        __builtin_add_overflow(hdu_.datastart, hdu_.heapstart, &at) ||
        __builtin_add_overflow(at, offset, &at) || __builtin_add_overflow(at, from, &at) || at < 0)
      return false;
    return bytes_.ReadToVouch(static_cast<uint64_t>(at), out, static_cast<size_t>(n)) ==
           static_cast<size_t>(n);
  }

private:
  static constexpr uint64_t kAhead = uint64_t{kBlock} * 16;
  const FITSfile &hdu_;
  FitsFileBytes &bytes_;
  uint64_t vouchedTo_ = 0;
};

// The image's tiles, one a row of the table in the order of the rows.
struct TileGrid {
  int naxis = 0;
  long axes[MAX_COMPRESS_DIM] = {}, tile[MAX_COMPRESS_DIM] = {};
  long start[MAX_COMPRESS_DIM] = {}; // of the current tile

  int64_t Pixels() const { // of the current tile: edge tiles are smaller
    int64_t pixels = 1;
    for (int d = 0; d < naxis; ++d)
      pixels = SaturatingProduct(pixels, std::min(tile[d], axes[d] - start[d]));
    return pixels;
  }
  // On to the next tile, the first axis running fastest; false after the last.
  bool Next() {
    for (int d = 0; d < naxis; ++d) {
      start[d] += tile[d];
      if (start[d] < axes[d])
        return true;
      start[d] = 0;
    }
    return false;
  }
};

// The image's tile grid as CFITSIO took it from the header; false when it makes no sense.
// `pixels`: of the whole image (saturating), 0 when an axis is empty.
bool GridOf(const FITSfile &hdu, TileGrid &grid, uint64_t &pixels) {
  grid = TileGrid{};
  grid.naxis = hdu.zndim;
  if (grid.naxis < 1 || grid.naxis > MAX_COMPRESS_DIM)
    return false;
  int64_t all = 1;
  for (int d = 0; d < grid.naxis; ++d) {
    grid.axes[d] = hdu.znaxis[d];
    grid.tile[d] = hdu.tilesize[d];
    if (grid.tile[d] <= 0)
      return false;
    all = SaturatingProduct(all, std::max<int64_t>(grid.axes[d], 0));
  }
  pixels = static_cast<uint64_t>(all);
  return true;
}

// The bytes a deflate stream of n bytes takes at most, whatever the coder's settings (zlib's
// bound for any of them), in a gzip wrapper without optional fields.
uint64_t DeflatedAtMost(uint64_t n) { return n + ((n + 7) >> 3) + ((n + 63) >> 6) + 5 + 18; }

// Bytes of one element of a tile column: PLIO_1 line lists are of 16-bit words.
int CellElementBytes(const FITSfile &hdu, bool keptWhole) {
  return !keptWhole && hdu.compress_type == PLIO_1 ? 2 : 1;
}

// Whether the gzip stream in a tile's cell (`length` bytes from `offset` of the heap, vouched for
// as they are read) ends exactly at the cell's end and inflates to at most `most` bytes, their
// count in `decoded`. The library sizes its buffer by the stream's trailer, which holds the size
// modulo 2^32, and inflates on past it: the stream itself is inflated here, its output dropped as
// it comes. The buffers are the caller's, kept from tile to tile (filling fresh ones for every
// tile cost as much as the inflating).
struct GzipBuffers {
  std::vector<uint8_t> in, out;
};

bool GzipCellInflates(CheckedTable &table, LONGLONG offset, LONGLONG length, uint64_t most,
                      uint64_t &decoded, GzipBuffers &buffers) {
  z_stream z{};
  if (length < 1 || inflateInit2(&z, 15 + 16) != Z_OK)
    return false;
  constexpr LONGLONG kChunk = LONGLONG{1} << 20;
  std::vector<uint8_t> &in = buffers.in, &out = buffers.out;
  bool ended = false, ok = true;
  try {
    if (out.size() < (size_t{1} << 16))
      out.resize(size_t{1} << 16);
    if (in.size() < static_cast<size_t>(std::min(length, kChunk)))
      in.resize(static_cast<size_t>(std::min(length, kChunk)));
  } catch (const std::bad_alloc &) {
    ok = false;
  }
  for (LONGLONG at = 0; ok && !ended && at < length;) {
    const LONGLONG n = std::min(length - at, kChunk);
    if (!table.Read(offset, at, n, in.data())) {
      ok = false;
      break;
    }
    at += n;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    // On while input is left, or the last call filled the output (more may be pending).
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int rc = inflate(&z, Z_NO_FLUSH);
      ended = rc == Z_STREAM_END;
      ok = (rc == Z_OK || rc == Z_BUF_ERROR || ended) && z.total_out <= most;
      if (rc == Z_BUF_ERROR) // nothing more without input
        break;
    } while (ok && !ended && (z.avail_in > 0 || z.avail_out == 0));
    // The stream must end with the cell: the library takes the cell's last bytes as its trailer.
    ok = ok && (!ended || (z.avail_in == 0 && at == length));
  }
  decoded = z.total_out;
  inflateEnd(&z);
  return ok && ended;
}

// Whether every cell of the tiles lies in the file and is no longer than a sound stream of its
// tile, and cells sharing bytes could not make the picture larger than the bytes they cover.
bool CellsAreBounded(fitsfile *f, CheckedTable &table, FitsFileBytes &bytes) {
  const FITSfile &hdu = *f->Fptr;
  TileGrid grid;
  uint64_t imagePixels = 0;
  LONGLONG rows = 0;
  int st = 0;
  if (!GridOf(hdu, grid, imagePixels) || Fits().getNumRowsLL(f, &rows, &st) ||
      !table.Arrays(hdu.cn_compressed, hdu.compress_type == PLIO_1 ? TSHORT : TBYTE) ||
      (hdu.cn_gzip_data > 0 && !table.Arrays(hdu.cn_gzip_data, TBYTE)))
    return false;
  if (imagePixels == 0) // no pixels, nothing is decompressed; nor are there tiles
    return rows == 0;
  LONGLONG heap = 0;
  if (__builtin_add_overflow(hdu.datastart, hdu.heapstart, &heap) || heap < 0)
    return false;
  ByteRangeCover cover;
  // Whether `length` elements of `elementBytes` from `offset` of the heap lie in the file; they
  // join the cover.
  const auto inFile = [&](LONGLONG length, LONGLONG offset, uint64_t elementBytes) {
    uint64_t from = 0, n = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(length), elementBytes, &n) ||
        __builtin_add_overflow(static_cast<uint64_t>(heap), static_cast<uint64_t>(offset), &from) ||
        from > bytes.Size() || n > bytes.Size() - from)
      return false;
    cover.Add(from, from + n);
    return true;
  };
  const auto cell = [&](int column, LONGLONG row, uint64_t pixels, bool keptWhole) {
    LONGLONG length = 0, offset = 0;
    if (Fits().readDescriptLL(f, column, row, &length, &offset, &st) || length < 0 || offset < 0)
      return false;
    if (length == 0) // the tile is kept in another column
      return true;
    return static_cast<uint64_t>(length) <= MaxSoundCellLength(hdu, pixels, keptWhole) &&
           inFile(length, offset, static_cast<uint64_t>(CellElementBytes(hdu, keptWhole)));
  };
  // The column of tiles kept uncompressed (as writers kept tiles they could not compress until
  // 2011): for a tile whose compressed cell is empty the library reads as many values as this
  // column's cell says, whatever the tile holds, into a buffer of one tile. So a cell there holds
  // its tile's values exactly, of a plain number type, or nothing; and a tile with neither cell
  // is refused, as its values would be whatever that buffer held before.
  const int uncompressed = hdu.cn_uncompressed;
  const uint64_t valueBytes = uncompressed > 0 ? table.NumberArrayBytes(uncompressed) : 0;
  if (uncompressed > 0 && valueBytes == 0)
    return false;
  const auto uncompressedCell = [&](LONGLONG row, uint64_t pixels) {
    LONGLONG compressed = 0, length = 0, offset = 0;
    if (Fits().readDescriptLL(f, hdu.cn_compressed, row, &compressed, &offset, &st) ||
        Fits().readDescriptLL(f, uncompressed, row, &length, &offset, &st) || length < 0 ||
        offset < 0)
      return false;
    if (length == 0)
      return compressed > 0;
    return static_cast<uint64_t>(length) == pixels && inFile(length, offset, valueBytes);
  };
  try {
    for (LONGLONG row = 1; row <= rows; ++row) {
      const uint64_t pixels = static_cast<uint64_t>(grid.Pixels());
      if (!table.Reach(row) || !cell(hdu.cn_compressed, row, pixels, false) ||
          (hdu.cn_gzip_data > 0 && !cell(hdu.cn_gzip_data, row, pixels, true)) ||
          (uncompressed > 0 && !uncompressedCell(row, pixels)))
        return false;
      if (!grid.Next())
        break;
    }
    // Cells that name the same bytes decode them once for each: the picture may take no more than
    // the bytes they cover allow up front (16 bytes a pixel, as the reader's decoding takes).
    return !cover.Shared() ||
           AllocateUpFront(SaturatingProduct(static_cast<int64_t>(imagePixels), 16), cover.Bytes());
  } catch (const std::bad_alloc &) {
    return false;
  }
}

} // namespace

bool SoundTilesFillTheirSize(const FITSfile &hdu) {
  switch (hdu.compress_type) {
  case RICE_1:
  case PLIO_1:
  case HCOMPRESS_1:
  case GZIP_1:
  case GZIP_2:
    return true;
  default:
    return false;
  }
}

uint64_t MaxSoundCellLength(const FITSfile &hdu, uint64_t pixels, bool keptWhole) {
  if (pixels > UINT64_MAX / 64)
    return UINT64_MAX;
  // A tile decodes to at most 8 bytes a pixel (gzip tiles to any of 1, 2, 4 or 8).
  const uint64_t raw = pixels * 8;
  if (keptWhole)
    return DeflatedAtMost(raw);
  switch (hdu.compress_type) {
  case RICE_1:
    return MaxRiceStreamBytes(static_cast<int64_t>(pixels), hdu.rice_blocksize, hdu.rice_bytepix);
  case PLIO_1: // the header, then per pixel at most a high value (two words) and a store
    return 8 + 3 * pixels;
  case HCOMPRESS_1: // up to 64 bit planes of about two bits a pixel, and their tree codes
    return 16 * pixels + 1024;
  case GZIP_1:
  case GZIP_2:
    return DeflatedAtMost(raw);
  default: // the tile stored raw, or in a coder of about deflate's bound
    return DeflatedAtMost(raw) + 1024;
  }
}

uint64_t LeastCompressedBytes(fitsfile *f) {
  int st = 0;
  if (!Fits().isCompressedImage(f, &st))
    return 0;
  const FITSfile &hdu = *f->Fptr;
  TileGrid grid;
  uint64_t pixels = 0;
  if (!GridOf(hdu, grid, pixels))
    return UINT64_MAX;
  int64_t tiles = 1;
  for (int d = 0; d < grid.naxis; ++d)
    tiles = SaturatingProduct(tiles, (std::max<int64_t>(grid.axes[d], 0) + grid.tile[d] - 1) /
                                         grid.tile[d]);
  // The shortest stream each decoder takes: a Rice tile's first value and a code, an HCOMPRESS
  // header and its end code, a PLIO list's header of three words, a deflate stream in the
  // smaller of its wrappers (zlib's, which the library also inflates).
  constexpr uint64_t kLeastDeflated = 2 + 2 + 4;
  uint64_t least = 1;
  switch (hdu.compress_type) {
  case RICE_1:
    least = (hdu.rice_bytepix == 1 ? 1 : hdu.rice_bytepix == 2 ? 2 : 4) + 1;
    break;
  case HCOMPRESS_1:
    least = kHcompressHeadBytes + 1;
    break;
  case PLIO_1:
    least = 3 * 2;
    break;
  case GZIP_1:
  case GZIP_2:
    least = kLeastDeflated;
    break;
  default:
    break;
  }
  // Tiles kept whole instead: deflated, or as raw values of at least four bytes.
  if (hdu.cn_gzip_data > 0)
    least = std::min(least, kLeastDeflated);
  if (hdu.cn_uncompressed > 0)
    least = std::min<uint64_t>(least, 4);
  return static_cast<uint64_t>(SaturatingProduct(tiles, static_cast<int64_t>(least)));
}

bool TileCellsAreBounded(fitsfile *f, FitsFileBytes &bytes) {
  int st = 0;
  if (!Fits().isCompressedImage(f, &st))
    return st == 0;
  CheckedTable table(f, bytes);
  return CellsAreBounded(f, table, bytes);
}

// CFITSIO reads each tile's cell as long as its descriptor says, whatever the type, so cells
// longer than their tile can need are refused first (CellsAreBounded). It sizes its buffer for a
// gzip-compressed tile by the stream's own trailer and inflates on past it; so each gzip stream
// is inflated here, bounded by its tile, and must give its pixels in the values its writers make
// (GzipTileValueBytes): the library takes a tile's values by the size it inflates to (it fails on
// other sizes without freeing its bytes, reads a byte tile of a 16-bit image from a buffer of
// another size, and two bytes a pixel of a lossless float image as doubles). The tiles of the
// column kept for tiles that could not be quantised hold no more than their pixels at 8 bytes.
bool CompressedTilesAreSound(fitsfile *f, FitsFileBytes &bytes) {
  int st = 0;
  if (!Fits().isCompressedImage(f, &st))
    return st == 0;
  CheckedTable table(f, bytes);
  if (!CellsAreBounded(f, table, bytes))
    return false;
  // What CFITSIO took from the header when it moved to this HDU is what it decodes with: the
  // ZNAMEi/ZVALi keywords alone do not tell it (they may be out of order or incomplete).
  const FITSfile &hdu = *f->Fptr;
  const int type = hdu.compress_type, column = hdu.cn_compressed;
  const bool gzip = type == GZIP_1 || type == GZIP_2, rice = type == RICE_1, plio = type == PLIO_1;
  const int blockSize = hdu.rice_blocksize, bytePix = hdu.rice_bytepix;
  const int cellBytes = plio ? 2 : 1;
  const uint64_t tilePixels = CompressedTilePixels(f);
  TileGrid grid;
  uint64_t imagePixels = 0;
  LONGLONG rows = 0;
  if (!GridOf(hdu, grid, imagePixels) || Fits().getNumRowsLL(f, &rows, &st) ||
      (rice && blockSize < 1))
    return false;
  if (imagePixels == 0) // no pixels, nothing is decompressed; nor are there tiles
    return rows == 0;
  if (tilePixels == 0 || tilePixels > UINT64_MAX / 8)
    return false;

  std::vector<uint8_t> tileBytes;
  GzipBuffers gzipBuffers;
  for (LONGLONG row = 1;; ++row) {
    // Every tile is walked: a tile without a row the library fails on, after it may have made
    // room for the tile.
    if (row > rows)
      return false;
    const uint64_t pixels = static_cast<uint64_t>(grid.Pixels());
    LONGLONG length = 0, offset = 0;
    if (Fits().readDescriptLL(f, column, row, &length, &offset, &st))
      return false;
    uint64_t decoded = 0;
    const bool own = length > 0;
    // A tile decoded from its cell is undone from its dither seed's entry on: outside the table
    // the library reads before or past it. Tiles kept whole take no seed.
    if (own && (hdu.dither_seed < 1 || hdu.dither_seed > kDitherRandoms))
      return false;
    if (length > 0 && gzip) { // an empty cell means the tile is kept in another column
      const uint64_t size = pixels * static_cast<uint64_t>(GzipTileValueBytes(hdu));
      if (size == 0 || !GzipCellInflates(table, offset, length, size, decoded, gzipBuffers) ||
          decoded != size)
        return false;
    } else if (length > 0 && (rice || plio || type == HCOMPRESS_1)) {
      const size_t n = static_cast<size_t>(length) * static_cast<size_t>(cellBytes);
      try {
        tileBytes.resize(n + kRicePadding);
      } catch (const std::bad_alloc &) {
        return false;
      }
      std::memset(tileBytes.data() + n, 0, kRicePadding);
      if (!table.Read(offset, 0, static_cast<LONGLONG>(n), tileBytes.data()) ||
          !(rice   ? DecodeRiceTile(tileBytes.data(), n, static_cast<int64_t>(pixels), blockSize,
                                    bytePix, nullptr)
            : plio ? PlioTileIsSound(tileBytes.data(), n, static_cast<int64_t>(pixels))
                   : HcompressTileIsSound(tileBytes.data(), n, static_cast<int64_t>(pixels))))
        return false;
    }
    // The library reads a tile of that column as values of the image's ZBITPIX, and only where
    // the tile's own cell is empty and there is no column of tiles kept uncompressed. A tile kept
    // in neither column it fails on (after it may have made room for the tile): refused here.
    if (!own && hdu.cn_uncompressed < 1 &&
        (hdu.cn_gzip_data < 1 ||
         Fits().readDescriptLL(f, hdu.cn_gzip_data, row, &length, &offset, &st) || length <= 0 ||
         !GzipCellInflates(table, offset, length, pixels * 8, decoded, gzipBuffers) ||
         decoded != pixels * static_cast<uint64_t>(std::abs(hdu.zbitpix) / 8)))
      return false;
    if (!grid.Next())
      return true;
  }
}
