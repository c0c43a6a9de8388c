// How many directory entries belong to an object, and its display name, read from the few bytes
// of each object header that say so; stepping over whole objects.

#include "base/datafile/xdf_file.h"

#include "base/datafile/le_bytes.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "base/text/text_routines.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Header size, tag (0: none tested) and name offset (-1: none) of the fixed-header types.
struct InfoRow {
  uint16_t type;
  uint32_t size;
  uint16_t tag;
  int nameAt;
};

// No size here may exceed the 560-byte buffer that GetEntryInfo reads headers into; the
// XDF_APP_PROJECT row fills it exactly.
constexpr InfoRow kRows[] = {
    {XDF_DATASET, 84, 0, 4},          {XDF_DIAGRAM, 126, 28292, 46},
    {XDF_GAUSS_SET, 86, 17233, 6},    {XDF_OPTICS_EVAL, 106, 23816, 26},
    {XDF_CURVE, 124, 27292, 44},      {XDF_CURVE_TEMPLATE, 124, 27292, 44},
    {XDF_PLOT, 198, 26294, 118},      {XDF_OPTICS_REF, 122, 27299, 42},
    {XDF_APP_DATASET, 44, 26191, -1}, {XDF_APP_PROJECT, 560, 26146, -1},
    {XDF_APP_VIEW, 88, 26113, -1},    {XDF_CMD_VARIABLE, 20, 0, -1},
    {XDF_MATH_FUNCTION, 64, 0, -1},   {XDF_IMAGE_EDIT, 336, 0, 52},
};

const InfoRow *RowOf(uint16_t type) {
  for (const InfoRow &row : kRows)
    if (row.type == type)
      return &row;
  return nullptr;
}

// Characters (not bytes) of a UTF-8 text.
int CharCount(const std::string &s) {
  int n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a character.
  for (unsigned char c : s)
    n += (c & 0xC0) != 0x80;
  return n;
}

// The first n characters of a UTF-8 text.
std::string FirstChars(const char *text, int n) {
  std::string out;
  // n drops at each starting byte, and the loop stops at the one that would exceed it, so the last
  // character keeps all its continuation bytes. With n = 2, "abc" gives "ab". A negative n gives
  // an empty text.
  for (const char *p = text; *p && n >= 0; ++p) {
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80 && n-- == 0)
      break;
    out += *p;
  }
  return out;
}

std::string ListName(const NewStr &list) {
  std::string name = "\"";
  std::vector<const char *> texts;
  for (int i = 0;; ++i) {
    const char *entry = list.GetEntry(i);
    if (!entry)
      break;
    texts.push_back(entry);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string text = texts[i];
    const int length = CharCount(text);
    // r is what remains of 79 characters. A first entry of 100 characters with others after it
    // finds r = 78 and is cut to 36 characters plus "..", which leaves room for its successors.
    const int r = 79 - CharCount(name);
    if (i + 1 == texts.size()) {
      name += length > r ? FirstChars(texts[i], r - 3) + ".." : text;
      name += "\"";
    } else if (r > 20) {
      name += length > r / 2 ? FirstChars(texts[i], r / 2 - 3) + ".." : text;
      name += "\",\"";
    } else if (r >= 9) {
      name += length > r - 6 ? FirstChars(texts[i], r - 9) + ".." : text;
    } else {
      name += "..\",..";
      break;
    }
  }
  return name;
}

uint32_t Bit(uint32_t f, int n) { return (f >> n) & 1; }

} // namespace

// Returns the number of entries that directly follow as parts of the object at the current entry;
// parts of those parts are not included. A failed read, a wrong tag or a type not handled here
// also gives 0, with name left empty. The calls below may move current, so a caller that walks the
// directory has to save it, as SkipObject does.
uint32_t xdfile::GetEntryInfo(char *name) {
  if (name)
    name[0] = 0;
  if (current > last)
    return 0;
  uint32_t at = current;
  while (at <= last && EntryType(at) == XDF_DIR_EXTENSION)
    ++at;
  const uint16_t type = EntryType(at);
  std::string title;
  uint32_t count = 0;
  if (type == XDF_STRING || type == XDF_STRINGS) {
    NewStr text;
    if (ReadTextEntry(-1, text, type))
      return 0;
    // 77 characters and the two quotes make 79.
    if (type == XDF_STRING)
      title = "\"" + FirstChars(text.text, 77) + "\"";
    else
      title = ListName(text);
  } else if (type == XDF_CURVE_FIT || type == XDF_COLOR_SETTINGS || type == XDF_USER_BUTTON) {
    uint32_t size = 0;
    if (ReadEntrySize(-1, type, size))
      return 0;
    // 0 marks the type whose record has no fixed size.
    const uint32_t fixed = type == XDF_CURVE_FIT ? 1700 : type == XDF_COLOR_SETTINGS ? 252 : 0;
    if (fixed && size != fixed)
      return 0;
    // Bytes 1 and 2 are read below, hence the minimum of 3. The upper bound keeps a damaged size
    // from causing a huge allocation.
    if (!fixed && (size < 3 || size > Remaining()))
      return 0;
    std::vector<unsigned char> r(size);
    if (ReadCode(r.data(), size))
      return 0;
    if (type == XDF_CURVE_FIT) {
      // Five 16-bit counts at 1690 to 1699 fill the last ten bytes of the 1700-byte record.
      for (int k = 0; k < 5; ++k)
        count += GetU16(r.data() + 1690 + 2 * k);
    } else if (type == XDF_COLOR_SETTINGS) {
      // Each set bit stands for one entry: 0x0005 gives 2.
      count = std::popcount(static_cast<uint32_t>(GetU16(r.data() + 118)));
    } else {
      char number[16];
      std::snprintf(number, sizeof number, "%d: ", r[2]);
      title = number;
      // Byte 1 is the offset of the text within the record. An offset past the end leaves just the
      // number as title, and a text without a terminator ends with the record.
      const uint32_t at = r[1];
      if (at < size) {
        const void *end = std::memchr(r.data() + at, 0, size - at);
        const size_t n =
            end ? static_cast<const unsigned char *>(end) - (r.data() + at) : size - at;
        title += ToUtf8(std::string(reinterpret_cast<const char *>(r.data() + at), n));
      }
    }
  } else if (const InfoRow *row = RowOf(type)) {
    if (SeekEntry(-1, type))
      return 0;
    unsigned char h[560];
    if (ReadCode(h, row->size))
      return 0;
    // XDF_APP_PROJECT ignores the lowest bit of its tag, so both 26146 and 26147 are accepted.
    if (row->tag && (type == XDF_APP_PROJECT ? (GetU16(h) & ~1u) : GetU16(h)) != row->tag)
      return 0;
    const auto u16 = [&](int at) { return uint32_t{GetU16(h + at)}; };
    const auto i16 = [&](int at) { return int32_t{GetI16(h + at)}; };
    switch (type) {
    case XDF_DATASET:
      count = u16(2);
      break;
    case XDF_DIAGRAM:
      // The count at 14 matters only if the file holds curve templates: counts of 2, 3 and 1 give
      // 6 with templates and 5 without.
      count = u16(10) + u16(6) + (u16(14) && CountEntries(XDF_CURVE_TEMPLATE) ? u16(14) : 0);
      break;
    case XDF_GAUSS_SET:
      count = u16(4);
      break;
    case XDF_OPTICS_EVAL: {
      int64_t c = 0;
      // A negative value means absent; when present, at least one entry is counted even if the
      // field at 2 is 0.
      if (i16(4) >= 0)
        c = std::max<uint32_t>(u16(2), 1);
      c += i16(6) >= 0;
      if (i16(18) > 0)
        c += i16(18) + i16(20);
      if (i16(22) > 0)
        c += i16(22);
      c += i16(10) >= 0;
      const uint32_t f = u16(12);
      // 0xFFFF means none and would otherwise add 6. A value of 0xA002 adds 2 from the low bits
      // and 1 each for bits 15 and 13, 4 in all.
      if (f != 0xFFFF)
        c += (f & 3) + Bit(f, 15) + Bit(f, 14) + Bit(f, 13);
      // The signed field at 20 can pull the sum below zero, which must not turn into a huge
      // unsigned count.
      count = c > 0 ? static_cast<uint32_t>(c) : 0;
      break;
    }
    case XDF_CURVE:
    case XDF_CURVE_TEMPLATE:
      // A template never counts a data entry. The low four bits at 8 are a number, not flags: 0x23
      // adds 3.
      count = (type == XDF_CURVE && u16(6) != 0xFFFF) +
              (u16(14) != 0 && CountEntries(XDF_DATALABEL_PARAMS) > 0) +
              (u16(12) != 0 && CountEntries(XDF_CONTOUR_PARAMS) > 0) + (GetU32(h + 8) & 0xF);
      break;
    case XDF_PLOT:
      count = u16(4);
      break;
    case XDF_OPTICS_REF:
      count = i16(22) >= 0;
      break;
    case XDF_APP_DATASET: {
      const uint32_t f = GetU32(h + 8);
      // The three low bits together stand for one entry, the higher ones for one each: 0x60003
      // gives 3.
      count = ((f & 7) != 0) + Bit(f, 17) + Bit(f, 18) + Bit(f, 19);
      break;
    }
    case XDF_APP_PROJECT: {
      const uint32_t f = GetU32(h + 12);
      // Summed in 64 bits because the 32-bit count from the file could wrap; the result is capped
      // at UINT32_MAX below.
      uint64_t c = Bit(f, 0) + Bit(f, 1) + uint64_t{GetU32(h + 4)};
      for (int b = 8; b <= 13; ++b)
        c += 2 * Bit(f, b);
      for (int k = 0; k < 12; ++k)
        c += u16(52 + 2 * k);
      count = c > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(c);
      break;
    }
    case XDF_APP_VIEW:
      count = u16(32) + u16(34) + u16(36) + u16(38);
      break;
    case XDF_CMD_VARIABLE:
      count = GetU32(h + 4);
      break;
    case XDF_MATH_FUNCTION:
      count = i16(2) >= 0;
      break;
    case XDF_IMAGE_EDIT:
      // Here 0xFFFF marks an absent part, while in the six words from 284 on it is 0. The field at
      // 12 stands for three entries.
      for (int at : {2, 4, 6, 8, 10, 14, 16, 18})
        count += u16(at) != 0xFFFF;
      count += 3 * (u16(12) != 0xFFFF);
      for (int k = 0; k < 6; ++k)
        count += u16(284 + 2 * k) != 0;
      break;
    default:
      break;
    }
    if (row->nameAt >= 0) {
      // The extra zero byte ends a name that fills all 80 characters.
      char raw[kXdfTitleRoom + 1] = {};
      std::memcpy(raw, h + row->nameAt, std::min<uint32_t>(kXdfTitleRoom, row->size - row->nameAt));
      title = ToUtf8(raw);
    }
  } else {
    return 0;
  }
  if (name)
    StrCopyN(name, title.c_str(), kXdfTitleRoom);
  return count;
}

const char *xdfile::SkipObject(int32_t n, uint16_t type, bool stopAtLast) {
  if (const char *text = SeekEntry(n, type))
    return text;
  // Each entry either ends the object or adds its own followers; the walk advances by one
  // entry per step, so a hostile count cannot make it loop.
  int64_t pending = 1;
  // pending counts the entries still to be passed. An object with three plain followers takes it
  // from 1 to 3, 2, 1 and 0, four entries in all. Directory links cost a step but leave it
  // unchanged.
  while (pending > 0) {
    if (current > last || EntryType(current) == XDF_FREE)
      return ErrorText(DFE_UNEXPECTED_EOF);
    if (EntryType(current) != XDF_DIR_EXTENSION) {
      const uint32_t at = current;
      pending += int64_t{GetEntryInfo(nullptr)} - 1;
      current = at;
      // With stopAtLast current stays on the object's last entry; otherwise it moves beyond it.
      if (stopAtLast && pending <= 0)
        return nullptr;
    }
    ++current;
  }
  SkipLinks();
  return nullptr;
}
