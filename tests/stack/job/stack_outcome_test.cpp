// What a stacking run says at its end: nothing on a sound run; a black sum with the dark or bias
// that lies above the lights; half of the frames or more lost, by cause; a note of float values
// clipped at white, once for the run.

#include "stack/job/stack_outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Baseline for the cases below: all 4 listed frames added, a sum that is not black (median 420),
// and both masters below the lights' median of 500. The last number of a master tells how its
// float values were read. It reaches the text only when that master is named as a cause.
StackOutcome Sound() {
  StackOutcome o;
  o.listed = o.added = 4;
  o.lightsMedian = 500;
  o.resultMedian = 420;
  o.masters = {{"Dark", 80, 0}, {"Bias", 300, 65534}};
  return o;
}

} // namespace

// Each case changes a few fields of the sound outcome and compares the whole German text, so a
// surplus sentence or line break fails too. The silent cases fix the thresholds: losing 1 of 3
// frames says nothing while 1 of 2 warns, and a black sum says nothing when the lights' median is
// 0 or unknown (-1).
TEST(StackOutcome, WarnsOfWhatWentWrongAndOfNothingOnASoundRun) {
  struct Case {
    const char *name;
    void (*change)(StackOutcome &);
    std::string said; // the whole text; empty: nothing said
  };
  const Case cases[] = {
      {"sound", [](StackOutcome &) {}, ""},
      {"two of three kept", [](StackOutcome &o) { o.listed = 3, o.added = 2; }, ""},
      {"black frames stay black", [](StackOutcome &o) { o.lightsMedian = o.resultMedian = 0; }, ""},
      {"lights unknown", [](StackOutcome &o) { o.lightsMedian = -1, o.resultMedian = 0; }, ""},
      {"black, float dark read as 0..1 above the lights",
       [](StackOutcome &o) {
         o.resultMedian = 0;
         // Only the dark is named as the cause: 19661 is above 500, while the bias stays at its
         // 300.
         o.masters[0] = {"Dark", 19661, 65534};
       },
       "Das Summenbild ist schwarz: die Kalibrierung hat die Lichtbilder (Median 500) auf 0 "
       "gebracht!\nWahrscheinliche Ursache: das Master-Dark liegt mit Median 19661 nicht unter "
       "den Lichtbildern (seine Gleitkommawerte wurden mit Faktor 65534 gelesen)."},
      {"black, bias in values and a 16-bit dark at the lights",
       [](StackOutcome &o) {
         o.resultMedian = 0;
         // A median equal to the lights' 500 already counts as not below them. The factor 0 adds
         // no remark on float values, 1 gives "als Werte gelesen", and the causes follow the order
         // of the masters.
         o.masters = {{"Dark", 500, 0}, {"Bias", 900, 1}};
       },
       "Das Summenbild ist schwarz: die Kalibrierung hat die Lichtbilder (Median 500) auf 0 "
       "gebracht!\nWahrscheinliche Ursache: das Master-Dark liegt mit Median 500 nicht unter "
       "den Lichtbildern.\nWahrscheinliche Ursache: das Master-Bias liegt mit Median 900 nicht "
       "unter "
       "den Lichtbildern (seine Gleitkommawerte wurden als Werte gelesen)."},
      {"black, no master above the lights", [](StackOutcome &o) { o.resultMedian = 0; },
       "Das Summenbild ist schwarz: die Kalibrierung hat die Lichtbilder (Median 500) auf 0 "
       "gebracht!"},
      {"half lost",
       [](StackOutcome &o) {
         // Exactly half lost is enough to warn. A count of 1 takes the singular sentence for each
         // cause.
         o.added = 2;
         o.unreadable = 1;
         o.unidentified = 1;
       },
       "Nur 2 von 4 Bildern wurden aufaddiert!\nEin Bild konnte nicht gelesen werden.\nIn einem "
       "Bild wurden keine Sterne identifiziert."},
      {"one of two, cause unknown", [](StackOutcome &o) { o.listed = 2, o.added = 1; },
       "Nur 1 von 2 Bildern wurden aufaddiert!"},
      {"most lost",
       [](StackOutcome &o) {
         // 8 of 15 are lost, more than half. The cause whose count is 0 gets no sentence.
         o.listed = 15, o.added = 7;
         o.unidentified = 8;
       },
       "Nur 7 von 15 Bildern wurden aufaddiert!\nIn 8 Bildern wurden keine Sterne "
       "identifiziert."},
      {"black and lost",
       [](StackOutcome &o) {
         // Both warnings apply here, so they appear in one text with the black sum first and an
         // empty line between them.
         o.resultMedian = 0;
         o.added = 1;
         o.unreadable = 3;
       },
       "Das Summenbild ist schwarz: die Kalibrierung hat die Lichtbilder (Median 500) auf 0 "
       "gebracht!\n\nNur 1 von 4 Bildern wurden aufaddiert!\n3 Bilder konnten nicht gelesen "
       "werden."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh outcome for each case keeps the changes of one from leaking into the next.
    StackOutcome o = Sound();
    c.change(o);
    EXPECT_EQ(StackOutcomeWarning(o), c.said);
    EXPECT_EQ(StackClippedNote(o), "");
  }
}

// Clipping on its own is no reason for a warning: the note carries the count, the first file and
// the reader's own text, while the warning stays empty.
TEST(StackOutcome, ClippedValuesAreNotedOnceForTheRunNotWarned) {
  StackOutcome o = Sound();
  o.clipped = 3;
  o.clippedFile = "/d/light01.fits";
  o.clippedText = "Überlauf!";
  EXPECT_EQ(StackClippedNote(o), "In 3 von 4 Bildern wurden Gleitkommawerte beim Lesen auf Weiß "
                                 "begrenzt (zuerst in \"/d/light01.fits\"):\nÜberlauf!");
  EXPECT_EQ(StackOutcomeWarning(o), "");
}
