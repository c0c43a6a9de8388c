#pragma once
// The templates of the image corrections. Template 19060 "Ausleuchtungs/Untergrundkorrektur durch
// Polynom-Anpassung": the order, the brightness and weight limits, the tile size and the twelve
// option boxes of the polynomial background and stripe correction.

inline constexpr int kPolynomDialog = 19060;

inline constexpr int kPolyOrderId = 19061;
inline constexpr int kPolyLimitId = 19062;
inline constexpr int kPolyWeightId = 19063;
inline constexpr int kPolyTileId = 19064;
inline constexpr int kPolyFirstCheckId = 19068; // + option bit number, 12 boxes
inline constexpr int kPolyOkId = 19088;

// Adds the template to the application's module (once); returns its id.
int RegisterBackgroundFitResources();

// Row templates for AutoNEditDialog (the generated ones' ids for labels, edits and check boxes)
// with wider labels: 19100 + rows, for 4, 6 and 8 rows. Registers them once; returns the id.
inline constexpr int kCorrectionRowsBase = 19100;
int RegisterCorrectionRows(int rows);
