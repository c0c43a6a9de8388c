// The values and option bits the automatic-alignment dialog shows for each form, and what it
// stores back.

#include "imagewin/align/auto_match_dialog.h"

#include "align/settings/align_settings.h"
#include "stack/imagelist/image_list.h"

#include <gtest/gtest.h>

namespace {

// Bit n of the check and enable masks belongs to check n of the dialog.
constexpr uint32_t Bit(int n) { return 1u << n; }

// A list of n entries named /f0.fits onwards; the form needs only the entries, so no files are
// written.
ImageList ListOf(int n) {
  ImageList list;
  for (int i = 0; i < n; ++i)
    list.AppendEntry(("/f" + std::to_string(i) + ".fits").c_str());
  return list;
}

} // namespace

TEST(AutoMatchForm, DefaultsShowTheFactorySettings) {
  const AlignSettings s = AlignSettings::Defaults();
  AutoOptions o;
  AutoMatchValues v;
  const ImageList list = ListOf(5);
  v.Prepare(o, s, 0, list, true, false);
  // 0x12AE has bits 1, 2, 3, 5, 7, 9 and 12 set. Bit 6, the block, is off at first.
  EXPECT_EQ(o.checkBits, 0x12AEu);
  EXPECT_EQ(o.checkEnable, 0xFFFFFFFFu); // all on with five entries and a sub-field
  EXPECT_EQ(o.radioIndex, AlignSettings::ScaleSnap);
  EXPECT_EQ(v.fitRadius, 4);
  EXPECT_EQ(v.medianRadius, 1);
  EXPECT_EQ(v.threshold, 7.0);
  EXPECT_EQ(v.maxStars, 1000);
  EXPECT_EQ(v.minDistance, 10.0);
  EXPECT_EQ(v.minStars, 6);
  // Positions are shown counting from 1.
  EXPECT_EQ(v.first, 1);
  EXPECT_EQ(v.last, 5); // RangeLast 0 shows the whole list
}

TEST(AutoMatchForm, FormsMaskChecksAndEdits) {
  struct Case {
    const char *what;
    int form;
    int entries;
    bool subField;
    // Every bit in setBits must be on and every bit in clearedBits off; checks named in neither
    // are not judged.
    uint32_t setBits, clearedBits; // of the check values
    uint32_t disabled;             // bits of the enable mask that are off
    bool radios;
  } cases[] = {
      {"plain without sub-field", 0, 5, false, Bit(9), Bit(4), Bit(0), true},
      {"one entry: no block", 0, 1, true, 0, Bit(6), Bit(6), true},
      {"from the interactive alignment", AutoMatchFromManual, 5, true, 0, 0,
       Bit(1) | Bit(2) | Bit(7) | Bit(6), true},
      {"find stars", AutoMatchFindStars, 5, true, 0, 0,
       Bit(1) | Bit(2) | Bit(4) | Bit(6) | Bit(7) | Bit(11) | Bit(12) | Bit(13), false},
      {"template, master undistorted", AutoMatchTemplate | AutoMatchTemplateUndistort, 5, true,
       Bit(12), Bit(2) | Bit(4) | Bit(7), 0, true},
      {"template", AutoMatchTemplate, 5, true, 0, Bit(2) | Bit(4) | Bit(7) | Bit(12), 0, true},
  };
  for (const Case &c : cases) {
    AlignSettings s = AlignSettings::Defaults();
    // Both options are on beforehand, so where their checks are expected clear, the form must have
    // cleared them.
    s.options |= AlignSettings::OptNoMasterAnalysis | AlignSettings::OptUndistortMaster;
    AutoOptions o;
    AutoMatchValues v;
    const ImageList list = ListOf(c.entries);
    v.Prepare(o, s, c.form, list, c.subField, false);
    EXPECT_EQ(o.checkBits & c.setBits, c.setBits) << c.what;
    EXPECT_EQ(o.checkBits & c.clearedBits, 0u) << c.what;
    // The mask is inverted and cut to bits 0 to 13, then compared exactly, so a check disabled by
    // mistake fails too. With one entry only bit 6 is off, which gives 0x40.
    EXPECT_EQ(~o.checkEnable & 0x3FFF, c.disabled) << c.what;
    EXPECT_EQ(o.radioEnable != 0, c.radios) << c.what;
  }
}

TEST(AutoMatchForm, RadiiAndPlanesGoBackAsTheyAreShown) {
  AlignSettings s = AlignSettings::Defaults();
  s.options &= ~(AlignSettings::OptPeakFits | 0x700u); // no fits, no plane chosen
  s.detect.fitRadius = 0;
  AutoOptions o;
  AutoMatchValues v;
  const ImageList list = ListOf(3);
  v.Prepare(o, s, 0, list, false, false);
  EXPECT_EQ(v.fitRadius, 4);                          // 0 without fits reads 4
  EXPECT_TRUE(o.checkBits & AlignSettings::OptGreen); // no plane: green
  v.StoreDetect(s, o);
  // The complement of 4 is -5. The negative sign says that fits are off, while the radius itself
  // is not lost.
  EXPECT_EQ(s.detect.fitRadius, -5); // unchecked fits keep the complement
  EXPECT_EQ(s.detect.planes, 2);
  o.checkBits |= AlignSettings::OptPeakFits;
  o.checkBits &= ~AlignSettings::OptMedianFilter;
  v.fitRadius = 6;
  // The value is entered while the filter check is off, so the stored radius must become 0 and the
  // 3 has to be remembered apart from it.
  v.medianRadius = 3;
  v.StoreDetect(s, o);
  EXPECT_EQ(s.detect.fitRadius, 6);
  EXPECT_EQ(s.detect.medianRadius, 0); // filter off
  // The complement of a stored radius shows as the radius; the remembered median returns.
  s.options &= ~AlignSettings::OptMedianFilter;
  // A new object, so the 3 it shows cannot be left over from `v`, nor come from
  // detect.medianRadius, which is 0 by now.
  AutoMatchValues again;
  again.Prepare(o, s, 0, list, false, false);
  EXPECT_EQ(again.medianRadius, 3);
  // -8 is the complement of 7.
  s.detect.fitRadius = -8;
  again.Prepare(o, s, 0, list, false, false);
  EXPECT_EQ(again.fitRadius, 7);
}

TEST(AutoMatchForm, AcceptSetsTheBlockAndTheOptions) {
  AlignSettings s = AlignSettings::Defaults();
  ImageList list = ListOf(8);
  // Only the first position is corrected to 1; the last keeps its 4.
  list.RangeFirst = 6;
  list.RangeLast = 4; // first beyond last: from 1
  AutoOptions o;
  AutoMatchValues v;
  v.Prepare(o, s, 0, list, false, false);
  EXPECT_EQ(v.first, 1);
  EXPECT_EQ(v.last, 4);
  v.first = 2;
  v.last = 7;
  v.minStars = 9;
  // Bit 6 is the block check: with it set, Accept stores first and last and makes the range
  // active.
  o.checkBits |= Bit(6);
  o.radioIndex = AlignSettings::ScaleAnisotropic;
  v.Accept(s, list, o);
  EXPECT_TRUE(list.IsRangeActive());
  EXPECT_EQ(list.RangeFirst, 2u);
  EXPECT_EQ(list.RangeLast, 7u);
  EXPECT_EQ(s.scaling, AlignSettings::ScaleAnisotropic);
  EXPECT_EQ(s.minStars, 9);
  EXPECT_TRUE(s.options & Bit(6));
  // With the check off, a second Accept must switch the active range off again.
  o.checkBits &= ~Bit(6);
  v.Accept(s, list, o);
  EXPECT_FALSE(list.IsRangeActive());
}
