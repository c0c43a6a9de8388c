/*
 * Checks how the stars of a frame are matched to those of a master and where the outcome goes.
 * MatchFrame() takes the master stars from a host object, fills the frame's star list and leaves
 * the transform in the settings. StoreMatchResult() then copies both into an image list entry, so
 * it has to run after the match. Further tests cover the result texts, the fallback of the
 * two-stage match and the default settings.
 */
#include "align/match/frame_match.h"
#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"
#include "align/stars/synthetic_field.h"
#include "base/text/new_str.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/align_job.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Minimal host with a star list and an image list of its own. List() and MasterStars() hand out
// its members, so it must outlive their use. ownImage decides whether StoreMasterStats() may
// write.
struct Host : FrameMatchHost {
  StarList master;
  ImageList list;
  bool ownImage = false;
  StarList &MasterStars() override { return master; }
  int32_t ImageFormat() const override { return 0; }
  bool HasOwnImage() const override { return ownImage; }
  ImageList *List() override { return &list; }
};

} // namespace

// A text passed in overrides the counts, even with 9 of 9 matched. When more stars match than N
// says, the total is raised, so 50 of 40 reads 50 / 50. Fewer than 6 matches do not identify the
// frame, yet matchCount still becomes 1.
TEST(FrameMatch, ResultTexts) {
  struct Case {
    int32_t ok, n;
    const char *message;
    bool identified;
    const char *text;
  } cases[] = {
      {12, 40, nullptr, true, "**    (12 / 40 matches, sigma=0.25) "},
      {5, 40, nullptr, false, "Nur 5 Stern-Übereinstimmungen (von 6) gefunden!"},
      {0, 40, nullptr, false, "Keine Stern-Übereinstimmungen gefunden!"},
      {50, 40, nullptr, true, "***** (50 / 50 matches, sigma=0.25) "},
      {9, 9, "Keine Übereinstimmungen gefunden.", false, "Keine Übereinstimmungen gefunden."},
  };
  for (const Case &c : cases) {
    AlignSettings s = AlignSettings::Defaults();
    s.result.transform.N_ok = c.ok;
    s.result.transform.N = c.n;
    s.result.transform.sig = 0.25;
    NewStr log("");
    EXPECT_EQ(AppendMatchResult(log, s, c.message), c.identified) << c.ok;
    EXPECT_STREQ(log.text, c.text);
    EXPECT_EQ(s.matchCount, 1);
  }
  NewStr mark("");
  AppendSelectionMark(mark, true);
  AppendSelectionMark(mark, false);
  EXPECT_STREQ(mark.text, "[+] [  ] ");
}

TEST(FrameMatch, FrameIsMatchedAndStored) {
  const int W = 800, H = 600;
  const auto stars = synth::RandomStars(150, W, H, 4, 20);
  const auto shifted = synth::MapStars(stars, W, H, W, H, [](double &x, double &y) {
    x += 12.5;
    y -= 7.25;
  });
  Host host;
  AlignSettings s = AlignSettings::Defaults();
  s.detect.threshold = 2;
  s.detect.minDistance = 1;
  // The master list gets the same detection settings as the frame, and it needs them before
  // Detect() runs.
  host.master.header = s.detect;
  ASSERT_GT(host.master.Detect(synth::Render(W, H, stars), 0, nullptr, 0), 50);

  StarList frame;
  ASSERT_EQ(MatchFrame(host, frame, synth::Render(W, H, shifted, {1000, true, 0, 2}), s, nullptr),
            nullptr);
  const PolyTransform &t = s.result.transform;
  // The transform leads from master to frame, so the stars moved by +12.5 appear as a positive
  // cx[0].
  EXPECT_NEAR(t.cx[0], 12.5, 0.02);
  EXPECT_NEAR(t.cy[0], -7.25, 0.02);
  EXPECT_EQ(t.N, host.master.Count());

  ImageListEntry &e = host.list.AppendEntry("frame.fits");
  EXPECT_TRUE(StoreMatchResult(frame, e, s, W, H));
  EXPECT_EQ(e.width, W);
  EXPECT_EQ(e.alignment.transform.N_Master, host.master.Count());
  // The entry keeps the shift in 256ths of a pixel: 12.5 * 256 = 3200, and the tolerance of 5 is
  // about 0.02 pixels.
  EXPECT_NEAR(e.alignment.dx, 12.5 * 256, 5);
  EXPECT_EQ(e.starCount, frame.Count());
  EXPECT_TRUE(e.flags & ImageListEntry::FlagIdentified);
  EXPECT_TRUE(e.IsMarked()); // a good match lies below the selection limit
  EXPECT_NE(e.mismatch, 0);

  // A master sub-field without stars: the frame is not searched.
  s.masterField.axis[0] = {5000, 10, 1};
  s.masterField.axis[1] = {5000, 10, 1};
  StarList other;
  EXPECT_STREQ(MatchFrame(host, other, Arry(), s, nullptr),
               "Im gewählten Ausschnitt des Masters wurden keine Sterne identifiziert!");
  EXPECT_EQ(other.Count(), 0);
  // A list given as the last argument is used as the master in place of the host's, which still
  // has stars.
  StarList none;
  s.masterField.axis[0].start = -1;
  EXPECT_STREQ(MatchFrame(host, other, Arry(), s, &none),
               "Im Master wurden keine Sterne identifiziert!");

  // The master's statistics go into the master entry only without an own image.
  host.list.SetMasterIndex(0);
  EXPECT_TRUE(StoreMasterStats(host));
  EXPECT_EQ(host.list.MasterEntry()->starCount, host.master.Count());
  host.ownImage = true;
  EXPECT_FALSE(StoreMasterStats(host));
}

TEST(FrameMatch, TwoStageFallsBackToLinearStage) {
  // Ten stars: enough for the linear stage, too few for the third-order stage (16 pairs).
  StarList master, frame;
  std::vector<StarRec> a, b;
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> u(-300, 300);
  for (int i = 0; i < 10; ++i) {
    StarRec s;
    s.x = u(rng);
    s.y = u(rng);
    // The peaks fall from 1.0 to 0.55. The negated sort key makes an ascending order start with
    // the brightest star.
    s.peak = 1.0 - 0.05 * i;
    s.sortKey = -s.peak;
    a.push_back(s);
    // a already holds its own copy, so s can be shifted and reused for b.
    s.x += 4;
    s.y -= 3;
    b.push_back(s);
  }
  master.SetStars(a, 10, 11);
  frame.SetStars(b, 10, 11);
  AlignSettings s = AlignSettings::Defaults();
  s.options |= AlignSettings::OptThirdOrder | AlignSettings::OptLinearThenDistortion;
  // The match must leave the caller's options as they were, even though it works in two stages.
  const uint32_t options = s.options;
  const char *m = frame.MatchToMaster(master, s);
  // The streamed message is evaluated only on failure, when m is not null; building a string from
  // null would be undefined.
  ASSERT_EQ(m, nullptr) << std::string(m);
  EXPECT_EQ(s.result.transform.order, 1);
  EXPECT_NEAR(s.result.transform.cx[0], 4, 1e-9);
  EXPECT_EQ(s.result.transform.N, 10);
  EXPECT_EQ(s.options, options);
}

TEST(AlignSettingsDefaults, Values) {
  const AlignSettings &d = AlignSettings::Defaults();
  EXPECT_EQ(d.options, 0x12AEu);
  EXPECT_EQ(d.detect.planes, 2); // green, as the option bits show
  EXPECT_EQ(d.detect.threshold, 7.0);
  EXPECT_EQ(d.detect.maxStars, 1000);
  EXPECT_EQ(d.detect.fitRadius, 4);
  EXPECT_EQ(d.detect.medianRadius, 1);
  EXPECT_EQ(d.detect.minDistance, 10.0);
  EXPECT_EQ(d.scaling, AlignSettings::ScaleSnap);
  EXPECT_EQ(d.minStars, 6);
  EXPECT_FALSE(d.HasMasterField());
  EXPECT_TRUE(d.result.IsIdentity());
  // The star list has defaults of its own, and their planes value differs from the 2 in the align
  // settings.
  EXPECT_EQ(StarList::Defaults.planes, 1);
}
