/*
 * Pins down the table of clipboard kinds: registered name, plural name, entry type and content
 * mask of each kind, and the way back from entry type to kind. The two directions are also
 * compared with each other. Numbers outside the tables must give neutral answers such as null, 0,
 * -1 or false.
 */
#include "base/datafile/clip_formats.h"
#include "base/datafile/xdf_entry_type.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

namespace {

// Kind k is bit k: Mask({0, 5}) is 1 + 32 = 33.
uint32_t Mask(std::initializer_list<int> kinds) {
  uint32_t m = 0;
  for (int k : kinds)
    m |= 1u << k;
  return m;
}

} // namespace

TEST(ClipFormats, TableOfKinds) {
  struct Row {
    const char *name;
    const char *plural;
    uint16_t type;
    uint32_t mask;
  };
  // The position of a row is its kind number, so the order matters. Each mask contains the kind's
  // own bit, and an entry type of 0 means that the kind has none.
  const Row rows[kClipKinds] = {
      {"Brelix-Achse", "Achsen", 16, Mask({0, 5})},
      {"Brelix-Kurve", "Kurven", 20, Mask({1, 10, 11, 13})},
      {"Brelix-Diagramm", "Diagramme", 15, Mask({0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 13})},
      {"Brelix-Plot", "Plots", 21, Mask({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13})},
      {"Brelix-Legende", "Legenden", 31, Mask({4})},
      {"Brelix-AText", "Achsentitel", 31, Mask({5})},
      {"Brelix-KText", "Kurventexte", 31, Mask({6})},
      {"Brelix-Titel", "Titel", 31, Mask({7})},
      {"Brelix-UTitel", "Untertitel", 31, Mask({8})},
      {"Brelix-Farbref", "Farbreferenzen", 0, Mask({9})},
      {"Brelix-Polynom", "Polynome", 0, Mask({10})},
      {"Brelix-Datensatz", "Datensätze", 14, Mask({11, 13})},
      {"Brelix-Datensatzobjekt", "Datensatzobjekte", 29, Mask({11, 12, 13})},
      {"Brelix-Array", "Arrays", 13, Mask({13})},
      {"Brelix-Kurvenfit", "Kurvenfits", 22, Mask({11, 13, 14})},
      {"Brelix-Optikauswertung", "Optikauswertungen", 19, Mask({11, 13, 15})},
      {"Brelix-Datenansicht", "Datenansichten", 0, Mask({16})},
      {"Brelix-Dateiliste", "Dateilisten", 37, Mask({17})},
      {"Brelix-Bilderliste", "Bilderlisten", 38, Mask({17, 18})},
      {"Brelix-Farbeinstellungen", "Farbeinstellungen", 39, Mask({19})},
      {"Brelix-Bitmapansicht", "Bitmapansichten", 40, Mask({18, 19, 20})},
  };
  // A set drops duplicates, so a size of 21 proves that no two kinds share a format number. Zero
  // must not occur, because it is the answer for an unknown kind.
  std::set<platform::ClipFormat> numbers;
  for (int k = 0; k < kClipKinds; ++k) {
    const Row &r = rows[k];
    EXPECT_STREQ(ClipFormatRegName(k), r.name) << k;
    EXPECT_STREQ(ClipFormatName(k), r.plural) << k;
    EXPECT_EQ(ClipKindEntryType(k), r.type) << k;
    EXPECT_EQ(ClipContentMask(k), r.mask) << k;
    for (int bit = 0; bit < 32; ++bit)
      EXPECT_EQ(ClipFormatHasFlag(k, bit), (r.mask >> bit & 1) != 0) << k << " bit " << bit;
    EXPECT_EQ(IsTextClipFormat(k), k >= 4 && k <= 8) << k;
    numbers.insert(GetClipFormat(k));
    EXPECT_EQ(platform::Clipboard::Get().FormatName(GetClipFormat(k)), r.name) << k;
  }
  EXPECT_EQ(numbers.size(), 21u);
  EXPECT_EQ(numbers.count(0), 0u);

  for (int k : {-1, 21}) {
    EXPECT_STREQ(ClipFormatName(k), "???") << k;
    EXPECT_EQ(ClipFormatRegName(k), nullptr) << k;
    EXPECT_EQ(ClipKindEntryType(k), 0) << k;
    EXPECT_FALSE(ClipFormatHasFlag(k, 13)) << k;
    EXPECT_EQ(GetClipFormat(k), 0u) << k;
  }
  EXPECT_FALSE(ClipFormatHasFlag(CLIP_ARRAY, -1));
  // 45 is 32 + 13, and 13 is the array's own bit. Where shift counts are taken modulo 32, a shift
  // without a range check would answer true.
  EXPECT_FALSE(ClipFormatHasFlag(CLIP_ARRAY, 45));
}

TEST(ClipFormats, EntryTypeToKind) {
  // The index is the entry type. Type 31 gives -2 rather than a kind: the five text kinds, 4 to 8,
  // share it, so it does not determine one.
  const int kinds[XdfEntryTypeCount] = {-1, -2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 13, 11,
                                        2,  0,  -1, -1, 15, 1,  3,  14, -1, -1, -1, -1, -1, -1, 12,
                                        -1, -2, -2, -1, -1, -1, -1, 17, 18, 19, 20, -1, -1};
  for (uint32_t type = 0; type < XdfEntryTypeCount; ++type)
    EXPECT_EQ(EntryTypeClipKind(type), kinds[type]) << type;
  EXPECT_EQ(EntryTypeClipKind(0xFFFF), -1);
  // Every kind an entry type maps to names that type as its own.
  for (uint32_t type = 0; type < XdfEntryTypeCount; ++type)
    if (kinds[type] >= 0) {
      EXPECT_EQ(ClipKindEntryType(kinds[type]), type) << type;
    }
}
