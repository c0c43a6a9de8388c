// The search for stars in one colour plane and the re-measuring of known stars.

#include "align/stars/search_buffers.h"
#include "align/stars/star_fit.h"
#include "align/stars/star_list.h"
#include "base/array/arry.h"
#include "base/array/large_buffer.h"
#include "base/compute/moving_filter.h"
#include "image/geometry/sub_field.h"
#include "image/pixels/pixel_helpers.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr double kFwhmPerWidth = 1.66511; // 2·sqrt(ln 2): FWHM of exp(−r²/w²) in units of w
// Rows of the median-filtered copy made at a time: a band stays in the second-level cache.
constexpr int32_t kFilterBandRows = 64;

// The plane and its filtered copy of a large frame are written once and dropped after the
// search. Frames come one after another on several threads, and every fresh page costs a fault
// and the kernel's clearing, a good part of a search; so their buffers are kept for the next
// searches, handed back lazily so that the kernel may take them when it needs memory.
class SearchBufferPool {
public:
  using Buffer = LargeVector<uint16_t>;

  // A buffer for at least n samples (its contents undefined), or an empty one.
  Buffer Take(size_t n) {
    if (n == 0)
      return Buffer();
    std::lock_guard<std::mutex> lock(mutex_);
    size_t best = spares_.size();
    for (size_t i = 0; i < spares_.size(); ++i)
      if (spares_[i].capacity() >= n &&
          (best == spares_.size() || spares_[i].capacity() < spares_[best].capacity()))
        best = i;
    if (best == spares_.size())
      return Buffer();
    Buffer b = std::move(spares_[best]);
    spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(best));
    bytes_ -= b.capacity() * sizeof(uint16_t);
    return b;
  }
  void Give(Buffer &&b) {
    const size_t size = b.capacity() * sizeof(uint16_t);
    if (size < kSmallest)
      return;
    b.clear();
    ReleasePagesLazily(b.data(), size);
    std::lock_guard<std::mutex> lock(mutex_);
    spares_.push_back(std::move(b));
    bytes_ += size;
    // The oldest go first.
    while (spares_.size() > MostKept() || bytes_ > kMostBytes) {
      bytes_ -= spares_.front().capacity() * sizeof(uint16_t);
      spares_.erase(spares_.begin());
    }
  }
  void Drop() {
    std::vector<Buffer> gone;
    std::lock_guard<std::mutex> lock(mutex_);
    gone.swap(spares_);
    bytes_ = 0;
  }

private:
  static constexpr size_t kSmallest = size_t{8} << 20;
  static constexpr size_t kMostBytes = size_t{1} << 30;
  // Two buffers per search running at once.
  static size_t MostKept() { return 2 * std::max(1u, std::thread::hardware_concurrency()); }

  std::mutex mutex_;
  std::vector<Buffer> spares_;
  size_t bytes_ = 0;
};

SearchBufferPool &SearchBuffers() {
  static SearchBufferPool pool;
  return pool;
}

// A pooled buffer for one search, given back when the search ends.
struct PooledBuffer {
  SearchBufferPool::Buffer buffer;
  explicit PooledBuffer(size_t n) : buffer(SearchBuffers().Take(n)) {}
  ~PooledBuffer() { SearchBuffers().Give(std::move(buffer)); }
  PooledBuffer(const PooledBuffer &) = delete;
  PooledBuffer &operator=(const PooledBuffer &) = delete;
};

// Contiguous samples of a plane (row after row); other views are copied once.
struct PlaneSamples {
  const uint16_t *data = nullptr;
  int32_t w = 0, h = 0;
  std::vector<uint16_t> own;

  explicit PlaneSamples(const ChannelImage &plane) : w(plane.Width()), h(plane.Height()) {
    if (w <= 0 || h <= 0)
      return;
    if (plane.buffer.size() == static_cast<size_t>(w) * h) {
      data = plane.buffer.data();
      return;
    }
    const ArrCursor *c = plane.samples.cursor;
    if (plane.buffer.empty() && c[0].step == 2 && c[1].step == int64_t{2} * w) {
      data = reinterpret_cast<const uint16_t *>(plane.samples.address) -
             (c[0].index + static_cast<int64_t>(c[1].index) * w);
      return;
    }
    own.resize(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        own[static_cast<size_t>(y) * w + x] = plane.Sample(x, y);
    data = own.data();
  }
};

// Walk from start in direction dir while each pixel is strictly smaller than the one before;
// returns the stop position (first pixel not smaller, or the position beyond the edge) and
// the last value reached.
inline int32_t Walk(const uint16_t *line, int64_t stride, int32_t start, int32_t dir, int32_t limit,
                    uint32_t from, uint32_t &minimum) {
  uint32_t previous = from;
  int32_t i = start;
  while (i != limit) {
    const uint32_t v = line[i * stride];
    if (v >= previous)
      break;
    previous = v;
    i += dir;
  }
  minimum = previous;
  return i;
}

} // namespace

namespace {

// The extraction code and flags of a search by the header's planes and the format word, and the
// crop as column and row ranges of a w x h image (fieldPtr null without a crop).
struct DetectPlan {
  int32_t code = 0;
  uint32_t extract = 0;
  ArryRange field[2];
  const ArryRange *fieldPtr = nullptr;

  DetectPlan(int32_t planes, int32_t formatWord, const SubField *crop, int32_t w, int32_t h) {
    const int32_t p = planes & 7;
    code = (p == 0 || p == 7) ? -3 : (p & 2) ? 1 : (p & 1) ? 0 : 2;
    const bool raw = formatWord & 0x10;
    extract =
        ChannelStats | (raw ? static_cast<uint32_t>((formatWord >> 5) & 3) : ChannelNotMosaic);
    if (!crop)
      return;
    const int32_t size[2] = {w, h};
    for (int a = 0; a < 2; ++a) {
      const SubFieldAxis &f = crop->axis[a];
      const int32_t start = std::clamp(f.start, 0, size[a]);
      field[a] = {start,
                  f.IsDefined() ? std::min<int32_t>(static_cast<int32_t>(f.count), size[a] - start)
                                : size[a] - start,
                  1};
    }
    fieldPtr = field;
  }
};

} // namespace

template <class ExtractFn> int StarList::DetectIn(size_t samples, ExtractFn &&extract, int flags) {
  ChannelImage plane;
  // Extract keeps the capacity of the buffer it is given.
  PooledBuffer pooled(samples);
  plane.buffer.swap(pooled.buffer);
  int found = 0;
  if (extract(plane))
    found = Search(plane, flags);
  plane.buffer.swap(pooled.buffer);
  return found;
}

int StarList::Detect(const Arry &image, int32_t formatWord, const SubField *crop, int flags) {
  const bool two = image.Rank() == 2;
  const int32_t w = two ? static_cast<int32_t>(image.DimSize(0)) : 0;
  const int32_t h = two ? static_cast<int32_t>(image.DimSize(1)) : 0;
  const DetectPlan plan(header.planes, formatWord, two ? crop : nullptr, w, h);
  return DetectIn(
      static_cast<size_t>(w) * h,
      [&](ChannelImage &plane) {
        return plane.Extract(image, plan.code, plan.extract, plan.fieldPtr) != nullptr;
      },
      flags);
}

int StarList::DetectGrey(const uint16_t *samples, int32_t w, int32_t h, int32_t formatWord,
                         const SubField *crop, int flags) {
  const DetectPlan plan(header.planes, formatWord, crop, w, h);
  // Without a mosaic or a crop every code takes each pixel's one sample: the extraction would be
  // a plain copy, so the plane is searched where it lies, with the statistics the copy gets.
  if (samples && w > 0 && h > 0 && !plan.fieldPtr && (plan.extract & ChannelNotMosaic)) {
    ChannelImage plane;
    plane.channel = plan.code;
    plane.halfWidth = w / 2.0f;
    plane.halfHeight = h / 2.0f;
    plane.samples.InitRaw(const_cast<char *>(reinterpret_cast<const char *>(samples)),
                          static_cast<uint32_t>(w), static_cast<uint32_t>(h), 2, int64_t{2} * w);
    plane.ResetStats();
    const uint16_t *end = samples + static_cast<size_t>(w) * h;
    for (const uint16_t *p = samples; p != end; ++p)
      plane.AddToStats(*p);
    plane.FinishStats();
    return Search(plane, flags);
  }
  return DetectIn(
      static_cast<size_t>(std::max(w, 0)) * std::max(h, 0),
      [&](ChannelImage &plane) {
        return plane.ExtractGrey(samples, w, h, plan.code, plan.extract, plan.fieldPtr) != nullptr;
      },
      flags);
}

void ReleaseStarSearchBuffers() { SearchBuffers().Drop(); }

int StarList::Search(const ChannelImage &plane, int flags) {
  const PlaneSamples samples(plane);
  const int32_t W = samples.w, H = samples.h;
  const int32_t fx = std::max(1, plane.stepX), fy = std::max(1, plane.stepY);
  const int32_t edge = header.edge;
  const int32_t m = std::max({1, edge / fx, edge / fy});
  if (!samples.data || m >= W - m || m >= H - m)
    return 0;
  const bool rawMode = flags & SearchRaw;

  // Columns searched per row: [m, W − m) or, for a border band, its two pieces.
  const int32_t ex = std::abs(edge) / fx, ey = std::abs(edge) / fy;
  const bool band = edge < 0 && 2 * ex < W && 2 * ey < H;

  minX = minY = 1e22;
  maxX = maxY = -1e22;
  axis[0] = {plane.originX, fx, std::floor(plane.halfWidth)};
  axis[1] = {plane.originY, fy, std::floor(plane.halfHeight)};
  const double halfX = rawMode ? 0 : axis[0].half, halfY = rawMode ? 0 : axis[1].half;

  const double median = plane.deciles[4];
  const uint32_t T = static_cast<uint32_t>(
      std::min(65535.0, std::trunc(static_cast<double>(plane.sigma) * header.threshold + median)));

  // Hot pixels are removed from the searched copy only; statistics and fits use the plane. The
  // 3 x 3 median is made a band of rows at a time as the scan goes down, unless the search walks
  // along columns (no fit), which needs the whole copy.
  const size_t n = static_cast<size_t>(W) * H;
  const bool banded = header.medianRadius == 1 && header.fitRadius >= 0;
  PooledBuffer pooled(header.medianRadius > 0 && !banded ? n : 0);
  LargeVector<uint16_t> &filtered = pooled.buffer;
  const uint16_t *S = samples.data;
  if (header.medianRadius > 0 && !banded) {
    filtered.resize(n);
    if (header.medianRadius == 1) {
      MedianFilter3x3(samples.data, filtered.data(), W, H);
    } else {
      std::copy(samples.data, samples.data + n, filtered.data());
      Arr2DIter cursor;
      cursor.InitRaw(reinterpret_cast<char *>(filtered.data()), static_cast<uint32_t>(W),
                     static_cast<uint32_t>(H), 2, int64_t{2} * W);
      const int k = 2 * header.medianRadius + 1;
      MedianFilter16 filter(cursor, k, k, 0);
      filter.Run();
    }
    S = filtered.data();
  }

  const int32_t maxStars = std::max(0, header.maxStars);
  std::vector<StarRec> kept;
  std::vector<uint32_t> keptZ;
  kept.reserve(static_cast<size_t>(std::min(maxStars, 100000)));
  uint32_t smallest = 65535;
  size_t smallestAt = 0;
  StarFitter fitter(fx, fy);

  auto rescanSmallest = [&] {
    smallest = 65535;
    smallestAt = 0;
    for (size_t i = 0; i < keptZ.size(); ++i)
      if (keptZ[i] < smallest) {
        smallest = keptZ[i];
        smallestAt = i;
      }
  };

  // row: the searched row r, between its neighbours.
  auto candidate = [&](const uint16_t *row, int32_t c, int32_t r, uint32_t Z) {
    const uint16_t *up = row - W, *down = row + W;
    // Local maximum; an equal neighbour earlier in scan order takes the flat top.
    if (up[c - 1] >= Z || up[c] >= Z || up[c + 1] >= Z || row[c - 1] >= Z || row[c + 1] > Z ||
        down[c - 1] > Z || down[c] > Z || down[c + 1] > Z)
      return;
    if (static_cast<int32_t>(kept.size()) >= maxStars && Z <= smallest)
      return;
    uint32_t leftMin, rightMin;
    const int32_t leftStop = Walk(row, 1, c - 1, -1, -1, Z, leftMin);
    const int32_t rightStop = Walk(row, 1, c + 1, 1, W, Z, rightMin);
    const uint32_t base = std::min(leftMin, rightMin);
    const int32_t h = std::min(10, (rightStop - leftStop - 1) / 2);

    StarRec star;
    double dx = 0, dy = 0;
    if (header.fitRadius < 0) {
      if (h <= 0)
        return;
      uint32_t upMin, downMin;
      const int32_t column = c;
      const uint16_t *col = S + column;
      const int32_t upStop = Walk(col, W, r - 1, -1, -1, Z, upMin);
      const int32_t downStop = Walk(col, W, r + 1, 1, H, Z, downMin);
      const uint32_t colMin = std::min(upMin, downMin);
      const int32_t v = (downStop - upStop - 1) / 2;
      star.peak = static_cast<double>(Z - (base + colMin) / 2);
      star.fwhm = std::max(v, h) * 0.5 * kFwhmPerWidth;
      const double hh = h + 1e-6;
      star.eccentricity = std::sqrt(std::fabs(1.0 - double(v) * v / (hh * hh)));
    } else {
      const int32_t radius = header.fitRadius > 0 ? header.fitRadius : h;
      if (radius < 1)
        return;
      const uint32_t g = Z - (Z - base) / 16;
      int32_t left = c - 1, right = c + 1;
      while (left > leftStop && row[left] < g)
        --left;
      while (right < rightStop && row[right] < g)
        ++right;
      const double cutoff = right - left - 1 > 3 ? g : Z;
      if (!fitter.FitStar(star, samples.data, W, H, c, r, Z, base, radius, cutoff))
        return;
      dx = star.x;
      dy = star.y;
    }
    if (!rawMode)
      star.peak /= 65535.0;
    star.sortKey = -star.peak;
    // The fitted offset is in full-resolution pixels already (the fit's axes carry the factor).
    star.x = double(fx) * c + dx + axis[0].first - halfX;
    star.y = double(fy) * r + dy + axis[1].first - halfY;

    const double D = header.minDistance >= 0 ? header.minDistance * star.fwhm : -header.minDistance;
    if (D * D > 0) {
      for (size_t i = 0; i < kept.size(); ++i) {
        const double ddx = kept[i].x - star.x, ddy = kept[i].y - star.y;
        if (ddx * ddx + ddy * ddy < D * D) {
          if (star.peak * star.fwhm * star.fwhm > kept[i].peak * kept[i].fwhm * kept[i].fwhm) {
            kept[i] = star;
            keptZ[i] = Z;
            if (Z <= smallest) {
              smallest = Z;
              smallestAt = i;
            } else if (i == smallestAt) {
              rescanSmallest();
            }
            minX = std::min(minX, star.x), maxX = std::max(maxX, star.x);
            minY = std::min(minY, star.y), maxY = std::max(maxY, star.y);
          }
          return;
        }
      }
    }
    if (static_cast<int32_t>(kept.size()) < maxStars) {
      kept.push_back(star);
      keptZ.push_back(Z);
      if (Z < smallest) {
        smallest = Z;
        smallestAt = kept.size() - 1;
      }
    } else {
      if (kept.empty())
        return;
      const size_t i = smallestAt;
      kept[i] = star;
      keptZ[i] = Z;
      if (Z <= smallest)
        smallest = Z;
      else
        rescanSmallest();
    }
    minX = std::min(minX, star.x), maxX = std::max(maxX, star.x);
    minY = std::min(minY, star.y), maxY = std::max(maxY, star.y);
  };

  auto scanColumns = [&](const uint16_t *row, int32_t r, int32_t from, int32_t to) {
    for (int32_t c = from; c < to; ++c)
      if (row[c] > T)
        candidate(row, c, r, row[c]);
  };
  // Rows [r0, r1) scanned at a time, with the filtered rows [r0 - 1, r1 + 1) in rowsFiltered
  // from row rowsFirst on when banded.
  std::vector<uint16_t> rowsFiltered;
  const int32_t bandRows = banded ? kFilterBandRows : H;
  for (int32_t r0 = m; r0 < H - m; r0 += bandRows) {
    const int32_t r1 = std::min(H - m, r0 + bandRows);
    const uint16_t *rows = S;
    int32_t rowsFirst = 0;
    if (banded) {
      // A row of the median needs its neighbours: the band's outer rows are filtered from
      // replicated borders unless they are the plane's, and are not used.
      rowsFirst = std::max(0, r0 - 2);
      const int32_t last = std::min(H, r1 + 2);
      rowsFiltered.resize(static_cast<size_t>(last - rowsFirst) * W);
      MedianFilter3x3(samples.data + static_cast<size_t>(rowsFirst) * W, rowsFiltered.data(), W,
                      last - rowsFirst);
      rows = rowsFiltered.data();
    }
    for (int32_t r = r0; r < r1; ++r) {
      const uint16_t *row = rows + static_cast<size_t>(r - rowsFirst) * W;
      if (band && r >= ey && r < H - ey) {
        scanColumns(row, r, m, std::min(ex, W - m));
        scanColumns(row, r, std::max(W - ex, std::min(ex, W - m)), W - m);
      } else {
        scanColumns(row, r, m, W - m);
      }
    }
  }

  const int32_t found = static_cast<int32_t>(kept.size());
  if (found == 0) {
    Clear();
    count = 0;
  } else {
    SetStars(std::move(kept), found, maxStars + 1);
    if (!rawMode)
      SortByPeak();
  }
  if (!rawMode && found > 0)
    ComputeStats(true);
  return found;
}

int StarList::Remeasure(const ChannelImage &plane, int flags) {
  const PlaneSamples samples(plane);
  const int32_t W = samples.w, H = samples.h;
  const bool rawMode = flags & SearchRaw;
  const int32_t fx = std::max(1, plane.stepX), fy = std::max(1, plane.stepY);
  axis[0] = {plane.originX, fx, std::floor(plane.halfWidth)};
  axis[1] = {plane.originY, fy, std::floor(plane.halfHeight)};
  if (!samples.data)
    return 0;
  const uint16_t *P = samples.data;
  const double q = plane.deciles[3];
  StarFitter fitter(fx, fy);
  int fits = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    StarRec &s = records[i];
    const double u = ((rawMode ? s.x : s.x + axis[0].half) - axis[0].first) / fx;
    const double w = ((rawMode ? s.y : s.y + axis[1].half) - axis[1].first) / fy;
    const int32_t c0 = static_cast<int32_t>(std::clamp(std::floor(u + 0.5), 0.0, W - 1.0));
    const int32_t r0 = static_cast<int32_t>(std::clamp(std::floor(w + 0.5), 0.0, H - 1.0));
    int32_t c = c0, r = r0;
    uint32_t best = P[static_cast<size_t>(r0) * W + c0];
    for (int32_t y = std::max(0, r0 - 1); y <= std::min(H - 1, r0 + 1); ++y)
      for (int32_t x = std::max(0, c0 - 1); x <= std::min(W - 1, c0 + 1); ++x)
        if (P[static_cast<size_t>(y) * W + x] > best) {
          best = P[static_cast<size_t>(y) * W + x];
          c = x;
          r = y;
        }
    if (header.fitRadius <= 0) {
      const uint16_t *row = P + static_cast<size_t>(r) * W;
      const uint16_t *col = P + c;
      uint32_t lMin, rMin, uMin, dMin;
      const int32_t ls = Walk(row, 1, c - 1, -1, -1, best, lMin);
      const int32_t rs = Walk(row, 1, c + 1, 1, W, best, rMin);
      const int32_t us = Walk(col, W, r - 1, -1, -1, best, uMin);
      const int32_t ds = Walk(col, W, r + 1, 1, H, best, dMin);
      const int32_t pv = (ds - us - 1) / 2, qh = (rs - ls - 1) / 2;
      s.x = s.y = 0;
      s.peak = static_cast<double>(best - (std::min(uMin, dMin) + std::min(lMin, rMin)) / 2);
      s.fwhm = std::max(pv, qh) * 0.5 * kFwhmPerWidth;
      const double qq = qh + 1e-6;
      s.eccentricity = std::sqrt(std::fabs(1.0 - double(pv) * pv / (qq * qq)));
      s.angle = 0;
      s.quality = 0;
      continue;
    }
    const int32_t radius = static_cast<int32_t>(std::ceil(s.fwhm));
    StarRec fitted = s;
    if (fitter.FitStar(fitted, P, W, H, c, r, best, q, radius, best - (best - q) / 16)) {
      fitted.x = fitted.x - (u - c);
      fitted.y = fitted.y - (w - r);
      s = fitted;
      ++fits;
    } else {
      s.peak = 0;
    }
  }
  return fits;
}
