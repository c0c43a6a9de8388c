#pragma once
// The combinations of stacking options that an addition refuses, checked in a fixed order; each
// refusal adds its text, and the caller shows them together under kStackOptionsCaption.

#include <cstdint>
#include <string>

inline constexpr const char *kStackOptionsCaption =
    "Ungültige Option oder Kombination von Optionen:";

// What the checks need to know besides the option word.
struct StackOptionFacts {
  bool subFieldEnabled = false;  // option bit 0 can be chosen (a sub-field exists)
  bool autoAlignEnabled = false; // option bit 16 can be chosen (unaligned entries exist)
  bool imageHasWeights = false;  // the window's image has a weight channel
  double scale = 1.0;            // the chosen scale factor
};

// The refusal texts in order (empty: accepted). options may lose bit 0 when it cannot be
// chosen (an unset low word first becomes 0x80).
std::string StackOptionProblems(uint32_t &options, const StackOptionFacts &facts);
