/*
 * Fills axis descriptions with ids, names and positions, and keeps a diagram's axis groups in a
 * linked list that owns them through raw pointers. A group enters the list with Insert and leaves
 * it with Remove, which wraps it in a unique_ptr; Clear destroys groups by dropping what Remove
 * returns. GetGroup and Remove check the index against count before walking from head, so count
 * has to change together with the chain.
 */
#include "diagram/axis/axis_group.h"

#include "base/text/text_routines.h"

#include <cstdio>
#include <cstring>

namespace {

const char kLetters[] = "XYZ";

// 3-D positions (pos, pos2) by group mod 4 and kind.
constexpr double kPositions3D[4][3][2] = {
    {{0, 0}, {0, 1}, {0, 0}},
    {{1, 0}, {0, 0}, {0, 1}},
    {{1, 1}, {1, 0}, {1, 1}},
    {{0, 1}, {1, 1}, {1, 0}},
};

int KindOf(int axis) { return axis < 0 ? 0 : axis > 2 ? 2 : axis; }

// "%c%d-Achse" with the group counted from 1, cut to the name field.
void NumberedName(char *name, int axis, int group) {
  char text[32];
  std::snprintf(text, sizeof text, "%c%d-Achse", kLetters[KindOf(axis)], group + 1);
  std::memset(name, 0, AxisSpec::kNameRoom);
  StrCopyN(name, text, AxisSpec::kNameRoom);
}

} // namespace

void DefaultAxisName(char *name, int axis, int group) {
  std::memset(name, 0, AxisSpec::kNameRoom);
  const int kind = KindOf(axis);
  if (group == 0)
    StrCopyN(name, kind == 0 ? "X-Achse" : "Y-Achse", AxisSpec::kNameRoom);
  else if (group == 1)
    StrCopyN(name, kind == 0 ? "Obere Achse" : "Rechte Achse", AxisSpec::kNameRoom);
  else
    NumberedName(name, axis, group);
}

void AxisSpec::Init(int axis, int group) {
  id = static_cast<uint32_t>(group * 3 + axis);
  NumberedName(name, axis, group);
  // Further pairs of groups stand 0.05 further out on both sides.
  const int k = group / 2;
  // Even groups step below 0 and odd ones above 1: group 2 has k = 1 and stands at -0.05, group 3
  // at 1.05.
  pos = (group & 1) ? 1 + k * 0.05 : -k * 0.05;
  type = AXIS_LINEAR;
  link = 0;
  grid = group == 0 ? -0.01 : 0;
}

void AxisSpec::InitDefault(int axis, int group) {
  Init(axis, group);
  if (group != 0 && group != 1)
    return;
  DefaultAxisName(name, axis, group);
  if (group == 1) {
    type = AXIS_UNDIVIDED;
    // In group 0 the id equals the kind, so axis + 1 is the link value for the same kind there.
    link = axis + 1;
  }
}

void AxisSpecRange::Init(int axis, int group) {
  AxisSpec::Init(axis, group);
  // The double remainder keeps the row within 0..3 even for a negative group: -1 % 4 is -1 in C++
  // and becomes 3.
  const double *p = kPositions3D[((group % 4) + 4) % 4][KindOf(axis)];
  pos = p[0];
  pos2 = p[1];
  grid = 0;
  grid2 = 0;
}

// ---- groups ---------------------------------------------------------------------

Axis *AxisGroup::Get(int k) const {
  switch (k) {
  case 0:
    return x.get();
  case 1:
    return y.get();
  case 2:
    return z.get();
  default:
    return nullptr;
  }
}

std::unique_ptr<Axis> *AxisGroup::Slot(int k) {
  switch (k) {
  case 0:
    return &x;
  case 1:
    return &y;
  case 2:
    return &z;
  default:
    return nullptr;
  }
}

void AxisGroup::DeleteAxis(int k) {
  if (auto *slot = Slot(k))
    slot->reset();
}

void AxisGroup::ReplaceAxis(int k, std::unique_ptr<Axis> axis) {
  if (auto *slot = Slot(k))
    *slot = std::move(axis);
}

AxisGroup *AxisGroupList::GetGroup(int32_t n) const {
  if (!Exists(n))
    return nullptr;
  AxisGroup *g = head;
  for (int32_t i = 0; g && i < n; ++i)
    g = g->next;
  return g;
}

int32_t AxisGroupList::Insert(AxisGroup *group, int32_t pos) {
  if (!group)
    return -1;
  if (pos >= 0 && pos <= count) {
    AxisGroup **link = &head;
    for (int32_t i = 0; i < pos && *link; ++i)
      link = &(*link)->next;
    group->next = *link;
    *link = group;
  } else {
    AxisGroup **link = &head;
    while (*link)
      link = &(*link)->next;
    *link = group;
  }
  return ++count;
}

std::unique_ptr<AxisGroup> AxisGroupList::Remove(int32_t n) {
  if (!Exists(n))
    return nullptr;
  AxisGroup **link = &head;
  for (int32_t i = 0; i < n && *link; ++i)
    link = &(*link)->next;
  AxisGroup *g = *link;
  if (!g)
    return nullptr;
  *link = g->next;
  g->next = nullptr;
  --count;
  return std::unique_ptr<AxisGroup>(g);
}

void AxisGroupList::Clear() {
  while (count > 0 && head)
    Remove(0);
  head = nullptr;
  count = 0;
}

uint32_t NextAxisId(uint32_t id, int dims) {
  // With dims 2, id 1 would go on to 2, a Z id, so it skips to 3; with dims 3 the remainder stays
  // below dims and nothing is skipped.
  return static_cast<int>((id + 1) % 3) >= dims ? id + 2 : id + 1;
}

int32_t RotateIndex(int32_t i, int32_t step, int32_t n) {
  if (n <= 0)
    return 0;
  // The 64-bit sum cannot overflow. The remainder takes the sign of the sum, so i = 0, step = -1,
  // n = 3 gives -1, which is raised to 2.
  const int32_t r = static_cast<int32_t>((int64_t{i} + step) % n);
  return r < 0 ? r + n : r;
}

int32_t CycleCounter(int32_t c, int32_t n) { return c + 1 >= n ? 0 : c + 1; }
