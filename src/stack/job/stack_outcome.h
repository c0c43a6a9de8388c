#pragma once
// What a stacking run tells of its result where the picture alone would not: a sum that
// calibration turned black and a run that lost half of its frames or more (warnings), float values
// that frames lost above white while they were read (a note kept with the result, once for the
// run, not per frame).

#include <string>
#include <vector>

// A dark or bias the run subtracts: its median word and the factor its float values were read
// at (0: none were float).
struct SubtractedMaster {
  std::string kind; // "Dark", "Bias"
  double median = -1;
  double floatFactor = 0;
};

struct StackOutcome {
  int listed = 0;                       // the frames the run was to add
  int added = 0;                        // of them, added
  int unreadable = 0;                   // not added: the file could not be read
  int unidentified = 0;                 // not added: no stars identified
  int clipped = 0;                      // frames whose float values were clipped at white
  std::string clippedFile, clippedText; // the first of them and its reader's message
  double lightsMedian = -1;             // median word of the master frame as read; -1 unknown
  double resultMedian = -1;             // median word of the sum; -1 unknown
  std::vector<SubtractedMaster> masters;
};

// The German warning of a black sum or of half of the frames or more lost, lines separated by
// "\n"; empty for a sound run.
std::string StackOutcomeWarning(const StackOutcome &o);
// The German note of float values clipped at white, for the run's description; empty for none.
std::string StackClippedNote(const StackOutcome &o);
