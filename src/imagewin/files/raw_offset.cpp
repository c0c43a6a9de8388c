// The question after an image was read with negative values clipped: keep it, never ask again,
// or let the loader determine an offset that the user confirms and read the image again.
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "imagewin/view/bitmap_view.h"
#include "ui/dialog/button_dialog.h"
#include "ui/dialog/input_dialogs.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr uint16_t kOffsetIgnore = DsRawNoOverflowReport; // raw-offset mode bit 0
constexpr uint16_t kOffsetDetermine = DsRawSigned16;      // raw-offset mode bit 1
constexpr uint16_t kOffsetModeBits = kOffsetIgnore | kOffsetDetermine;

// Long paths are shown by their name part.
std::string DialogTitle(const char *name) {
  const std::string path = name ? name : "";
  if (path.size() <= 40)
    return path;
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void SetOffsetMode(uint16_t &options, uint16_t mode) {
  options = static_cast<uint16_t>((options & ~kOffsetModeBits) | mode);
}

} // namespace

bool BitmapView::AskClippedNegatives(ImageFileIter &it, const char *name, int frame) {
  const std::string title = DialogTitle(name);
  ButtonInfo info;
  info.caption = title.c_str();
  info.message = "Das Bild enthält negative Helligkeitswerte, die abgeschnitten wurden!\nWie soll "
                 "verfahren werden?  (Das gewählte Verhalten kann durch Angabe eines neuen "
                 "Raw-Offsets zurückgesetzt werden.)";
  info.buttons[0] = "&Ignorieren";
  info.buttons[1] = "I&mmer ignorieren";
  info.buttons[2] = "&Offset bestimmen";
  ButtonDialog(this, info).RunModal();
  switch (info.result) {
  case 1:
    return true;
  case 2:
    SetOffsetMode(settings_.rawOptions, kOffsetIgnore);
    SetOffsetMode(it.decoding.rawOptions, kOffsetIgnore);
    MarkModified();
    return true;
  case 3:
    break;
  default:
    return false;
  }

  // The loader reads the file once more and reports the offset it finds.
  const DecodeSettings &s = *settingsInUse_;
  it.decoding.levelGain = s.levelGain;
  it.decoding.zeroOffset = s.zeroOffset;
  it.decoding.rawBlack = s.rawBlack;
  it.decoding.rawOptions = s.rawOptions;
  SetOffsetMode(it.decoding.rawOptions, kOffsetDetermine);
  if (!LoadImageFile(it, name, frame, true, 1) || it.severity < 0) {
    ShowFileError(name, it.HasMessage() ? it.error.text : "Das Bild konnte nicht geladen werden!");
    return false;
  }
  const double gain = s.levelGain > 0 ? s.levelGain : 1.0;
  // The loader reports the offset as a 16-bit word: 0x8000 is the bottom of the signed range
  // (32768, not a negative offset), where the data may have been cut already.
  const uint16_t reported = static_cast<uint16_t>(it.signedOffset);
  int32_t offset = static_cast<int32_t>(std::trunc(reported / gain));
  offset = std::clamp<int32_t>(offset, 0, 65534);
  const bool undetermined = (it.decoding.rawOptions & kOffsetModeBits) == 0;
  const char *prompt =
      undetermined ? "Offset, der zu allen Pixelwerten addiert wird:\n(Achtung: Für das "
                     "vorliegende Datenformat kann der Offset u.U. nicht sicher bestimmt werden.)"
      : reported == 0x8000 && gain > 1
          ? "Offset, der zu allen Pixelwerten addiert wird:\n(Achtung: Begrenzung durch Gain > 1 "
            "möglich!)"
          : "Offset, der zu allen Pixelwerten addiert wird:";
  if (IntInputDialog(this, "Offset für Raw-Bilder", prompt, offset, 0, 65534).RunModal() !=
      platform::IDOK)
    return false;

  // The offset is added to every pixel: the settings keep it as the zero level below 0.
  settings_.zeroOffset = -static_cast<double>(offset);
  SetOffsetMode(settings_.rawOptions, 0);
  MarkModified();
  it.decoding.levelGain = settings_.levelGain;
  it.decoding.zeroOffset = settings_.zeroOffset;
  it.decoding.rawBlack = settings_.rawBlack;
  it.decoding.rawOptions = settings_.rawOptions;
  if (!LoadImageFile(it, name, frame, true, 1) || it.severity < 0) {
    ShowFileError(name, it.HasMessage() ? it.error.text : "Das Bild konnte nicht geladen werden!");
    return false;
  }
  return true;
}

void BitmapView::StoreMasterSettings(const DecodeSettings &settings, bool keepPattern) {
  masterSettings_ = settings;
  masterSettingsFlags_ = static_cast<uint8_t>(1 | (keepPattern ? 2 : 0));
}

void BitmapView::TakeMasterSettings(uint32_t fileFlags, uint32_t entryFlags) {
  DecodeSettings &s = masterSettings_;
  const bool keepPattern = (masterSettingsFlags_ & 2) != 0;
  uint16_t mode = s.decodeMode;
  if (fileFlags != fileFlags_ || !keepPattern)
    mode = static_cast<uint16_t>((mode & ~DsModePatternMask) | (fileFlags & DsModePatternMask));
  if (!keepPattern)
    mode =
        static_cast<uint16_t>((fileFlags & DsModeBayer) ? mode | DsModeBayer : mode & ~DsModeBayer);
  // An entry marked so hands its whole word over.
  if (entryFlags & 1)
    mode = static_cast<uint16_t>(fileFlags);
  s.decodeMode = mode;
  masterSettingsFlags_ = 0;
  settings_ = s;
  SetSettingsInUse(nullptr);
}
