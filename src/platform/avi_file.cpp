// RIFF AVI parsing: the header lists, the movi lists of every RIFF part and the indexes.

#include "platform/avi_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <sys/types.h>

namespace platform {

namespace {

// Finds the frames of one stream in a RIFF AVI file and reads them by number. OpenFromStdio takes
// over the file, lets Parser walk the chunks, picks the first stream of the wanted type and fills
// its sample list from the first source that yields any: the indx index, then idx1, then a scan of
// the movi data. From that list it derives the key frames and the samples with data, both
// ascending, which the lookups search by bisection. Samples are accepted only if they lie inside
// the file.
constexpr uint32_t kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kList = MakeFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kAvi = MakeFourCC('A', 'V', 'I', ' ');
constexpr uint32_t kAvix = MakeFourCC('A', 'V', 'I', 'X');
constexpr uint32_t kHdrl = MakeFourCC('h', 'd', 'r', 'l');
constexpr uint32_t kStrl = MakeFourCC('s', 't', 'r', 'l');
constexpr uint32_t kStrh = MakeFourCC('s', 't', 'r', 'h');
constexpr uint32_t kStrf = MakeFourCC('s', 't', 'r', 'f');
constexpr uint32_t kIndx = MakeFourCC('i', 'n', 'd', 'x');
constexpr uint32_t kMovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr uint32_t kRec = MakeFourCC('r', 'e', 'c', ' ');
constexpr uint32_t kIdx1 = MakeFourCC('i', 'd', 'x', '1');
constexpr uint32_t kKeyFlag = 0x10; // AVIIF_KEYFRAME
constexpr int kMaxListDepth = 8;
constexpr size_t kMaxFormatBytes = 1 << 16;

uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t *p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint64_t U64(const uint8_t *p) { return uint64_t{U32(p)} | uint64_t{U32(p + 4)} << 32; }

// Stream number of a chunk id "##xx"; -1 when the first two characters are no digits.
int ChunkStream(uint32_t id) {
  // The first character is the lowest byte: "01dc" gives a = 0 and b = 1, so stream 1.
  const int a = static_cast<int>(id & 0xFF) - '0';
  const int b = static_cast<int>((id >> 8) & 0xFF) - '0';
  return a >= 0 && a <= 9 && b >= 0 && b <= 9 ? a * 10 + b : -1;
}

// The upper half of the id holds the last two characters; only "dc" and "db" count as frames, so
// sound chunks of any number are passed over.
bool IsFrameChunk(uint32_t id, int stream) {
  if (ChunkStream(id) != stream)
    return false;
  const uint32_t kind = id >> 16;
  return kind == (MakeFourCC(0, 0, 'd', 'c') >> 16) || kind == (MakeFourCC(0, 0, 'd', 'b') >> 16);
}

// What one strl list held. The index stays raw here, because it is decoded only for the stream
// that gets chosen.
struct StreamHeaders {
  AviStreamInfo info;
  std::vector<uint8_t> format;
  std::vector<uint8_t> indx;
};

struct MoviRange {
  uint64_t start; // the 'movi' fourcc
  uint64_t end;
};

} // namespace

// Works on the stream being opened: file and fileSize must be set before any read, and number
// before ReadIdx1 or ScanMovi, which select chunks by it.
struct AviStream::Parser {
  AviStream &s;
  std::vector<StreamHeaders> streams;
  std::vector<MoviRange> movis;
  uint64_t idx1Pos = 0;
  uint32_t idx1Size = 0;

  bool Read(uint64_t at, void *to, size_t n) const {
    // Written as a subtraction because at + n could wrap for a position taken from a damaged file.
    if (at > s.fileSize || n > s.fileSize - at)
      return false;
    if (fseeko(s.file, static_cast<off_t>(at), SEEK_SET) != 0)
      return false;
    return std::fread(to, 1, n, s.file) == n;
  }

  bool ReadBytes(uint64_t at, uint32_t n, std::vector<uint8_t> &out, size_t limit) const {
    // Tested before the resize, so a size beyond the limit costs no memory.
    if (n > limit)
      return false;
    out.resize(n);
    return Read(at, out.data(), n);
  }

  // Walks the chunks of [from, to); lists are entered up to a fixed depth.
  void Walk(uint64_t from, uint64_t to, int depth, uint32_t listType) {
    uint64_t at = from;
    uint8_t h[12];
    while (at + 8 <= to) {
      if (!Read(at, h, 8))
        return;
      const uint32_t id = U32(h);
      // Held in 64 bits so that adding a size near 4 GB to a position does not wrap.
      const uint64_t size = U32(h + 4);
      const uint64_t data = at + 8;
      // A chunk that claims more than its parent holds is cut at the parent's end.
      const uint64_t end = std::min<uint64_t>(data + size, to);
      if (id == kList) {
        if (data + 4 > end || !Read(data, h + 8, 4))
          return;
        const uint32_t type = U32(h + 8);
        if (type == kMovi) {
          // Only noted, not entered: the scan of its chunks is needed only when no index can be
          // used.
          movis.push_back({data, end});
        } else if (type == kStrl) {
          // Added even if its headers turn out unusable, since the position in this list is the
          // stream number that chunk ids refer to.
          streams.emplace_back();
          if (depth < kMaxListDepth)
            Walk(data + 4, end, depth + 1, type);
        } else if (type == kHdrl && depth < kMaxListDepth) {
          Walk(data + 4, end, depth + 1, type);
        }
      } else if (listType == kStrl && !streams.empty()) {
        StreamHeaders &st = streams.back();
        const uint32_t n = static_cast<uint32_t>(end - data);
        // 48 bytes reach to the end of the sample size. The frame rectangle behind it is optional
        // and read only from 56 bytes on.
        if (id == kStrh && n >= 48) {
          uint8_t b[56] = {};
          if (Read(data, b, std::min<uint32_t>(n, 56))) {
            AviStreamInfo &i = st.info;
            i.type = U32(b);
            i.handler = U32(b + 4);
            i.flags = U32(b + 8);
            i.scale = U32(b + 20);
            i.rate = U32(b + 24);
            i.start = U32(b + 28);
            i.length = U32(b + 32);
            i.suggestedBufferSize = U32(b + 36);
            i.sampleSize = U32(b + 44);
            if (n >= 56) {
              i.frame.left = static_cast<int16_t>(U16(b + 48));
              i.frame.top = static_cast<int16_t>(U16(b + 50));
              i.frame.right = static_cast<int16_t>(U16(b + 52));
              i.frame.bottom = static_cast<int16_t>(U16(b + 54));
            }
          }
        } else if (id == kStrf) {
          if (!ReadBytes(data, n, st.format, kMaxFormatBytes))
            st.format.clear();
        } else if (id == kIndx) {
          if (!ReadBytes(data, n, st.indx, s.fileSize))
            st.indx.clear();
        }
      } else if (id == kIdx1 && depth == 0 && data + size <= to) {
        idx1Pos = data;
        idx1Size = static_cast<uint32_t>(end - data);
      }
      // Chunks start at even distances: one at 100 with 5 data bytes is followed by the next at
      // 100 + 8 + 5 + 1 = 114. The step is at least 8, so the loop ends even on zero sizes.
      at = data + size + (size & 1);
    }
  }

  // The parts of the file: the first RIFF AVI and the RIFF AVIX parts behind it.
  bool WalkFile() {
    // The first part must be of type AVI; behind it, parts of other types are skipped and anything
    // that is not RIFF ends the walk.
    uint8_t h[12];
    if (!Read(0, h, 12) || U32(h) != kRiff || U32(h + 8) != kAvi)
      return false;
    uint64_t at = 0;
    bool first = true;
    while (at + 12 <= s.fileSize) {
      if (!Read(at, h, 12) || U32(h) != kRiff)
        break;
      const uint64_t size = U32(h + 4);
      const uint64_t end = std::min<uint64_t>(at + 8 + size, s.fileSize);
      if (first || U32(h + 8) == kAvix)
        Walk(at + 12, end, 0, U32(h + 8));
      first = false;
      at = at + 8 + size + (size & 1);
    }
    return true;
  }

  // offset is where the data begins, behind the chunk's 8-byte header. On false the callers stop
  // adding but keep the samples they have.
  bool AddSample(uint64_t offset, uint32_t size, bool key) {
    if (offset > s.fileSize || size > s.fileSize - offset)
      return false; // beyond the end: the intact part ends here
    if (s.samples.size() >= INT32_MAX)
      return false; // frame numbers are 32-bit
    s.samples.push_back({offset, size, key});
    return true;
  }

  // A standard index chunk (ix##) at pos, or the index data of an indx chunk itself.
  bool ReadChunkIndex(const uint8_t *d, size_t n) {
    if (n < 24 || U16(d) != 2 || d[3] != 1)
      return false;
    // The stated count is capped by the entries that fit behind the 24-byte head.
    const uint64_t entries = std::min<uint64_t>(U32(d + 4), (n - 24) / 8);
    const uint64_t base = U64(d + 12);
    for (uint64_t k = 0; k < entries; ++k) {
      const uint8_t *e = d + 24 + 8 * k;
      const uint32_t size = U32(e + 4);
      // The top bit of the size marks a frame that is not a key frame: 0x80000400 is 1024 bytes,
      // not key.
      if (!AddSample(base + U32(e), size & 0x7FFFFFFFu, !(size & 0x80000000u)))
        return false;
    }
    return true;
  }

  // Handles both forms: byte 3 is 1 when the entries are samples and 0 when they point to further
  // index chunks. It succeeds if at least one sample was found, so an index that breaks off midway
  // is still used.
  bool ReadOpenDmlIndex(const std::vector<uint8_t> &indx) {
    if (indx.size() < 24)
      return false;
    if (indx[3] == 1)
      return ReadChunkIndex(indx.data(), indx.size()), !s.samples.empty();
    if (indx[3] != 0 || U16(indx.data()) != 4)
      return false;
    const uint64_t entries = std::min<uint64_t>(U32(indx.data() + 4), (indx.size() - 24) / 16);
    std::vector<uint8_t> chunk;
    // Each index chunk is read once: entries that name a chunk again, or one overlapping a
    // chunk already read, would repeat its samples without limit. So every sample stands for
    // 8 bytes of its own in the file.
    std::map<uint64_t, uint64_t> read; // start -> end of the chunks read
    for (uint64_t k = 0; k < entries; ++k) {
      const uint8_t *e = indx.data() + 24 + 16 * k;
      const uint64_t pos = U64(e);
      uint8_t h[8];
      if (!Read(pos, h, 8))
        break;
      const uint32_t size = U32(h + 4);
      const uint64_t end = pos + 8 + uint64_t{size};
      // next is the first chunk read that starts at or after pos. With 1000..1800 already read, an
      // entry at 1000 meets it as next, one at 1500 meets it as the previous chunk, and one at
      // 1800 is accepted.
      auto next = read.lower_bound(pos);
      if ((next != read.end() && next->first < end) ||
          (next != read.begin() && std::prev(next)->second > pos))
        continue;
      read.emplace(pos, end);
      if (!ReadBytes(pos + 8, size, chunk, s.fileSize) || !ReadChunkIndex(chunk.data(), size))
        break;
    }
    return !s.samples.empty();
  }

  bool ReadIdx1() {
    if (idx1Size < 16 || movis.empty())
      return false;
    std::vector<uint8_t> idx;
    if (!ReadBytes(idx1Pos, idx1Size, idx, s.fileSize))
      return false;
    const size_t entries = idx.size() / 16;
    // Offsets count from the 'movi' fourcc, in some files from the file start.
    int64_t base = -1;
    // The stream's first frame entry decides: its id must stand at the offset under one of the two
    // readings, otherwise the index is not used.
    for (size_t k = 0; k < entries && base < 0; ++k) {
      const uint8_t *e = idx.data() + 16 * k;
      if (!IsFrameChunk(U32(e), s.number))
        continue;
      uint8_t h[4];
      const uint64_t off = U32(e + 8);
      if (Read(movis[0].start + off, h, 4) && U32(h) == U32(e))
        base = static_cast<int64_t>(movis[0].start);
      else if (Read(off, h, 4) && U32(h) == U32(e))
        base = 0;
      else
        return false;
    }
    if (base < 0)
      return false;
    for (size_t k = 0; k < entries; ++k) {
      const uint8_t *e = idx.data() + 16 * k;
      if (!IsFrameChunk(U32(e), s.number))
        continue;
      // The 8 skips the chunk header. With movi at 2048, offset 4 gives 2048 + 4 + 8 = 2060; in a
      // file that counts from its start, offset 2052 gives the same place.
      if (!AddSample(static_cast<uint64_t>(base) + U32(e + 8) + 8, U32(e + 12),
                     (U32(e + 4) & kKeyFlag) != 0))
        break;
    }
    return !s.samples.empty();
  }

  // Without an index: the stream's chunks in file order, all taken as key frames.
  void ScanMovi(uint64_t from, uint64_t to, int depth) {
    uint64_t at = from;
    uint8_t h[12];
    while (at + 8 <= to) {
      if (!Read(at, h, 8))
        return;
      const uint32_t id = U32(h);
      const uint64_t size = U32(h + 4);
      if (id == kList) {
        // Frames may be grouped in rec lists, which are entered; other lists are stepped over as a
        // whole.
        if (depth < kMaxListDepth && Read(at + 8, h + 8, 4) && U32(h + 8) == kRec)
          ScanMovi(at + 12, std::min<uint64_t>(at + 8 + size, to), depth + 1);
      } else if (IsFrameChunk(id, s.number)) {
        if (!AddSample(at + 8, static_cast<uint32_t>(size), true))
          return;
      }
      at += 8 + size + (size & 1);
    }
  }
};

AviStream::~AviStream() {
  if (file)
    std::fclose(file);
}

// Owns f from the call on: every failure closes it, and success hands it to the stream, whose
// destructor closes it. why may be null.
std::unique_ptr<AviStream> AviStream::OpenFromStdio(std::FILE *f, uint32_t type, OpenResult *why) {
  if (!f) {
    if (why)
      *why = CannotOpen;
    return nullptr;
  }
  OpenResult result = Opened;
  std::unique_ptr<AviStream> s;
  try {
    // From the next assignment on the stream closes the file. If this allocation throws, s stays
    // null and the end of the function closes it instead.
    s.reset(new AviStream());
    s->file = f;
    if (fseeko(f, 0, SEEK_END) == 0) {
      const off_t end = ftello(f);
      s->fileSize = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    Parser p{*s, {}, {}, 0, 0};
    if (!p.WalkFile()) {
      result = NotAvi;
    } else {
      // Chunk ids have two decimal digits, so streams from number 100 on could not be addressed.
      for (size_t k = 0; k < p.streams.size() && k < 100; ++k)
        if (p.streams[k].info.type == type) {
          s->number = static_cast<int32_t>(k);
          break;
        }
      if (s->number < 0) {
        result = NoStream;
      } else {
        StreamHeaders &st = p.streams[static_cast<size_t>(s->number)];
        s->info = st.info;
        s->format = std::move(st.format);
        if (!p.ReadOpenDmlIndex(st.indx)) {
          s->samples.clear();
          if (!p.ReadIdx1()) {
            s->samples.clear();
            // Starts behind the 4-byte movi code, at the first chunk.
            for (const MoviRange &m : p.movis)
              p.ScanMovi(m.start + 4, m.end, 0);
          }
        }
        AviRect &r = s->info.frame;
        // An empty rectangle in the stream header is replaced by the bitmap's size. The height may
        // be negative for top-down rows; it is negated in 64 bits and then clamped, so even the
        // lowest value fits.
        if (r.left == r.right && r.top == r.bottom && s->format.size() >= 12) {
          const int64_t w = static_cast<int32_t>(U32(s->format.data() + 4));
          const int64_t h = static_cast<int32_t>(U32(s->format.data() + 8));
          r = AviRect{0, 0, static_cast<int32_t>(std::clamp<int64_t>(w, 0, INT32_MAX)),
                      static_cast<int32_t>(std::clamp<int64_t>(h < 0 ? -h : h, 0, INT32_MAX))};
        }
        // Numbers are added in rising order, which the binary searches below depend on.
        for (int32_t n = 0; n < s->Length(); ++n) {
          if (s->samples[static_cast<size_t>(n)].key)
            s->keyFrames.push_back(n);
          if (s->samples[static_cast<size_t>(n)].size)
            s->withData.push_back(n);
        }
      }
    }
  } catch (const std::bad_alloc &) {
    result = CannotOpen;
  }
  if (why)
    *why = result;
  if (result != Opened) {
    if (!s)
      std::fclose(f);
    return nullptr;
  }
  return s;
}

// The first key frame at or after pos. With key frames 0, 12 and 24, position 5 and position 12
// both give 12, and 25 gives -1.
int32_t AviStream::FindNextKeyFrame(int32_t pos) const {
  auto it = std::lower_bound(keyFrames.begin(), keyFrames.end(), std::max(pos, 0));
  return it == keyFrames.end() ? -1 : *it;
}

int32_t AviStream::LastSampleWithData(int32_t n) const {
  if (n < 0)
    return -1;
  // Finds the first entry above n and steps back one. With data in 0, 1 and 4, n = 3 gives 1 and n
  // = 4 gives 4.
  auto it = std::upper_bound(withData.begin(), withData.end(), n);
  return it == withData.begin() ? -1 : *std::prev(it);
}

bool AviStream::ReadSample(int32_t n, std::vector<uint8_t> &data) const {
  const AviSample *e = Sample(n);
  if (!e)
    return false;
  try {
    data.resize(e->size);
  } catch (const std::bad_alloc &) {
    return false;
  }
  // A dropped frame is a success with empty data, unlike a number without a sample or a short
  // read, which return false.
  if (e->size == 0)
    return true;
  if (fseeko(file, static_cast<off_t>(e->offset), SEEK_SET) != 0)
    return false;
  return std::fread(data.data(), 1, e->size, file) == e->size;
}

} // namespace platform
