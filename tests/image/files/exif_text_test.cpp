/*
 * Builds JPEG images in memory with chosen metadata segments and checks the text listing made from
 * them. ExifBuilder lays out an Exif block, Iptc a Photoshop block holding IPTC datasets, and
 * MakeJpeg embeds such blocks as marker segments in a real grey JPEG. TextOf then reads the bytes
 * with ReadJpegInfo and formats the result with WriteExifText, so most tests cover parser and
 * formatter together. The flash test fills ExifInfo by hand and runs the formatter alone. The last
 * test lets exiftool write the block, which checks the reader against something other than the
 * builder here.
 */
#include "image/files/exif_text.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A TIFF structure of the Exif block, little-endian, built entry by entry.
class ExifBuilder {
public:
  // The count is in values, not bytes: a GPS latitude of three rationals has count 3 and 24 data
  // bytes.
  struct Item {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> data; // the value bytes
  };
  static Item Short(uint16_t tag, uint16_t v) { return {tag, 3, 1, {Lo(v), Hi(v)}}; }
  static Item Long(uint16_t tag, uint32_t v) { return {tag, 4, 1, Le32(v)}; }
  // The terminating zero is part of both data and count, so "Kamerawerk" is stored with count 11.
  static Item Ascii(uint16_t tag, const std::string &s) {
    std::vector<uint8_t> d(s.begin(), s.end());
    d.push_back(0);
    return {tag, 2, static_cast<uint32_t>(d.size()), d};
  }
  // Each pair is numerator, then denominator, eight bytes together. Type 10 marks the signed form:
  // a numerator passed as -1 wraps to 0xFFFFFFFF here and is meant to be read back as -1, so {-1,
  // 3} prints as -0.33.
  static Item Rationals(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> r,
                        uint16_t type = 5) {
    std::vector<uint8_t> d;
    for (auto [n, m] : r) {
      auto a = Le32(n), b = Le32(m);
      d.insert(d.end(), a.begin(), a.end());
      d.insert(d.end(), b.begin(), b.end());
    }
    return {tag, type, static_cast<uint32_t>(r.size()), d};
  }
  static Item Undefined(uint16_t tag, const std::string &s) {
    return {tag, 7, static_cast<uint32_t>(s.size()), std::vector<uint8_t>(s.begin(), s.end())};
  }

  // IFD0 with its items, the Exif sub-IFD and the GPS IFD; the pointers are added here.
  std::string Build(std::vector<Item> ifd0, const std::vector<Item> &exif,
                    const std::vector<Item> &gps) {
    // Starting afresh lets one builder be used more than once. The eight bytes are the TIFF
    // header: byte order, the number 42 and the offset 8 of the first directory.
    out.assign({'I', 'I', 42, 0, 8, 0, 0, 0});
    const size_t ifd0At = out.size();
    // Both pointer entries go in with value 0 before any size is taken, because they count towards
    // the length of IFD0. Patching them later moves nothing, since four bytes always stay inside
    // the entry.
    ifd0.push_back(Long(0x8769, 0));
    ifd0.push_back(Long(0x8825, 0));
    const size_t ifd0Size = 2 + 12 * ifd0.size() + 4;
    // The camera test gives four items, six with the pointers: 2 + 72 + 4 = 78 bytes of directory
    // and 12 + 10 + 20 = 42 bytes of longer strings, so the Exif directory starts at 8 + 78 + 42 =
    // 128.
    const size_t exifAt = ifd0At + ifd0Size + ExtraSize(ifd0);
    ifd0[ifd0.size() - 2].data = Le32(static_cast<uint32_t>(exifAt));
    const size_t gpsAt = exifAt + 2 + 12 * exif.size() + 4 + ExtraSize(exif);
    ifd0.back().data = Le32(static_cast<uint32_t>(gpsAt));
    // The order has to be IFD0, Exif, GPS, as the offsets above were computed for it.
    Write(ifd0);
    Write(exif);
    Write(gps);
    // The prefix is added last because all offsets count from the TIFF header, not from the start
    // of the segment. The explicit length 6 keeps the two zero bytes that a plain C string would
    // drop.
    return std::string("Exif\0\0", 6) + std::string(out.begin(), out.end());
  }

private:
  static uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v); }
  static uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
  static std::vector<uint8_t> Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
  }
  // Bytes that Write puts behind a directory for these items. It must use the same limit of four
  // bytes and the same rounding to even lengths as Write, or the pointers computed in Build miss
  // their directories.
  static size_t ExtraSize(const std::vector<Item> &items) {
    size_t n = 0;
    for (const Item &i : items)
      if (i.data.size() > 4)
        n += i.data.size() + (i.data.size() & 1);
    return n;
  }
  // Appends one directory: entry count, entries of 12 bytes, the link to the next directory, then
  // the values too long for an entry. Those are collected in tail while the entries are written,
  // as their offsets are already known from the number of items.
  void Write(const std::vector<Item> &items) {
    const size_t at = out.size();
    size_t extra = at + 2 + 12 * items.size() + 4;
    std::vector<uint8_t> tail;
    // Only the low byte of the count is written, so a directory can hold at most 255 items.
    out.push_back(static_cast<uint8_t>(items.size()));
    out.push_back(0);
    for (const Item &i : items) {
      out.insert(out.end(), {Lo(i.tag), Hi(i.tag), Lo(i.type), Hi(i.type)});
      auto c = Le32(i.count);
      out.insert(out.end(), c.begin(), c.end());
      // Short values sit in the entry itself, filled up with zeros: the orientation 6 becomes 06
      // 00 00 00.
      if (i.data.size() <= 4) {
        std::vector<uint8_t> v = i.data;
        v.resize(4, 0);
        out.insert(out.end(), v.begin(), v.end());
      } else {
        auto o = Le32(static_cast<uint32_t>(extra + tail.size()));
        out.insert(out.end(), o.begin(), o.end());
        tail.insert(tail.end(), i.data.begin(), i.data.end());
        // Keeps the next value at an even distance from the start of tail; an 11-byte string takes
        // 12 bytes, just as ExtraSize counts it.
        if (tail.size() & 1)
          tail.push_back(0);
      }
    }
    // A zero link ends the chain of directories. These four bytes are the + 4 in the start value
    // of extra.
    out.insert(out.end(), {0, 0, 0, 0});
    out.insert(out.end(), tail.begin(), tail.end());
  }
  std::vector<uint8_t> out;
};

// A small grey JPEG written by libjpeg with the given marker segments after the JFIF header.
std::vector<uint8_t> MakeJpeg(int w, int h, const std::vector<std::pair<int, std::string>> &markers,
                              bool progressive = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // With a null buffer and size 0, libjpeg allocates the memory itself and replaces it as the
  // image grows.
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  // The defaults depend on the input colour space, so that must be set first; the progressive
  // script in turn replaces part of the defaults.
  jpeg_set_defaults(&c);
  if (progressive)
    jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
  for (const auto &[marker, data] : markers)
    jpeg_write_marker(&c, marker, reinterpret_cast<const JOCTET *>(data.data()),
                      static_cast<unsigned>(data.size()));
  std::vector<JSAMPLE> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      row[x] = static_cast<JSAMPLE>(x * 7 + y);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  // Buffer and size are valid only after this call, which flushes the remaining data and stores
  // the final values.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(buffer, buffer + size);
  // Destroying the compressor does not release the output buffer; it came from malloc and belongs
  // to the caller.
  free(buffer);
  return out;
}

std::string TextOf(const std::vector<uint8_t> &jpeg) {
  platform::ExifInfo info;
  // EXPECT rather than ASSERT, because the fatal form returns without a value and does not compile
  // in a function returning a string.
  EXPECT_TRUE(platform::ReadJpegInfo(jpeg.data(), jpeg.size(), info));
  NewStr text;
  EXPECT_TRUE(WriteExifText(info, text));
  return text.text ? text.text : "";
}

// Each dataset is 0x1C, record 2, its number, a length of two bytes with the high byte first, and
// the value. {25, "abc"} thus takes 8 bytes, and 8 is the length written after the 8BIM header.
// Lengths here are big-endian, unlike the Exif block above.
std::string Iptc(const std::vector<std::pair<int, std::string>> &datasets) {
  std::string d;
  for (const auto &[n, v] : datasets) {
    d += '\x1C';
    d += '\x02';
    d += static_cast<char>(n);
    d += static_cast<char>(v.size() >> 8);
    d += static_cast<char>(v.size() & 0xFF);
    d += v;
  }
  std::string block = std::string("Photoshop 3.0\0", 14);
  block += std::string("8BIM\x04\x04\0\0", 8);
  const uint32_t n = static_cast<uint32_t>(d.size());
  block += static_cast<char>(n >> 24);
  block += static_cast<char>(n >> 16);
  block += static_cast<char>(n >> 8);
  block += static_cast<char>(n);
  return block + d;
}

using B = ExifBuilder;

} // namespace

// Compares the whole listing, so order, padding and line ends count too. The Exif items hold no
// image size, hence 32 x 16 must come from the JPEG itself, as do the grey and progressive lines.
// Distance 0xFFFFFFFF stands for infinity, and the two-line comment loses its eight-byte character
// code prefix and gets a label on each line.
TEST(ExifText, CameraExposureAndGpsLayout) {
  const std::string exif = ExifBuilder().Build(
      {B::Ascii(0x010F, "Kamerawerk"), B::Ascii(0x0110, "Modell 7"), B::Short(0x0112, 6),
       B::Ascii(0x0132, "2024:01:02 03:04:05")},
      {B::Rationals(0x829A, {{1, 250}}), B::Rationals(0x829D, {{56, 10}}), B::Short(0x8827, 800),
       B::Rationals(0x9204, {{-1, 3}}, 10), B::Short(0x9207, 5), B::Short(0x9209, 24),
       B::Rationals(0x920A, {{500, 10}}), B::Short(0xA405, 75),
       B::Rationals(0x9206, {{0xFFFFFFFFu, 1}}), B::Short(0xA403, 1), B::Short(0x9208, 9),
       B::Short(0x8822, 3), B::Short(0xA402, 2), B::Short(0xA40C, 3),
       B::Undefined(0x9286, std::string("ASCII\0\0\0", 8) + "Zeile a\nZeile b")},
      {B::Ascii(1, "N"), B::Rationals(2, {{48, 1}, {8, 1}, {1234, 100}}), B::Ascii(3, "E"),
       B::Rationals(4, {{11, 1}, {34, 1}, {5, 1}}), B::Rationals(6, {{5205, 10}})});
  const std::string text = TextOf(MakeJpeg(32, 16, {{JPEG_APP0 + 1, exif}}, true));
  const std::string expected = "Camera make  : Kamerawerk\r\n"
                               "Camera model : Modell 7\r\n"
                               "Date/Time  : 2024:01:02 03:04:05\r\n"
                               "Resolution   : 32 x 16\r\n"
                               "Orientation  : rotate 90\r\n"
                               "Color/bw   : Black and white\r\n"
                               "Flash used   : No (auto)\r\n"
                               "Focal length : 50.0mm  (35mm equivalent: 75mm)\r\n"
                               "Exposure time: 0.0040 s \r\n"
                               "Aperture   : f/5.6\r\n"
                               "Focus dist.  : Infinite\r\n"
                               "ISO equiv.   : 800\r\n"
                               "Exposure bias: -0.33\r\n"
                               "Whitebalance : Manual\r\n"
                               "Light Source : Fine weather\r\n"
                               "Metering Mode: pattern\r\n"
                               "Exposure   : aperture priority (semi-auto)\r\n"
                               "Exposure Mode: Auto bracketing\r\n"
                               "Focus range  : distant\r\n"
                               "Jpeg process : Progressive\r\n"
                               "GPS Latitude : N 48d  8m 12.34s\r\n"
                               "GPS Longitude: E 11d 34m 5.00s\r\n"
                               "GPS Altitude : 520.50m\r\n"
                               "Comment    : Zeile a\nComment    : Zeile b\r\n";
  EXPECT_EQ(text, expected);
}

// The value is a bit field: bit 0 says the flash fired. 24 has it clear with the automatic mode
// set, while 79 = 64 + 8 + 4 + 2 + 1 adds red eye reduction and detected return light.
TEST(ExifText, FlashValues) {
  struct Case {
    int flash;
    const char *line;
  };
  for (const Case c : {Case{24, "Flash used   : No (auto)\r\n"}, Case{1, "Flash used   : Yes\r\n"},
                       Case{0, "Flash used   : No\r\n"},
                       Case{79, "Flash used   : Yes (red eye reduction mode, return light "
                                "detected)\r\n"}}) {
    platform::ExifInfo info;
    info.flash = c.flash;
    info.process = 192;
    NewStr text;
    WriteExifText(info, text);
    EXPECT_NE(std::string(text.text).find(c.line), std::string::npos) << c.flash;
    // An ExifInfo whose orientation was never set yields no such line.
    EXPECT_EQ(std::string(text.text).find("Orientation"), std::string::npos);
  }
}

TEST(ExifText, IptcKeywordsAndXmpLines) {
  const std::string iptc =
      Iptc({{0, std::string("\0\x04", 2)}, {25, "Mond"}, {25, "Nacht"}, {103, "X"}, {7, "?"}});
  // XMP shares the APP1 marker with Exif, so its leading signature, including the zero byte, tells
  // them apart.
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                          std::string(250, 'x') + "\n   \n\n<tail>\xC3\xA4";
  const std::string text = TextOf(MakeJpeg(8, 8, {{JPEG_APP0 + 13, iptc}, {JPEG_APP0 + 1, xmp}}));
  const std::string iptcText = "======= IPTC data: =======\r\n"
                               "Record vers.  : 4\r\n"
                               "Keywords      : Mond\r\n"
                               "Keywords      : Nacht\r\n"
                               "OriginalTransmissionReference: X\r\n";
  EXPECT_NE(text.find(iptcText), std::string::npos) << text;
  // The 250 characters break into 100, 100 and 50. The line of three blanks is kept, the empty one
  // gives no output, and the two UTF-8 bytes of the last letter become two question marks.
  const std::string xmpText =
      "XMP: " + std::string(100, 'x') + "\r\nXMP: " + std::string(100, 'x') +
      "\r\nXMP: " + std::string(50, 'x') + "\r\nXMP:    \r\nXMP: <tail>??\r\n";
  EXPECT_NE(text.find(xmpText), std::string::npos) << text;
  EXPECT_EQ(text.find("Jpeg process"), std::string::npos); // baseline
  EXPECT_NE(text.find("Whitebalance : Auto\r\n"), std::string::npos);
}

TEST(ExifText, DamagedSectionsAreSkipped) {
  // Offsets beyond the block, a loop of IFDs and a truncated IPTC block: nothing but the frame.
  std::string exif("Exif\0\0II*\0\x08\0\0\0\x02\0", 16);
  // Tag 0x010F claims 65535 characters at offset 0xFFF0, far outside a block of 44 bytes.
  exif += std::string("\x0f\x01\x02\0\xff\xff\0\0\xf0\xff\0\0", 12);
  // The Exif pointer holds offset 8, the start of the very directory it stands in, so a reader
  // following it blindly would never finish.
  exif += std::string("\x69\x87\x04\0\x01\0\0\0\x08\0\0\0", 12);
  exif += std::string(4, '\0');
  std::string iptc = Iptc({{25, "abc"}});
  // The lengths inside still announce the full value "abc", but its last two bytes are gone.
  iptc.resize(iptc.size() - 2);
  const std::string text = TextOf(MakeJpeg(8, 8, {{JPEG_APP0 + 1, exif}, {JPEG_APP0 + 13, iptc}}));
  EXPECT_EQ(text.find("Camera"), std::string::npos);
  EXPECT_NE(text.find("Resolution   : 8 x 8\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Keywords"), std::string::npos);
  platform::ExifInfo info;
  const uint8_t notJpeg[4] = {1, 2, 3, 4};
  EXPECT_FALSE(platform::ReadJpegInfo(notJpeg, 4, info));
}

// The Exif block written by an independent tool (exiftool) reads into the same layout.
TEST(ExifText, BlockWrittenByExiftool) {
  // A missing tool skips the test instead of failing it.
  if (std::system("exiftool -ver > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
  std::string name = (std::filesystem::temp_directory_path() / "orv-exif-XXXXXX.jpg").string();
  // Replaces the six X in name itself, so the later calls use the real file name; 4 is the length
  // of ".jpg", which stays as it is.
  const int fd = mkstemps(name.data(), 4);
  ASSERT_GE(fd, 0);
  const std::vector<uint8_t> plain = MakeJpeg(32, 16, {});
  ASSERT_EQ(write(fd, plain.data(), plain.size()), static_cast<ssize_t>(plain.size()));
  close(fd);
  const std::string command =
      std::string("exiftool -q -overwrite_original -Make=Kamerawerk '-Model=Modell 7' "
                  "'-ModifyDate=2024:01:02 03:04:05' -ExposureTime=1/250 -FNumber=5.6 -ISO=800 "
                  "-FocalLength=50 '-GPSLatitude=48 8 12.34' -GPSLatitudeRef=N "
                  "'-GPSLongitude=11 34 5' -GPSLongitudeRef=E ") +
      name;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::FILE *f = std::fopen(name.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes;
  // An int keeps the byte 0xFF distinct from EOF.
  for (int ch; (ch = std::fgetc(f)) != EOF;)
    bytes.push_back(static_cast<uint8_t>(ch));
  std::fclose(f);
  std::remove(name.c_str());
  const std::string text = TextOf(bytes);
  // Lines are looked up one by one, so neither their order nor additional lines matter. No 35mm
  // equivalent was written, hence the focal length line ends right after "50.0mm".
  for (const char *line :
       {"Camera make  : Kamerawerk\r\n", "Camera model : Modell 7\r\n",
        "Date/Time  : 2024:01:02 03:04:05\r\n", "Resolution   : 32 x 16\r\n",
        "Focal length : 50.0mm\r\n", "Exposure time: 0.0040 s", "Aperture   : f/5.6\r\n",
        "ISO equiv.   : 800\r\n", "GPS Latitude : N 48d  8m 12.34s\r\n",
        "GPS Longitude: E 11d 34m 5.00s\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}
