#pragma once
// The grid headers' sizing cursors: 400 (a left-right double arrow across a bar) over a column
// border, 416 (an up-down double arrow across a bar) over a row border.

#include "platform/cursor.h"

// Adds both cursors to the application's module (once).
void RegisterGridCursors();
// One of the two cursors (registered on first use); the arrow for any other id.
platform::Cursor LoadGridCursor(int id);
