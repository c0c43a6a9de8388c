/*
 * Pins the stored byte form of the curve layout records and the rules for reading older forms.
 * Bytes writes a record into a prefilled buffer, and the tests then look at fixed offsets or
 * compare whole buffers after a round trip. The version tests patch single words of such a buffer
 * and pass it to ReadStored, which picks the conversion by the word at offset 12. The remaining
 * tests cover switches that exist only in memory, where the sign of a value says whether something
 * is shown.
 */
#include "diagram/curve_layout.h"

#include "base/datafile/le_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The buffer is prefilled with 0xEE so that a byte which Write leaves out stands out, also where 0
// is expected. The size must cover everything the record writes.
template <class Record> std::vector<unsigned char> Bytes(const Record &r, uint32_t size) {
  std::vector<unsigned char> b(size, 0xEE);
  r.Write(b.data());
  return b;
}

// A pattern where every byte differs, so a misplaced field shows.
std::vector<unsigned char> Pattern(uint32_t size) {
  std::vector<unsigned char> b(size);
  // 7 and 256 have no common factor, so values repeat only after 256 bytes. The pattern starts 1,
  // 8, 15.
  for (uint32_t i = 0; i < size; ++i)
    b[i] = static_cast<unsigned char>(i * 7 + 1);
  return b;
}

} // namespace

TEST(CurveLayout, DefaultRecordBytes) {
  const std::vector<unsigned char> b = Bytes(CurveLayout(), CurveLayout::kSize);
  struct Field {
    uint32_t offset;
    int width;
    uint32_t value;
  };
  // Negative values appear as their unsigned images: -4 is 0xFFFC in two bytes, -5 is 0xFFFFFFFB
  // in four.
  const Field fields[] = {
      {0, 2, 0xFFFC},    {2, 2, 100},    {4, 2, 0xFBA9}, // pattern -1111
      {6, 2, 30},        {8, 2, 100},    {10, 2, 0},        {12, 2, 47763},      {30, 2, 0},
      {32, 2, 100},      {38, 2, 1},     {40, 2, 3},        {42, 2, 1},          {44, 2, 0xFFFF},
      {46, 4, 0xC0},     {50, 4, 0},     {54, 4, 0xA00000}, {58, 4, 0xFFFFFFFB}, {62, 4, 0xFF0080},
      {66, 4, 0xFF00C0}, {70, 2, 0},     {72, 2, 0},        {74, 2, 0xFFFF},     {76, 2, 70},
      {78, 2, 0},        {110, 2, 100},  {112, 2, 100},     {114, 2, 0},         {116, 2, 128},
      {118, 4, 7},       {122, 2, 9000},
  };
  for (const Field &f : fields) {
    const uint32_t v = f.width == 2 ? GetU16(&b[f.offset]) : GetU32(&b[f.offset]);
    EXPECT_EQ(v, f.value) << "offset " << f.offset;
  }
  double bw, ref[3];
  // The doubles start at offsets that are not multiples of 8, so they are copied out and not read
  // through a pointer. The copy takes the bytes in host order, which has to be little-endian here.
  std::memcpy(&bw, &b[14], 8);
  std::memcpy(ref, &b[86], 24);
  EXPECT_EQ(bw, 0.01);
  EXPECT_EQ(ref[0], 1.0);
  EXPECT_EQ(ref[1], 1.0);
  EXPECT_EQ(ref[2], 0.0);
  // The tail behind the last field must be written as zeros; untouched bytes would still hold
  // 0xEE.
  for (uint32_t i = 124; i < CurveLayout::kSize; ++i)
    EXPECT_EQ(b[i], 0) << i;
}

TEST(CurveLayout, RecordsRoundTripByteForByte) {
  auto check = [](auto record, uint32_t size) {
    const std::vector<unsigned char> in = Pattern(size);
    // Keep the format texts valid: the terminator is forced on reading.
    record.Read(in.data());
    // A round trip shows that Read and Write agree and drop no byte. It would not notice two
    // fields swapped in both, which is why the test above checks absolute offsets.
    EXPECT_EQ(Bytes(record, size), in) << size;
  };
  check(CurveLayout(), CurveLayout::kSize);
  check(LineStyleRecord(), LineStyleRecord::kSize);
  check(BarSettings(), BarSettings::kSize);
  check(CurveColorRecord(), CurveColorRecord::kSize);
  check(ColorReferenceSettings(), ColorReferenceSettings::kSize);

  // Records with a format text: a valid one survives with its fillers.
  DataLabelSettings labels;
  // Values other than the defaults, so that a field which Read skips cannot match by chance.
  labels.interval = 5;
  std::strcpy(labels.format, "%.3f%|%g");
  labels.filler[31] = 9;
  std::vector<unsigned char> b = Bytes(labels, DataLabelSettings::kSize);
  DataLabelSettings back;
  back.Read(b.data());
  EXPECT_EQ(Bytes(back, DataLabelSettings::kSize), b);
  EXPECT_STREQ(back.format, "%.3f%|%g");

  ContourSettings contour;
  contour.levels[19] = -2.5;
  contour.planeZ2 = 0.75;
  contour.boundary = kNoOwnColour;
  b = Bytes(contour, ContourSettings::kSize);
  EXPECT_EQ(GetU16(&b[0]), 0x2001u);
  EXPECT_EQ(GetU32(&b[86]), 0xFF8080u);
  ContourSettings cback;
  cback.Read(b.data());
  EXPECT_EQ(Bytes(cback, ContourSettings::kSize), b);
  EXPECT_EQ(cback.levels[19], -2.5);
}

TEST(CurveLayout, FormatTextsFromFilesAreBounded) {
  std::vector<unsigned char> b(DataLabelSettings::kSize, 'x'); // no terminator at all
  // This is the first character of the format text. It becomes two bytes in UTF-8, so a converted
  // text can be longer than the stored one, and the length check below has to hold after
  // conversion.
  b[12] = 0xB0;                                                // Windows-1252 degree sign
  DataLabelSettings labels;
  labels.Read(b.data());
  EXPECT_LT(std::strlen(labels.format), size_t{kLabelFormatRoom});
  EXPECT_EQ(std::string(labels.format, 2), "\xC2\xB0");
}

TEST(CurveLayout, StoredVersionsAreUpgraded) {
  CurveLayout stored;
  // Differs from the default of 9000, so the checks can tell a value that was read from one that
  // was replaced.
  stored.steepestSlope = 0;
  stored.colorRef.x = 5; // stands where an old layout had other bytes
  stored.colorRef.fields = 3;
  std::vector<unsigned char> b = Bytes(stored, CurveLayout::kSize);

  CurveLayout current;
  EXPECT_EQ(current.ReadStored(b.data()), kLayoutVersion);
  EXPECT_EQ(current.steepestSlope, 0);

  // Only the version word changes and all other bytes stay. For this version the slope takes its
  // default, while the colour reference is still read from the record.
  PutU16(&b[12], kLayoutVersionNoSlope);
  CurveLayout noSlope;
  noSlope.ReadStored(b.data());
  EXPECT_EQ(noSlope.steepestSlope, 9000);
  EXPECT_EQ(noSlope.colorRef.x, 5.0);

  PutU16(&b[12], kLayoutVersionNoRef);
  CurveLayout noRef;
  // The return value is the version found in the bytes; the member already holds the current one,
  // because the record has been upgraded in memory.
  EXPECT_EQ(noRef.ReadStored(b.data()), kLayoutVersionNoRef);
  EXPECT_EQ(noRef.version, kLayoutVersion);
  EXPECT_EQ(noRef.steepestSlope, 9000);
  EXPECT_EQ(noRef.colorRef.x, 1.0);
  EXPECT_EQ(noRef.colorRef.depth, 1.0);
  // None of the stored 5 and 3 survives: for this version the whole colour reference comes from
  // the defaults.
  EXPECT_EQ(noRef.colorRef.fields, 128);
  EXPECT_EQ(noRef.colorRef.flags, uint32_t{RefShown | RefFrame | RefLabelled});
}

TEST(CurveLayout, FirstFormatIsConvertedFieldByField) {
  std::vector<unsigned char> old(CurveLayout::kSize, 0);
  PutU16(&old[0], 5);       // symbol
  PutU16(&old[2], 150);     // symbol size
  PutU16(&old[4], 2222);    // line pattern
  PutU16(&old[6], 40);      // density
  PutU16(&old[12], 9);      // colour index
  PutU16(&old[14], 1);      // bars drawn
  // The value is a double whose top two bytes stand at offset 30. With the remaining bytes zero,
  // 0x4000 at the top is 2.0.
  PutU16(&old[30], 0x4000); // high word of the bar base value
  PutU16(&old[36], 80);     // bar depth
  PutU16(&old[38], 0);      // transparent
  PutU16(&old[40], 2);      // line mode
  PutU32(&old[32], 0x112233);
  PutU32(&old[42], 0x0000C1);
  CurveLayout l;
  EXPECT_EQ(l.ReadStored(old.data()), 9); // the old colour index stands at the version word
  EXPECT_EQ(l.version, kLayoutVersion);
  EXPECT_EQ(l.symbol, 5);
  EXPECT_EQ(l.symbolSize, 150);
  EXPECT_EQ(l.line.pattern, 2222);
  EXPECT_EQ(l.line.density, 40);
  EXPECT_EQ(l.bars.drawn, 1);
  EXPECT_EQ(l.bars.depth, 80);
  EXPECT_EQ(l.bars.base, 2.0);
  EXPECT_EQ(l.opaque, 0);
  EXPECT_EQ(l.lineMode3D, 2);
  EXPECT_EQ(l.colors.colorIndex, 9);
  EXPECT_EQ(l.colors.lowerLines, 0xC1);
  EXPECT_EQ(l.colors.border, 0x112233);
  EXPECT_EQ(l.colors.scaleLow, 0xFF0080); // default
  EXPECT_EQ(l.steepestSlope, 9000);
  EXPECT_EQ(l.colorRef.fields, 128);

  // With this value at offset 42 the word is a marker and not a colour. It switches the scale
  // colours, targets and source to a fixed set, and lowerLines becomes 192. The same object is
  // read again, so earlier results must be overwritten.
  PutU32(&old[42], 0x123457); // the old scale marker
  l.ReadStored(old.data());
  EXPECT_EQ(l.colors.scaleLow, 255);
  EXPECT_EQ(l.colors.scaleHigh, 0x8000FF);
  EXPECT_EQ(l.colors.targets, 4);
  EXPECT_EQ(l.colors.source, 6);
  EXPECT_EQ(l.colors.hueTurns, 0);
  EXPECT_EQ(l.colors.lowerLines, 192);
}

TEST(CurveLayout, SignSwitches) {
  CurveLayout l;
  // The sign carries the visibility and the amount carries the setting. Zero has no sign, so
  // switching it either way first puts in a default amount, 30 for lines and 4 for symbols.
  l.line.density = 0;
  l.ShowLine(true);
  EXPECT_EQ(l.line.density, 30);
  l.ShowLine(false);
  EXPECT_EQ(l.line.density, -30);
  l.line.density = 0;
  l.ShowLine(false);
  EXPECT_EQ(l.line.density, -30);
  l.symbol = 0;
  l.ShowSymbols(false);
  EXPECT_EQ(l.symbol, -4);
  l.symbol = -9;
  l.ShowSymbols(true);
  EXPECT_EQ(l.symbol, 9);
  // The positive counterpart, 32768, does not fit into 16 bits, so the result stops at 32767.
  l.line.density = INT16_MIN;
  l.ShowLine(true);
  EXPECT_EQ(l.line.density, INT16_MAX);
}

TEST(CurveLayoutX, DataLabelRecord) {
  CurveLayoutX l;
  EXPECT_FALSE(l.HasDataLabels());
  l.EnableDataLabels(false);
  // Switching off what was never there must not create a record, so callers have to expect a null
  // pointer.
  EXPECT_EQ(l.DataLabels(), nullptr);
  l.EnableDataLabels(true);
  ASSERT_NE(l.DataLabels(), nullptr);
  EXPECT_EQ(l.DataLabels()->interval, 1);
  EXPECT_TRUE(l.HasDataLabels());

  l.DataLabels()->interval = 4;
  // A null argument turns the interval from 4 to -4. The record with its other settings stays and
  // can be switched on again.
  l.SetDataLabels(nullptr); // switched off, kept
  ASSERT_NE(l.DataLabels(), nullptr);
  EXPECT_EQ(l.DataLabels()->interval, -4);
  EXPECT_FALSE(l.HasDataLabels());

  DataLabelSettings given;
  given.interval = 3;
  given.angle = -330;
  CurveLayoutX other;
  other.symbol = 8;
  other.SetDataLabels(&given);
  EXPECT_EQ(other.DataLabels()->angle, -330);
  l.Assign(other);
  EXPECT_EQ(l.symbol, 8);
  EXPECT_EQ(l.DataLabels()->interval, 3);
  // Separate records, so a later change to one layout does not reach the other.
  EXPECT_NE(l.DataLabels(), other.DataLabels()); // an own copy

  CurveLayoutX plain;
  l.Assign(plain); // the other has none: ours is switched off
  // The plain layout's default symbol is copied as usual; only the label record is kept and
  // negated, from 3 to -3.
  EXPECT_EQ(l.symbol, -4);
  ASSERT_NE(l.DataLabels(), nullptr);
  EXPECT_EQ(l.DataLabels()->interval, -3);
}

TEST(ContourSettings, ActivePlanesAndPlaneZ) {
  ContourSettings c;
  EXPECT_EQ(ContourSettings::ActivePlanes(&c, 0x421, 1), 1u);
  EXPECT_EQ(ContourSettings::ActivePlanes(&c, 0x421, 2), 0u);
  EXPECT_EQ(ContourSettings::ActivePlanes(&c, 0x421, 3), 1u);
  EXPECT_EQ(ContourSettings::ActivePlanes(&c, 0x421, 0), 0u);
  EXPECT_EQ(ContourSettings::ActivePlanes(nullptr, 0x421, 3), 0u);
  c.planes = 0x2C00;
  // 0x2C00 and the mask 0x421 share only the bit 0x400, which the selector 2 lets through.
  // Selector 1 passes bit 1, 3 passes both, and 0 passes nothing.
  EXPECT_EQ(ContourSettings::ActivePlanes(&c, 0x421, 2), 0x400u);
  c.planeZ1 = 0.25;
  EXPECT_EQ(ContourSettings::PlaneZ(c, 0x20), 0.25);
  // With bit 1 set as well, planeZ1 is no longer used and the result is 1.0.
  EXPECT_EQ(ContourSettings::PlaneZ(c, 0x21), 1.0);
  EXPECT_EQ(ContourSettings::PlaneZ(c, 0x400), 1.0);
}
