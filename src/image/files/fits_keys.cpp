/*
 * Turns header cards, one at a time, into a Bayer pattern code and a row-order flag. ParseCard
 * matches the keyword, cuts out the value with FitsCardValue and stores it unadjusted, so offsets
 * may come before or after the pattern, and a repeated keyword replaces the earlier value.
 * ApplyOffsets then folds the offsets in; it must run once, after the last card, since a second
 * run would undo an odd offset.
 */
#include "image/files/fits_keys.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool KeyIs(const char *card, const char *key, size_t n) { return std::strncmp(card, key, n) == 0; }

// Index of the first two letters in "GB", "BG", "RG", "GR".
int32_t PatternOf(const std::string &v) {
  // The order matters to ApplyOffsets: flipping bit 0 of the index swaps the two letters (GB and
  // BG), flipping bit 1 gives the mosaic's other row (GB and RG).
  static const char *const names[4] = {"GB", "BG", "RG", "GR"};
  if (v.size() < 2)
    return -1;
  for (int32_t i = 0; i < 4; ++i)
    if (std::toupper(static_cast<unsigned char>(v[0])) == names[i][0] &&
        std::toupper(static_cast<unsigned char>(v[1])) == names[i][1])
      return i;
  return -1;
}

int32_t DigitOf(const std::string &v) { return v.empty() ? 0 : v[0] - '0'; }

// A string value as capture programs spell it in any case, quoted and padded: upper case,
// without blanks and quotes.
std::string PlainWord(const std::string &v) {
  std::string out;
  for (char c : v)
    if (c != ' ' && c != '\'')
      out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

} // namespace

std::string FitsCardValue(const char *card, int32_t keywordLength) {
  std::string out;
  if (!card)
    return out;
  const size_t n = std::strlen(card);
  size_t i = std::min(n, static_cast<size_t>(keywordLength > 0 ? keywordLength : 0));
  // Steps over '=', blanks and an opening quote; stopping at '/' leaves a card with only a comment
  // an empty value.
  while (i < n && card[i] != '/' && !IsAlnum(card[i]))
    ++i;
  // "007" becomes "7", while "0.5" keeps its zero because no digit follows it.
  if (i < n && card[i] == '0')
    while (i + 1 < n && card[i] == '0' && std::isdigit(static_cast<unsigned char>(card[i + 1])))
      ++i;
  while (i < n && card[i] != '/')
    out.push_back(card[i++]);
  return out;
}

bool FitsBayerKeys::ParseCard(const char *card) {
  if (!card)
    return false;
  if (KeyIs(card, "ROWORDER", 8)) {
    const std::string v = PlainWord(FitsCardValue(card, 8));
    topDown = v.starts_with("TOP-D") ? 1 : 0;
    // Any other text leaves the order undeclared, with topDown 0.
    rowOrderSaid = topDown || v.starts_with("BOTTOM-U");
  } else if (KeyIs(card, "IMG_FLIP", 8)) {
    // A number or a logical: 0 and F leave the rows as FITS has them.
    const std::string v = PlainWord(FitsCardValue(card, 8));
    topDown = (!v.empty() && v[0] != '0' && v[0] != 'F') ? 1 : 0;
    rowOrderSaid = !v.empty();
  } else if (KeyIs(card, "COLORTYP", 8) || KeyIs(card, "BAYERPAT", 8) ||
             KeyIs(card, "FILT-PAT", 8)) {
    pattern = PatternOf(FitsCardValue(card, 8));
  } else if (KeyIs(card, "BAYOFFX", 7)) {
    xOffset = DigitOf(FitsCardValue(card, 7));
  } else if (KeyIs(card, "XBAYROFF", 8)) {
    xOffset = DigitOf(FitsCardValue(card, 8));
  } else if (KeyIs(card, "BAYOFFY", 7)) {
    yOffset = DigitOf(FitsCardValue(card, 7));
  } else if (KeyIs(card, "YBAYROFF", 8)) {
    yOffset = DigitOf(FitsCardValue(card, 8));
  } else {
    return false;
  }
  return true;
}

void FitsBayerKeys::ApplyOffsets() {
  // Only parity counts: RG (2) with both offsets 1 gives 2 ^ 1 ^ 2 = 1, BG.
  if (pattern >= 0 && pattern <= 3)
    pattern ^= (xOffset & 1) ^ ((yOffset & 1) << 1);
  // An odd y offset turns 1 into 3, still non-zero.
  if (topDown)
    topDown ^= (yOffset & 1) << 1;
}

int32_t FitsBayerKeys::Code() const {
  if (pattern < 0 || pattern > 3)
    return -1;
  return pattern;
}
