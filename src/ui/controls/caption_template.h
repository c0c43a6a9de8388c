#pragma once
// The titles of a grid's rows or columns: a pattern with one number field, from which title i
// is the pattern with i + offset in place of the field, or a table of ready texts, or nothing
// (every title empty).
//
// A pattern's field is '%', an optional '-', decimal digits and 'd'; the digits are the number
// added to the index, not a width: "%1d" numbers from 1, "a%0d" and "%d" from 0, "%-1d" from -1.
// A backslash protects the character after it (both stay in the title). A pattern without a
// field, with a second '%', with anything else after a '%', with an offset beyond 32 bits, longer
// than kMaxCaptionPattern bytes or not UTF-8 is refused and leaves the template empty.

#include <cstddef>
#include <cstdint>
#include <memory>

class CaptionTemplate {
public:
  static constexpr std::size_t kMaxCaptionPattern = 255;

  CaptionTemplate() { Init(); }
  CaptionTemplate(const CaptionTemplate &) = delete;
  CaptionTemplate &operator=(const CaptionTemplate &) = delete;

  // Empty: no pattern, no table. The offset is left alone.
  CaptionTemplate &Init();
  // Drops the pattern (and with it the title area); a table is the caller's and stays.
  void Clear();
  // Title of row or column index: the pattern with index + offset (written in full, even where
  // the sum leaves 32 bits), the table's entry at index, or "". Never null, allocates nothing;
  // a title from the pattern stays valid until the next call or a new pattern or table.
  const char *Text(int32_t index);

  // Replaces the template by the pattern (null: empty); a refused pattern leaves it empty.
  void SetPattern(const char *pattern);
  // Replaces the template by a table of texts indexed from 0, which the caller keeps alive.
  void SetTable(const char *const *table);
  bool HasPattern() const { return format_ != nullptr; }
  bool HasTableOnly() const { return !format_ && table_; }

private:
  int32_t offset_ = 0;
  // The format ("%d" in place of the field), its terminating zero and the title area behind it.
  std::unique_ptr<char[]> format_;
  char *output_ = nullptr;
  char *end_ = nullptr; // end of the block
  const char *const *table_ = nullptr;
};
