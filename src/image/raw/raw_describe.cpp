// The sample layout and the description text of a raw file: camera, exposure, sizes, decoding,
// filter pattern, levels, multipliers, the camera matrix (reported, never applied), gains, bad
// pixels and crop.

#include "image/raw/dc_libraw.h"

#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "image/calib/bad_pixel_list.h"
#include "image/calib/temperature_scaling.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

void Add(std::string &s, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Formats one piece of at most 511 characters and appends it. vsnprintf returns the length the
// full text would have had, so the minimum keeps the append inside the buffer; a negative result
// appends nothing.
void Add(std::string &s, const char *format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0)
    s.append(buffer, static_cast<size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// Position of the highest set bit: 0 gives 0, 16383 gives 14 and 16384 gives 15.
int32_t BitLength(uint32_t v) {
  int32_t n = 0;
  for (; v; v >>= 1)
    ++n;
  return n;
}

// Rows of the filter grid: 8 when the two 16-bit halves differ, 4 when only the bytes of the
// low half differ, else 2.
int32_t FilterGridRows(uint32_t filters) {
  // A filter row takes four bits, so a byte holds two rows: 0x94949494 repeats after 2 rows,
  // 0x16941694 after 4.
  if ((filters >> 16) != (filters & 0xFFFF))
    return 8;
  if ((filters & 0xFF) != ((filters >> 8) & 0xFF))
    return 4;
  return 2;
}

const char *const kMethodNames[4] = {"Bilinear ", "VNG-", "PPG-", "AHD-"};

} // namespace

// Fills the sample layout in the load context in every case, and the text only when a description
// is wanted. It reports the saved values of the identified file beside the current state of the
// library, so it belongs after the steps that set the levels, gains and output rectangle.
void DCLibRaw::DescribeRaw(int32_t method) {
  ImageFileIter &it = *context;
  const libraw_data_t &D = imgdata;
  const bool mono = (it.decoding.rawOptions & DsRawMonochrome) != 0;
  // The saved white level is used because ComputeChannelScales lowers the library's own maximum by
  // the black level.
  it.bitsPerSample = BitLength(static_cast<uint32_t>(savedWhite));
  it.channels = mono ? 1 : D.idata.colors;
  it.width = D.sizes.width;
  it.height = D.sizes.height;
  it.format = formatCode | 256;
  if (temperature != INT_MAX)
    it.temperature = temperature;
  if (!it.description)
    return;

  std::string s;
  if (D.other.timestamp) {
    std::tm local{};
    char stamp[64] = "";
    const time_t t = D.other.timestamp;
    if (localtime_r(&t, &local) && asctime_r(&local, stamp)) {
      std::string line = "Timestamp: ";
      line += stamp;
      line += "\n";
      // asctime_r ends its text with a newline. After the second one is added, the first is the
      // last but one character and turns into the carriage return of a CR LF pair.
      if (line.size() >= 2)
        line[line.size() - 2] = '\r';
      s += line;
    }
  }
  Add(s, "Camera: %s", D.idata.make);
  Add(s, " %s\r\n", D.idata.model);
  if (D.other.artist[0])
    Add(s, "Owner: %s\r\n", D.other.artist);
  if (D.idata.dng_version) {
    s += "DNG Version: ";
    // The version is packed one number per byte, highest first: 0x01040000 prints 1.4.0.0.
    for (int b = 3; b >= 1; --b)
      Add(s, "%d.", static_cast<int>(D.idata.dng_version >> (8 * b) & 0xFF));
    Add(s, "%d\r\n", static_cast<int>(D.idata.dng_version & 0xFF));
  }
  if (temperature != INT_MAX)
    Add(s, "Camera Temperature: %d °C\r\n", temperature);
  if (D.other.iso_speed != 0)
    Add(s, "ISO speed: %d\r\n", static_cast<int>(D.other.iso_speed));
  // Exposures below one second are shown as a reciprocal: 0.004 prints 1/250.0 sec.
  if (D.other.shutter > 0 && D.other.shutter < 1)
    Add(s, "Shutter: 1/%0.1f sec\r\n", 1.0 / D.other.shutter);
  else if (D.other.shutter != 0)
    Add(s, "Shutter: %0.1f sec\r\n", static_cast<double>(D.other.shutter));
  if (D.other.aperture != 0)
    Add(s, "Aperture: f/%0.1f\r\n", static_cast<double>(D.other.aperture));
  if (D.other.focal_len > 0)
    Add(s, "Focal length: %0.1f mm\r\n", static_cast<double>(D.other.focal_len));
  Add(s, "Embedded ICC profile: %s\r\n", D.color.profile ? "yes" : "no");
  Add(s, "Number of raw images: %d\r\n", static_cast<int>(D.idata.raw_count));
  if (D.sizes.pixel_aspect != 1.0)
    Add(s, "Pixel Aspect Ratio: %0.6f\r\n", D.sizes.pixel_aspect);
  if (D.thumbnail.twidth && D.thumbnail.theight) {
    Add(s, "Thumb size:  %d", static_cast<int>(D.thumbnail.twidth));
    Add(s, " x %d\r\n", static_cast<int>(D.thumbnail.theight));
  }
  Add(s, "Image size:  %d", static_cast<int>(D.sizes.width));
  Add(s, " x %d", static_cast<int>(D.sizes.height));
  if (output.Width() != D.sizes.width || output.Height() != D.sizes.height) {
    Add(s, ",   Output size:  %4d", output.Width());
    Add(s, " x %d", output.Height());
  }

  Add(s, "\r\nRaw colors: %d", savedColors);
  // A method of -1 prints no decoding. Other negative values are the bin size, so -2 gives "2x2
  // Superpixel" or "2x2 Binning"; values from 0 up index kMethodNames.
  if (method != -1) {
    s += "  -  Decoding: ";
    if (method < 0) {
      Add(s, "%d", -method);
      Add(s, mono ? "x%d Binning" : "x%d Superpixel", -method);
      // The bits from 7 up are the count that OutputBinned hands to DropLargest. A choice of 128
      // prints only "Max-Filter 1", 384 adds " aus 3".
      if (it.decoding.decodingChoice >= 128) {
        s += ", Max-Filter 1";
        if (it.decoding.decodingChoice >= 256)
          Add(s, " aus %d", it.decoding.decodingChoice >> 7);
      }
    } else {
      // The question marks are escaped because two of them followed by a minus form the trigraph
      // for a tilde.
      s += method <= 3 ? kMethodNames[method] : "\?\?\?-";
      s += "Interpolation";
    }
  }

  if (savedFilters) {
    s += "\r\nFilter pattern: ";
    if (mono) {
      s += "\r\nNone";
    } else {
      // fcol reads the library's filters word, in which ScaleMosaic may have folded colour 3 onto
      // 1, so the identified word is put back first. It stays in place after this method returns.
      imgdata.idata.filters = savedFilters;
      int32_t rows = 2, cols = 2;
      // The library uses the words 1 and 9 as markers for a 16 x 16 and a 6 x 6 pattern, not as
      // packed colours.
      if (savedFilters == 1)
        rows = cols = 16;
      else if (savedFilters == 9)
        rows = cols = 6;
      else
        rows = FilterGridRows(savedFilters);
      for (int32_t r = 0; r < rows; ++r) {
        if (r)
          s += "/";
        for (int32_t c = 0; c < cols; ++c)
          s += D.idata.cdesc[fcol(r, c) & 3];
      }
    }
  }

  const int32_t blackMode = (it.decoding.rawOptions & DsRawBlackModeMask) >> 5;
  // The black level that really took effect: the dark frames' own value once one was subtracted, 0
  // in black mode 1, else the saved level. A saved 512 in mode 1 prints "512 (not applied)".
  int32_t applied = savedBlack;
  if (formatCode & 128)
    applied = it.rawDarks ? it.rawDarks->AppliedBlack() : 0;
  else if (blackMode == 1)
    applied = 0;
  Add(s, "\r\nRaw Black level: %d", savedBlack);
  if (applied != 0 && applied != savedBlack)
    Add(s, " (%d applied)", applied);
  else if (applied == 0 && savedBlack != 0)
    s += " (not applied)";
  Add(s, ", Raw White level: %d", savedWhite);
  if (it.decoding.rawOptions & DsRawFullRange)
    s += " (not applied)";

  const int32_t zero = static_cast<int32_t>(it.decoding.zeroOffset);
  // The gain starts a line of its own unless a zero offset already opened one.
  const char *separator = "\r\n";
  if (zero != 0) {
    s += "\r\n";
    Add(s, "Zero Offset: %d", zero);
    separator = ", ";
  }
  if (it.decoding.levelGain != 1.0) {
    s += separator;
    Add(s, "Raw Gain: %.3g", it.decoding.levelGain);
  }

  if (mono) {
    s += "\r\nMonochromatic Decoding";
  } else {
    const bool wbOff = (it.decoding.rawOptions & (DsRawMonochrome | DsRawEqualGains)) != 0;
    // ComputeChannelScales normalises pre_mul in place, so after it has run these are the relative
    // factors in use; with white balance off the saved ones are listed instead.
    const float *mul = wbOff ? savedMultipliers : D.color.pre_mul;
    s += "\r\nDaylight multipliers:";
    for (int c = 0; c < (D.params.four_color_rgb ? 4 : 3); ++c)
      Add(s, " %f", static_cast<double>(mul[c]));
    if (wbOff)
      s += " (not applied)";
  }
  if (D.color.cam_mul[0] > 0) {
    s += "\r\nCamera multipliers:";
    for (int c = 0; c < 4; ++c)
      Add(s, " %.4g", static_cast<double>(D.color.cam_mul[c]));
    s += " (not applied)";
  }
  s += "\r\nRGB-Matrix (not applied):";
  // The matrix is printed transposed: the second index runs down the lines and the first across
  // them. The fourth column is left out.
  for (int j = 0; j < 3; ++j) {
    Add(s, "\r\n  % 1.4f", static_cast<double>(cameraMatrix[0][j]));
    Add(s, ", % 1.4f", static_cast<double>(cameraMatrix[1][j]));
    Add(s, ", % 1.4f", static_cast<double>(cameraMatrix[2][j]));
  }
  s += "\r\nTotal Color Gain:";
  for (int c = 0; c < 3; ++c)
    Add(s, "  %.4g", static_cast<double>(it.gain[c]));

  if (it.badPixelData) {
    const int entries = BadPixelCount(it.badPixelData);
    if (entries)
      Add(s, "\r\nBad pixels interpolated: %d", entries);
    CropRecord crop;
    if (GetListCropRecord(*it.badPixelData, crop) && !crop.IsZero()) {
      Add(s, "\r\nCrop (Lft, Rgt, Top, Btm): %d, ", output.firstColumn);
      // The end column and row are exclusive, so a width of 6000 with end column 5990 reports 10
      // cropped on the right.
      Add(s, "%d, ", D.sizes.width - output.endColumn);
      Add(s, "%d, ", output.firstRow);
      Add(s, "%d", D.sizes.height - output.endRow);
    }
  }
  s += "\r\n";
  // The length is bounded by the field's size, so a text that fills it without a terminator is not
  // read past its end.
  if (D.other.desc[0])
    s.append(D.other.desc, strnlen(D.other.desc, sizeof D.other.desc));
  it.description->AppendN(s.data(), static_cast<uint32_t>(s.size()));
}
