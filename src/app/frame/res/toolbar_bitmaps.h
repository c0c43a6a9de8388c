#pragma once
// The pictures of the toolbar buttons, one 16 x 16 bitmap per bitmap id of the command groups.

// Adds every button bitmap to the application's resources (once).
void RegisterToolbarBitmaps();
