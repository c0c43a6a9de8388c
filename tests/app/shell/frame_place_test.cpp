// The main window's place in section "Frame": kept as it was given while the window is
// maximised, written as one record, and brought back where its title bar can be reached.

#include "shell_fixture.h"

#include "platform/mdi_frame.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <thread>

using namespace platform;

namespace {

constexpr const char *kFrameIni = "[Frame]\r\nX=30\r\nY=40\r\nW=500\r\nH=400\r\nZ=1\r\n";

struct Place {
  std::optional<std::uint32_t> x, y, w, h, z;
  friend bool operator==(const Place &, const Place &) = default;
};

std::ostream &operator<<(std::ostream &out, const Place &p) {
  auto one = [&](const std::optional<std::uint32_t> &v) {
    out << (v ? std::to_string(static_cast<std::int32_t>(*v)) : std::string("-")) << ' ';
  };
  one(p.x), one(p.y), one(p.w), one(p.h), one(p.z);
  return out;
}

Place Saved() {
  auto v = [](const char *name) {
    return SettingsStore().ReadDword(std::string(kSettingsRoot) + "\\Frame", name);
  };
  return {v("X"), v("Y"), v("W"), v("H"), v("Z")};
}

} // namespace

TEST(FramePlace, ReachableInMovesOnlyWhatHidesTheTitleBar) {
  const Rect area{0, 0, 1280, 1000};
  struct Case {
    Rect given, wanted;
  } cases[] = {
      {{10, 20, 810, 620}, {10, 20, 810, 620}},         // inside: as it is
      {{40, -57, 680, 423}, {40, 0, 680, 480}},         // above the top
      {{0, 990, 640, 1470}, {0, 900, 640, 1380}},       // below: a grip's height stays on
      {{1500, 10, 2140, 490}, {1180, 10, 1820, 490}},   // right of the area
      {{-900, 10, -260, 490}, {-540, 10, 100, 490}},    // left of it
      {{2000, 10, 2050, 60}, {1230, 10, 1280, 60}},     // narrower than a grip: all of it
      {{-10, -10, 2000, 2000}, {-10, 0, 2000, 2010}},   // larger: only the top edge moves
      {{600, 300, 1400, 1100}, {600, 300, 1400, 1100}}, // partly out, title bar reachable
  };
  for (const Case &c : cases) {
    const Rect r = ReachableIn(c.given, area, 100);
    EXPECT_EQ(r, c.wanted) << c.given.left << ',' << c.given.top << " -> " << r.left << ',' << r.top
                           << ' ' << r.Width() << 'x' << r.Height();
  }
}

TEST_F(ShellTest, MaximisedFrameSavesItsNormalPlaceAsGivenRunAfterRun) {
  WriteIni(kFrameIni);
  const Place given{30, 40, 500, 400, 1};
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    Start();
    Frame()->Show(SW_SHOWMAXIMIZED);
    ASSERT_TRUE(uitest::PumpUntil([&] { return Frame()->IsMaximized(); }));
    EXPECT_EQ(Frame()->GetRestoredRect(), (Rect{30, 40, 530, 440}));
    Frame()->SendMessage(WM_SAVE_SETTINGS, 0, 0);
    EXPECT_EQ(Saved(), given);
    app_.reset();
  }
}

TEST_F(ShellTest, FrameComesBackWhereItsTitleBarCanBeReached) {
  WriteIni("[Frame]\r\nX=40\r\nY=-57\r\nW=500\r\nH=400\r\nZ=0\r\n");
  Start();
  EXPECT_EQ(Frame()->GetRestoredRect(), (Rect{40, 0, 540, 400}));
}

TEST_F(ShellTest, FramePlaceIsOneRecordOfThisWindow) {
  WriteIni(kFrameIni);
  Start();
  Frame()->Show(SW_SHOWMAXIMIZED);
  ASSERT_TRUE(uitest::PumpUntil([&] { return Frame()->IsMaximized(); }));
  // Another program (a thread keeps what it saw of the file apart) saves its own place after
  // this one read the section; this window's place is still the one it read.
  std::thread([] {
    SettingsStore store;
    const std::string key = std::string(kSettingsRoot) + "\\Frame";
    store.WriteDword(key, "Y", 300);
    store.WriteDword(key, "W", 900);
    store.WriteDword(key, "Z", 0);
  }).join();
  Frame()->SendMessage(WM_SAVE_SETTINGS, 0, 0);
  EXPECT_EQ(Saved(), (Place{30, 40, 500, 400, 1}));
}
