// The clipboard file and the transfer of blocks, texts and bitmaps.

#include "base/datafile/clipboard_file.h"

#include "base/datafile/clip_formats.h"
#include "base/datafile/le_bytes.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "platform/dc.h"
#include "platform/dc_objects.h"
#include "platform/window.h"

#include <cstring>
#include <new>
#include <string>

using platform::Clipboard;

namespace {

uint32_t TopLevelHandle(platform::Window *window) {
  return window ? window->GetTopLevel()->GetHandle() : 0;
}

// The text part of a checked block, as UTF-8 (blocks of older programs carry Windows-1252).
std::string BlockText(const platform::Bytes &block, const ClipBlockHeader &header) {
  // The text part follows the payload directly. Its length is bounded by textSize, so a missing
  // terminator cannot lead past the block.
  const auto *text =
      reinterpret_cast<const char *>(block.data() + kClipBlockHeaderSize + header.payloadSize);
  return ToUtf8(std::string_view(text, strnlen(text, header.textSize)));
}

// A block of the kind from the open clipboard, checked; kClipNoFormat when there is none,
// kClipAccessFailed when it is damaged.
const char *ReadBlock(int kind, platform::Bytes &block, ClipBlockHeader &header) {
  const platform::ClipFormat format = GetClipFormat(kind);
  std::optional<platform::Bytes> data;
  if (format)
    data = Clipboard::Get().GetData(format);
  if (!data)
    return kClipNoFormat;
  if (!ReadClipBlockHeader(*data, header))
    return kClipAccessFailed;
  block = std::move(*data);
  return nullptr;
}

} // namespace

// A block is a header of little-endian fields, then the payload, then the text with its
// terminator. The caller's header is filled only when the block is long enough for all three.
bool ReadClipBlockHeader(std::span<const uint8_t> block, ClipBlockHeader &header) {
  if (block.size() < kClipBlockHeaderSize)
    return false;
  const unsigned char *p = block.data();
  ClipBlockHeader h;
  h.kind = GetU32(p);
  h.payloadSize = GetU32(p + 4);
  h.textSize = GetU32(p + 8);
  h.window = GetU32(p + 12);
  h.address = uint64_t{GetU32(p + 16)} | uint64_t{GetU32(p + 20)} << 32;
  // The system may hand out a larger block than was put, never a smaller one.
  const uint64_t claimed = uint64_t{kClipBlockHeaderSize} + h.payloadSize + h.textSize;
  if (claimed > block.size())
    return false;
  header = h;
  return true;
}

// ---- XtdClipbdFile --------------------------------------------------------------

XtdClipbdFile::XtdClipbdFile() { CreateImage(0, ""); }

// On success the clipboard stays open for as long as held_ has the block; Release or the
// destructor closes it. Each failure after the opening closes it at once and leaves held_ empty,
// which CheckOpen then reports.
XtdClipbdFile::XtdClipbdFile(platform::Window *window, int kind) {
  const platform::ClipFormat format = GetClipFormat(kind);
  Clipboard &clipboard = Clipboard::Get();
  if (!format || !clipboard.Open(window))
    return;
  platform::Bytes block;
  ClipBlockHeader header;
  if (ReadBlock(kind, block, header)) {
    clipboard.Close();
    return;
  }
  // Moved into the member first, so that the image is opened on memory that outlives this
  // constructor.
  held_ = std::move(block);
  if (OpenImage(held_->data() + kClipBlockHeaderSize, header.payloadSize)) {
    held_.reset();
    clipboard.Close();
    return;
  }
  header_ = header;
}

XtdClipbdFile::~XtdClipbdFile() {
  // After Release, or a constructor that failed, held_ is empty and the clipboard is not closed a
  // second time.
  if (held_) {
    XtdMemFile::Close(false); // forget the block before it goes
    held_.reset();
    Clipboard::Get().Close();
  }
}

const char *XtdClipbdFile::CheckOpen() const { return held_ ? nullptr : kClipBusy; }

bool XtdClipbdFile::GetText(NewStr &str) const {
  if (!held_ || header_.textSize == 0)
    return false;
  str.Assign(BlockText(*held_, header_).c_str());
  return true;
}

// Unlike the destructor, this passes the written flag on to Close. A second call does nothing.
void XtdClipbdFile::Release() {
  if (!held_)
    return;
  XtdMemFile::Close(written);
  held_.reset();
  Clipboard::Get().Close();
}

const char *XtdClipbdFile::PutOnClipboard(platform::Window *window, const char *text, int kind) {
  // The file is closed before Image and Size are taken, so the copy on the clipboard includes the
  // finished header.
  if (const char *error = Close(written)) // written to: the header is due
    return error;
  return PutClipboardBlock(window, Image(), Size(), text, kind);
}

// ---- blocks, texts and bitmaps ----------------------------------------------------

const char *PutClipboardBlock(platform::Window *window, const void *data, uint64_t size,
                              const char *text, int kind) {
  // The terminator is counted: "abc" gives 4, and an empty string gives 1, which is different from
  // no text at all.
  const uint64_t textSize = text ? std::strlen(text) + 1 : 0;
  const platform::ClipFormat format = GetClipFormat(kind);
  Clipboard &clipboard = Clipboard::Get();
  if (!clipboard.Open(window))
    return kClipBusy;
  // Remembers whether the old contents are already gone, which decides if the text fallback below
  // still has to empty the clipboard.
  bool emptied = false;
  bool done = false;
  // The sizes must fit their 32-bit fields.
  if (format && size <= UINT32_MAX && textSize <= UINT32_MAX && (data || size == 0)) {
    try {
      platform::Bytes block(kClipBlockHeaderSize + size + textSize);
      unsigned char *p = block.data();
      PutU32(p, static_cast<uint32_t>(kind));
      PutU32(p + 4, static_cast<uint32_t>(size));
      PutU32(p + 8, static_cast<uint32_t>(textSize));
      PutU32(p + 12, TopLevelHandle(window));
      // The address of the source data is stored as a number in two 32-bit halves, low half first,
      // matching ReadClipBlockHeader.
      const auto address = reinterpret_cast<std::uintptr_t>(data);
      PutU32(p + 16, static_cast<uint32_t>(address));
      PutU32(p + 20, static_cast<uint32_t>(uint64_t{address} >> 32));
      if (size)
        std::memcpy(p + kClipBlockHeaderSize, data, size);
      if (textSize)
        std::memcpy(p + kClipBlockHeaderSize + size, text, textSize);
      emptied = clipboard.Empty();
      done = emptied && clipboard.SetData(format, std::move(block));
    } catch (const std::bad_alloc &) {
      done = false;
    }
  }
  // Closed before the text is put, since PutClipboardText opens the clipboard itself.
  clipboard.Close();
  if (done)
    return text ? PutClipboardText(window, text, false) : nullptr;
  // When the block could not be stored, the text alone still counts as a copy and can return null.
  if (text)
    return PutClipboardText(window, text, !emptied);
  return kClipCannotCopy;
}

const char *GetClipboardBlock(platform::Window *window, void *buffer, uint32_t length, NewStr *text,
                              int kind) {
  Clipboard &clipboard = Clipboard::Get();
  if (!clipboard.Open(window))
    return kClipBusy;
  platform::Bytes block;
  ClipBlockHeader header;
  const char *error = ReadBlock(kind, block, header);
  // The block is held in a local by now, so the clipboard can be closed before the error is looked
  // at.
  clipboard.Close();
  if (error)
    return error;
  if (buffer && length) {
    // Never beyond the payload, whatever the caller's record size.
    const uint32_t take = std::min(length, header.payloadSize);
    // A buffer of 100 bytes and a payload of 60 give 60 copied bytes and 40 zeros; with a payload
    // of 200 the first 100 are copied.
    std::memcpy(buffer, block.data() + kClipBlockHeaderSize, take);
    std::memset(static_cast<char *>(buffer) + take, 0, length - take);
  }
  if (text && header.textSize)
    text->Assign(BlockText(block, header).c_str());
  return nullptr;
}

// A null text counts as success and leaves the clipboard alone. Pass empty as false to add the
// text beside formats put there just before.
const char *PutClipboardText(platform::Window *window, const char *text, bool empty) {
  if (!text)
    return nullptr;
  Clipboard &clipboard = Clipboard::Get();
  if (!clipboard.Open(window))
    return kClipBusy;
  if (empty)
    clipboard.Empty();
  const bool set = clipboard.SetText(text);
  clipboard.Close();
  return set ? nullptr : kClipCannotCopy;
}

const char *GetClipboardText(platform::Window *window, std::string &text) {
  Clipboard &clipboard = Clipboard::Get();
  if (!clipboard.Open(window))
    return kClipBusy;
  std::optional<std::string> raw = clipboard.GetText();
  clipboard.Close();
  if (!raw)
    return kClipNoFormat;
  // Cuts the string at its first zero byte, so that whatever follows the terminator is dropped
  // before the encoding is judged.
  raw->resize(std::strlen(raw->c_str()));
  // Text that is not valid UTF-8 is taken as Windows-1252. The caller's string is changed only on
  // this successful path.
  if (IsValidUtf8(*raw))
    text = std::move(*raw);
  else
    text = Windows1252ToUtf8(*raw);
  return nullptr;
}

const char *GetClipboardText(platform::Window *window, NewStr &str) {
  std::string text;
  if (const char *error = GetClipboardText(window, text))
    return error;
  str.Assign(text.c_str());
  return nullptr;
}

const char *CopyBitmapToClipboard(platform::Window *window, const platform::Dib &dib) {
  Clipboard &clipboard = Clipboard::Get();
  if (!clipboard.Open(window))
    return kClipBusy;
  // Emptying comes before the encoding, so a picture that cannot be encoded leaves an empty
  // clipboard and not the old contents.
  bool done = clipboard.Empty();
  if (done) {
    platform::DibSection picture = platform::CopyDib(dib);
    std::vector<std::uint8_t> png;
    if (picture.Width() > 0 && picture.Height() > 0)
      png = platform::MemoryDC(picture).EncodePng();
    // A picture without width or height leaves png empty and is reported as not copied.
    done = !png.empty() && clipboard.SetData(platform::CF_DIB, png);
  }
  clipboard.Close();
  return done ? nullptr : kClipCannotCopy;
}
