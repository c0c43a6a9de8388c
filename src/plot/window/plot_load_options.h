#pragma once
// What a plot window loads from a file and where it goes, remembered from one load to the next
// and across the files of one drop.

#include <cstdint>

class PlotWindow;

// Kinds of a load.
enum : int16_t {
  PlotLoadWhole = 0,
  PlotLoadSettings = 1,
  PlotLoadDiagrams = 2,
  PlotLoadParts = 3,
};

// Parts of a diagram (bits of `parts`).
enum : uint16_t {
  PlotPartAxes = 0x01,
  PlotPartLayout = 0x02,
  PlotPartTemplate = 0x04,
  PlotPartCurves = 0x08,
  PlotPartDataOnly = 0x10,
  PlotPartReplaceAxes = 0x20,
  PlotPartAll = 0x3F,
};

// What a source offers (bits of `available`).
enum : uint16_t {
  PlotHasSettings = 1,
  PlotHasDiagrams = 2,
  PlotHasData = 4,
  PlotHasAxes = 8,
  PlotHasCurves = 16,
  PlotHasTemplates = 32,
};

// Series values of a drop of several files.
enum : int32_t {
  PlotSeriesNone = 0,
  PlotSeriesFirst = 1,
  PlotSeriesConfirmed = 2,
  PlotSeriesLast = 3,
};

struct PlotLoadOptions {
  PlotWindow *window = nullptr;
  int32_t targetCurve = 0;   // from 1; 0 appends
  int32_t targetDiagram = 0; // from 1; 0 makes a new diagram
  int16_t kind = PlotLoadDiagrams;
  uint16_t parts = PlotPartCurves;
  uint16_t available = PlotHasData;
  int16_t remembered = 0;
  int32_t series = PlotSeriesNone;
  int32_t dialogOpen = 0;

  // Whether the available mask allows a kind.
  bool KindAllowed(int kind) const;
  // The parts the source offers; data only when it offers none.
  uint16_t PartsAvailable() const;
};
