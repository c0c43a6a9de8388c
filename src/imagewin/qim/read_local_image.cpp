// The local image of a stored image edit without loading the edit into a window (pasting an
// edit's image).
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "imagewin/qim/edit_state_record.h"
#include "imagewin/view/bitmap_view.h"

#include <cstring>
#include <new>

// Only the record, the local image and, if asked for, the description are read; the entries
// between are stepped over.
const char *BitmapView::ReadLocalImage(xdfile &file, int32_t entry, Arry &target,
                                       NewStr *description) {
  try {
    EditStateRecord r;
    uint32_t stored = 0;
    if (const char *text = ReadEditRecord(file, entry, r, stored))
      return text;
    if (r.localImage == -1)
      return "Die Bildbearbeitung enthält kein lokales Bild!";
    // WriteEdit puts the local image, if there is one, right after the record.
    file.NextEntry();
    Arry image;
    if (const char *text = file.ReadArrayInto(-1, image, false))
      return text;
    if (description) {
      if (r.description == -1) {
        description->Assign(
            ToUtf8(std::string_view(r.flatText, strnlen(r.flatText, EditStateRecord::kTextSize)))
                .c_str());
      } else {
        // The description follows the stored master arrays.
        for (int16_t field : {r.dark, r.flat, r.badPixels})
          if (field != -1)
            file.NextEntry();
        // With dark and flat stored but no bad pixels, two steps pass the arrays and this third
        // one reaches the text.
        file.NextEntry();
        if (const char *text = file.ReadTextEntry(-1, *description, XDF_STRING))
          return text;
      }
    }
    // Handed over last, so a failed description read leaves the target as it was.
    target = std::move(image);
    return nullptr;
  } catch (const std::bad_alloc &) {
    return "Nicht ausreichend Speicher verfügbar!";
  }
}
