#pragma once
// Appends text to a caller's buffer of fixed room and keeps it terminated. Once something does
// not fit, the part that fits is written up to a whole UTF-8 character and everything after it
// is dropped, so a cut text never ends in half a character or has a later piece behind a gap.

#include <cstddef>
#include <cstring>

class BoundedWriter {
public:
  BoundedWriter(char *out, size_t room) : out_(out), room_(room) {
    if (room_)
      out_[0] = 0;
    else
      full_ = true;
  }

  void Put(char c) {
    if (full_ || length_ + 2 > room_) {
      full_ = true;
      return;
    }
    out_[length_++] = c;
    out_[length_] = 0;
  }
  void Put(const char *text) { Put(text, std::strlen(text)); }
  void Put(const char *text, size_t n) {
    if (full_)
      return;
    size_t take = n;
    if (length_ + n + 1 > room_) {
      full_ = true;
      take = room_ - 1 - length_;
      // Back off to the start of a character.
      while (take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80)
        --take;
    }
    std::memcpy(out_ + length_, text, take);
    length_ += take;
    out_[length_] = 0;
  }
  // At most maxChars characters (not bytes) of a UTF-8 text.
  void PutChars(const char *text, size_t maxChars) {
    size_t n = 0;
    for (size_t chars = 0; text[n] && chars < maxChars; ++chars) {
      ++n;
      while ((static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        ++n;
    }
    Put(text, n);
  }

  size_t Length() const { return length_; }
  char *End() const { return out_ + length_; }

private:
  char *out_;
  size_t room_;
  size_t length_ = 0;
  bool full_ = false;
};
