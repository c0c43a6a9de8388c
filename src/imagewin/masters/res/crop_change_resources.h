#pragma once
// The template of the question after a crop change: three switch rows of the option dialog
// (labels, edits and check boxes with the ids of the generated row templates), wide enough for
// their one-line texts.

inline constexpr int kCropChangeDialogId = 18345;

// Adds the template to the application's module (once); returns its id.
int RegisterCropChangeResources();
