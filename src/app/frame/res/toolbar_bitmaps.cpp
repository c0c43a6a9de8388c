#include "app/frame/res/toolbar_bitmaps.h"

#include "platform/resources.h"

#include <cstdint>
#include <map>
#include <vector>

namespace {

// A button picture: a rounded field in the colour of its window group with a short mark of
// up to two characters (drawn with the 5 x 7 letters below).
struct ButtonPicture {
  int id;
  const char *mark;
  std::uint32_t colour; // 0xRRGGBB of the field
};

constexpr std::uint32_t kApp = 0x3A6EC8;    // applications
constexpr std::uint32_t kFile = 0x5A7890;   // project and data files
constexpr std::uint32_t kData = 0x2E8B57;   // data sets, data entry
constexpr std::uint32_t kImage = 0xD07020;  // image window
constexpr std::uint32_t kPlot = 0x8A4FB0;   // plots
constexpr std::uint32_t kEdit = 0x2A8C8C;   // editor, project description
constexpr std::uint32_t kOptics = 0x8C6A3A; // optics
constexpr std::uint32_t kFit = 0xB83A48;    // fits
constexpr std::uint32_t kHelp = 0xC8A020;   // help

constexpr ButtonPicture kPictures[] = {
    {11100, "BI", kApp},    {11016, "DV", kData},   {11011, "DA", kApp},    {11032, "PL", kApp},
    {11090, "EG", kApp},    {11050, "OP", kApp},    {11063, "FT", kApp},    {11040, ">_", kApp},
    {11070, "ED", kApp},    {11069, "PB", kApp},    {11031, "?>", kHelp},   {11030, "?", kHelp},
    {11027, "PO", kFile},   {11028, "PS", kFile},   {11012, "DL", kFile},   {11013, "DS", kFile},
    {11017, "I", kFile},    {11014, "AD", kData},   {11015, "AU", kData},   {11023, "<", kData},
    {11024, ">", kData},    {6806, "DR", kFile},    {11091, "Z+", kData},   {11092, "Z-", kData},
    {11093, "S+", kData},   {11094, "S-", kData},   {11101, "F1", kImage},  {11102, "F2", kImage},
    {11103, "KA", kImage},  {11104, "DU", kImage},  {11105, "FL", kImage},  {11108, "ST", kImage},
    {11112, "AL", kImage},  {11107, "H+", kImage},  {11109, "H-", kImage},  {11106, "HI", kImage},
    {11110, "ZO", kImage},  {11111, "MA", kImage},  {6805, "NE", kPlot},    {6804, "KU", kPlot},
    {11021, "AX", kPlot},   {11022, "LE", kPlot},   {6809, "SK", kPlot},    {6808, "TX", kPlot},
    {6810, "ZM", kPlot},    {11072, "NE", kEdit},   {11071, "OE", kEdit},   {11020, "SU", kEdit},
    {11074, "AS", kEdit},   {11075, "KO", kEdit},   {11076, "EI", kEdit},   {11077, "RU", kEdit},
    {11081, "F", kEdit},    {11082, "K", kEdit},    {11083, "U", kEdit},    {11085, "L", kEdit},
    {11086, "M", kEdit},    {11087, "R", kEdit},    {11088, "FA", kEdit},   {11080, "SR", kEdit},
    {11084, "ER", kEdit},   {11056, "LI", kOptics}, {11057, "SP", kOptics}, {11054, "X+", kOptics},
    {11055, "X-", kOptics}, {11052, "RA", kOptics}, {11051, "BE", kOptics}, {11058, "P1", kOptics},
    {11059, "P2", kOptics}, {11060, "P3", kOptics}, {11025, "T1", kOptics}, {11026, "T2", kOptics},
    {11053, "GR", kOptics}, {11065, "GA", kFit},    {11066, "LO", kFit},    {11064, "FI", kFit},
};

// 5 x 7 letters, one row of five bits per entry (bit 4 the left column).
struct Glyph {
  char c;
  std::uint8_t rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}},
    {'F', {31, 16, 16, 30, 16, 16, 16}}, {'G', {14, 17, 16, 23, 17, 17, 15}},
    {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 25, 21, 19, 17, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},
    {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {30, 1, 1, 14, 1, 1, 30}},
    {'?', {14, 17, 1, 2, 4, 0, 4}},      {'<', {2, 4, 8, 16, 8, 4, 2}},
    {'>', {8, 4, 2, 1, 2, 4, 8}},        {'_', {0, 0, 0, 0, 0, 0, 31}},
    {'+', {0, 4, 4, 31, 4, 4, 0}},       {'-', {0, 0, 0, 31, 0, 0, 0}},
};

const Glyph *FindGlyph(char c) {
  for (const Glyph &g : kGlyphs)
    if (g.c == c)
      return &g;
  return nullptr;
}

constexpr int kSize = 16;

std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

std::uint32_t Darker(std::uint32_t rgb) {
  const auto part = [&](int shift) { return ((rgb >> shift) & 0xFF) * 3 / 5; };
  return part(16) << 16 | part(8) << 8 | part(0);
}

std::vector<std::uint32_t> Draw(const ButtonPicture &p) {
  std::vector<std::uint32_t> px(kSize * kSize, 0); // transparent around the field
  for (int y = 1; y < kSize - 1; ++y)
    for (int x = 1; x < kSize - 1; ++x) {
      const bool corner = (x == 1 || x == kSize - 2) && (y == 1 || y == kSize - 2);
      if (corner)
        continue;
      const bool edge = x == 1 || x == kSize - 2 || y == 1 || y == kSize - 2;
      px[static_cast<std::size_t>(y * kSize + x)] = Opaque(edge ? Darker(p.colour) : p.colour);
    }
  int chars = 0;
  while (p.mark[chars])
    ++chars;
  const int width = chars * 5 + (chars - 1);
  int left = (kSize - width) / 2;
  for (int k = 0; k < chars; ++k, left += 6) {
    const Glyph *g = FindGlyph(p.mark[k]);
    if (!g)
      continue;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->rows[row] & (0x10 >> col))
          px[static_cast<std::size_t>((4 + row) * kSize + left + col)] = 0xFFFFFFFFu;
  }
  return px;
}

} // namespace

void RegisterToolbarBitmaps() {
  static std::map<int, std::vector<std::uint32_t>> pixels;
  if (!pixels.empty())
    return;
  for (const ButtonPicture &p : kPictures) {
    std::vector<std::uint32_t> &stored = pixels[p.id];
    stored = Draw(p);
    platform::ApplicationModule().AddBitmap({p.id, {kSize, kSize}, stored});
  }
}
