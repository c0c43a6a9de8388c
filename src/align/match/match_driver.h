#pragma once
// The one entry through which the program matches two star lists: the reference A (usually
// the master's stars) against B. Turns the alignment settings into the matcher's parameters,
// tries increasing numbers of stars, judges the match, searches sub-fields of B when B is much
// larger than A, and refits the transform from all stars paired within the match radius.

#include "align/match/match_star.h"

class StarList;
struct AlignSettings;
struct PolyTransform;

// Null on success (the settings' result holds the new alignment), else the last message.
// B's sub-field is honoured, changed by the sub-field search and then cleared. prior carries
// B's coordinates approximately into A's frame.
const char *reset_A_coords(StarList &a, StarList &b, AlignSettings &settings,
                           const PolyTransform *prior);

// The matcher's list of a star list: the stars inside its sub-field (all without one), in the
// list's order, id = position among them, mag = −peak.
MatchStarList MakeMatchList(const StarList &list);
