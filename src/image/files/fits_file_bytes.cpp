#include "image/files/fits_file_bytes.h"

#include "base/array/memory_room.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/le_bytes.h"
#include "image/files/fits_size_limits.h"
#include "image/files/format_libraries.h"
#include "image/files/reader_support.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsGzipMagic(const uint8_t *b) { return b[0] == 0x1f && b[1] == 0x8b; }

constexpr size_t kRecord = 2880; // the library reads whole records of a file

// Our driver: the library opens "orvheld://N" and reads the bytes of the object in slot N, one
// slot per reader that has the library open (the library itself takes at most 10000 files).
constexpr char kDriverPrefix[] = "orvheld://";
constexpr int kDriverSlots = 10000;

struct DriverSlot {
  FitsFileBytes *bytes = nullptr;
  uint64_t position = 0;
};

// A slot is taken and given back under the lock; between, only the thread that uses the
// library's file touches it.
std::mutex driverMutex;
DriverSlot driverSlots[kDriverSlots];

// The file's bytes as the system gives them; tests put a read of their own in place.
std::atomic<FitsFileBytes::PositionedRead> positionedRead{::pread};

// Records are compared by a hash keyed with words drawn at start (NH, the universal hash of
// UMAC, on 64-bit words): for two different records of the same length, the chance that their
// hashes agree is at most 2^-64 whatever their bytes, and the hashes are never shown, so a
// record cannot be forged to match what was checked. One multiplication for 16 bytes: the
// library reads the records of a long header many times over.
constexpr size_t kHashWords = kRecord / 8;

const std::array<uint64_t, kHashWords> &HashKey() {
  static const std::array<uint64_t, kHashWords> key = [] {
    std::random_device random;
    std::array<uint64_t, kHashWords> k{};
    for (uint64_t &word : k)
      word = (uint64_t{random()} << 32) ^ random();
    return k;
  }();
  return key;
}

uint64_t Word(const uint8_t *bytes) {
  uint64_t w = 0;
  std::memcpy(&w, bytes, 8);
  return w;
}

// n at most a record; the last words completed with zeros (records compared are alike long).
FitsFileBytes::RecordHash HashRecord(const uint8_t *bytes, size_t n) {
  const std::array<uint64_t, kHashWords> &key = HashKey();
  unsigned __int128 sum = 0;
  size_t at = 0, k = 0;
  for (; at + 16 <= n; at += 16, k += 2)
    sum += static_cast<unsigned __int128>(Word(bytes + at) + key[k]) *
           (Word(bytes + at + 8) + key[k + 1]);
  if (at < n) {
    uint8_t last[16] = {};
    std::memcpy(last, bytes + at, n - at);
    sum += static_cast<unsigned __int128>(Word(last) + key[k]) * (Word(last + 8) + key[k + 1]);
  }
  return {static_cast<uint64_t>(sum), static_cast<uint64_t>(sum >> 64)};
}

int DriverNothing() { return 0; }
int DriverSetOptions(int) { return 0; }
int DriverGetOptions(int *options) {
  *options = 0;
  return 0;
}
int DriverGetVersion(int *version) {
  *version = 1;
  return 0;
}
int DriverCreate(char *, int *) { return FILE_NOT_CREATED; }
int DriverTruncate(int, LONGLONG) { return READONLY_FILE; }
int DriverRemove(char *) { return FILE_NOT_OPENED; }
int DriverWrite(int, void *, long) { return READONLY_FILE; }
int DriverClose(int) { return 0; }
int DriverFlush(int) { return 0; }

int DriverOpen(char *name, int mode, int *handle) {
  if (mode != READONLY)
    return READONLY_FILE;
  const char *digits = name;
  if (std::strncmp(digits, kDriverPrefix, sizeof kDriverPrefix - 1) == 0)
    digits += sizeof kDriverPrefix - 1;
  char *end = nullptr;
  const long slot = std::strtol(digits, &end, 10);
  std::lock_guard lock(driverMutex);
  if (end == digits || *end || slot < 0 || slot >= kDriverSlots || !driverSlots[slot].bytes)
    return FILE_NOT_OPENED;
  driverSlots[slot].position = 0;
  *handle = static_cast<int>(slot);
  return 0;
}

int DriverSize(int handle, LONGLONG *size) {
  *size = static_cast<LONGLONG>(driverSlots[handle].bytes->LibrarySize());
  return 0;
}

int DriverSeek(int handle, LONGLONG offset) {
  if (offset < 0)
    return SEEK_ERROR;
  driverSlots[handle].position = static_cast<uint64_t>(offset);
  return 0;
}

// As the library's own file reads: a read that runs past the end is an error (the part past the
// end zero here, never what the buffer held).
int DriverRead(int handle, void *buffer, long n) {
  DriverSlot &s = driverSlots[handle];
  if (n < 0)
    return READ_ERROR;
  const size_t want = static_cast<size_t>(n);
  const size_t got = s.bytes->LibraryRead(s.position, buffer, want);
  s.position += want;
  if (got == want)
    return 0;
  std::memset(static_cast<char *>(buffer) + got, 0, want - got);
  return READ_ERROR;
}

bool RegisterDriver() {
  const CfitsioCalls *calls = Cfitsio();
  if (!calls || !calls->initLibrary || !calls->registerDriver || calls->initLibrary() != 0)
    return false;
  char prefix[sizeof kDriverPrefix];
  std::memcpy(prefix, kDriverPrefix, sizeof prefix);
  return calls->registerDriver(prefix, DriverNothing, DriverNothing, DriverSetOptions,
                               DriverGetOptions, DriverGetVersion, nullptr, DriverOpen,
                               DriverCreate, DriverTruncate, DriverClose, DriverRemove, DriverSize,
                               DriverFlush, DriverSeek, DriverRead, DriverWrite) == 0;
}

// The images whose headers lie whole in the first `n` unpacked bytes: where their HDUs end, as
// the headers declare them (`other` for any header but an image's: no table, no heap), and the
// pixels of the largest frame. Each must be plausible for a stream of `stored` bytes as a
// tile-compressed frame is (PlausibleImageSize: deflate packs no more than kMaxCompressionRatio
// bytes into one).
struct DeclaredImages {
  uint64_t end = 0, framePixels = 0;
  bool other = false; // a header of something else
};

DeclaredImages ImagesDeclared(const uint8_t *bytes, uint64_t n, uint64_t stored) {
  constexpr uint64_t kCard = 80;
  DeclaredImages d;
  uint64_t &at = d.end;
  while (at < n) {
    int64_t bitpix = 0, naxis = -1, pcount = 0, gcount = 1;
    std::vector<int64_t> axes;
    uint64_t card = at;
    bool end = false;
    for (; !end && card + kCard <= n; card += kCard) {
      const char *c = reinterpret_cast<const char *>(bytes + card);
      std::string key(c, 8);
      key.erase(key.find_last_not_of(' ') + 1);
      end = key == "END";
      if (end || c[8] != '=')
        continue;
      const long long v = std::strtoll(std::string(c + 10, 70).c_str(), nullptr, 10);
      if (key == "BITPIX")
        bitpix = v;
      else if (key == "NAXIS")
        naxis = v;
      else if (key == "PCOUNT")
        pcount = v;
      else if (key == "GCOUNT")
        gcount = v;
      else if (key.size() > 5 && key.compare(0, 5, "NAXIS") == 0 && axes.size() < 99 &&
               key.substr(5) == std::to_string(axes.size() + 1))
        axes.push_back(v);
    }
    if (!end) // the header goes on past what is unpacked
      return d;
    const int64_t sampleBytes = std::abs(bitpix) / 8;
    if (naxis < 0 || naxis != static_cast<int64_t>(axes.size()) || pcount != 0 || gcount != 1 ||
        !(sampleBytes == 1 || sampleBytes == 2 || sampleBytes == 4 || sampleBytes == 8))
      return {.other = true};
    at = (card + kRecord - 1) / kRecord * kRecord;
    if (naxis == 0)
      continue;
    int64_t layers = 1;
    for (size_t k = 2; k < axes.size(); ++k)
      if (axes[k] < 1 || __builtin_mul_overflow(layers, axes[k], &layers))
        return {.other = true};
    const int64_t width = axes[0], height = naxis > 1 ? axes[1] : 1;
    int64_t data = 0;
    if (width < 1 || height < 1 || __builtin_mul_overflow(width, height, &data) ||
        __builtin_mul_overflow(data, layers * sampleBytes, &data) ||
        !PlausibleImageSize(width, height, layers, sampleBytes, stored,
                            static_cast<uint64_t>(data) / kMaxCompressionRatio + 1))
      return {.other = true};
    at += (static_cast<uint64_t>(data) + kRecord - 1) / kRecord * kRecord;
    d.framePixels = std::max(d.framePixels, static_cast<uint64_t>(width * height));
  }
  return d;
}

// The images declared by the headers of unpacked bytes given in order, the data between them
// passed over: what a whole stream declares, read without keeping it.
class DeclaredWalk {
public:
  explicit DeclaredWalk(uint64_t stored) : stored_(stored) {}
  // False once a header is not an image's, or longer than any header of an image.
  bool Feed(const uint8_t *p, size_t n) {
    while (n > 0 && !declared_.other) {
      if (at_ < next_) {
        const size_t skip = static_cast<size_t>(std::min<uint64_t>(n, next_ - at_));
        at_ += skip, p += skip, n -= skip;
        continue;
      }
      const size_t take = std::min(n, kRecord - header_.size() % kRecord);
      header_.append(reinterpret_cast<const char *>(p), take);
      at_ += take, p += take, n -= take;
      if (header_.size() % kRecord != 0)
        continue;
      const DeclaredImages h = ImagesDeclared(reinterpret_cast<const uint8_t *>(header_.data()),
                                              header_.size(), stored_);
      if (h.other || header_.size() > kMostHeaderBytes) {
        declared_.other = true;
      } else if (h.end > 0) {
        next_ = at_ - header_.size() + h.end;
        declared_.end = next_;
        declared_.framePixels = std::max(declared_.framePixels, h.framePixels);
        header_.clear();
      }
    }
    return !declared_.other;
  }
  const DeclaredImages &Declared() const { return declared_; }

private:
  static constexpr size_t kMostHeaderBytes = size_t{16} << 20;
  uint64_t stored_, at_ = 0, next_ = 0;
  std::string header_;
  DeclaredImages declared_;
};

} // namespace

uint64_t FitsFileBytes::GzipUnpackBound(uint64_t compressedBytes) {
  const uint64_t bound = std::min(UpFrontBytes(compressedBytes), ObtainableMemoryBytes() / 2);
  return std::min<uint64_t>(bound, SIZE_MAX / 2);
}

bool FitsFileBytes::RefusedForMemory(uint64_t &need, uint64_t &room) const {
  need = refusedNeed_;
  room = refusedRoom_;
  return need > 0;
}

bool FitsFileBytes::Open(const char *name, int fd) {
  Close();
  refusedNeed_ = refusedRoom_ = 0;
  if (fd < 0 && OpenHandle(name, false, fd))
    return false;
  fd_ = fd;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  uint8_t magic[2] = {};
  if (Read(0, magic, 2) == 2 && IsGzipMagic(magic) && !Unpack()) {
    Close();
    return false;
  }
  return true;
}

void FitsFileBytes::Close() {
  if (driverSlot_ >= 0) {
    std::lock_guard lock(driverMutex);
    driverSlots[driverSlot_] = {};
    driverSlot_ = -1;
  }
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  std::map<uint64_t, std::vector<RecordHash>>().swap(vouched_);
  size_ = 0;
  unpacked_ = false;
  LargeVector<uint8_t>().swap(buffer_);
}

uint64_t FitsFileBytes::RecordStart(uint64_t r) const { return r * kRecord; }

size_t FitsFileBytes::RecordLength(uint64_t r) const {
  return static_cast<size_t>(std::min<uint64_t>(kRecord, size_ - RecordStart(r)));
}

const FitsFileBytes::RecordHash *FitsFileBytes::Vouched(uint64_t r) const {
  auto run = vouched_.upper_bound(r);
  if (run == vouched_.begin())
    return nullptr;
  --run;
  return r - run->first < run->second.size() ? &run->second[r - run->first] : nullptr;
}

size_t FitsFileBytes::Read(uint64_t offset, void *out, size_t n) const {
  if (offset >= size_)
    return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  if (unpacked_) {
    std::memcpy(out, buffer_.data() + offset, n);
    return n;
  }
  auto *p = static_cast<uint8_t *>(out);
  const size_t done = ReadFile(offset, p, n);
  if (vouched_.empty() || done == 0)
    return done;
  // Every record vouched for that the read touches must be as it was checked; one the read holds
  // only in part is read whole beside it, checked, and its part taken from there.
  const uint64_t end = offset + done, first = offset / kRecord, last = (end - 1) / kRecord;
  auto run = vouched_.upper_bound(first);
  if (run != vouched_.begin())
    --run;
  std::vector<uint8_t> whole;
  for (; run != vouched_.end() && run->first <= last; ++run) {
    const uint64_t runEnd = std::min<uint64_t>(run->first + run->second.size(), last + 1);
    for (uint64_t r = std::max(run->first, first); r < runEnd; ++r) {
      const RecordHash &hash = run->second[r - run->first];
      const uint64_t from = RecordStart(r), to = from + RecordLength(r);
      if (from >= offset && to <= end) {
        if (!(HashRecord(p + (from - offset), to - from) == hash))
          return 0;
        continue;
      }
      whole.resize(to - from);
      if (ReadFile(from, whole.data(), whole.size()) != whole.size() ||
          !(HashRecord(whole.data(), whole.size()) == hash))
        return 0;
      const uint64_t a = std::max(from, offset), b = std::min(to, end);
      std::memcpy(p + (a - offset), whole.data() + (a - from), b - a);
    }
  }
  return done;
}

size_t FitsFileBytes::ReadFile(uint64_t offset, uint8_t *out, size_t n) const {
  const PositionedRead read = positionedRead.load(std::memory_order_relaxed);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = read(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return 0;
    if (got == 0)
      break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool FitsFileBytes::Keep(uint64_t offset, const uint8_t *bytes, size_t n) {
  // Each record once; one the bytes hold only in part is read whole beside them, and its part
  // must be what they hold.
  const uint64_t end = offset + n;
  std::vector<uint8_t> whole;
  for (uint64_t r = offset / kRecord; RecordStart(r) < end; ++r) {
    if (Vouched(r))
      continue; // compared by the read that gave the bytes
    const uint64_t from = RecordStart(r), to = from + RecordLength(r);
    RecordHash hash{};
    if (from >= offset && to <= end) {
      hash = HashRecord(bytes + (from - offset), to - from);
    } else {
      whole.resize(to - from);
      const uint64_t a = std::max(from, offset), b = std::min(to, end);
      if (ReadFile(from, whole.data(), whole.size()) != whole.size() ||
          std::memcmp(whole.data() + (a - from), bytes + (a - offset), b - a) != 0)
        return false;
      hash = HashRecord(whole.data(), whole.size());
    }
    // A record right after a run extends it.
    auto run = vouched_.upper_bound(r);
    if (run != vouched_.begin() && std::prev(run)->first + std::prev(run)->second.size() == r)
      std::prev(run)->second.push_back(hash);
    else
      vouched_.emplace_hint(run, r, std::vector<RecordHash>{hash});
  }
  return true;
}

size_t FitsFileBytes::ReadToVouch(uint64_t offset, void *out, size_t n) {
  const size_t got = Read(offset, out, n);
  // A read that comes back short of what the file held at open (a network or user-space file
  // system may answer so) vouches for nothing: the library's read of the same bytes a moment
  // later might come back whole, with bytes nobody checked.
  if (offset >= size_ || got != std::min<uint64_t>(n, size_ - offset))
    return 0;
  // Unpacked bytes are ours and change no more.
  if (!unpacked_ && !Keep(offset, static_cast<const uint8_t *>(out), got))
    return 0;
  return got;
}

bool FitsFileBytes::Vouch(uint64_t offset, uint64_t n) {
  if (offset > size_ || n > size_ - offset)
    return false;
  if (unpacked_ || n == 0)
    return true;
  std::vector<uint8_t> chunk(std::min<uint64_t>(n, kRecord * 64));
  for (uint64_t at = offset; at < offset + n;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), offset + n - at));
    if (ReadToVouch(at, chunk.data(), want) != want)
      return false;
    at += want;
  }
  return true;
}

FitsFileBytes::PositionedRead FitsFileBytes::SetPositionedReadForTest(PositionedRead read) {
  return positionedRead.exchange(read ? read : ::pread);
}

uint64_t FitsFileBytes::LibrarySize() const { return unpacked_ ? buffer_.size() : size_; }

size_t FitsFileBytes::LibraryRead(uint64_t offset, void *out, size_t n) const {
  if (!unpacked_)
    return Read(offset, out, n);
  if (offset >= buffer_.size())
    return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, buffer_.size() - offset));
  std::memcpy(out, buffer_.data() + offset, n);
  return n;
}

std::string FitsFileBytes::LibraryName() {
  if (fd_ < 0)
    return {};
  static const bool registered = RegisterDriver();
  if (!registered)
    return {};
  if (driverSlot_ < 0) {
    std::lock_guard lock(driverMutex);
    for (int k = 0; k < kDriverSlots && driverSlot_ < 0; ++k)
      if (!driverSlots[k].bytes) {
        driverSlots[k].bytes = this;
        driverSlot_ = k;
      }
  }
  return driverSlot_ < 0 ? std::string() : kDriverPrefix + std::to_string(driverSlot_);
}

bool FitsFileBytes::Unpack() {
  const uint64_t compressed = size_;
  // The images the headers declare are unpacked only where they and the load of the largest
  // frame fit in the memory the process can obtain before the unpacking began: told as soon as
  // the headers are, not once gigabytes have been unpacked.
  const uint64_t obtainable = ObtainableMemoryBytes();
  // What may be unpacked up front, and beyond the images declared.
  const uint64_t beyondImages = std::min(GzipUnpackBound(compressed), obtainable / 2);
  uint64_t bound = beyondImages;
  // The stream's trailer tells its size (modulo 2^32) and sizes the buffer at once; a false one
  // only makes the buffer grow, and never past the bound.
  uint8_t trailer[4] = {};
  uint64_t guess = 1 << 20;
  if (compressed >= 18 && Read(compressed - 4, trailer, 4) == 4)
    guess = std::max<uint64_t>(GetU32(trailer), 1);
  // Room for the zeros that complete the last record as well.
  guess = (std::min(guess, bound) + kRecord - 1) / kRecord * kRecord;
  // The images unpacked, and beside them the load of a frame or `held`, the bytes a growth of the
  // buffer holds as well.
  const auto fits = [&](const DeclaredImages &d, uint64_t held) {
    const uint64_t load = std::max(FrameLoadBytes(d.framePixels), held);
    const uint64_t need = d.end > UINT64_MAX - load ? UINT64_MAX : d.end + load;
    if (need <= obtainable)
      return true;
    refusedNeed_ = need;
    refusedRoom_ = obtainable;
    return false;
  };

  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) // gzip wrapper, its CRC and length checked
    return false;
  std::vector<uint8_t> in(1 << 18);
  uint64_t at = 0; // file offset of the next input byte to read
  size_t used = 0; // bytes unpacked
  bool ok = false;
  bool skimmed = false; // the headers of the whole stream read (`streamImages`)
  DeclaredImages streamImages;
  uint64_t skimmedBytes = UINT64_MAX; // the bytes of the whole stream, where Skim read to its end
  bool skimmedBeyond = false;         // the stream goes on beyond its images by more than that
  // The images the whole stream declares: the bytes unpacked, then the rest of the stream
  // inflated from a copy of its state into a window and let go, the input from inputAt on.
  const auto Skim = [&](z_stream &from, uint64_t inputAt, size_t unpacked,
                        uint64_t stored) -> DeclaredImages {
    DeclaredWalk walk(stored);
    z_stream copy{};
    if (!walk.Feed(buffer_.data(), unpacked) || inflateCopy(&copy, &from) != Z_OK)
      return {.other = true};
    std::vector<uint8_t> window(1 << 20), input(1 << 18);
    uint64_t bytes = unpacked;
    bool done = false;
    while (!done) {
      if (copy.avail_in == 0) {
        const size_t got = Read(inputAt, input.data(), input.size());
        if (got == 0)
          break; // cut: the unpacking tells
        inputAt += got;
        copy.next_in = input.data();
        copy.avail_in = static_cast<uInt>(got);
      }
      copy.next_out = window.data();
      copy.avail_out = static_cast<uInt>(window.size());
      const uInt inBefore = copy.avail_in;
      const int rc = inflate(&copy, Z_NO_FLUSH);
      const size_t out = window.size() - copy.avail_out;
      bytes += out;
      if (!walk.Feed(window.data(), out))
        break;
      // Images that cannot fit, or a stream that goes on beyond them by more than may be taken up
      // front, need not be read to their end: either is refused.
      if (walk.Declared().framePixels > 0 &&
          walk.Declared().end + FrameLoadBytes(walk.Declared().framePixels) > obtainable)
        break;
      if (bytes > walk.Declared().end + beyondImages) {
        skimmedBeyond = true;
        break;
      }
      if (rc == Z_STREAM_END) {
        uint8_t next[2] = {};
        done = !(Read(inputAt - copy.avail_in, next, 2) == 2 && IsGzipMagic(next) &&
                 inflateReset(&copy) == Z_OK);
        continue;
      }
      if ((rc != Z_OK && rc != Z_BUF_ERROR) ||
          (rc == Z_BUF_ERROR && copy.avail_in == inBefore && out == 0))
        break; // damaged, or no progress: the unpacking tells
    }
    inflateEnd(&copy);
    if (done)
      skimmedBytes = bytes;
    return walk.Declared();
  };
  try {
    buffer_.resize(static_cast<size_t>(guess));
    for (;;) {
      if (z.avail_in == 0) {
        const size_t got = Read(at, in.data(), in.size());
        if (got == 0)
          break; // the stream ends before its end: a cut or unreadable file
        at += got;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(got);
      }
      if (used == buffer_.size()) {
        DeclaredImages declared =
            skimmed ? streamImages : ImagesDeclared(buffer_.data(), used, compressed);
        if (declared.framePixels > 0 && !fits(declared, 0))
          break; // refused for want of memory
        if (used >= bound) {
          // Beyond what may be taken up front only as far as the headers of the whole stream
          // declare images the stream can hold, and what may follow them up front again. The rest
          // of the stream is read for its headers first, its bytes let go, so that images beyond
          // the memory, a stream cut short of them (by more than a record's padding) or one going
          // on far beyond them are refused before they are unpacked; the buffer then grows once,
          // to the images declared, beside the bytes it holds.
          if (!skimmed) {
            streamImages = Skim(z, at, used, compressed);
            skimmed = true;
            declared = streamImages;
            if (declared.other || skimmedBeyond ||
                (declared.framePixels > 0 && !fits(declared, used)) ||
                (skimmedBytes != UINT64_MAX && skimmedBytes + kRecord <= declared.end))
              break;
          }
          if (declared.end <= used)
            break; // more than the bound: refused
          bound = std::min<uint64_t>(declared.end + beyondImages, SIZE_MAX / 2);
        }
        const uint64_t grown = skimmed && streamImages.end > used
                                   ? (streamImages.end + kRecord - 1) / kRecord * kRecord
                                   : uint64_t{used} * 2;
        buffer_.resize(static_cast<size_t>(std::min(bound, grown)));
      }
      const size_t room = std::min<size_t>(buffer_.size() - used, 1u << 30);
      z.next_out = buffer_.data() + used;
      z.avail_out = static_cast<uInt>(room);
      const uInt inBefore = z.avail_in;
      const int rc = inflate(&z, Z_NO_FLUSH);
      used += room - z.avail_out;
      if (rc == Z_STREAM_END) {
        // gzip members may follow one another; anything else after a member is not data.
        uint8_t next[2] = {};
        if (Read(at - z.avail_in, next, 2) == 2 && IsGzipMagic(next) && inflateReset(&z) == Z_OK)
          continue;
        ok = true;
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR)
        break; // damaged
      if (rc == Z_BUF_ERROR && z.avail_in > 0 && z.avail_out > 0 && z.avail_in == inBefore)
        break; // no progress possible
    }
  } catch (const std::bad_alloc &) {
    ok = false;
  } catch (const std::length_error &) {
    ok = false;
  }
  inflateEnd(&z);
  if (!ok) {
    LargeVector<uint8_t>().swap(buffer_);
    return false;
  }
  // The library reads the memory in whole records: the last one is completed with zeros, as the
  // padding of a file would be.
  const size_t whole = (used + kRecord - 1) / kRecord * kRecord;
  try {
    buffer_.resize(std::max(whole, kRecord));
  } catch (const std::bad_alloc &) {
    LargeVector<uint8_t>().swap(buffer_);
    return false;
  }
  std::memset(buffer_.data() + used, 0, buffer_.size() - used);
  unpacked_ = true;
  size_ = used;
  return true;
}
