#pragma once
// The page settings of a plot as its plot-settings record stores them: palette, base font,
// paper, decimal and multiplication choices, comment. The drawing layer's window holds one;
// the record readers and writers fill it and take it.

#include "diagram/palette/color_palette.h"

#include <cstdint>

// A LOGFONT as the record stores it: height in tenths of a point.
struct PlotFont {
  static constexpr uint32_t kFaceRoom = 32;
  int16_t height = 120;
  int16_t width = 0;
  int16_t escapement = 0;
  int16_t orientation = 0;
  int16_t weight = 400;
  uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
  uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  char faceName[kFaceRoom] = "Arial";
};

struct PlotSettings {
  static constexpr uint32_t kCommentRoom = 80;
  ColorPalette palette;
  int32_t paperColor = -5;  // PaperColorVal
  double paperHeight = 210; // mm
  double paperWidth = 297;  // mm
  PlotFont font;
  uint16_t resolution = 100;     // percent; only old records carry it
  int8_t decimalChar = 0;        // DecimalChar choice
  int8_t multiplChar = 0;        // MultiplChar choice
  uint16_t fileNamePrintPos = 0; // FNamePrnPos
  char comment[kCommentRoom] = {};

  PlotSettings() { palette.SetDefault(); }
};

// The record's header as stored (raw form, for the clipboard).
constexpr uint32_t kPlotSettingsHeaderSize = 198;
constexpr uint16_t kPlotSettingsTag = 26294;
constexpr uint16_t kPlotSettingsVersion = 3;
constexpr uint16_t kPlotFileKind = 27728; // aux word of plot files
