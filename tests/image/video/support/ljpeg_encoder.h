/*
 * Turns interleaved 16-bit samples into a complete lossless JPEG stream held in memory.
 * EncodeLosslessJpeg derives the codes from the table in the options, writes the header segments,
 * then predicts each sample and passes the difference to a BitWriter as a Huffman code for its
 * size followed by the size's extra bits. Headers and scan data go into the same output vector, so
 * the headers must be finished before the first bit is put.
 */
#pragma once
// A small lossless JPEG encoder for tests: one Huffman table for all components, the same
// prediction rules as the decoder, byte stuffing after 0xFF.

#include <cstdint>
#include <cstdlib>
#include <vector>

// The symbols are listed in order of code length, and their number must equal the sum of counts,
// since the encoder walks both together.
struct LjHuffmanSpec {
  uint8_t counts[16]; // codes of length 1..16
  std::vector<uint8_t> symbols;
};

// Difference sizes 0-2 with 2-bit codes, then 3..16 with codes of length 3..16.
LjHuffmanSpec DefaultLjTable();

struct LjEncodeOptions {
  // 1 to 7 select a formula; any other value predicts 0 outside the first row and first column.
  int predictor = 1;
  int precision = 14;
  LjHuffmanSpec table = DefaultLjTable();
  // Written as an earlier DHT that the real one replaces.
  const LjHuffmanSpec *decoyTable = nullptr;
  bool withComment = false;
};

// samples: height rows of width x components, component-interleaved.
std::vector<uint8_t> EncodeLosslessJpeg(const std::vector<uint16_t> &samples, int width, int height,
                                        int components, const LjEncodeOptions &options = {});

namespace ljpeg_test_detail {

struct BitWriter {
  std::vector<uint8_t> &out;
  uint32_t acc = 0;
  int n = 0;
  // Sends the lowest count bits of bits, highest first; a count of 0 writes nothing.
  void Put(uint32_t bits, int count) {
    for (int k = count - 1; k >= 0; --k) {
      acc = acc << 1 | ((bits >> k) & 1);
      if (++n == 8) {
        Byte(static_cast<uint8_t>(acc));
        acc = 0;
        n = 0;
      }
    }
  }
  void Byte(uint8_t b) {
    out.push_back(b);
    // A 0xFF in the scan data would read as the start of a marker, so a zero byte follows it.
    if (b == 0xFF)
      out.push_back(0x00);
  }
  void Flush() {
    // Pads the last partial byte with ones; Put sets n back to 0 once the byte is full, which ends
    // the loop.
    while (n != 0)
      Put(1, 1);
  }
};

inline void Segment(std::vector<uint8_t> &out, uint8_t marker, const std::vector<uint8_t> &body) {
  out.push_back(0xFF);
  out.push_back(marker);
  // The length field counts its own two bytes but not the marker. It has 16 bits, so a body may
  // hold at most 65533 bytes.
  const size_t len = body.size() + 2;
  out.push_back(static_cast<uint8_t>(len >> 8));
  out.push_back(static_cast<uint8_t>(len));
  out.insert(out.end(), body.begin(), body.end());
}

inline std::vector<uint8_t> DhtBody(const LjHuffmanSpec &t) {
  std::vector<uint8_t> b{0x00};
  b.insert(b.end(), t.counts, t.counts + 16);
  b.insert(b.end(), t.symbols.begin(), t.symbols.end());
  return b;
}

} // namespace ljpeg_test_detail
using namespace ljpeg_test_detail;

inline LjHuffmanSpec DefaultLjTable() {
  LjHuffmanSpec t{};
  // Sizes 0, 1 and 2 get 00, 01 and 10; the next code, 11, is extended to 110 for size 3, then
  // 1110 for size 4, and so on.
  t.counts[1] = 3;
  for (int len = 3; len <= 16; ++len)
    t.counts[len - 1] = 1;
  for (uint8_t s = 0; s <= 16; ++s)
    t.symbols.push_back(s);
  return t;
}

inline std::vector<uint8_t> EncodeLosslessJpeg(const std::vector<uint16_t> &samples, int width,
                                               int height, int nc, const LjEncodeOptions &o) {
  // Canonical codes of the table.
  uint32_t code[17] = {};
  int length[17] = {};
  {
    // Codes count upward within a length and gain a zero bit when the length grows. A size missing
    // from the table keeps length 0 and would vanish from the stream, so the table must cover
    // every size that occurs.
    uint32_t c = 0;
    size_t k = 0;
    for (int len = 1; len <= 16; ++len) {
      for (int i = 0; i < o.table.counts[len - 1]; ++i, ++k) {
        const uint8_t sym = o.table.symbols[k];
        code[sym] = c++;
        length[sym] = len;
      }
      c <<= 1;
    }
  }
  std::vector<uint8_t> out{0xFF, 0xD8};
  // The text ends in the bytes of a DHT marker, so a reader that searches for markers instead of
  // skipping by segment length is caught out.
  if (o.withComment)
    Segment(out, 0xFE, {'t', 'e', 's', 't', 0xFF, 0xC4});
  Segment(out, 0xC3,
          {static_cast<uint8_t>(o.precision), static_cast<uint8_t>(height >> 8),
           static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
           static_cast<uint8_t>(width), static_cast<uint8_t>(nc)});
  if (o.decoyTable)
    Segment(out, 0xC4, DhtBody(*o.decoyTable));
  Segment(out, 0xC4, DhtBody(o.table));
  std::vector<uint8_t> sos{static_cast<uint8_t>(nc)};
  for (int c = 0; c < nc; ++c) {
    sos.push_back(static_cast<uint8_t>(c + 1));
    sos.push_back(0);
  }
  sos.push_back(static_cast<uint8_t>(o.predictor));
  sos.push_back(0);
  sos.push_back(0);
  Segment(out, 0xDA, sos);

  BitWriter bw{out};
  const int rowLen = width * nc;
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < rowLen; ++i) {
      const auto at = [&](int yy, int ii) { return int{samples[size_t(yy) * rowLen + ii]}; };
      int p;
      // The very first pixel has no neighbour and starts from half the range, 8192 at 14 bits; the
      // rest of the row uses the left pixel of the same component, nc samples back.
      if (y == 0)
        p = i < nc ? 1 << (o.precision - 1) : at(0, i - nc);
      else if (i < nc)
        p = at(y - 1, i);
      else {
        const int ra = at(y, i - nc), rb = at(y - 1, i), rc = at(y - 1, i - nc);
        switch (o.predictor) {
        case 1:
          p = ra;
          break;
        case 2:
          p = rb;
          break;
        case 3:
          p = rc;
          break;
        case 4:
          p = rb + ra - rc;
          break;
        case 5:
          p = ra + ((rb - rc) >> 1);
          break;
        case 6:
          p = rb + ((ra - rc) >> 1);
          break;
        case 7:
          p = (ra + rb) >> 1;
          break;
        default:
          p = 0;
          break;
        }
      }
      // Differences wrap modulo 65536: sample 0 with prediction 65535 gives 1, not -65535.
      int d = static_cast<int16_t>(static_cast<uint16_t>(at(y, i) - p));
      if (d == -32768)
        d = 32768;
      int size = 0;
      for (int a = std::abs(d); a; a >>= 1)
        ++size;
      bw.Put(code[size], length[size]);
      // Negative differences are sent as d - 1 cut to size bits: -10 has size 4 and goes out as
      // 0101, whose leading 0 marks it as negative.
      if (size)
        bw.Put(static_cast<uint32_t>(d > 0 ? d : d - 1) & ((1u << size) - 1), size);
    }
  bw.Flush();
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}
