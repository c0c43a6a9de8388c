#include "base/compute/grids.h"

#include "base/array/dset_views.h"
#include "base/array/memory_room.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

const char *const kNotACoordinateList =
    "Der Datensatz hat nicht die Form einer 3D Koordinatenliste!";

namespace {

const char *const kNotAGrid = "Der Datensatz hat nicht die Form eines 3D-Rasters!";
// A grid of irregular points beyond the memory the process can obtain: what it needs and what
// there is, in MB (short enough for an error's room).
const char *const kGridNoMemory = "Das Raster braucht %llu MB, verfügbar sind %llu MB!";

Arry IndexArray(const std::vector<int32_t> &v) {
  Arry a(ArrInt, static_cast<uint32_t>(v.size()));
  std::memcpy(a.Data(), v.data(), v.size() * sizeof(int32_t));
  return a;
}

// The elements of source at the listed positions, in source's element type.
Arry Picked(const Arry &source, const std::vector<int32_t> &positions) {
  Arry out;
  Arry::GatherFrom(out, source, IndexArray(positions), 0);
  return out;
}

const double *Doubles(const Arry &a) { return reinterpret_cast<const double *>(a.Data()); }

// a before b by value, NaN after every number.
int CompareValues(double a, double b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb)
    return na == nb ? 0 : (na ? 1 : -1);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Whether the points in order form f groups of m: one X per group, rising
// from group to group, and in every group the same rising list of Y.
bool IsCompleteGrid(const double *x, const double *y, const std::vector<int32_t> &order, uint32_t f,
                    uint32_t m) {
  for (uint32_t a = 0; a < f; ++a) {
    const double groupX = x[order[a * m]];
    if (a > 0 && !(groupX > x[order[(a - 1) * m]]))
      return false;
    for (uint32_t b = 0; b < m; ++b) {
      const uint32_t p = a * m + b;
      if (!(x[order[p]] == groupX) || !(y[order[p]] == y[order[b]]))
        return false;
      if (b > 0 && !(y[order[p]] > y[order[p - 1]]))
        return false;
    }
  }
  return true;
}

// The distinct values of one coordinate as a new axis (in the source's element
// type), and for every point its index on that axis, -1 when it has none.
struct Axis {
  Arry values;
  std::vector<int32_t> place;
  uint32_t length = 0;
};

Axis DistinctAxis(const Arry &source, const Arry &asDouble) {
  const uint32_t n = asDouble.Length();
  const double *v = Doubles(asDouble);
  Arry sortIdx;
  sortIdx.Create(ArrInt, 1, &n);
  sortIdx.SortIndex(asDouble, true);
  const int32_t *s = reinterpret_cast<const int32_t *>(sortIdx.Data());

  // Each sorted value that differs from its predecessor, the first compared
  // with the last: none when all are equal.
  std::vector<int32_t> kept;
  for (uint32_t i = 0; i < n; ++i)
    if (v[s[i]] != v[s[(i + n - 1) % n]])
      kept.push_back(s[i]);

  Axis axis;
  axis.place.assign(n, 0);
  if (kept.empty()) {
    axis.values = Picked(source, {0});
    axis.length = 1;
    return axis;
  }
  axis.values = Picked(source, kept);
  axis.length = static_cast<uint32_t>(kept.size());
  Arry table(ArrDouble, axis.length);
  double *t = reinterpret_cast<double *>(table.Data());
  for (uint32_t k = 0; k < axis.length; ++k)
    t[k] = v[kept[k]];
  Arry pos(ArrDouble, n);
  Arry::IndexInterpolate(pos, table, asDouble);
  const double *p = Doubles(pos);
  for (uint32_t i = 0; i < n; ++i) {
    const double r = std::floor(p[i] + 0.5);
    // NaN values and positions off the axis place the point nowhere.
    axis.place[i] = r >= 0 && r < axis.length ? static_cast<int32_t>(r) : -1;
  }
  return axis;
}

} // namespace

const char *MakeGrid(d2DSet &set) {
  try {
    if (!set.HasZ() || !(ClassifyXYZ(&set.X, &set.Y, &set.Z) & XyzCloud))
      return kNotACoordinateList;
    const uint32_t n = set.X.Length();
    if (n > static_cast<uint32_t>(INT32_MAX))
      throw ArryError(4, &set.X, 0);
    const Arry xd(set.X, ArrDouble, 0), yd(set.Y, ArrDouble, 0);
    const double *x = Doubles(xd), *y = Doubles(yd);

    // By X, and for equal X by Y; NaN last.
    std::vector<int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      const int c = CompareValues(x[a], x[b]);
      return c != 0 ? c < 0 : CompareValues(y[a], y[b]) < 0;
    });

    // Places where Y stops rising, the wrap from the last point included.
    uint32_t f = 0;
    for (uint32_t i = 0; i < n; ++i)
      if (y[order[i]] >= y[order[(i + 1) % n]])
        ++f;
    if (f == 0)
      return kNotACoordinateList;

    // A count that merely divides does not make a grid: the groups must hold
    // one X each and the same Y values, or points would land in nodes that are
    // not theirs. Such points are gridded as irregular ones below.
    if (n % f == 0 && IsCompleteGrid(x, y, order, f, n / f)) {
      const uint32_t m = n / f;
      std::vector<int32_t> firstOfGroup(f);
      for (uint32_t a = 0; a < f; ++a)
        firstOfGroup[a] = order[a * m];
      Arry newY = Picked(set.Y, std::vector<int32_t>(order.begin(), order.begin() + m));
      Arry newX = Picked(set.X, firstOfGroup);
      Arry newZ = Picked(set.Z, order);
      const uint32_t counts[2] = {f, m};
      newZ.Redim(2, counts);
      set.X.Swap(newX);
      set.Y.Swap(newY);
      set.Z.Swap(newZ);
      return nullptr;
    }

    // Irregular points: a grid over the distinct values, NaN where no point is.
    Axis rows = DistinctAxis(set.Y, yd);
    Axis columns = DistinctAxis(set.X, xd);
    // Scattered points with distinct X and Y make a grid of n^2 nodes, nearly all empty: it is
    // made where it fits in the memory the process can obtain, refused before it is allocated
    // where not.
    const uint64_t nodes = static_cast<uint64_t>(columns.length) * rows.length;
    const uint64_t bytes =
        nodes > UINT64_MAX / sizeof(double) ? UINT64_MAX : nodes * sizeof(double);
    if (uint64_t room = 0; !MemoryRoomFor(bytes, room)) {
      constexpr uint64_t kMB = uint64_t{1} << 20;
      char text[AnyError::kMessageRoom];
      std::snprintf(text, sizeof text, kGridNoMemory,
                    static_cast<unsigned long long>(bytes / kMB + (bytes % kMB != 0)),
                    static_cast<unsigned long long>(room / kMB));
      throw AnyError(text);
    }
    const uint32_t counts[2] = {columns.length, rows.length};
    Arry newZ(ArrDouble, 2, counts);
    double *z = reinterpret_cast<double *>(newZ.Data());
    std::fill(z, z + static_cast<size_t>(columns.length) * rows.length,
              std::numeric_limits<double>::quiet_NaN());
    const Arry zd(set.Z, ArrDouble, 0);
    const double *pz = Doubles(zd);
    // From the last point to the first: the first point listed wins a node.
    for (uint32_t i = n; i > 0; --i) {
      const int32_t c = columns.place[i - 1], r = rows.place[i - 1];
      if (c >= 0 && r >= 0)
        z[static_cast<size_t>(c) * rows.length + r] = pz[i - 1];
    }
    set.X.Swap(columns.values);
    set.Y.Swap(rows.values);
    set.Z.Swap(newZ);
    return nullptr;
  } catch (const AnyError &e) {
    return e.GetText();
  } catch (...) {
    return "Ausnahmefehler";
  }
}

const char *MakeLine(d2DSet &set, bool xFastest) {
  try {
    if (!set.HasZ() || !(ClassifyXYZ(&set.X, &set.Y, &set.Z) & XyzSurface))
      return kNotAGrid;
    const uint32_t nx = set.X.DimSize(0), ny = set.Y.DimSize(0);
    const uint64_t total = static_cast<uint64_t>(nx) * ny;
    if (total > static_cast<uint64_t>(INT32_MAX))
      throw ArryError(4, &set.Z, 0);
    std::vector<int32_t> ix(total), iy(total), iz(total);
    for (uint32_t i = 0; i < nx; ++i)
      for (uint32_t j = 0; j < ny; ++j) {
        const size_t p =
            xFastest ? static_cast<size_t>(j) * nx + i : static_cast<size_t>(i) * ny + j;
        ix[p] = static_cast<int32_t>(i);
        iy[p] = static_cast<int32_t>(j);
        iz[p] = static_cast<int32_t>(static_cast<size_t>(i) * ny + j);
      }
    Arry flatZ(set.Z, set.Z.Type(), 0); // compact, Z[i, j] at i * ny + j
    flatZ.Redim1D(static_cast<uint32_t>(total));
    Arry newX = Picked(set.X, ix);
    Arry newY = Picked(set.Y, iy);
    Arry newZ = Picked(flatZ, iz);
    set.X.Swap(newX);
    set.Y.Swap(newY);
    set.Z.Swap(newZ);
    return nullptr;
  } catch (const AnyError &e) {
    return e.GetText();
  } catch (...) {
    return "Ausnahmefehler";
  }
}

const char *d2DSet::MakeGrid() { return ::MakeGrid(*this); }
const char *d2DSet::MakeLine(bool xFastest) { return ::MakeLine(*this, xFastest); }
