/*
 * Checks how header cards become a Bayer pattern code: first the cutting of a value out of one
 * card, then whole sets of cards parsed in turn, shifted by their offsets and read as a code.
 */
#include "image/files/fits_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(FitsKeys, CardValue) {
  EXPECT_EQ(FitsCardValue("BAYERPAT= 'RGGB    '           / Bayer color pattern", 8),
            "RGGB    '           ");
  // The number passed is the key's length, 7 here, though '=' stands at index 8; leading zeros go.
  EXPECT_EQ(FitsCardValue("BAYOFFX =                  007", 7), "7");
  EXPECT_EQ(FitsCardValue("IMG_FLIP=                    0", 8), "0");
  EXPECT_EQ(FitsCardValue("ROWORDER= / nothing", 8), "");
}

TEST(FitsKeys, PatternsOffsetsAndRowOrder) {
  struct Case {
    std::vector<const char *> cards;
    int height;
    // GBRG moved down one row starts as RGGB, hence 2; an unknown or absent pattern gives -1.
    int code;
  };
  const Case cases[] = {
      // The pattern names the first stored row, whatever the row order and the height.
      {{"BAYERPAT= 'RGGB'"}, 100, 2},
      {{"BAYERPAT= 'RGGB'"}, 99, 2},
      {{"BAYERPAT= 'RGGB'", "ROWORDER= 'TOP-DOWN'"}, 100, 2},
      {{"BAYERPAT= 'RGGB'", "BAYOFFX =  1", "IMG_FLIP= 1"}, 100, 3},
      {{"COLORTYP= 'GRBG'", "XBAYROFF= 1", "IMG_FLIP= 1"}, 10, 2},
      {{"FILT-PAT= 'BGGR'", "YBAYROFF= 1", "ROWORDER= 'TOP-DOWN'"}, 10, 3},
      {{"BAYERPAT= 'GBRG'", "BAYOFFY = 1", "ROWORDER= 'TOP-DOWN'"}, 100, 2},
      {{"BAYERPAT= 'GBRG'", "BAYOFFY = 1"}, 100, 2},
      {{"BAYERPAT= 'XYZW'"}, 10, -1},
      {{"SIMPLE  = T"}, 10, -1},
  };
  for (const Case &c : cases) {
    FitsBayerKeys keys;
    for (const char *card : c.cards)
      keys.ParseCard(card);
    // Offsets come on cards of their own, here after the pattern, so they are applied once all are
    // parsed.
    keys.ApplyOffsets();
    EXPECT_EQ(keys.Code(), c.code) << c.cards[0] << " h=" << c.height;
  }
}

TEST(FitsKeys, TopDownFlagKeepsOddYOffset) {
  FitsBayerKeys keys;
  keys.ParseCard("ROWORDER= 'TOP-DOWN'");
  keys.ParseCard("BAYOFFY = 1");
  keys.ApplyOffsets();
  EXPECT_EQ(keys.topDown, 3);
  keys.ParseCard("ROWORDER= 'BOTTOM-UP'");
  // The later card resets the whole value, odd offset included.
  EXPECT_EQ(keys.topDown, 0);
}
