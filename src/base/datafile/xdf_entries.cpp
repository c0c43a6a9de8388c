// The container's common entry bodies: texts, string lists, blobs, block chains and records.

#include "base/datafile/xdf_file.h"

#include "base/datafile/le_bytes.h"
#include "base/text/block_chain.h"
#include "base/text/new_str.h"
#include "base/text/string_list.h"
#include "base/text/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Replaces the buffer of str by a new one of `room` bytes (at least 1), zero-filled.
void NewRoom(NewStr &str, uint32_t room) {
  str.Free();
  room = std::max<uint32_t>(room, 1);
  str.text = NewStr::AllocBlock(room);
  str.size = room;
  std::memset(str.text, 0, room);
}

// True when the list in the `total` bytes from its first link word is well formed: every link
// leads forward inside the buffer and every text ends before the next link word or the end.
bool ValidList(const char *linkWord, uint64_t total) {
  uint64_t o = 0;
  while (true) {
    // The smallest list has 5 bytes: a link word and the zero of an empty text.
    if (o + 4 >= total)
      return false;
    const uint32_t link = ReadLinkWord(linkWord + o);
    const uint64_t next = o + uint64_t{link} * 4;
    const uint64_t textEnd = link ? next : total;
    // A link counts 4-byte units from its own link word to the next one. Link 2 at offset 0 leads
    // to offset 8 and leaves bytes 4 to 7 for the text; link 1 would leave no room for any. As
    // each step goes forward, the loop must end.
    if (link && (link < 2 || next + 4 >= total))
      return false;
    if (!std::memchr(linkWord + o + 4, 0, textEnd - (o + 4)))
      return false;
    if (!link)
      return true;
    o = next;
  }
}

// Texts written by the Windows program are Windows-1252: every entry is made UTF-8.
void ListToUtf8(NewStr &str) {
  bool valid = true;
  for (int i = 0; valid; ++i) {
    const char *entry = str.GetEntry(i);
    if (!entry)
      break;
    valid = IsValidUtf8(entry);
  }
  if (valid)
    return;
  // Conversion can change the length of a text and with it the links, so the list is built anew
  // instead of being changed in place.
  NewStr rebuilt;
  for (int i = 0;; ++i) {
    const char *entry = str.GetEntry(i);
    if (!entry)
      break;
    rebuilt.AddEntry(ToUtf8(entry).c_str());
  }
  str.Take(rebuilt);
}

} // namespace

// ---- reading --------------------------------------------------------------------

const char *xdfile::ReadUInt(uint32_t &out, int width) {
  // Of a number wider than 4 bytes only the last 4 are read; width 8 skips 4 bytes first. A
  // narrower one fills the low bytes of raw, and the zeros above complete the value. Width 0 reads
  // nothing and gives 0.
  out = 0;
  if (width <= 0)
    return nullptr;
  if (width > 4) {
    if (Skip(width - 4) < 0)
      return ErrorText(DFE_UNEXPECTED_EOF);
    width = 4;
  }
  unsigned char raw[4] = {};
  if (DataFileError code = ReadCode(raw, static_cast<uint64_t>(width)))
    return ErrorText(code);
  out = GetU32(raw);
  return nullptr;
}

// Leaves the file position right behind the size, where the callers go on to read the data.
const char *xdfile::ReadEntrySize(int32_t n, uint16_t type, uint32_t &out) {
  out = 0;
  if (const char *text = SeekEntry(n, type))
    return text;
  return ReadUInt(out, 4);
}

const char *xdfile::ReadString(int32_t n, NewStr &str) { return ReadTextEntry(n, str, XDF_STRING); }

const char *xdfile::ReadStrings(int32_t n, NewStr &str) {
  return ReadTextEntry(n, str, XDF_STRINGS);
}

// An XDF_STRING has a 2-byte length, other types a 4-byte one. After any failure str holds an
// empty text, never a partly read one.
const char *xdfile::ReadTextEntry(int32_t n, NewStr &str, uint16_t type) {
  const char *text = SeekEntry(n, type);
  uint32_t length = 0;
  if (!text)
    text = ReadUInt(length, type == XDF_STRING ? 2 : 4);
  // Checked before any memory is requested, so a wrong length can't cause a huge allocation.
  if (!text && length > Remaining())
    text = ErrorText(DFE_UNEXPECTED_EOF);
  if (text) {
    str.Assign("");
    return text;
  }
  if (type == XDF_STRINGS) {
    // List bytes from the first text, then the first link word.
    if (length < 5) {
      str.Assign("");
      return ErrorText(DFE_BAD_OBJECT_SIZE);
    }
    // In memory the first link word lies in the 4 bytes before the text; in the file it follows
    // the last text. With length 12, bytes 0 to 7 are texts and bytes 8 to 11 the link word, which
    // is moved to the front and zeroed at the back.
    NewRoom(str, length);
    DataFileError code = ReadCode(str.text, length);
    if (code == 0) {
      char *tail = str.text + length - 4;
      const uint32_t link = ReadLinkWord(tail);
      // The link counts only if the first text ends before the tail. Otherwise link 0 makes the
      // whole a single text, which the zeroed tail terminates.
      const bool many = length > 8 && link != 0 && strnlen(str.text, length - 4) < length - 4;
      std::memset(tail, 0, 4);
      WriteLinkWord(str.text - 4, many ? link : 0);
      if (many && !ValidList(str.text - 4, length))
        code = DFE_BAD_OBJECT_SIZE;
    }
    if (code) {
      str.Assign("");
      return ErrorText(code);
    }
    // Bodies have an even length in the file; the pad byte is not part of the stored length.
    if (length & 1)
      Skip(1);
    ListToUtf8(str);
    return nullptr;
  }
  std::string bytes(length, '\0');
  if (DataFileError code = ReadCode(bytes.data(), length)) {
    str.Assign("");
    return ErrorText(code);
  }
  if (length & 1)
    Skip(1);
  // c_str() cuts the text at its first zero, so bytes stored behind it are dropped.
  const std::string utf8 = ToUtf8(std::string_view(bytes.c_str()));
  // The conversion can lengthen the text, so the larger size wins. The zero-filled room supplies
  // the terminator.
  NewRoom(str, std::max<uint64_t>(length, utf8.size() + 1));
  std::memcpy(str.text, utf8.data(), utf8.size());
  return nullptr;
}

// Reads at most len - 1 bytes and terminates them; with a null buf or len 0 the text is only
// skipped. On success the file position is behind the whole entry.
const char *xdfile::ReadTextInto(int32_t n, char *buf, uint32_t len, uint16_t type) {
  if (const char *text = SeekEntry(n, type))
    return text;
  uint32_t length = 0;
  if (const char *text = ReadUInt(length, type == XDF_STRING ? 2 : 4))
    return text;
  const uint32_t take = buf && len ? std::min(length, len - 1) : 0;
  if (take > 0)
    if (DataFileError code = ReadCode(buf, take))
      return ErrorText(code);
  if (buf && len) {
    buf[take] = 0;
    if (!IsValidUtf8(buf)) {
      const std::string utf8 = ToUtf8(buf);
      NewStr fit;
      // The converted text can be longer than the one read, so it is cut again to the room of buf.
      fit.AssignMax(utf8.c_str(), len - 1);
      std::memcpy(buf, fit.text, std::strlen(fit.text) + 1);
    }
  }
  // With length 11 and len 8, 7 bytes were taken, and 11 - 7 + 1 = 5 bytes remain, pad byte
  // included.
  const uint64_t rest = uint64_t{length} - take + (length & 1);
  if (rest && Skip(static_cast<int64_t>(rest)) < 0)
    return ErrorText(DFE_UNEXPECTED_EOF);
  return nullptr;
}

// The flag is coded in the aux: kXdfFileNameAux means false, one more means true. With another
// aux, str is already filled but flag stays unchanged.
const char *xdfile::ReadFileNameEntry(int32_t n, NewStr &str, bool &flag) {
  if (const char *text = ReadTextEntry(n, str, XDF_STRING))
    return text;
  const uint16_t aux = CurrentAux();
  if (aux != kXdfFileNameAux && aux != kXdfFileNameAux + 1)
    return "Dateinamenseintrag nicht gefunden!";
  flag = aux == kXdfFileNameAux + 1;
  return nullptr;
}

const char *xdfile::ReadBlob(int32_t n, uint16_t type, NewStr &str, uint16_t *aux) {
  uint32_t count = 0;
  if (const char *text = ReadEntrySize(n, type, count))
    return text;
  if (aux)
    *aux = CurrentAux();
  if (count > Remaining())
    return ErrorText(DFE_UNEXPECTED_EOF);
  // A buffer that is large enough is kept, so str.size can exceed the size of the blob, and bytes
  // behind the blob keep their old content.
  if (str.size < count || !str.text)
    NewRoom(str, count);
  return ErrorText(ReadCode(str.text, count));
}

const char *xdfile::ReadBlockChain(int32_t n, uint16_t type, BlockChain &chain, uint16_t *aux) {
  chain.Clear();
  uint32_t total = 0;
  if (const char *text = ReadEntrySize(n, type, total))
    return text;
  if (aux)
    *aux = CurrentAux();
  if (total > Remaining())
    return ErrorText(DFE_UNEXPECTED_EOF);
  // The entry holds no block borders, so a chain written from several blocks comes back as one.
  unsigned char *data = chain.AppendBlock(total);
  return data ? ErrorText(ReadCode(data, total)) : nullptr;
}

const char *xdfile::ReadRecord(int32_t n, uint16_t type, void *buf, uint32_t size, uint16_t *aux) {
  uint32_t stored = 0;
  if (const char *text = ReadEntrySize(n, type, stored))
    return text;
  // Set before the size check, so the caller gets the aux even of a record with another size.
  if (aux)
    *aux = CurrentAux();
  if (stored != size)
    return ErrorText(DFE_BAD_OBJECT_SIZE);
  return ErrorText(ReadCode(buf, size));
}

// The stored size includes its own prefix, and the prefix stays at the start of buf. Prefix 0
// reads capacity bytes without a size, 1 means a 2-byte size, other values a 4-byte one. A record
// shorter than capacity leaves the rest of buf untouched, so the caller has to preset it.
const char *xdfile::ReadSizedRecord(int32_t n, uint16_t type, void *buf, uint32_t capacity,
                                    int prefix) {
  if (const char *text = SeekEntry(n, type))
    return text;
  if (prefix == 0)
    return ErrorText(ReadCode(buf, capacity));
  const uint32_t width = prefix == 1 ? 2 : 4;
  if (capacity < width)
    return ErrorText(DFE_BAD_OBJECT_SIZE);
  auto *p = static_cast<unsigned char *>(buf);
  if (DataFileError code = ReadCode(p, width))
    return ErrorText(code);
  const uint32_t size = width == 2 ? GetU16(p) : GetU32(p);
  // A size below its own prefix would leave a negative remainder.
  if (size < width)
    return ErrorText(DFE_BAD_OBJECT_SIZE);
  // With capacity 40, a 2-byte prefix and size 50, 38 bytes are read behind the prefix and the
  // last 10 are skipped.
  const uint32_t take = std::min(size, capacity) - width;
  if (DataFileError code = ReadCode(p + width, take))
    return ErrorText(code);
  if (size > capacity && Skip(int64_t{size} - capacity) < 0)
    return ErrorText(DFE_UNEXPECTED_EOF);
  return nullptr;
}

// ---- writing ------------------------------------------------------------------

const char *xdfile::WriteTextEntry(const void *data, uint64_t size, uint16_t aux, int kind) {
  const bool list = kind == kXdfStringListKind;
  const uint16_t type = static_cast<uint16_t>(list ? int{XDF_STRINGS} : kind);
  if (kind == XDF_STRING ? size > 0xFFFF : size > UINT32_MAX)
    return ErrorText(DFE_STRING_TOO_LONG);
  if (list && size < 5)
    return ErrorText(DFE_BAD_OBJECT_SIZE);
  const uint32_t width = kind == XDF_STRING ? 2 : 4;
  // The text "Test" has size 5 with its zero, so as XDF_STRING it takes 2 + 5 + 1 = 8 bytes.
  const uint64_t body = width + size + (size & 1);
  // Asked before NewEntry, so a body without room uses up no entry and leaves the file open.
  // Errors after that point go through Fail, which closes it.
  if (!Fits(body))
    return ErrorText(DFE_DISK_FULL);
  uint32_t entry = 0;
  if (const char *text = NewEntry(entry, aux))
    return text;
  unsigned char prefix[4];
  // The number is little-endian, so the first 2 bytes alone are the prefix of an XDF_STRING, whose
  // size is at most 0xFFFF.
  PutU32(prefix, static_cast<uint32_t>(size));
  const auto *bytes = static_cast<const unsigned char *>(data);
  DataFileError code = WriteRaw(prefix, width) == width ? 0 : DFE_DISK_FULL;
  if (list) {
    // The list from its first text, then its first link word.
    if (code == 0)
      code = WriteCode(bytes + 4, size - 4);
    if (code == 0)
      code = WriteCode(bytes, 4);
  } else if (code == 0) {
    code = WriteCode(bytes, size);
  }
  const unsigned char pad = 0;
  if (code == 0 && (size & 1))
    code = WriteCode(&pad, 1);
  if (code)
    return Fail(code);
  SetEntryType(entry, type);
  AddDataSize(body);
  return nullptr;
}

const char *xdfile::WriteText(const char *text, uint16_t aux, int kind) {
  if (!text)
    text = "";
  return WriteTextEntry(text, std::strlen(text) + 1, aux, kind);
}

const char *xdfile::WriteStrings(const NewStr &list, uint16_t aux) {
  if (!list.text) {
    // Stands for a list with one empty text: link word 0 and a terminating zero.
    const unsigned char empty[5] = {};
    return WriteTextEntry(empty, sizeof empty, aux, kXdfStringListKind);
  }
  // The list starts at its first link word, 4 bytes before the text.
  return WriteTextEntry(list.text - 4, ListByteSize(list.text), aux, kXdfStringListKind);
}

const char *xdfile::WriteFileNameEntry(const char *name, bool flag) {
  return WriteText(name, static_cast<uint16_t>(kXdfFileNameAux + (flag ? 1 : 0)), XDF_STRING);
}

// Unlike a text, a blob gets no pad byte, so the next body can start at an odd offset.
const char *xdfile::WriteBlob(uint16_t type, const void *data, uint64_t size, uint16_t aux) {
  if (size > UINT32_MAX)
    return ErrorText(DFE_BAD_OBJECT_SIZE);
  if (!Fits(4 + size))
    return ErrorText(DFE_DISK_FULL);
  uint32_t entry = 0;
  if (const char *text = NewEntry(entry, aux))
    return text;
  unsigned char prefix[4];
  PutU32(prefix, static_cast<uint32_t>(size));
  DataFileError code = WriteCode(prefix, 4);
  if (code == 0 && size)
    code = WriteCode(data, size);
  if (code)
    return Fail(code);
  SetEntryType(entry, type);
  AddDataSize(4 + size);
  return nullptr;
}

const char *xdfile::WriteBlockChain(uint16_t type, const BlockChain &chain, uint16_t aux) {
  const uint64_t total = chain.TotalSize();
  if (total > UINT32_MAX)
    return ErrorText(DFE_BAD_OBJECT_SIZE);
  if (!Fits(4 + total))
    return ErrorText(DFE_DISK_FULL);
  uint32_t entry = 0;
  if (const char *text = NewEntry(entry, aux))
    return text;
  unsigned char prefix[4];
  PutU32(prefix, static_cast<uint32_t>(total));
  DataFileError code = WriteCode(prefix, 4);
  // The prefix and the end of data are based on TotalSize, so the nodes written here have to add
  // up to exactly that.
  for (const BlockNode *node = &chain.First(); node && code == 0; node = node->next)
    if (node->data && node->size)
      code = WriteCode(node->data, node->size);
  if (code)
    return Fail(code);
  SetEntryType(entry, type);
  AddDataSize(4 + total);
  return nullptr;
}
