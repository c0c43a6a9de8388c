// Integer frames whose values leave the 16-bit samples' range: values below 0 clipped are asked
// about (the load's clipped-negatives flag), values above the top only told as such, whatever
// road decodes the frame and whether or not the frame holds values of 0 as well.

#include "image/files/fits_reader.h"

#include "fits_test_util.h"

#include <functional>
#include <string>

using namespace imagefiles_test;

namespace {

// Both texts are looked up as substrings of the load's message, byte for byte, so this file's
// encoding of the ß has to match the reader's.
constexpr const char *kNegatives = "Negative Werte wurden abgeschnitten";
constexpr const char *kAbove = "Zu große Werte wurden abgeschnitten";

enum class Told { Nothing, Negatives, Above };

// Loads frame 0 as soon as it is constructed and keeps the iterator, so the message, severity and
// status bits can be examined afterwards. The choice of decoder is a static switch of FitsReader,
// hence saved first and put back at the end; otherwise one layout's choice would carry over into
// later loads.
struct Read {
  ImageFileIter it{nullptr, nullptr};
  bool done = false;
  Read(const std::string &name, bool ownTiles) {
    const bool kept = FitsReader::decodeTiles;
    FitsReader::decodeTiles = ownTiles;
    FitsReader reader;
    EXPECT_EQ(reader.Open(name.c_str()), 1) << name;
    reader.ReadFrame(0, true, it);
    // A clipped frame still counts as loaded: it needs an array and a severity that is not
    // negative, whatever message came with it.
    done = it.array != nullptr && it.severity >= 0;
    FitsReader::decodeTiles = kept;
  }
  // Negatives are looked for first, so a message holding both texts counts as Negatives.
  Told Said() const {
    const std::string text = it.error.text ? it.error.text : "";
    if (text.find(kNegatives) != std::string::npos)
      return Told::Negatives;
    return text.find(kAbove) != std::string::npos ? Told::Above : Told::Nothing;
  }
};

} // namespace

TEST(FitsClippedValues, NegativesAreAskedAboutOnlyWhereThereWereSome) {
  constexpr long w = 64, h = 48;
  // Sky values run from 1000 to 1499, and stay within the range even when stored times 3 (4497 at
  // most).
  const auto sky = [](long long k) { return 1000.0 + static_cast<double>(k * 37 % 500); };
  // Every 97th pixel from 5 on: 32 in a layer of 3072, at most one in a row of 64. Some lie on the
  // border too, such as k = 2624 = 41 * 64, so cases with zeros test border first.
  const auto bright = [](long long k) { return k % 97 == 5; };
  // A frame stacked from shifted ones: a border of zeros along its left edge.
  const auto border = [](long long k) { return k % w == 0; };
  struct Case {
    const char *what;
    FitsSpec spec;
    // Takes the running index through all layers and gives the stored value, before any BSCALE.
    std::function<double(long long)> value;
    Told told;
  };
  const Case cases[] = {
      {"32-bit, above the top only",
       {.bitpix = 32, .axes = {w, h}},
       [&](long long k) { return bright(k) ? 70000.0 + static_cast<double>(k) : sky(k); },
       Told::Above},
      {"32-bit, above the top, zeros beside",
       {.bitpix = 32, .axes = {w, h}},
       [&](long long k) { return border(k)   ? 0.0
                                 : bright(k) ? 200000.0
                                             : sky(k); },
       Told::Above},
      {"32-bit, below 0 only",
       {.bitpix = 32, .axes = {w, h}},
       [&](long long k) { return bright(k) ? -3.0 : sky(k); },
       Told::Negatives},
      {"32-bit, below 0 and above the top, zeros beside",
       {.bitpix = 32, .axes = {w, h}},
       [&](long long k) {
         // Pixel 700 is neither border (700 % 64 = 60) nor bright (700 % 97 = 21), so exactly one
         // negative has to outweigh all the values above the top.
         return border(k) ? 0.0 : bright(k) ? 90000.0 : k == 700 ? -1.0 : sky(k);
       },
       Told::Negatives},
      {"32-bit, within the range at both ends",
       {.bitpix = 32, .axes = {w, h}},
       [&](long long k) { return border(k)   ? 0.0
                                 : bright(k) ? 65535.0
                                             : sky(k); },
       Told::Nothing},
      // Stored values times 3: up to 98301, and 0 where 0 is stored.
      {"16-bit scaled above the top, zeros beside",
       {.bitpix = 16, .axes = {w, h}, .numbers = {{"BSCALE", 3}}},
       [&](long long k) { return border(k)   ? 0.0
                                 : bright(k) ? 30000.0
                                             : sky(k); },
       Told::Above},
      {"16-bit colour, above the top, zeros beside",
       {.bitpix = 16, .axes = {w, h, 3}, .numbers = {{"BSCALE", 3}}},
       [&](long long k) { return border(k)   ? 0.0
                                 : bright(k) ? 30000.0
                                             : sky(k); },
       Told::Above},
      {"16-bit colour, below 0 in its last layer, above the top, zeros beside",
       {.bitpix = 16, .axes = {w, h, 3}, .numbers = {{"BSCALE", 3}}},
       [&](long long k) {
         // Index 2 * 64 * 48 + 77 = 6221 lies in the third layer, so a negative must be noticed
         // even when the first two layers have none. Stored as -1, it scales to -3.
         return k == 2 * w * h + 77 ? -1.0 : border(k) ? 0.0 : bright(k) ? 30000.0 : sky(k);
       },
       Told::Negatives},
  };
  struct Layout {
    const char *what;
    int compression;
    std::vector<long> tile;
    // Becomes FitsReader::decodeTiles for the load; the two Rice layouts differ in nothing else.
    bool ownTiles;
  };
  const Layout layouts[] = {{"plain", 0, {}, true},
                            {"Rice rows, decoded here", RICE_1, {w, 1}, true},
                            {"Rice rows, by the library", RICE_1, {w, 1}, false},
                            {"HCOMPRESS", HCOMPRESS_1, {w, 16}, true}};
  for (const Case &c : cases)
    for (const Layout &l : layouts) {
      if (l.compression == HCOMPRESS_1 && c.spec.axes.size() > 2)
        continue; // HCOMPRESS takes two axes only
      SCOPED_TRACE(std::string(c.what) + ", " + l.what);
      // Each round reuses this one path, so a frame must be written and read before the next round
      // begins.
      const std::string name = TempPath("clipped_values.fits");
      FitsSpec spec = c.spec;
      spec.compression = l.compression;
      spec.tile = l.tile;
      WriteFitsFile(name, spec, c.value);
      const Read read(name, l.ownTiles);
      ASSERT_TRUE(read.done) << (read.it.error.text ? read.it.error.text : "");
      EXPECT_EQ(read.Said(), c.told) << (read.it.error.text ? read.it.error.text : "");
      // Bit 0 must be set exactly when negatives were clipped; values above the top alone leave it
      // clear.
      EXPECT_EQ((read.it.loadStatus & 1) != 0, c.told == Told::Negatives);
    }
}
