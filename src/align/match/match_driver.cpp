/*
 * Works in three stages inside reset_A_coords, with one MatchJob carrying the star lists, the
 * limits and the best transform from stage to stage. Triangle matching of both lists comes first.
 * If its result is rejected and there is neither a prior nor a sub-field of B, windows of B are
 * tried and SubFieldTrial keeps the better transform in job.trans. These stages only have to bring
 * listA near enough to listB for pairing by distance. The final coefficients come from a refit of
 * the paired stars at their positions in originalA, so the ids in listA must stay valid indexes
 * into originalA.
 */
#include "align/match/match_driver.h"

#include "align/match/match_engine.h"
#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"
#include "image/geometry/poly_transform.h"
#include "image/geometry/sub_field.h"

#include <algorithm>
#include <cmath>

namespace {

const char *const kNoMatches = "Keine Übereinstimmungen gefunden.";

struct MatchJob {
  PolyTransform trans;
  int maxIter = 3;
  int minStarsSetting = 0;
  int minForOrder = 3;
  int required = 3;
  int32_t fitOptions = 0;
  double triRadius = 0.003;
  double matchRadius = 5.0;
  double haltSigma = 0.01;
  double minScale = -1, maxScale = -1;
  MatchStarList listA, listB, originalA;

  // Scales the minimum setting with the order in integer arithmetic: a setting of 6 requires 6 * 3
  // / 3 = 6 pairs at order 1 and 6 * 8 / 3 = 16 at order 3. The result does not drop below what
  // the order itself needs.
  void SetOrder(int32_t order) {
    trans.order = order;
    minForOrder = MinPairsForOrder(order);
    required = std::max(minForOrder, minStarsSetting * minForOrder / 3);
  }
  // The caller chooses the transform to fill because a failed attempt can leave changed
  // coefficients in it.
  int FindTrans(int nobj, PolyTransform &t) const {
    return atFindTrans(static_cast<int>(listA.size()), listA, static_cast<int>(listB.size()), listB,
                       triRadius, nobj, minScale, maxScale, maxIter, haltSigma, t, required,
                       fitOptions);
  }
};

// The coordinate range of a list in star coordinates: its sub-field's bounds when one is set,
// else the stored range of its stars (taken from the stars when none is stored).
struct Range {
  double minX, minY, maxX, maxY;
};
Range RangeOf(const StarList &l) {
  if (l.HasSubField())
    return {l.axis[0].first - double(l.axis[0].half), l.axis[1].first - double(l.axis[1].half),
            l.axis[0].second - double(l.axis[0].half), l.axis[1].second - double(l.axis[1].half)};
  Range r{l.minX, l.minY, l.maxX, l.maxY};
  // Negated so that a NaN bound also leads to the scan. std::min and std::max keep their first
  // argument when the second is NaN, so such coordinates do not affect the range. If no star has
  // usable ones, the range stays inverted and the window search refuses it.
  if (!(r.minX <= r.maxX && r.minY <= r.maxY) && l.Count() > 0) {
    r = {1e22, 1e22, -1e22, -1e22};
    for (int32_t i = 0; i < l.Count(); ++i) {
      r.minX = std::min(r.minX, l[i].x), r.maxX = std::max(r.maxX, l[i].x);
      r.minY = std::min(r.minY, l[i].y), r.maxY = std::max(r.maxY, l[i].y);
    }
  }
  return r;
}

void SetWindow(StarList &b, int32_t x, int32_t w, int32_t y, int32_t h) {
  SubField f;
  f.axis[0].start = x;
  f.axis[0].count = static_cast<uint32_t>(w);
  f.axis[1].start = y;
  f.axis[1].count = static_cast<uint32_t>(h);
  b.SetSubField(&f);
}

// Matches listA against the current window in listB with a first-order transform of its own, and
// overwrites job.trans only if the new one wins. False means that the match failed or broke the
// scaling rule; true does not tell whether job.trans changed.
bool SubFieldTrial(MatchJob &job, int16_t scaling) {
  PolyTransform t;
  t.N = MatchModule().transCounter++;
  t.order = 1;
  const int nA = static_cast<int>(job.listA.size()), nB = static_cast<int>(job.listB.size());
  // The second attempt with 40 stars runs only when 20 failed and at least one list has more than
  // 20.
  if (job.FindTrans(20, t) != 0 && !((20 < nA || 20 < nB) && job.FindTrans(40, t) == 0))
    return false;
  if (t.N_match < 2)
    return false;
  // Squared lengths of the two coefficient rows. The 3 % tolerance below therefore applies to
  // squares, about 1.5 % in scale.
  const double sx = t.cx[1] * t.cx[1] + t.cx[2] * t.cx[2];
  const double sy = t.cy[1] * t.cy[1] + t.cy[2] * t.cy[2];
  if (scaling != AlignSettings::ScaleAnisotropic && !(std::fabs(sx / sy - 1) <= 0.03))
    return false;
  if (scaling == AlignSettings::ScaleExact && !(std::fabs(sx - 1) <= 0.03))
    return false;
  // With 3 or more pairs a trial beats a best that has fewer. Otherwise the gain in sig, limited
  // to 0.5..2, must exceed the ratio of pair counts: at 10 pairs against 10 the smaller sig wins,
  // while 10 against 20 would need more than 2 and loses. The first trial to get here wins, since
  // N_match starts at 0 and the clamp gives at least 0.5.
  bool replace;
  if (t.N_match >= 3 && job.trans.N_match < 3)
    replace = true;
  else
    replace = std::clamp(job.trans.sig / t.sig, 0.5, 2.0) > job.trans.N_match / t.N_match;
  if (replace)
    job.trans = t;
  return true;
}

} // namespace

MatchStarList MakeMatchList(const StarList &list) {
  MatchStarList out;
  out.reserve(static_cast<size_t>(list.HasSubField() ? std::max(list.subCount, 0) : list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) {
    const StarRec &s = list[i];
    if (!list.InSubField(s))
      continue;
    MatchStar m;
    // The position in the output, not in the star list. The refinement looks A's stars up by this
    // id.
    m.id = static_cast<int32_t>(out.size());
    m.x = s.x;
    m.y = s.y;
    m.mag = -s.peak;
    out.push_back(m);
  }
  return out;
}

const char *reset_A_coords(StarList &a, StarList &b, AlignSettings &settings,
                           const PolyTransform *prior) {
  // Failures return a pointer into the shared message buffer, so text from an earlier match has to
  // go first. The returned text lasts until the next message or clear.
  MatchClearMessage();
  MatchJob job;
  job.trans.N = MatchModule().transCounter++;
  const int32_t order = (settings.options & AlignSettings::OptThirdOrder) ? 3 : 1;
  job.minStarsSetting = settings.minStars;
  job.SetOrder(order);
  job.matchRadius = settings.maxDeviation != 0 ? settings.maxDeviation : 5.0;
  switch (settings.scaling) {
  case AlignSettings::ScaleExact:
    job.fitOptions = 3;
    // Limits the ratio of A's to B's longest triangle side during voting. In the other cases both
    // limits stay at -1, which turns that test off.
    if (order == 1)
      job.minScale = 0.95, job.maxScale = 1.05;
    break;
  case AlignSettings::ScaleIsotropic:
    job.fitOptions = 2;
    break;
  case AlignSettings::ScaleSnap:
    job.fitOptions = 3;
    break;
  default:
    job.fitOptions = 0;
    break;
  }
  if ((settings.options & AlignSettings::OptThirdOrder) &&
      (settings.options & AlignSettings::OptLinearThenDistortion))
    job.fitOptions += 8;

  job.listA = MakeMatchList(a);
  // B's stars are moved by the prior before matching, so the transform found here leads from A to
  // these moved positions. Stars outside A's range, widened by m, are dropped.
  if (prior && !b.HasSubField()) {
    const Range ra = RangeOf(a);
    const double m = std::sqrt(job.matchRadius);
    int32_t id = 0;
    for (int32_t i = 0; i < b.Count(); ++i) {
      double x = b[i].x, y = b[i].y;
      prior->Apply(x, y, prior->order);
      if (x >= ra.minX - m && x <= ra.maxX + m && y >= ra.minY - m && y <= ra.maxY + m) {
        MatchStar s;
        s.id = id++;
        s.x = x;
        s.y = y;
        s.mag = -b[i].peak;
        job.listB.push_back(s);
      }
    }
    // Ids no longer equal positions after this, which is harmless because only A's ids serve as
    // indexes. The order still matters: it decides between stars of equal brightness or equal
    // distance.
    std::reverse(job.listB.begin(), job.listB.end());
  } else {
    job.listB = MakeMatchList(b);
  }
  job.originalA = job.listA;

  const int nA = static_cast<int>(job.listA.size());
  bool accepted = false;
  if (nA > 0 && !job.listB.empty()) {
    const int nB = static_cast<int>(job.listB.size());
    bool found = false;
    // Tries 20, 40 and 60 stars and stops at the first success, or once nobj covers both lists and
    // a larger number could add none.
    for (int nobj = 20; nobj <= 60 && !found; nobj += 20) {
      found = job.FindTrans(nobj, job.trans) == 0;
      if (nobj >= nA && nobj >= nB)
        break;
    }
    // Three pairs fix an unconstrained first-order transform exactly, so a residual near zero
    // proves nothing there. With the bare minimum of pairs, sig must therefore lie between 1e-12
    // and 1. A sub-field of B waives these tests.
    if (found) {
      if (b.HasSubField())
        accepted = true;
      else if (job.trans.N_match > job.minForOrder)
        accepted = true;
      else if (job.trans.N_match == job.minForOrder)
        accepted = job.trans.sig >= 1e-12 && job.trans.sig <= 1.0;
    }
  }
  if (accepted) {
    transform_star_list(job.listA, job.trans);
  } else if (prior) {
    // The lists stay as they are: B already lies near A's frame.
  } else if (b.HasSubField()) {
    match_message("%s", kNoMatches);
    return MatchLastMessage();
  } else {
    // B larger than A: search windows of B of about A's size.
    const Range ra = RangeOf(a), rb = RangeOf(b);
    const double wAf = ra.maxX - ra.minX, hAf = ra.maxY - ra.minY;
    const double wBf = rb.maxX - rb.minX, hBf = rb.maxY - rb.minY;
    // A degenerate reference (all stars on one row or column) has no window size.
    if (!(wAf > 0 && hAf > 0 && wBf > 0 && hBf > 0 && wAf < 1e9 && hAf < 1e9 && wBf < 1e9 &&
          hBf < 1e9)) {
      match_message("%s", kNoMatches);
      return MatchLastMessage();
    }
    // B must reach 1.5 times A's size on at least one axis: a ratio of 1.4 gives floor(0.9) = 0,
    // 1.5 gives 1.
    const int32_t nx = static_cast<int32_t>(std::floor(wBf / wAf - 0.5));
    const int32_t ny = static_cast<int32_t>(std::floor(hBf / hAf - 0.5));
    if (nx <= 0 && ny <= 0) {
      match_message("%s", kNoMatches);
      return MatchLastMessage();
    }
    const int32_t wA = static_cast<int32_t>(wAf), hA = static_cast<int32_t>(hAf);
    const int32_t wB = static_cast<int32_t>(wBf), hB = static_cast<int32_t>(hBf);
    // Windows are compared with first-order fits whatever order was requested; SetOrder restores
    // that order after the search.
    job.trans.order = 1;
    job.minForOrder = 3;
    job.required = std::max(3, job.minStarsSetting);
    // Clears what the rejected match left, or it would compete with the trials as the best so far.
    job.trans.N_match = 0;
    job.trans.sig = 1.0;
    bool skipGrid = false;
    // Tries A's own sub-field first, moved by the previous offset. Truncation is towards zero: a
    // dx of -700 moves the start by -2. Three pairs there make the grid unnecessary.
    if (settings.matchCount > 0 && a.HasSubField()) {
      SubField moved;
      a.GetSubField(moved);
      moved.axis[0].start += static_cast<int32_t>(std::trunc(settings.result.dx / 256.0));
      moved.axis[1].start += static_cast<int32_t>(std::trunc(settings.result.dy / 256.0));
      b.SetSubField(&moved);
      job.listB = MakeMatchList(b);
      SubFieldTrial(job, settings.scaling);
      skipGrid = job.trans.N_match >= 3;
    }
    if (!skipGrid) {
      // Neighbouring windows overlap, so a field cut by one edge can lie whole in the next window.
      // With wA = 1000 and wB = 2600 the columns are 0..1250, 1000..2500 and 2000..2600. An axis
      // without room for a second window is covered in one piece.
      int32_t x = 0, width = nx > 0 ? wA + wA / 4 : wB;
      for (;;) {
        int32_t y = 0, height = ny > 0 ? hA + hA / 4 : hB;
        for (;;) {
          SetWindow(b, x, width, y, height);
          job.listB = MakeMatchList(b);
          SubFieldTrial(job, settings.scaling);
          if (y + height >= hB)
            break;
          y += hA;
          height = std::min(hA + hA / 2, hB - y);
        }
        if (x + width >= wB)
          break;
        x += wA;
        width = std::min(wA + wA / 2, wB - x);
      }
    }
    // Stored trials have at least 2 pairs, so this means that none was accepted.
    if (job.trans.N_match < 1) {
      b.SetSubField(nullptr);
      match_message("%s", kNoMatches);
      return MatchLastMessage();
    }
    // The refinement pairs against all of B, so the last window must be lifted before the list is
    // rebuilt.
    b.SetSubField(nullptr);
    job.listB = MakeMatchList(b);
    // Must precede SetOrder: the trial wrote only the first-order coefficients, and the transform
    // is applied with the order it holds.
    transform_star_list(job.listA, job.trans);
    job.SetOrder(order);
  }

  // Refinement: pair all stars where the transform puts them and refit from A's own positions.
  bool retried = false;
  for (;;) {
    MatchStarList pairedA, pairedB;
    pair_within_radius(job.listA, job.listB, job.matchRadius, pairedA, pairedB);
    const int pairs = static_cast<int>(pairedA.size());
    // These figures describe the pairs before the refit. They survive it, because the fit writes
    // only coefficients, order, N_match and sig.
    job.trans.N_ok = pairs;
    double rmsX, rmsY;
    atCalcRMS(pairs, pairedA, pairs, pairedB, rmsX, rmsY);
    job.trans.N_Master = rmsX;
    job.trans.sy = rmsY;
    if (pairs == 0)
      match_message("reset_A_coords: handed empty list, will do nothing");
    // Fitting the moved positions would give just the correction to the previous transform, not
    // the whole way from A to B.
    for (MatchStar &s : pairedA) {
      const MatchStar &o = job.originalA[s.id];
      s.x = o.x;
      s.y = o.y;
    }
    if (atRecalcTrans(pairs, pairedA, pairs, pairedB, job.maxIter, job.haltSigma, job.trans,
                      job.required, job.fitOptions) == 0) {
      // The only place that writes the result; a failed match leaves the previous alignment
      // untouched.
      settings.result.SetTransform(job.trans);
      return nullptr;
    }
    // A second pass needs an earlier match in the settings and happens once, so the loop ends
    // after two passes at the latest.
    if (settings.matchCount <= 0 || retried)
      return MatchLastMessage();
    retried = true;
    const double angle = settings.result.angle, scale = settings.result.scale;
    const double c = std::cos(angle) / scale, s = std::sin(angle) / scale;
    for (int t = 0; t < 8; ++t)
      job.trans.cx[t] = job.trans.cy[t] = 0;
    job.trans.cx[1] = job.trans.cy[2] = c;
    job.trans.cx[2] = -s;
    job.trans.cy[1] = s;
    job.trans.N_match = 2;
    job.trans.order = 1;
    job.listA = job.originalA;
  }
}
