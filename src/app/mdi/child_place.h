#pragma once
// Where a child window of the MDI client may lie.

namespace platform {
class Window;
}

// Gives child the outer size, at most its parent's client area; the window moves left and up as
// far as needed to lie inside that area (a new window at its cascade place, a frame fitted
// anew). Nothing happens when place and size stay.
void SizeInsideClient(platform::Window &child, int width, int height);
