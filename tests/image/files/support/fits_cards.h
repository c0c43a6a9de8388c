#pragma once
// FITS headers written by hand, card by card, for what CFITSIO will not write: headers the
// reader must refuse before the library sees them, and headers of very many cards.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace imagefiles_test {

// A card of an integer value.
inline std::string FitsCard(const char *key, long long value) {
  char card[81];
  std::snprintf(card, sizeof card, "%-8s= %20lld", key, value);
  return card;
}

// The cards as one header: each padded to 80 characters, END added, padded to whole blocks.
inline std::string FitsHeader(const std::vector<std::string> &cards) {
  std::string h;
  for (std::string c : cards) {
    c.resize(80, ' ');
    h += c;
  }
  h += "END";
  h.resize((h.size() + 2879) / 2880 * 2880, ' ');
  return h;
}

// An image header of the given axes; XTENSION form when extension is set.
inline std::string FitsImageHeader(bool extension, const std::vector<long long> &axes) {
  std::vector<std::string> cards = {extension ? "XTENSION= 'IMAGE   '"
                                              : "SIMPLE  =                    T",
                                    FitsCard("BITPIX", 8), FitsCard("NAXIS", long(axes.size()))};
  for (size_t i = 0; i < axes.size(); ++i)
    cards.push_back(FitsCard(("NAXIS" + std::to_string(i + 1)).c_str(), axes[i]));
  if (extension) {
    cards.push_back(FitsCard("PCOUNT", 0));
    cards.push_back(FitsCard("GCOUNT", 1));
  } else {
    cards.push_back("EXTEND  =                    T");
  }
  return FitsHeader(cards);
}

// 8-bit data of the given bytes, padded to whole blocks.
inline std::string FitsData(size_t bytes) {
  std::string d(bytes, '\0');
  for (size_t k = 0; k < bytes; ++k)
    d[k] = static_cast<char>(k * 7 + 1);
  d.resize((bytes + 2879) / 2880 * 2880, '\0');
  return d;
}

// length x length, then axes of length 1 up to naxis.
inline std::vector<long long> FitsAxes(int naxis, long long length) {
  std::vector<long long> axes(static_cast<size_t>(naxis), 1);
  axes[0] = axes[1] = length;
  return axes;
}

// The bytes of a file whose second header (a tile-compressed image) gets `pairs` more
// ZNAME1/ZVAL1 cards before its END; empty when that header is not found.
inline std::string WithTileCards(const std::string &bytes, int pairs) {
  size_t end = 2880;
  while (end + 80 <= bytes.size() && bytes.compare(end, 8, "END     ") != 0)
    end += 80;
  if (end + 80 > bytes.size() || bytes.compare(2880, 8, "XTENSION") != 0)
    return {};
  const size_t data = (end + 80 + 2879) / 2880 * 2880;
  std::vector<std::string> cards;
  for (int k = 0; k < pairs; ++k) {
    cards.push_back("ZNAME1  = 'BLOCKSIZE'");
    cards.push_back("ZVAL1   =                   32");
  }
  return bytes.substr(0, end) + FitsHeader(cards) + bytes.substr(std::min(data, bytes.size()));
}

} // namespace imagefiles_test
