#pragma once
// The file-name object of every open and save command. So far it holds the name and the
// external name; the file-dialog data, formats, save modes and the path completion of the
// flags 0x10 and 0x20 come with the rest of the file-name functions.

#include <string>

class FName {
public:
  FName();

  // Sets the name. how 0x08: only store text as the external name (null clears it). Otherwise a
  // null text does nothing, nor an empty one unless 0x01 is given; the text is copied into the
  // buffer unless 0x02 is given, and the external name becomes the buffer with 0x04, the text
  // itself with 0x02 (wildcard or empty names drop 0x02 and 0x04), else nothing.
  // True when the buffer was written.
  bool Set(const char *text, unsigned how);
  void SetExternal(const char *text) { Set(text, 0x08); }

  // The name in use: the external name when one is set, else the buffer.
  const char *Text() const { return External() ? External() : buffer_.c_str(); }
  // The part after the last folder separator ('/' or '\') of the name in use.
  const char *NamePart() const;
  // After the last '.' of the name part; the end of the text when there is none.
  const char *Ext() const;
  const char *External() const { return externalIsBuffer_ ? buffer_.c_str() : external_; }
  int Capacity() const { return capacity_; }

private:
  std::string buffer_;
  int capacity_ = 260;             // grows to the longest name set
  const char *external_ = nullptr; // not owned
  bool externalIsBuffer_ = false;  // the external name is the buffer itself
};
