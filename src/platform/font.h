#pragma once
// A font object: a font description behind a handle, what WM_SETFONT hands to a window
// (wParam = handle, lParam = redraw) and WM_GETFONT gives back (0: the window's default font).
// A window only refers to its font object: whoever made the object keeps it and deletes it;
// a window whose font object is gone answers WM_GETFONT with 0.

#include "platform/font_description.h"
#include "platform/messages.h"
#include "platform/resources.h"

#include <memory>

namespace platform {

class Font {
public:
  explicit Font(const FontDescription &description);
  ~Font();
  Font(const Font &) = delete;
  Font &operator=(const Font &) = delete;

  // 0 only when the program has run out of handles (the window then shows its default font).
  Handle GetHandle() const { return handle_; }
  const FontDescription &GetDescription() const { return description_; }
  // nullptr for a stale, forged or zero handle.
  static Font *FromHandle(Handle handle);

private:
  FontDescription description_;
  Handle handle_ = 0;
};

// What a window that picks its own font keeps: the font object it owns, or none.
using FontHolder = std::unique_ptr<Font>;

// A stock font (DEFAULT_GUI_FONT, ANSI_VAR_FONT) as GetStockObject gives it: one object for the
// program's lifetime that nobody deletes; nullptr for any other index.
const Font *GetStockFont(int index);

// The font of a dialog template as a description: the points at 96 dots per inch become a
// character height in pixels.
FontDescription DescriptionOf(const FontSpec &font);

} // namespace platform
