#pragma once
// The header cards of FITS files (and of FITS headers carried in a TIFF description) that say
// where a Bayer mosaic starts and in which order the rows are stored.

#include <cstdint>
#include <string>

// The value of a header card: from the first letter or digit after the keyword, up to '/' or
// the end, with the leading zeros of a number skipped (a lone 0 stays).
std::string FitsCardValue(const char *card, int32_t keywordLength);

struct FitsBayerKeys {
  int32_t pattern = -1; // BayerCode of the first stored row, -1 none
  int32_t xOffset = 0;
  int32_t yOffset = 0;
  int32_t topDown = 0;
  // The file says how its rows are ordered (ROWORDER or IMG_FLIP): topDown is its word, not a
  // default.
  bool rowOrderSaid = false;

  // Takes ROWORDER, IMG_FLIP, COLORTYP/BAYERPAT/FILT-PAT and the offset keywords; true when the
  // card was one of them.
  bool ParseCard(const char *card);
  // Moves the pattern by the offsets; a top-down flag keeps a trace of an odd y offset.
  void ApplyOffsets();
  // The code of the first stored row: capture programs name the pattern in the row order the
  // file declares, so neither that order nor the height moves it.
  int32_t Code() const;
};
