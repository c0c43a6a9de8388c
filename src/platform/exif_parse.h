#pragma once
// The metadata of JPEG files: the sections of the file (APP1 Exif and XMP, APP13 with IPTC, the
// comment), the frame header, and the camera and exposure data of the Exif IFDs. Plain C++; the
// input is untrusted and every offset is checked against the section it lies in.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kSectionIptc = 0xED; // APP13
inline constexpr int kSectionXmp = 0x10E1;

struct JpegSection {
  int marker = 0; // JPEG marker code, or kSectionXmp for an XMP packet in APP1
  const uint8_t *data = nullptr;
  uint32_t size = 0;
};

struct ExifInfo {
  std::string cameraMake;
  std::string cameraModel;
  std::string dateTime;
  int width = 0;
  int height = 0;
  int orientation = 0;
  int isColor = 1;
  int flash = -1;
  float focalLength = 0;
  int focalLength35mm = 0;
  float digitalZoomRatio = 0;
  float ccdWidth = 0;
  float exposureTime = 0;
  float apertureFNumber = 0;
  float distance = 0; // negative: infinite
  int isoEquivalent = 0;
  float exposureBias = 0;
  int whitebalance = 0;
  int lightSource = 0;
  int meteringMode = 0;
  int exposureProgram = 0;
  int exposureMode = 0;
  int distanceRange = 0;
  int process = 0; // SOFn marker
  bool gpsPresent = false;
  std::string gpsLatitude;
  std::string gpsLongitude;
  std::string gpsAltitude;
  std::string comment; // at most 2000 characters
  bool commentWide = false;
  std::vector<JpegSection> sections; // pointing into `bytes`
  std::vector<uint8_t> bytes;
};

// Parses a JPEG file held in memory; the info keeps its own copy of the bytes. False when the
// data are no JPEG (no start-of-image marker).
bool ReadJpegInfo(const uint8_t *data, size_t size, ExifInfo &info);
// The same for the file open on fd (read from its start; the position is left unchanged). The
// caller opens it, so that only a regular file is read.
bool ReadJpegInfoHandle(int fd, ExifInfo &info);

// The Exif block of an APP1 section (starting with "Exif\0\0"); false when it is none.
bool ParseExifBlock(const uint8_t *data, size_t size, ExifInfo &info);

} // namespace platform
