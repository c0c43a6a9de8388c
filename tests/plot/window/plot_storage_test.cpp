// A whole plot written and read back by the plot window: the page settings and every diagram
// with axes, curves, extra data, labels, contours and template; a damaged diagram keeps the ones
// before it.

#include "plot/window/plot_window.h"

#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_mem_file.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"
#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kStamp = 0x51474D01;

std::vector<unsigned char> Written(PlotWindow &w) {
  XtdMemFile f;
  EXPECT_EQ(f.CreateImage(kStamp, "Plot"), nullptr);
  EXPECT_EQ(w.WritePlot(f), nullptr);
  EXPECT_EQ(f.Close(true), nullptr);
  return {f.Image(), f.Image() + f.Size()};
}

// A plot of a 2-D diagram (two axis groups, extra data, labels, template) and a 3-D one.
void Fill(PlotWindow &w) {
  w.AddDiagram(plotfile::MakeDiagram2D().release(), 1, "Quadrate", -1);
  w.AddDiagram(plotfile::MakeDiagram3D().release(), 1, "Fläche", -1);
  w.SetTitle("Nacht vom 3. März");
  w.SetPageSize(250, 180);
  w.SetNumberChars(true, true);
  w.SetPaperColor(0x00F0E0D0);
  w.SetPaletteEntry(4, 0x00123456);
  w.SetFileNamePosition(2);
}

TEST(PlotStorage, AWholePlotReadsBackAsItWasWritten) {
  PlotWindow original(nullptr, "");
  Fill(original);
  const std::vector<unsigned char> bytes = Written(original);

  XtdMemFile in;
  ASSERT_EQ(in.OpenImage(bytes.data(), bytes.size()), nullptr);
  in.SetCurrentEntry(static_cast<uint32_t>(in.FindEntry(0, XDF_PLOT)));
  PlotWindow back(nullptr, "vorher");
  back.AddDiagram(new Diagram(2), 1, "alt", -1);
  back.SetModified(true);
  ASSERT_EQ(back.LoadFromXdf(in, 0), nullptr);

  // The diagrams replace the window's; the plot is unchanged after the load.
  ASSERT_EQ(back.Diagrams().Count(), 2);
  EXPECT_STREQ(back.Diagrams().EntryAt(0)->title, "Quadrate");
  EXPECT_STREQ(back.Diagrams().EntryAt(1)->title, "Fläche");
  EXPECT_EQ(back.CurrentIndex(), 0);
  EXPECT_FALSE(back.IsModified());
  EXPECT_STREQ(back.Title(), "Nacht vom 3. März");
  EXPECT_EQ(back.PageWidth(), 250);
  EXPECT_EQ(back.DecimalChar(), ',');
  EXPECT_EQ(back.Palette().colors[4], 0x00123456u);
  EXPECT_EQ(back.PaperColor(), 0x00F0E0D0);
  EXPECT_EQ(back.FileNamePosition(), 2);
  // Written again, every record comes out byte for byte.
  EXPECT_EQ(Written(back), bytes);
}

TEST(PlotStorage, ADamagedDiagramEndsTheLoadKeepingTheOnesBefore) {
  PlotWindow original(nullptr, "");
  Fill(original);
  std::vector<unsigned char> bytes = Written(original);
  {
    XtdMemFile probe;
    ASSERT_EQ(probe.OpenImage(bytes.data(), bytes.size()), nullptr);
    const int32_t second = probe.FindEntry(1, XDF_DIAGRAM);
    ASSERT_GT(second, 0);
    PutU16(bytes.data() + probe.Entry(static_cast<uint32_t>(second)).offset, 0x1234);
  }
  XtdMemFile in;
  ASSERT_EQ(in.OpenImage(bytes.data(), bytes.size()), nullptr);
  in.SetCurrentEntry(static_cast<uint32_t>(in.FindEntry(0, XDF_PLOT)));
  PlotWindow back(nullptr, "");
  EXPECT_NE(back.LoadFromXdf(in, 0), nullptr);
  ASSERT_EQ(back.Diagrams().Count(), 1);
  EXPECT_STREQ(back.Diagrams().EntryAt(0)->title, "Quadrate");
  EXPECT_EQ(back.Diagrams().GetAt(0)->curveCount, 2);
}

} // namespace
