/*
 * Turns the figures of a run into German text: a warning of up to two paragraphs and a separate
 * note on clipped values. Either is empty when nothing applies, and a median of -1 (unknown) fails
 * the tests that use it.
 */
#include "stack/job/stack_outcome.h"

#include "base/text/new_str.h"

namespace {

// Whole words as the image shows them.
int Word(double v) { return static_cast<int>(v + 0.5); }

} // namespace

std::string StackOutcomeWarning(const StackOutcome &o) {
  NewStr text("");
  const auto paragraph = [&text] {
    if (text.Length())
      text.AppendFormat("%s", "\n\n");
  };
  if (o.resultMedian == 0 && o.lightsMedian > 0) {
    text.AppendFormat(64,
                      "Das Summenbild ist schwarz: die Kalibrierung hat die Lichtbilder "
                      "(Median %d) auf 0 gebracht!",
                      Word(o.lightsMedian));
    // A dark or bias at or above the lights takes all of them.
    for (const SubtractedMaster &m : o.masters) {
      // With lights at 800, a dark at 800 is named and a bias at 300 passed over. Several masters
      // can be named, each on its own line.
      if (m.median < o.lightsMedian)
        continue;
      text.AppendFormat(
          static_cast<uint32_t>(m.kind.size() + 64),
          "\nWahrscheinliche Ursache: das Master-%s liegt mit Median %d nicht unter den "
          "Lichtbildern",
          m.kind.c_str(), Word(m.median));
      // Only a factor of 1 or more is explained; 0, meaning no float values, just ends the
      // sentence.
      if (m.floatFactor > 1)
        text.AppendFormat(64, " (seine Gleitkommawerte wurden mit Faktor %g gelesen).",
                          m.floatFactor);
      else if (m.floatFactor == 1)
        text.AppendFormat("%s", " (seine Gleitkommawerte wurden als Werte gelesen).");
      else
        text.AppendFormat("%s", ".");
    }
  }
  // Doubling avoids a rounded half: 3 of 7 warns (6 <= 7), 4 of 7 does not. A single listed frame
  // never warns.
  if (o.listed >= 2 && 2 * o.added <= o.listed) {
    paragraph();
    text.AppendFormat(64, "Nur %d von %d Bildern wurden aufaddiert!", o.added, o.listed);
    // The reasons depend on the warning above, so a smaller loss goes unmentioned here.
    if (o.unreadable > 0)
      text.AppendCount("\n|Ein|%d| Bild||er| konnte||n| nicht gelesen werden.", o.unreadable, '|');
    if (o.unidentified > 0)
      text.AppendCount("\nIn |einem|%d| Bild||ern| wurden keine Sterne identifiziert.",
                       o.unidentified, '|');
  }
  return text.text ? text.text : "";
}

std::string StackClippedNote(const StackOutcome &o) {
  if (o.clipped <= 0)
    return "";
  NewStr text("");
  text.AppendFormat(64, "In %d von %d Bildern wurden Gleitkommawerte beim Lesen auf Weiß begrenzt",
                    o.clipped, o.listed);
  // File name and reader's message vary in length, so the size is computed from both.
  text.AppendFormat(static_cast<uint32_t>(o.clippedFile.size() + o.clippedText.size() + 32),
                    " (zuerst in \"%s\"):\n%s", o.clippedFile.c_str(), o.clippedText.c_str());
  return text.text;
}
