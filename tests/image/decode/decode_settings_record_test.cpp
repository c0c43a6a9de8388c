/*
 * Checks how decoding settings are kept as a 252-byte record in a data file, optionally followed
 * by a curve stored as a data set. Fixed offsets and a round trip of arbitrary bytes pin down the
 * layout, and real files in a temporary directory exercise Write and Read. Records of older
 * versions are converted step by step while being read. Read returns nullptr on success, an error
 * text on failure, and an empty text if it had to skip objects it does not know.
 */
#include "image/decode/decode_settings.h"
#include "image/decode/decode_settings_record.h"

#include "base/array/arry.h"
#include "base/datafile/data_file_error.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"

#include "base/datafile/support/bytes.h"
#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The low half comes first. The shift binds tighter than the bitwise or, so only the upper half is
// moved.
uint64_t U64At(const std::vector<unsigned char> &v, size_t at) {
  return U32At(v, at) | uint64_t{U32At(v, at + 4)} << 32;
}

std::vector<unsigned char> Stored(const DecodeSettings &s) {
  // The buffer starts out as 0xEE, so a byte that StoreDecodeSettings fails to write does not pass
  // for a zero.
  std::vector<unsigned char> r(DecodeSettings::RecordSize, 0xEE);
  StoreDecodeSettings(s, r.data());
  return r;
}

// Writes one raw record of type 39 (any size) into a new file.
void WriteRawRecord(const std::string &name, const std::vector<unsigned char> &record) {
  // The file object is gone when the helper returns, so callers can open the file again. A failed
  // ASSERT ends only this helper, not the test that called it.
  XtdDataFile f;
  ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
  ASSERT_EQ(f.WriteBlob(XDF_COLOR_SETTINGS, record.data(), record.size(), 0), nullptr);
}

Arry Values(std::initializer_list<double> v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  double *p = reinterpret_cast<double *>(a.Data());
  for (double x : v)
    *p++ = x;
  return a;
}

std::vector<double> Elements(const Arry &a) {
  const double *p = reinterpret_cast<const double *>(a.Data());
  return {p, p + a.Length()};
}

} // namespace

TEST(DecodeSettingsRecord, DefaultsAtTheirOffsets) {
  const std::vector<unsigned char> r = Stored(DecodeSettings());
  struct Case {
    size_t at;
    int width; // 2, 4 or 8 bytes
    uint64_t value;
  };
  const Case cases[] = {
      {0, 8, 0},
      {8, 8, std::bit_cast<uint64_t>(1.0)},
      {16, 8, std::bit_cast<uint64_t>(1.0)},
      {32, 8, std::bit_cast<uint64_t>(1.0)},
      {48, 8, std::bit_cast<uint64_t>(0.8)},
      {56, 8, std::bit_cast<uint64_t>(0.7)},
      {64, 4, 0},
      {68, 4, 65535},
      {72, 2, 0},
      {78, 2, 0}, // the noise filter threshold: off by default
      {80, 2, 0x001D},
      {82, 2, 0x083C},
      {84, 2, 0},
      {90, 2, 6},
      {92, 4, 0},
      {96, 8, std::bit_cast<uint64_t>(1.0)},
      {104, 8, 0},
      {112, 2, 8},
      {114, 2, 0},
      {118, 2, 0},
      {120, 2, 2},
      {124, 2, 46720},
      {126, 2, 46720},
      {128, 2, 1280},
      {130, 2, 49152},
      {132, 4, 0},
      {136, 8, std::bit_cast<uint64_t>(1.0)},
      {144, 2, 0},
      {146, 2, 0},
      {148, 2, 0},
      {150, 2, 65535},
      {152, 2, 0},
  };
  for (const Case &c : cases) {
    const uint64_t got = c.width == 2   ? U16At(r, c.at)
                         : c.width == 4 ? U32At(r, c.at)
                                        : U64At(r, c.at);
    EXPECT_EQ(got, c.value) << "offset " << c.at;
  }
  // The unused tail has to be written as zeros; a byte left alone would still be 0xEE.
  for (size_t i = 154; i < 252; ++i)
    ASSERT_EQ(r[i], 0) << i;
}

TEST(DecodeSettingsRecord, EveryFieldSurvivesBytesBothWays) {
  // Distinct bytes everywhere: a field stored at a wrong place or width shows up.
  std::vector<unsigned char> record(252);
  // The step of 7 shares no factor with 256, so none of the 252 byte values occurs twice.
  for (size_t i = 0; i < record.size(); ++i)
    record[i] = static_cast<unsigned char>(i * 7 + 3);
  DecodeSettings s;
  LoadDecodeSettings(s, record.data());
  // Loading must not tidy anything up: bits without a known meaning have to come back out
  // unchanged.
  EXPECT_EQ(Stored(s), record);
  EXPECT_EQ(s.rangeHigh, static_cast<int32_t>(U32At(record, 68)));
  EXPECT_EQ(s.decodingChoice, U16At(record, 114));
  EXPECT_EQ(s.curveFlags, record[118]);
  EXPECT_EQ(s.rawBlack, static_cast<int32_t>(U32At(record, 132)));
  EXPECT_EQ(std::bit_cast<uint64_t>(s.darkScale), U64At(record, 136));
  // Both bytes at 144 and 145 are above 127 (243 and 250), so the signed field is negative.
  // Without the cast it would be widened with its sign and differ from the unsigned record value.
  EXPECT_EQ(static_cast<uint16_t>(s.darkTempCode), U16At(record, 144));
  EXPECT_EQ(static_cast<uint16_t>(s.biasTempCode), U16At(record, 146));
  EXPECT_EQ(static_cast<uint16_t>(s.tempCoefficient), U16At(record, 148));
  EXPECT_EQ(s.saturationLimit, U16At(record, 150));
  EXPECT_EQ(s.flatCutoff, U16At(record, 152));
}

TEST(DecodeSettingsRecord, WriteAndReadWithAndWithoutCurve) {
  TempDir dir;
  for (bool withCurve : {false, true}) {
    const std::string name = dir.File(withCurve ? "c.xdf" : "n.xdf");
    DecodeSettings s;
    s.gamma = 2.2;
    s.rangeLow = -7;
    s.offsetDelta[1] = -300;
    s.options = 0x8A3C;
    s.decodeMode = 0x0151;
    s.levelGain = 1.5;
    s.zeroOffset = 12;
    s.rawOptions = 0x9D;
    s.decodingChoice = 0x0185;
    s.rawBlack = 2048;
    s.curveFlags = 0x81; // recomputed by the writer
    s.reserved119 = 5;
    s.displayState[0] = 1;
    s.displayState[97] = 0xAB;
    if (withCurve) {
      ASSERT_EQ(s.SetCurve(Values({0, 0.25, 1}), Values({0, 0.5, 1}), true), nullptr);
    }
    {
      // The inner scope ends the writing file object before the same name is opened for reading.
      XtdDataFile f;
      ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
      ASSERT_EQ(s.Write(f), nullptr);
      // A text after the settings serves as a marker that shows where the reader stops.
      ASSERT_EQ(f.WriteText("danach", 0, XDF_STRING), nullptr);
    }
    XtdDataFile f;
    ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
    EXPECT_EQ(f.CountEntries(XDF_DATASET), withCurve ? 1u : 0u);
    unsigned char raw[252];
    ASSERT_EQ(f.ReadRecord(0, XDF_COLOR_SETTINGS, raw, 252), nullptr);
    // The stored flag depends on whether a curve exists, not on the 0x81 set above, and the
    // reserved byte is written as 0.
    EXPECT_EQ(raw[118], withCurve ? 1 : 0);
    EXPECT_EQ(raw[119], 0);

    DecodeSettings back;
    back.curve.X.Resize1D(4); // a stale curve goes when none is stored
    ASSERT_EQ(back.Read(f, 0), nullptr);
    // The expected settings are adjusted to what the writer really stored, so that the whole
    // records can be compared.
    s.curveFlags = withCurve ? 1 : 0;
    s.reserved119 = 0;
    EXPECT_EQ(Stored(back), Stored(s));
    EXPECT_EQ(back.HasCurve(), withCurve);
    if (withCurve) {
      EXPECT_EQ(Elements(back.curve.X), (std::vector<double>{0, 0.25, 1}));
      EXPECT_EQ(Elements(back.curve.Y), (std::vector<double>{0, 0.5, 1}));
    }
    // The reader leaves the file at the record's last entry, so the next one follows.
    f.NextEntry();
    NewStr text;
    ASSERT_EQ(f.ReadString(-1, text), nullptr);
    EXPECT_STREQ(text.text, "danach");
  }
}

TEST(DecodeSettingsRecord, OlderVersionsAreUpgraded) {
  // A record with the same older fields for every version; only the version differs.
  const auto older = [](int16_t version) {
    DecodeSettings s;
    s.version = version;
    s.baseOffset = 3;
    s.offsetDelta[0] = -1;
    s.offsetDelta[1] = 2;
    s.decodeMode = 0x0012;
    s.levelGain = 2.0;
    s.zeroOffset = 5.0;
    s.rawOptions = 0x51; // full-range bit 0x10 and a stale 0x40
    s.rangeLow = 0;
    s.rangeHigh = 255;
    s.options = 0x093C; // 0x100 set: 0x100 and 0x80 go
    s.display124 = 1;
    s.display126 = 2;
    s.display128 = 3;
    s.display130 = 4;
    return s;
  };
  struct Expect {
    int16_t version;
    int16_t offsets[3];
    uint16_t mode;
    double gain, zero;
    uint16_t raw;
    int32_t low, high;
    uint16_t options;
    bool display; // the display parameters reset to their defaults
    int16_t after;
  };
  // The steps add up, so a version 0 record passes through all of them. Below 1 the offsets are
  // multiplied by 256 (3 becomes 768); below 2 mode bit 0x40 is set; below 3 gain and zero offset
  // are reset; below 4 raw bit 0x40 is cleared and 0x20 set (0x51 becomes 0x31); below 5 the range
  // is multiplied by 257 (255 becomes 65535); below 6 the options and display values change.
  // Version 6 is left alone, and so is the later 7, which keeps its number.
  const Expect cases[] = {
      {0, {768, -256, 512}, 0x0052, 1.0, 0.0, 0x31, 0, 65535, 0x083C, true, 6},
      {1, {3, -1, 2}, 0x0052, 1.0, 0.0, 0x31, 0, 65535, 0x083C, true, 6},
      {2, {3, -1, 2}, 0x0012, 1.0, 0.0, 0x31, 0, 65535, 0x083C, true, 6},
      {3, {3, -1, 2}, 0x0012, 2.0, 5.0, 0x31, 0, 65535, 0x083C, true, 6},
      {4, {3, -1, 2}, 0x0012, 2.0, 5.0, 0x51, 0, 65535, 0x083C, true, 6},
      {5, {3, -1, 2}, 0x0012, 2.0, 5.0, 0x51, 0, 255, 0x083C, true, 6},
      {6, {3, -1, 2}, 0x0012, 2.0, 5.0, 0x51, 0, 255, 0x093C, false, 6},
      {7, {3, -1, 2}, 0x0012, 2.0, 5.0, 0x51, 0, 255, 0x093C, false, 7},
  };
  TempDir dir;
  for (const Expect &c : cases) {
    const std::string name = dir.File((std::to_string(c.version) + ".xdf").c_str());
    WriteRawRecord(name, Stored(older(c.version)));
    XtdDataFile f;
    ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
    DecodeSettings s;
    ASSERT_EQ(s.Read(f, 0), nullptr) << c.version;
    EXPECT_EQ(s.baseOffset, c.offsets[0]) << c.version;
    EXPECT_EQ(s.offsetDelta[0], c.offsets[1]) << c.version;
    EXPECT_EQ(s.offsetDelta[1], c.offsets[2]) << c.version;
    EXPECT_EQ(s.decodeMode, c.mode) << c.version;
    EXPECT_EQ(s.levelGain, c.gain) << c.version;
    EXPECT_EQ(s.zeroOffset, c.zero) << c.version;
    EXPECT_EQ(s.rawOptions, c.raw) << c.version;
    EXPECT_EQ(s.rangeLow, c.low) << c.version;
    EXPECT_EQ(s.rangeHigh, c.high) << c.version;
    EXPECT_EQ(s.options, c.options) << c.version;
    EXPECT_EQ(s.version, c.after) << c.version;
    const uint16_t shown[4] = {s.display124, s.display126, s.display128, s.display130};
    const uint16_t expected[4] = {46720, 46720, 1280, 49152};
    // Unless the display values are reset, they are still the 1 to 4 that the older record was
    // given.
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(shown[k], c.display ? expected[k] : k + 1) << c.version;
  }
}

// Both ends are multiplied by 257, which maps 255 exactly to 65535: -10 becomes -2570 and 128
// becomes 32896.
TEST(DecodeSettingsRecord, RangeStepKeepsSignsApart) {
  DecodeSettings s;
  s.version = 4;
  s.rangeLow = -10;  // signed: -2570
  s.rangeHigh = 128; // 32896
  UpgradeDecodeSettings(s);
  EXPECT_EQ(s.rangeLow, -2570);
  EXPECT_EQ(s.rangeHigh, 32896);
  // A damaged value does not overflow.
  s.version = 4;
  // INT32_MIN x 257 does not fit into 32 bits. The resulting range is left open here; the upgrade
  // only has to finish and reach version 6.
  s.rangeLow = INT32_MIN;
  s.rangeHigh = -1;
  UpgradeDecodeSettings(s);
  EXPECT_EQ(s.version, 6);
}

TEST(DecodeSettingsRecord, WrongSizeIsRefusedAndLeavesSettings) {
  TempDir dir;
  // The sizes are an empty record, one byte too few, one too many, and twice the right size.
  for (size_t size : {0u, 251u, 253u, 504u}) {
    const std::string name = dir.File((std::to_string(size) + ".xdf").c_str());
    WriteRawRecord(name, std::vector<unsigned char>(size, 0));
    XtdDataFile f;
    ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
    DecodeSettings s;
    // The records hold only zeros, so a gamma that is still 3.0 shows that nothing was taken over
    // before the size was refused.
    s.gamma = 3.0;
    EXPECT_STREQ(s.Read(f, 0), DataFileErrorText(DFE_BAD_OBJECT_SIZE)) << size;
    EXPECT_EQ(s.gamma, 3.0);
    EXPECT_EQ(s.version, 6);
  }
}

TEST(DecodeSettingsRecord, MissingOrTruncatedEntries) {
  TempDir dir;
  const std::string name = dir.File("m.xdf");
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteText("kein Datensatz", 0, XDF_STRING), nullptr);
  }
  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  DecodeSettings s;
  // The file has an entry, but none of the settings type, which must be reported as an unknown
  // object.
  EXPECT_STREQ(s.Read(f, 0), DataFileErrorText(DFE_UNKNOWN_OBJECT));

  // The record says a curve follows, but the file ends after it.
  const std::string cut = dir.File("cut.xdf");
  DecodeSettings flagged;
  // The flag goes straight into the raw record, because Write would recompute it from the curve,
  // and there is none.
  flagged.curveFlags = 1;
  WriteRawRecord(cut, Stored(flagged));
  XtdDataFile g;
  ASSERT_EQ(g.Open(cut.c_str(), false), nullptr);
  EXPECT_NE(s.Read(g, 0), nullptr);
}

TEST(DecodeSettingsRecord, FurtherObjectsAreSkippedWithAnEmptyText) {
  TempDir dir;
  const std::string name = dir.File("x.xdf");
  const Arry a = Values({0, 1});
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    DecodeSettings s;
    // Bit 0x01 announces the curve and 0x04 one further data set, so two data sets follow the
    // record.
    s.curveFlags = 0x05; // the curve and one object of a later version
    const std::vector<unsigned char> r = Stored(s);
    ASSERT_EQ(f.WriteBlob(XDF_COLOR_SETTINGS, r.data(), r.size(), 0), nullptr);
    const Arry *two[2] = {&a, &a};
    ASSERT_EQ(f.WriteDataSet(two, 2, true, "Kurve", 0), nullptr);
    ASSERT_EQ(f.WriteDataSet(two, 2, true, "neu", 0), nullptr);
    ASSERT_EQ(f.WriteText("danach", 0, XDF_STRING), nullptr);
  }
  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  DecodeSettings s;
  // The empty text is not nullptr, so a caller can tell that something was skipped although the
  // settings and the curve were loaded.
  const char *text = s.Read(f, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(Elements(s.curve.Y), (std::vector<double>{0, 1}));
  // The skipped data set counts as part of the settings, so the next entry must be the text
  // written after it.
  f.NextEntry();
  NewStr after;
  ASSERT_EQ(f.ReadString(-1, after), nullptr);
  EXPECT_STREQ(after.text, "danach");
}
