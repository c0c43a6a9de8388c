// The picture check a person makes: run with --gtest_also_run_disabled_tests under xvfb-run.
// Writes the management dialog on each page and collapsed to ORV_ZUWS_PNG_DIR (default: the
// current folder) as zuws_layout.png, zuws_edit.png, zuws_graphics.png, zuws_input.png,
// zuws_narrow.png and zuws_low.png.

#include "zuws_fixture.h"

#include "platform/dc.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace platform;

namespace {

TEST_F(ZuwsTest, DISABLED_WritesEachPageAndBothCollapsedForms) {
  BrelixData *set = Client()->DataSet(1);
  std::vector<double> x, y;
  for (int i = 0; i < 40; ++i) {
    x.push_back(i * 0.25);
    y.push_back(std::sin(i * 0.25) * 3 + 4);
  }
  set->X = Values(x);
  set->Y = Values(y);
  set->SetComment("Sinus über zehn Sekunden");
  set->SetFileName("/home/astro/messungen/sinus.xdf");
  Client()->DataSetChanged(1, false);
  struct Shot {
    const char *file;
    int page;
  };
  const Shot shots[] = {
      {"zuws_layout.png", kZuwsPageLayout},     {"zuws_edit.png", kZuwsPageEdit},
      {"zuws_graphics.png", kZuwsPageGraphics}, {"zuws_input.png", kZuwsPageInput},
      {"zuws_narrow.png", kZuwsPageNarrow},     {"zuws_low.png", kZuwsPageLow},
  };
  ZuwsDialog *d = Open(kZuwsPageLayout, 1);
  ASSERT_NE(d, nullptr);
  const char *dir = std::getenv("ORV_ZUWS_PNG_DIR");
  for (const Shot &s : shots) {
    if (d->Collapsed())
      d->SelectPage(kFirstMnemonicId + kZuwsPageNarrow);
    d->SelectPage(kFirstMnemonicId + s.page);
    uitest::Pump(20);
    const Rect r = d->GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(*d, dc));
    EXPECT_TRUE(dc.SavePng(std::string(dir ? dir : ".") + "/" + s.file)) << s.file;
  }
}

} // namespace
