/*
 * Reads a run of stored numbers and widens them to a double array. Read checks the layout and
 * seeks to its start; ReadElements then works from the current position, finds how many values
 * fit, prepares the target and reads value by value or in large blocks. Both ways convert through
 * the table entry for the type.
 */
#include "base/array/arry.h"
#include "base/datafile/binary_layout.h"
#include "base/datafile/random_file.h"
#include "exchange/text_scanner_readers.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Values are stored in the machine's order, which is little-endian here as in the files.
template <typename T>
void ConvertRun(const unsigned char *in, uint32_t n, char *out, int64_t step) {
  // memcpy is used because neither side has to be aligned. The target advances by step, counted in
  // bytes.
  for (uint32_t i = 0; i < n; ++i, in += sizeof(T), out += step) {
    T v;
    std::memcpy(&v, in, sizeof(T));
    const double d = static_cast<double>(v);
    std::memcpy(out, &d, sizeof d);
  }
}

using RunConverter = void (*)(const unsigned char *, uint32_t, char *, int64_t);

// Indexed by the type number, so the order must match it: 0 to 2 signed, 3 to 5 unsigned, then the
// floating types.
constexpr RunConverter kConverters[kBinaryTypeCount] = {
    ConvertRun<int8_t>,  ConvertRun<int16_t>,  ConvertRun<int32_t>,
    ConvertRun<uint8_t>, ConvertRun<uint16_t>, ConvertRun<uint32_t>,
    ConvertRun<float>,   ConvertRun<double>,   ConvertRun<double>,
};

static_assert(sizeof(float) == 4 && sizeof(double) == 8);

// Values per read without a gap: whole blocks of 1000 values, grouped so that one read moves
// about 256 KB whatever the element size.
constexpr uint32_t kBlockValues = 1000;
// 256000 values for Byte, 32000 for an 8-byte Double: 256000 bytes in both cases. The size must
// not be 0.
uint32_t BlockValues(int size) { return kBlockValues * (256 / size); }

// A double array of at least n elements that may be written: a longer unshared one is kept.
bool PrepareTarget(Arry &array, uint32_t n) {
  // A shared array is replaced instead of overwritten, so its other holders keep their values.
  if (array.Rank() == 1 && array.Type() == ArrDouble && array.DimSize(0) >= n && !array.IsShared())
    return true;
  try {
    Arry fresh(ArrDouble, n);
    array = std::move(fresh);
    return true;
  } catch (...) {
    return false;
  }
}

} // namespace

const char *RandomImport::Read(Arry &array, const BinaryLayout &layout) {
  if (const char *bad = CheckBinaryLayout(layout))
    return bad;
  // Landing anywhere but at the wanted start counts as the end of the file.
  if (Seek(layout.start) != layout.start)
    return ErrorText(DFE_UNEXPECTED_EOF);
  return ReadElements(array, layout.type, layout.count, layout.gap);
}

const char *RandomImport::ReadElements(Arry &array, int type, int32_t count, int32_t gap) {
  const int size = BinaryTypeSize(type);
  if (size == 0)
    return kBadBinaryTypeText;
  if (gap < 0)
    return kNegativeGapText;
  const int64_t length = Length();
  // Skipping 0 bytes moves nothing and yields the current position.
  const int64_t pos = Skip(0);
  if (length < 0 || pos < 0)
    return ErrorText(DFE_NOT_OPEN_READ);
  // No gap is needed after the last value, hence the added gap: 10 bytes left, size 2 and gap 2
  // give 12 / 4 = 3 values.
  int64_t n = (gap + length - pos) / (int64_t{gap} + size); // a gap near 2^31 must not wrap
  // A negative count takes all that fits; one that is too large is cut without an error.
  if (count >= 0 && count < n)
    n = count;
  // Nothing to read is a success and leaves the array untouched.
  if (n < 1)
    return nullptr;
  if (n > static_cast<int64_t>(kMaxReaderElements))
    return ErrorText(DFE_ARRAY_TOO_LARGE);
  const auto total = static_cast<uint32_t>(n);
  if (!PrepareTarget(array, total))
    return ErrorText(DFE_ARRAY_TOO_LARGE);

  int64_t step = 0;
  char *out = array.FirstElementPtr(&step);
  const RunConverter convert = kConverters[type];
  unsigned char value[8];
  if (total < kBlockValues || gap != 0) {
    for (uint32_t i = 0; i < total; ++i, out += step) {
      if (const char *err = ReadMsg(value, size))
        return err;
      convert(value, 1, out, step);
      // The skip after the last value may fail, since the file can end right behind it.
      if (gap > 0 && Skip(gap) < 0 && i + 1 < total)
        return ErrorText(DFE_UNEXPECTED_EOF);
    }
    return nullptr;
  }
  const uint32_t block = BlockValues(size);
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(static_cast<size_t>(block) * size);
  } catch (const std::bad_alloc &) {
    return ErrorText(DFE_ARRAY_TOO_LARGE);
  }
  for (uint32_t done = 0; done < total;) {
    // The last block may be shorter: 70000 Doubles are read as 32000, 32000 and 6000.
    const uint32_t m = total - done < block ? total - done : block;
    if (const char *err = ReadMsg(buffer.data(), static_cast<uint64_t>(m) * size))
      return err;
    convert(buffer.data(), m, out, step);
    out += step * m;
    done += m;
  }
  return nullptr;
}
