#pragma once
// Star-pattern matching: finds the polynomial transform that carries the coordinates of list A
// onto those of list B by voting with similar triangles of the brightest stars, then fits it
// to the best-voted pairs with iterative rejection of outliers. Operations return 0 on success
// and 1 on failure with the reason left in the module's message buffer.

#include "align/match/match_star.h"
#include "image/geometry/poly_transform.h"

#include <cstdint>
#include <vector>

// Array of the first n records of a list with fresh identifiers, index -1 and array_pos set.
MatchStarList set_star(int n, const MatchStarList &list);

// Replaces every position by the transform's image (order 1..3). 0, or 1 with a message.
int calc_trans_coords(MatchStarList &stars, const PolyTransform &trans);
int transform_star_list(MatchStarList &list, const PolyTransform &trans);

// Triangle table of the nbright brightest stars (sorts the array by brightness and sets each
// star's index), without flat triangles (b/a above 0.9), in ascending b/a order.
std::vector<MatchTriangle> build_triangle_table(MatchStarList &stars, int nbright);

// Vote matrix (nbright x nbright, row = A index) from the triangles of both lists.
void count_triangle_votes(const std::vector<MatchTriangle> &trianglesA,
                          const std::vector<MatchTriangle> &trianglesB, double radius,
                          double minScale, double maxScale, int nbright,
                          std::vector<int32_t> &votes);

// Winner lists of nbright places in descending order of votes.
struct VoteWinners {
  std::vector<int32_t> votes, idxA, idxB;
};
VoteWinners best_vote_pairs(const std::vector<int32_t> &votes, int nbright);

int atFindTrans(int numA, const MatchStarList &listA, int numB, const MatchStarList &listB,
                double triRadius, int nobj, double minScale, double maxScale, int maxIter,
                double haltSigma, PolyTransform &trans, int required, int32_t fitOptions);

// Pair k = k-th record of each list.
int atRecalcTrans(int numA, const MatchStarList &listA, int numB, const MatchStarList &listB,
                  int maxIter, double haltSigma, PolyTransform &trans, int required,
                  int32_t fitOptions);

// Copies of every A star that has a partner in B within the radius and of that partner.
void pair_within_radius(const MatchStarList &listA, const MatchStarList &listB, double radius,
                        MatchStarList &pairedA, MatchStarList &pairedB);

// RMS of the coordinate differences of the pairs, with 3-sigma rejection. Always 0.
int atCalcRMS(int numA, const MatchStarList &listA, int numB, const MatchStarList &listB,
              double &rmsX, double &rmsY);

// The fit with rejection shared by both entries: pairs (arrayA[idxA[k]], arrayB[idxB[k]]) for
// the first n winners.
int iter_trans(int n, const MatchStarList &arrayA, const MatchStarList &arrayB, const int32_t *idxA,
               const int32_t *idxB, bool recalc, int maxIter, double haltSigma,
               PolyTransform &trans, int required, int32_t fitOptions);

// Pairs needed by a transform of the order: 3, 6, 8; 0 for another order.
int MinPairsForOrder(int32_t order);
