#pragma once
// The pictures of the toolbar buttons, one bitmap per bitmap id of the command groups, drawn
// from shapes of our own.

inline constexpr int kToolbarPictureSize = 24;

// Adds every button bitmap to the application's resources (once).
void RegisterToolbarBitmaps();
