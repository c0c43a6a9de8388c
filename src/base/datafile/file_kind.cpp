/*
 * Sorts a file into a FileKind from its first bytes, its whole length and the extension of its
 * name. ClassifyFileStart tries signatures in a fixed order and the first match wins. What no
 * signature or known length claims is split by LooksLikeText and passed to TextKind or BinaryKind,
 * which also look at the name. The name tests compare against extension lists ended by a null
 * entry. No state is kept between calls.
 */
#include "base/datafile/file_kind.h"

#include "base/datafile/file_names.h"

#include <cstring>
#include <string>

namespace {
constexpr uint32_t kXdfMagic1 = 0x17A6BB13;
constexpr uint32_t kXdfMagic2 = 0x17A6BB14;
constexpr int64_t kSensorDumpSizes[] = {2888952, 712320};

constexpr const char *kFitsExtensions[] = {"fits", "fts", "fit", nullptr};
constexpr const char *kImageExtensions[] = {"bmp", "png",  "tif", "tiff", "jpg",  "jpeg",
                                            "avi", "fits", "fts", "fit",  nullptr};
constexpr const char *kExcelExtensions[] = {"xls", "xlsx", "ods", nullptr};

uint32_t Le16(const unsigned char *p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const unsigned char *p) {
  // The top byte is cast before its shift, since 0x80 or more moved up by 24 would not fit a
  // signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool StartsWith(const unsigned char *bytes, size_t n, const char *prefix, size_t length) {
  return n >= length && std::memcmp(bytes, prefix, length) == 0;
}

template <size_t L> bool StartsWith(const unsigned char *bytes, size_t n, const char (&prefix)[L]) {
  // L counts the literal's closing zero, which the file need not hold: "BM" has L = 3 and compares
  // 2 bytes.
  return StartsWith(bytes, n, prefix, L - 1);
}

// One control byte other than 9, 10, 13 or 26 rules text out at once. Bytes above 126 are
// tolerated below a quarter of the probe: of 128 bytes, 31 such bytes still pass and 32 do not.
bool LooksLikeText(const unsigned char *bytes, size_t n) {
  size_t high = 0;
  for (size_t i = n; i-- > 0;) {
    const unsigned char b = bytes[i];
    if (b < 32 && b != 9 && b != 10 && b != 13 && b != 26)
      return false;
    if (b > 126)
      ++high;
  }
  return high < n / 4;
}

FileKind TextKind(const unsigned char *bytes, size_t n, const char *name) {
  if (StartsWith(bytes, n, "##Morvek_Image_List"))
    return FK_IMAGE_LIST;
  // With a FITS extension the short start is enough. Under another name the longer start up to the
  // T must match, or the file stays plain text.
  if (StartsWith(bytes, n, "SIMPLE  =")) {
    if (IsFitsFileName(name))
      return FK_FITS;
    static const char kFitsPrimary[] = "SIMPLE  =                    T";
    if (StartsWith(bytes, n, kFitsPrimary))
      return FK_FITS;
  }
  if (StartsWith(bytes, n, "PE UV  "))
    return FK_TEXT_PEUV;
  return FK_TEXT;
}

FileKind BinaryKind(const unsigned char *bytes, size_t n, const char *name) {
  // Extensions are asked before the "BM" signature, so a binary file named "a.tif" is FK_TIFF even
  // if it starts with "BM".
  if (IsExcelFileName(name))
    return FK_EXCEL;
  if (HasExtension(name, "tif") || HasExtension(name, "tiff"))
    return FK_TIFF;
  if (HasExtension(name, "avi"))
    return FK_AVI;
  if (HasExtension(name, "mlv"))
    return FK_MLV;
  if (IsFitsFileName(name))
    return FK_FITS;
  // A FITS file that gzip packed whole keeps its name with ".gz" added ("a.fits.gz"); the FITS
  // reader unpacks it.
  if (StartsWith(bytes, n, "\x1f\x8b") && IsPackedFitsName(name))
    return FK_FITS;
  if (StartsWith(bytes, n, "BM") || HasExtension(name, "bmp"))
    return FK_BMP;
  if (HasExtension(name, "lnk"))
    return FK_SHORTCUT;
  return FK_BINARY;
}
} // namespace

bool IsFitsFileName(const char *name) { return name && HasExtensionIn(name, kFitsExtensions); }
bool IsImageFileName(const char *name) { return name && HasExtensionIn(name, kImageExtensions); }
bool IsExcelFileName(const char *name) { return name && HasExtensionIn(name, kExcelExtensions); }

bool IsPackedFitsName(const char *name) {
  // A match on "gz" means the name ends in a dot and two letters, so taking 3 off the length
  // cannot wrap.
  return name && HasExtension(name, "gz") &&
         IsFitsFileName(std::string(name, std::strlen(name) - 3).c_str());
}

std::string TypeExtension(const char *name) {
  if (!name)
    return std::string();
  if (IsPackedFitsName(name)) {
    // GetFileExt points into this local string; the returned std::string copies the text before
    // the local one goes.
    const std::string fits(name, std::strlen(name) - 3);
    return GetFileExt(fits.c_str());
  }
  return GetFileExt(name);
}

FileKind ClassifyFileStart(const unsigned char *bytes, size_t n, int64_t fileLength,
                           const char *name) {
  if (n > kFileKindProbeSize)
    n = kFileKindProbeSize;
  // These two kinds need the full probe, so a file shorter than 128 bytes is never FK_XDF or
  // FK_ASYST.
  if (n == kFileKindProbeSize) {
    const uint32_t magic = Le32(bytes);
    if (magic == kXdfMagic1 || magic == kXdfMagic2)
      return FK_XDF;
    if (Le16(bytes + 8) == 0xA6A6 && Le16(bytes + 10) == 0xA6A6)
      return FK_ASYST;
  }
  if (n < 2)
    return FK_BINARY;
  const uint32_t word0 = Le16(bytes);
  // Words are little-endian: the file starts with the bytes BE DA.
  if (word0 == 0xDABE)
    return FK_MAGIC_DABE;
  if (word0 == 0x0353)
    return FK_MAGIC_0353;
  static const unsigned char kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (n >= 8 && std::memcmp(bytes, kPng, 8) == 0)
    return FK_PNG;
  if (n >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return FK_JPEG;
  if (StartsWith(bytes, n, "DATA          \xFF\xFF\xFF\xFF"))
    return FK_DATA_HEADER;
  if (StartsWith(bytes, n, "MLVI"))
    return FK_MLV;
  // This signature and the next are plain text, so they must come before LooksLikeText or such
  // files would end as FK_TEXT.
  if (StartsWith(bytes, n, "#TSG Lock-In data"))
    return FK_LOCKIN;
  if (StartsWith(bytes, n, "Andor Technology Multi-Channel File"))
    return FK_ANDOR;
  // The length alone decides here, before the text test, so even a text file of exactly 712320
  // bytes is taken as a dump.
  for (int64_t size : kSensorDumpSizes)
    if (fileLength == size)
      return FK_SENSOR_DUMP;
  if (LooksLikeText(bytes, n))
    return TextKind(bytes, n, name);
  return BinaryKind(bytes, n, name);
}
