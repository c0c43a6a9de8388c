/*
 * Copies single objects out of a saved plot file to the clipboard and reads them back. The entry
 * number passed to the copy selects the object, and its kind decides the clipboard format.
 * Diagrams, curves and whole plots are read through XtdClipbdFile, whereas an axis is fetched as a
 * plain block. Each copy replaces the format found before it, so every result is read before the
 * next copy.
 */
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"
#include "exchange/clipboard_objects.h"
#include "platform/clipboard.h"

#include "base/datafile/support/temp_dir.h"
#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using platform::Clipboard;

TEST(DiagramClipboard, FileObjectsOfThePlotGoToTheClipboard) {
  Clipboard::Get().UseInProcessStore(true);
  TempDir dir;
  const std::string name = dir.File("plot.qgm");
  const std::vector<unsigned char> image = plotfile::MakePlot();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // copy opens it.
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char *>(image.data()), std::streamsize(image.size()));

  // Entry 1: the first diagram with its axes, curves and template.
  ASSERT_EQ(CopyFileObjectToClipboard(nullptr, name.c_str(), 1), nullptr);
  EXPECT_EQ(FindClipFormat(), CLIP_DIAGRAM);
  {
    XtdClipbdFile clip(nullptr, CLIP_DIAGRAM);
    ASSERT_TRUE(clip.Holds());
    Diagram d;
    ASSERT_EQ(clip.ReadDiagram(0, d, 255, nullptr, false), nullptr);
    EXPECT_EQ(d.curveCount, 2);
    EXPECT_EQ(d.CountAxes(true), 4);
    EXPECT_NE(d.curveTemplate, nullptr);
    EXPECT_EQ(clip.GetEntryAux(0, XDF_DIAGRAM), DiagKindClipboard);
  }
  // Entry 3: an axis record as the payload itself.
  ASSERT_EQ(CopyFileObjectToClipboard(nullptr, name.c_str(), 3), nullptr);
  EXPECT_EQ(FindClipFormat(), CLIP_AXIS);
  // The buffer must hold one full axis record, which ReadRecord then decodes without a clipboard
  // file around it.
  unsigned char record[Axis::kRecordSize] = {};
  ASSERT_EQ(GetClipboardBlock(nullptr, record, sizeof record, nullptr, CLIP_AXIS), nullptr);
  Axis axis;
  axis.ReadRecord(record);
  EXPECT_EQ(axis.version, 3);
  // Entry 6: a curve with its data and records.
  ASSERT_EQ(CopyFileObjectToClipboard(nullptr, name.c_str(), 6), nullptr);
  EXPECT_EQ(FindClipFormat(), CLIP_CURVE);
  {
    XtdClipbdFile clip(nullptr, CLIP_CURVE);
    Curve c(2);
    ASSERT_EQ(clip.ReadCurve(0, c, nullptr, false, false), nullptr);
    EXPECT_TRUE(c.IsValid());
    EXPECT_STREQ(c.legend, "Quadrate");
    EXPECT_NE(c.channels[3].array, nullptr);
    EXPECT_NE(c.GetDataLabels(), nullptr);
  }
  // Entry 0: the plot record and both diagrams.
  ASSERT_EQ(CopyFileObjectToClipboard(nullptr, name.c_str(), 0), nullptr);
  EXPECT_EQ(FindClipFormat(), CLIP_PLOT);
  {
    XtdClipbdFile clip(nullptr, CLIP_PLOT);
    PlotSettings settings;
    uint16_t diagrams[2] = {};
    ASSERT_EQ(clip.ReadPlotSettings(0, settings, diagrams), nullptr);
    EXPECT_EQ(diagrams[0], 2);
    EXPECT_STREQ(settings.comment, "Kommentar");
    EXPECT_EQ(clip.CountEntries(XDF_DIAGRAM), 2u);
    Diagram second;
    // The index counts diagrams from 0, so 1 is the second diagram, the one of type 3.
    ASSERT_EQ(clip.ReadDiagram(1, second, 255, nullptr, false), nullptr);
    EXPECT_EQ(second.type, 3);
  }
  // The store setting belongs to the shared Clipboard instance, so it is switched back for later
  // tests.
  Clipboard::Get().UseInProcessStore(false);
}
