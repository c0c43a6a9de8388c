#pragma once
// Files dropped from the desktop. A window that accepts files gets WM_DROPFILES when files are
// dropped on it or on a child that does not accept them itself: wParam points to a DroppedFiles
// record that lives while the message is handled (a handler may pass it on unchanged to another
// window), lParam is 0.

#include "platform/geometry.h"
#include "platform/messages.h"

#include <string>
#include <vector>

namespace platform {

class Window;

struct DroppedFiles {
  std::vector<std::string> paths; // UTF-8, in the order the source gave them
  Point point;                    // the drop point in the receiving window's client coordinates
  bool inClient = true;           // whether the point lies in that window's client area
};

// Switches acceptance of dropped files on or off for an existing window.
void DragAcceptFiles(Window &window, bool accept);
bool AcceptsFiles(const Window &window);

// The record of a WM_DROPFILES message (nullptr for a null wParam).
inline const DroppedFiles *DroppedFilesOf(WParam wParam) {
  return reinterpret_cast<const DroppedFiles *>(wParam);
}
// The drop point of the record in client coordinates; the answer says whether it lies in the
// client area.
bool DragQueryPoint(WParam drop, Point &point);

// Drops paths at point (client coordinates of target) as a person would: the window there, or
// the nearest of its parents that accepts files, gets WM_DROPFILES. False when no window takes
// them.
bool DropFilesOn(Window &target, const std::vector<std::string> &paths, Point client);

} // namespace platform
