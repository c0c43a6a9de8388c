#pragma once
// Bayer artefact correction: how much each position of the 2 x 2 cell differs from the first,
// measured per colour on a display bitmap, and the per-position factors that even them out.
// Cell positions: 0 = (even column, even row), 1 = (odd, even), 2 = (even, odd), 3 = (odd, odd),
// counted from the first pixel (row 0 is the bottom row).

#include <cstdint>

class Arry;
struct Dib;
struct SubField;

enum : uint8_t {
  ArtefaktRed = 0x01,
  ArtefaktGreen = 0x02,
  ArtefaktBlue = 0x04,
  ArtefaktNewWindow = 0x08,
  ArtefaktKeepSubField = 0x10,
};

struct ArtefaktRecord {
  double exponent[3] = {1, 1, 1}; // strength per colour (red, green, blue)
  double right[3] = {1, 1, 1};    // mean ratio first pixel / right neighbour
  double up[3] = {1, 1, 1};       // ... / neighbour one row up
  double diag[3] = {1, 1, 1};     // ... / diagonal neighbour
  int32_t count[9] = {};          // weight sums of right, up and diag while measuring
  uint8_t flags = 15;
  uint8_t originX = 0, originY = 0; // low bytes of the measured sub-field's start

  // Turns the sums into ratios and folds the diagonal green into right and up.
  void Finish();
};

struct ArtefaktFactors {
  int32_t factor[4][3] = {}; // position x colour, in 1/1024

  // preview: colours whose flag bit is clear get 0. sub: the sub-field the factors are applied
  // to (null: the whole image); an odd offset from the measured origin swaps the positions.
  void Build(const ArtefaktRecord &record, bool preview, const SubField *sub);
};

// Fills the record from a 24-bit display bitmap showing sub (null: the whole image); resets
// the exponents and flags.
void MeasureBayerArtefacts(ArtefaktRecord &record, const Dib &display, const SubField *sub);

// Multiplies every channel of a dRGB16 image by its position's factor (65535 when the product
// reaches 2^26).
void ApplyArtefaktFactors(Arry &image, const ArtefaktFactors &factors);
// The same on the bytes of a 24-bit bitmap (255 when the product reaches 2^18).
void ApplyArtefaktFactors(Dib &dib, const ArtefaktFactors &factors);

// Slider position p stands for the exponent (p / 400)^2.
inline constexpr int kArtefaktSliderMax = 566;
double ArtefaktExponentOf(int position);
int ArtefaktPositionOf(double exponent);
