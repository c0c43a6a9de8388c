#pragma once
// Strings of the colour popups and the drop-down glyphs of the buttons that open popups.

#include "platform/geometry.h"

namespace platform {
class DeviceContext;
}

// Each string id names a caption; id + 1 is its status-bar hint, id + 2 its tooltip.
inline constexpr int kStrDefaultColour = 1250; // "Standardfarbe"
inline constexpr int kStrNoColour = 1253;      // "Keine Farbe (unsichtbar)"
inline constexpr int kStrOtherColour = 1256;   // "   Andere Farbe"
inline constexpr int kStrEditColours = 1259;   // "Farben bearbeiten"
inline constexpr int kStrNoOwnColour = 1262;   // "Keine eigene Farbe"
inline constexpr int kStrTransparent = 1265;   // "Transparent"

// A downward triangle, 5 x 3 pixels, on light gray: black and dark gray (disabled).
inline constexpr int kBmpDropGlyph = 1283;
inline constexpr int kBmpDropGlyphDisabled = 1284;

inline constexpr int kDropGlyphWidth = 5;
inline constexpr int kDropGlyphHeight = 3;

// Adds the strings and bitmaps to the application's module (once).
void RegisterColourResources();

// The drop-down glyph (1283, 1284 when disabled) with its left top corner at p; its light gray
// shows in the button face colour, as the window system maps the 3-D colours of button bitmaps.
void DrawDropGlyph(platform::DeviceContext &dc, platform::Point p, bool enabled);
