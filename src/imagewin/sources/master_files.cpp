/*
 * Reads an image file into an array owned by the caller, and looks for a missing file in the
 * folder of another one. Both report failure through their return value, an error text or an empty
 * name.
 */
#include "imagewin/sources/master_files.h"

#include "base/array/arry.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"

#include <filesystem>
#include <new>

const char *LoadImagePixels(const char *name, Arry &out, const DecodeSettings *settings,
                            ImageList *list) {
  // Shared by all calls, so a later failure overwrites the text an earlier caller still points to.
  static std::string error;
  try {
    ImageFileIter it(settings, list);
    const bool ok = LoadImageFile(it, name, 0, true, 1);
    Arry *pixels = ok ? it.GetArray() : nullptr;
    if (!pixels || pixels->Rank() != 2 || !pixels->Data()) {
      error = it.HasMessage() ? it.error.text : "Das Bild konnte nicht geladen werden!";
      return error.c_str();
    }
    // The pixels belong to the iterator, which ends with this block, so they are copied. On
    // failure out stays untouched.
    Arry copy;
    copy.CopyFrom(*pixels, 0);
    out = std::move(copy);
    return nullptr;
  } catch (const std::bad_alloc &) {
    return "Nicht ausreichend Speicher verfügbar!";
  }
}

std::string FindBeside(const char *name, const char *beside) {
  if (!name || !*name || !beside || !*beside)
    return {};
  namespace fs = std::filesystem;
  std::string text = name;
  // Names stored by the Windows program split at '\' too.
  const size_t cut = text.find_last_of("/\\");
  const std::string part = cut == std::string::npos ? text : text.substr(cut + 1);
  if (part.empty())
    return {};
  // C:\a\m.fit beside /home/x/edit gives /home/x/m.fit.
  const fs::path candidate = fs::path(beside).parent_path() / part;
  std::error_code ec;
  return fs::is_regular_file(candidate, ec) ? candidate.string() : std::string();
}
