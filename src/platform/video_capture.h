#pragma once
// Live video capture and the parallel port, as the image window uses them: the capture devices
// of the system (V4L2 through libv4l2: /dev/video0 .. /dev/video9 that can capture), their
// frames and controls, the conversion of any frame format to 24-bit BGR (libv4lconvert), and
// the data lines of the first parallel port (/dev/parport0 through ppdev). Everything goes
// through CaptureBackend, so tests put fake devices and ports in their place.

#include "platform/avi_decompress.h" // MakeFourCC, FourCCText

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The frame formats taken as plain pixels: 5-5-5 (2 bytes), B, G, R (3) and B, G, R, x (4).
inline constexpr uint32_t kFourCCRgb555 = MakeFourCC('R', 'G', 'B', 'O');
inline constexpr uint32_t kFourCCBgr24 = MakeFourCC('B', 'G', 'R', '3');
inline constexpr uint32_t kFourCCBgr32 = MakeFourCC('B', 'G', 'R', '4');
inline constexpr uint32_t kFourCCXbgr32 = MakeFourCC('X', 'R', '2', '4');
inline constexpr uint32_t kFourCCYuyv = MakeFourCC('Y', 'U', 'Y', 'V');
bool IsPlainPixelFormat(uint32_t fourcc);

struct CaptureFrame {
  uint32_t width = 0, height = 0;
  uint32_t fourcc = 0;
  bool topDown = true;  // the first stored row is the top of the picture
  bool keyFrame = true; // every frame of a V4L2 stream stands on its own
  std::vector<uint8_t> data;
};

struct CaptureDriver {
  int index = 0;      // n of /dev/videon
  std::string card;   // the device's name
  std::string driver; // the kernel driver's name
};

// One control of a device (brightness, exposure, ...).
struct CaptureControl {
  enum Kind { Integer, Boolean, Menu };
  uint32_t id = 0;
  std::string name;
  Kind kind = Integer;
  int32_t minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
};

class CaptureDevice {
public:
  virtual ~CaptureDevice() = default;
  // The format read when the device was connected (no data).
  virtual const CaptureFrame &Format() const = 0;
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  // The next frame; false when none came.
  virtual bool Read(CaptureFrame &frame) = 0;
  virtual std::vector<CaptureControl> Controls() = 0;
  virtual bool SetControl(uint32_t id, int32_t value) = 0;
};

class ParallelPort {
public:
  virtual ~ParallelPort() = default;
  virtual bool ReadData(uint8_t &value) = 0;
  virtual bool WriteData(uint8_t value) = 0;
};

class CaptureBackend {
public:
  virtual ~CaptureBackend() = default;
  virtual std::vector<CaptureDriver> Drivers() = 0;
  // Opens the device and reads its format; null when it cannot be connected.
  virtual std::unique_ptr<CaptureDevice> Connect(int index) = 0;
  // Opens and claims the port; null when that fails.
  virtual std::unique_ptr<ParallelPort> OpenPort() = 0;
};

// V4L2 and ppdev.
CaptureBackend &SystemCaptureBackend();

// A frame of any format the converter knows as 24-bit B, G, R rows, top row first: 1 done,
// 0 the format cannot be converted, -1 the conversion failed.
int ConvertToBgr24(const CaptureFrame &in, CaptureFrame &out);

} // namespace platform
