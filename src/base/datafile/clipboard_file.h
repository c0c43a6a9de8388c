#pragma once
// Copy and paste of the program's objects. Each object goes on the clipboard as a block in the
// private format of its kind (clip_formats.h):
//
//   offset  size  field
//        0     4  kind of the payload
//        4     4  payload size in bytes
//        8     4  text size in bytes with its terminating zero; 0 = no text
//       12     4  handle of the copying window's top-level window
//       16     8  address of the payload in the copying process
//       24     -  payload (an xdf container image or a raw record), then the text
//
// and its text also goes as plain text, so other programs get a readable form. Blocks may come
// from other programs: every size in a header is checked against the block before use.
//
// Every function returns null on success or a German message; nothing throws. The clipboard is
// opened for one operation at a time; only a reading XtdClipbdFile keeps it open while it lives.

#include "base/datafile/xdf_mem_file.h"
#include "platform/clipboard.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class Arry;
class CurveData;
class NewStr;
class d2DSet;
namespace platform {
class Window;
struct Dib;
} // namespace platform

inline constexpr uint32_t kClipBlockHeaderSize = 24;

// The messages of the clipboard functions.
inline constexpr char kClipBusy[] =
    "Die Zwischenablage wird momentan von einer anderen Applikation blockiert!";
inline constexpr char kClipCannotCopy[] =
    "Die Daten können nicht in die Zwischenablage kopiert werden!";
inline constexpr char kClipNoFormat[] = "Die Zwischenablage enthält kein geeignetes Datenformat!";
inline constexpr char kClipAccessFailed[] =
    "Der Zugriff auf die Daten der Zwischenablage ist fehlgeschlagen!";

struct ClipBlockHeader {
  uint32_t kind = 0;
  uint32_t payloadSize = 0;
  uint32_t textSize = 0; // with its terminating zero; 0 = no text
  uint32_t window = 0;
  uint64_t address = 0;
};

// The header of a block; false when the block is shorter than the header, or than the payload
// and text the header claims.
bool ReadClipBlockHeader(std::span<const uint8_t> block, ClipBlockHeader &header);

// An xdf container image on its way to or from the clipboard.
class XtdClipbdFile : public XtdMemFile {
public:
  // A new image to be filled and put on the clipboard.
  XtdClipbdFile();
  // Reads the block of a kind: the clipboard stays open, and the block held, until Release or
  // destruction, so keep it short-lived. When the format is missing, the clipboard is busy or
  // the block is damaged, nothing is held.
  XtdClipbdFile(platform::Window *window, int kind);
  ~XtdClipbdFile() override;

  // Null when a block is held, else the busy-clipboard message.
  const char *CheckOpen() const;
  bool Holds() const { return held_.has_value(); }
  // The block's text, when a block is held and has one.
  bool GetText(NewStr &str) const;
  // Closes the image and lets the clipboard go.
  void Release();
  // Writes the header and puts the image, with the optional text, on the clipboard as a block
  // of that kind.
  const char *PutOnClipboard(platform::Window *window, const char *text, int kind);

private:
  std::optional<platform::Bytes> held_; // the block read, while the clipboard is held
  ClipBlockHeader header_;
};

// ---- plain blocks and texts ----
// Puts size bytes with an optional text as a block of the kind, and the text as plain text.
// When the block cannot be put (no format for the kind, no memory), the text alone is put.
const char *PutClipboardBlock(platform::Window *window, const void *data, uint64_t size,
                              const char *text, int kind);
// Copies the first length bytes of the payload of a block of the kind into buffer (when both
// are given; a shorter payload is completed with zeros) and its text into text (when wanted and
// present).
const char *GetClipboardBlock(platform::Window *window, void *buffer, uint32_t length, NewStr *text,
                              int kind);
// Null text: nothing. The clipboard is emptied first when asked.
const char *PutClipboardText(platform::Window *window, const char *text, bool empty);
const char *GetClipboardText(platform::Window *window, NewStr &str);
// The same text (UTF-8, up to its first NUL) without further copies, for large pastes.
const char *GetClipboardText(platform::Window *window, std::string &text);
// Empties the clipboard and puts the bitmap on it.
const char *CopyBitmapToClipboard(platform::Window *window, const platform::Dib &dib);

// ---- objects ----
// Reads up to three arrays from the first private block on the clipboard that carries them (a
// data-set object, a data set or an array) into arrays[0..2], which must be empty; type < 0
// keeps the stored element type. name (80 characters, may be null) takes the data set's name.
const char *PasteDataSetArrays(platform::Window *window, Arry **arrays, int type, char *name);
// The curve data is emptied and takes the arrays read (as doubles) as its own.
const char *PasteCurveData(platform::Window *window, CurveData &curve, char *name);
