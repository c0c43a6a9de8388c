#pragma once
// A diagram's axes: a singly linked list of groups, each with an X, a Y and (3-D) a Z axis. An
// axis id is group * 3 + 0/1/2. New axes are made from descriptions (AxisSpec, AxisSpecRange)
// that templates and the diagram-creation profile fill.

#include "diagram/axis/axis.h"

#include <cstdint>
#include <memory>

struct AxisSpec {
  static constexpr int kNameRoom = 16;

  double pos = 0.0;           // becomes pos0
  int32_t type = AXIS_LINEAR; // 0 = hidden
  char name[kNameRoom] = {};
  double grid = 0.0; // becomes grid0
  int32_t link = 0;  // 1 + id of the followed axis; 0 none
  uint32_t id = 0;   // group * 3 + kind

  // Name "%c%d-Achse", positions stepping out by 0.05 per pair of groups, linear, unlinked;
  // dotted grid for group 0.
  void Init(int axis, int group);
  // As Init with the default names of groups 0 and 1; group 1 undivided and linked to group 0.
  void InitDefault(int axis, int group);
};

struct AxisSpecRange : AxisSpec {
  double pos2 = 0.0;  // becomes pos1
  double grid2 = 0.0; // becomes grid1

  // As AxisSpec::Init, with the 3-D positions of the group and no grid.
  void Init(int axis, int group);
  void InitFromId(uint32_t axisId) {
    Init(static_cast<int>(axisId % 3), static_cast<int>(axisId / 3));
  }
  void SetPos(double p, double p2) {
    pos = p;
    pos2 = p2;
  }
  void SetGrid(double g, double g2) {
    grid = g;
    grid2 = g2;
  }
};

// The default name of an axis of the given kind (0..2) and group into a 16-byte field.
void DefaultAxisName(char *name, int axis, int group);

class AxisGroup {
public:
  std::unique_ptr<Axis> x, y, z;
  AxisGroup *next = nullptr; // owned by the list

  bool IsEmpty() const { return !x && !y && !z; }
  // Axis k (0..2); null for other k.
  Axis *Get(int k) const;
  std::unique_ptr<Axis> *Slot(int k);
  void DeleteAxis(int k);
  // The old axis k is deleted; the group owns the new one.
  void ReplaceAxis(int k, std::unique_ptr<Axis> axis);
};

class AxisGroupList {
public:
  AxisGroupList() = default;
  AxisGroupList(const AxisGroupList &) = delete;
  AxisGroupList &operator=(const AxisGroupList &) = delete;
  ~AxisGroupList() { Clear(); }

  AxisGroup *head = nullptr;
  int32_t count = 0;

  // Null when n is not below count.
  AxisGroup *GetGroup(int32_t n) const;
  bool Exists(int32_t n) const { return static_cast<uint32_t>(n) < static_cast<uint32_t>(count); }
  // Takes ownership. Linked in before the group at pos for 0 <= pos <= count, else appended
  // (its next left as it is). -1 for a null group, else the new count.
  int32_t Insert(AxisGroup *group, int32_t pos);
  // Unlinks the n-th group and hands it over with its axes; null when out of range.
  std::unique_ptr<AxisGroup> Remove(int32_t n);
  void Delete(int32_t n) { Remove(n); }
  void Clear();
};

// Next axis id when walking axes of a diagram with dims kinds (2 in 2-D: 0, 1, 3, 4, 6...).
uint32_t NextAxisId(uint32_t id, int dims);
// (i + step) mod n, non-negative.
int32_t RotateIndex(int32_t i, int32_t step, int32_t n);
// c + 1, back to 0 at n.
int32_t CycleCounter(int32_t c, int32_t n);
