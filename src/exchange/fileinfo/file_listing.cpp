/*
 * Turns the content of a file into display lines and raw bytes into number texts. The listing
 * functions append to the caller's vector and answer null or an error text, so lines gathered
 * before an error stay in the vector. Text and hex listings read through a stdio handle that
 * closes itself on return, while the ASYST and xdf listings go through their data file classes.
 * The hex listing and the detail dump share the same helpers for hex pairs and characters, so a
 * byte looks alike in both.
 */
#include "exchange/fileinfo/file_listing.h"

#include "base/datafile/asyst_file.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

constexpr int kTextLines = 200;
// Counted in characters, not bytes; the reading loop therefore keeps up to four bytes for each.
constexpr size_t kTextChars = 199;
constexpr int kDumpLines = 400;
constexpr int kMaxDepth = 10;
constexpr const char *kCannotOpen = "Datei kann nicht geöffnet werden!";

// unique_ptr calls the deleter for a non-null pointer only, so a failed open does not reach
// fclose.
struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A byte as the dumps show it: control characters as ".", the rest as Windows-1252.
std::string ShownChar(uint8_t c) {
  // Tabs and line ends become "." too; passed through, they would break the tab-separated columns
  // of a dump line.
  if (c < 0x20 || c == 0x7F)
    return ".";
  return Windows1252ToUtf8(std::string_view(reinterpret_cast<const char *>(&c), 1));
}

// Hex pairs of the bytes from..to of a line, a second blank after every fourth; four blanks for
// each byte missing up to width.
void AppendHex(std::string &line, std::span<const uint8_t> bytes, size_t from, size_t width) {
  // Two digits, a blank and the terminating zero fill the four chars exactly.
  char pair[4];
  for (size_t j = from; j < width; ++j) {
    if (j < bytes.size()) {
      std::snprintf(pair, sizeof pair, "%.2x ", bytes[j]);
      line += pair;
    } else {
      line += "    ";
    }
    // The grouping follows the index j, and padding takes part in it, so a short line comes out as
    // wide as a full one.
    if (j % 4 == 3)
      line += ' ';
  }
}

// Cuts the result after 95 bytes. Texts of unknown length, such as comments and object names, are
// therefore appended by the callers instead of being formatted here.
std::string Format(const char *format, auto... values) {
  char text[96];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

} // namespace

// Steps over one lead byte and then its continuation bytes (binary 10xxxxxx), so a character is
// not split. With n = 2, "aäb" stops at byte 3: one byte for "a", two for "ä".
std::string FirstChars(const std::string &text, size_t n) {
  size_t at = 0;
  for (size_t chars = 0; at < text.size() && chars < n; ++chars) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      ++at;
  }
  return text.substr(0, at);
}

const char *ListTextLines(const char *fileName, std::vector<std::string> &lines) {
  File f(OpenReadStream(fileName));
  if (!f)
    return kCannotOpen;
  std::string raw;
  int n = 0;
  int c = 0;
  // The count is tested before the read. At the limit no character is consumed, and the check
  // after the loop can still see whether the file goes on.
  while (n < kTextLines && (c = std::fgetc(f.get())) != EOF) {
    raw.clear();
    // Starts with the character the outer loop has read, so an empty line ends at once and is
    // listed with its number alone. An overlong line is still read to its end; otherwise its rest
    // would appear as further lines.
    for (; c != EOF && c != '\n'; c = std::fgetc(f.get()))
      if (raw.size() < 4 * kTextChars) // enough bytes for 199 characters of any width
        raw += static_cast<char>(c == '\r' ? ' ' : c);
    lines.push_back(std::to_string(++n) + ": " + FirstChars(ToUtf8(raw), kTextChars));
  }
  if (n == kTextLines && std::fgetc(f.get()) != EOF)
    lines.emplace_back("...");
  return nullptr;
}

// Covers at most 400 * 8 = 3200 bytes; the offset rules come on top of the 400 lines. Line n = 8
// starts at offset 64 and is preceded by "------ 0x0040 (64) ------".
const char *ListHexDump(const char *fileName, std::vector<std::string> &lines) {
  File f(OpenReadStream(fileName));
  if (!f)
    return kCannotOpen;
  uint8_t bytes[8];
  for (int n = 0; n < kDumpLines; ++n) {
    const size_t got = std::fread(bytes, 1, sizeof bytes, f.get());
    // Reached by an empty file and by one whose length is a multiple of 8; other short files end
    // after their last, partial line.
    if (got == 0)
      return nullptr;
    const uint32_t offset = static_cast<uint32_t>(n) * 8;
    if (n % 8 == 0)
      lines.push_back(Format("------ 0x%.4x (%d) ------", offset, static_cast<int>(offset)));
    std::string line = Format(" %.4x:\t", offset);
    AppendHex(line, std::span(bytes, got), 0, 8);
    line += '\t';
    for (size_t j = 0; j < got; ++j)
      line += ShownChar(bytes[j]);
    lines.push_back(std::move(line));
    if (got < sizeof bytes)
      return nullptr;
  }
  if (std::fgetc(f.get()) != EOF)
    lines.emplace_back("...");
  return nullptr;
}

const char *ListAsystFile(const char *fileName, std::vector<std::string> &lines) {
  AsystDataFile file;
  if (const char *error = file.Open(fileName, false))
    return error;
  const int comments = file.CommentCount();
  lines.push_back(Format("%d Kommentar(e):", comments));
  std::string text;
  for (int i = 0; i < comments; ++i) {
    if (const char *error = file.ReadComment(i, text))
      return error;
    lines.push_back("  " + text);
  }
  uint8_t header[AsystDataFile::kHeaderSize];
  // The comments were read through the same file object, so the position is set back before the
  // raw header is fetched.
  if (file.Seek(0) != 0)
    return DataFile::ErrorText(DFE_UNEXPECTED_EOF);
  if (const char *error = file.ReadMsg(header, sizeof header))
    return error;
  const int fields = file.FieldCount();
  lines.push_back(Format("%d Array(s):", fields));
  // Descriptors: count, size (12 + 2 rank), records, type, rank, the dimensions, first record.
  int listed = 0;
  // One descriptor stands for count equal fields, so listed grows by count and the loop ends when
  // the file's field total is reached. The condition also keeps the 12 fixed bytes inside the
  // header.
  for (size_t at = 24; listed < fields && at + 12 <= sizeof header;) {
    const uint8_t *d = header + at;
    const int count = GetU16(d);
    const size_t size = GetU16(d + 2);
    const int type = GetU16(d + 6);
    const size_t rank = GetU16(d + 8);
    // Passing this test guarantees that the dimensions lie inside the header and that listed and
    // at both advance. For rank 2 the size must be 12 + 2 * 2 = 16.
    if (count == 0 || size != 12 + 2 * rank || at + size > sizeof header)
      break; // the reader refuses such a header; nothing more to list
    const char *name = type == 4       ? "integer"
                       : type == 0x206 ? "dp.integer"
                       : type == 0x406 ? "real"
                       : type == 0x60A ? "dp.real"
                       : type == 0x50A ? "complex"
                       : type == 0x712 ? "dp.complex"
                                       : "unbekannt";
    std::string line = Format("  %d x %s [", count, name);
    for (size_t k = 0; k < rank; ++k)
      line += Format(k == 0 ? "%d" : ", %d", GetU16(d + 10 + 2 * k));
    lines.push_back(line + "]");
    listed += count;
    at += size;
  }
  return nullptr;
}

// Walks the directory in order and derives the indent from the subordinate counts. An entry with k
// = 2 pushes 2; the next two entries are indented by one level, and the second of them closes it.
const char *ListXdfObjects(xdfile &file, std::vector<std::string> &lines, int *headerLines) {
  int header = 0;
  if (const char *title = file.GetTitle(); title && *title) {
    lines.emplace_back("Kommentar:");
    lines.push_back(ToUtf8(title));
    lines.emplace_back("Objekte:");
    header = 3;
  }
  if (headerLines)
    *headerLines = header;
  static constexpr char kDots[] = " . . . . . . . . . . . . . . . . . .";
  std::vector<uint32_t> open; // entries still to come of each open level
  for (uint32_t i = 0; i <= file.LastEntry(); ++i) {
    const uint16_t type = file.EntryType(i);
    if (type == XDF_FREE)
      break;
    // An extension is listed without indent and does not use up a place in the open level.
    if (type == XDF_DIR_EXTENSION) {
      lines.emplace_back(XdfTypeName(type));
      continue;
    }
    // Taken before the counter is lowered, so the last entry of a level still gets that level's
    // indent.
    const size_t depth = open.size();
    if (!open.empty() && --open.back() == 0)
      open.pop_back();
    // Cleared for each entry, so no name is carried over from the one before.
    char name[96] = {};
    file.SetCurrentEntry(i);
    const uint32_t k = file.GetEntryInfo(name);
    // Two characters per level. The bound keeps the constructor from reading past the end of
    // kDots.
    std::string line(kDots, std::min<size_t>(2 * depth, sizeof kDots - 1));
    line += Format(" %s (ID = %d)\t", XdfTypeName(type), static_cast<int>(type));
    line += name;
    lines.push_back(std::move(line));
    if (k > 0) {
      // With ten levels open no further one is added; the k entries are counted into the deepest
      // level and shown at its depth.
      if (open.size() < kMaxDepth)
        open.push_back(k);
      else
        open.back() += k;
    }
  }
  return nullptr;
}

// Each line holds the offset, as many whole values as fit, the bytes left over in hex, and the
// characters. For kind 1 a last line of 7 bytes gives three words (covered = 6) and one hex pair;
// kind 0 has no values, so the whole line is hex.
std::string FormatDetailDump(std::span<const uint8_t> bytes, uint32_t offset, int kind) {
  static constexpr int kSizes[] = {1, 2, 4, 4, 8, 8};
  const size_t perLine = static_cast<size_t>(DetailBytesPerLine(kind));
  const size_t size = kind > 0 && kind <= 5 ? static_cast<size_t>(kSizes[kind]) : 1;
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += perLine) {
    const std::span<const uint8_t> line = bytes.subspan(at, std::min(perLine, bytes.size() - at));
    out += Format(" %.4x:\t", static_cast<unsigned>(offset + at));
    size_t covered = 0;
    if (kind >= 1 && kind <= 5) {
      // Kind 5 shows one value from the first 8 of its 10 bytes; the other two follow as hex.
      // Fewer than 8 bytes give no value.
      const size_t values = kind == 5 ? (line.size() >= 8 ? 1 : 0) : line.size() / size;
      for (size_t v = 0; v < values; ++v) {
        const uint8_t *p = line.data() + v * size;
        switch (kind) {
        case 1:
          out += Format("%.4hx\t", static_cast<unsigned short>(GetU16(p)));
          break;
        case 2:
          out += Format("%.8lx\t", static_cast<unsigned long>(GetU32(p)));
          break;
        case 3: {
          float f;
          // Copied rather than cast, because p need not be aligned for a float.
          std::memcpy(&f, p, 4);
          out += Format("%g\t", static_cast<double>(f));
          // A zero prints as a single "0" and is followed by a second tab.
          if (f == 0)
            out += '\t';
          break;
        }
        default: {
          double d;
          std::memcpy(&d, p, 8);
          // The 10-byte values of the files are read as 8-byte doubles here.
          out += kind == 4 ? Format("%.13lg\t", d) : Format("%Lg\t", static_cast<long double>(d));
          if (d == 0)
            out += '\t';
          break;
        }
        }
      }
      covered = values * size;
    }
    if (covered < line.size()) {
      std::string hex;
      // The subspan starts counting at zero again, so the groups of four begin at the first
      // uncovered byte.
      AppendHex(hex, line.subspan(covered), 0, line.size() - covered);
      out += hex;
    }
    out += '\t';
    for (uint8_t c : line)
      out += ShownChar(c);
    out += "\r\n";
  }
  return out;
}

// Returns twelve entries whatever the input; an entry's index decides its field, so positions must
// not shift. The byte 0xFF gives "-1", "255" and "'ÿ'  |  0xff".
std::vector<std::string> FormatDetailHeader(std::span<const uint8_t> bytes) {
  std::vector<std::string> fields(12);
  const size_t n = bytes.size();
  const uint8_t *p = bytes.data();
  if (n >= 1) {
    fields[0] = Format("%d", static_cast<int>(static_cast<int8_t>(p[0])));
    fields[1] = Format("%u", static_cast<unsigned>(p[0]));
    fields[2] = p[0] < 0x20 ? Format("0x%.2x", p[0])
                            : "'" + ShownChar(p[0]) + "'  |  " + Format("0x%.2x", p[0]);
  }
  if (n >= 2) {
    const uint16_t w = GetU16(p);
    fields[3] = Format("%hd", static_cast<short>(w));
    fields[4] = Format("%hu", static_cast<unsigned short>(w));
    fields[5] = Format("0x%.4hx", static_cast<unsigned short>(w));
  }
  if (n >= 4) {
    const uint32_t d = GetU32(p);
    fields[6] = Format("%ld", static_cast<long>(static_cast<int32_t>(d)));
    fields[7] = Format("%lu", static_cast<unsigned long>(d));
    fields[8] = Format("0x%.8lx", static_cast<unsigned long>(d));
    float f;
    std::memcpy(&f, p, 4);
    fields[9] = Format("%g", static_cast<double>(f));
  }
  if (n >= 8) {
    double d;
    std::memcpy(&d, p, 8);
    fields[10] = Format("%.13lg", d);
    fields[11] = Format("%.16Lg", static_cast<long double>(d));
  }
  return fields;
}
