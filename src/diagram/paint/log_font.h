#pragma once
// The font record every diagram text font is built from, laid out as the window system's
// LOGFONT that plot settings store, and its translation into the platform's font description.

#include "platform/font_description.h"

#include <cstdint>

struct LogFont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0; // tenths of a degree
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0; // 0 ANSI, 161 Greek, 2 symbol
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char faceName[32] = {};

  friend bool operator==(const LogFont &, const LogFont &) = default;
};

// Face, height, weight, styles, escapement and charset; the platform maps the Windows faces
// to their metric twins and the Greek and symbol codes to Unicode.
platform::FontDescription DescribeLogFont(const LogFont &font);
