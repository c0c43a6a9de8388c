// The diagram's 1910-byte settings block, field by field at its offsets.

#include "diagram/diagram.h"

#include "diagram/curve_layout_bytes.h"
#include "diagram/record_text.h"

#include <cstring>

using namespace curve_layout_bytes;

// Lays each field down at a fixed byte offset through the Put helpers, so the record does not
// depend on how the class is aligned in memory; x, for instance, is a double at offset 4. The
// buffer must have room for all 1910 bytes, as the last field takes bytes 1908 and 1909. ReadBlock
// repeats the same offsets and widths, so a field changed in one has to change in the other.
void Diagram::WriteBlock(unsigned char *p) const {
  PutU16(p + 0, version);
  PutI16(p + 2, type);
  PutF64(p + 4, x);
  PutF64(p + 12, y);
  PutF64(p + 20, width);
  PutF64(p + 28, height);
  PutF64(p + 36, depth);
  PutF64(p + 44, angle);
  // Carried through unchanged by both methods, so that a block read and written again keeps these
  // bytes.
  PutU16(p + 52, reserved52);
  PutU16(p + 54, v6TextIndex);
  PutU16(p + 56, v6GridIndex);
  PutU16(p + 58, v6FrameIndex);
  PutU16(p + 60, v6FreeTextIndex);
  PutU16(p + 62, freeTextInCurveColour);
  PutI32(p + 64, labelColour);
  PutI32(p + 68, titleColour);
  PutI32(p + 72, gridColour);
  PutI32(p + 76, frameColour);
  PutF64(p + 80, fontFactor);
  PutF64(p + 88, symbolSizeFactor);
  PutU16(p + 96, minFontSize);
  PutU16(p + 98, framePenWidth);
  PutF64(p + 100, tickSize);
  PutF64(p + 108, captionDistance);
  PutF64(p + 116, titleDistance);
  PutF64(p + 124, aspect);
  PutF64(p + 132, lineSpacing);
  PutF64(p + 140, supSize);
  PutU16(p + 148, axisTitlesCentred);
  PutU16(p + 150, captionCentred);
  PutU16(p + 152, polyDensity);
  PutU16(p + 154, interpolationDensity);
  PutU16(p + 156, frameDistance);
  PutU16(p + 158, shadowWidth);
  PutF64(p + 160, supShift);
  PutU16(p + 168, legendShown);
  PutU16(p + 170, legendSymbolWidth);
  PutU16(p + 172, legendCurveColours);
  PutU16(p + 174, legendFrame);
  PutF64(p + 176, legendX);
  PutF64(p + 184, legendY);
  // The whole room is copied, not just the text up to its terminator. The offsets give 256 bytes
  // to each text: 192 + 256 = 448 and 448 + 256 = 704.
  std::memcpy(p + 192, title, kTextRoom);
  std::memcpy(p + 448, caption, kTextRoom);
  PutU16(p + 704, errorBarSize);
  PutU16(p + 706, v6BackgroundIndex);
  PutU16(p + 708, frameDrawn);
  PutU16(p + 710, v6DataAreaIndex);
  PutU16(p + 712, v6LegendBackIndex);
  PutU16(p + 714, legendTransparent);
  // Each lamp takes 8 bytes, two 16-bit angles and a 32-bit colour. The third starts at 716 + 16 =
  // 732 and ends where ignoreFaceOrientation begins, at 740.
  for (int k = 0; k < 3; ++k) {
    PutI16(p + 716 + 8 * k, lamps[k].angleXY);
    PutI16(p + 718 + 8 * k, lamps[k].angleXZ);
    PutI32(p + 720 + 8 * k, lamps[k].colour);
  }
  PutU16(p + 740, ignoreFaceOrientation);
  PutU16(p + 742, options3D);
  PutU16(p + 744, minorTickSize);
  PutU16(p + 746, gridPenWidth);
  PutU16(p + 748, frameExtentBits);
  std::memcpy(p + 750, legendTitle, kTextRoom);
  PutU16(p + 1006, legendFlags);
  PutU16(p + 1008, maxContourLines);
  PutU16(p + 1010, legendTextSize);
  PutI32(p + 1012, legendBackground);
  PutI32(p + 1016, dataAreaColour);
  PutI32(p + 1020, backgroundColour);
  PutI32(p + 1024, freeTextColour);
  PutU16(p + 1028, axisArrowSize);
  PutU16(p + 1030, axisArrowFilled);
  PutI32(p + 1032, maxPoints);
  PutU16(p + 1036, contourColourDensity);
  // Fills the bytes from 1038 up to reserved1908, 870 in all, so the size of the array is part of
  // the layout.
  std::memcpy(p + 1038, reserved1038, sizeof reserved1038);
  PutU16(p + 1908, reserved1908);
}

// Takes the stored values as they are, without range checks or version upgrades. ReadDiagram tests
// the type soon after this call and runs UpgradeDiagramBlock once the axes and curves are in;
// until then the fields keep the meaning of the stored version.
void Diagram::ReadBlock(const unsigned char *p) {
  version = GetU16(p + 0);
  type = GetI16(p + 2);
  x = GetF64(p + 4);
  y = GetF64(p + 12);
  width = GetF64(p + 20);
  height = GetF64(p + 28);
  depth = GetF64(p + 36);
  angle = GetF64(p + 44);
  reserved52 = GetU16(p + 52);
  v6TextIndex = GetU16(p + 54);
  v6GridIndex = GetU16(p + 56);
  v6FrameIndex = GetU16(p + 58);
  v6FreeTextIndex = GetU16(p + 60);
  freeTextInCurveColour = GetU16(p + 62);
  labelColour = GetI32(p + 64);
  titleColour = GetI32(p + 68);
  gridColour = GetI32(p + 72);
  frameColour = GetI32(p + 76);
  fontFactor = GetF64(p + 80);
  symbolSizeFactor = GetF64(p + 88);
  minFontSize = GetU16(p + 96);
  framePenWidth = GetU16(p + 98);
  tickSize = GetF64(p + 100);
  captionDistance = GetF64(p + 108);
  titleDistance = GetF64(p + 116);
  aspect = GetF64(p + 124);
  lineSpacing = GetF64(p + 132);
  supSize = GetF64(p + 140);
  axisTitlesCentred = GetU16(p + 148);
  captionCentred = GetU16(p + 150);
  polyDensity = GetU16(p + 152);
  interpolationDensity = GetU16(p + 154);
  // Held unsigned, but ReadDiagram looks at it as a signed number: zero or below switches the
  // frame off.
  frameDistance = GetU16(p + 156);
  shadowWidth = GetU16(p + 158);
  supShift = GetF64(p + 160);
  legendShown = GetU16(p + 168);
  legendSymbolWidth = GetU16(p + 170);
  legendCurveColours = GetU16(p + 172);
  legendFrame = GetU16(p + 174);
  legendX = GetF64(p + 176);
  legendY = GetF64(p + 184);
  // Texts come in through ReadCharField, which converts and terminates them, where WriteBlock
  // copies the bytes as they are.
  ReadCharField(title, p + 192, kTextRoom);
  ReadCharField(caption, p + 448, kTextRoom);
  errorBarSize = GetU16(p + 704);
  v6BackgroundIndex = GetU16(p + 706);
  frameDrawn = GetU16(p + 708);
  v6DataAreaIndex = GetU16(p + 710);
  v6LegendBackIndex = GetU16(p + 712);
  legendTransparent = GetU16(p + 714);
  for (int k = 0; k < 3; ++k) {
    lamps[k].angleXY = GetI16(p + 716 + 8 * k);
    lamps[k].angleXZ = GetI16(p + 718 + 8 * k);
    lamps[k].colour = GetI32(p + 720 + 8 * k);
  }
  ignoreFaceOrientation = GetU16(p + 740);
  options3D = GetU16(p + 742);
  minorTickSize = GetU16(p + 744);
  gridPenWidth = GetU16(p + 746);
  frameExtentBits = GetU16(p + 748);
  ReadCharField(legendTitle, p + 750, kTextRoom);
  legendFlags = GetU16(p + 1006);
  maxContourLines = GetU16(p + 1008);
  legendTextSize = GetU16(p + 1010);
  legendBackground = GetI32(p + 1012);
  dataAreaColour = GetI32(p + 1016);
  backgroundColour = GetI32(p + 1020);
  freeTextColour = GetI32(p + 1024);
  axisArrowSize = GetU16(p + 1028);
  axisArrowFilled = GetU16(p + 1030);
  maxPoints = GetI32(p + 1032);
  contourColourDensity = GetU16(p + 1036);
  std::memcpy(reserved1038, p + 1038, sizeof reserved1038);
  reserved1908 = GetU16(p + 1908);
}
