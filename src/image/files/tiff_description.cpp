/*
 * Moves FITS cards to the front of a description and finds the mosaic code in such text by passing
 * its lines to a FitsBayerKeys. Reading works with the title before or after the cards.
 */
#include "image/files/tiff_description.h"

#include "image/files/fits_keys.h"

#include <cstring>

namespace {
bool IsBreak(char c) { return c == '\r' || c == '\n'; }
} // namespace

std::string FitsCardsForTiff(const char *description) {
  if (!description)
    return std::string();
  const std::string text(description);
  const size_t firstBreak = text.find_first_of("\r\n");
  if (firstBreak == std::string::npos)
    return text;
  size_t next = firstBreak;
  while (next < text.size() && IsBreak(text[next]))
    ++next;
  if (text.compare(next, 6, "SIMPLE") != 0)
    return text;
  // "Title\r\nSIMPLE..." becomes "SIMPLE...\r\nTitle\r\n"; blank lines between the two are
  // dropped.
  return text.substr(next) + "\r\n" + text.substr(0, firstBreak) + "\r\n";
}

int32_t BayerCodeOfCards(const char *text) {
  if (!text)
    return -1;
  FitsBayerKeys keys;
  bool inHeader = false;
  const char *p = text;
  while (*p) {
    const char *end = p;
    while (*end && !IsBreak(*end))
      ++end;
    const std::string line(p, end);
    // Lines up to and including the SIMPLE card are not parsed, so a leading title cannot pass for
    // a card.
    if (inHeader)
      keys.ParseCard(line.c_str());
    else if (line.starts_with("SIMPLE"))
      inHeader = true;
    p = end;
    while (IsBreak(*p))
      ++p;
  }
  keys.ApplyOffsets();
  return keys.Code();
}

int32_t TiffBayerCode(TIFF *tif) {
  char *text = nullptr;
  if (!tif || !TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text) || !text)
    return -1;
  return BayerCodeOfCards(text);
}
