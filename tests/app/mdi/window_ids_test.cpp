/*
 * Pins down how window id numbers map to window kinds, how new ids are drawn from a counter, and
 * how kinds are registered and found again. The id tests work on plain numbers and need no window.
 * The registry test changes state that outlives its local entry, so its steps build on each other
 * and it ends by unregistering.
 */
#include "app/mdi/window_ids.h"
#include "app/mdi/window_kinds.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowIds, KindBaseMaskAndGroupByRange) {
  struct Case {
    int32_t id;
    WindowKind kind;
    int32_t base;
    int group;
  };
  // Mostly the first and last id of each range, so a limit shifted by one fails: 5098 is still a
  // data view, 5099 already a command window.
  const Case cases[] = {
      {99, WindowKind::Other, 0, -1},
      {100, WindowKind::DataView, 100, 0},
      {5098, WindowKind::DataView, 100, 0},
      {5099, WindowKind::CommandWindow, 5099, 1},
      {5100, WindowKind::CommandWindow, 5099, 1},
      {5101, WindowKind::ProjectDescription, 5101, -1},
      {5102, WindowKind::DataGrid, 5102, 0},
      {5201, WindowKind::DataGrid, 5102, 0},
      {5202, WindowKind::Editor, 5202, 2},
      {5301, WindowKind::Editor, 5202, 2},
      {5302, WindowKind::Optics, 5302, 3},
      {10301, WindowKind::Optics, 5302, 3},
      {10302, WindowKind::Fit, 10302, 4},
      {15301, WindowKind::Fit, 10302, 4},
      {15302, WindowKind::Plot, 15302, 5},
      {20301, WindowKind::Plot, 15302, 5},
      {20302, WindowKind::Image, 20302, 6},
      {25301, WindowKind::Image, 20302, 6},
      {25302, WindowKind::Other, 0, -1},
      {-5, WindowKind::Other, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(WindowKindOfId(c.id), c.kind);
    EXPECT_EQ(WindowIdBase(c.id), c.base);
    // One bit per kind, at the enum's numeric value, so these values must stay below 32.
    EXPECT_EQ(WindowKindMask(c.id), 1u << static_cast<int>(c.kind));
    EXPECT_EQ(MruGroupOfId(c.id), c.group);
  }
}

TEST(WindowIds, CountersWrapToTheBottomOfTheirRange) {
  struct Case {
    int32_t counter;
    int32_t id;
  };
  // A full range wraps to one above its base: 5098 gives 101, not 100.
  const Case cases[] = {{100, 101},     {5097, 5098},   {5098, 101},    {5100, 5100},
                        {5101, 5102},   {5201, 5103},   {5301, 5203},   {10301, 5303},
                        {15301, 10303}, {20301, 15303}, {25301, 20303}, {30301, 25303}};
  for (const Case &c : cases) {
    // NewWindowId writes the drawn id back, so it needs a variable it can change.
    int32_t counter = c.counter;
    EXPECT_EQ(NewWindowId(counter), c.id) << c.counter;
    EXPECT_EQ(counter, c.id);
  }
  // The command window's pair and the project description's single id.
  int32_t cmd = 5099;
  EXPECT_EQ(NewWindowId(cmd), 5100);
  // At 5100 the command window's counter stays put instead of wrapping.
  EXPECT_EQ(NewWindowId(cmd), 5100);
  WindowIdCounters counters;
  EXPECT_EQ(NewWindowId(*counters.For(WindowKind::Image)), 20303);
  // Kinds without a counter give null, so check before dereferencing.
  EXPECT_EQ(counters.For(WindowKind::CommandWindow), nullptr);
  EXPECT_EQ(counters.For(WindowKind::Other), nullptr);
}

TEST(WindowKinds, RegistrationByKindAndExtension) {
  WindowKindEntry entry;
  entry.kind = WindowKind::Editor;
  entry.extensions = {"txt", "qcm"};
  RegisterWindowKind(entry);
  // Neither the leading dot nor the case matters.
  EXPECT_EQ(FindWindowKindForExtension(".QCM"), FindWindowKind(WindowKind::Editor));
  EXPECT_EQ(FindWindowKindForExtension("txt")->kind, WindowKind::Editor);
  // 5250 lies in the editor range, 5202 to 5301.
  EXPECT_EQ(FindWindowKindOfId(5250), FindWindowKind(WindowKind::Editor));
  EXPECT_EQ(FindWindowKindForExtension("qpr"), nullptr);
  EXPECT_EQ(FindWindowKindForExtension(""), nullptr);
  entry.extensions = {"log"}; // replaces the earlier entry
  RegisterWindowKind(entry);
  EXPECT_EQ(FindWindowKindForExtension("txt"), nullptr);
  UnregisterWindowKind(WindowKind::Editor);
  EXPECT_EQ(FindWindowKind(WindowKind::Editor), nullptr);
  EXPECT_EQ(FindWindowKindForExtension("log"), nullptr);
}

} // namespace
