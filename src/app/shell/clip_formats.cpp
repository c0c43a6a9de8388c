/*
 * Registers the program's clipboard formats by name and remembers their numbers.
 * RegisterClipFormats does it for all at start, yet GetClipFormat also works before that, because
 * it registers a missing format itself.
 */
#include "app/shell/clip_formats.h"

#include <array>

namespace {

// The index is the kind's number, 0 for "Brelix-Achse" and 20 for "Brelix-Bitmapansicht", so
// reordering would give kinds another format.
constexpr std::array<const char *, kClipKinds> kNames = {
    "Brelix-Achse",           "Brelix-Kurve",      "Brelix-Diagramm",    "Brelix-Plot",
    "Brelix-Legende",         "Brelix-AText",      "Brelix-KText",       "Brelix-Titel",
    "Brelix-UTitel",          "Brelix-Farbref",    "Brelix-Polynom",     "Brelix-Datensatz",
    "Brelix-Datensatzobjekt", "Brelix-Array",      "Brelix-Kurvenfit",   "Brelix-Optikauswertung",
    "Brelix-Datenansicht",    "Brelix-Dateiliste", "Brelix-Bilderliste", "Brelix-Farbeinstellungen",
    "Brelix-Bitmapansicht",
};

std::array<platform::ClipFormat, kClipKinds> &Numbers() {
  static std::array<platform::ClipFormat, kClipKinds> numbers{};
  return numbers;
}

} // namespace

const char *ClipFormatRegName(int kind) {
  return kind >= 0 && kind < kClipKinds ? kNames[static_cast<std::size_t>(kind)] : nullptr;
}

void RegisterClipFormats() {
  for (int k = 0; k < kClipKinds; ++k)
    GetClipFormat(k);
}

platform::ClipFormat GetClipFormat(int kind) {
  if (kind < 0 || kind >= kClipKinds)
    return 0;
  auto &n = Numbers()[static_cast<std::size_t>(kind)];
  // Zero means not registered yet; a number that stays 0 is requested again on the next call.
  if (n == 0)
    n = platform::Clipboard::Get().RegisterFormat(kNames[static_cast<std::size_t>(kind)]);
  return n;
}
