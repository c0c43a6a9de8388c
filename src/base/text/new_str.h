#pragma once
// The counted string: the text sits 4 bytes into its heap block, behind a 32-bit
// link word, so one buffer can also hold a list of texts (a string list).
// `size` is the room from the text to the end of the block, terminator included.

#include "base/text/string_list.h"

#include <cstdarg>
#include <cstdint>

class NewStr {
public:
  // Allocates a block of size + 4 bytes: link word 0, then an empty text of `size`
  // bytes of room. Returns the text address.
  static char *AllocBlock(uint32_t size);
  // Frees a block through its text address (null is ignored).
  static void FreeBlock(char *text);

  // Sizes of new buffers: (text) length + 1, (n) n + 1, (format, text) both lengths + 1,
  // (format, number) and (format, count, delimiter) length(format) + 14, (format, double)
  // length(format) + 26, (extra, format, ...) extra + length(format) + 1. A formatted
  // result longer than that room grows the buffer; it is never cut.
  // (format, count, delimiter) applies SelectPlural to the result.
  NewStr() = default;
  NewStr(const char *text);
  explicit NewStr(uint32_t n);
  NewStr(const char *format, const char *text);
  NewStr(const char *format, int32_t number);
  NewStr(const char *format, int32_t count, char delimiter);
  NewStr(const char *format, double value);
  NewStr(uint32_t extra, const char *format, ...) __attribute__((format(printf, 3, 4)));
  ~NewStr() { Free(); }

  // Copies duplicate the whole buffer (every entry of a list); moves hand it over.
  NewStr(const NewStr &other) { CopyList(other); }
  NewStr(NewStr &&other) noexcept { Take(other); }
  NewStr &operator=(const NewStr &other) { return CopyList(other); }
  NewStr &operator=(NewStr &&other) noexcept { return Take(other); }

  // For a string whose fields hold no buffer yet: nothing is freed.
  void InitText(const char *text);
  void Free();
  // The caller owns the returned block and frees it with FreeBlock.
  char *Detach();
  NewStr &Take(NewStr &other) noexcept;

  // Length of the first text (0 without buffer).
  uint32_t Length() const;

  // Assignment: the buffer is reused when the content fits, else replaced without copying.
  // The room a form needs: Format(n, ...) length(format) + n, (format, text) both lengths,
  // (format, number) length(format) + 13, (format, double) length(format) + 60.
  NewStr &Assign(const char *text);
  NewStr &AssignMax(const char *text, uint32_t n);
  NewStr &AssignReserve(const char *text, uint32_t extra);
  NewStr &Format(uint32_t n, const char *format, ...) __attribute__((format(printf, 3, 4)));
  NewStr &Format(const char *format, const char *text);
  NewStr &Format(const char *format, int32_t number);
  NewStr &Format(const char *format, double value);

  // Appending: the present text stays, the room grows through Reserve (same rooms as
  // Format). AppendCount applies SelectPlural to the appended part only. AppendSpace returns
  // the terminator's address with room for n more characters behind it.
  // Formats into the present buffer without growing it; the caller has reserved the room.
  // Returns the length written, or -1 when there is no buffer or the result does not fit
  // (the text is then cut at the room and terminated).
  int32_t PrintfInPlace(const char *format, ...) __attribute__((format(printf, 2, 3)));

  NewStr &AppendFormat(uint32_t n, const char *format, ...) __attribute__((format(printf, 3, 4)));
  NewStr &AppendFormat(const char *format, const char *text);
  NewStr &AppendFormat(const char *format, int32_t number);
  NewStr &AppendFormat(const char *format, double value);
  NewStr &AppendCount(const char *format, int32_t count, char delimiter);
  NewStr &AppendN(const char *text, uint32_t n);
  char *AppendSpace(uint32_t n);
  char *AppendSpaceEx(uint32_t n, uint32_t slack);
  // For n >= size: a new buffer of n + 1 with the first text (further entries are dropped).
  NewStr &Reserve(uint32_t n);

  // Editing. Positions are byte offsets; -1 reports a range beyond the text or a text
  // not found. Replace works in place when the result fits, else in a buffer of exactly
  // the new length + 1. Trim flags: 1 leading, 2 trailing, 4 every occurrence of c.
  int32_t Find(int32_t position, const char *text) const;
  int32_t Replace(int32_t position, int32_t length, const char *text);
  int32_t ReplaceText(int32_t position, const char *oldText, const char *newText);
  NewStr &Trim(int flags, char c);
  NewStr &Mid(int32_t position, int32_t n);
  int32_t ReplaceChar(char from, char to);

  // String lists. A first text edited past its entry's slot ends the list there.
  // GetEntry follows the links only inside the buffer.
  NewStr &AddEntry(const char *text, uint32_t extra = 0);
  NewStr &AddEntries(const char *firstOfOther);
  NewStr &CopyList(const NewStr &other);
  NewStr &AssignList(const char *first);
  char *GetEntry(int n) const;

  char *text = nullptr;
  uint32_t size = 0;

private:
  NewStr &FormatRoom(uint64_t room, const char *format, ...);
  NewStr &AppendRoom(uint64_t room, const char *format, ...);
  NewStr &FormatV(uint64_t room, const char *format, va_list args);
  NewStr &AppendFormatV(uint64_t room, const char *format, va_list args);
  NewStr &ReserveRoom(uint64_t n);
  void ReplaceBuffer(uint32_t newSize);
  bool Owns(const char *p) const;
  void FitFirstEntry(uint64_t length);
  bool NextEntry(uint32_t &offset) const;
  uint32_t LastEntryOffset() const;
};
