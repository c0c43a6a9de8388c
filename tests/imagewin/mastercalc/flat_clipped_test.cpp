// A master flat clipped over a region (its frames' values cut at white) divides nothing out
// there: the user is told as the master is computed and as it is loaded. Flats with a handful
// of saturated pixels, or none, pass in silence.

#include "imagewin/mastercalc/master_test_support.h"
#include "imagewin/view/image_window_fixture.h"

#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "stack/mastercalc/master_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace imagewintest;
using namespace platform;

namespace {

constexpr int kW = 64, kH = 48;

// A vignetted flat of `peak` at the centre, `corner` in the corners, cut at 65535.
uint16_t Vignetted(int x, int y, double peak, double corner) {
  const double dx = x - kW / 2.0, dy = y - kH / 2.0;
  const double r2 = (dx * dx + dy * dy) / (kW * kW / 4.0 + kH * kH / 4.0);
  return static_cast<uint16_t>(std::min(65535.0, peak - (peak - corner) * r2));
}

class FlatClippedTest : public ImageWindowTest {
protected:
  void SetUp() override {
    ImageWindowTest::SetUp();
    FlatOptionRecord() = FlatMasterOptions{};
  }
};

} // namespace

TEST_F(FlatClippedTest, FlatClippedOverARegionIsToldWhenMadeAndWhenLoaded) {
  struct Case {
    const char *name;
    std::function<uint16_t(int, int)> value;
    const char *told; // the start of the message, null for none
  };
  const Case cases[] = {
      // The centre of 70 000 cut at white: a sixth of the flat at 65535.
      {"centre clipped", [](int x, int y) { return Vignetted(x, y, 70000, 30000); },
       "Das Master-Flat ist in "},
      {"vignetted", [](int x, int y) { return Vignetted(x, y, 40000, 30000); }, nullptr},
      // Twilight flat: 2 % of its pixels saturated.
      {"a few saturated pixels",
       [](int x, int y) {
         return (x * 7 + y * 13) % 50 == 0 ? uint16_t(65535) : Vignetted(x, y, 40000, 30000);
       },
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mastertest::Scratch s;
    const auto flats = mastertest::WriteFrames(
        s, "flat", 3, kW, kH, [&](int, int x, int y) { return c.value(x, y); },
        [](int) { return -300.0; });
    BitmapView *v = OpenWith(RampImage(kW, kH));
    ASSERT_NE(v, nullptr);
    uitest::Prompts prompts;
    FileDialogResult chosen;
    chosen.folder = s.dir.string();
    chosen.names = flats;
    prompts.AnswerOpenFile(chosen);
    if (c.told)
      prompts.AnswerMessageBox(IDOK, c.told);
    {
      uitest::DialogAnswer answer([&](HDialog &d, int n) {
        if (n == 0)
          uitest::Click(d, kFlatOkId);
      });
      v->RunCommand(18402);
    }
    ASSERT_TRUE(v->Master(MasterFlat).HasImage());
    if (c.told)
      prompts.AnswerMessageBox(IDOK, c.told);
    ASSERT_TRUE(v->LoadMasterFile(MasterFlat, s.File(flats[0]).c_str(), true));
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    std::vector<std::string> captions;
    for (const auto &r : prompts.Records())
      if (r.text.starts_with("Das Master-Flat")) {
        captions.push_back(r.caption);
        EXPECT_NE(r.text.find("auf seinen größten Wert (65535) begrenzt und korrigiert dort "
                              "nicht!"),
                  std::string::npos)
            << r.text;
      }
    const std::vector<std::string> told = {"Master-Flat erzeugen:", "Master-Flat geladen:"};
    EXPECT_EQ(captions, c.told ? told : std::vector<std::string>{});
  }
}
