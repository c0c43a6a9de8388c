#pragma once
// The clipboard: standard formats (text as UTF-8, bitmaps as PNG bytes, metafiles as SVG bytes)
// and private formats registered by name, each a MIME type of its own. The clipboard is opened
// for one operation at a time, as the program's clipboard code expects: a second Open fails
// until the first is closed. What is set while it is open reaches the system at Close; data is
// added to what is there unless the clipboard was emptied first.

#include "platform/messages.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Window;
using ClipFormat = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;

class Clipboard {
public:
  static Clipboard &Get();

  // A number of its own for a private format (from 0xC000); the same name, in any case,
  // gives the same number. 0 for an empty name.
  ClipFormat RegisterFormat(std::string_view name);
  // The name a private format was registered with; empty for others.
  std::string FormatName(ClipFormat format) const;
  // The MIME type that carries a format (a private one: its name as first registered, e.g.
  // "Brelix-Array"); empty for an unknown number.
  std::string MimeType(ClipFormat format) const;

  // False while it is open already.
  bool Open(Window *owner = nullptr);
  bool IsOpen() const { return open_; }
  // Hands what was set to the system; false when it was not open.
  bool Close();
  // The following need the clipboard open.
  bool Empty();
  bool SetData(ClipFormat format, std::span<const std::uint8_t> bytes);
  // The same, taking the bytes over (a large block is not copied once more).
  bool SetData(ClipFormat format, Bytes &&bytes);
  bool SetText(std::string_view text);
  // Text formats come without a terminating zero; bitmaps as PNG.
  std::optional<Bytes> GetData(ClipFormat format) const;
  std::optional<std::string> GetText() const;

  // Need not be open.
  bool IsFormatAvailable(ClipFormat format) const;
  // The first of the formats present, in the order given; 0 when none is.
  ClipFormat FirstAvailable(std::span<const ClipFormat> priority) const;

  // Keeps the clipboard inside the process (where the system has none, and in tests).
  void UseInProcessStore(bool inProcess);

  class Store; // where the data lives: the system's clipboard or the process

private:
  Clipboard();
  ~Clipboard();
  Store &ActiveStore() const;

  std::vector<std::string> names_; // registered names; index + 0xC000 is the format
  bool open_ = false;
  bool dirty_ = false;
  bool emptied_ = false;
  std::map<std::string, Bytes> pending_;
  std::unique_ptr<Store> systemStore_;
  std::unique_ptr<Store> processStore_;
  bool inProcess_ = false;
};

} // namespace platform
