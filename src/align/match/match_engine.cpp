/*
 * Finds which stars of two lists correspond without knowing shift, rotation or scale, and fits the
 * transform between them. atFindTrans copies the lists and sorts the copies by brightness,
 * compares triangles by their side ratios, lets similar ones vote for star pairs and hands the
 * winners to iter_trans. atRecalcTrans skips the voting and gives iter_trans pairs that are
 * already known, such as those from pair_within_radius. Triangle corners, vote rows and winner
 * indexes all refer to the brightness-sorted copies, so those must not be reordered between the
 * steps. Identifier counters and the last message live in one shared state.
 */
#include "align/match/match_engine.h"

#include "align/match/trans_solve.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numeric>

// Created on the first call and kept until the program ends, so the counters run on from match to
// match.
MatchModuleState &MatchModule() {
  static MatchModuleState state;
  return state;
}

void match_message(const char *format, ...) {
  MatchModuleState &m = MatchModule();
  va_list args;
  va_start(args, format);
  // Longer texts are cut to 255 characters. No argument may point into this buffer, because
  // vsnprintf is undefined for overlapping source and target.
  std::vsnprintf(m.message, sizeof m.message, format, args);
  va_end(args);
}

void match_note(int level, const char *format, ...) {
  if (level > MatchModule().verbosity)
    return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

const char *MatchLastMessage() { return MatchModule().message; }
void MatchClearMessage() { MatchModule().message[0] = 0; }

// Equals the number of coefficients per axis, since each pair gives one equation per axis. Order 3
// needs 8, not 10, because its cubic part has only two terms. Callers take 0 as the sign of an
// invalid order.
int MinPairsForOrder(int32_t order) {
  switch (order) {
  case 1:
    return 3;
  case 2:
    return 6;
  case 3:
    return 8;
  default:
    return 0;
  }
}

// Works on a copy, so sorting by brightness later leaves the caller's list in order. array_pos
// keeps the original position, which decides between equally bright stars.
MatchStarList set_star(int n, const MatchStarList &list) {
  n = std::clamp(n, 0, static_cast<int>(list.size()));
  MatchStarList out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    MatchStar &s = out[i];
    s.id = MatchModule().starCounter++;
    s.index = -1;
    s.x = list[i].x;
    s.y = list[i].y;
    s.mag = list[i].mag;
    s.array_pos = i;
  }
  return out;
}

int calc_trans_coords(MatchStarList &stars, const PolyTransform &trans) {
  // Checked before the loop, so on failure no star has moved.
  if (trans.order < 1 || trans.order > 3) {
    match_message("calc_trans_coords: given invalid trans->order %d \n", trans.order);
    return 1;
  }
  for (MatchStar &s : stars)
    trans.Apply(s.x, s.y, trans.order);
  return 0;
}

int transform_star_list(MatchStarList &list, const PolyTransform &trans) {
  return calc_trans_coords(list, trans);
}

namespace {

// Names the corners after their opposite sides, which makes equal letters of two similar triangles
// correspond. With i = (0,0), j = (3,0) and k = (0,4) the sides are dij = 3, dik = 4 and djk = 5:
// a is djk with corner_a = i, b is dik with corner_b = j, c is dij with corner_c = k, and the
// ratios are ba = 0.8 and ca = 0.6. Shift, rotation and uniform scale do not change these ratios.
void SetTriangle(MatchTriangle &t, const MatchStarList &s, int i, int j, int k, double dij,
                 double dik, double djk) {
  t.id = MatchModule().triangleCounter++;
  t.index = -1;
  t.array_pos = -1;
  double a, b, c;
  if (dij >= djk && dij >= dik) {
    a = dij;
    t.corner_a = k;
    if (djk >= dik) {
      b = djk, t.corner_b = i, c = dik, t.corner_c = j;
    } else {
      b = dik, t.corner_b = j, c = djk, t.corner_c = i;
    }
  } else if (djk > dij && djk >= dik) {
    a = djk;
    t.corner_a = i;
    if (dij > dik) {
      b = dij, t.corner_b = k, c = dik, t.corner_c = j;
    } else {
      b = dik, t.corner_b = j, c = dij, t.corner_c = k;
    }
  } else if (dik > dij && dik > djk) {
    a = dik;
    t.corner_a = j;
    if (dij > djk) {
      b = dij, t.corner_b = k, c = djk, t.corner_c = i;
    } else {
      b = djk, t.corner_b = i, c = dij, t.corner_c = k;
    }
  } else {
    // A side that is no number: the triangle is marked so that it never votes.
    match_message("set_triangle: impossible situation?!");
    t.a = NAN;
    t.ba = t.ca = NAN;
    t.corner_a = i, t.corner_b = j, t.corner_c = k;
    t.angle = 0;
    return;
  }
  t.a = a;
  if (a > 0) {
    t.ba = b / a;
    t.ca = c / a;
  } else {
    // All three stars coincide. The ratio 1 puts the triangle among the flat ones, which
    // build_triangle_table removes.
    t.ba = t.ca = 1.0;
  }
  t.angle = std::atan2(s[t.corner_a].y - s[t.corner_b].y, s[t.corner_a].x - s[t.corner_b].x);
}

} // namespace

std::vector<MatchTriangle> build_triangle_table(MatchStarList &stars, int nbright) {
  // Equal (or missing) brightness keeps the earlier star first, so results do not depend on
  // the sort's implementation.
  std::sort(stars.begin(), stars.end(), [](const MatchStar &p, const MatchStar &q) {
    if (LessNanLast(p.mag, q.mag))
      return true;
    if (LessNanLast(q.mag, p.mag))
      return false;
    return p.array_pos < q.array_pos;
  });
  // Corners of the triangles are these sorted positions. The caller must go on using the array as
  // sorted here.
  for (size_t i = 0; i < stars.size(); ++i)
    stars[i].index = static_cast<int32_t>(i);
  const int n = std::min(static_cast<int>(stars.size()), nbright);
  std::vector<MatchTriangle> table;
  if (n <= 0) {
    match_message("calc_distances: given an array of zero stars");
    return table;
  }
  // Full symmetric matrix, so that the triple loop takes its sides from a table instead of
  // computing a root for each side of each triangle.
  std::vector<double> d(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double dx = stars[i].x - stars[j].x, dy = stars[i].y - stars[j].y;
      d[i * n + j] = d[j * n + i] = std::sqrt(dx * dx + dy * dy);
    }
  // The number of triples grows with the cube of the stars: 1140 for 20, 34220 for 60.
  if (n >= 3)
    table.reserve(static_cast<size_t>(n) * (n - 1) * (n - 2) / 6);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k) {
        MatchTriangle t;
        SetTriangle(t, stars, i, j, k, d[i * n + j], d[i * n + k], d[j * n + k]);
        table.push_back(t);
      }
  // count_triangle_votes searches this order by bisection. Ids rise in creation order and settle
  // ties, and NaN ratios come last.
  std::sort(table.begin(), table.end(), [](const MatchTriangle &p, const MatchTriangle &q) {
    if (LessNanLast(p.ba, q.ba))
      return true;
    if (LessNanLast(q.ba, p.ba))
      return false;
    return p.id < q.id;
  });
  // Flat (nearly isosceles) triangles have no well-defined corner order; unset ones go too.
  auto keep = std::find_if(table.begin(), table.end(),
                           [](const MatchTriangle &t) { return !(t.ba <= 0.9); });
  // One cut is enough: in ascending order all that follows the first ratio above 0.9 is also above
  // it or NaN.
  table.erase(keep, table.end());
  return table;
}

// Each triangle of B picks the nearest triangle of A in the plane of ba and ca, and each triangle
// of A keeps only the closest of those that picked it. A triangle of B that loses this way does
// not turn to its second choice. So a triangle votes at most once, with one vote per corner. The A
// table must be in ascending ba order, and both tables must be built with this nbright or the
// corners would index outside the matrix.
void count_triangle_votes(const std::vector<MatchTriangle> &ta,
                          const std::vector<MatchTriangle> &tb, double r, double minScale,
                          double maxScale, int nbright, std::vector<int32_t> &votes) {
  votes.assign(static_cast<size_t>(nbright) * nbright, 0);
  const double r2 = r * r;
  std::vector<int32_t> chosenB(ta.size(), -1);
  std::vector<double> chosenD2(ta.size(), 0.0);
  for (size_t ib = 0; ib < tb.size(); ++ib) {
    const MatchTriangle &t = tb[ib];
    const double low = t.ba - r, high = t.ba + r;
    // Only triangles with ba within r of t.ba can qualify, so the scan starts at the lower edge
    // and ends past the upper one.
    auto first = std::lower_bound(ta.begin(), ta.end(), low,
                                  [](const MatchTriangle &u, double v) { return u.ba < v; });
    int best = -1;
    double bestD2 = 0;
    for (auto it = first; it != ta.end() && !(it->ba > high); ++it) {
      const double dba = it->ba - t.ba, dca = it->ca - t.ca;
      const double d2 = dba * dba + dca * dca;
      // For r = 0.003, ratios (0.800, 0.600) and (0.802, 0.601) give 0.000004 + 0.000001 =
      // 0.000005, which is below 0.000009 and passes.
      if (!(d2 < r2))
        continue;
      if (minScale != -1) {
        const double ratio = it->a / t.a;
        if (!(ratio >= minScale && ratio <= maxScale))
          continue;
      }
      // Among equally near triangles of A the later one wins here, while below the earlier
      // triangle of B keeps its place. Changing either comparison can change the votes.
      if (best < 0 || d2 <= bestD2) {
        best = static_cast<int>(it - ta.begin());
        bestD2 = d2;
      }
    }
    if (best >= 0 && (chosenB[best] < 0 || bestD2 < chosenD2[best])) {
      chosenB[best] = static_cast<int32_t>(ib);
      chosenD2[best] = bestD2;
    }
  }
  for (size_t ia = 0; ia < ta.size(); ++ia) {
    if (chosenB[ia] < 0)
      continue;
    const MatchTriangle &u = ta[ia], &t = tb[chosenB[ia]];
    ++votes[static_cast<size_t>(u.corner_a) * nbright + t.corner_a];
    ++votes[static_cast<size_t>(u.corner_b) * nbright + t.corner_b];
    ++votes[static_cast<size_t>(u.corner_c) * nbright + t.corner_c];
  }
}

// Keeps the best nbright cells of the matrix by insertion into a descending list. A star may occur
// in several winning pairs, as only the votes are compared; wrong pairs are left to the residual
// test in iter_trans.
VoteWinners best_vote_pairs(const std::vector<int32_t> &votes, int nbright) {
  VoteWinners w;
  w.votes.assign(nbright, 0);
  w.idxA.assign(nbright, -1);
  w.idxB.assign(nbright, -1);
  if (nbright <= 0)
    return w;
  for (int i = 0; i < nbright; ++i)
    for (int j = 0; j < nbright; ++j) {
      const int32_t v = votes[static_cast<size_t>(i) * nbright + j];
      // The last place holds the smallest kept count. Cells without votes stop here as well, so
      // unused places keep the index -1.
      if (v <= w.votes[nbright - 1])
        continue;
      int p = 0;
      // Ends inside the list because the last place is known to be below v. Equal counts stay
      // ahead of the newcomer: 4 entering 5, 4, 0 goes to the third place.
      while (w.votes[p] >= v)
        ++p;
      for (int q = nbright - 1; q > p; --q) {
        w.votes[q] = w.votes[q - 1];
        w.idxA[q] = w.idxA[q - 1];
        w.idxB[q] = w.idxB[q - 1];
      }
      w.votes[p] = v;
      w.idxA[p] = i;
      w.idxB[p] = j;
    }
  return w;
}

// Fits, measures the residuals of the pairs, drops the bad ones and fits again until nothing more
// is dropped, the residual is small enough or maxIter is reached. A pair once dropped does not
// come back. On failure the coefficients may already have changed, and N_match and sig are written
// only if the loop was reached and not left by a return.
int iter_trans(int n, const MatchStarList &a, const MatchStarList &b, const int32_t *idxA,
               const int32_t *idxB, bool recalc, int maxIter, double haltSigma,
               PolyTransform &trans, int required, int32_t fitOptions) {
  const int minimum = MinPairsForOrder(trans.order);
  if (minimum == 0) {
    match_message("iter_trans: invalid trans->order %d \n", trans.order);
    return 1;
  }
  if (n < minimum)
    return 1;
  // Copies, because rejection compacts the index lists in place.
  std::vector<int32_t> pa(idxA, idxA + n), pb(idxB, idxB + n);
  // After voting the pairs come in descending order of votes, so the first fit relies on the best
  // ones and the rest are then judged by it. In a recalculation no pair ranks above another, and
  // all take part.
  const int first = recalc ? n : std::min(n, required);
  if (calc_trans(first, a.data(), b.data(), pa.data(), pb.data(), trans, fitOptions) != 0) {
    match_message("iter_trans: calc_trans returns with error");
    return 1;
  }
  std::vector<double> d2, sorted;
  // Squared residual at the 68.3 % rank, roughly one sigma squared. For 10 pairs the position is
  // floor(6.83 + 0.5) = 7, the eighth smallest; for a single pair the limit count - 1 brings 1
  // back to 0. sorted may still contain the removed residuals, but these are the largest, so the
  // lower ranks stay right.
  auto rankValue = [&](int count) {
    if (sorted.empty() || count <= 0)
      return 0.0;
    const int pos = std::min(static_cast<int>(std::floor(0.683 * count + 0.5)), count - 1);
    return sorted[std::min(pos, static_cast<int>(sorted.size()) - 1)];
  };
  int result = 0;
  for (int iter = 0; iter < maxIter; ++iter) {
    const int count = static_cast<int>(pa.size());
    d2.resize(count);
    for (int k = 0; k < count; ++k) {
      double x = a[pa[k]].x, y = a[pa[k]].y;
      trans.Apply(x, y, trans.order);
      const double ex = x - b[pb[k]].x, ey = y - b[pb[k]].y;
      d2[k] = ex * ex + ey * ey;
    }
    sorted = d2;
    std::sort(sorted.begin(), sorted.end(), LessNanLast);
    // Residuals over 50 pixels go at once; one that is no number cannot be judged either.
    auto removeAbove = [&](double limit) {
      int kept = 0;
      for (size_t k = 0; k < d2.size(); ++k)
        if (d2[k] <= limit) {
          pa[kept] = pa[k];
          pb[kept] = pb[k];
          d2[kept] = d2[k];
          ++kept;
        }
      const bool removed = kept != static_cast<int>(d2.size());
      pa.resize(kept);
      pb.resize(kept);
      d2.resize(kept);
      return removed;
    };
    // The limit is 50 squared, as d2 holds squared distances.
    const bool removedFar = removeAbove(2500.0);
    const int left = static_cast<int>(pa.size());
    if (left < 2)
      return 1;
    const double s = rankValue(left);
    // Both sides are squares: a haltSigma of 0.01 corresponds to 0.1 pixel.
    if (s <= haltSigma)
      break;
    // Three times the squared value is about 1.73 times the distance: with s = 0.04, pairs beyond
    // sqrt(0.12) = 0.35 pixel go.
    const bool removedOutliers = removeAbove(3 * s);
    // With the same pairs another fit would return the same coefficients.
    if (!removedFar && !removedOutliers)
      break;
    // Leaves by break, so N_match and sig still record what remained although the result is a
    // failure.
    if (static_cast<int>(pa.size()) < minimum) {
      result = 1;
      break;
    }
    if (calc_trans(static_cast<int>(pa.size()), a.data(), b.data(), pa.data(), pb.data(), trans,
                   fitOptions) != 0) {
      match_message("iter_trans: calc_trans returns with error");
      return 1;
    }
  }
  trans.N_match = static_cast<int32_t>(pa.size());
  trans.sig = rankValue(static_cast<int>(pa.size()));
  return result;
}

int atFindTrans(int numA, const MatchStarList &listA, int numB, const MatchStarList &listB,
                double triRadius, int nobj, double minScale, double maxScale, int maxIter,
                double haltSigma, PolyTransform &trans, int required, int32_t fitOptions) {
  MatchStarList a = set_star(numA, listA);
  MatchStarList b = set_star(numB, listB);
  int nbright = std::min(static_cast<int>(a.size()), static_cast<int>(b.size()));
  // Tested against the shorter list, so raising nbright to required further down cannot exceed
  // either list.
  if (nbright < required) {
    match_message("atFindTrans: only %d stars in list(s), require at least %d", nbright, required);
    return 1;
  }
  if (nobj > nbright) {
    match_note(2, "atFindTrans: using only %d stars, fewer than requested %d", nbright, nobj);
  } else {
    // With nobj = 20 and required = 24, 24 stars are used; fewer could not supply enough pairs.
    nbright = nobj;
    if (nobj < required) {
      match_note(2, "atFindTrans: must use %d stars, more than requested %d", required, nobj);
      nbright = required;
    }
  }
  const std::vector<MatchTriangle> ta = build_triangle_table(a, nbright);
  const std::vector<MatchTriangle> tb = build_triangle_table(b, nbright);
  std::vector<int32_t> votes;
  count_triangle_votes(ta, tb, triRadius, minScale, maxScale, nbright, votes);
  const VoteWinners w = best_vote_pairs(votes, nbright);
  int n = 0;
  // The votes descend, so counting stops at the first pair with fewer than 2. A single vote may
  // come from one chance resemblance. The filled indexes thus form the front part that iter_trans
  // reads.
  while (n < nbright && w.votes[n] >= 2)
    ++n;
  if (iter_trans(n, a, b, w.idxA.data(), w.idxB.data(), false, maxIter, haltSigma, trans, required,
                 fitOptions) != 0) {
    // Replaces the more specific message of iter_trans; the caller sees the outermost one.
    match_message("atFindTrans: iter_trans unable to create a valid TRANS");
    return 1;
  }
  return 0;
}

// Nothing is sorted here: the pairing lies in the equal positions of both lists, and sorting them
// separately would destroy it.
int atRecalcTrans(int numA, const MatchStarList &listA, int numB, const MatchStarList &listB,
                  int maxIter, double haltSigma, PolyTransform &trans, int required,
                  int32_t fitOptions) {
  const MatchStarList a = set_star(numA, listA);
  const MatchStarList b = set_star(numB, listB);
  const int minimum = MinPairsForOrder(trans.order);
  if (minimum == 0) {
    match_message("atRecalcTrans: invalid trans->order %d ", trans.order);
    return 1;
  }
  required = std::max(required, minimum);
  const int nbright = std::min(static_cast<int>(a.size()), static_cast<int>(b.size()));
  if (nbright < required) {
    match_message("atRecalcTrans: only %d stars in list(s), require at least %d", nbright,
                  required);
    return 1;
  }
  std::vector<int32_t> idx(nbright);
  // The same index list serves both sides, pairing record k with record k.
  std::iota(idx.begin(), idx.end(), 0);
  if (iter_trans(nbright, a, b, idx.data(), idx.data(), true, maxIter, haltSigma, trans, required,
                 fitOptions) != 0) {
    match_message("atRecalcTrans: iter_trans unable to create a valid TRANS");
    return 1;
  }
  return 0;
}

// The outputs run in step, with pairedA[k] belonging to pairedB[k], in the order of listA.
// Partners are not reserved, so one star of B can serve several stars of A.
void pair_within_radius(const MatchStarList &listA, const MatchStarList &listB, double r,
                        MatchStarList &pairedA, MatchStarList &pairedB) {
  pairedA.clear();
  pairedB.clear();
  // B sorted by x so that each A star only looks at the B stars of its column band.
  std::vector<int32_t> order(listB.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int32_t p, int32_t q) {
    if (LessNanLast(listB[p].x, listB[q].x))
      return true;
    if (LessNanLast(listB[q].x, listB[p].x))
      return false;
    return p < q;
  });
  // The small addition lets a star exactly on the circle pass the strict comparison: with r = 5,
  // offsets 3 and 4 give 25 < 25.00001.
  const double limit = r * r + 0.00001;
  for (const MatchStar &s : listA) {
    auto first = std::lower_bound(order.begin(), order.end(), s.x - r,
                                  [&](int32_t p, double v) { return listB[p].x < v; });
    int best = -1;
    double bestD2 = 0;
    for (auto it = first; it != order.end() && listB[*it].x <= s.x + r; ++it) {
      const MatchStar &q = listB[*it];
      if (!(std::fabs(q.y - s.y) <= r) || !(std::fabs(q.x - s.x) <= r))
        continue;
      const double dx = q.x - s.x, dy = q.y - s.y, d2 = dx * dx + dy * dy;
      if (!(d2 < limit))
        continue;
      // At equal distance the lower position in listB wins, whatever the order by x.
      if (best < 0 || d2 < bestD2 || (d2 == bestD2 && *it < best)) {
        best = *it;
        bestD2 = d2;
      }
    }
    if (best >= 0) {
      pairedA.push_back(s);
      pairedB.push_back(listB[best]);
    }
  }
}

// Two passes: the first takes the mean squares over all pairs, the second sums only pairs within
// three times the RMS on both axes.
int atCalcRMS(int numA, const MatchStarList &listA, int numB, const MatchStarList &listB,
              double &rmsX, double &rmsY) {
  const int n =
      std::min({numA, numB, static_cast<int>(listA.size()), static_cast<int>(listB.size())});
  rmsX = rmsY = 0;
  if (n <= 0)
    return 0;
  double mx = 0, my = 0;
  for (int k = 0; k < n; ++k) {
    const double dx = listB[k].x - listA[k].x, dy = listB[k].y - listA[k].y;
    mx += dx * dx;
    my += dy * dy;
  }
  mx /= n;
  my /= n;
  double sx = 0, sy = 0;
  int m = 0;
  for (int k = 0; k < n; ++k) {
    const double dx = listB[k].x - listA[k].x, dy = listB[k].y - listA[k].y;
    // 9 * mx is the square of three times the RMS. One square cannot exceed the sum n * mx, so
    // with fewer than 9 pairs nothing is rejected unless an axis has no differences at all.
    if (dx * dx < 9 * mx && dy * dy < 9 * my) {
      sx += dx * dx;
      sy += dy * dy;
      ++m;
    }
  }
  // Identical coordinates on an axis leave no pair counted: the RMS is then 0, not 0/0.
  rmsX = sx > 0 ? std::sqrt(sx / m) : 0.0;
  rmsY = sy > 0 ? std::sqrt(sy / m) : 0.0;
  return 0;
}
