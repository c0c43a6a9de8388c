#pragma once
// Strings of the colour popups and the drop-down glyphs of the buttons that open popups.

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

// Adds the strings and bitmaps to the application's module (once).
void RegisterColourResources();
