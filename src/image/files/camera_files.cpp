/*
 * Turns scientific camera data into grey pixels in an image context, one row at a time through a
 * row buffer. The Andor reader walks through up to three images, each a flag line, a text header
 * and then float samples, so a header must be consumed to its last line before the stream stands
 * on the samples. The sensor reader has no header to go by and takes size and camera text from the
 * file length. Both send their values through the same level mapping and pixel writer, and both
 * keep the rows already read when the data ends early.
 */
#include "image/files/camera_files.h"

#include "base/datafile/data_file_error.h"
#include "base/datafile/le_bytes.h"
#include "base/text/new_str.h"
#include "base/text/value_format.h"
#include "image/decode/load_context.h"
#include "image/files/reader_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

struct FileCloser {
  void operator()(FILE *f) const {
    if (f)
      std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Lines end at a line feed that does not follow a carriage return; a zero byte ends a line as
// well (kept in it) and the zeros right after it are skipped. False at the end of the file
// before any byte. limit > 0 cuts the line (the rest still belongs to it).
bool ReadAndorLine(FILE *f, std::string &line, size_t limit = 0) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == 0) {
      if (!limit || line.size() < limit)
        line.push_back('\0');
      // The first byte after the run of zeros belongs to the next line, so it goes back into the
      // stream.
      while ((c = std::fgetc(f)) == 0) {
      }
      if (c != EOF)
        std::ungetc(c, f);
      return true;
    }
    // In "a\r\nb\n" the first line feed is stored and the second ends the line, which gives
    // "a\r\nb".
    if (c == '\n' && !(line.size() && line.back() == '\r'))
      return true;
    if (!limit || line.size() < limit)
      line.push_back(static_cast<char>(c));
  }
  return any;
}

// Token n (from 1) of a line whose tokens are separated by single blanks; empty when missing.
std::string Token(const std::string &line, int n) {
  // Two blanks in a row enclose an empty token that still counts. For "7 12 5" and n = 2, start is
  // 2 and end is 4, which gives "12".
  size_t start = 0;
  for (int k = 1; k < n; ++k) {
    const size_t blank = line.find(' ', start);
    if (blank == std::string::npos)
      return {};
    start = blank + 1;
  }
  const size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A missing or non-numeric token reads as 0; ParseAndorHeader uses this to notice a header without
// a version.
int64_t TokenInt(const std::string &line, int n) {
  return std::strtoll(Token(line, n).c_str(), nullptr, 10);
}
double TokenDouble(const std::string &line, int n) {
  return std::strtod(Token(line, n).c_str(), nullptr);
}

// Geometry and counts of one image, filled by ParseAndorHeader. The counts are in samples of 4
// bytes, not in bytes. The four edges are inclusive and unbinned, while width and height are the
// stored size after binning.
struct AndorImage {
  int64_t frames = 0;
  int64_t totalSamples = 0;
  int64_t frameSamples = 0;
  int32_t detWidth = 0, detHeight = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0, hBin = 1, vBin = 1;
  int32_t width = 0, height = 0;
};

// Cuts the value at its first zero byte, which ReadAndorLine may have left in the line. The value
// is appended by length and not used as a format, so percent signs in it do no harm.
void AppendLine(NewStr &info, const char *label, const std::string &value) {
  info.AppendFormat("%s", label);
  info.AppendN(value.c_str(), static_cast<uint32_t>(std::strlen(value.c_str())));
  info.AppendFormat("%s", "\r\n");
}

// Reads one image header (line 1 already tested). False when the header is broken.
bool ParseAndorHeader(FILE *f, AndorImage &img, NewStr *info) {
  std::string line, line2;
  if (!ReadAndorLine(f, line2) || line2.empty())
    return false;
  const int64_t v55 = TokenInt(line2, 55), v56 = TokenInt(line2, 56);
  int64_t version = v55 * 1000 + v56;
  const bool unknownVersion = version == 0;
  if (unknownVersion)
    version = 4018;
  // Headers grow with the version: above 4012 they have four more lines, above 4014 one more,
  // which is read together with the frame lines. Tokens 4 and 18 give 4018, so total becomes 4 + 1
  // + 25 = 30.
  const int e = (version > 4012) ? 4 : 0;
  const int x = version > 4014 ? 1 : 0;
  if (info) {
    char date[kFormatValueRoom];
    // Token 5 is turned from seconds into days and then shifted; 86400 gives 25569.0.
    FormatValue(date, "[tt.MM.jjjj hh:mm:ss", TokenDouble(line2, 5) / 86400.0 + 25568.0);
    info->AppendFormat("Date (UTC)\t: %s\r\n", date);
    const std::string temp = Token(line2, 6);
    // A prefix test: any temperature text starting with "-99" is replaced by token 48 and marked
    // as unstable.
    if (temp.rfind("-99", 0) == 0) {
      info->AppendFormat("Temperature (°C)\t: %s", Token(line2, 48).c_str());
      info->AppendFormat("%s", " (Unstable)\r\n");
    } else {
      AppendLine(*info, "Temperature (°C)\t: ", temp);
    }
    AppendLine(*info, "Exposure Time (s)\t: ", Token(line2, 13));
    AppendLine(*info, "Cycle Time (s)\t: ", Token(line2, 15));
    // The token is a time per pixel in seconds: 1e-7 gives 10 MHz. Zero is kept out of the
    // division.
    const double readout = TokenDouble(line2, 19);
    info->AppendFormat(64, "Pixel Readout Rate (MHz)\t: %.3g\r\n",
                       readout != 0 ? 1e-6 / readout : 0.0);
    AppendLine(*info, "EM Gain Level\t: ", Token(line2, 22));
    AppendLine(*info, "Vertical Shift Speed (s)\t: ", Token(line2, 42));
    AppendLine(*info, "Pre-Amplifier Gain\t: ", Token(line2, 44));
    std::string ver =
        Token(line2, 55) + "." + Token(line2, 56) + "." + Token(line2, 57) + "." + Token(line2, 58);
    if (unknownVersion)
      info->AppendFormat("Software Version\t: %s (4.18.30005.0 ?)\r\n", ver.c_str());
    else
      AppendLine(*info, "Software Version\t: ", ver);
  }
  const int64_t total = int64_t{e} + x + 25; // header lines before the frame lines
  // Counting starts at 3 because two lines are already consumed. The lines with counts and edges
  // sit at 24 and 25, or at 28 and 29 when e is 4.
  for (int64_t n = 3; n <= 25 + e; ++n) {
    if (!ReadAndorLine(f, line) || line.empty())
      return false;
    if (info && n == 3)
      AppendLine(*info, "Camera Model\t: ", line.c_str());
    else if (info && n == 5)
      AppendLine(*info, "Original Filename\t: ", line.c_str());
    else if (info && n == 7) {
      // ReadAndorLine keeps a carriage return and the line feed after it, so line ends are
      // stripped here; a comment made of nothing else gets no entry.
      std::string comment = line.c_str();
      while (!comment.empty() && (comment.back() == '\n' || comment.back() == '\r'))
        comment.pop_back();
      if (!comment.empty())
        info->AppendFormat("User Comment\t:%s\r\n", comment.c_str());
    } else if (n == 24 + e) {
      img.detWidth = static_cast<int32_t>(TokenInt(line, 4));
      img.detHeight = static_cast<int32_t>(TokenInt(line, 5));
      img.frames = TokenInt(line, 7);
      img.totalSamples = TokenInt(line, 9);
      img.frameSamples = TokenInt(line, 10);
    } else if (n == 25 + e) {
      img.left = static_cast<int32_t>(TokenInt(line, 2));
      img.top = static_cast<int32_t>(TokenInt(line, 3));
      img.right = static_cast<int32_t>(TokenInt(line, 4));
      img.bottom = static_cast<int32_t>(TokenInt(line, 5));
      img.hBin = static_cast<int32_t>(TokenInt(line, 6));
      img.vBin = static_cast<int32_t>(TokenInt(line, 7));
    }
  }
  // The cap of 16777216 frames bounds the line loop below and keeps its end value from
  // overflowing.
  if (img.frames < 0 || img.frames > (1 << 24) || img.totalSamples < 0 || img.frameSamples < 0)
    return false;
  // These lines are read just to get past them. When x is 1 the loop takes one line more than
  // there are frames; stopping earlier would leave text where the samples are expected.
  for (int64_t n = 25 + e + 1; n <= img.frames + total; ++n)
    if (!ReadAndorLine(f, line) || line.empty())
      return false;
  // Edges are inclusive and top is the larger vertical one: left 1 and right 1024 give 1024
  // columns, or 512 with hBin 2. The sums are 64-bit so that extreme edges cannot overflow, and a
  // binning of 0 or 1 leaves the size as it is.
  int64_t w = int64_t{img.right} - img.left + 1, h = int64_t{img.top} - img.bottom + 1;
  if (img.hBin > 1)
    w /= img.hBin;
  if (img.vBin > 1)
    h /= img.vBin;
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
    return false;
  img.width = static_cast<int32_t>(w);
  img.height = static_cast<int32_t>(h);
  return true;
}

// Level mapping of the camera readers: only when the integer part of zero offset plus raw black
// is not 0 and the gain is not 1.
struct LevelMap {
  bool on = false;
  double offset = 0, gain = 1;
  explicit LevelMap(const ImageFileIter &it) {
    offset = it.decoding.zeroOffset + it.decoding.rawBlack;
    gain = it.decoding.levelGain;
    on = std::trunc(offset) != 0 && gain != 1;
  }
  // Clamps to 0..65535 and drops the fraction. With offset 100 and gain 2, 600 becomes 1000 and 40
  // becomes 0. The test is written as !(v > 0) so that NaN gives 0 too and never reaches the cast.
  uint16_t operator()(double v) const {
    if (on)
      v = (v - offset) * gain;
    return !(v > 0) ? 0 : v >= 65535 ? 65535 : static_cast<uint16_t>(v);
  }
};

// At most one of the two rows is set. The 16-bit row takes the full value in all three channels,
// the bitmap row just the high byte: 0x1234 is stored as 0x12.
void PutGrey(uint64_t *arrayRow, uint8_t *dibRow, int32_t x, uint16_t v) {
  if (arrayRow)
    arrayRow[x] = dRGB16::Make(v, v, v).Bits();
  else if (dibRow)
    dibRow[3 * x] = dibRow[3 * x + 1] = dibRow[3 * x + 2] = static_cast<uint8_t>(v >> 8);
}

// Expects the stream to stand on the first sample of the wanted frame; ReadAndorFile seeks there
// first.
bool ReadAndorFrame(FILE *f, const AndorImage &img, bool array16, ImageFileIter &it) {
  Arr2DIter target;
  if (!it.PrepareTarget(img.width, img.height, array16, &target, true))
    return false;
  it.SetError(nullptr); // under way: a short file only warns
  it.channels = 1;
  it.bitsPerSample = -24;
  const LevelMap map(it);
  TopDownRowWriter writer;
  writer.Begin(target, array16);
  std::vector<unsigned char> row(size_t(img.width) * 4);
  for (int32_t k = 0; k < img.height; ++k) {
    uint64_t *arrayRow = array16 ? writer.NextArrayRow() : nullptr;
    uint8_t *dibRow = array16 ? nullptr : writer.NextDibRow();
    // A partly read row is dropped as a whole. Leaving by break, not by return, lets Finish and
    // RestartIter run for the rows already written.
    if (std::fread(row.data(), 1, row.size(), f) != row.size()) {
      if (arrayRow) // the row stays black
        for (int32_t x = 0; x < img.width; ++x)
          arrayRow[x] = dRGB16FillBits;
      it.SetWarningOnce(DataFileErrorText(DFE_UNEXPECTED_EOF));
      break;
    }
    for (int32_t x = 0; x < img.width; ++x) {
      float v;
      // The float is built from its bits by memcpy, which avoids an unaligned or wrongly typed
      // read from the byte buffer.
      const uint32_t bits = GetU32(row.data() + 4 * x);
      std::memcpy(&v, &bits, 4);
      PutGrey(arrayRow, dibRow, x, map(v));
    }
  }
  writer.Finish();
  it.RestartIter();
  return true;
}

} // namespace

int ReadAndorFile(const char *name, int fd, int frame, bool array16, ImageFileIter *it,
                  bool infoOnly) {
  FilePtr f(OpenImageStream(name, fd));
  if (!f)
    return 0;
  const int64_t length = StreamLength(f.get());
  std::string line;
  // The limit keeps a file without line ends from filling memory with one huge line.
  if (!ReadAndorLine(f.get(), line, 200) || line.compare(0, 16, "Andor Technology") != 0)
    return 0;
  const bool collect = it && it->description;
  NewStr info;
  if (collect) {
    info.Assign(line.c_str());
    info.AppendFormat("%s", "\r\n");
  }
  // Marks the end of the title, so that the header text of an image without the wanted frame can
  // be cut off again.
  const uint32_t titleLength = info.Length();
  int64_t sum = 0;
  AndorImage img;
  bool haveImage = false;
  for (int slot = 0; slot < 3; ++slot) {
    if (!ReadAndorLine(f.get(), line) || line.empty())
      break;
    // The first image has its flag in token 2, the later ones in the first character. Indexing
    // line[0] is fine because empty lines have left the loop.
    bool present = slot == 0 ? Token(line, 2) == "1" : line[0] == '1';
    // A missing image leaves the flag line of the next one.
    while (!present && slot < 2) {
      ++slot;
      if (!ReadAndorLine(f.get(), line) || line.empty())
        break;
      present = line[0] == '1';
    }
    if (!present)
      break;
    AndorImage next;
    if (!ParseAndorHeader(f.get(), next, collect ? &info : nullptr))
      break;
    // Parsing goes into a fresh object, so a broken later header leaves the last good image in
    // img.
    img = next;
    haveImage = true;
    const int64_t before = sum;
    sum += next.frames;
    // Frames are numbered across all images. With images of 10 and 5 frames, frame 12 lies in the
    // second one, where before is 10 and sum is 15. Without a context this branch is never taken
    // and the loop goes on counting.
    if (it && frame < sum && frame >= before) {
      if (collect) {
        if (img.width != img.detWidth || img.height != img.detHeight) {
          info.AppendFormat("Sub Image\t: Hor.: [%d", img.left);
          info.AppendFormat(" - %d]", img.right);
          info.AppendFormat("   Vert.: [%d", img.bottom);
          info.AppendFormat(" - %d]\r\n", img.top);
        }
        if (img.hBin > 1 || img.vBin > 1) {
          info.AppendFormat("Binning       \t: Hor.: %d", img.hBin);
          info.AppendFormat("   Vert.: %d\r\n", img.vBin);
        }
        it->description->AppendN(info.text ? info.text : "", info.Length());
      }
      // For frame 12 with before at 10 and 1000 samples a frame, this skips 2 * 1000 * 4 = 8000
      // bytes.
      const int64_t skip = (frame - before) * img.frameSamples * 4;
      const int64_t at = std::ftell(f.get());
      // The frame's samples must lie inside the file before anything is allocated for them; a
      // description of a frame that is not there does not say it is fine either.
      if (at < 0 || skip < 0 || at + skip + int64_t{img.width} * img.height * 4 > length + 0)
        return 0;
      if (infoOnly) {
        it->SetError(nullptr);
        it->width = img.width;
        it->height = img.height;
        return static_cast<int>(sum);
      }
      if (std::fseek(f.get(), static_cast<long>(at + skip), SEEK_SET) != 0)
        return 0;
      // An allocation failure ends here as an error in the context and does not reach the caller
      // as an exception.
      try {
        if (!ReadAndorFrame(f.get(), img, array16, *it))
          return 0;
      } catch (const std::bad_alloc &) {
        it->SetOutOfMemory();
        return 0;
      }
      return static_cast<int>(sum);
    }
    if (collect)
      info.Mid(0, static_cast<int32_t>(titleLength));
    const int64_t at = std::ftell(f.get());
    // Dividing the remaining bytes avoids the overflow that multiplying an unchecked count could
    // cause. The length test is needed because fseek may succeed beyond the end of the file. After
    // the jump the next flag line follows.
    if (at < 0 || next.totalSamples > (length - at) / 4 ||
        std::fseek(f.get(), static_cast<long>(at + next.totalSamples * 4), SEEK_SET) != 0)
      break;
  }
  // When no image holds the frame, a size query still gets the size of the last image parsed.
  if (it && infoOnly && haveImage) {
    it->width = img.width;
    it->height = img.height;
  }
  if (it && !infoOnly)
    return 0; // the requested frame is not in the file
  return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

bool ReadSensorDump(const char *name, int fd, int frame, bool array16, ImageFileIter *it,
                    bool infoOnly) {
  FilePtr f(OpenImageStream(name, fd));
  if (!f || frame != 0 || !it)
    return false;
  const int64_t length = StreamLength(f.get());
  int32_t w, h;
  const char *camera;
  // The rows need fewer bytes than the file has: 1388 * 1040 * 2 is 2887040 of 2888952, and 688 *
  // 516 * 2 is 710016 of 712320. Reading starts at the first byte and the rest at the end stays
  // unread.
  if (length == kSensorDumpFullSize) {
    w = 1388;
    h = 1040;
    camera = "FOB432SB F7M0 1388x1040";
  } else if (length == kSensorDumpBinnedSize) {
    w = 688;
    h = 516;
    camera = "FOB432SB F7M1 688x516 (2x2 Binning)";
  } else {
    return false;
  }
  it->SetError(nullptr); // the size names the camera: under way
  if (it->description)
    it->description->AppendFormat("%s", camera);
  if (infoOnly) {
    it->width = w;
    it->height = h;
    return true;
  }
  Arr2DIter target;
  // Still true: the result tells that the file was recognised, not that pixels were delivered.
  if (!it->PrepareTarget(w, h, array16, &target, true))
    return true;
  it->channels = 1;
  it->bitsPerSample = 12;
  const LevelMap map(*it);
  TopDownRowWriter writer;
  writer.Begin(target, array16);
  std::vector<unsigned char> row(size_t(w) * 2);
  for (int32_t k = 0; k < h; ++k) {
    uint64_t *arrayRow = array16 ? writer.NextArrayRow() : nullptr;
    uint8_t *dibRow = array16 ? nullptr : writer.NextDibRow();
    if (std::fread(row.data(), 1, row.size(), f.get()) != row.size()) {
      if (arrayRow)
        for (int32_t x = 0; x < w; ++x)
          arrayRow[x] = dRGB16FillBits;
      it->SetWarningOnce(DataFileErrorText(DFE_UNEXPECTED_EOF));
      break;
    }
    for (int32_t x = 0; x < w; ++x) {
      const uint16_t word = GetU16(row.data() + 2 * x);
      // Rotates the word right by four bits, so its lowest four bits become the highest: 0x1234
      // turns into 0x4123.
      const uint16_t v = static_cast<uint16_t>((word >> 4) | (word << 12));
      PutGrey(arrayRow, dibRow, x, map.on ? map(v) : v);
    }
  }
  writer.Finish();
  it->RestartIter();
  return true;
}
