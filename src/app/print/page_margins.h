#pragma once
// Margins of a printed text, as the page set-up dialog gives them.

#include <cstdint>

// Units: 8 hundredths of a millimetre, 4 thousandths of an inch (the page set-up dialog's unit
// flags), -1 no margins set. The default is 25 mm left and 20 mm at the other sides.
struct PageMargins {
  int32_t left = 2500;
  int32_t top = 2000;
  int32_t right = 2000;
  int32_t bottom = 2000;
  int32_t units = 8;
  friend bool operator==(const PageMargins &, const PageMargins &) = default;
};
