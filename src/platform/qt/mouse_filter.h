#pragma once
// Mouse, cursor and drop events of Qt as the program's messages (see mouse.h, cursor.h, drop.h),
// and the state they share: the capture, the buttons held, the cursor shown, the windows that
// accept dropped files.

#include "platform/cursor.h"
#include "platform/geometry.h"
#include "platform/messages.h"

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {
class Window;
class WindowPeer;
namespace detail {

void InstallMouseFilter(QObject *parent);

struct PointerState {
  Handle capture = 0;
  Qt::MouseButtons buttons;     // as the events showed them (synthetic ones included)
  QPointer<QWidget> underMouse; // the widget of our windows that saw the last move
  Cursor shown{IDC_ARROW};
  std::map<Handle, Cursor> classCursors;
  std::set<Handle> acceptFiles;
};
PointerState &Pointer();

Qt::CursorShape ShapeOf(Cursor cursor);
// The image cursor made by LoadCursor from a resource; null for other ids.
const QCursor *ResourceCursor(int id);
// Shows cursor over widget (the capture's widget takes precedence).
void ApplyCursor(QWidget *widget, Cursor cursor);
// The MK_ flags of buttons and modifiers.
unsigned KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
// Controls, dialogs, frames and their bars keep input events for their Qt side as well (buttons
// press, a frame's dock separators and a toolbar's handle drag); plain windows are the
// program's alone.
bool KeepsEventForQt(const WindowPeer *peer);
// A key message that the pre-translation left, to the window of widget when it is a plain window
// (no control, dialog or frame with keys of its own), as the window system hands keys to the
// focus window.
void DeliverKeyToPlainWindow(QWidget &widget, const Message &m);
// WM_DROPFILES to receiver with the paths and the point (its client coordinates).
void DeliverDrop(Window &receiver, const std::vector<std::string> &paths, Point client);

} // namespace detail
} // namespace platform
