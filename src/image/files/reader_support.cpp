/*
 * Supplies the image readers with stream opening, limits on allocation, and the placing of decoded
 * rows. The limits are plain arithmetic on byte counts, and ByteRangeCover supplies such a count
 * without counting overlaps twice. TopDownRowWriter is used in a fixed order: Begin, then one
 * request per row that the caller fills, then Finish. Array rows may sit in a buffer until a later
 * request or Finish copies them, whereas bitmap rows are filled directly in the target.
 */
#include "image/files/reader_support.h"

#include "base/datafile/file_handles.h"
#include "image/decode/load_context.h"
#include "image/files/fits_size_limits.h"
#include "image/files/image_file_texts.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

FILE *OpenImageStream(const char *name, int fd) {
  if (fd >= 0) {
    FILE *f = fdopen(fd, "rb");
    // A failed fdopen leaves the descriptor open, so it is closed here; after success fclose on
    // the stream closes it.
    if (!f)
      close(fd);
    return f;
  }
  return OpenReadStream(name);
}

int64_t StreamLength(FILE *file) {
  struct stat st;
  if (!file || fstat(fileno(file), &st) != 0)
    return -1;
  return static_cast<int64_t>(st.st_size);
}

bool DeflateCanProduce(uint64_t storedBytes, uint64_t compressedBytes) {
  // Dividing the stored size avoids the overflow that multiplying the compressed size could cause.
  return storedBytes / kMaxCompressionRatio <= compressedBytes;
}

uint64_t UpFrontBytes(uint64_t dataBytes) {
  constexpr uint64_t kFactor = 64, kFloor = uint64_t{64} << 20;
  // Guards the product below against wrapping round.
  if (dataBytes >= UINT64_MAX / kFactor)
    return UINT64_MAX;
  // Adding 63 makes the limit equal to the test decodedBytes / 64 <= dataBytes in whole numbers. 2
  // MiB of data allow 128 MiB and 63 bytes; 1000 bytes get the floor of 64 MiB.
  return std::max(kFloor, dataBytes * kFactor + (kFactor - 1));
}

bool AllocateUpFront(uint64_t decodedBytes, uint64_t dataBytes) {
  return decodedBytes <= UpFrontBytes(dataBytes);
}

std::string NoMemoryText(uint64_t bytes, uint64_t room) {
  constexpr uint64_t kMB = uint64_t{1} << 20;
  char text[256];
  // The need is rounded up and the room down, so a refusal cannot show two equal numbers: 100.5 MB
  // against 100.2 MB reads as 101 and 100.
  std::snprintf(text, sizeof text, kImgTextNoMemoryForImage,
                static_cast<unsigned long long>(bytes / kMB + (bytes % kMB != 0)),
                static_cast<unsigned long long>(room / kMB));
  return text;
}

bool LoadHasRoom(uint64_t bytes, uint64_t room, ImageFileIter &it) {
  if (bytes <= room)
    return true;
  it.SetError(NoMemoryText(bytes, room).c_str());
  return false;
}

void ByteRangeCover::Add(uint64_t from, uint64_t to) {
  if (from >= to)
    return;
  if (ordered_ && from >= end_) {
    bytes_ += to - from;
    if (!runs_.empty() && runs_.back().second == from)
      runs_.back().second = to;
    else
      runs_.emplace_back(from, to);
    end_ = to;
    return;
  }
  // From here end_ and bytes_ are out of date until Merge, which is why both queries call it
  // first.
  ordered_ = false;
  runs_.emplace_back(from, to);
}

void ByteRangeCover::Merge() {
  if (ordered_)
    return;
  std::sort(runs_.begin(), runs_.end());
  size_t kept = 0;
  for (size_t i = 0; i < runs_.size(); ++i) {
    const auto [from, to] = runs_[i];
    // Touching ranges are joined, but only a real overlap marks them as shared. After [0,20) comes
    // [5,8): one run remains, 20 bytes, shared.
    if (kept > 0 && from <= runs_[kept - 1].second) {
      shared_ = shared_ || from < runs_[kept - 1].second;
      runs_[kept - 1].second = std::max(runs_[kept - 1].second, to);
    } else {
      runs_[kept++] = {from, to};
    }
  }
  runs_.resize(kept);
  bytes_ = 0;
  for (const auto &[from, to] : runs_)
    bytes_ += to - from;
  end_ = runs_.empty() ? 0 : runs_.back().second;
  // With the runs sorted and end_ renewed, later ranges can take the quick path in Add again.
  ordered_ = true;
}

uint64_t ByteRangeCover::Bytes() {
  Merge();
  return bytes_;
}

bool ByteRangeCover::Shared() {
  Merge();
  return shared_;
}

void TopDownRowWriter::Begin(const Arr2DIter &target, bool array16) {
  Arr2DIter t = target;
  width = static_cast<int32_t>(t.cursor[0].count);
  height = static_cast<int32_t>(t.cursor[1].count);
  base = t.Seek(0, 0);
  step0 = t.cursor[0].step;
  step1 = t.cursor[1].step;
  rowsGiven = 0;
  bandRows = 0;
  bandStart = 0;
  deferred = false;
  band.clear();
  // A zero height makes both row requests return null.
  if (!base) {
    width = height = 0;
    return;
  }
  // Bitmaps and arrays with contiguous rows take each row at once; the band is one row then.
  if (!array16) {
    // A negative count turns Flush into a no-op, and the empty band is what NextDibRow recognises
    // a bitmap by.
    bandRows = -1; // bitmap rows are written in place
    return;
  }
  const bool banded = step1 == 8 && step0 != 8;
  band.assign(static_cast<size_t>(width) * (banded ? kBand : 1), 0);
  if (!banded) {
    bandRows = -1;
    deferred = true;
  }
}

void TopDownRowWriter::Flush() {
  if (bandRows <= 0)
    return;
  // Band rows k = 0.. go to target rows bandStart - k: descending, so they are written as one
  // run per column from the lowest address up.
  const int32_t lowest = bandStart - bandRows + 1;
  // With 20 rows the first band starts at row 19 and ends at row 12; k = 7 goes to row 12 and k =
  // 0 to row 19.
  for (int32_t x = 0; x < width; ++x) {
    char *p = base + x * step0 + lowest * step1;
    for (int32_t k = bandRows - 1; k >= 0; --k, p += step1)
      std::memcpy(p, &band[static_cast<size_t>(k) * width + x], 8);
  }
  bandRows = 0;
}

uint64_t *TopDownRowWriter::NextArrayRow() {
  if (rowsGiven >= height || !base || band.empty())
    return nullptr;
  const int32_t y = height - 1 - rowsGiven++;
  if (deferred) { // contiguous rows or a plain stride: convert into the row buffer
    // Written back by the next call or Finish.
    if (rowsGiven > 1) {
      const int32_t prev = y + 1;
      for (int32_t x = 0; x < width; ++x)
        std::memcpy(base + x * step0 + prev * step1, &band[x], 8);
    }
    return band.data();
  }
  // The full band is written only now, because the caller fills its last row after receiving the
  // pointer. Earlier row pointers are reused from here on.
  if (bandRows == kBand)
    Flush();
  if (bandRows == 0)
    bandStart = y;
  return band.data() + static_cast<size_t>(bandRows++) * width;
}

uint8_t *TopDownRowWriter::NextDibRow() {
  if (rowsGiven >= height || !base || !band.empty())
    return nullptr;
  const int32_t y = height - 1 - rowsGiven++;
  return reinterpret_cast<uint8_t *>(base + y * step1);
}

void TopDownRowWriter::Finish() {
  if (deferred) {
    deferred = false;
    if (rowsGiven > 0 && base) {
      // No further request comes to push out the last row, so it is copied here; after 5 of 5 rows
      // it is row 0.
      const int32_t last = height - rowsGiven;
      for (int32_t x = 0; x < width; ++x)
        std::memcpy(base + x * step0 + last * step1, &band[x], 8);
    }
    rowsGiven = height;
    return;
  }
  Flush();
}
