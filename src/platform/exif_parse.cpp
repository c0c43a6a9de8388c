/*
 * Reads camera metadata out of JPEG data held in memory or behind a descriptor. ReadJpegInfoHandle
 * gathers the bytes, ReadJpegInfo copies them into the result and steps from marker to marker, and
 * an Exif section goes on to ParseExifBlock. There an IfdWalker goes through the tag directories
 * recursively, reading through a TiffView and filling the ExifInfo. Values that depend on several
 * tags wait in the walker until Finish, which must therefore run after the walk. Damaged parts are
 * skipped or end the reading; what was found before stays.
 */
#include "platform/exif_parse.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace platform {
namespace {

constexpr size_t kMaxComment = 2000;
constexpr size_t kMaxFileBytes = size_t{1} << 30;

// A TIFF structure inside the Exif block: byte order and bounds.
class TiffView {
public:
  TiffView(const uint8_t *d, size_t n, bool m) : data(d), size(n), motorola(m) {}
  // Comparing with size - offset after offset <= size keeps the sum from wrapping: with size 100,
  // (96, 4) fits and (97, 4) does not. U16 and U32 check nothing, so this must be asked first.
  bool Has(uint64_t offset, uint64_t n) const { return offset <= size && n <= size - offset; }
  uint16_t U16(size_t o) const {
    return motorola ? static_cast<uint16_t>(data[o] << 8 | data[o + 1])
                    : static_cast<uint16_t>(data[o] | data[o + 1] << 8);
  }
  uint32_t U32(size_t o) const {
    return motorola ? uint32_t{data[o]} << 24 | uint32_t{data[o + 1]} << 16 |
                          uint32_t{data[o + 2]} << 8 | data[o + 3]
                    : uint32_t{data[o + 3]} << 24 | uint32_t{data[o + 2]} << 16 |
                          uint32_t{data[o + 1]} << 8 | data[o];
  }
  const uint8_t *data;
  size_t size;
  bool motorola;
};

int TypeSize(uint16_t type) {
  static const int sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < 13 ? sizes[type] : 0;
}

struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  size_t value = 0; // offset of the value in the view
};

// Value k of a numeric entry as a double.
double Number(const TiffView &v, const Entry &e, uint32_t k = 0) {
  if (k >= e.count)
    return 0;
  const size_t o = e.value + static_cast<size_t>(k) * TypeSize(e.type);
  switch (e.type) {
  case 1:
  case 7:
    return v.data[o];
  case 6:
    return static_cast<int8_t>(v.data[o]);
  case 3:
    return v.U16(o);
  case 8:
    return static_cast<int16_t>(v.U16(o));
  case 4:
    return v.U32(o);
  case 9:
    return static_cast<int32_t>(v.U32(o));
  case 5: {
    const uint32_t d = v.U32(o + 4);
    return d ? static_cast<double>(v.U32(o)) / d : 0;
  }
  case 10: {
    const int32_t d = static_cast<int32_t>(v.U32(o + 4));
    return d ? static_cast<double>(static_cast<int32_t>(v.U32(o))) / d : 0;
  }
  case 11: {
    const uint32_t bits = v.U32(o);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  case 12: {
    const uint64_t first = v.U32(o), second = v.U32(o + 4);
    // Each half is already in byte order; big-endian data stores the high half first.
    const uint64_t bits = v.motorola ? first << 32 | second : second << 32 | first;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  default:
    return 0;
  }
}

std::string Text(const TiffView &v, const Entry &e, size_t limit = 255) {
  std::string s;
  for (uint32_t i = 0; i < e.count && s.size() < limit; ++i) {
    const char c = static_cast<char>(v.data[e.value + i]);
    if (!c)
      break;
    s.push_back(c);
  }
  while (!s.empty() && s.back() == ' ')
    s.pop_back();
  return s;
}

// The values 48, 12 and 30.5 with ref 'N' give "N 48d 12m 30.50s". A missing ref shows as '?',
// fewer than three values give an empty string.
std::string GpsCoordinate(const TiffView &v, const Entry &e, char ref) {
  if (e.count < 3)
    return std::string();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c %.0fd %2.0fm %.2fs", ref ? ref : '?', Number(v, e, 0),
                Number(v, e, 1), Number(v, e, 2));
  return buf;
}

// Refers to the view and the result, so both must outlive it. Use one walker per block: its state
// is not reset.
class IfdWalker {
public:
  IfdWalker(const TiffView &view, ExifInfo &out) : v(view), info(out) {}

  void Walk(uint32_t offset, int depth, bool gps) {
    // Offsets come from the data: the visited set breaks directory loops and the depth limit ends
    // long chains of nested ones.
    if (depth > 4 || !v.Has(offset, 2) || !visited.insert(offset).second)
      return;
    const uint16_t n = v.U16(offset);
    // Twelve bytes per entry; a directory whose entries do not all fit is dropped whole. The link
    // to a next directory after them is not followed.
    if (!v.Has(offset + 2, uint64_t{n} * 12))
      return;
    for (uint16_t i = 0; i < n; ++i) {
      const size_t at = offset + 2 + size_t{i} * 12;
      Entry e;
      e.tag = v.U16(at);
      e.type = v.U16(at + 2);
      e.count = v.U32(at + 4);
      const uint64_t bytes = uint64_t{e.count} * static_cast<uint64_t>(TypeSize(e.type));
      if (TypeSize(e.type) == 0 || bytes > v.size)
        continue;
      // Up to four bytes sit in the entry itself: one 16-bit number (2 bytes) is read at at + 8,
      // while a rational (8 bytes) has an offset there.
      e.value = bytes <= 4 ? at + 8 : v.U32(at + 8);
      if (!v.Has(e.value, bytes))
        continue;
      if (gps)
        Gps(e);
      else
        Tag(e, depth);
    }
  }
  // Runs after Walk because the tags it combines may come in any order.
  void Finish() {
    if (gpsLat.count)
      info.gpsLatitude = GpsCoordinate(v, gpsLat, latRef);
    if (gpsLong.count)
      info.gpsLongitude = GpsCoordinate(v, gpsLong, longRef);
    // Pixels times millimetres per unit over pixels per unit: 3000 * 25.4 / 10000 gives 7.62 mm.
    // Without both tags ccdWidth stays as it was.
    if (focalXResolution > 0 && exifWidth > 0)
      info.ccdWidth = static_cast<float>(exifWidth * focalUnit / focalXResolution);
  }

private:
  void Tag(const Entry &e, int depth) {
    switch (e.tag) {
    case 0x010F:
      info.cameraMake = Text(v, e);
      break;
    case 0x0110:
      info.cameraModel = Text(v, e);
      break;
    case 0x0132:
      // Only fills a gap: a non-empty 0x9003 text wins whichever of the two tags comes first.
      if (info.dateTime.empty())
        info.dateTime = Text(v, e, 31);
      break;
    case 0x9003:
      info.dateTime = Text(v, e, 31);
      break;
    case 0x0112:
      info.orientation = static_cast<int>(Number(v, e));
      if (info.orientation < 0 || info.orientation > 8)
        info.orientation = 0;
      break;
    case 0x829A:
      info.exposureTime = static_cast<float>(Number(v, e));
      break;
    case 0x829D:
      info.apertureFNumber = static_cast<float>(Number(v, e));
      break;
    case 0x9202:
    case 0x9205:
      // An APEX value, where the f-number is 2^(value/2): 4 gives 4.0. It only stands in for
      // 0x829D, which overwrites it when it comes later.
      if (info.apertureFNumber == 0)
        info.apertureFNumber = static_cast<float>(std::exp(Number(v, e) * std::log(2.0) * 0.5));
      break;
    case 0x9206:
      // This numerator means infinity, which is stored as -1 instead of a quotient.
      if (e.type == 5 && v.U32(e.value) == 0xFFFFFFFFu)
        info.distance = -1;
      else
        info.distance = static_cast<float>(Number(v, e));
      break;
    case 0x8827:
      info.isoEquivalent = static_cast<int>(Number(v, e));
      break;
    case 0x9204:
      info.exposureBias = static_cast<float>(Number(v, e));
      break;
    case 0x9209:
      info.flash = static_cast<int>(Number(v, e));
      break;
    case 0x920A:
      info.focalLength = static_cast<float>(Number(v, e));
      break;
    case 0xA405:
      info.focalLength35mm = static_cast<int>(Number(v, e));
      break;
    case 0xA404:
      info.digitalZoomRatio = static_cast<float>(Number(v, e));
      break;
    case 0x9208:
      info.lightSource = static_cast<int>(Number(v, e));
      break;
    case 0x9207:
      info.meteringMode = static_cast<int>(Number(v, e));
      break;
    case 0x8822:
      info.exposureProgram = static_cast<int>(Number(v, e));
      break;
    case 0xA402:
      info.exposureMode = static_cast<int>(Number(v, e));
      break;
    case 0xA403:
      info.whitebalance = static_cast<int>(Number(v, e));
      break;
    case 0xA40C:
      info.distanceRange = static_cast<int>(Number(v, e));
      break;
    case 0xA002:
      exifWidth = Number(v, e);
      break;
    case 0xA20E:
      focalXResolution = Number(v, e);
      break;
    case 0xA210:
      switch (static_cast<int>(Number(v, e))) {
      case 1:
      case 2:
        focalUnit = 25.4;
        break;
      case 3:
        focalUnit = 10;
        break;
      case 4:
        focalUnit = 1;
        break;
      case 5:
        focalUnit = 0.001;
        break;
      default:
        break;
      }
      break;
    case 0x9286:
      UserComment(e);
      break;
    case 0x8769:
    case 0xA005:
      Walk(static_cast<uint32_t>(Number(v, e)), depth + 1, false);
      break;
    case 0x8825:
      info.gpsPresent = true;
      Walk(static_cast<uint32_t>(Number(v, e)), depth + 1, true);
      break;
    default:
      break;
    }
  }

  void Gps(const Entry &e) {
    switch (e.tag) {
    case 1:
      latRef = e.count ? static_cast<char>(v.data[e.value]) : 0;
      break;
    case 2:
      gpsLat = e;
      break;
    case 3:
      longRef = e.count ? static_cast<char>(v.data[e.value]) : 0;
      break;
    case 4:
      gpsLong = e;
      break;
    case 5:
      altitudeBelow = e.count && v.data[e.value] == 1;
      // The altitude text is already there if tag 6 came first; it then gets its sign now, and the
      // test for '-' keeps a repeated tag from adding a second one.
      if (!info.gpsAltitude.empty() && altitudeBelow && info.gpsAltitude[0] != '-')
        info.gpsAltitude.insert(0, "-");
      break;
    case 6: {
      char buf[48];
      std::snprintf(buf, sizeof buf, "%s%.2fm", altitudeBelow ? "-" : "", Number(v, e));
      info.gpsAltitude = buf;
      break;
    }
    default:
      break;
    }
  }

  void UserComment(const Entry &e) {
    if (e.count <= 8)
      return;
    const char *charset = reinterpret_cast<const char *>(v.data + e.value);
    info.commentWide = std::memcmp(charset, "UNICODE", 7) == 0;
    std::string s;
    for (uint32_t i = 8; i < e.count && s.size() < kMaxComment; ++i) {
      const char c = static_cast<char>(v.data[e.value + i]);
      // In wide text zero bytes can be halves of characters, so only narrow text ends at one. The
      // wide bytes are kept raw, in the order of the data.
      if (!c && !info.commentWide)
        break;
      s.push_back(c);
    }
    while (!s.empty() && (s.back() == ' ' || (info.commentWide && s.back() == 0)))
      s.pop_back();
    if (info.commentWide && s.empty())
      info.commentWide = false;
    if (!s.empty())
      info.comment = s;
  }

  const TiffView &v;
  ExifInfo &info;
  std::set<uint32_t> visited;
  // Kept as entries, not text, because the reference letter may follow later.
  Entry gpsLat, gpsLong;
  char latRef = 0, longRef = 0;
  bool altitudeBelow = false;
  double exifWidth = 0, focalXResolution = 0, focalUnit = 25.4;
};

} // namespace

// Adds to info without clearing it. True means the header was valid; directories that turn out
// broken still give true.
bool ParseExifBlock(const uint8_t *data, size_t size, ExifInfo &info) {
  // Six bytes of signature plus the eight-byte TIFF header, so that reading the first directory's
  // offset at 4 is in bounds.
  if (!data || size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
    return false;
  const uint8_t *t = data + 6;
  const size_t n = size - 6;
  bool motorola;
  if (t[0] == 'I' && t[1] == 'I' && t[2] == 42 && t[3] == 0)
    motorola = false;
  else if (t[0] == 'M' && t[1] == 'M' && t[2] == 0 && t[3] == 42)
    motorola = true;
  else
    return false;
  TiffView view(t, n, motorola);
  IfdWalker walker(view, info);
  walker.Walk(view.U32(4), 0, false);
  walker.Finish();
  return true;
}

bool ReadJpegInfo(const uint8_t *data, size_t size, ExifInfo &info) {
  info = ExifInfo();
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
    return false;
  // The section bodies handed on below point into this copy, not into the caller's data, so bytes
  // must not change during the loop.
  info.bytes.assign(data, data + size);
  const uint8_t *d = info.bytes.data();
  size_t p = 2;
  while (p + 4 <= size) {
    if (d[p] != 0xFF) // not at a marker: the sections end here
      break;
    while (p < size && d[p] == 0xFF)
      ++p;
    if (p >= size)
      break;
    const int marker = d[p++];
    if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan
      break;
    // Restart markers and TEM stand alone, with no length to skip.
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
      continue;
    if (p + 2 > size)
      break;
    const uint32_t length = uint32_t{d[p]} << 8 | d[p + 1];
    // length counts its own two bytes: 2 means an empty body, less is invalid. A section running
    // past the end stops the reading.
    if (length < 2 || p + length > size)
      break;
    const uint8_t *body = d + p + 2;
    const uint32_t bodySize = length - 2;
    if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0) {
      info.sections.push_back({marker, body, bodySize});
      ParseExifBlock(body, bodySize, info);
    } else if (marker == 0xE1 && bodySize >= 29 &&
               std::memcmp(body, "http://ns.adobe.com/xap/1.0/\0", 29) == 0) {
      info.sections.push_back({kSectionXmp, body + 29, bodySize - 29});
    } else if (marker == 0xFE) {
      if (info.comment.empty()) {
        info.comment.assign(reinterpret_cast<const char *>(body),
                            std::min<size_t>(bodySize, kMaxComment));
        info.comment.resize(std::strlen(info.comment.c_str()));
      }
      info.sections.push_back({marker, body, bodySize});
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC) {
      // A start-of-frame marker; the three codes excluded above are not frames. After the
      // precision byte come height, width and the number of components: height bytes 0x01 0xE0
      // give 480.
      info.process = marker;
      if (bodySize >= 6) {
        info.height = body[1] << 8 | body[2];
        info.width = body[3] << 8 | body[4];
        info.isColor = body[5] != 1;
      }
    } else {
      info.sections.push_back({marker, body, bodySize});
    }
    // p still stands on the length field, so this lands on the next marker.
    p += length;
  }
  return true;
}

// A negative fd leaves info untouched; an empty or unreadable file resets it and answers false.
bool ReadJpegInfoHandle(int fd, ExifInfo &info) {
  if (fd < 0)
    return false;
  // The metadata lie before the scan; far more than any header holds is never read.
  std::vector<uint8_t> bytes;
  char buf[65536];
  while (bytes.size() < kMaxFileBytes) {
    const ssize_t got = ::pread(fd, buf, sizeof buf, static_cast<off_t>(bytes.size()));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    bytes.insert(bytes.end(), buf, buf + got);
  }
  return ReadJpegInfo(bytes.data(), bytes.size(), info);
}

} // namespace platform
