/*
 * Turns photo metadata into labelled text lines, appended to a string that the caller owns and
 * that is never cleared here. WriteExifText goes through the decoded fields in a fixed order and
 * leaves out most of those whose value says nothing, then adds the comment and the first IPTC and
 * first XMP section. Those two sections arrive as raw bytes: the IPTC walker checks each length
 * against the end of the data before using it, and the XMP writer breaks the bytes into printable
 * lines. WriteIptcText can also be called on its own with such a section.
 */
#include "image/files/exif_text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Appends by length, so metadata is never interpreted as a format string.
void Add(NewStr &text, const std::string &s) {
  text.AppendN(s.data(), static_cast<uint32_t>(s.size()));
}

// Formats twice: the first call measures, the second writes. The extra byte in the second size is
// for the terminator, which falls on the string's own closing zero. A formatting error gives an
// empty string. Text arguments must be passed as c_str(), since they go through a C variadic call.
template <class... A> std::string Fmt(const char *format, A... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(s.data(), s.size() + 1, format, args...);
  return s;
}

// Called for odd values, where bit 0 says that the flash fired. A value without a remark, such as
// 1, gives an empty string, and the line then reads just "Yes".
const char *FlashRemark(int v) {
  switch (v) {
  case 5:
    return " (Strobe light not detected)";
  case 7:
    return " (Strobe light detected) ";
  case 9:
    return " (manual)";
  case 13:
    return " (manual, return light not detected)";
  case 15:
    return " (manual, return light  detected)";
  case 25:
    return " (auto)";
  case 29:
    return " (auto, return light not detected)";
  case 31:
    return " (auto, return light detected)";
  case 65:
    return " (red eye reduction mode)";
  case 69:
    return " (red eye reduction mode return light not detected)";
  case 71:
    return " (red eye reduction mode return light  detected)";
  case 73:
    return " (manual, red eye reduction mode)";
  case 77:
    return " (manual, red eye reduction mode, return light not detected)";
  case 79:
    return " (red eye reduction mode, return light detected)";
  case 89:
    return " (auto, red eye reduction mode)";
  case 93:
    return " (auto, red eye reduction mode, return light not detected)";
  case 95:
    return " (auto, red eye reduction mode, return light detected)";
  default:
    return "";
  }
}

// The values are JPEG start-of-frame markers, 0xC0 to 0xCF. 196, 200 and 204 are absent because
// these codes in the range do not start a frame.
const char *ProcessName(int marker) {
  switch (marker) {
  case 192:
    return "Baseline";
  case 193:
    return "Extended sequential";
  case 194:
    return "Progressive";
  case 195:
    return "Lossless";
  case 197:
    return "Differential sequential";
  case 198:
    return "Differential progressive";
  case 199:
    return "Differential lossless";
  case 201:
    return "Extended sequential, arithmetic coding";
  case 202:
    return "Progressive, arithmetic coding";
  case 203:
    return "Lossless, arithmetic coding";
  case 205:
    return "Differential sequential, arithmetic coding";
  case 206:
    return "Differential progressive, arithmetic coding";
  case 207:
    return "Differential lossless, arithmetic coding";
  default:
    return "Unknown";
  }
}

// Null means that the dataset has no label; WriteIptcText then steps over its value without
// writing anything.
const char *IptcLabel(int dataset) {
  switch (dataset) {
  case 5:
    return "Object Name";
  case 10:
    return "(C)Flag";
  case 15:
    return "Category";
  case 20:
    return "SuplementalCategories";
  case 25:
    return "Keywords";
  case 40:
    return "Spec. Instr.";
  case 45:
    return "Country Code";
  case 55:
    return "DateCreated";
  case 60:
    return "Time Created";
  case 80:
    return "Byline";
  case 85:
    return "Byline Title";
  case 90:
    return "City";
  case 92:
    return "Sub Location";
  case 95:
    return "State";
  case 100:
    return "Ref. Service";
  case 101:
    return "Country";
  case 103:
    return "OriginalTransmissionReference";
  case 105:
    return "Headline";
  case 110:
    return "Credit";
  case 115:
    return "Source";
  case 116:
    return "(C)Notice";
  case 120:
    return "Caption";
  case 122:
    return "Author";
  case 130:
    return "Image type";
  default:
    return nullptr;
  }
}

void WriteComment(NewStr &text, const platform::ExifInfo &info) {
  Add(text, "Comment    : ");
  if (info.commentWide) {
    Add(text, "(Unicode-String!)\r\n");
    return;
  }
  const std::string &c = info.comment;
  std::string out;
  // Reads at most 2000 bytes. The end of the string is treated like a zero byte, so both finish
  // the text with a line break.
  for (size_t i = 0; i < 2000; ++i) {
    const char ch = i < c.size() ? c[i] : '\0';
    if (ch == '\0') {
      out += "\r\n";
      break;
    }
    if (ch == '\n') {
      // Each further line gets its own label, but a line feed at the very end must not leave an
      // empty labelled line. "a\nb" becomes two labelled lines, "a\n" just one.
      if (i + 1 >= c.size()) {
        out += "\n";
        break;
      }
      out += "\nComment    : ";
      continue;
    }
    out += ch;
  }
  Add(text, out);
}

void WriteXmp(NewStr &text, const uint8_t *data, uint32_t size) {
  std::string line;
  bool lastHadContent = false;
  // Writes the collected line. Of several blank lines in a row just the first is written, and
  // blank lines before any content are dropped, because lastHadContent starts as false.
  auto flush = [&] {
    const bool content = line.find_first_not_of(' ') != std::string::npos;
    if (content || lastHadContent)
      Add(text, "XMP: " + line + "\r\n");
    lastHadContent = content;
    line.clear();
  };
  for (uint32_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b == '\n') {
      flush();
      continue;
    }
    // Bytes outside 32 to 127 become question marks, so multi-byte characters show as several of
    // them.
    line.push_back(b >= 32 && b <= 127 ? static_cast<char>(b) : '?');
    // Input without line feeds is broken into pieces of 100 characters.
    if (line.size() >= 100)
      flush();
  }
  // Writes what is left when the data does not end in a line feed.
  if (!line.empty())
    flush();
}

} // namespace

void WriteIptcText(NewStr &text, const uint8_t *data, uint32_t size) {
  // The octal escape ends after three digits, so the 8 is the first character of "8BIM". The
  // compared 18 bytes are 13 of text, one zero and those four, which is why the first block starts
  // at 14.
  static const char kSignature[] = "Photoshop 3.0\0008BIM";
  if (!data || size <= 24 || std::memcmp(data, kSignature, 18) != 0)
    return;
  // Image resource blocks: "8BIM", id, padded Pascal name, size, padded data.
  uint64_t p = 14;
  // Positions are 64-bit, so adding a 32-bit block size taken from the data cannot wrap round and
  // slip past the end tests.
  const uint64_t end = size;
  for (;;) {
    if (p + 4 > end || std::memcmp(data + p, "8BIM", 4) != 0)
      return;
    // Covers the two id bytes and the name length byte read next.
    if (p + 7 > end)
      return;
    const uint32_t id = uint32_t{data[p + 4]} << 8 | data[p + 5];
    uint64_t q = p + 6;
    const uint32_t nameLength = data[q];
    // A name of 3 characters takes 4 bytes with its length byte; an empty name takes 2.
    q += (nameLength + 2) & ~1u; // the length byte and the name, padded to even
    if (q + 4 > end)
      return;
    const uint32_t blockSize = uint32_t{data[q]} << 24 | uint32_t{data[q + 1]} << 16 |
                               uint32_t{data[q + 2]} << 8 | data[q + 3];
    q += 4;
    // Leaves the loop with p on the first dataset. If the blocks run out first, the function
    // returns before the heading is written.
    if (id == 0x0404) {
      p = q;
      break;
    }
    // Odd-sized data is followed by a padding byte: a size of 5 moves on by 6. A size beyond the
    // end is caught by the next round's first test.
    p = q + blockSize + (blockSize & 1);
  }
  Add(text, "======= IPTC data: =======\r\n");
  // A dataset has a 5-byte head: 0x1C, record number, dataset number and a big-endian length. The
  // list ends at the first bytes that do not fit this pattern.
  while (p + 5 <= end) {
    if (data[p] != 0x1C || (data[p + 1] != 1 && data[p + 1] != 2))
      break;
    const int dataset = data[p + 2];
    const uint32_t length = uint32_t{data[p + 3]} << 8 | data[p + 4];
    p += 5;
    if (p + length > end)
      break;
    const char *value = reinterpret_cast<const char *>(data + p);
    if (dataset == 0) {
      // The version is a big-endian pair, so bytes 0 and 4 give 4. A shorter value counts as 0 and
      // is not read.
      const int version = length >= 2 ? (data[p] << 8 | data[p + 1]) : 0;
      Add(text, Fmt("Record vers.  : %d\r\n", version));
    } else if (const char *label = IptcLabel(dataset)) {
      std::string l = label;
      // Short labels are padded to 14 characters to line up the colons; longer ones stay whole.
      if (l.size() < 14)
        l.resize(14, ' ');
      Add(text, l + ": " + std::string(value, length) + "\r\n");
    }
    p += length;
  }
}

// The result is true even when hardly any field is filled, since the resolution line is written in
// every case.
bool WriteExifText(const platform::ExifInfo &info, NewStr &text) {
  static const char *const kOrientation[9] = {"Undefined",  "Normal",        "flip horizontal",
                                              "rotate 180", "flip vertical", "transpose",
                                              "rotate 90",  "transverse",    "rotate 270"};
  if (!info.cameraMake.empty()) {
    Add(text, Fmt("Camera make  : %s\r\n", info.cameraMake.c_str()));
    Add(text, Fmt("Camera model : %s\r\n", info.cameraModel.c_str()));
  }
  if (!info.dateTime.empty())
    Add(text, Fmt("Date/Time  : %s\r\n", info.dateTime.c_str()));
  Add(text, Fmt("Resolution   : %d x %d\r\n", info.width, info.height));
  // Orientation 1 needs no mention. The upper limit keeps the index inside the nine names.
  if (info.orientation > 1 && info.orientation <= 8)
    Add(text, Fmt("Orientation  : %s\r\n", kOrientation[info.orientation]));
  if (info.isColor == 0)
    Add(text, "Color/bw   : Black and white\r\n");

  if (info.flash >= 0) {
    // Bit 0 decides between yes and no: 25 gives "Yes (auto)" and 24 gives "No (auto)".
    if (info.flash & 1) {
      Add(text, "Flash used   : Yes");
      Add(text, FlashRemark(info.flash));
    } else {
      Add(text, "Flash used   : No");
      if (info.flash == 24)
        Add(text, " (auto)");
    }
    Add(text, "\r\n");
  }

  if (info.focalLength != 0) {
    Add(text, Fmt("Focal length : %4.1fmm", static_cast<double>(info.focalLength)));
    if (info.focalLength35mm != 0)
      Add(text, Fmt("  (35mm equivalent: %dmm)", info.focalLength35mm));
    Add(text, "\r\n");
  }
  if (info.digitalZoomRatio > 1)
    Add(text, Fmt("Digital Zoom : %1.3fx\r\n", static_cast<double>(info.digitalZoomRatio)));
  if (info.ccdWidth != 0)
    Add(text, Fmt("CCD width  : %4.2fmm\r\n", static_cast<double>(info.ccdWidth)));

  if (info.exposureTime != 0) {
    const double t = info.exposureTime;
    // Short times get a fourth decimal: 1/2000 s shows as 0.0005, which three decimals could not
    // express.
    Add(text, t < 0.01 ? Fmt("Exposure time: %6.4f s ", t) : Fmt("Exposure time: %5.3f s ", t));
    Add(text, "\r\n");
  }
  if (info.apertureFNumber != 0)
    Add(text, Fmt("Aperture   : f/%3.1f\r\n", static_cast<double>(info.apertureFNumber)));
  if (info.distance != 0) {
    // A negative distance stands for infinity, and 0 writes no line.
    if (info.distance < 0)
      Add(text, "Focus dist.  : Infinite\r\n");
    else
      Add(text, Fmt("Focus dist.  : %4.2fm\r\n", static_cast<double>(info.distance)));
  }
  if (info.isoEquivalent != 0)
    Add(text, Fmt("ISO equiv.   : %2d\r\n", info.isoEquivalent));
  if (info.exposureBias != 0)
    Add(text, Fmt("Exposure bias: %4.2f\r\n", static_cast<double>(info.exposureBias)));

  // Any other value writes nothing, so an unset field does not pass for automatic.
  if (info.whitebalance == 0)
    Add(text, "Whitebalance : Auto\r\n");
  else if (info.whitebalance == 1)
    Add(text, "Whitebalance : Manual\r\n");
  switch (info.lightSource) {
  case 1:
    Add(text, "Light Source : Daylight\r\n");
    break;
  case 2:
    Add(text, "Light Source : Fluorescent\r\n");
    break;
  case 3:
    Add(text, "Light Source : Incandescent\r\n");
    break;
  case 4:
    Add(text, "Light Source : Flash\r\n");
    break;
  case 9:
    Add(text, "Light Source : Fine weather\r\n");
    break;
  case 11:
    Add(text, "Light Source : Shade\r\n");
    break;
  default:
    break;
  }

  if (info.meteringMode > 0) {
    Add(text, "Metering Mode: ");
    switch (info.meteringMode) {
    case 1:
      Add(text, "average\r\n");
      break;
    case 2:
      Add(text, "center weight\r\n");
      break;
    case 3:
      Add(text, "spot\r\n");
      break;
    case 4:
      Add(text, "multi spot\r\n");
      break;
    case 5:
      Add(text, "pattern\r\n");
      break;
    case 6:
      Add(text, "partial\r\n");
      break;
    case 255:
      Add(text, "other\r\n");
      break;
    default:
      // Unlike unlisted light sources, which stay silent, an unlisted metering mode is shown with
      // its number.
      Add(text, Fmt("unknown (%d)\r\n", info.meteringMode));
      break;
    }
  }

  // Indexed directly by the program number. Slot 0 is null and must stay out of reach, which the
  // range test below ensures.
  static const char *const kProgram[9] = {
      nullptr,
      "Exposure   : Manual\r\n",
      "Exposure   : program (auto)\r\n",
      "Exposure   : aperture priority (semi-auto)\r\n",
      "Exposure   : shutter priority (semi-auto)\r\n",
      "Exposure   : Creative Program (based towards depth of field)\r\n",
      "Exposure   : Action program (based towards fast shutter speed)\r\n",
      "Exposure   : Portrait Mode\r\n",
      "Exposure   : LandscapeMode \r\n"};
  if (info.exposureProgram >= 1 && info.exposureProgram <= 8)
    Add(text, kProgram[info.exposureProgram]);
  if (info.exposureMode == 1)
    Add(text, "Exposure Mode: Manual\r\n");
  else if (info.exposureMode == 2)
    Add(text, "Exposure Mode: Auto bracketing\r\n");

  // A nonzero value outside 1 to 3 still gets the label and line break, with nothing between them.
  if (info.distanceRange != 0) {
    Add(text, "Focus range  : ");
    if (info.distanceRange == 1)
      Add(text, "macro");
    else if (info.distanceRange == 2)
      Add(text, "close");
    else if (info.distanceRange == 3)
      Add(text, "distant");
    Add(text, "\r\n");
  }

  // Baseline (192) is taken as the normal case and not mentioned.
  if (info.process != 192)
    Add(text, Fmt("Jpeg process : %s\r\n", ProcessName(info.process)));

  if (info.gpsPresent) {
    Add(text, Fmt("GPS Latitude : %s\r\n", info.gpsLatitude.c_str()));
    Add(text, Fmt("GPS Longitude: %s\r\n", info.gpsLongitude.c_str()));
    if (!info.gpsAltitude.empty())
      Add(text, Fmt("GPS Altitude : %s\r\n", info.gpsAltitude.c_str()));
  }

  if (!info.comment.empty())
    WriteComment(text, info);

  // The break stops after the first matching section, so further IPTC sections are ignored. XMP
  // below is handled the same way.
  for (const platform::JpegSection &s : info.sections)
    if (s.marker == platform::kSectionIptc) {
      WriteIptcText(text, s.data, s.size);
      break;
    }
  for (const platform::JpegSection &s : info.sections)
    if (s.marker == platform::kSectionXmp) {
      WriteXmp(text, s.data, s.size);
      break;
    }
  return true;
}
