// A diagram's axes: groups, links, reference axes of curves, fitting axis ranges to the data,
// type changes, exchanging X and Y, and the projection onto the page.

#include "diagram/diagram.h"

#include "base/text/any_error.h"
#include "diagram/array_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

namespace {
constexpr char kAxisNotShown[] = "Die Achse kann in diesem Diagramm-Typ nicht angezeigt werden!";
constexpr char kNoReferenceAxis[] = "Bezugsachse fehlt";
// Bits 0 to 14 of a curve's mask stand for groups 0 to 14; bit 15 has no group here and is carried
// along unchanged when the mask is rebuilt.
constexpr int kMaskGroups = 15; // the 15-bit group mask of curves
// A right angle in radians, cut off just below pi/2, so its tangent is huge but finite and
// positive.
constexpr double kTopViewAngle = 1.570796326794;

// An axis id is group * 3 + kind, so id 7 is kind 1 in group 2. Negative ids have to be filtered
// out before these two are called, because % and / would give a negative kind or group 0.
int KindOf(int32_t id) { return static_cast<int>(id % 3); }
int GroupOf(int32_t id) { return static_cast<int>(id / 3); }

// Both bits of every direction pair of a marks word exchanged.
uint16_t SwapMarkPairs(uint16_t m) {
  // The low 12 bits hold six pairs and the top four bits pass through. Example: 0x6 (binary 01 10)
  // becomes 0x9 (10 01).
  return static_cast<uint16_t>((m & ~0xFFFu) | ((m >> 1) & 0x555u) | ((m & 0x555u) << 1));
}
// Every pair merged into its lower bit.
uint16_t MergeMarkPairs(uint16_t m) {
  // The upper bit of each pair ends up clear: 0x6 (01 10) becomes 0x5 (01 01). Bit 12, shifted
  // down to bit 11, is masked out and can't leak into the pairs.
  return static_cast<uint16_t>((m & ~0xFFFu) | ((m | m >> 1) & 0x555u));
}
} // namespace

// ---- axes and groups ---------------------------------------------------------------------

Axis *Diagram::GetAxis(int kind, int group) const {
  // Kinds beyond Dims() count as absent even if the group holds such an axis. Code that must reach
  // hidden axes asks the group directly.
  if (kind < 0 || kind >= Dims() || group < 0)
    return nullptr;
  const AxisGroup *g = groups.GetGroup(group);
  return g ? g->Get(kind) : nullptr;
}

Axis *Diagram::GetAxisById(int32_t id) const {
  return id < 0 ? nullptr : GetAxis(KindOf(id), GroupOf(id));
}

bool Diagram::HasGroup(int group) const { return groups.Exists(group); }

int32_t Diagram::GroupCount() const { return groups.count; }

void Diagram::PutAxis(int kind, int group, Axis *axis) {
  // Ownership is taken before the arguments are checked, so an axis refused for its kind or group
  // is destroyed here and the caller's pointer is dead.
  std::unique_ptr<Axis> owned(axis);
  if (kind < 0 || kind > 2 || group < 0)
    return;
  // Empty groups fill the gap up to the requested index: with one group present, storing into
  // group 3 adds three more.
  while (groups.count <= group)
    groups.Insert(new AxisGroup, -1);
  if (owned) {
    owned->diagram = this;
    // The id is rewritten from the slot, whatever the axis carried before; lookups and links rely
    // on id and position agreeing.
    owned->id = static_cast<uint32_t>(group * 3 + kind);
  }
  groups.GetGroup(group)->ReplaceAxis(kind, std::move(owned));
  layoutDirty = true;
}

const char *Diagram::InsertAxis(Axis *axis, int group) {
  if (!axis)
    return nullptr;
  // Only the kind comes from the axis's own id; the group is the one passed in.
  const int kind = static_cast<int>(axis->id % 3);
  PutAxis(kind, group, axis);
  // The message is a notice, not a refusal: the axis has been stored and appears once the type
  // shows a third kind.
  return (kind == 2 && type == Diag2D) ? kAxisNotShown : nullptr;
}

Axis *Diagram::AddAxisFromSpec(const AxisSpec &spec) {
  auto *axis = new Axis;
  axis->InitFromSpec(this, spec);
  PutAxis(static_cast<int>(spec.id % 3), static_cast<int>(spec.id / 3), axis);
  // The diagram owns the axis; the returned pointer lasts until that slot is replaced or deleted.
  return axis;
}

Axis *Diagram::AddAxisCopy(const AxisSpecRange &spec) {
  auto *axis = new Axis;
  axis->InitFromSpecRange(this, spec);
  PutAxis(static_cast<int>(spec.id % 3), static_cast<int>(spec.id / 3), axis);
  return axis;
}

Axis *Diagram::AddDefaultAxis(int kind, int group) {
  if (type == Diag2D) {
    AxisSpec spec;
    spec.Init(kind, group);
    return AddAxisFromSpec(spec);
  }
  AxisSpecRange spec;
  spec.Init(kind, group);
  return AddAxisCopy(spec);
}

Axis *Diagram::AddNamedAxis(int kind, int group, const char *name, double value) {
  // Tested before the allocation, since PutAxis would destroy a refused axis and the pointer
  // returned below would dangle.
  if (kind < 0 || kind > 2 || group < 0)
    return nullptr;
  auto *axis = new Axis;
  axis->InitNamed(this, value, name);
  PutAxis(kind, group, axis);
  return axis;
}

void Diagram::DeleteAxis(int32_t id) {
  if (id < 0)
    return;
  // Goes through the group instead of GetAxisById, so that an axis hidden by the current type can
  // be deleted too.
  AxisGroup *g = groups.GetGroup(GroupOf(id));
  Axis *axis = g ? g->Get(KindOf(id)) : nullptr;
  if (!axis)
    return;
  // Followers of the axis follow what it followed.
  const int16_t inherited = axis->link == id + 1 ? int16_t{0} : axis->link;
  // A link holds the target id plus 1, and 0 means none. If axis 6 follows 3 and 3 follows 0,
  // deleting axis 3 changes the link of axis 6 from 4 to 1. This must run while the axis still
  // exists, and ids and slots stay as they are.
  for (AxisGroup *h = groups.head; h; h = h->next)
    for (int k = 0; k < 3; ++k)
      if (Axis *a = h->Get(k); a && a != axis && a->link == id + 1)
        a->link = inherited;
  g->DeleteAxis(KindOf(id));
  layoutDirty = true;
}

void Diagram::DeleteAxisGroup(int group) {
  if (!groups.Exists(group))
    return;
  // The axes go first, while all ids still match their positions, so that followers in other
  // groups are handed on before anything is renumbered.
  for (int k = 0; k < 3; ++k)
    DeleteAxis(group * 3 + k);
  if (group < kMaskGroups - 1) {
    // Closes the gap in each curve's mask: bits below the group stay, bits above move down by one.
    // Deleting group 1 from mask 1011 keeps the lowest bit, brings group 3 down to bit 2 and gives
    // 101.
    const uint32_t low = (1u << group) - 1;
    for (Curve *c = curves; c; c = c->next) {
      const auto m = static_cast<uint16_t>(c->groupMask);
      const uint32_t bits = m & 0x7FFFu;
      const uint32_t moved = (bits & low) | ((bits >> (group + 1)) << group);
      c->groupMask = static_cast<int16_t>((m & 0x8000u) | (moved & 0x7FFFu));
    }
  }
  groups.Delete(group);
  // Later groups have moved up one place, which lowers the ids of their axes by 3, and links to
  // them must follow.
  for (AxisGroup *h = groups.head; h; h = h->next)
    for (int k = 0; k < 3; ++k)
      if (Axis *a = h->Get(k); a && a->link > 0 && GroupOf(a->link - 1) > group)
        a->link = static_cast<int16_t>(a->link - 3);
  // Ids are rebuilt from the new positions, hidden axes included.
  int g = 0;
  for (AxisGroup *h = groups.head; h; h = h->next, ++g)
    for (int k = 0; k < 3; ++k)
      if (Axis *a = h->Get(k))
        a->id = static_cast<uint32_t>(g * 3 + k);
  layoutDirty = true;
}

void Diagram::AppendAxisGroup(AxisGroup *group) {
  if (!group)
    return;
  // Cut from any former chain, so that only this one group joins the list.
  group->next = nullptr;
  // Read before the insertion: the old count is the index the new group gets. Links inside the
  // group are not translated, so they are read as ids of this diagram.
  const int g = groups.count;
  for (int k = 0; k < 3; ++k)
    if (Axis *a = group->Get(k)) {
      a->diagram = this;
      a->id = static_cast<uint32_t>(g * 3 + k);
    }
  groups.Insert(group, -1);
  layoutDirty = true;
}

void Diagram::SetAxisLink(int32_t id, int32_t target) {
  Axis *a = GetAxisById(id);
  // GetAxisById hides kinds the current type doesn't show; their links can still be set through
  // the group.
  if (!a && id >= 0)
    if (const AxisGroup *g = groups.GetGroup(GroupOf(id)))
      a = g->Get(KindOf(id));
  // A target of -1 clears the link, and so does linking an axis to itself.
  if (a)
    a->link = static_cast<int16_t>(target == id ? 0 : target + 1);
}

// Passing -1 as the new target removes the links. The old id must be a real one, since -1 would
// match each axis that has no link.
void Diagram::RetargetAxisLinks(int32_t from, int32_t to) {
  for (AxisGroup *h = groups.head; h; h = h->next)
    for (int k = 0; k < 3; ++k)
      if (Axis *a = h->Get(k); a && a->link == from + 1)
        a->link = static_cast<int16_t>(to + 1);
}

Axis *Diagram::ResolveAxisLink(int32_t id, bool sameKindOnly, bool acceptCycle) const {
  Axis *start = GetAxisById(id);
  if (!start)
    return nullptr;
  // Follows links to the end of the chain. If axis 6 has link 4, axis 3 has link 1 and axis 0 has
  // none, id 6 yields axis 0. A self-link or a link to an absent or hidden axis also ends the
  // chain, and the last axis reached is returned.
  Axis *cur = start;
  int32_t curId = id;
  // A chain longer than the axes present runs in a circle that misses the start.
  const int32_t limit = 3 * groups.count + 1;
  for (int32_t steps = 0;; ++steps) {
    const int32_t target = cur->link - 1;
    if (cur->link <= 0 || target == curId)
      break;
    Axis *next = GetAxisById(target);
    if (!next)
      break;
    // On a circle the caller chooses between the starting axis itself and null.
    if (next == start || steps > limit)
      return acceptCycle ? start : nullptr;
    cur = next;
    curId = target;
  }
  // Only the end of the chain is compared; axes of another kind on the way don't matter.
  if (sameKindOnly && KindOf(curId) != KindOf(id))
    return nullptr;
  return cur;
}

// Each follower copies from the end of its chain, not from its direct target, and chain ends are
// never overwritten here. The order of groups therefore doesn't affect the result. Axes in a
// circle get null and keep their own scaling.
void Diagram::ApplyAxisLinks() {
  const int dims = Dims();
  int g = 0;
  for (AxisGroup *h = groups.head; h; h = h->next, ++g)
    for (int k = 0; k < dims; ++k) {
      Axis *a = h->Get(k);
      if (!a || a->link <= 0)
        continue;
      const Axis *source = ResolveAxisLink(g * 3 + k, false, false);
      if (source && source != a)
        a->CopyScaling(*source);
    }
}

Axis *Diagram::FindAxis(int kind, int group, uint32_t options) const {
  // Option bits: 1 rejects axes whose type is not above AXIS_UNDIVIDED, 2 permits a search in the
  // other groups, 8 follows links, which may lead to an axis of another kind.
  auto accept = [&](int g) -> Axis * {
    Axis *a = (options & 8) ? ResolveAxisLink(kind + 3 * g, false, true) : GetAxis(kind, g);
    if (a && (options & 1) && a->type <= AXIS_UNDIVIDED)
      return nullptr;
    return a;
  };
  if (Axis *a = accept(group))
    return a;
  if (!(options & 2))
    return nullptr;
  for (int g = 0; g < groups.count; ++g)
    if (g != group)
      if (Axis *a = accept(g))
        return a;
  return nullptr;
}

int32_t Diagram::CountAxes(bool all) const {
  const int kinds = all ? 3 : Dims();
  int32_t n = 0;
  for (const AxisGroup *h = groups.head; h; h = h->next)
    for (int k = 0; k < kinds; ++k)
      if (h->Get(k))
        ++n;
  return n;
}

Axis *Diagram::ReferenceAxis(int kind, const Curve *curve) const {
  if (kind < 0 || kind >= Dims())
    return nullptr;
  // The cast to 16 bits stops a negative mask from sign-extending into higher groups. Without a
  // curve the first 32 groups all qualify.
  const uint32_t mask = curve ? static_cast<uint16_t>(curve->groupMask) : 0xFFFFFFFFu;
  // The first pass looks only at groups in the curve's mask, the second at all groups. Within a
  // pass a divided axis wins over an earlier undivided one, but an undivided axis in the curve's
  // own groups still beats a divided one elsewhere.
  for (int pass = 0; pass < 2; ++pass) {
    Axis *first = nullptr;
    int g = 0;
    for (const AxisGroup *h = groups.head; h; h = h->next, ++g) {
      // The test for 32 comes first because shifting a 32-bit mask by 32 or more is undefined.
      if (pass == 0 && (g >= 32 || !((mask >> g) & 1)))
        continue;
      if (!h->Get(kind))
        continue;
      Axis *a = ResolveAxisLink(kind + 3 * g, false, true);
      if (!a)
        continue;
      if (a->type > AXIS_UNDIVIDED)
        return a;
      if (!first)
        first = a;
    }
    if (first)
      return first;
  }
  return nullptr;
}

Axis *Diagram::CheckedReferenceAxis(int kind, const Curve *curve) {
  Axis *a = ReferenceAxis(kind, curve);
  if (!a)
    error.Set(DrawErrCodeNoRefAxis, DrawErrProblem, CtxDrawCurve, CurveIndex(curve),
              kNoReferenceAxis);
  return a;
}

// The bit position is the kind, so logarithmic axes of kinds 0 and 2 together give 5. No axis
// counts as linear.
uint32_t Diagram::LogAxisBit(const Curve *curve, int kind) const {
  const Axis *a = ReferenceAxis(kind, curve);
  return (a && a->IsLogData()) ? 1u << kind : 0u;
}

uint32_t Diagram::LogAxisBits(const Curve *curve) const {
  uint32_t bits = 0;
  for (int k = 0; k < Dims(); ++k)
    bits |= LogAxisBit(curve, k);
  return bits;
}

// ---- fitting ranges ---------------------------------------------------------------------

const char *Diagram::FitAxisRange(Axis &axis, int32_t id, int32_t option, int32_t mode) {
  const int kind = KindOf(id);
  const int groupCount = groups.count;
  // Clamped so that the shift below stays within the mask's group bits.
  int g = std::min(GroupOf(id), kMaskGroups - 1);
  uint32_t mask = 0;
  int32_t found = -1;
  const int tries = std::max(1, std::min(groupCount, kMaskGroups));
  // Looks for a group that some curve uses. The mask joins group g with the groups whose axis
  // links directly to it: for id 4, a group 2 axis with link 5 gives 110. If no curve matches, g
  // steps down and wraps to the top, so with three groups a start at 1 tries 1, 0, 2.
  for (int t = 0; t < tries && found < 0; ++t) {
    mask = 1u << g;
    for (int h = 0; h < std::min(groupCount, kMaskGroups); ++h)
      if (const Axis *a = GetAxis(kind, h); a && a->link == g * 3 + kind + 1)
        mask |= 1u << h;
    int32_t i = 0;
    for (const Curve *c = curves; c; c = c->next, ++i)
      if ((static_cast<uint16_t>(c->groupMask) & mask) || ReferenceAxis(kind, c) == &axis) {
        found = i;
        break;
      }
    if (found < 0)
      g = g > 0 ? g - 1 : std::max(0, std::min(groupCount, kMaskGroups) - 1);
  }
  double lo = 0, hi = 0;
  bool any = false;
  try {
    int32_t i = 0;
    for (Curve *c = curves; c; c = c->next, ++i) {
      // Curves before the first match have already failed the same test. If nothing matched in any
      // group, found stays -1 and all curves count.
      if (i < std::max(found, 0))
        continue;
      if (found >= 0 && !(static_cast<uint16_t>(c->groupMask) & mask) &&
          ReferenceAxis(kind, c) != &axis)
        continue;
      double range[2];
      if (!c->DataRange(kind, Dims(), range, mode != 0, LogAxisBit(c, kind)))
        continue;
      if (!any) {
        // DataRange delivers the upper bound in range[0] and the lower in range[1]. The first
        // usable curve sets both, so the initial zeros don't widen the range.
        hi = range[0];
        lo = range[1];
        any = true;
      } else {
        hi = std::max(hi, range[0]);
        lo = std::min(lo, range[1]);
      }
    }
  } catch (const AnyError &e) {
    // The returned text belongs to error and holds only until that text changes. The axis range is
    // left unfitted.
    error.Clear();
    error.Set(DrawErrCodeAxisFit, DrawErrFailure, CtxComputeAxis, id, e.GetText());
    return error.text.c_str();
  } catch (const std::exception &) {
    error.Clear();
    error.Set(DrawErrCodeAxisFit, DrawErrFailure, CtxComputeAxis, id, "Ausnahmefehler");
    return error.text.c_str();
  }
  // If no curve supplied a range, lo and hi are both 0 here.
  axis.FitRange(lo, hi, option != 0);
  layoutDirty = true;
  return nullptr;
}

const char *Diagram::FitAxisToCurves(int32_t id, int32_t option, int32_t mode) {
  Axis *axis = GetAxisById(id);
  // Null means no error, also when there was nothing to fit.
  if (!curves || !axis)
    return nullptr;
  return FitAxisRange(*axis, id, option, mode);
}

const char *Diagram::AutoScaleAxis(int32_t id, int32_t option) {
  Axis *axis = GetAxisById(id);
  // An axis linked to another is not fitted, since ApplyAxisLinks gives it the scaling of its
  // source. A self-link counts as unlinked.
  if (!axis || (axis->link > 0 && axis->link != id + 1))
    return nullptr;
  // In the top view the first two kinds ignore the caller's option; they are fitted with 0 and
  // then get their ticks from AutoTicks.
  if (type == DiagTopView && KindOf(id) < 2) {
    if (const char *e = FitAxisToCurves(id, 0, 0))
      return e;
    if (curves)
      axis->AutoTicks();
    return nullptr;
  }
  return FitAxisToCurves(id, option, 0);
}

const char *Diagram::FitOpenAxes(const Curve *curve, int32_t option) {
  const char *result = nullptr;
  for (int kind = 0; kind < Dims() && !result; ++kind)
    if (Axis *axis = ReferenceAxis(kind, curve); axis && axis->rangeOpen)
      result = AutoScaleAxis(static_cast<int32_t>(axis->id), option);
  // Runs even after an error, so that followers take over whatever was fitted before it.
  ApplyAxisLinks();
  return result;
}

const char *Diagram::AutoScaleKind(int32_t id, int32_t option) {
  const char *result = nullptr;
  // Steps through the same kind from the given group onwards: with three groups, id 4 covers 4 and
  // 7 but not 1.
  for (int32_t i = id; i >= 0 && i < 3 * groups.count && !result; i += 3)
    result = AutoScaleAxis(i, option);
  ApplyAxisLinks();
  return result;
}

const char *Diagram::AutoScaleGroup(int group, int32_t option) {
  const char *result = nullptr;
  for (int k = 0; k < 3 && !result; ++k)
    result = AutoScaleAxis(group * 3 + k, option);
  ApplyAxisLinks();
  return result;
}

const char *Diagram::AutoScaleAll(int32_t option) {
  const char *result = nullptr;
  for (int32_t i = 0; i < 3 * groups.count && !result; ++i)
    result = AutoScaleAxis(i, option);
  ApplyAxisLinks();
  return result;
}

// ---- type changes -------------------------------------------------------------------------

void Diagram::SwapXY() {
  for (Curve *c = curves; c; c = c->next)
    c->SetSwap(-1);
  int g = 0;
  for (AxisGroup *h = groups.head; h; h = h->next, ++g) {
    // The axes trade slots, so their ids must be renewed; links are translated afterwards in a
    // separate pass.
    std::swap(h->x, h->y);
    for (int k = 0; k < 2; ++k)
      if (Axis *a = h->Get(k))
        a->id = static_cast<uint32_t>(g * 3 + k);
  }
  for (AxisGroup *h = groups.head; h; h = h->next)
    for (int k = 0; k < 3; ++k) {
      Axis *a = h->Get(k);
      if (!a)
        continue;
      if (a->link > 0) {
        const int32_t t = a->link - 1;
        // The target keeps its group and changes its kind: link 4 (id 3, kind 0) becomes 5 (id 4,
        // kind 1), and the reverse. Links to kind 2 stay.
        if (KindOf(t) == 0)
          a->link = static_cast<int16_t>(a->link + 1);
        else if (KindOf(t) == 1)
          a->link = static_cast<int16_t>(a->link - 1);
      }
      if (type != Diag2D) {
        std::swap(a->grid0, a->grid1);
        std::swap(a->pos0, a->pos1);
      }
    }
  UpdateAxisGeometry();
}

void Diagram::ChangeType(int newType) {
  const int old = type;
  // Set first, because Dims(), the axis lookups and the fit below must already work with the new
  // type.
  type = static_cast<int16_t>(newType);
  // The vertical axis sits in y in two dimensions and in z otherwise, so the slots are exchanged
  // only when Diag2D is entered or left.
  if ((old == Diag2D) != (newType == Diag2D)) {
    int g = 0;
    for (AxisGroup *h = groups.head; h; h = h->next, ++g) {
      std::swap(h->y, h->z);
      for (int k = 1; k < 3; ++k)
        if (Axis *a = h->Get(k))
          a->id = static_cast<uint32_t>(g * 3 + k);
    }
    const int shown = Dims();
    for (AxisGroup *h = groups.head; h; h = h->next)
      for (int k = 0; k < 3; ++k) {
        Axis *a = h->Get(k);
        if (!a)
          continue;
        if (k < shown && a->link > 0) {
          const int32_t t = a->link - 1;
          if (KindOf(t) == 1)
            a->link = static_cast<int16_t>(a->link + 1);
          else if (KindOf(t) == 2)
            a->link = static_cast<int16_t>(a->link - 1);
        }
        if (k >= 1)
          for (char &ch : a->name) {
            if (!ch)
              break;
            // Every capital Y or Z in the name becomes the letter of the new slot, so the former
            // vertical axis is relabelled along with its move.
            if (ch == 'Y' || ch == 'Z')
              ch = k == 1 ? 'Y' : 'Z';
          }
      }
    if (newType != Diag2D) {
      // The former y axis is now in z, so y is filled only if some group kept a hidden third axis.
      // Otherwise group 0 gets a default one, fitted as id 1.
      bool anyY = false;
      for (AxisGroup *h = groups.head; h && !anyY; h = h->next)
        anyY = h->y != nullptr;
      if (!anyY) {
        AxisSpecRange spec;
        spec.Init(1, 0);
        AddAxisCopy(spec);
        FitAxisToCurves(1, 1, 1);
      }
    }
    for (AxisGroup *h = groups.head; h; h = h->next) {
      if (Axis *ax = h->x.get()) {
        // 0xAAA selects the upper bit of each pair; the exchange is made only if one of these is
        // set or the ticks have a negative tickOutside.
        if (newType == Diag2D && ((ax->marks & 0xAAA) || ax->tickOutside < 0))
          ax->marks = SwapMarkPairs(ax->marks);
        std::swap(ax->pos0, ax->pos1);
      }
      if (Axis *ay = h->y.get()) {
        if (newType == Diag2D)
          ay->marks = MergeMarkPairs(ay->marks);
        if (Axis *az = h->z.get()) {
          // The grids are exchanged crosswise, grid0 with grid1, while pos0 is exchanged directly.
          // This needs both axes in the group.
          std::swap(ay->grid1, az->grid0);
          std::swap(ay->grid0, az->grid1);
          std::swap(ay->pos0, az->pos0);
        }
      }
    }
  }
  // Also needed when both types are other than Diag2D, since the projection differs although no
  // slots moved.
  UpdateAxisGeometry();
}

// ---- projection ---------------------------------------------------------------------------

double Diagram::PageAngle() const {
  const double a = angle * M_PI / 180;
  // The slope is stretched by the aspect: 45 degrees with aspect 0.5 gives atan(0.5), about 26.6
  // degrees.
  double pa = std::atan(std::tan(a) * aspect);
  // atan only covers -90 to 90 degrees, so directions pointing left get half a turn added. For 135
  // degrees, 135 + 90 = 225 exceeds 180; with aspect 1, atan gives -45 and the sum is 135 again.
  if (std::fmod(std::fabs(a) + M_PI / 2, 2 * M_PI) > M_PI)
    pa += M_PI;
  return pa;
}

void Diagram::UpdateProjection() {
  effHeight = height;
  zExtent = height;
  if (type == Diag2D) {
    // Without depth the offsets must be zero; the page angle and its sine, cosine and tangent keep
    // their former values and have no meaning here.
    depthDX = depthDY = depthLength = 0;
    return;
  }
  if (type == DiagTopView) {
    pageAngle = kTopViewAngle;
    // Depth runs straight up the page and takes over as the height, while z shrinks to a tiny but
    // non-zero length.
    effHeight = depthLength = 2 * depth;
    zExtent = 1e-8;
  } else {
    depthLength = depth;
    pageAngle = PageAngle();
  }
  pageTan = std::tan(pageAngle);
  pageSin = std::sin(pageAngle);
  pageCos = std::cos(pageAngle);
  depthDX = pageCos * depthLength;
  depthDY = pageSin * depthLength;
}

void Diagram::UpdateAxisGeometry() {
  // The projection comes first because the lengths and the page angle set below are taken from it.
  UpdateProjection();
  ApplyAxisLinks();
  const int vertical = type == Diag2D ? 1 : 2;
  const auto idType = [&](int g, int k) {
    // Type and id share one number: type 1 with id 4 gives 4100. Ids must stay below 4096 to
    // remain separate from the type.
    return static_cast<uint32_t>(type) * 4096u + static_cast<uint32_t>(g * 3 + k);
  };
  int g = 0;
  for (AxisGroup *h = groups.head; h; h = h->next, ++g) {
    if (Axis *a = h->Get(0))
      a->SetLayout(idType(g, 0), width, 0, 0);
    if (Axis *a = h->Get(vertical))
      a->SetLayout(idType(g, vertical), zExtent, M_PI / 2, M_PI / 2);
    if (type != Diag2D)
      if (Axis *a = h->Get(1))
        a->SetLayout(idType(g, 1), depthLength, angle * M_PI / 180, pageAngle);
  }
  layoutDirty = false;
}

// ---- coordinates ----------------------------------------------------------------------------

void Diagram::ToPage(double fx, double fy, double fz, double &px, double &py) const {
  px = x + width * fx;
  // Only in 3D does depth shift a point both sideways and upwards. With x 10, width 100 and
  // depthDX 20, fx = fy = 0.5 gives 10 + 50 + 10 = 70. The other types ignore fz.
  if (type == Diag3D) {
    px += depthDX * fy;
    py = y + effHeight * fz + depthDY * fy;
  } else {
    py = y + effHeight * fy;
  }
}

void Diagram::FromPage(double px, double py, double &fx, double &fy) const {
  // Reverses the flat case of ToPage; no depth offset is removed. Width and effHeight must not be
  // zero.
  fx = (px - x) / width;
  fy = (py - y) / effHeight;
}

void Diagram::ProjectArrays(Arry &ax, Arry &ay, Arry &az) const {
  // Works on double copies, which replace the caller's arrays at the end; the three lengths may
  // differ.
  uint32_t nx = 0, ny = 0, nz = 0;
  Arry cx, cy, cz;
  double *px = DoubleCopy(cx, ax, nx);
  double *py = DoubleCopy(cy, ay, ny);
  double *pz = DoubleCopy(cz, az, nz);
  const double vertical = type == Diag3D ? effHeight : zExtent;
  for (uint32_t i = 0; i < nx; ++i)
    px[i] = x + width * px[i];
  // Z and Y walk together where both hold a point.
  for (uint32_t i = 0; i < nz; ++i)
    pz[i] = y + pz[i] * vertical + (i < ny ? py[i] : 0) * depthDY;
  // Must follow the z loop, which still needs y as fractions. Afterwards ay holds the sideways
  // depth shift, which is not yet contained in ax.
  for (uint32_t i = 0; i < ny; ++i)
    py[i] *= depthDX;
  ax = std::move(cx);
  ay = std::move(cy);
  az = std::move(cz);
}

bool Diagram::PageToData(int32_t curveIndex, const double *point, double *out, bool useAxisScale,
                         int32_t *digits) {
  const Curve *c = GetCurve(curveIndex);
  double f[2];
  FromPage(point[0], point[1], f[0], f[1]);
  bool ok = true;
  for (int k = 0; k < 2; ++k) {
    const Axis *a = ReferenceAxis(k, c);
    if (!a) {
      // Without an axis the plain fraction is returned and the result becomes false, but the other
      // coordinate is still converted.
      out[k] = f[k];
      ok = false;
      if (digits)
        digits[k] = 0;
      continue;
    }
    double v = a->FromFraction(f[k]);
    if (digits) {
      const double span = std::fabs(a->max - a->min);
      const double mag = std::max(std::fabs(a->min), std::fabs(a->max));
      // A narrow range far from zero needs more digits: 1000 to 1001 gives ceil(log10(1001)) = 4,
      // plus 3 makes 7, while 0 to 10 gives 3. The clamp limits the count to 17.
      const double decades = span > 0 && mag > 0 ? std::ceil(std::log10(mag / span)) : 0;
      digits[k] =
          std::isfinite(decades) ? static_cast<int32_t>(std::clamp(decades, 0.0, 14.0)) + 3 : 3;
    }
    // Undone only now, because the digits are derived from min and max on the axis's own scale.
    v = a->Unlog(v);
    out[k] = useAxisScale ? a->ToDisplay(v) : v;
  }
  return ok;
}

double Diagram::DataToFraction(int kind, const Curve *curve, double value, int32_t mask) {
  const Axis *a = CheckedReferenceAxis(kind, curve);
  if (!a)
    return value;
  // A mask of -1 lets the axis decide about the logarithm; any other value decides by the bit of
  // this kind. Without an axis the error is recorded and the value comes back unchanged.
  const uint32_t m = mask == -1 ? (a->IsLogData() ? 1u << kind : 0u) : static_cast<uint32_t>(mask);
  return a->ToFraction(LogIfMasked(value, kind, m));
}

double Diagram::FractionToData(int kind, const Curve *curve, double fraction, int32_t mask) {
  const Axis *a = CheckedReferenceAxis(kind, curve);
  if (!a)
    return fraction;
  const uint32_t m = mask == -1 ? (a->IsLogData() ? 1u << kind : 0u) : static_cast<uint32_t>(mask);
  // Reverse order of DataToFraction: first back to the axis scale, then out of the logarithm.
  return ExpIfMasked(a->FromFraction(fraction), kind, m);
}

void Diagram::DataToFractions(int kind, const Curve *curve, Arry &values, int32_t mask) {
  const Axis *a = CheckedReferenceAxis(kind, curve);
  if (!a)
    return;
  const uint32_t m = mask == -1 ? (a->IsLogData() ? 1u << kind : 0u) : static_cast<uint32_t>(mask);
  LogArrayIfMasked(values, kind, m);
  a->ValuesToFractions(values);
}

void Diagram::FractionsToData(int kind, const Curve *curve, Arry &values, int32_t mask) {
  const Axis *a = CheckedReferenceAxis(kind, curve);
  if (!a)
    return;
  const uint32_t m = mask == -1 ? (a->IsLogData() ? 1u << kind : 0u) : static_cast<uint32_t>(mask);
  // The axis mapping has to be undone before the exponential, as fractions are not logarithms yet.
  a->FractionsToValues(values);
  ExpArrayIfMasked(values, kind, m);
}

double Diagram::PerAxisSpan(int kind, const Curve *curve, double value) {
  const Axis *a = ReferenceAxis(kind, curve);
  // Converts a difference, not a position, so no axis start is subtracted: 5 on a span of 20 gives
  // 0.25. A missing axis gives 0 and, unlike the conversions above, records no error.
  return a ? value / a->SignedSpan() : 0;
}

void Diagram::PerAxisSpans(int kind, const Curve *curve, Arry &values) {
  const Axis *a = ReferenceAxis(kind, curve);
  uint32_t n = 0;
  Arry copy;
  // The caller's array is replaced by the converted copy; without an axis it keeps its length but
  // holds zeros.
  double *v = DoubleCopy(copy, values, n);
  const double span = a ? a->SignedSpan() : 0;
  for (uint32_t i = 0; i < n; ++i)
    v[i] = a ? v[i] / span : 0;
  values = std::move(copy);
}
