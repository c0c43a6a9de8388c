#pragma once
// The fixed records of project files: the project header (entry type 30), the record of each
// saved window (entry type 33) and the header of a data-set group (entry type 29). Each is
// written and read field by field, little-endian.

#include "app/mdi/window_ids.h"
#include "platform/geometry.h"

#include <cstdint>

// Content stamp of a project container: 0x50726A00 + project format.
inline constexpr uint32_t kProjectStampBase = 0x50726A00;
inline constexpr uint32_t kProjectFormat = 1;
inline constexpr uint32_t kProjectStamp = kProjectStampBase + kProjectFormat;

// The save order of the window kinds (the header counts windows in this order).
inline constexpr WindowKind kProjectSaveOrder[9] = {
    WindowKind::DataView,      WindowKind::ProjectDescription,
    WindowKind::CommandWindow, WindowKind::Plot,
    WindowKind::DataGrid,      WindowKind::Fit,
    WindowKind::Optics,        WindowKind::Editor,
    WindowKind::Image};
inline constexpr int kProjectSaveSlots = 12;
// The kinds projects hold and close (all nine).
inline constexpr uint32_t kProjectKinds = 511;
inline constexpr uint16_t kLayerNamesMark = 2336;
inline constexpr uint32_t kNoDialogPosition = 0x80008000;
// The id counters' order in the header.
inline constexpr WindowKind kProjectCounterOrder[7] = {
    WindowKind::DataView, WindowKind::Plot, WindowKind::DataGrid, WindowKind::Editor,
    WindowKind::Optics,   WindowKind::Fit,  WindowKind::Image};

// The first id of a kind's range (0 for Other).
int32_t WindowKindBase(WindowKind kind);

struct ProjectHeader {
  static constexpr uint32_t kSize = 560;
  static constexpr uint16_t kTag = 26146;
  static constexpr uint16_t kTagAlt = 26147;
  enum : uint32_t { HasDescription = 1u << 0, HasVariables = 1u << 1, RecentBase = 8 };

  uint16_t tag = kTag;
  uint16_t version = 2;
  uint32_t dataSetCount = 0;
  uint32_t lastDataSet = 0;
  uint32_t flags = HasVariables;
  uint32_t kindsMask = kProjectKinds;
  int32_t counters[7] = {};       // minus their bases, in kProjectCounterOrder
  uint16_t windowCounts[12] = {}; // in kProjectSaveOrder, three zero words after
  uint32_t currentDataSet = 0;
  int32_t currentPlot = 0; // minus 15302
  uint32_t dialogPosition = kNoDialogPosition;
  uint32_t palette[16] = {};
  int32_t nextLoadTarget = -1;
  uint16_t toolButtons = 0;
  uint16_t layerNamesMark = 0;
  uint32_t currentLayer = 0;

  void Write(unsigned char *p) const;
  void Read(const unsigned char *p);
};

struct ProjectWindowRecord {
  static constexpr uint32_t kSize = 88;
  static constexpr uint16_t kTag = 26113;
  static constexpr uint32_t kMinimize = 0x20000000;
  static constexpr int kExtra = 11;

  uint16_t tag = kTag;
  uint16_t kind = 0;
  uint16_t idOffset = 0;                       // id minus WindowIdBase
  int32_t x = 0, y = 0, width = 0, height = 0; // in the MDI client's coordinates
  uint32_t style = 0;
  uint16_t saveVersion = 0; // 0: no entries of the window follow
  uint16_t saveWord = 0;
  int32_t extra[kExtra] = {};
  uint32_t layerWord = 0; // layer mask in bits 0-15, stacking rank in 16-31

  // The window's id: its kind's base plus the stored offset.
  int32_t WindowId() const;
  platform::Rect Rect() const { return {x, y, x + width, y + height}; }

  void Write(unsigned char *p) const;
  void Read(const unsigned char *p);
};

struct DataSetEntryHeader {
  static constexpr uint32_t kSize = 44;
  static constexpr uint32_t kTag = 26191;
  enum : uint32_t {
    ShapeMask = 0xFF, // low byte of ClassifyXYZ
    OpenGrid = 1u << 16,
    HasName = 1u << 17,
    HasFileName = 1u << 18,
    HasDataLabels = 1u << 19,
  };

  uint32_t tag = kTag;
  uint32_t index = 0;
  uint32_t flags = 0;

  void Write(unsigned char *p) const;
  void Read(const unsigned char *p);
};
