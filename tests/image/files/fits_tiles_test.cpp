/*
 * Holds the program's own decoding of compressed FITS tiles against the FITS library's decoding of
 * the same bytes. Single Rice streams and gzip members are decoded from memory first; whole images
 * are written to temporary files and read by both roads. In the image tests a FitsReader opens the
 * file and selects a frame, and its handle and bytes then go to FitsTiles::Take, which must accept
 * them before a run of elements is read. Both roads work on that one open handle, so a scale set
 * on it has to show in both results. Apart from the Rice and gzip streams, expected values come
 * from the library at run time rather than from tables kept here.
 */
#include "image/files/fits_reader.h"
#include "image/files/fits_tile_check.h"
#include "image/files/fits_tiles.h"
#include "image/files/fits_words.h"

#include "fits_test_util.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace imagefiles_test;

// The library's Rice coder, exported though declared in its internal header only.
extern "C" {
// These prototypes are copied by hand, and C linkage carries no parameter types: one that differed
// from the library's would still link and then pass wrong arguments. The encoders return the
// number of bytes written, the decoders a status that is zero on success.
int fits_rcomp(int a[], int nx, unsigned char *c, int clen, int nblock);
int fits_rcomp_short(short a[], int nx, unsigned char *c, int clen, int nblock);
int fits_rcomp_byte(signed char a[], int nx, unsigned char *c, int clen, int nblock);
// The decoders fill unsigned arrays where the encoders take signed ones, so their results must be
// converted before they can be compared with the reader's 32-bit signed values.
int fits_rdecomp(unsigned char *c, int clen, unsigned int array[], int nx, int nblock);
int fits_rdecomp_short(unsigned char *c, int clen, unsigned short array[], int nx, int nblock);
int fits_rdecomp_byte(unsigned char *c, int clen, unsigned char array[], int nx, int nblock);
}

namespace {

// A stream padded as the walk needs it.
std::vector<uint8_t> Padded(const uint8_t *bytes, size_t n) {
  // The zeros added here are not part of the stream: callers go on passing the true length beside
  // the padded buffer, and the decoder must refuse a stream that needs more than that length.
  std::vector<uint8_t> p(n + kRicePadding, 0);
  std::memcpy(p.data(), bytes, n);
  return p;
}

// The library's own decoding of a stream into 32-bit values as the reader takes them.
bool LibraryDecode(std::vector<uint8_t> stream, size_t count, int pixels, int block, int bytePix,
                   std::vector<int32_t> &out) {
  // `out` gets its size here, so a caller may hand in an empty vector. The stream comes by value
  // because the library's decoders take a pointer to bytes that are not const.
  out.assign(static_cast<size_t>(pixels), 0);
  int st = 0;
  if (bytePix == 1) {
    std::vector<unsigned char> v(out.size());
    st = fits_rdecomp_byte(stream.data(), static_cast<int>(count), v.data(), pixels, block);
    // Bytes widen as unsigned: 255 stays 255.
    std::copy(v.begin(), v.end(), out.begin());
  } else if (bytePix == 2) {
    std::vector<unsigned short> v(out.size());
    st = fits_rdecomp_short(stream.data(), static_cast<int>(count), v.data(), pixels, block);
    // Sixteen-bit values are taken as signed, unlike the bytes above: 65535 comes out as -1.
    for (size_t i = 0; i < v.size(); ++i)
      out[i] = static_cast<int16_t>(v[i]);
  } else {
    std::vector<unsigned int> v(out.size());
    st = fits_rdecomp(stream.data(), static_cast<int>(count), v.data(), pixels, block);
    // The 32 bits are kept and only their reading changes: 4294967295 becomes -1.
    for (size_t i = 0; i < v.size(); ++i)
      out[i] = static_cast<int32_t>(v[i]);
  }
  return st == 0;
}

} // namespace

// Each stream is decoded by both decoders and the two results are compared with each other, not
// with the values that were encoded. The random generator has a fixed seed, so a trial number in a
// failure message names the same stream on the next run, as long as the draws before it stay in
// the same number and order.
TEST(FitsTiles, StreamsDecodeAsTheLibraryDecodesThem) {
  // Streams the library's encoder wrote, of every code kind: zero blocks, Rice codes of small
  // and large numbers of low bits, directly stored differences, differences that wrap.
  std::mt19937 random(7);
  for (int bytePix : {1, 2, 4})
    for (int block : {16, 32})
      for (int kind = 0; kind < 5; ++kind) {
        // None of these lengths, 1000 to 1148, is a multiple of 16 or 32, so each stream ends in a
        // short block: 1000 pixels make 62 blocks of 16 and one of 8.
        const int n = 1000 + kind * 37;
        std::vector<int32_t> values(static_cast<size_t>(n));
        // All bits of the pixel's width set, which makes it both the largest value and the mask
        // used below.
        const int64_t top = bytePix == 1 ? 255 : bytePix == 2 ? 65535 : 4294967295LL;
        for (int i = 0; i < n; ++i) {
          uint64_t r = random();
          int64_t v = kind == 0   ? 1234 % (top + 1)                   // flat
                      : kind == 1 ? 100 + static_cast<int64_t>(r % 7)  // small noise
                      : kind == 2 ? static_cast<int64_t>(r % 5000) * 3 // wide noise
                      : kind == 3 ? static_cast<int64_t>(r & top)      // everything
                                  : (i % 2 ? top : 0);                 // extremes
          // Wraps the values that are too wide for the pixel: the wide noise reaches 4999 * 3 =
          // 14997, which leaves 149 in a byte.
          v &= top;
          // In four bytes the extreme 4294967295 turns into -1 here; narrower values keep their
          // positive form until they are copied into the encoder's signed type below.
          values[static_cast<size_t>(i)] = static_cast<int32_t>(v);
        }
        // Eight bytes a pixel is twice what the widest pixel takes when stored directly, which
        // leaves ample room for the codes that head each block.
        std::vector<uint8_t> stream(static_cast<size_t>(n) * 8 + 64);
        int length = 0;
        if (bytePix == 1) {
          std::vector<signed char> a(values.begin(), values.end());
          length =
              fits_rcomp_byte(a.data(), n, stream.data(), static_cast<int>(stream.size()), block);
        } else if (bytePix == 2) {
          std::vector<short> a(values.begin(), values.end());
          length =
              fits_rcomp_short(a.data(), n, stream.data(), static_cast<int>(stream.size()), block);
        } else {
          length =
              fits_rcomp(values.data(), n, stream.data(), static_cast<int>(stream.size()), block);
        }
        // The length is cast to an unsigned size below, so a failed encoding has to stop the test
        // here.
        ASSERT_GT(length, 0);
        const std::vector<uint8_t> padded = Padded(stream.data(), static_cast<size_t>(length));
        std::vector<int32_t> ours(static_cast<size_t>(n)), theirs;
        SCOPED_TRACE("bytes " + std::to_string(bytePix) + ", block " + std::to_string(block) +
                     ", kind " + std::to_string(kind));
        // The decoder gets the padded buffer but the unpadded length, so it can tell the stream's
        // own bytes from the zeros after them.
        ASSERT_TRUE(DecodeRiceTile(padded.data(), static_cast<size_t>(length), n, block, bytePix,
                                   ours.data()));
        ASSERT_TRUE(LibraryDecode(padded, static_cast<size_t>(length), n, block, bytePix, theirs));
        EXPECT_EQ(ours, theirs);
        // One byte short: refused, as the tile check refuses it.
        EXPECT_FALSE(DecodeRiceTile(padded.data(), static_cast<size_t>(length) - 1, n, block,
                                    bytePix, ours.data()));
      }
  // Damaged streams: the walk takes exactly those the library decodes without reading past
  // their bytes (given room to run on: zeros, then ones), and to the same values.
  int taken = 0;
  for (int trial = 0; trial < 200000; ++trial) {
    // The three pixel widths take turns, while the lengths, pixel counts and block sizes are drawn
    // at random, down to a single byte, pixel or block of one.
    const int bytePix = trial % 3 == 0 ? 1 : trial % 3 == 1 ? 2 : 4;
    const size_t count = 1 + random() % 40;
    const int pixels = 1 + static_cast<int>(random() % 60),
              block = 1 + static_cast<int>(random() % 40);
    std::vector<uint8_t> bytes(count);
    // About a quarter of the bytes are forced to zero. A Rice code counts zero bits up to the next
    // one, so zero bytes give long counts that run across bytes and often past the end.
    for (uint8_t &b : bytes)
      b = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
    const std::vector<uint8_t> padded = Padded(bytes.data(), count);
    std::vector<uint8_t> room = padded;
    // The ones at the end stop any count of zeros that has run through the padding; without them
    // the library could walk off the buffer on a stream it is about to refuse.
    room.resize(count + 4096, 0xff);
    std::vector<int32_t> ours(static_cast<size_t>(pixels)), theirs;
    const bool ok = DecodeRiceTile(padded.data(), count, pixels, block, bytePix, ours.data());
    // Taking and refusing must both agree: a stream the library decodes and the walk refuses fails
    // the test just as the opposite does.
    ASSERT_EQ(LibraryDecode(room, count, pixels, block, bytePix, theirs), ok) << "trial " << trial;
    if (!ok)
      continue;
    ++taken;
    ASSERT_EQ(ours, theirs) << "trial " << trial << ", " << pixels << " pixels, block " << block;
  }
  // Guards against a hollow pass: if both decoders refused nearly every random stream, the
  // comparison of values above would hardly ever run.
  EXPECT_GT(taken, 100);
}

namespace {

// Sizes that the tile shapes do not divide evenly: tiles of 16 x 8 leave a last column 13 wide (45
// - 32) and a last row 5 high (21 - 16), so cut tiles are read too.
constexpr long kW = 45, kH = 21;

// One image to write and read. The spec also decides which values go in, through its pixel type,
// its dithering and whether it is lossless.
struct TileCase {
  const char *what;
  FitsSpec spec;
  // What Take must answer. A case expected to be refused ends there and none of its values are
  // read.
  bool taken = true;
};

// A slow wave with a repeating noise of 0 to 60 on top, for element `k` counted from zero. It
// stays between 500 and 1160, so the scalings applied by the callers can be checked for range by
// hand.
double Sky(long long k) {
  const double v =
      800 + 300 * std::sin(static_cast<double>(k) * 0.013) + static_cast<double>((k * 7919) % 61);
  return v;
}

// Compares integer samples of type T with those made from the library's doubles. The doubles pass
// through ValuesToSamples with a scale of 1 and an offset of 0, since the library has already
// applied the handle's scale; the report of clipped values must agree as well as the samples.
template <class T>
void ExpectSamples(FitsReader &reader, FitsTiles &tiles, LONGLONG first, LONGLONG n) {
  // Samples are read with a null value of 0, which checks none: an undefined value comes as
  // its BLANK scaled, as in a plain file, whichever road the tiles take.
  std::vector<double> values = LibraryValues<double>(reader, first, n, TDOUBLE);
  double blank = 0;
  // A status of its own: where the image has no BLANK the key read fails, the replacement is
  // skipped and the error goes no further.
  int st = 0;
  // Undefined values arrive as NaN, the one value that differs from itself. They are put back with
  // the scale now set on the handle, not the header's: a BLANK of 900 under scale 0.5 and offset
  // 100 becomes 550.
  if (!fits_read_key(reader.file, TDOUBLE, "BLANK", &blank, nullptr, &st))
    for (double &v : values)
      if (v != v)
        v = blank * reader.file->Fptr->cn_bscale + reader.file->Fptr->cn_bzero;
  std::vector<T> expected(static_cast<size_t>(n)), got(static_cast<size_t>(n));
  // Made before the tiles are read, so that both the samples and the clip flag are settled by the
  // library's road alone.
  const bool clipped = ValuesToSamples(values.data(), values.size(), 1.0, 0.0, expected.data());
  bool ourClip = false;
  ASSERT_EQ(tiles.ReadSamples(first, n, got.data(), ourClip), TileRead::Done);
  EXPECT_EQ(got, expected) << sizeof(T) << " bytes";
  EXPECT_EQ(ourClip, clipped);
}

// Values of the run from element `first` read by `tiles` as floats and doubles, as the library
// reads them.
void ExpectValuesAsTheLibraryReadsThem(FitsReader &reader, FitsTiles &tiles, LONGLONG first,
                                       LONGLONG count) {
  // Floats and doubles are read separately, since each target type is its own conversion and a
  // match in one does not prove the other.
  std::vector<float> f(static_cast<size_t>(count));
  std::vector<double> d(static_cast<size_t>(count));
  ASSERT_EQ(tiles.ReadValues(first, count, f.data()), TileRead::Done);
  ASSERT_EQ(tiles.ReadValues(first, count, d.data()), TileRead::Done);
  // Undefined values are NaN, which a plain comparison of vectors would count as different even
  // where both roads agree, hence SameValues.
  EXPECT_TRUE(SameValues(f, LibraryValues<float>(reader, first, count, TFLOAT)));
  EXPECT_TRUE(SameValues(d, LibraryValues<double>(reader, first, count, TDOUBLE)));
}

} // namespace

// Every case of tiles at image height `kH`, short and taller than a band.
static void ReadTilesAsTheLibrary(const long kH) {
  // Floats kept lossless hold what no quantised tile does: infinities, zeros of either sign and
  // values too small for the exponent, which the library's reads take as their own.
  const auto special = [](long long k) {
    // The first matching test wins. Element 4 is NaN, element 5 plus infinity and element 64 minus
    // infinity, by the parity of `k`. The 1e-40 is below the smallest normal 32-bit float but an
    // ordinary double, so the two pixel types store it differently.
    return k % 53 == 4   ? std::nan("")
           : k % 59 == 5 ? (k % 2 ? 1.0 : -1.0) * std::numeric_limits<double>::infinity()
           : k % 61 == 6 ? -0.0
           : k % 67 == 7 ? 1e-40
                         : Sky(k) * 0.37 - 100;
  };
  const auto withNulls = [](long long k) { return k % 53 == 4 ? std::nan("") : Sky(k) * 0.37; };
  const auto withZeros = [](long long k) {
    // Exact zeros matter to the second dithering method, which keeps them exact instead of
    // dithering them. The offset of 200 puts the other values between about -15 and 229, so there
    // are negative ones and ones close to zero as well.
    return k % 53 == 4 ? std::nan("") : k % 29 == 3 ? 0.0 : Sky(k) * 0.37 - 200;
  };
  // Rice, both gzip kinds and HCOMPRESS are crossed with pixel types, scales and tile shapes. One
  // case is to be refused: Rice tiles narrower than the image, although gzip tiles of the same 16
  // x 8 are taken. Here `kH` is the function's parameter, not the constant, so tiles as high as
  // the image grow with it.
  const TileCase cases[] = {
      {"16-bit unsigned, row tiles",
       {.bitpix = 16,
        .axes = {kW, kH},
        .numbers = {{"BZERO", 32768}},
        .compression = RICE_1,
        .tile = {kW, 1}}},
      {"16-bit signed, tiles of 4 rows",
       {.bitpix = 16, .axes = {kW, kH}, .compression = RICE_1, .tile = {kW, 4}}},
      {"16-bit scaled",
       {.bitpix = 16,
        .axes = {kW, kH},
        .numbers = {{"BSCALE", 2.5}, {"BZERO", 7}},
        .compression = RICE_1,
        .tile = {kW, 3}}},
      {"16-bit with BLANK",
       {.bitpix = 16,
        .axes = {kW, kH},
        .numbers = {{"BLANK", 900}},
        .compression = RICE_1,
        .tile = {kW, 2}}},
      {"8-bit, one tile", {.bitpix = 8, .axes = {kW, kH}, .compression = RICE_1, .tile = {kW, kH}}},
      {"32-bit, offset",
       {.bitpix = 32,
        .axes = {kW, kH},
        .numbers = {{"BZERO", 2147483648.0}},
        .compression = RICE_1,
        .tile = {kW, 3}}},
      {"16-bit, three layers",
       {.bitpix = 16, .axes = {kW, kH, 3}, .compression = RICE_1, .tile = {kW, 5, 1}}},
      {"float, dither 1, undefined values",
       {.bitpix = -32, .axes = {kW, kH}, .compression = RICE_1, .tile = {kW, 1}}},
      {"float, dither 2, zeros and undefined values",
       {.bitpix = -32,
        .axes = {kW, kH},
        .compression = RICE_1,
        .tile = {kW, 2},
        .quantize = SUBTRACTIVE_DITHER_2}},
      {"float, no dither",
       {.bitpix = -32,
        .axes = {kW, kH},
        .compression = RICE_1,
        .tile = {kW, 3},
        .quantize = NO_DITHER}},
      {"float, dither from the table's end",
       {.bitpix = -32,
        .axes = {kW, kH},
        .compression = RICE_1,
        .tile = {kW, 4},
        .ditherSeed = 9999}},
      {"double, dither 1",
       {.bitpix = -64, .axes = {kW, kH}, .compression = RICE_1, .tile = {kW, 2}}},
      {"float, three layers",
       {.bitpix = -32, .axes = {kW, kH, 3}, .compression = RICE_1, .tile = {kW, kH, 1}}},
      {"tiles narrower than the image",
       {.bitpix = 16, .axes = {kW, kH}, .compression = RICE_1, .tile = {16, 8}},
       false},
      {"gzip, 16-bit unsigned, row tiles",
       {.bitpix = 16,
        .axes = {kW, kH},
        .numbers = {{"BZERO", 32768}},
        .compression = GZIP_1,
        .tile = {kW, 1}}},
      {"gzip 2, 16-bit unsigned, columns",
       {.bitpix = 16,
        .axes = {kW, kH},
        .numbers = {{"BZERO", 32768}},
        .compression = GZIP_2,
        .tile = {1, kH}}},
      {"gzip 2, 16-bit signed, rectangles",
       {.bitpix = 16, .axes = {kW, kH}, .compression = GZIP_2, .tile = {16, 8}}},
      {"gzip, 16-bit with BLANK, columns",
       {.bitpix = 16,
        .axes = {kW, kH},
        .numbers = {{"BLANK", 900}},
        .compression = GZIP_1,
        .tile = {1, kH}}},
      {"gzip, 8-bit, columns",
       {.bitpix = 8, .axes = {kW, kH}, .compression = GZIP_1, .tile = {1, kH}}},
      {"gzip 2, 8-bit, columns of three",
       {.bitpix = 8, .axes = {kW, kH}, .compression = GZIP_2, .tile = {3, kH}}},
      {"gzip, 32-bit, offset, rectangles",
       {.bitpix = 32,
        .axes = {kW, kH},
        .numbers = {{"BZERO", 2147483648.0}},
        .compression = GZIP_1,
        .tile = {7, 5}}},
      {"gzip 2, 32-bit, rectangles",
       {.bitpix = 32, .axes = {kW, kH}, .compression = GZIP_2, .tile = {10, 4}}},
      {"gzip 2, 16-bit scaled, three layers",
       {.bitpix = 16,
        .axes = {kW, kH, 3},
        .numbers = {{"BSCALE", 2.5}, {"BZERO", 7}},
        .compression = GZIP_2,
        .tile = {9, 5, 1}}},
      {"gzip, float, dither 1, rectangles",
       {.bitpix = -32, .axes = {kW, kH}, .compression = GZIP_1, .tile = {10, 4}}},
      {"gzip, float, dither 1, columns of seven",
       {.bitpix = -32, .axes = {kW, kH}, .compression = GZIP_1, .tile = {7, kH}}},
      {"gzip 2, float, dither 2, columns",
       {.bitpix = -32,
        .axes = {kW, kH},
        .compression = GZIP_2,
        .tile = {1, kH},
        .quantize = SUBTRACTIVE_DITHER_2}},
      {"gzip, float, no dither, row tiles",
       {.bitpix = -32,
        .axes = {kW, kH},
        .compression = GZIP_1,
        .tile = {kW, 2},
        .quantize = NO_DITHER}},
      {"gzip 2, double, dither 1, from the table's end",
       {.bitpix = -64,
        .axes = {kW, kH},
        .compression = GZIP_2,
        .tile = {8, 3},
        .ditherSeed = 9999}},
      {"gzip, float lossless, rectangles",
       {.bitpix = -32, .axes = {kW, kH}, .compression = GZIP_1, .tile = {6, 7}, .lossless = true}},
      {"gzip, float lossless, row tiles, null check",
       {.bitpix = -32,
        .axes = {kW, kH},
        .numbers = {{"ZBLANK", -999}},
        .compression = GZIP_1,
        .tile = {kW, 5},
        .lossless = true}},
      {"gzip 2, float lossless, scaled",
       {.bitpix = -32,
        .axes = {kW, kH},
        .numbers = {{"BSCALE", 0.5}, {"BZERO", 3}},
        .compression = GZIP_2,
        .tile = {kW, 3},
        .lossless = true}},
      {"gzip 2, double lossless, columns",
       {.bitpix = -64, .axes = {kW, kH}, .compression = GZIP_2, .tile = {1, kH}, .lossless = true}},
      {"hcompress, 16-bit unsigned, row tiles",
       {.bitpix = 16,
        .axes = {kW, kH},
        .numbers = {{"BZERO", 32768}},
        .compression = HCOMPRESS_1,
        .tile = {kW, 16}}},
      {"hcompress lossy, smoothed, 16-bit with BLANK, rectangles",
       {.bitpix = 16,
        .axes = {kW, kH},
        .numbers = {{"BLANK", 900}},
        .compression = HCOMPRESS_1,
        .tile = {16, 8},
        .hcompressScale = 2.5,
        .hcompressSmooth = true}},
      {"hcompress, 8-bit, columns of four",
       {.bitpix = 8, .axes = {kW, kH}, .compression = HCOMPRESS_1, .tile = {4, kH}}},
      {"hcompress lossy, 32-bit, offset, three layers",
       {.bitpix = 32,
        .axes = {kW, kH, 3},
        .numbers = {{"BZERO", 2147483648.0}},
        .compression = HCOMPRESS_1,
        .tile = {kW, 7, 1},
        .hcompressScale = 16}},
      {"hcompress, float, dither 1, smoothed",
       {.bitpix = -32,
        .axes = {kW, kH},
        .compression = HCOMPRESS_1,
        .tile = {9, 7},
        .hcompressScale = 4,
        .hcompressSmooth = true}},
      {"hcompress, double, dither 2",
       {.bitpix = -64,
        .axes = {kW, kH},
        .compression = HCOMPRESS_1,
        .tile = {kW, 6},
        .quantize = SUBTRACTIVE_DITHER_2}},
  };
  for (const TileCase &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = TempPath("own_tiles.fits");
    const bool zeros = c.spec.quantize == SUBTRACTIVE_DITHER_2;
    // Lossless images get the special values. Quantised ones get undefined values, with exact
    // zeros added where the dithering treats them apart. For 16 and 32 bits the formula gives 500
    // to 2480, a range that takes in the BLANK of 900 used by some cases.
    WriteFitsFile(name, c.spec, [&](long long k) {
      if (c.spec.lossless)
        return special(k);
      return c.spec.bitpix < 0 ? (zeros ? withZeros(k) : withNulls(k))
                               : std::round(Sky(k) * (c.spec.bitpix == 8 ? 0.2 : 3) - 1000);
    });
    FitsReader reader;
    ASSERT_GE(reader.Open(name.c_str()), 1);
    ASSERT_TRUE(reader.SelectFrame(0));
    FitsTiles tiles;
    // The frame has to be selected first: Take works from the handle as it stands, together with
    // the file's bytes held by the reader.
    ASSERT_EQ(tiles.Take(reader.file, reader.bytes), c.taken);
    if (!c.taken)
      continue;
    // Elements run through all layers one after another, so a third axis multiplies the count.
    long long n = kW * kH * (c.spec.axes.size() > 2 ? c.spec.axes[2] : 1);
    // The whole HDU, a run starting and ending inside tiles, twice with other scales.
    const std::pair<LONGLONG, LONGLONG> runs[] = {{1, n}, {kW + 3, kW * 5 + 7}, {n - 50, 50}};
    // The first pair leaves stored values as they are; the others change the scale after Take, so
    // a scale remembered from that moment would give wrong values.
    const std::pair<double, double> scales[] = {{1.0, 0.0}, {0.5, 100.0}, {1.0, 32768.0}};
    for (const auto &[scale, zero] : scales) {
      int st = 0;
      // Replaces the header's BSCALE and BZERO for later reads through this handle; the file
      // itself is not changed.
      fits_set_bscale(reader.file, scale, zero, &st);
      // Elements count from 1. The run from 48 with 232 elements starts at the third pixel of the
      // second row and ends at element 279, the ninth pixel of the seventh row.
      for (const auto &[first, count] : runs) {
        SCOPED_TRACE("from " + std::to_string(first) + ", scale " + std::to_string(scale));
        ExpectValuesAsTheLibraryReadsThem(reader, tiles, first, count);
        // Sample reads are compared for integer images only; float images are checked through
        // their values above.
        if (c.spec.bitpix > 0) {
          ExpectSamples<uint16_t>(reader, tiles, first, count);
          ExpectSamples<int16_t>(reader, tiles, first, count);
          ExpectSamples<uint8_t>(reader, tiles, first, count);
        }
      }
    }
    // Bands down the layer, as a load reads it.
    constexpr long kBand = 40;
    // Only the first layer is walked, with the last scale still set. A height of 21 makes a single
    // short band; 300 makes seven bands of 40 and one of 20, so a tile as high as the image is
    // needed again for each band.
    for (LONGLONG row = 0; row < kH; row += kBand)
      ExpectValuesAsTheLibraryReadsThem(reader, tiles, row * kW + 1,
                                        std::min<LONGLONG>(kBand, kH - row) * kW);
  }
}

TEST(FitsTiles, ImagesReadAsTheLibraryReadsThem) {
  ReadTilesAsTheLibrary(kH);
  // Taller than a band, so that band ends fall inside the tiles that span the whole height.
  ReadTilesAsTheLibrary(300);
}

TEST(FitsTiles, ImagesOfOtherValueTypesAreLeftToTheLibrary) {
  // A ZBITPIX that is no FITS type (-28): the library combines a float image's scales for -32 and
  // -64 only, and took the tiles' values otherwise than they were decoded here.
  const std::string name = TempPath("other_type.fits");
  // Written as a regular float image first; the type is then changed in the finished file, where
  // the tiles stay as they were encoded.
  WriteFitsFile(name, {.bitpix = -32, .axes = {kW, kH}, .compression = RICE_1, .tile = {kW, 1}},
                [](long long k) { return Sky(k) * 0.37; });
  std::string bytes;
  {
    std::ifstream in(name, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string key = "ZBITPIX =";
  // The search skips the first 2880 bytes, one FITS header block, because the compressed image's
  // keywords stand in the extension after the primary header.
  const auto card = std::search(bytes.begin() + 2880, bytes.end(), key.begin(), key.end());
  ASSERT_NE(card, bytes.end());
  // A FITS card right-aligns an integer so that it ends in column 30, which puts the three
  // characters at offsets 27 to 29. Checking them first keeps the patch from landing on something
  // else.
  ASSERT_TRUE(std::equal(card + 27, card + 30, "-32"));
  // The new text is as long as the old, so no later byte of the file moves.
  std::copy_n("-28", 3, card + 27);
  // The stream is a temporary that is flushed and closed at the end of this statement; the reader
  // opens the file right after.
  std::ofstream(name, std::ios::binary) << bytes;
  FitsReader reader;
  // Opening and selecting must still succeed, so that the refusal below is the tiles' own
  // decision.
  ASSERT_EQ(reader.Open(name.c_str()), 1);
  ASSERT_TRUE(reader.SelectFrame(0));
  FitsTiles tiles;
  EXPECT_FALSE(tiles.Take(reader.file, reader.bytes));
}

TEST(FitsTiles, DitherRunsEndingInsideATileReadAsTheLibraryReadsThem) {
  // A tile's run of random values ends after 9500 to 10000 pixels, and the next run starts at the
  // next table entry: tiles of 100 x 100 (the last one cut short) hold that end. Read whole, from
  // inside a tile's second run, and across a tile's end.
  constexpr long w = 100, h = 250, n = w * h;
  // A seed of 9999 starts next to the end of the library's table of 10000 random values, so the
  // starting entry wraps round within the three tiles of this image.
  const TileCase cases[] = {
      {"float, dither 1", {.bitpix = -32, .axes = {w, h}, .compression = RICE_1, .tile = {w, w}}},
      {"float, dither 2",
       {.bitpix = -32,
        .axes = {w, h},
        .compression = GZIP_2,
        .tile = {w, w},
        .quantize = SUBTRACTIVE_DITHER_2}},
      {"double, dither 1, from the table's end",
       {.bitpix = -64, .axes = {w, h}, .compression = GZIP_1, .tile = {w, w}, .ditherSeed = 9999}},
  };
  // The second run covers elements 9995 to 10004, across the end of the first tile. The third
  // starts 9700 elements into the second tile, reads its last 301 and goes on with 299 of the
  // third, which is cut to 50 rows.
  const std::pair<LONGLONG, LONGLONG> runs[] = {{1, n}, {9995, 10}, {w * w + 9700, 600}};
  for (const TileCase &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = TempPath("dither_runs.fits");
    WriteFitsFile(name, c.spec, [](long long k) { return k % 97 == 3 ? 0.0 : Sky(k) * 0.37; });
    FitsReader reader;
    ASSERT_EQ(reader.Open(name.c_str()), 1);
    ASSERT_TRUE(reader.SelectFrame(0));
    FitsTiles tiles;
    ASSERT_TRUE(tiles.Take(reader.file, reader.bytes));
    for (const auto &[first, count] : runs) {
      SCOPED_TRACE("from " + std::to_string(first));
      ExpectValuesAsTheLibraryReadsThem(reader, tiles, first, count);
    }
  }
}

TEST(FitsTiles, TilesKeptWholeInTheGzipColumnReadAsTheLibraryReadsThem) {
  // A float image keeps a tile it cannot quantise (one value throughout) whole, gzipped, in a
  // column of its own, read whatever the scale set.
  for (int compression : {RICE_1, GZIP_1, GZIP_2}) {
    SCOPED_TRACE(compression);
    const std::string name = TempPath("kept_tile.fits");
    // With tiles of one row, the eighth row is a tile holding nothing but 5.25, while its
    // neighbours vary and can be quantised.
    const auto value = [](long long k) { return k / kW == 7 ? 5.25 : Sky(k) * 0.37; };
    WriteFitsFile(name,
                  {.bitpix = -32, .axes = {kW, kH}, .compression = compression, .tile = {kW, 1}},
                  value);
    FitsReader reader;
    ASSERT_EQ(reader.Open(name.c_str()), 1);
    ASSERT_TRUE(reader.SelectFrame(0));
    FitsTiles tiles;
    ASSERT_TRUE(tiles.Take(reader.file, reader.bytes));
    int st = 0;
    for (const double scale : {1.0, 2.0}) {
      // Set to 2.0 in the second round, where the kept tile must still read as 5.25 while both
      // roads have to agree on the tiles around it.
      fits_set_bscale(reader.file, scale, 0.0, &st);
      std::vector<float> values(static_cast<size_t>(kW * kH));
      ASSERT_EQ(tiles.ReadValues(1, kW * kH, values.data()), TileRead::Done);
      const std::vector<float> library = LibraryValues<float>(reader, 1, kW * kH, TFLOAT);
      // Checks the premise on the library's side: this element lies in the constant row and is not
      // doubled by the scale.
      ASSERT_EQ(library[7 * kW + 3], 5.25f);
      EXPECT_TRUE(SameValues(values, library));
    }
    // Back to a neutral scale before the frame is loaded through the same handle, as the values
    // the picture is compared with are read here.
    fits_set_bscale(reader.file, 1.0, 0.0, &st);
    const std::vector<float> library = LibraryValues<float>(reader, 1, kW * kH, TFLOAT);

    for (bool whole : {false, true}) {
      SCOPED_TRACE(whole ? "whole" : "in bands");
      // Static because only its address is handed over, so the list must outlive the reads that
      // use it. Its presence is what makes the reader load the frame whole, though it names no bad
      // pixel.
      static const Arry noEntries;
      ImageFileIter it(nullptr, nullptr);
      if (whole)
        it.badPixelData = &noEntries;
      ASSERT_TRUE(reader.ReadFrame(0, true, it));
      ASSERT_TRUE(it.array);
      // Without this the pixels could match because the library had read them, and the test would
      // say nothing about the tiles.
      EXPECT_TRUE(reader.tiles.Active());
      const bool flip = reader.FirstRowIsTop(false);
      for (long y = 0; y < kH; ++y)
        for (long x = 0; x < kW; ++x) {
          // Where the file's first row is the bottom one, picture row 0 is file row 20.
          const long row = flip ? kH - 1 - y : y;
          // Samples drop the fraction, so the 5.25 of the kept tile is expected as 5.
          ASSERT_EQ(PixelAt(*it.array, static_cast<int>(x), static_cast<int>(y)).w[0],
                    static_cast<int>(library[static_cast<size_t>(row * kW + x)]))
              << x << "," << y;
        }
    }
  }
}

namespace {

// A gzip member of the bytes; `headerCrc` adds the header's own checksum, as zlib can write it.
std::vector<uint8_t> Gzip(const std::vector<uint8_t> &data, bool headerCrc) {
  // Fifteen window bits plus 16 is how zlib is asked for a gzip wrapper instead of its own.
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  gz_header header{};
  header.hcrc = headerCrc ? 1 : 0;
  // zlib keeps a pointer to the header and to this name and reads them during deflate, so both
  // must live until then. The name adds five bytes, its closing zero included, after the fixed
  // ten; the test below relies on that offset.
  char name[] = "tile";
  header.name = reinterpret_cast<Bytef *>(name);
  EXPECT_EQ(deflateSetHeader(&z, &header), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
  z.next_in = const_cast<Bytef *>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // All the output has to fit at once, as there is a single call: the bound is taken after the
  // header was set and has 64 bytes to spare.
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

} // namespace

TEST(FitsTiles, GzipStreamsInflateExactlyToTheirTile) {
  // As the library's inflating takes them: the stream whole, its checksums right (the header's
  // too, which the whole-buffer inflating skips), and for a tile exactly its bytes.
  std::vector<uint8_t> data(5000);
  for (size_t k = 0; k < data.size(); ++k)
    data[k] = static_cast<uint8_t>(k * 7 % 251);
  const std::vector<uint8_t> plain = Gzip(data, false), withCrc = Gzip(data, true);
  std::vector<uint8_t> badCrc = withCrc, trailing = plain, badSum = plain;
  badCrc[10 + 5] ^= 1; // the header's checksum, after the fixed part and the name
  trailing.push_back(0);
  // A gzip stream ends with a four-byte checksum and a four-byte length, so the sixth byte from
  // the end is the checksum's third.
  badSum[badSum.size() - 6] ^= 1; // the data's checksum
  // The streams are held by reference and must outlive the table; `size` is the tile's expected
  // length, which need not be the stream's.
  struct Case {
    const char *what;
    const std::vector<uint8_t> &stream;
    size_t size;
    bool sound;
  };
  const Case cases[] = {{"plain", plain, data.size(), true},
                        {"header checksum", withCrc, data.size(), true},
                        {"wrong header checksum", badCrc, data.size(), false},
                        {"bytes after the stream", trailing, data.size(), false},
                        {"wrong data checksum", badSum, data.size(), false},
                        {"tile larger than the stream's bytes", plain, data.size() + 1, false},
                        {"tile smaller than the stream's bytes", plain, data.size() - 1, false},
                        {"cut short", plain, data.size(), false}};
  // One inflater serves all the cases, so what it keeps from one stream must not disturb the next.
  GzipTileInflater inflater;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The short stream is picked by the case's name, so renaming that case would hand over the
    // full stream and break its expectation. Nine bytes are the eight of the trailer and the last
    // byte of the compressed data.
    const size_t count = std::string(c.what) == "cut short" ? c.stream.size() - 9 : c.stream.size();
    std::vector<uint8_t> out(c.size);
    EXPECT_EQ(inflater.Inflate(c.stream.data(), count, out.data(), out.size()), c.sound);
    // After a refusal the contents of the buffer are left unchecked.
    if (c.sound) {
      EXPECT_EQ(out, data);
    }
  }
}

TEST(FitsTiles, GzipFilesOfOtherWritersReadAsTheLibraryReadsThem) {
  // Files of siril-cli and python's fitsio, and fpack's own of every gzip kind and tile shape, of
  // every pixel type, where fpack is at hand: decoded here, every value as the library reads it.
  const std::string folder = std::string(ORV_TEST_DATA_DIR) + "/fits/";
  std::vector<std::string> files = {folder + "siril_grey01_gzip2_q16.fit",
                                    folder + "siril_noisy01_gzip1_q4.fit",
                                    folder + "fitsio_noisy01_gzip_q4.fits"};
  // Without the tool the test still runs, on the three stored files alone.
  if (HaveTool("fpack")) {
    const std::string bytes = TempPath("writers_bytes.fits"),
                      words = TempPath("writers_words.fits"),
                      longs = TempPath("writers_longs.fits"),
                      floats = TempPath("writers_floats.fits"),
                      doubles = TempPath("writers_doubles.fits");
    WriteFitsFile(bytes, {.bitpix = 8, .axes = {kW, kH}},
                  [](long long k) { return std::floor(std::fmod(Sky(k), 256.0)); });
    WriteFitsFile(words, {.bitpix = 16, .axes = {kW, kH}, .numbers = {{"BZERO", 32768}}},
                  [](long long k) { return Sky(k) * 20 - 32768; });
    // Gives 0 to about 1.32e9, which uses most of the positive 32-bit range without leaving it.
    WriteFitsFile(longs, {.bitpix = 32, .axes = {kW, kH}},
                  [](long long k) { return std::round(Sky(k) * 2e6) - 1e9; });
    WriteFitsFile(floats, {.bitpix = -32, .axes = {kW, kH}},
                  [](long long k) { return k % 97 == 3 ? std::nan("") : Sky(k) * 0.013; });
    WriteFitsFile(doubles, {.bitpix = -64, .axes = {kW, kH}},
                  [](long long k) { return k % 89 == 5 ? std::nan("") : Sky(k) * 1e-3; });
    // Numbers the outputs so that each has its own file: they are all written before the first is
    // read. The tile shapes below spell out the height 21, so they have to follow `kH` if it
    // changes.
    int n = 0;
    for (const char *type : {"-g", "-g2"})
      for (const char *tiles : {"", "-t 7,5", "-t 1,21", "-t 3,21", "-w"})
        for (const auto &[from, quantise] :
             {std::pair{bytes, ""}, std::pair{words, ""}, std::pair{longs, ""},
              std::pair{floats, "-q 4"}, std::pair{floats, "-qz 4"}, std::pair{floats, "-q0 4"},
              std::pair{floats, "-q 0"}, std::pair{doubles, "-q 4"}, std::pair{doubles, "-qz 4"},
              std::pair{doubles, "-q 0"}}) {
          // Tiles too small to quantise are kept whole, which this leaves to the library for
          // doubles: a last row of tiles one row high.
          if (from == doubles && std::string(tiles) == "-t 7,5")
            continue;
          const std::string to = TempPath("writers_" + std::to_string(n++) + ".fits");
          // Removes what an earlier run left under this name, so the file read later is the one
          // written now.
          std::remove(to.c_str());
          ASSERT_EQ(RunQuiet("fpack " + std::string(type) + " " + tiles + " " + quantise + " -O " +
                             to + " " + from),
                    0)
              << type << " " << tiles << " " << quantise;
          files.push_back(to);
        }
  }
  for (const std::string &name : files) {
    SCOPED_TRACE(name);
    FitsReader reader;
    ASSERT_GE(reader.Open(name.c_str()), 1);
    ASSERT_TRUE(reader.SelectFrame(0));
    FitsTiles tiles;
    // Unlike the table of cases above, no refusal is allowed here: a file left to the library
    // fails the test.
    ASSERT_TRUE(tiles.Take(reader.file, reader.bytes));
    // Widened before multiplying, so the product is not formed in a narrower type.
    const LONGLONG n = static_cast<LONGLONG>(reader.width) * reader.height * reader.layers;
    std::vector<float> f(static_cast<size_t>(n));
    std::vector<double> d(static_cast<size_t>(n));
    ASSERT_EQ(tiles.ReadValues(1, n, f.data()), TileRead::Done);
    ASSERT_EQ(tiles.ReadValues(1, n, d.data()), TileRead::Done);
    EXPECT_TRUE(SameValues(f, LibraryValues<float>(reader, 1, n, TFLOAT)));
    EXPECT_TRUE(SameValues(d, LibraryValues<double>(reader, 1, n, TDOUBLE)));
  }
}
