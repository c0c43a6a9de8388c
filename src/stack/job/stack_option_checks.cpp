/*
 * Puts the option word through a fixed series of tests, each appending its own paragraph, so one
 * call can return several texts. Without a sub-field the caller's word itself is changed, and the
 * later tests see the new bits.
 */
#include "stack/job/stack_option_checks.h"

#include "stack/job/stack_job.h"

std::string StackOptionProblems(uint32_t &options, const StackOptionFacts &facts) {
  std::string out;
  const auto has = [&options](uint32_t bits) { return (options & bits) == bits; };
  if (has(StackOptMasterTemplate | StackOptCombineMaster))
    out += "Das Master-Bild kann nicht zugleich als Vorlage und zur Kombination verwendet "
           "werden!\n\n";
  if (has(StackOptAlpha) && !(options & (StackOptMasterTemplate | StackOptCombineMaster)) &&
      !facts.imageHasWeights)
    out += "Das Master-Bild enthält keinen Alpha-Layer für die Option 'Gewichtung nach "
           "Alpha-Kanal'!\n\n";
  if (facts.subFieldEnabled) {
    if (has(StackOptSubField | StackOptTotalSize))
      out += "Die Optionen 'Ausschnitt' und 'Vollständiger Bildbereich' sind nicht "
             "kombinierbar!\n\n";
  } else {
    // This must come before bit 0 is cleared, since 0xFFFE would no longer match. The upper bits
    // survive: 0x1FFFF becomes 0x10080.
    if ((options & 0xFFFF) == 0xFFFF)
      options = (options & ~0xFFFFu) | 0x80;
    options &= ~StackOptSubField;
  }
  const bool weightedOrCombined = options & (StackOptAlpha | StackOptCombineMaster);
  // A set bit 16 counts only while automatic alignment can be chosen; otherwise it is ignored, not
  // cleared.
  if (facts.autoAlignEnabled && (options & StackOptAutoAlign) && weightedOrCombined)
    out += "Für die gewichtete Addition und die Bildkombination kann nicht automatisch "
           "ausgerichtet werden!\n\n";
  if ((options & (StackOptSigma | StackOptDeviation)) && weightedOrCombined)
    out += "Sigma-Clipping und 'Abweichung vom Mittel begrenzen' sind für die gewichtete "
           "Addition und die Bildkombination nicht verfügbar!\n\n";
  if (has(StackOptSigma | StackOptDeviation))
    out += "'Sigma-Clipping' und 'Abweichung vom Mittel begrenzen' sind nicht "
           "kombinierbar!\n\n";
  // Factors of 1/2 and below are refused, while 1 passes; 0.51 leaves room for rounding.
  if ((options & StackOptBayerDrizzle) && facts.scale <= 0.51)
    out += "'Bayer-Drizzle' und Verkleinerung sind nicht kombinierbar!\n\n";
  return out;
}
