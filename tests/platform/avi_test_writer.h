/*
 * Builds a complete AVI file in a byte vector by appending chunks, little-endian throughout. Begin
 * and End bracket a chunk: the size is written as 0 first and patched once the contents are known,
 * so nested chunks must be closed innermost first. Build writes the headers, then one or more movi
 * lists, noting where each video frame landed, and makes the chosen index from those notes. The
 * super index sits in the headers before the frames, so its room is reserved early and filled at
 * the very end. Save puts the bytes on disk, and Rgb24Frame supplies pictures with predictable
 * pixels.
 */
#pragma once
// Writes AVI files for tests: one video stream (optionally behind an audio stream), frames as
// given, with an idx1 index, an OpenDML two-level index with AVIX parts, or no index.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace avi_test {

// Overwrites four bytes that must already exist; the vector is not grown here.
inline void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k)
    b[at + size_t(k)] = static_cast<uint8_t>(v >> (8 * k));
}
inline void Add32(std::vector<uint8_t> &b, uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}
inline void Add16(std::vector<uint8_t> &b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Copies exactly four characters, so a shorter id would be read past its end; the terminator is
// not written.
inline void AddId(std::vector<uint8_t> &b, const char *id) { b.insert(b.end(), id, id + 4); }

// Opens a chunk; returns the position of its size field.
inline size_t Begin(std::vector<uint8_t> &b, const char *id) {
  AddId(b, id);
  Add32(b, 0);
  return b.size() - 4;
}
// The size leaves out the id, the size field itself and the padding. A chunk of 5 bytes states 5
// and takes 6, which keeps the next chunk on an even position as RIFF requires.
inline void End(std::vector<uint8_t> &b, size_t sizeAt) {
  Put32(b, sizeAt, uint32_t(b.size() - sizeAt - 4));
  if (b.size() & 1)
    b.push_back(0);
}

enum class Index { Idx1, OpenDml, None };

// Empty data stands for a dropped frame: its chunk is still written, with size 0. The key flag
// reaches the file through an index and is lost with Index::None.
struct Frame {
  std::vector<uint8_t> data;
  bool key = true;
};

struct Video {
  int width = 0, height = 0; // height as stored in the bitmap header (negative: top-down)
  uint16_t bitCount = 24;
  uint32_t compression = 0;     // 0 = uncompressed RGB, else a four-character code
  std::vector<uint8_t> palette; // B, G, R, 0 entries after the header
  std::vector<Frame> frames;
  Index index = Index::Idx1;
  bool audioFirst = false;            // an audio stream before the video stream
  bool rectInHeader = true;           // frame rectangle in the stream header
  int framesPerRiff = 1 << 30;        // OpenDML: frames in each RIFF part
  uint32_t statedLength = UINT32_MAX; // stream header length; default the frame count
};

// The first character goes into the lowest byte, so Add32 writes the four back in reading order.
// The casts to uint8_t keep a negative char from spreading its sign over the other bytes.
inline uint32_t Code(const char *s) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

inline std::vector<uint8_t> Build(const Video &v) {
  std::vector<uint8_t> b;
  const int vs = v.audioFirst ? 1 : 0;
  // The id starts with the stream number: "00dc" for compressed video alone, "01db" for
  // uncompressed video behind audio.
  char chunkId[5] = {'0', char('0' + vs), 'd', 'c', 0};
  if (v.compression == 0)
    chunkId[3] = 'b';
  const size_t riff = Begin(b, "RIFF");
  AddId(b, "AVI ");
  const size_t hdrl = Begin(b, "LIST");
  AddId(b, "hdrl");
  const size_t avih = Begin(b, "avih");
  // The main header is 14 words, 56 bytes; word 4 is the total number of frames and the rest stay
  // 0.
  for (int k = 0; k < 14; ++k)
    Add32(b, k == 4 ? uint32_t(v.frames.size()) : 0);
  End(b, avih);
  size_t superIndexAt = 0;
  for (int s = 0; s < (v.audioFirst ? 2 : 1); ++s) {
    const bool video = s == vs;
    const size_t strl = Begin(b, "LIST");
    AddId(b, "strl");
    const size_t strh = Begin(b, "strh");
    AddId(b, video ? "vids" : "auds");
    Add32(b, video ? (v.compression ? v.compression : Code("DIB ")) : 0);
    Add32(b, 0);  // flags
    Add32(b, 0);  // priority, language
    Add32(b, 0);  // initial frames
    Add32(b, 1);  // scale
    // Rate over scale gives 25 frames per second.
    Add32(b, 25); // rate
    Add32(b, 0);  // start
    Add32(b,
          video ? (v.statedLength == UINT32_MAX ? uint32_t(v.frames.size()) : v.statedLength) : 0);
    Add32(b, 0); // suggested buffer size
    Add32(b, 0); // quality
    Add32(b, 0); // sample size
    Add16(b, 0);
    Add16(b, 0);
    Add16(b, uint16_t(video && v.rectInHeader ? v.width : 0));
    // The rectangle takes the height without its sign, since a negative height just marks top-down
    // rows. The bitmap header below keeps the sign.
    Add16(b, uint16_t(video && v.rectInHeader ? (v.height < 0 ? -v.height : v.height) : 0));
    End(b, strh);
    const size_t strf = Begin(b, "strf");
    if (video) {
      Add32(b, 40);
      Add32(b, uint32_t(v.width));
      Add32(b, uint32_t(v.height));
      Add16(b, 1);
      Add16(b, v.bitCount);
      Add32(b, v.compression);
      Add32(b, 0);
      Add32(b, 0);
      Add32(b, 0);
      Add32(b, uint32_t(v.palette.size() / 4));
      Add32(b, 0);
      b.insert(b.end(), v.palette.begin(), v.palette.end());
    } else {
      for (int k = 0; k < 4; ++k)
        Add32(b, 0);
    }
    End(b, strf);
    if (video && v.index == Index::OpenDml) {
      const size_t indx = Begin(b, "indx");
      // The reserved room is a 24-byte head and 16 entries of 16 bytes, 280 bytes in all. One
      // entry is needed per RIFF part, so framesPerRiff must not split the video into more than 16
      // parts.
      superIndexAt = b.size();
      // Room for 16 entries; filled in below.
      b.resize(b.size() + 24 + 16 * 16, 0);
      End(b, indx);
    }
    End(b, strl);
  }
  End(b, hdrl);

  struct Placed {
    // Position of the chunk's id, not of its data; size is the data size without padding.
    size_t chunk;
    uint32_t size;
    bool key;
  };
  std::vector<Placed> placed;
  std::vector<std::pair<uint64_t, uint32_t>> stdIndexes; // position, size
  size_t moviStart = 0;
  size_t next = 0;
  // Writes one movi list with the next count frames. The counter next lives outside, so a later
  // call carries on where the one before stopped.
  auto writeMovi = [&](size_t count) {
    const size_t movi = Begin(b, "LIST");
    // Kept from the first list alone, as the point from which idx1 offsets are counted.
    if (!moviStart)
      moviStart = b.size();
    AddId(b, "movi");
    // Marks where this list's frames begin in placed, so that its standard index covers just
    // those.
    const size_t first = placed.size();
    for (size_t k = 0; k < count; ++k, ++next) {
      if (v.audioFirst) {
        const size_t a = Begin(b, "00wb");
        b.insert(b.end(), 6, 0);
        End(b, a);
      }
      const Frame &f = v.frames[next];
      const size_t c = Begin(b, chunkId);
      b.insert(b.end(), f.data.begin(), f.data.end());
      placed.push_back({c - 4, uint32_t(f.data.size()), f.key});
      End(b, c);
    }
    if (v.index == Index::OpenDml) {
      char ix[5] = {'i', 'x', '0', char('0' + vs), 0};
      const size_t ixAt = Begin(b, ix);
      // With a base of 0 the entries below are plain file positions.
      const uint64_t base = 0;
      Add16(b, 2);
      b.push_back(0);
      b.push_back(1);
      Add32(b, uint32_t(placed.size() - first));
      AddId(b, chunkId);
      Add32(b, uint32_t(base));
      Add32(b, uint32_t(base >> 32));
      Add32(b, 0);
      for (size_t k = first; k < placed.size(); ++k) {
        // Points at the frame's data, 8 bytes behind the chunk start, whereas idx1 points at the
        // chunk itself.
        Add32(b, uint32_t(placed[k].chunk + 8 - base));
        // The top bit of the size marks a frame that is not a key frame.
        Add32(b, placed[k].size | (placed[k].key ? 0 : 0x80000000u));
      }
      End(b, ixAt);
      // Records the start of the index chunk and its full size with the 8-byte header, as the
      // super index wants them.
      stdIndexes.emplace_back(ixAt - 4, uint32_t(b.size() - ixAt + 4));
    }
    End(b, movi);
  };
  const size_t total = v.frames.size();
  // At least 1, because with 0 the loop that writes further parts would never advance. Without
  // OpenDML the whole video goes into the first part.
  const size_t perRiff =
      v.index == Index::OpenDml ? size_t(std::max(1, v.framesPerRiff)) : std::max<size_t>(total, 1);
  writeMovi(std::min(total, perRiff));
  if (v.index == Index::Idx1) {
    const size_t idx = Begin(b, "idx1");
    for (const Placed &p : placed) {
      AddId(b, chunkId);
      Add32(b, p.key ? 0x10 : 0);
      // Counted from the "movi" id, so the first frame is at 4, or at 18 when a 14-byte audio
      // chunk stands before it.
      Add32(b, uint32_t(p.chunk - moviStart));
      Add32(b, p.size);
    }
    End(b, idx);
  }
  End(b, riff);
  while (next < total) {
    const size_t part = Begin(b, "RIFF");
    AddId(b, "AVIX");
    writeMovi(std::min(total - next, perRiff));
    End(b, part);
  }
  // The positions of the index chunks are known only now that the last part is written.
  if (v.index == Index::OpenDml) {
    size_t at = superIndexAt;
    b[at] = 4; // longs per entry
    b[at + 1] = 0;
    b[at + 2] = 0;
    b[at + 3] = 0; // index of indexes
    Put32(b, at + 4, uint32_t(stdIndexes.size()));
    std::memcpy(b.data() + at + 8, chunkId, 4);
    at += 24;
    for (auto &[pos, size] : stdIndexes) {
      Put32(b, at, uint32_t(pos));
      Put32(b, at + 4, uint32_t(pos >> 32));
      Put32(b, at + 8, size);
      Put32(b, at + 12, 0);
      at += 16;
    }
  }
  return b;
}

inline bool Save(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  // The file is closed even after a short write, and a failing fclose counts as failure too, since
  // buffered bytes may be lost at that point.
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// An uncompressed 24-bit frame whose pixel (x, row r of storage) is a function of frame k.
inline std::vector<uint8_t> Rgb24Frame(int w, int h, int k) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels are 15 bytes and take 16.
  const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
  std::vector<uint8_t> d(row * size_t(h), 0);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      uint8_t *p = d.data() + row * size_t(r) + 3 * size_t(x);
      p[0] = uint8_t(x * 10 + k);
      p[1] = uint8_t(r * 20 + k);
      p[2] = uint8_t(100 + k);
    }
  return d;
}

} // namespace avi_test
