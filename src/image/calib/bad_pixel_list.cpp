/*
 * Writes and reads the list of bad pixels and crop margins, held as a flat array of 8-byte cells.
 * Build sorts and thins raw entries, writes them with an index by x, and ends in Parse, which
 * checks a storage array and points a view into it. ChannelsAt then answers through that index,
 * first from the whole rows, then from the group of the column. A view holds bare pointers into
 * the array, so it must be parsed again once the array is replaced. The crop functions parse first
 * and then touch only the crop cell where they can.
 */
#include "image/calib/bad_pixel_list.h"

#include "base/array/arry.h"
#include "base/datafile/le_bytes.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr int kCell = BadPixelList::kCellSize;

// Sort key of a coordinate: -1 first, then 0, 1, ...
inline uint16_t Key(int32_t v) { return static_cast<uint16_t>(v + 1); }

inline void PutCellDouble(unsigned char *cell, double v) { std::memcpy(cell, &v, sizeof v); }
inline double GetCellDouble(const unsigned char *cell) {
  double v;
  std::memcpy(&v, cell, sizeof v);
  return v;
}
inline uint64_t GetU64(const unsigned char *p) {
  return static_cast<uint64_t>(GetU32(p)) | static_cast<uint64_t>(GetU32(p + 4)) << 32;
}
inline void PutU64(unsigned char *p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}

// A cell holding a whole number in [0, limit]; -1 when it does not.
int64_t CountCell(const unsigned char *cell, double limit) {
  // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
  // The range is settled before the cast, since casting an out-of-range double to an integer is
  // undefined.
  const double v = GetCellDouble(cell);
  if (!(v >= 0.0 && v <= limit) || v != std::floor(v))
    return -1;
  return static_cast<int64_t>(v);
}

inline uint16_t RecordX(const unsigned char *r) { return GetU16(r); }
inline uint16_t RecordCount(const unsigned char *r) { return GetU16(r + 2); }
inline uint32_t RecordFirst(const unsigned char *r) { return GetU32(r + 4); }

// The cells of a contiguous one-dimensional list array, or null.
unsigned char *ListCells(const Arry &array, uint32_t &cells) {
  cells = 0;
  if (array.Rank() == 0 || array.Data() == nullptr)
    return nullptr;
  if (array.Rank() != 1)
    throw ArryError(7, &array, array.Rank());
  // Cells are addressed below by plain byte offsets, so a view with gaps or elements of another
  // size counts as no list.
  if (array.ElementSize() != kCell || array.Dim(0).ByteStep() != kCell)
    return nullptr;
  cells = array.DimSize(0);
  return reinterpret_cast<unsigned char *>(array.FirstElementPtr());
}

} // namespace

// Margins outside 0 to 65535 are clamped, so none can spill into its neighbour's 16 bits. Left 2
// and top 1 with the others 0 give 0x0000000100000002.
uint64_t PackCropWord(const CropRecord &crop) {
  auto margin = [](int32_t v) { return static_cast<uint64_t>(std::clamp(v, 0, 65535)); };
  return margin(crop.left) | margin(crop.right) << 16 | margin(crop.top) << 32 |
         margin(crop.bottom) << 48;
}

CropRecord UnpackCropWord(uint64_t word) {
  CropRecord c;
  c.left = static_cast<int32_t>(word & 0xFFFF);
  c.right = static_cast<int32_t>(word >> 16 & 0xFFFF);
  c.top = static_cast<int32_t>(word >> 32 & 0xFFFF);
  c.bottom = static_cast<int32_t>(word >> 48 & 0xFFFF);
  return c;
}

// The mask takes no part, so entries for the same place compare equal and end up side by side
// after sorting, which the merging in Build relies on.
int CompareBadPixels(const BadPixelEntry &a, const BadPixelEntry &b) {
  if (Key(a.x) != Key(b.x))
    return Key(a.x) < Key(b.x) ? -1 : 1;
  if (Key(a.y) != Key(b.y))
    return Key(a.y) < Key(b.y) ? -1 : 1;
  return 0;
}

int16_t BadPixelList::EntryX(uint32_t i) const { return GetI16(entries + i * kCell); }
int16_t BadPixelList::EntryY(uint32_t i) const { return GetI16(entries + i * kCell + 2); }

unsigned char *BadPixelList::AllocStorage(uint32_t n, uint32_t g, int32_t height, Arry &array) {
  // The five extra cells are the entry count, the header size, the height, the crop word and the
  // group count. The sum is made in 64 bits so that it cannot wrap here.
  const uint64_t cells = static_cast<uint64_t>(n) + g + 5;
  Arry fresh(ArrDouble, static_cast<uint32_t>(cells));
  array.Swap(fresh);
  auto *p = reinterpret_cast<unsigned char *>(array.FirstElementPtr());
  std::memset(p, 0, cells * kCell);
  PutCellDouble(p, n);
  PutCellDouble(p + kCell, 1.0);
  PutCellDouble(p + 2 * kCell, height);
  PutCellDouble(p + (static_cast<uint64_t>(n) + 4) * kCell, g);
  return p + 3 * kCell;
}

// Example: (5,-1), (5,10), (-1,10), (7,10), (7,11) sort to (-1,10), (5,-1), (5,10), (7,10),
// (7,11). Column 5 swallows (5,10) and row 10 swallows (7,10), which leaves 3 entries in 3 groups
// and 3 + 3 + 5 = 11 cells.
void BadPixelList::Build(BadPixelList &view, BadPixelEntry *buffer, uint32_t n,
                         const CropRecord *crop, int32_t height, Arry &array) {
  view = BadPixelList();
  view.height = height;
  uint32_t kept = 0;
  uint32_t g = 0;
  if (n > 0) {
    std::sort(buffer, buffer + n, [](const BadPixelEntry &a, const BadPixelEntry &b) {
      return CompareBadPixels(a, b) < 0;
    });
    // (-1, -1) means nothing and sorts first.
    uint32_t first = 0;
    while (first < n && buffer[first].x == -1 && buffer[first].y == -1)
      ++first;
    uint32_t rows = 0; // kept whole-row entries, at the front
    bool columnGroup = false;
    for (uint32_t i = first; i < n; ++i) {
      const BadPixelEntry e = buffer[i];
      if (kept > 0) {
        BadPixelEntry &last = buffer[kept - 1];
        if (last.x == e.x && last.y == e.y) {
          // A mask of 0 in a duplicate stands for all channels: 1 and 4 merge to 5, but 1 and 0 to
          // 7. The result does not depend on the order of the duplicates, which std::sort leaves
          // open.
          last.mask = (last.mask == 0 || e.mask == 0) ? 7 : (last.mask | e.mask);
          continue;
        }
      }
      // Compared with the last kept entry, not the last one read, so a group whose first pixels
      // were dropped is still counted once, when its first entry is kept.
      const bool newGroup = kept == 0 || buffer[kept - 1].x != e.x;
      if (e.x == -1) {
        buffer[kept++] = e;
        ++rows;
        if (newGroup)
          ++g;
        continue;
      }
      // Within one x, y = -1 sorts first, so the first entry of the group already tells whether
      // the whole column is bad.
      if (newGroup)
        columnGroup = e.y == -1;
      else if (columnGroup)
        continue; // the whole column is bad already
      // Whole rows have x = -1 and so were all kept before the first pixel arrives, at the front
      // of the buffer and ascending in y, as the binary search needs. Whole columns are exempt
      // from this test.
      if (e.y != -1 && std::binary_search(buffer, buffer + rows, e,
                                          [](const BadPixelEntry &a, const BadPixelEntry &b) {
                                            return Key(a.y) < Key(b.y);
                                          }))
        continue; // the whole row is bad already
      buffer[kept++] = e;
      if (newGroup)
        ++g;
    }
  }
  const uint64_t cropWord = crop ? PackCropWord(*crop) : 0;
  view.count = kept;
  if (kept == 0 && cropWord == 0) {
    array.Clear();
    return;
  }
  unsigned char *cropCell = AllocStorage(kept, g, height, array);
  PutU64(cropCell, cropWord);
  unsigned char *out = cropCell + kCell;
  for (uint32_t i = 0; i < kept; ++i) {
    PutU16(out + i * kCell, static_cast<uint16_t>(buffer[i].x));
    PutU16(out + i * kCell + 2, static_cast<uint16_t>(buffer[i].y));
    out[i * kCell + 4] = buffer[i].mask;
  }
  // Steps over the group count cell between the entries and the index, which AllocStorage has
  // already filled.
  unsigned char *rec = out + (static_cast<uint64_t>(kept) + 1) * kCell;
  for (uint32_t i = 0; i < kept;) {
    uint32_t j = i + 1;
    while (j < kept && buffer[j].x == buffer[i].x)
      ++j;
    PutU16(rec, static_cast<uint16_t>(buffer[i].x));
    PutU16(rec + 2, j - i);
    PutU32(rec + 4, i);
    rec += kCell;
    i = j;
  }
  // The view gets its pointers from the finished storage, through the same checks as a list from
  // elsewhere.
  Parse(view, &array);
}

BadPixelList &BadPixelList::Parse(BadPixelList &view, const Arry *array) {
  view = BadPixelList();
  if (array == nullptr)
    return view;
  uint32_t cells = 0;
  const unsigned char *p = ListCells(*array, cells);
  if (p == nullptr || cells < 4)
    return view;
  const int64_t n = CountCell(p, cells);
  const int64_t a = CountCell(p + kCell, cells);
  // Both counts are at most the cell count, so the 64-bit sums cannot overflow. This test must
  // precede the read of the group count, whose position depends on a and n.
  if (n < 0 || a < 0 || a + 4 + n > cells)
    return view;
  const int64_t g = CountCell(p + (a + 3 + n) * kCell, cells);
  if (g < 0 || a + 4 + n + g > cells)
    return view;
  int32_t height = 0;
  if (a >= 1) {
    const int64_t h = CountCell(p + 2 * kCell, INT32_MAX);
    height = h < 0 ? 0 : static_cast<int32_t>(h);
  }
  // The index is trusted by the look-ups: every run must lie inside the entries, and the x
  // values must ascend in the entries' order, with the whole-row group first.
  const unsigned char *records = p + (a + 4 + n) * kCell;
  int32_t lastKey = -1;
  for (int64_t k = 0; k < g; ++k) {
    const unsigned char *r = records + k * kCell;
    const int32_t key = Key(static_cast<int16_t>(RecordX(r)));
    // Keys must rise strictly from 0, so x = -1 can only be in the first record. ColumnMask reads
    // the first entry of a run unasked, hence no run may be empty.
    if (key <= lastKey || RecordCount(r) == 0 ||
        static_cast<uint64_t>(RecordFirst(r)) + RecordCount(r) > static_cast<uint64_t>(n))
      return view;
    lastKey = key;
  }
  // Set even when n is 0, so a non-null pointer means that a valid list exists, perhaps one that
  // carries only a crop.
  view.entries = p + (a + 3) * kCell;
  view.count = static_cast<uint32_t>(n);
  view.cropWord = GetU64(p + (a + 2) * kCell);
  view.height = height;
  view.index = records;
  view.groupCount = static_cast<uint32_t>(g);
  if (g > 0 && RecordX(records) == 0xFFFF) {
    view.rowGroup = records;
    view.index = records + kCell;
    view.groupCount -= 1;
  }
  return view;
}

// Needs a non-null rowGroup. The run is scanned linearly from its end; the unsigned index stops at
// first without going below it.
uint8_t BadPixelList::RowMask(int32_t y) const {
  const uint32_t first = RecordFirst(rowGroup);
  for (uint32_t i = first + RecordCount(rowGroup); i-- > first;)
    if (EntryY(i) == y)
      return EntryMask(i);
  return 0;
}

// A whole-column entry is the first of its run and answers for every y. Otherwise the run is
// searched by halves over [lo, hi), in the u16 key order it was sorted by.
uint8_t BadPixelList::ColumnMask(uint32_t record, int32_t y) const {
  const unsigned char *r = index + static_cast<uint64_t>(record) * kCell;
  uint32_t lo = RecordFirst(r);
  uint32_t hi = lo + RecordCount(r);
  if (EntryY(lo) == -1)
    return EntryMask(lo);
  const uint16_t key = Key(y);
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint16_t k = Key(EntryY(mid));
    if (k == key)
      return EntryMask(mid);
    if (k < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return 0;
}

uint8_t BadPixelList::ChannelsAt(int32_t y, int32_t x) {
  if (y < -1 || y > INT16_MAX || x < -1 || x > INT16_MAX)
    return 0;
  if (rowGroup != nullptr) {
    // A whole row wins over the column's entry; the masks are not combined.
    const uint8_t m = RowMask(y);
    if (m != 0)
      return m;
  }
  if (groupCount == 0)
    return 0;
  const uint16_t key = Key(x);
  // The search walks from the last group found, and the clamp keeps a stale cursor inside the
  // index. With columns 3, 7, 12 and the cursor at 12, x = 5 walks back to 3, finds no match and
  // leaves the cursor there, so x = 7 is then one step away.
  uint32_t k = std::min(indexCursor, groupCount - 1);
  auto keyAt = [this](uint32_t i) {
    return Key(static_cast<int16_t>(RecordX(index + static_cast<uint64_t>(i) * kCell)));
  };
  if (key < keyAt(k)) {
    while (k > 0 && keyAt(k) > key)
      --k;
    if (keyAt(k) > key)
      return 0;
  } else {
    while (k + 1 < groupCount && keyAt(k) < key)
      ++k;
    if (keyAt(k) < key)
      return 0;
  }
  indexCursor = k;
  if (keyAt(k) != key)
    return 0;
  return ColumnMask(k, y);
}

int BadPixelCount(const Arry *array) {
  if (array == nullptr)
    return 0;
  BadPixelList view;
  BadPixelList::Parse(view, array);
  return static_cast<int>(std::min<uint32_t>(view.count, INT32_MAX));
}

bool GetListCropRecord(const Arry &array, CropRecord &crop) {
  BadPixelList view;
  BadPixelList::Parse(view, &array);
  crop = view.Crop();
  return view.entries != nullptr;
}

bool SetListCropRecord(const CropRecord &crop, Arry &array) {
  BadPixelList view;
  BadPixelList::Parse(view, &array);
  const bool hasList = view.entries != nullptr;
  if (crop.IsZero()) {
    if (!hasList || view.cropWord == 0)
      return false;
    // Without entries or a crop the list says nothing, so the array is emptied rather than kept
    // with a zero word.
    if (view.count == 0) {
      array.Clear();
      return true;
    }
  } else if (!hasList) {
    // Whatever the array held that did not parse as a list is replaced here.
    BadPixelList::Build(view, nullptr, 0, &crop, 0, array);
    return true;
  }
  const uint64_t word = PackCropWord(crop);
  if (word == view.cropWord)
    return false;
  // The crop cell sits right before the first entry.
  const std::ptrdiff_t offset =
      view.entries - kCell - reinterpret_cast<const unsigned char *>(array.FirstElementPtr());
  // The position was taken as an offset beforehand because the array may get a different block
  // here, which would leave the view's pointers on the old one.
  array.MakeUnique();
  PutU64(reinterpret_cast<unsigned char *>(array.FirstElementPtr()) + offset, word);
  return true;
}
