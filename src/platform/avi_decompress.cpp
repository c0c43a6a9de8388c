// The built-in AVI frame formats and the table of installed decompressors.

#include "platform/avi_decompress.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>

namespace platform {

namespace {

// Turns one stored video sample into a 24-bit bottom-up bitmap with its header in front. Open
// checks the stream's format once and fixes what later calls rely on: the size, the palette, the
// 16-bit layout and, for codes that are not built in, a function looked up in a process-wide
// table. GetFrame then chooses the sample to show, reads it and hands it to Decode, which calls
// that function or converts the rows itself. A function must therefore be installed before Open
// runs.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
// Frames larger than this many pixels per byte of the file cannot come from a real codec.
constexpr uint64_t kMaxPixelsPerFileByte = 1024;
// Limit for the width and for the height without its sign; Open applies it before any sizes are
// multiplied.
constexpr int32_t kMaxSide = 32767;

uint32_t U32(const uint8_t *p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Put32(uint8_t *p, uint32_t v) {
  for (int k = 0; k < 4; ++k)
    p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// Upper-cases a code byte by byte, so 'yuy2' and 'YUY2' give the same key. Each byte is masked to
// 0..255 first, the range std::toupper requires.
uint32_t UpperFourCC(uint32_t c) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k)
    r |= uint32_t(std::toupper(static_cast<int>((c >> (8 * k)) & 0xFF))) << (8 * k);
  return r;
}

enum class Builtin { None, Rgb, Grey, Yuy2, Uyvy };

// The two numeric codes are tested before the letters. None means that the format needs an
// installed function.
Builtin BuiltinOf(uint32_t compression) {
  if (compression == kBiRgb || compression == kBiBitfields)
    return Builtin::Rgb;
  switch (UpperFourCC(compression)) {
  case MakeFourCC('Y', '8', '0', '0'):
  case MakeFourCC('Y', '8', ' ', ' '):
  case MakeFourCC('G', 'R', 'E', 'Y'):
    return Builtin::Grey;
  case MakeFourCC('Y', 'U', 'Y', '2'):
  case MakeFourCC('Y', 'U', 'Y', 'V'):
    return Builtin::Yuy2;
  case MakeFourCC('U', 'Y', 'V', 'Y'):
    return Builtin::Uyvy;
  default:
    return Builtin::None;
  }
}

// The lock guards entries. Keys are stored in upper case, at most one entry per code.
struct CodecTable {
  std::mutex lock;
  std::vector<std::pair<uint32_t, AviDecompressFn>> entries;
};

// A local static is built at the first call, so installing from another file's static initialiser
// finds a ready table.
CodecTable &Codecs() {
  static CodecTable table;
  return table;
}

// The pointer is copied out under the lock and Open keeps it, so removing a codec later does not
// affect decoders already open.
AviDecompressFn FindCodec(uint32_t fourcc) {
  CodecTable &t = Codecs();
  std::lock_guard<std::mutex> guard(t.lock);
  for (auto &e : t.entries)
    if (e.first == UpperFourCC(fourcc))
      return e.second;
  return nullptr;
}

inline uint8_t Clamp8(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// BT.601 studio range to B, G, R.
inline void YuvToBgr(int32_t y, int32_t u, int32_t v, uint8_t *o) {
  // Fixed point with 8 fraction bits; 128 is one half, for rounding. With y = 235 and u = v = 128,
  // c is 298 * 219 + 128 = 65390, and 65390 >> 8 = 255, white; y = 16 gives 0. Strong colours
  // leave 0..255, hence the clamp.
  const int32_t c = 298 * (y - 16) + 128;
  const int32_t d = u - 128, e = v - 128;
  o[0] = Clamp8((c + 516 * d) >> 8);
  o[1] = Clamp8((c - 100 * d - 208 * e) >> 8);
  o[2] = Clamp8((c + 409 * e) >> 8);
}

} // namespace

// The first field is the header's own size: longer headers are accepted, but only their first 40
// bytes are read. On failure out is left untouched. The values themselves are not judged here;
// Open does that.
bool AviBitmapHeader::Parse(const uint8_t *p, size_t n, AviBitmapHeader &out) {
  if (!p || n < 40 || U32(p) < 40)
    return false;
  out.width = static_cast<int32_t>(U32(p + 4));
  out.height = static_cast<int32_t>(U32(p + 8));
  out.planes = static_cast<uint16_t>(p[12] | p[13] << 8);
  out.bitCount = static_cast<uint16_t>(p[14] | p[15] << 8);
  out.compression = U32(p + 16);
  out.sizeImage = U32(p + 20);
  out.xPelsPerMeter = static_cast<int32_t>(U32(p + 24));
  out.yPelsPerMeter = static_cast<int32_t>(U32(p + 28));
  out.clrUsed = U32(p + 32);
  out.clrImportant = U32(p + 36);
  return true;
}

// p must have room for 40 bytes. The size field is written as 40, so Parse accepts the result.
void AviBitmapHeader::Store(uint8_t *p) const {
  Put32(p, 40);
  Put32(p + 4, static_cast<uint32_t>(width));
  Put32(p + 8, static_cast<uint32_t>(height));
  p[12] = static_cast<uint8_t>(planes);
  p[13] = static_cast<uint8_t>(planes >> 8);
  p[14] = static_cast<uint8_t>(bitCount);
  p[15] = static_cast<uint8_t>(bitCount >> 8);
  Put32(p + 16, compression);
  Put32(p + 20, sizeImage);
  Put32(p + 24, static_cast<uint32_t>(xPelsPerMeter));
  Put32(p + 28, static_cast<uint32_t>(yPelsPerMeter));
  Put32(p + 32, clrUsed);
  Put32(p + 36, clrImportant);
}

void InstallAviDecompressor(uint32_t fourcc, AviDecompressFn fn) {
  if (BuiltinOf(fourcc) != Builtin::None)
    return;
  CodecTable &t = Codecs();
  std::lock_guard<std::mutex> guard(t.lock);
  const uint32_t key = UpperFourCC(fourcc);
  auto it = std::find_if(t.entries.begin(), t.entries.end(),
                         [key](const auto &e) { return e.first == key; });
  // The old entry goes first in either case: with a function this replaces it, with null it only
  // removes it.
  if (it != t.entries.end())
    t.entries.erase(it);
  if (fn)
    t.entries.emplace_back(key, fn);
}

std::string FourCCText(uint32_t fourcc) {
  std::string s(4, '?');
  for (int k = 0; k < 4; ++k) {
    const int c = static_cast<int>((fourcc >> (8 * k)) & 0xFF);
    if (std::isprint(c))
      s[static_cast<size_t>(k)] = static_cast<char>(c);
  }
  while (!s.empty() && s.back() == ' ')
    s.pop_back();
  return s;
}

// The decoder keeps a pointer to the stream, so the stream must outlive it. error may be null and
// is written only on failure.
std::unique_ptr<AviFrameDecoder> AviFrameDecoder::Open(const AviStream &stream,
                                                       std::string *error) {
  auto fail = [error](const std::string &text) -> std::unique_ptr<AviFrameDecoder> {
    if (error)
      *error = text;
    return nullptr;
  };
  AviBitmapHeader in;
  const std::vector<uint8_t> &format = stream.Format();
  if (!AviBitmapHeader::Parse(format.data(), format.size(), in))
    return fail("Das Videoformat des Streams ist nicht lesbar.");
  // Widened to 64 bits because the lowest 32-bit height has no positive counterpart.
  const int64_t h = in.height < 0 ? -int64_t{in.height} : in.height;
  if (in.width <= 0 || h <= 0 || in.width > kMaxSide || h > kMaxSide)
    return fail("Die Bildgröße des Videos ist ungültig.");
  const Builtin kind = BuiltinOf(in.compression);
  AviDecompressFn codec = kind == Builtin::None ? FindCodec(in.compression) : nullptr;
  if (kind == Builtin::None && !codec)
    return fail("Das Videoformat \"" + FourCCText(in.compression) + "\" wird nicht unterstützt.");
  if (kind == Builtin::Rgb && in.bitCount != 8 && in.bitCount != 16 && in.bitCount != 24 &&
      in.bitCount != 32)
    return fail("Unkomprimierte Videos mit " + std::to_string(in.bitCount) +
                " Bit pro Pixel werden nicht unterstützt.");
  if (kind == Builtin::Rgb && in.compression == kBiBitfields && in.bitCount == 8)
    return fail("Das Videoformat wird nicht unterstützt.");
  // No frame can be larger than what the file could describe.
  const uint64_t pixels = static_cast<uint64_t>(in.width) * static_cast<uint64_t>(h);
  // The least one frame can occupy, compared with the whole file before any frame memory is taken.
  // 640 x 480 is 307200 pixels: 921600 bytes at 24 bits, 614400 as YUV 4:2:2, and only 300 for an
  // installed codec.
  const uint64_t leastBytes = kind == Builtin::None   ? pixels / kMaxPixelsPerFileByte
                              : kind == Builtin::Grey ? pixels
                              : kind == Builtin::Rgb  ? pixels * in.bitCount / 8
                                                      : pixels * 2;
  if (leastBytes > stream.FileSize())
    return fail("Die Bildgröße des Videos passt nicht zur Dateigröße.");

  std::unique_ptr<AviFrameDecoder> d(new (std::nothrow) AviFrameDecoder());
  if (!d)
    return fail("Nicht genügend Speicher.");
  d->stream = &stream;
  d->in = in;
  d->codec = codec;
  d->width = in.width;
  d->height = static_cast<int32_t>(h);
  if (kind == Builtin::Rgb && in.bitCount == 8) {
    // A count of 0 or above 256 is read as a full table of 256 colours.
    const size_t entries = in.clrUsed && in.clrUsed <= 256 ? in.clrUsed : 256;
    // The table follows the header, whose length is its first field. Capping it at the format's
    // size keeps the subtraction below from wrapping.
    const size_t start = std::min<size_t>(U32(format.data()), format.size());
    // Always 256 entries, so no pixel byte can index past the end. With 16 colours given, 64 bytes
    // are copied and the rest stay black.
    d->palette.assign(256 * 4, 0);
    const size_t have = std::min(entries * 4, format.size() - start);
    std::memcpy(d->palette.data(), format.data() + start, have);
    if (have == 0) // no table: grey
      for (size_t k = 0; k < 256; ++k)
        std::memset(d->palette.data() + 4 * k, static_cast<int>(k), 3);
  }
  if (kind == Builtin::Rgb && in.compression == kBiBitfields) {
    // The three masks follow the header; only the common 5-6-5 and 8-8-8 layouts.
    const size_t start = std::min<size_t>(U32(format.data()), format.size());
    if (format.size() < start + 12)
      return fail("Das Videoformat wird nicht unterstützt.");
    const uint32_t r = U32(format.data() + start), g = U32(format.data() + start + 4),
                   b = U32(format.data() + start + 8);
    const bool rgb565 = in.bitCount == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F;
    const bool rgb555 = in.bitCount == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F;
    const bool rgb888 = in.bitCount == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF;
    if (!rgb565 && !rgb555 && !rgb888)
      return fail("Das Videoformat wird nicht unterstützt.");
    // Only 5-6-5 needs a flag: Decode treats other 16-bit data as 5-5-5, and the accepted 32-bit
    // masks equal its plain layout.
    if (rgb565)
      d->rgb565 = true;
  }
  return d;
}

bool AviFrameDecoder::Decode(const std::vector<uint8_t> &data) {
  // Repeats Open's bound for this sample: a 640 x 480 frame of an installed codec needs at least
  // 300 bytes, or it is refused before the buffer is allocated.
  if (BuiltinOf(in.compression) == Builtin::None &&
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) / kMaxPixelsPerFileByte >
          data.size())
    return false;
  const size_t rowBytes = AviRowBytes24(width);
  const size_t pixelBytes = rowBytes * static_cast<size_t>(height);
  // True on the first call, or after a failed allocation emptied the buffer. Later frames reuse it
  // and overwrite only the pixels, so the header is written once.
  if (frame.size() != 40 + pixelBytes) {
    try {
      frame.assign(40 + pixelBytes, 0);
    } catch (const std::bad_alloc &) {
      frame.clear();
      return false;
    }
    AviBitmapHeader out;
    out.width = width;
    out.height = height;
    out.bitCount = 24;
    out.xPelsPerMeter = out.yPelsPerMeter = 10000;
    out.Store(frame.data());
  }
  uint8_t *out = frame.data() + 40;
  const Builtin kind = BuiltinOf(in.compression);
  if (kind == Builtin::None)
    return codec && codec(data.data(), data.size(), in, out, width, height, rowBytes);

  const size_t w = static_cast<size_t>(width);
  // Source rows: bitmaps are bottom-up unless the height is negative; YUV frames top-down.
  size_t srcRow;
  bool topDown;
  switch (kind) {
  case Builtin::Grey:
    srcRow = w;
    topDown = true;
    break;
  case Builtin::Yuy2:
  case Builtin::Uyvy:
    // Two pixels share 4 bytes, and an odd last pixel still takes a whole group: width 5 gives 12.
    srcRow = (w + 1) / 2 * 4;
    topDown = true;
    break;
  default:
    // Bitmap rows are padded to 4 bytes: width 5 at 24 bits is 120 bits, so (120 + 31) / 32 * 4 =
    // 16.
    srcRow = (w * in.bitCount + 31) / 32 * 4;
    topDown = in.height < 0;
    break;
  }
  // Checked once for all rows, so the loops below need no bounds tests. Surplus bytes are ignored.
  if (data.size() / srcRow < static_cast<size_t>(height))
    return false; // too short for the frame
  for (int32_t r = 0; r < height; ++r) {
    // Output row 0 is the lowest one. For a top-down source of height 480 it comes from source row
    // 479.
    const uint8_t *s = data.data() + srcRow * static_cast<size_t>(topDown ? height - 1 - r : r);
    uint8_t *o = out + rowBytes * static_cast<size_t>(r);
    switch (kind) {
    case Builtin::Grey:
      for (size_t x = 0; x < w; ++x, o += 3)
        o[0] = o[1] = o[2] = s[x];
      break;
    case Builtin::Yuy2:
    case Builtin::Uyvy: {
      const bool yuy2 = kind == Builtin::Yuy2;
      for (size_t x = 0; x < w; ++x, o += 3) {
        // Both pixels of a pair use the same u and v. For x = 5 the group starts at byte 8, and
        // the brightness is its byte 2 in YUY2 or byte 3 in UYVY.
        const uint8_t *q = s + (x / 2) * 4;
        const int32_t y = yuy2 ? q[(x & 1) * 2] : q[1 + (x & 1) * 2];
        const int32_t u = yuy2 ? q[1] : q[0];
        const int32_t v = yuy2 ? q[3] : q[2];
        YuvToBgr(y, u, v, o);
      }
      break;
    }
    default:
      switch (in.bitCount) {
      case 8:
        for (size_t x = 0; x < w; ++x, o += 3)
          std::memcpy(o, palette.data() + 4 * s[x], 3);
        break;
      case 16:
        for (size_t x = 0; x < w; ++x, o += 3) {
          const uint32_t v = s[2 * x] | s[2 * x + 1] << 8;
          if (rgb565) {
            // Scales so that the largest value reaches 255: 31 becomes 255 and 16 becomes 131.
            o[0] = static_cast<uint8_t>((v & 31) * 255 / 31);
            o[1] = static_cast<uint8_t>(((v >> 5) & 63) * 255 / 63);
            o[2] = static_cast<uint8_t>(((v >> 11) & 31) * 255 / 31);
          } else {
            o[0] = static_cast<uint8_t>((v & 31) * 255 / 31);
            o[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
            o[2] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
          }
        }
        break;
      case 24:
        std::memcpy(o, s, 3 * w);
        break;
      default:
        // The fourth byte of each source pixel is dropped.
        for (size_t x = 0; x < w; ++x, o += 3)
          std::memcpy(o, s + 4 * x, 3);
        break;
      }
    }
  }
  return true;
}

const uint8_t *AviFrameDecoder::GetFrame(int32_t n) {
  if (!stream || n < 0 || n >= stream->Length())
    return nullptr;
  // A dropped frame shows the last frame that has data (looked up, not walked back to: a
  // stream of many dropped frames would make reading them all quadratic).
  const int32_t k = stream->LastSampleWithData(n);
  // k is negative when no frame up to n has data, so dropped frames at the very start give null.
  if (k < 0 || !stream->ReadSample(k, sample) || sample.empty())
    return nullptr;
  if (!Decode(sample))
    return nullptr;
  return frame.data();
}

} // namespace platform
