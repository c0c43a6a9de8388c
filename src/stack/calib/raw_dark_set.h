#pragma once
// What the image readers ask of a window's raw dark provider: the dark that
// matches a black level and a sensor temperature, as a raw frame block (one u16
// sample per photosite), and the black offset that comes with it.

#include <cstdint>

class Arry;

class RawDarkSet {
public:
  virtual ~RawDarkSet() = default;
  // Null when no dark is held. Temperatures at or below -274 are unknown.
  virtual const Arry *RawDark(int32_t blackLevel, double temperature) = 0;
  virtual int32_t AppliedBlack() const = 0;
};
