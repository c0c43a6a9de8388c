#pragma once
// Between the array readers of the diagram records and a curve: the three arrays read, owned
// by whoever holds the record until a curve takes them.

#include "base/array/arry.h"

#include <memory>

// Record headers of the diagram entries.
constexpr uint16_t kDiagramHeaderTag = 28292;
constexpr uint32_t kDiagramHeaderSize = 126;
constexpr uint16_t kCurveHeaderTag = 27292;
constexpr uint32_t kCurveHeaderSize = 124;
constexpr uint32_t kProjectStamp = 0x50726A00; // content stamp of project files, low byte cleared
constexpr uint16_t kCurveDataInApp = 0xFFFF;

struct CurveArrays {
  std::unique_ptr<Arry> x, y, z;
};

// The first present array to X; a lone vector becomes Y over X = 0..n-1, a lone matrix Z over
// its indexes. A message text on failure (the arrays freed), else null.
const char *MakeCurveArrays(CurveArrays &arrays);
