#pragma once
// Cursors. Every window has a class cursor (the arrow unless set), shown while the mouse is over
// it. Before each mouse move the window under the mouse gets WM_SETCURSOR (wParam = its handle,
// lParam = HTCLIENT | WM_MOUSEMOVE << 16); when neither it nor a parent answers nonzero, its class
// cursor is shown; a handler that answers nonzero keeps the cursor it set with SetCursor.

#include "platform/messages.h"
#include "platform/resources.h"

namespace platform {

class Window;

// A standard cursor (IDC_...) or one made from a resource (ids from kResourceCursorBase on); 0
// stands for no cursor.
inline constexpr int kResourceCursorBase = 0x100000;
struct Cursor {
  int id = 0;
  friend bool operator==(const Cursor &, const Cursor &) = default;
};

// The standard cursor with this id; a cursor with id 0 for an unknown id.
Cursor LoadCursor(int id);
// A cursor resource of module (image and hot spot), made once and kept for the program's run;
// a cursor with id 0 when module has no such cursor.
Cursor LoadCursor(const ResourceModule &module, const ResourceId &id);
// Shows cursor now (over the window under the mouse, or over the window holding the capture);
// returns the cursor shown before.
Cursor SetCursor(Cursor cursor);
// The cursor shown now.
Cursor GetCursor();
// The class cursor of window.
void SetClassCursor(Window &window, Cursor cursor);
Cursor GetClassCursor(const Window &window);

} // namespace platform
