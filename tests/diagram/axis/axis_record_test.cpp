/*
 * Checks how an axis is stored in its 548-byte record and how records of older versions are
 * converted on reading. The tests build a record independently of the axis code, field by field,
 * and either compare it with what WriteRecord produces or feed it through ReadRecord and
 * UpgradeRecord. The id and diagram type are not part of the record; they travel in the aux word
 * of the container entry, as type * 4096 + id. The last tests feed damaged and random bytes and
 * expect an axis that can still build its ticks.
 */
#include "base/datafile/xdf_mem_file.h"
#include "diagram/axis/axis.h"

#include "base/datafile/support/bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The file methods return null on success, and a std::string must not be built from null; this
// keeps a failed comparison printable.
std::string Text(const char *text) { return text ? text : "(null)"; }

Bytes &F64(Bytes &b, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  // The low half goes first, so the double lies in the record in little-endian order.
  return b.u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
}

// Writes a text field of fixed size, filled up with zeros. The text must not be longer than room,
// because room - n is unsigned.
Bytes &Field(Bytes &b, const char *text, size_t room) {
  const size_t n = std::strlen(text);
  return b.str(text, n).zeros(room - n);
}

// Fields of a record, each at its offset; the test writes them out in the table's order.
struct RecordFields {
  // Apart from marks, these starting values are the ones a new axis writes;
  // FieldsSitAtTheirOffsets relies on that for its second comparison. Version 3 means no
  // conversion, so tests of old records lower it.
  int16_t type = 2;
  double min = 0, max = 1;
  int16_t reversed = 0;
  double endGap = 0, tickStart = 0, step = 0.2;
  int16_t unlabelled = 0, minorCount = 1, logDivision = -1;
  double tickOutside = 0, factor = 1, offset = 0;
  int16_t minDigits = 4;
  double labelGap = 0.33, titleGap = 1, grid0 = 0, pos0 = 0, grid1 = 0, pos1 = 0;
  uint16_t marks = 0x33;
  double dirAngle = 0, lineAngle = 0;
  std::string title, name;
  int16_t link = 0, maxRoundPct = 4, version = 3, marksFixed = 0, logData = 1, labelMinor = 0;
  uint16_t lineFlags = 0;
  int16_t freeFormatOn = 0;
  std::string freeFormat;

  // The order of the calls is the layout; there is no padding, so moving one line shifts whatever
  // follows. Offsets used elsewhere result from it: title at 146, name at 402, version at 422,
  // free format at 456.
  std::vector<unsigned char> Bytes548() const {
    Bytes b;
    b.zeros(4).u16(static_cast<uint16_t>(type));
    F64(F64(b, min), max).u16(static_cast<uint16_t>(reversed));
    // Nested calls write from the inside out: endGap, then tickStart, then step.
    F64(F64(F64(b, endGap), tickStart), step);
    b.u16(static_cast<uint16_t>(unlabelled))
        .u16(static_cast<uint16_t>(minorCount))
        .u16(static_cast<uint16_t>(logDivision));
    F64(F64(F64(b, tickOutside), factor), offset).u16(static_cast<uint16_t>(minDigits));
    F64(F64(F64(F64(F64(F64(b, labelGap), titleGap), grid0), pos0), grid1), pos1);
    b.u16(marks);
    F64(F64(b, dirAngle), lineAngle);
    Field(b, title.c_str(), 256);
    Field(b, name.c_str(), 16);
    for (int16_t v : {link, maxRoundPct, version, marksFixed, logData, labelMinor})
      b.u16(static_cast<uint16_t>(v));
    // The 22 bytes here and the 12 at the end are the reserved areas that the axis keeps as read.
    b.u16(lineFlags).zeros(22).u16(static_cast<uint16_t>(freeFormatOn));
    Field(b, freeFormat.c_str(), 80);
    b.zeros(12);
    return b.b;
  }
};

std::vector<unsigned char> Written(const Axis &axis) {
  std::vector<unsigned char> bytes(Axis::kRecordSize);
  axis.WriteRecord(bytes.data());
  return bytes;
}

Axis FromBytes(const std::vector<unsigned char> &bytes, uint16_t aux,
               const AxisIdBuffer *ids = nullptr) {
  // ReadRecord has to come first: UpgradeRecord works on the fields it filled in and adds the id
  // and diagram type from aux, or from ids where given.
  Axis axis;
  axis.ReadRecord(bytes.data());
  axis.UpgradeRecord(aux, ids);
  return axis;
}

// A container holding one axis entry with the given body (length prefix included).
std::vector<unsigned char> Container(uint16_t aux, const std::vector<unsigned char> &body,
                                     uint32_t storedLength) {
  XtdMemFile mem;
  EXPECT_EQ(mem.CreateImage(0, ""), nullptr);
  EXPECT_EQ(mem.WriteBlob(XDF_AXIS, body.data(), body.size(), aux), nullptr);
  EXPECT_EQ(mem.Close(true), nullptr);
  std::vector<unsigned char> image(mem.Image(), mem.Image() + mem.Size());
  // The body is the last thing in the image and its four-byte length stands right before it. Only
  // the two low bytes are patched, which is enough for lengths below 65536; 547 becomes 0x23,
  // 0x02.
  const size_t at = image.size() - body.size() - 4;
  image[at] = static_cast<unsigned char>(storedLength);
  image[at + 1] = static_cast<unsigned char>(storedLength >> 8);
  return image;
}

} // namespace

TEST(AxisRecord, FieldsSitAtTheirOffsets) {
  RecordFields f;
  f.type = 3;
  f.min = -2.5;
  f.max = 7.25;
  f.reversed = 1;
  f.endGap = 0.125;
  f.tickStart = 0.0625;
  f.step = 1.5;
  f.unlabelled = 2;
  f.minorCount = 4;
  f.logDivision = 8;
  f.tickOutside = 0.5;
  f.factor = 3;
  f.offset = -1;
  f.minDigits = 6;
  f.labelGap = 0.5;
  f.titleGap = 1.25;
  f.grid0 = -0.01;
  f.pos0 = 1.05;
  f.grid1 = 0.25;
  f.pos1 = 0.75;
  f.marks = 0x0C31;
  f.dirAngle = 1.5;
  f.lineAngle = 0.25;
  f.title = "Wellenlänge [nm]";
  f.name = "Obere Achse";
  f.link = 2;
  f.maxRoundPct = 7;
  f.marksFixed = 0;
  f.logData = 0;
  f.labelMinor = 1;
  f.lineFlags = 6;
  f.freeFormatOn = 1;
  f.freeFormat = "%.3f";

  Axis a;
  a.Init(nullptr);
  // The second argument ends up in logData, hence the 0 expected there in place of the default 1.
  a.SetType(AXIS_LOG_EXP, 0);
  a.min = f.min;
  a.max = f.max;
  a.reversed = 1;
  a.endGap = f.endGap;
  a.tickStart = f.tickStart;
  a.step = f.step;
  a.unlabelledTicks = 2;
  a.minorCount = 4;
  a.logDivision = 8;
  a.tickOutside = f.tickOutside;
  a.factor = f.factor;
  a.offset = f.offset;
  a.minDigits = 6;
  a.labelGap = f.labelGap;
  a.titleGap = f.titleGap;
  a.grid0 = f.grid0;
  a.pos0 = f.pos0;
  a.grid1 = f.grid1;
  a.pos1 = f.pos1;
  a.marks = f.marks;
  a.dirAngle = f.dirAngle;
  a.lineAngle = f.lineAngle;
  a.SetTitle(f.title.c_str());
  a.SetName(f.name.c_str());
  a.link = 2;
  a.maxRoundPct = 7;
  a.labelMinor = 1;
  a.lineFlags = 6;
  // This also switches the free format on: the record must hold 1 in freeFormatOn although the
  // test sets no such field on the axis.
  a.SetLabelFormat(f.freeFormat.c_str());

  EXPECT_EQ(Written(a), f.Bytes548());
  // The defaults of a new axis (positions and angles zero, marks not chosen yet).
  Axis fresh;
  fresh.Init(nullptr);
  RecordFields defaults;
  defaults.marks = 0x8033;
  EXPECT_EQ(Written(fresh), defaults.Bytes548());
}

TEST(AxisRecord, ContainerRoundTripIsByteIdentical) {
  Axis a;
  a.Init(nullptr);
  a.SetRange(-3, 12, 0);
  a.SetTitle("Zeit [s]");
  a.SetName("Y2-Achse");
  a.marks = 0x0033;
  a.reserved432[3] = 9; // not interpreted, kept as read
  a.reserved536[11] = 1;

  XtdMemFile mem;
  ASSERT_EQ(mem.CreateImage(0, ""), nullptr);
  // Type 3 and id 4 share one word; reading splits it again into diagramType and id, as checked
  // below.
  ASSERT_EQ(mem.WriteAxis(a, 3 * 4096 + 4), nullptr);
  ASSERT_EQ(mem.WriteAxis(a, 4 * 4096 + 7), nullptr);
  ASSERT_EQ(mem.Close(true), nullptr);
  // The data starts at 1024; each axis adds a four-byte length and its 548 bytes, 2128 bytes in
  // total.
  ASSERT_EQ(mem.Size(), 1024u + 2 * (4 + 548));
  const std::vector<unsigned char> image(mem.Image(), mem.Image() + mem.Size());
  EXPECT_EQ(U32At(image, 1024), 548u);

  XtdMemFile reader;
  ASSERT_EQ(reader.OpenImage(image.data(), image.size()), nullptr);
  Axis b, c;
  ASSERT_EQ(reader.ReadAxis(0, b, nullptr), nullptr);
  ASSERT_EQ(reader.ReadAxis(1, c, nullptr), nullptr);
  // Comparing the written forms covers the reserved bytes as well, which a check of named fields
  // could miss.
  EXPECT_EQ(Written(b), Written(a));
  EXPECT_EQ(b.id, 4u);
  EXPECT_EQ(b.diagramType, 3);
  EXPECT_EQ(c.id, 7u);
  EXPECT_EQ(c.diagramType, 4);
  EXPECT_STREQ(b.title, "Zeit [s]");

  // A stored length other than 548 is the container's error; the axis stays as it was.
  const std::vector<unsigned char> body = Written(a);
  const std::vector<unsigned char> shortImage = Container(0, body, 547);
  XtdMemFile bad;
  ASSERT_EQ(bad.OpenImage(shortImage.data(), shortImage.size()), nullptr);
  Axis d;
  d.Init(nullptr);
  EXPECT_EQ(Text(bad.ReadAxis(0, d, nullptr)), Text(DataFile::ErrorText(DFE_BAD_OBJECT_SIZE)));
  EXPECT_EQ(d.max, 1);
  // Past the end of the file.
  const std::vector<unsigned char> full = Container(0, body, 548);
  // The stored length is the right one here, but the last 100 bytes are gone, so the read must
  // fail at the end of the file.
  const std::vector<unsigned char> cut(full.begin(), full.end() - 100);
  XtdMemFile truncated;
  ASSERT_EQ(truncated.OpenImage(cut.data(), cut.size()), nullptr);
  EXPECT_NE(truncated.ReadAxis(0, d, nullptr), nullptr);
  // The container has a single entry, so index 3 is an unknown object and not a read error.
  EXPECT_EQ(Text(truncated.ReadAxis(3, d, nullptr)), Text(DataFile::ErrorText(DFE_UNKNOWN_OBJECT)));
}

TEST(AxisRecord, OldDivisionIsConverted) {
  // Below version 2 the count meant intervals and the step was that of one interval. Conversion
  // multiplies them and counts the marks between: 5 intervals of 0.04 become a step of 0.2 with 4
  // minor marks. A logarithmic axis with more than one interval also gets logDivision -2. A count
  // of zero must not turn into -1.
  struct Case {
    const char *what;
    int16_t version, type, minorCount;
    double step;
    int16_t wantMinor;
    double wantStep;
    int16_t wantLogDivision;
  } cases[] = {
      {"v1 linear: five intervals of 0.04", 1, 2, 5, 0.04, 4, 0.2, -1},
      {"v0 linear", 0, 2, 2, 0.5, 1, 1.0, -1},
      {"v1 log with subdivisions", 1, 3, 2, 0.5, 1, 1.0, -2},
      {"v1 log without subdivisions", 1, 4, 1, 1, 0, 1.0, -1},
      {"v2 is not converted", 2, 2, 5, 0.04, 5, 0.04, -1},
      {"v1 with zero intervals stays countable", 1, 2, 0, 0.3, 0, 0.0, -1},
  };
  for (const Case &c : cases) {
    RecordFields f;
    f.version = c.version;
    f.type = c.type;
    f.minorCount = c.minorCount;
    f.step = c.step;
    // An angle of 1 is neither horizontal nor vertical, which version 0 takes as a sign of a 3-D
    // axis.
    f.dirAngle = 1; // a 3-D direction for version 0
    const Axis a = FromBytes(f.Bytes548(), 3 * 4096 + 1);
    EXPECT_EQ(a.minorCount, c.wantMinor) << c.what;
    EXPECT_NEAR(a.step, c.wantStep, 1e-15) << c.what;
    EXPECT_EQ(a.logDivision, c.wantLogDivision) << c.what;
    EXPECT_EQ(a.version, 3) << c.what;
  }
}

TEST(AxisRecord, VersionZeroTellsTheDiagramTypeFromTheDirection) {
  // Version 0 stored no diagram type, just a slot. In 2-D a group fills two slots, so slot 6 is
  // the X axis of group 3 and gets id 9, and slot 3 is the Y axis of group 1 with id 4. In 3-D the
  // slot already is the id.
  struct Case {
    const char *what;
    uint16_t slot;
    double angle;
    double pos1;
    const char *name;
    int32_t type;
    uint32_t id;
  } cases[] = {
      {"horizontal slot 0", 0, 0, 0, "X-Achse", 2, 0},
      {"horizontal slot 2 is group 1 X", 2, 0, 0, "Obere Achse", 2, 3},
      {"slot 1", 1, 0, 0, "", 2, 1},
      {"slot 3 is 3-D", 3, 0, 0, "", 3, 3},
      {"slot 9 is 3-D", 9, 0, 0, "", 3, 9},
      {"slot 6 with a second position is 3-D", 6, 0, 0.5, "", 3, 6},
      {"slot 6 without is 2-D", 6, 0, 0, "", 2, 9},
      {"vertical right axis", 3, 1.570796326794, 0, "Rechte Achse", 2, 4},
      {"vertical Y axis", 1, 1.570796326794, 0, "Y-Achse", 2, 1},
      {"vertical Z axis", 2, 1.570796326794, 0, "Z-Achse", 3, 2},
      {"slanted", 1, 0.7, 0, "Y-Achse", 3, 1},
  };
  for (const Case &c : cases) {
    RecordFields f;
    f.version = 0;
    f.dirAngle = c.angle;
    f.pos1 = c.pos1;
    f.name = c.name;
    f.minorCount = 2;
    const Axis a = FromBytes(f.Bytes548(), c.slot);
    EXPECT_EQ(a.diagramType, c.type) << c.what;
    EXPECT_EQ(a.id, c.id) << c.what;
  }
  // A caller's id buffer takes the place of the aux word below version 3, not above.
  RecordFields f;
  f.version = 2;
  // Id 5 and diagram type 3 both differ from the aux word, so the result shows which source was
  // used.
  const AxisIdBuffer ids{5, 3};
  Axis a = FromBytes(f.Bytes548(), 2 * 4096 + 1, &ids);
  EXPECT_EQ(a.id, 5u);
  EXPECT_EQ(a.diagramType, 3);
  f.version = 3;
  a = FromBytes(f.Bytes548(), 2 * 4096 + 1, &ids);
  EXPECT_EQ(a.id, 1u);
  EXPECT_EQ(a.diagramType, 2);
}

TEST(AxisRecord, OldMarksGetLabelDirections) {
  // Tick directions sit in the low bits and label directions four bits higher. For 0x0131 the old
  // higher bits are dropped and tick direction 0 is copied up: 0x01 + 0x10 = 0x0011. With
  // marksFixed set the ticks stay, but no label direction is added.
  struct Case {
    const char *what;
    int16_t version, marksFixed;
    uint16_t marks;
    uint16_t aux;
    uint16_t want;
  } cases[] = {
      {"one direction copied to the labels", 2, 0, 0x0031 | 0x0100, 2 * 4096, 0x0011},
      {"direction 1 copied", 2, 0, 0x0002, 3 * 4096 + 1, 0x0022},
      {"both: default directions of a 2-D axis", 2, 0, 0x0003, 2 * 4096, 0x0033},
      {"none: default of a 3-D Y axis", 2, 0, 0x0004, 3 * 4096 + 1, 0x0024},
      {"kept directions", 2, 1, 0x0031, 2 * 4096, 0x0001},
      {"top-view X axis merges its pairs", 2, 0, 0x0002, 4 * 4096, 0x0033},
      {"version 3 is left alone", 3, 1, 0x0C31, 2 * 4096, 0x0C31},
  };
  for (const Case &c : cases) {
    RecordFields f;
    f.version = c.version;
    f.marksFixed = c.marksFixed;
    f.marks = c.marks;
    const Axis a = FromBytes(f.Bytes548(), c.aux);
    EXPECT_EQ(a.marks, c.want) << c.what;
    // The flag is used up by the conversion and cleared, so a converted record written and read
    // again is not treated as old.
    EXPECT_EQ(a.marksFixed, c.version < 3 ? 0 : c.marksFixed) << c.what;
  }
}

TEST(AxisRecord, HiddenTypeOfOldRecordsBecomesUndividedWithoutLine) {
  // Type 0 is replaced at any of these versions, current and later ones included, and the version
  // ends at 3. Undivided without a line is the combination for which Paint draws nothing, so the
  // axis stays hidden.
  for (int16_t version : {0, 1, 3, 4}) {
    RecordFields f;
    f.version = version;
    f.type = 0;
    f.logData = 0;
    f.dirAngle = 1;
    const Axis a = FromBytes(f.Bytes548(), 2 * 4096);
    EXPECT_EQ(a.type, AXIS_UNDIVIDED) << version;
    EXPECT_EQ(a.lineFlags & AxisNoLine, AxisNoLine) << version;
    EXPECT_EQ(a.logData, 0) << version;
    EXPECT_EQ(a.version, 3) << version;
  }
}

TEST(AxisRecord, HostileFieldsAreClamped) {
  RecordFields f;
  f.type = 77;
  f.min = NAN;
  f.step = INFINITY;
  f.minorCount = -5;
  f.unlabelled = -9;
  f.logDivision = -300;
  f.minDigits = 999;
  f.factor = 0;
  f.offset = NAN;
  f.link = -4;
  f.titleGap = -INFINITY;
  f.version = -7;
  // The texts are patched in directly, since Field ends a text with zeros wherever there is room
  // and cannot write these cases.
  std::vector<unsigned char> bytes = f.Bytes548();
  std::memset(bytes.data() + 146, 'A', 256);       // title without terminator
  std::memcpy(bytes.data() + 402, "H\xF6he\0", 5); // Windows-1252 name
  std::memset(bytes.data() + 456, '\x80', 80);     // 80 euro signs, no terminator
  const Axis a = FromBytes(bytes, 0xFFFF);
  EXPECT_EQ(a.type, AXIS_LINEAR);
  // One bad bound resets the range as a whole to 0 to 1.
  EXPECT_EQ(a.min, 0);
  EXPECT_EQ(a.max, 1);
  EXPECT_TRUE(std::isfinite(a.step));
  EXPECT_EQ(a.minorCount, 0);
  EXPECT_EQ(a.unlabelledTicks, 0);
  EXPECT_EQ(a.logDivision, LogDivAuto);
  EXPECT_EQ(a.minDigits, 12);
  EXPECT_EQ(a.factor, 1);
  EXPECT_EQ(a.offset, 0);
  EXPECT_EQ(a.link, 0);
  EXPECT_EQ(a.titleGap, 1);
  EXPECT_EQ(a.version, 3);
  EXPECT_EQ(a.diagramType, 2); // 15 is no diagram type
  // The last of the 256 bytes is given up for the terminator.
  EXPECT_EQ(std::strlen(a.title), 255u);
  EXPECT_STREQ(a.name, "Höhe");
  // In UTF-8 the 80 signs would need 240 bytes. Of the 80 available one is the terminator, and a
  // 27th sign would need 81, so the text is cut at a whole character.
  EXPECT_EQ(std::string(a.freeFormat).size(), 78u); // 26 euro signs of 3 bytes
  EXPECT_EQ(std::string(a.freeFormat).substr(0, 3), "€");

  TickList ticks;
  EXPECT_LE(a.BuildTicks(ticks, false), TickList::kMaxTicks);
  // The last title byte is written as terminator, so the damaged field does not survive saving.
  EXPECT_NE(Written(a)[146 + 255], 'A');
}

TEST(AxisRecord, ArbitraryBytesGiveAUsableAxis) {
  uint64_t state = 0x9E3779B97F4A7C15u;
  // A xorshift generator with a fixed start value: each run sees the same bytes, so a reported
  // round can be repeated. The state must not be zero, or it would stay zero.
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<unsigned char> bytes(Axis::kRecordSize);
  for (int round = 0; round < 2000; ++round) {
    for (unsigned char &b : bytes)
      b = static_cast<unsigned char>(next());
    // Small versions often, so that every upgrade step meets garbage.
    bytes[422] = static_cast<unsigned char>(round % 6);
    // The high version byte stays random in every seventh round, which brings in very large and
    // negative versions.
    bytes[423] = round % 7 ? 0 : bytes[423];
    // Passed in odd rounds only, so both sources of the id are exercised.
    const AxisIdBuffer ids{static_cast<uint32_t>(next() % 40), 3};
    Axis a = FromBytes(bytes, static_cast<uint16_t>(next()), round % 2 ? &ids : nullptr);
    ASSERT_GE(a.type, AXIS_UNDIVIDED) << round;
    ASSERT_LE(a.type, AXIS_LOG_PLAIN) << round;
    ASSERT_GE(a.minorCount, 0) << round;
    ASSERT_GE(a.diagramType, 2) << round;
    ASSERT_LE(a.diagramType, 4) << round;
    ASSERT_TRUE(std::isfinite(a.min) && std::isfinite(a.max) && std::isfinite(a.factor)) << round;
    ASSERT_LT(std::strlen(a.title), 256u) << round;
    ASSERT_LT(std::strlen(a.name), 16u) << round;
    ASSERT_LT(std::strlen(a.freeFormat), 80u) << round;
    TickList ticks;
    ASSERT_LE(a.BuildTicks(ticks, round % 3 == 0), TickList::kMaxTicks) << round;
    // The bounds are finite by now but otherwise arbitrary: they may be equal, reversed or huge.
    // Fitting must not overflow to infinity or give a step that breaks the tick limit.
    a.FitRange(a.min, a.max, true);
    ASSERT_TRUE(std::isfinite(a.min) && std::isfinite(a.max) && std::isfinite(a.step)) << round;
    ASSERT_LE(a.BuildTicks(ticks, false), TickList::kMaxTicks) << round;
  }
}
