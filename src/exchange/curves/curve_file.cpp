/*
 * Turns a file with a measured curve of a solar module or cell into a descriptive name and two
 * double arrays, x and y. ReadCurveFile chooses by length alone: 2200 or 2220 bytes go to
 * ReadModule, any other length to ReadTester, which also checks a signature. Both read through a
 * FieldReader that remembers its first error, so a batch of fields needs only one check
 * afterwards. The result is filled in as the last step, so a failed read leaves it unchanged.
 */
#include "exchange/curves/curve_file.h"

#include "base/datafile/le_bytes.h"
#include "base/datafile/random_file.h"
#include "base/text/text_encoding.h"

#include <cstdio>
#include <cstring>
#include <vector>

const char *const kUnknownCurveFormatText = "Unbekanntes Dateiformat!";

namespace {

constexpr int64_t kModuleShort = 2200;
constexpr int64_t kModuleLong = 2220;
constexpr unsigned char kSignature[18] = {'D', 'A', 'T', 'A', ' ', ' ',  ' ',  ' ',  ' ',
                                          ' ', ' ', ' ', ' ', ' ', 0xFF, 0xFF, 0xFF, 0xFF};

const char *ReadAt(RandomImport &file, int64_t pos, void *buffer, uint64_t n) {
  if (file.Seek(pos) != pos)
    return DataFile::ErrorText(DFE_UNEXPECTED_EOF);
  return file.ReadMsg(buffer, n);
}

// Little-endian fields read at an offset; the first failure is kept and later reads give 0.
struct FieldReader {
  // Held by reference, so the file must outlive the reader.
  RandomImport &file;
  const char *error = nullptr;

  float Float(int64_t pos) {
    unsigned char b[4] = {};
    if (!error)
      error = ReadAt(file, pos, b, 4);
    // Assembled as an integer first, so the result does not depend on the alignment of the buffer.
    const uint32_t bits = GetU32(b);
    float f;
    std::memcpy(&f, &bits, 4);
    return error ? 0.0f : f;
  }
  int Short(int64_t pos) {
    unsigned char b[2] = {};
    if (!error)
      error = ReadAt(file, pos, b, 2);
    return error ? 0 : GetI16(b);
  }
  // A fixed-width text without its trailing blanks (and anything after a terminator).
  std::string Text(int64_t pos, int width) {
    // The width must not exceed these 32 bytes; the widest text read below has 25.
    char b[32] = {};
    if (!error)
      error = ReadAt(file, pos, b, static_cast<uint64_t>(width));
    size_t n = strnlen(b, static_cast<size_t>(width));
    while (n > 0 && b[n - 1] == ' ')
      --n;
    return error ? std::string() : ToUtf8(std::string_view(b, n));
  }
  // n floats from pos into a new double array (n >= 0, checked against the file by the caller).
  void Floats(int64_t pos, uint32_t n, uint32_t stride, Arry &out) {
    // Zero values give an empty array without touching the file.
    if (n == 0) {
      out = Arry();
      return;
    }
    // The stride is the distance in bytes from one float to the next and must be at least 4, as
    // each step below decodes 4 bytes.
    std::vector<unsigned char> raw(static_cast<size_t>(n) * stride);
    if (!error)
      error = ReadAt(file, pos, raw.data(), raw.size());
    // On an error the target keeps its old content; the caller sees the failure in error.
    if (error)
      return;
    Arry a(ArrDouble, n);
    double *d = reinterpret_cast<double *>(a.Data());
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t bits = GetU32(raw.data() + static_cast<size_t>(i) * stride);
      float f;
      std::memcpy(&f, &bits, 4);
      d[i] = f;
    }
    out = std::move(a);
  }
};

std::string Format(const char *format, double a, double b = 0, double c = 0) {
  // A longer text is cut to 127 characters. Arguments that the format does not use are ignored.
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

const char *ReadModule(RandomImport &file, int64_t length, CurveFileData &out) {
  FieldReader r{file};
  const std::string module = r.Text(12, 7);
  const int number = r.Short(19);
  const int across = r.Short(61);
  const int down = r.Short(63);
  const double area = r.Float(65);
  const double irradiance = r.Float(69);
  const double voc = r.Float(99);
  const double isc = r.Float(103);
  const double power = r.Float(119);
  if (r.error)
    return r.error;
  // The doubled backslash puts a backslash and an "n" into the name as two characters, not a line
  // break.
  char text[256];
  std::snprintf(text, sizeof text, "Modul %s.%d, %dx%d Zellen x %.1fcm², %.0fmW/cm²\\n",
                module.c_str(), number, across, down, area, irradiance);
  // FF is the power over Voc times Isc: 2.25 W at 0.6 V and 5 A give 75 %. In Eff the factor
  // 100000 is 1000 (W to mW) times 100 (percent): 2.25 W from one cell of 150 cm² at 100 mW/cm² is
  // 2.25 / 15000 * 100000 = 15 %.
  std::string name = text;
  name += Format("Voc=%.2fV", voc);
  name += Format(", Isc=%.2fA", isc);
  // Irradiance (mW/cm²) times area (cm²) gives mW.
  name += Format(", P=%.1fW, FF=%.1lf%%, Eff=%.2lf%%", power, power / (voc * isc) * 100,
                 power / (across * down * area * irradiance) * 100000);
  // The 512 floats take 2048 bytes and fill the file to its end: 152 + 2048 = 2200 and 172 + 2048
  // = 2220.
  const int64_t points = length == kModuleShort ? 152 : 172;
  Arry xy;
  r.Floats(points, 512, 4, xy);
  if (r.error)
    return r.error;
  const double *v = reinterpret_cast<const double *>(xy.Data());
  Arry x(ArrDouble, 256), y(ArrDouble, 256);
  double *px = reinterpret_cast<double *>(x.Data());
  double *py = reinterpret_cast<double *>(y.Data());
  // The floats alternate: point i has its x at 2i and its y at 2i + 1.
  for (int i = 0; i < 256; ++i) {
    px[i] = v[2 * i];
    py[i] = v[2 * i + 1];
  }
  out.name = std::move(name);
  out.x = std::move(x);
  out.y = std::move(y);
  return nullptr;
}

// Eight characters "hh:mm:ss": digits with ':' as the third and sixth.
bool IsTimeOfDay(RandomImport &file, int64_t pos) {
  char b[8];
  // A failed read means "no time here" and not an error, so a short file just moves on to the next
  // probe.
  if (ReadAt(file, pos, b, 8))
    return false;
  // Only the shape is tested; "99:99:99" passes as well.
  for (int i = 0; i < 8; ++i) {
    const bool colon = i == 2 || i == 5;
    if (colon ? b[i] != ':' : (b[i] < '0' || b[i] > '9'))
      return false;
  }
  return true;
}

const char *ReadTester(RandomImport &file, int64_t length, CurveFileData &out) {
  unsigned char sig[sizeof kSignature];
  // A file too short for the signature is reported as an unknown format, not as a read error.
  if (ReadAt(file, 0, sig, sizeof sig) || std::memcmp(sig, kSignature, sizeof sig) != 0)
    return kUnknownCurveFormatText;
  FieldReader r{file};
  const std::string measurement = r.Text(18, 20);
  if (r.error)
    return r.error;
  int64_t base, yPos;
  std::string first, second;
  // The two layouts are told apart by where a time of day stands. In both, base lies 92 bytes
  // after the time and the y run 3102 bytes after base, so the offsets from base below serve
  // either one.
  if (IsTimeOfDay(file, 82)) {
    base = 174;
    yPos = 3276;
    first = r.Text(38, 8);
    second = r.Text(46, 20);
  } else if (IsTimeOfDay(file, 816)) {
    base = 908;
    yPos = 4010;
    first = r.Text(273, 25);
    second = r.Text(298, 16);
  } else {
    return kUnknownCurveFormatText;
  }
  std::string name = first + ":" + second;
  name += Format(", %.3g%%", r.Float(base));
  name += Format(" %.3gV", r.Float(base - 24));
  name += Format("/%.3gA", r.Float(base - 20));
  // The fill factor is stored as a fraction: 0.75 is shown as 75%.
  name += Format(" FF=%.3g%%", r.Float(base - 4) * 100.0);
  name += Format(" Voc=%.3gV", r.Float(base - 44));
  name += Format(" Isc=%.3gA ", r.Float(base - 40));
  name += measurement;
  // Checked together with the fields above; after an error the count would be 0.
  const int n = r.Short(base + 8);
  if (r.error)
    return r.error;
  // n is the point count plus one; both point runs must lie inside the file.
  const int64_t xPos = base + 2074;
  // With n = 101 and base 174, x takes bytes 2248 to 2647 and y 3276 to 3675, so the file needs at
  // least 3676. n = 1 means no points and gives two empty arrays.
  if (n < 1 || xPos + 4 * int64_t{n - 1} > length || yPos + 4 * int64_t{n - 1} > length)
    return DataFile::ErrorText(DFE_UNEXPECTED_EOF);
  Arry x, y;
  r.Floats(xPos, static_cast<uint32_t>(n - 1), 4, x);
  r.Floats(yPos, static_cast<uint32_t>(n - 1), 4, y);
  if (r.error)
    return r.error;
  out.name = std::move(name);
  out.x = std::move(x);
  out.y = std::move(y);
  return nullptr;
}

} // namespace

const char *ReadCurveFile(RandomImport &file, CurveFileData &out) {
  const int64_t length = file.Length();
  if (length < 0)
    return DataFile::ErrorText(DFE_NOT_OPEN_READ);
  // The buffers, arrays and strings built below can run out of memory; that becomes an error text
  // here instead of leaving the function as an exception.
  try {
    if (length == kModuleShort || length == kModuleLong)
      return ReadModule(file, length, out);
    return ReadTester(file, length, out);
  } catch (const std::bad_alloc &) {
    return DataFile::ErrorText(DFE_ARRAY_TOO_LARGE);
  }
}
