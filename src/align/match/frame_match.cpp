/*
 * Matches the stars of a frame to those of the master and words the outcome for the log.
 * MatchFrame and MatchFoundStars first have PrepareMaster set the master's sub-field, then make
 * sure the frame has stars, and end in StarList::MatchToMaster, which leaves its transform in
 * settings.result. AppendMatchResult reads that transform, so it has to run before the next match
 * on the same settings. Errors travel as message texts, with null for success.
 */
#include "align/match/frame_match.h"

#include "align/match/match_driver.h"
#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"
#include "base/text/new_str.h"

#include <algorithm>

namespace {

// Options and scaling are restored however the matcher leaves them.
struct OptionGuard {
  AlignSettings &s;
  uint32_t options;
  explicit OptionGuard(AlignSettings &settings) : s(settings), options(settings.options) {}
  ~OptionGuard() { s.options = options; }
};

int32_t MasterStarsConsidered(const StarList &master) {
  return master.HasSubField() ? master.subCount : master.Count();
}

} // namespace

const char *StarList::MatchToMaster(StarList &master, AlignSettings &settings) {
  // The guard puts the scaling back on every return, so changes made to it during matching do not
  // carry over to the next frame.
  const int16_t scaling = settings.scaling;
  struct ScalingGuard {
    AlignSettings &s;
    int16_t v;
    ~ScalingGuard() { s.scaling = v; }
  } scalingGuard{settings, scaling};

  const uint32_t twoStage = AlignSettings::OptThirdOrder | AlignSettings::OptLinearThenDistortion;
  // Two stages run when both options are set: a match without the third order, then one with it
  // that starts from the first result.
  const bool staged = (settings.options & twoStage) == twoStage;
  const char *message;
  {
    OptionGuard guard(settings);
    if (staged)
      settings.options &= ~AlignSettings::OptThirdOrder;
    else if (!(settings.options & AlignSettings::OptThirdOrder))
      ApplyDistortion(settings.result.transform);
    // A transform left in the settings by an earlier match is applied just before this call when
    // the third order is off, so it must not be cleared beforehand.
    message = reset_A_coords(master, *this, settings, nullptr);
  }
  if (message)
    return message;
  if (staged) {
    // Copied by value, because the second match writes its own result into
    // settings.result.transform.
    const PolyTransform stage1 = settings.result.transform;
    PolyTransform prior = stage1;
    prior.InvertLinear();
    const char *second;
    {
      OptionGuard guard(settings);
      settings.options &= ~AlignSettings::OptLinearThenDistortion;
      settings.options |= AlignSettings::OptThirdOrder;
      second = reset_A_coords(master, *this, settings, &prior);
    }
    // A failed second stage is not an error: the first result is put back and the match still
    // succeeds.
    if (second) {
      settings.result.SetTransform(stage1);
    } else {
      const PolyTransform &t2 = settings.result.transform;
      PolyTransform c = t2;
      const double *a = stage1.cx, *b = stage1.cy, *cc = t2.cx, *d = t2.cy;
      // Chains the linear parts, the first stage's output being the second's input. With a[0] =
      // 10, cc[0] = 1, cc[1] = 2 and cc[2] = 0 the new constant is 21. Higher coefficients stay as
      // copied from the second stage.
      c.cx[0] = cc[0] + cc[1] * a[0] + cc[2] * b[0];
      c.cx[1] = cc[1] * a[1] + cc[2] * b[1];
      c.cx[2] = cc[1] * a[2] + cc[2] * b[2];
      c.cy[0] = d[0] + d[1] * a[0] + d[2] * b[0];
      c.cy[1] = d[1] * a[1] + d[2] * b[1];
      c.cy[2] = d[1] * a[2] + d[2] * b[2];
      c.order = PolyTransform::KindDistortion;
      settings.result.SetTransform(c);
    }
  }
  // Set last, since SetTransform replaces the transform; AppendMatchResult needs this count for
  // its rating.
  settings.result.transform.N = MasterStarsConsidered(master);
  return nullptr;
}

bool AppendMatchResult(NewStr &log, AlignSettings &settings, const char *message) {
  // Failed matches count too.
  ++settings.matchCount;
  if (message) {
    log.AppendFormat("%s", message);
    return false;
  }
  const PolyTransform &t = settings.result.transform;
  const int32_t ok = t.N_ok, n = t.N;
  if (ok <= 0) {
    log.AppendFormat("%s", "Keine Stern-Übereinstimmungen gefunden!");
    return false;
  }
  if (ok < settings.minStars) {
    log.AppendFormat("Nur %d Stern-Übereinstimmungen ", ok);
    log.AppendFormat("(von %d) gefunden!", settings.minStars);
    return false;
  }
  static const char *const kRatings[6] = {"     ", "*    ", "**   ", "***  ", "**** ", "*****"};
  // Taking the larger count keeps the ratio at 1 or below and the divisor above zero.
  const int32_t b = std::max(n, ok);
  // Rounds to the nearest of five stars: 30 of 50 gives (150 + 25) / 50 = 3, while 4 of 50 gives
  // none.
  const int32_t k = std::clamp((5 * ok + b / 2) / b, 0, 5);
  log.AppendFormat("%s", kRatings[k]);
  log.AppendFormat(" (%d", ok);
  log.AppendFormat(" / %d matches, ", b);
  log.AppendFormat("sigma=%.3g) ", t.sig);
  return true;
}

void AppendSelectionMark(NewStr &log, bool evaluated) {
  log.AppendFormat("%s", evaluated ? "[+] " : "[  ] ");
}

namespace {

// The master list with its sub-field set as the settings ask; null with its message when it has
// no star there.
StarList *PrepareMaster(FrameMatchHost &host, AlignSettings &settings, StarList *masterList,
                        const char *&message) {
  // The list is changed in place, the host's own included, and the caller does not own the pointer
  // returned.
  StarList &master = masterList ? *masterList : host.MasterStars();
  message = nullptr;
  if (settings.HasMasterField()) {
    if (master.SetSubField(&settings.masterField) <= 0)
      message = "Im gewählten Ausschnitt des Masters wurden keine Sterne identifiziert!";
  } else {
    // Clears a sub-field left from an earlier match, which would otherwise still limit the stars
    // considered.
    master.SetSubField(nullptr);
    if (master.Count() <= 0)
      message = "Im Master wurden keine Sterne identifiziert!";
  }
  return message ? nullptr : &master;
}

} // namespace

const char *MatchFrame(FrameMatchHost &host, StarList &frameList, const Arry &image,
                       AlignSettings &settings, StarList *masterList) {
  const char *message;
  StarList *master = PrepareMaster(host, settings, masterList, message);
  if (!master)
    return message;
  // The detection settings must be in the list before Detect runs. The master was checked first,
  // so a frame is not searched in vain.
  frameList.header = settings.detect;
  const int32_t format = host.ImageFormat() | settings.result.format;
  if (frameList.Detect(image, format, nullptr, 0) <= 0)
    return "Keine Sterne identifiziert!";
  return frameList.MatchToMaster(*master, settings);
}

const char *MatchFoundStars(FrameMatchHost &host, StarList &frameList, AlignSettings &settings,
                            StarList *masterList) {
  const char *message;
  StarList *master = PrepareMaster(host, settings, masterList, message);
  if (!master)
    return message;
  // Relies on the stars already in the list; neither its header nor its stars are renewed here.
  if (frameList.Count() <= 0)
    return "Keine Sterne identifiziert!";
  return frameList.MatchToMaster(*master, settings);
}
