#pragma once
// The font of a text window (the text editor, the command window, a file-list dialog): the
// window keeps its font object in a FontHolder; these two grow, shrink or choose it, or make
// sure there is one.

#include "platform/font.h"
#include "platform/window.h"

// step > 0 enlarges the font by that fraction of its height, step < 0 shrinks it (at least one
// unit either way; the text windows use +0.1 and -0.1); step 0 opens the font dialog, and a
// cancelled dialog changes nothing. Without a font object the default GUI font is the start.
// The new object replaces the held one and the window shows it at once.
void ChangeWindowFont(platform::FontHolder &font, platform::Window &window, double step);

// An empty holder gets a font object of the default GUI font; the window takes the held font
// without redrawing.
void EnsureWindowFont(platform::FontHolder &font, platform::Window &window);
