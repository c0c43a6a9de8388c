/*
 * Holds the byte layout, the reading and the upgrading of diagram records in the container format
 * to fixed values. An image comes from the plot_file helpers or is written into an XtdMemFile,
 * which is closed before its bytes are copied out. The helpers below find an entry through the
 * directory inside those bytes, so a test can compare single fields or patch them, then hand the
 * image to a Reader. Read calls return null on success and a message otherwise. Patched images
 * show how older block versions are converted and which damage is refused.
 */
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_mem_file.h"
#include "diagram/curve_layout_bytes.h"
#include "diagram/diagram.h"
#include "diagram/diagram_records.h"
#include "diagram/plot_settings.h"

#include "diagram/support/plot_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;
using curve_layout_bytes::GetF64;
using curve_layout_bytes::GetI32;
using curve_layout_bytes::PutF64;
using plotfile::Values;

namespace {

// A directory entry takes 8 bytes: a type word, an aux word and a 32-bit offset. Entry 6 therefore
// starts at 120 + 48 = 168, with its aux at 170 and its offset at 172.
constexpr uint32_t kDirectory = 120; // first directory entry: type, aux, offset

// Owns a copy of the image, so patches made to the source afterwards do not reach a Reader that is
// already open. Because bytes is declared before f, it is filled before the constructor body opens
// it and is destroyed after f.
struct Reader {
  Bytes bytes;
  XtdMemFile f;
  explicit Reader(Bytes b) : bytes(std::move(b)) {
    EXPECT_EQ(f.OpenImage(bytes.data(), bytes.size()), nullptr);
  }
};

// LastEntry() is itself a valid index, hence the <=. The list ends at the first free slot, so used
// entries behind a free one would not show up.
std::vector<uint16_t> EntryTypes(XtdMemFile &f) {
  std::vector<uint16_t> types;
  for (uint32_t i = 0; i <= f.LastEntry() && f.EntryType(i) != XDF_FREE; ++i)
    types.push_back(f.EntryType(i));
  return types;
}

// The data of entry i of a container image.
const unsigned char *EntryData(const Bytes &image, uint32_t i) {
  return image.data() + GetU32(image.data() + kDirectory + 8 * i + 4);
}
// The writable overload serves the patches. It points into the vector's own buffer, so the pointer
// is good only as long as the image is not resized.
unsigned char *EntryData(Bytes &image, uint32_t i) {
  return image.data() + GetU32(image.data() + kDirectory + 8 * i + 4);
}
uint16_t EntryAux(const Bytes &image, uint32_t i) {
  return GetU16(image.data() + kDirectory + 8 * i + 2);
}
void SetEntryAux(Bytes &image, uint32_t i, uint16_t aux) {
  PutU16(image.data() + kDirectory + 8 * i + 2, aux);
}

// Copies up to the first zero byte, so the field must be terminated.
std::string Field(const unsigned char *p) { return reinterpret_cast<const char *>(p); }

// Reads the plot back and writes it again through the readers and writers.
Bytes Rewrite(const Bytes &image) {
  Reader r(image);
  PlotSettings settings;
  uint16_t diagrams[2] = {};
  // The two words come back as the number of diagrams and the index of the first one. That index
  // counts diagrams, not directory entries, which is why the second diagram is read with
  // diagrams[1] + 1.
  EXPECT_EQ(r.f.ReadPlotSettings(0, settings, diagrams), nullptr);
  EXPECT_EQ(diagrams[0], 2);
  EXPECT_EQ(diagrams[1], 0);
  Diagram a, b;
  char text[80];
  EXPECT_EQ(r.f.ReadDiagram(diagrams[1], a, 255, text, false), nullptr);
  EXPECT_STREQ(text, "Diagramm 1");
  EXPECT_EQ(r.f.ReadDiagram(diagrams[1] + 1, b, 255, text, false), nullptr);
  return plotfile::Write(a, b, settings);
}

// A plot whose first diagram (entry 1) is patched before reading it back.
Diagram ReadPatched(const std::function<void(Bytes &)> &patch, const char **error = nullptr) {
  // The patch runs on the raw bytes before the Reader copies them. Without an error pointer the
  // read has to succeed. With one, the caller gets the message, or null, and the returned diagram
  // may be incomplete.
  Bytes image = plotfile::MakePlot();
  patch(image);
  Reader r(image);
  Diagram d;
  const char *e = r.f.ReadDiagram(0, d, 255, nullptr, false);
  if (error)
    *error = e;
  else
    EXPECT_EQ(e, nullptr);
  // The result goes through the two-argument copy constructor, so the callers examine a copy and
  // not the object that was read.
  return Diagram(d, true);
}

// Block offsets used in the tests, such as 1016, count from behind the entry's header, whereas
// header offsets such as 6 or 12 count from EntryData itself.
unsigned char *DiagramBlock(Bytes &image) { return EntryData(image, 1) + kDiagramHeaderSize; }
unsigned char *FirstCurveBlock(Bytes &image) {
  return EntryData(image, 6) + kCurveHeaderSize; // entry 6: the first curve
}

} // namespace

// Reads raw bytes instead of going through the readers, so an error that writer and reader share,
// which a round trip would not notice, still fails here.
TEST(DiagramRecords, PlotFileLayoutFollowsTheRecordTables) {
  const Bytes image = plotfile::MakePlot();
  Reader r(image);
  // Plot settings, diagram 1 with four axes, two curves (data sets, extra arrays, data
  // labels) and the template; diagram 2 with three axes and a grid curve with its contour.
  const std::vector<uint16_t> expected = {21, 15, 16, 16, 16, 16, 20, 14, 13, 13,
                                          13, 13, 25, 20, 14, 13, 13, 27, 25, 15,
                                          16, 16, 16, 20, 14, 13, 13, 13, 24};
  // Fatal on mismatch, because everything below addresses records by their position in this list.
  ASSERT_EQ(EntryTypes(r.f), expected);

  const unsigned char *plot = EntryData(image, 0);
  EXPECT_EQ(GetU16(plot), 26294);
  EXPECT_EQ(GetU16(plot + 2), 16);
  EXPECT_EQ(GetU16(plot + 4), 2);
  EXPECT_EQ(GetU16(plot + 6), 0);
  // The colour fills bytes 8 to 11, directly followed by two 8-byte doubles at 12 and 20.
  EXPECT_EQ(GetI32(plot + 8), 0xF0F0F0);
  EXPECT_EQ(GetF64(plot + 12), 210);
  EXPECT_EQ(GetF64(plot + 20), 297);
  EXPECT_EQ(GetU16(plot + 28), 120);
  EXPECT_EQ(Field(plot + 46), "Arial");
  EXPECT_EQ(GetU16(plot + 80), 3);
  EXPECT_EQ(Field(plot + 118), "Kommentar");
  for (int i = 86; i < 118; ++i)
    EXPECT_EQ(plot[i], 0) << i;
  EXPECT_EQ(EntryAux(image, 0), 27728);

  // The first indices count records of one type through the whole file. Diagram 1 owns axes 0 to 3
  // and curves 0 and 1, so diagram 2 starts at axis 4 and curve 2. It has no template, yet its
  // first template index is 1, the number written so far.
  struct DiagramHead {
    uint32_t entry;
    uint16_t axes, firstAxis, curves, firstCurve, hasTemplate, firstTemplate;
    const char *text;
  } heads[] = {{1, 4, 0, 2, 0, 1, 0, "Diagramm 1"}, {19, 3, 4, 1, 2, 0, 1, "Diagramm 2"}};
  for (const DiagramHead &h : heads) {
    const unsigned char *p = EntryData(image, h.entry);
    EXPECT_EQ(GetU16(p), 28292);
    EXPECT_EQ(GetU32(p + 2), 1910u);
    EXPECT_EQ(GetU16(p + 6), h.axes);
    EXPECT_EQ(GetU16(p + 8), h.firstAxis);
    EXPECT_EQ(GetU16(p + 10), h.curves);
    EXPECT_EQ(GetU16(p + 12), h.firstCurve);
    EXPECT_EQ(GetU16(p + 14), h.hasTemplate);
    EXPECT_EQ(GetU16(p + 16), h.firstTemplate);
    // The gap between the last index word and the text at 46 has to be written as zeros.
    for (int i = 18; i < 46; ++i)
      EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(Field(p + 46), h.text);
    EXPECT_EQ(EntryAux(image, h.entry), 12612);
  }
  const unsigned char *block = EntryData(image, 1) + kDiagramHeaderSize;
  EXPECT_EQ(GetU16(block), 9);
  EXPECT_EQ(GetU16(block + 2), 2);
  EXPECT_EQ(GetF64(block + 4), 0.15);
  EXPECT_EQ(GetF64(block + 44), 40);
  EXPECT_EQ(GetU16(block + 168), 1);
  EXPECT_EQ(Field(block + 192), "Messung \\b1");
  EXPECT_EQ(Field(block + 448), "Zeit / s");
  EXPECT_EQ(GetI32(block + 1016), -5);
  EXPECT_EQ(GetU16(block + 1036), 2);
  EXPECT_EQ(GetU16(EntryData(image, 19) + kDiagramHeaderSize + 2), 3);
  // Axis entries: aux = type * 4096 + id.
  const uint16_t axisAux[] = {8192 + 0, 8192 + 1, 8192 + 3, 8192 + 4};
  // Here 8192 is 2 * 4096, so these axes have type 2. The ids jump from 1 to 3 because each group
  // reserves three ids and a two-dimensional group leaves the third unused.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(EntryAux(image, 2 + i), axisAux[i]);
  EXPECT_EQ(EntryAux(image, 20), 3 * 4096 + 0);
  EXPECT_EQ(EntryAux(image, 22), 3 * 4096 + 2);

  // Indices again count per record type. Entries 8 and 9 are arrays 0 and 1 of the first data set,
  // so the extra arrays of curve 6 begin at 2. Entries 15 and 16 are arrays 4 and 5, which gives 6
  // for curve 13. Contour and label indices start at 1, with 0 meaning none: the template's labels
  // in entry 18 are the second such record, hence 2. The low bits of extra hold the array count
  // and bit 4 + slot marks a slot, so slots 1 and 3 give 32 + 128 + 2.
  struct CurveHead {
    uint32_t entry;
    uint16_t dataSet, extra, firstArray, contour, labels;
  } curves[] = {{6, 0, (1 << 5) | (1 << 7) | 2, 2, 0, 1},
                {13, 1, 0, 6, 0, 0},
                {17, 0, 0, 0, 0, 2},
                {23, 2, 0, 9, 1, 0}};
  // The template in entry 17 goes through the same checks, since it has a directory type of its
  // own but the same header as a curve.
  for (const CurveHead &c : curves) {
    const unsigned char *p = EntryData(image, c.entry);
    EXPECT_EQ(GetU16(p), 27292) << c.entry;
    EXPECT_EQ(GetU32(p + 2), 1718u);
    EXPECT_EQ(GetU16(p + 6), c.dataSet) << c.entry;
    EXPECT_EQ(GetU16(p + 8), c.extra) << c.entry;
    EXPECT_EQ(GetU16(p + 10), c.firstArray) << c.entry;
    EXPECT_EQ(GetU16(p + 12), c.contour) << c.entry;
    EXPECT_EQ(GetU16(p + 14), c.labels) << c.entry;
    EXPECT_EQ(GetI32(p + 16), -1);
  }
  const unsigned char *curve = EntryData(image, 6) + kCurveHeaderSize;
  EXPECT_EQ(GetI16(curve), 7);
  EXPECT_EQ(GetI16(curve + 1658), 120);
  EXPECT_EQ(GetI16(curve + 1362), 2);
  EXPECT_EQ(Field(curve + 836), "Quadrate");
  // Six doubles from 1400 end at 1448, where the six mode words begin, so offset 16 is the value
  // of channel 2.
  EXPECT_EQ(GetF64(curve + 1400 + 16), 0.25);
  const int16_t modes[6] = {4, 3, 1, 3, 4, 0};
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(GetI16(curve + 1448 + 2 * c), modes[c]) << c;
  EXPECT_EQ(GetI16(curve + 1656), 12);
  EXPECT_EQ(GetI16(EntryData(image, 17) + kCurveHeaderSize), 5); // the template's symbol
  // Extra arrays carry their slot as aux; data sets of X/Y/Z data 30000.
  EXPECT_EQ(EntryAux(image, 10), 1);
  EXPECT_EQ(EntryAux(image, 11), 3);
  EXPECT_EQ(EntryAux(image, 7), 2);
  EXPECT_EQ(EntryAux(image, 24), 30000);
  // Blob records: a length word, then the record.
  EXPECT_EQ(GetU32(EntryData(image, 12)), 108u);
  EXPECT_EQ(GetI32(EntryData(image, 12) + 4), 2);
  EXPECT_EQ(GetU32(EntryData(image, 28)), 454u);
}

// Comparing the vectors covers size and content, so a field that a reader drops or changes, or a
// record written in another order, makes the test fail.
TEST(DiagramRecords, PlotFileRoundTripsByteForByte) {
  const Bytes image = plotfile::MakePlot();
  EXPECT_EQ(Rewrite(image), image);
}

TEST(DiagramRecords, ReadBackKeepsCurvesAxesAndRecords) {
  const Bytes image = plotfile::MakePlot();
  Reader r(image);
  Diagram d;
  ASSERT_EQ(r.f.ReadDiagram(0, d, 255, nullptr, false), nullptr);
  EXPECT_EQ(d.curveCount, 2);
  EXPECT_EQ(d.CountAxes(true), 4);
  ASSERT_NE(d.curveTemplate, nullptr);
  EXPECT_EQ(d.curveTemplate->symbol, 5);
  Curve *a = d.GetCurve(0);
  ASSERT_TRUE(a->IsValid());
  ASSERT_NE(a->channels[3].array, nullptr);
  ASSERT_NE(a->channels[1].array, nullptr);
  EXPECT_EQ(a->channels[3].array->Count(), 4u);
  EXPECT_EQ(a->channels[2].mode, ChannelAbsolute);
  ASSERT_NE(a->GetDataLabels(), nullptr);
  EXPECT_EQ(a->GetDataLabels()->interval, 2);
  Diagram three;
  ASSERT_EQ(r.f.ReadDiagram(1, three, 255, nullptr, false), nullptr);
  ASSERT_NE(three.GetCurve(0)->contour, nullptr);
  EXPECT_TRUE(three.GetCurve(0)->IsGrid());
  // Only settings, axes and template.
  Diagram partial;
  // The mask 133 sets bits 1, 4 and 128, where 255 sets all eight. The curves stay out, but the
  // template is still read.
  ASSERT_EQ(r.f.ReadDiagram(0, partial, 133, nullptr, false), nullptr);
  EXPECT_EQ(partial.curveCount, 0);
  EXPECT_NE(partial.curveTemplate, nullptr);
}

// The diagram is written without plot settings before it, so it becomes entry 0. Both kinds leave
// out the curves; the template kind adds the template (27) and its data labels (25) at the end.
TEST(DiagramRecords, WriteKindsDecideCurvesAndTemplate) {
  auto d = plotfile::MakeDiagram2D();
  struct Case {
    uint16_t kind;
    uint16_t curves, hasTemplate;
    std::vector<uint16_t> types;
  } cases[] = {
      {DiagKindView, 0, 0, {15, 16, 16, 16, 16}},
      {DiagKindTemplate, 0, 1, {15, 16, 16, 16, 16, 27, 25}},
  };
  for (const Case &k : cases) {
    XtdMemFile f;
    f.CreateImage(0, "");
    ASSERT_EQ(f.WriteDiagram(*d, k.kind, nullptr), nullptr);
    f.Close(true);
    const Bytes image(f.Image(), f.Image() + f.Size());
    Reader r(image);
    EXPECT_EQ(EntryTypes(r.f), k.types) << k.kind;
    EXPECT_EQ(GetU16(EntryData(image, 0) + 10), k.curves);
    EXPECT_EQ(GetU16(EntryData(image, 0) + 14), k.hasTemplate);
  }
  // Without a template the first curve is written as the template.
  d->SetCurveTemplate(nullptr);
  XtdMemFile f;
  f.CreateImage(0, "");
  ASSERT_EQ(f.WriteDiagram(*d, DiagKindTemplate, nullptr), nullptr);
  f.Close(true);
  const Bytes image(f.Image(), f.Image() + f.Size());
  EXPECT_EQ(GetU16(EntryData(image, 0) + 14), 1);
  // Entry 5 follows the diagram and its four axes. Symbol 7 belongs to the first curve, while the
  // removed template had 5, so the value shows which of the two was written.
  EXPECT_EQ(GetI16(EntryData(image, 5) + kCurveHeaderSize), 7);
}

TEST(DiagramRecords, ProjectFilesLeaveDataOfDataSetsToTheApplication) {
  Diagram d(2);
  plotfile::AddAxes(d, 1);
  // This index is what the curve header has to carry in place of the data.
  d.AddCurveFromArrays(Values({0, 1}), Values({2, 3}), nullptr, 1, true, false)
      ->data->dataSetIndex = 4;
  XtdMemFile f;
  f.CreateImage(0x50726A12, "");
  ASSERT_EQ(f.WriteDiagram(d, DiagKindView, nullptr), nullptr);
  // Written by a call of its own because the view kind stores no curves with the diagram.
  ASSERT_EQ(f.WriteCurve(*d.curves, DiagKindView, nullptr, false), nullptr);
  f.Close(true);
  const Bytes image(f.Image(), f.Image() + f.Size());
  Reader r(image);
  EXPECT_EQ(EntryTypes(r.f), (std::vector<uint16_t>{15, 16, 16, 20}));
  // 0xFFFF in the data set word means that no data set entry belongs to the curve. The index 4
  // stands at offset 16, where curves of plot files hold -1, and neither a data set nor an array
  // entry is written.
  EXPECT_EQ(GetU16(EntryData(image, 3) + 6), 0xFFFF);
  EXPECT_EQ(GetI32(EntryData(image, 3) + 16), 4);
  Curve c(2);
  ASSERT_EQ(r.f.ReadCurve(0, c, nullptr, false, true), nullptr);
  EXPECT_EQ(c.DataSetIndex(), 4);
  EXPECT_EQ(c.kind, 2);
}

// Each step stores an older version number in the block, and sometimes old field contents, then
// checks the converted result. Versions 0, 4 and 5 end at 6, while 7 and 8 go on to 9.
TEST(DiagramRecords, OldDiagramBlocksAreUpgraded) {
  // Version 5: palette colours stay for the first paint (version 6), own colours reset.
  Diagram v5 = ReadPatched([](Bytes &b) {
    PutU16(DiagramBlock(b), 5);
    PutU32(DiagramBlock(b) + 1016, 0x123456);
  });
  EXPECT_EQ(v5.version, 6);
  EXPECT_EQ(v5.dataAreaColour, -5);
  EXPECT_EQ(v5.legendTextSize, 100);
  // Versions 7 and 8 become 9.
  Diagram v7 = ReadPatched([](Bytes &b) {
    PutU16(DiagramBlock(b), 7);
    PutU16(DiagramBlock(b) + 1028, 55);
    DiagramBlock(b)[1500] = 9;
    PutU16(DiagramBlock(b) + 154, 123);
  });
  EXPECT_EQ(v7.version, 9);
  EXPECT_EQ(v7.axisArrowSize, 0);
  // Byte 1500 of the block is element 462 of the reserved area that starts at 1038. The 9 put
  // there must not survive, while the word at 154 is carried over unchanged.
  EXPECT_EQ(v7.reserved1038[1500 - 1038], 0);
  EXPECT_EQ(v7.contourColourDensity, 123);
  Diagram v8 = ReadPatched([](Bytes &b) {
    PutU16(DiagramBlock(b), 8);
    PutU16(DiagramBlock(b) + 154, 77);
  });
  EXPECT_EQ(v8.version, 9);
  EXPECT_EQ(v8.contourColourDensity, 77);
  // Version 0.
  Diagram v0 = ReadPatched([](Bytes &b) {
    unsigned char *p = DiagramBlock(b);
    PutU16(p, 0);
    PutU16(p + 712, 20);
    PutU16(p + 706, 30);
    std::strcpy(reinterpret_cast<char *>(p + 750), "alt");
    PutU16(p + 718, 11);
  });
  EXPECT_EQ(v0.version, 6);
  EXPECT_EQ(v0.minorTickSize, 60);
  EXPECT_EQ(v0.gridPenWidth, 50);
  // The expected shift is 0.45 * 1.3 = 0.585.
  EXPECT_NEAR(v0.supShift, 0.45 * 1.3, 1e-12);
  EXPECT_EQ(v0.v6LegendBackIndex, 0);
  EXPECT_EQ(v0.v6BackgroundIndex, 0);
  EXPECT_EQ(v0.lamps[0].angleXZ, 40);
  EXPECT_STREQ(v0.legendTitle, "");
  EXPECT_EQ(v0.legendFlags, 0);
  EXPECT_EQ(v0.frameExtentBits, 5);
  // Version 4: the legend text size is reset; versions 1 to 3 also the contour line count.
  Diagram v4 = ReadPatched([](Bytes &b) {
    PutU16(DiagramBlock(b), 4);
    PutU16(DiagramBlock(b) + 1010, 50);
    PutU16(DiagramBlock(b) + 1008, 7);
  });
  EXPECT_EQ(v4.legendTextSize, 100);
  EXPECT_EQ(v4.maxContourLines, 7);
  EXPECT_EQ(v4.version, 6);
  Diagram v1 = ReadPatched([](Bytes &b) {
    PutU16(DiagramBlock(b), 1);
    PutU16(DiagramBlock(b) + 1008, 7);
  });
  // Version 1 replaces the stored 7 with 250, whereas version 4 above kept its 7.
  EXPECT_EQ(v1.maxContourLines, 250);
  // Versions up to 2 shorten the label distance of X axes and allow 10 % rounding.
  const Diagram v2 = ReadPatched([](Bytes &b) { PutU16(DiagramBlock(b), 2); });
  // Only the X axis is shortened, to 0.33 - 0.67 = -0.34; the Y axis keeps 0.33.
  EXPECT_NEAR(v2.GetAxisById(0)->labelGap, 0.33 - 0.67, 1e-12);
  EXPECT_NEAR(v2.GetAxisById(1)->labelGap, 0.33, 1e-12);
  EXPECT_EQ(v2.GetAxisById(1)->maxRoundPct, 10);
  // A frame distance stored as 0 or negative switches the frame off.
  Diagram framed = ReadPatched([](Bytes &b) {
    // The cast stores -40 as the 16-bit pattern 65496, which is read back as signed. The distance
    // keeps its magnitude of 40 and the sign only turns the frame off.
    PutU16(DiagramBlock(b) + 156, static_cast<uint16_t>(-40));
    PutU16(DiagramBlock(b) + 708, 1);
  });
  EXPECT_EQ(framed.frameDistance, 40);
  EXPECT_EQ(framed.frameDrawn, 0);
}

TEST(DiagramRecords, OldTopViewsBecomeType4) {
  Diagram d(3);
  d.depth = 200;
  d.height = 0.5;
  d.width = 0.6;
  d.angle = 90;
  // The old version number is set on the object and written with it, so this case needs no patched
  // bytes.
  d.version = 2;
  XtdMemFile f;
  f.CreateImage(0, "");
  ASSERT_EQ(f.WriteDiagram(d, DiagKindView, nullptr), nullptr);
  f.Close(true);
  const Bytes image(f.Image(), f.Image() + f.Size());
  Reader r(image);
  Diagram back;
  ASSERT_EQ(r.f.ReadDiagram(0, back, 255, nullptr, false), nullptr);
  // A type 3 diagram with angle 90 and an old version comes back as type 4 with its angle reset to
  // 40. The depth drops from 200 to 100, and the height changes from 0.5 to 0.6, the value of the
  // width.
  EXPECT_EQ(back.type, 4);
  EXPECT_EQ(back.angle, 40);
  EXPECT_EQ(back.depth, 100);
  EXPECT_EQ(back.height, 0.6);
  EXPECT_EQ(back.maxContourLines, 250);
  EXPECT_EQ(back.version, 6);
}

// The old numbering counts two axes per group: 0 and 1, then 2 and 3. With three ids per group,
// old 2 becomes 3 and old 3 becomes 4. The patched aux words also lack the type part, and the axes
// must still be found.
TEST(DiagramRecords, OldTwoDimensionalFilesNumberAxesPerGroup) {
  Diagram d = ReadPatched([](Bytes &b) {
    PutU16(DiagramBlock(b), 3);
    for (uint32_t i = 0; i < 4; ++i)
      SetEntryAux(b, 2 + i, static_cast<uint16_t>(i));
  });
  for (int id : {0, 1, 3, 4})
    EXPECT_NE(d.GetAxisById(id), nullptr) << id;
  // The old link to id 2 (group 1 X in the old numbering) now names id 3.
  EXPECT_EQ(d.GetAxis(0, 1)->link, 1);
}

// Versions are raised in stages: 0 stops at 5, 1 and 4 stop at 6, and 5 and 11 reach 12. The
// stored values lie on both sides of the limits at which single fields are converted.
TEST(DiagramRecords, OldCurveBlocksAreUpgraded) {
  struct Case {
    int16_t stored, read;
  } cases[] = {{0, 5}, {1, 6}, {4, 6}, {5, 12}, {11, 12}, {12, 12}};
  for (const Case &k : cases) {
    // Capturing k by reference is fine, since the patch has run before ReadPatched returns.
    Diagram d = ReadPatched([&](Bytes &b) {
      unsigned char *p = FirstCurveBlock(b);
      PutU16(p + 1656, static_cast<uint16_t>(k.stored));
      PutU16(p + 1394, 0);
      PutU16(p + 1644, 0);
      PutU16(p, 2); // legacy symbol code
      PutU16(p + 1658, 300);
      PutU16(p + 1348, 1);
      PutF64(p + 1380, 0.7);
    });
    const Curve *c = d.GetCurve(0);
    EXPECT_EQ(c->version, k.read) << k.stored;
    // The same stored bytes give different results by version. The symbol code 2 turns into 4 and
    // the size 300 into 33 only for version 0. The swap flag is dropped up to version 1 and the
    // reference value up to 8. The slope of 9000 is filled in below 12, while refFields reads 64
    // in each case, 12 included.
    EXPECT_EQ(c->steepestSlope, k.stored < 12 ? 9000 : 0) << k.stored;
    EXPECT_EQ(c->refFields, 64) << k.stored;
    EXPECT_EQ(c->symbol, k.stored == 0 ? 4 : 2) << k.stored;
    EXPECT_EQ(c->symbolSize, k.stored == 0 ? 33 : 300) << k.stored;
    EXPECT_EQ(c->swap, k.stored <= 1 ? 0 : 1) << k.stored;
    EXPECT_EQ(c->refY, k.stored <= 8 ? 0 : 0.7) << k.stored;
  }
}

TEST(DiagramRecords, OldPlotSettingsAreConverted) {
  Bytes image = plotfile::MakePlot();
  unsigned char *p = EntryData(image, 0);
  PutU16(p + 80, 0);
  PutU16(p + 8, 16); // font height in old units
  PutF64(p + 12, 4.0);
  PutF64(p + 20, 100.0);
  PutU16(p + 78, 0);
  {
    // The inner scope ends this Reader before the image is patched again; the second half needs a
    // new one because each Reader works on its own copy.
    Reader r(image);
    PlotSettings s;
    ASSERT_EQ(r.f.ReadPlotSettings(0, s, nullptr), nullptr);
    EXPECT_EQ(s.font.height, 120);
    // With 4.0 and 100.0 stored, the expected sides have the ratio 4 and the geometric mean 100 /
    // 2.614720725068, which is about 76.5 by 19.1.
    EXPECT_NEAR(s.paperWidth, 2 * 100 / 2.614720725068, 1e-9);
    EXPECT_NEAR(s.paperHeight, 100 / 2.0 / 2.614720725068, 1e-9);
    EXPECT_EQ(s.resolution, 100);
  }
  // The earlier patches stay in the image. Version 2 keeps a palette index at offset 10, inside
  // the four bytes that version 3 uses for the full colour, so the version decides how these bytes
  // are read.
  PutU16(p + 80, 2);
  PutU16(p + 10, 3); // palette index of the paper colour
  Reader r(image);
  PlotSettings s;
  ASSERT_EQ(r.f.ReadPlotSettings(0, s, nullptr), nullptr);
  EXPECT_EQ(static_cast<uint32_t>(s.paperColor), s.palette.GetColor(3));
}

TEST(DiagramRecords, DamagedRecordsEndInTheirMessages) {
  // ReadPatched overwrites this on each call, so a message from one case cannot satisfy the check
  // of the next.
  const char *error = nullptr;
  ReadPatched([](Bytes &b) { PutU16(EntryData(b, 1), 1234); }, &error);
  EXPECT_STREQ(error, "Diagrammformat nicht bekannt");
  // A well-formed header with 60 axes must fail like a wrong format number does, and so must a
  // first curve index of 9, which lies behind the curves in the file.
  ReadPatched([](Bytes &b) { PutU16(EntryData(b, 1) + 6, 60); }, &error);
  EXPECT_STREQ(error, "Diagrammformat nicht bekannt");
  ReadPatched([](Bytes &b) { PutU16(EntryData(b, 1) + 12, 9); }, &error);
  EXPECT_STREQ(error, "Diagrammformat nicht bekannt");
  ReadPatched([](Bytes &b) { PutU16(EntryData(b, 6), 27293); }, &error);
  EXPECT_STREQ(error, "Kurvenformat nicht bekannt");
  ReadPatched([](Bytes &b) { PutU16(FirstCurveBlock(b) + 1362, 7); }, &error);
  EXPECT_STREQ(error, "Kurvenformat nicht bekannt");
  // A curve whose data set is missing an array.
  ReadPatched([](Bytes &b) { PutU16(EntryData(b, 7) + 2, 1); }, &error);
  EXPECT_STREQ(error, "Kurvenformat nicht bekannt");
  // A data-label index beyond the file.
  ReadPatched([](Bytes &b) { PutU16(EntryData(b, 6) + 14, 40); }, &error);
  // Only the fact that reading fails is fixed here, not the wording.
  EXPECT_NE(error, nullptr);

  Bytes image = plotfile::MakePlot();
  PutU16(EntryData(image, 0), 1);
  Reader r(image);
  PlotSettings s;
  EXPECT_STREQ(r.f.ReadPlotSettings(0, s, nullptr), "Plotformat nicht bekannt");
}

// The texts are stored with one byte per character and read as UTF-8, so a text can grow while it
// is converted and has to be cut again to fit its field.
TEST(DiagramRecords, TextsAreTerminatedInsideTheirFieldsAndConverted) {
  Diagram d = ReadPatched([](Bytes &b) {
    unsigned char *p = DiagramBlock(b);
    std::memset(p + 192, 'T', 256); // no terminator
    // The literal is split because the e would otherwise be taken as another hex digit of the
    // escape before it.
    std::strcpy(reinterpret_cast<char *>(p + 448), "Gr\xF6\xDF"
                                                   "e");
    unsigned char *c = FirstCurveBlock(b);
    std::memset(c + 836, 0xE4, 256);
  });
  // The field has 256 bytes, and the last one is given up for the terminator.
  EXPECT_EQ(std::string(d.title), std::string(255, 'T'));
  EXPECT_STREQ(d.caption, "Größe");
  const std::string legend = d.GetCurve(0)->legend;
  // Each 0xE4 becomes the two bytes of ä. As 255 is odd, cutting at the byte limit would split a
  // character, so the length has to stay even.
  EXPECT_LE(legend.size(), 255u);
  EXPECT_EQ(legend.size() % 2, 0u); // whole two-byte characters
  EXPECT_EQ(legend.substr(0, 2), "ä");
}

TEST(DiagramRecords, ContourLevelCountIsClamped) {
  Bytes image = plotfile::MakePlot();
  // The 4 skips the length word in front of the record, and 76 is the offset inside it. The stored
  // 500 is read as 20.
  PutU16(EntryData(image, 28) + 4 + 76, 500);
  Reader r(image);
  Diagram d;
  ASSERT_EQ(r.f.ReadDiagram(1, d, 255, nullptr, false), nullptr);
  EXPECT_EQ(d.GetCurve(0)->contour->levelCount, 20);
}

// The four writes become entries 0 to 3, which are then read by that index. A plain vector
// supplies Y values, a matrix supplies Z values, and complex numbers supply real against imaginary
// parts.
TEST(DiagramRecords, ArraysAsCurveData) {
  XtdMemFile f;
  f.CreateImage(0, "");
  std::unique_ptr<Arry> vector(Values({5, 6, 7, 8, 9}));
  f.WriteArray(*vector, false, 0);
  std::unique_ptr<Arry> grid(plotfile::Grid(3, 2));
  f.WriteArray(*grid, false, 0);
  Arry complex;
  const double re[1] = {1.5}, im[1] = {-2};
  std::unique_ptr<Arry> r1(Values({1.5, 2})), i1(Values({-2, 3}));
  Arry::CreateComplex(complex, r1.get(), i1.get(), 0, 0);
  (void)re;
  (void)im;
  f.WriteArray(complex, false, 0);
  f.WriteText("kein Array", 0, XDF_STRING);
  f.Close(true);
  const Bytes image(f.Image(), f.Image() + f.Size());
  Reader r(image);
  char name[80];

  CurveArrays a;
  ASSERT_EQ(r.f.ReadArrayAsCurveData(0, XDF_ARRAY, a, name), nullptr);
  ASSERT_TRUE(a.x && a.y);
  EXPECT_EQ(a.z, nullptr);
  const auto *x = reinterpret_cast<const double *>(a.x->FirstElementPtr());
  // A vector has no X values of its own, so the element index is used: 0 to 4.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(x[i], i);
  EXPECT_EQ(reinterpret_cast<const double *>(a.y->FirstElementPtr())[4], 9);

  // The same CurveArrays is passed again and has to come back with the arrays of the new entry.
  // The 3 by 2 grid gives three X and two Y values.
  ASSERT_EQ(r.f.ReadArrayAsCurveData(1, XDF_ARRAY, a, name), nullptr);
  ASSERT_TRUE(a.z);
  EXPECT_EQ(a.x->Count(), 3u);
  EXPECT_EQ(a.y->Count(), 2u);

  ASSERT_EQ(r.f.ReadArrayAsCurveData(2, XDF_ARRAY, a, name), nullptr);
  EXPECT_STREQ(name, "Im vs. Re");
  EXPECT_EQ(reinterpret_cast<const double *>(a.y->FirstElementPtr())[1], 3);

  // Entry 0 is an array, but the type passed in is not one that can be read as curve data, so the
  // call is refused.
  EXPECT_STREQ(r.f.ReadArrayAsCurveData(0, XDF_STRING, a, name), "? XDF_???");

  Curve c(2);
  ASSERT_EQ(r.f.ReadArrayIntoCurve(0, XDF_ARRAY, c, name), nullptr);
  EXPECT_TRUE(c.IsValid());
  EXPECT_EQ(c.kind, 2);

  CurveArrays mismatched;
  mismatched.x.reset(Values({1, 2, 3}));
  mismatched.y.reset(Values({1, 2}));
  EXPECT_STREQ(MakeCurveArrays(mismatched), "Die Daten sind nicht als Kurve darstellbar!");
  // Three X values against two Y values cannot form a curve. On failure the arrays are released,
  // so the caller is left with empty pointers.
  EXPECT_EQ(mismatched.x, nullptr);
  CurveArrays none;
  EXPECT_STREQ(MakeCurveArrays(none), "Die Daten sind nicht als Kurve darstellbar!");
}
