#include "platform/video_capture.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <libv4l-plugin.h>
#include <libv4l2.h>
#include <libv4lconvert.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

// Device numbers 0 to 9 are tried.
constexpr int kDrivers = 10;
constexpr int kFrameWaitMs = 500;

// libv4l2 and libv4lconvert are loaded on the first capture or conversion: linked in, every start
// of the program (and of each command-file run) paid for loading and relocating them.
struct V4lCalls {
  // The types come from the library headers through decltype, which needs no symbol at link time.
  // A call added here must also be resolved in V4l().
  decltype(&v4l2_open) open;
  decltype(&v4l2_close) close;
  decltype(&v4l2_ioctl) ioctl;
  decltype(&v4l2_read) read;
  decltype(&v4lconvert_supported_dst_format) supportedDstFormat;
  decltype(&v4lconvert_create_with_dev_ops) createWithDevOps;
  decltype(&v4lconvert_convert) convert;
  decltype(&v4lconvert_destroy) destroy;
};

// Accepts a null library, so a failed dlopen shows up as a missing call.
template <typename F> bool Resolve(void *library, const char *name, F &out) {
  out = library ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
  return out != nullptr;
}

// The calls; null when a library or one of its calls is missing (no capture then).
const V4lCalls *V4l() {
  // Runs once, on the first call, and a failure is remembered too: a library installed later is
  // found only after the program starts again.
  static const V4lCalls *const calls = []() -> const V4lCalls * {
    static V4lCalls c{};
    // Kept loaded: open devices and converters live in them.
    void *v4l2 = ::dlopen("libv4l2.so.0", RTLD_NOW | RTLD_LOCAL);
    void *convert = ::dlopen("libv4lconvert.so.0", RTLD_NOW | RTLD_LOCAL);
    // The chain stops at the first missing name and leaves the later pointers null, so the table
    // is handed out only when it is complete.
    const bool all = Resolve(v4l2, "v4l2_open", c.open) && Resolve(v4l2, "v4l2_close", c.close) &&
                     Resolve(v4l2, "v4l2_ioctl", c.ioctl) && Resolve(v4l2, "v4l2_read", c.read) &&
                     Resolve(convert, "v4lconvert_supported_dst_format", c.supportedDstFormat) &&
                     Resolve(convert, "v4lconvert_create_with_dev_ops", c.createWithDevOps) &&
                     Resolve(convert, "v4lconvert_convert", c.convert) &&
                     Resolve(convert, "v4lconvert_destroy", c.destroy);
    return all ? &c : nullptr;
  }();
  return calls;
}

// Only for devices opened through V4l(), so the calls are there.
int Xioctl(int fd, unsigned long request, void *arg) {
  // A signal can interrupt the call before it has done its work; it is then repeated and not
  // reported as a failure.
  int r;
  do
    r = V4l()->ioctl(fd, request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

// The kernel's name fields have a fixed size; the text ends at the first zero byte or, without
// one, at the field's end.
std::string Text(const uint8_t *s, size_t n) {
  return std::string(reinterpret_cast<const char *>(s),
                     strnlen(reinterpret_cast<const char *>(s), n));
}

bool CanCapture(const v4l2_capability &cap) {
  // The capabilities field describes the whole piece of hardware, device_caps just this node. A
  // camera's metadata node can thus show capture in the first and lack it in the second, and must
  // not be listed.
  const uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

class V4l2Device : public CaptureDevice {
public:
  explicit V4l2Device(int fd) : fd_(fd) {}
  // The descriptor came from v4l2_open, so it goes back through the same library, which keeps
  // state for it.
  ~V4l2Device() override { V4l()->close(fd_); }

  // Has to succeed before the first Read, which takes its buffer size from here; Connect sees to
  // that.
  bool ReadFormat() {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(fd_, VIDIOC_G_FMT, &f) < 0 || !f.fmt.pix.width || !f.fmt.pix.height)
      return false;
    format_.width = f.fmt.pix.width;
    format_.height = f.fmt.pix.height;
    format_.fourcc = f.fmt.pix.pixelformat;
    // A driver that gives no image size gets room for 4 bytes a pixel: 640 x 480 makes 1228800
    // bytes.
    size_ = f.fmt.pix.sizeimage ? f.fmt.pix.sizeimage : f.fmt.pix.width * f.fmt.pix.height * 4;
    return true;
  }
  const CaptureFrame &Format() const override { return format_; }
  bool Start() override { return true; } // libv4l2 starts the stream with the first read
  void Stop() override {}
  bool Read(CaptureFrame &frame) override {
    pollfd p{fd_, POLLIN, 0};
    // Both a timeout (0) and an error (-1) count as no frame. The returned events are not looked
    // at, so an error state on the device also leads on to the read, whose result decides.
    if (poll(&p, 1, kFrameWaitMs) <= 0)
      return false;
    // Copies the stored format, then makes room for the largest frame; after the read the data is
    // cut to the bytes that came, as compressed frames vary in length. Use frame only when the
    // answer is true.
    frame = format_;
    frame.data.resize(size_);
    const ssize_t n = V4l()->read(fd_, frame.data.data(), frame.data.size());
    if (n <= 0)
      return false;
    frame.data.resize(size_t(n));
    return true;
  }
  std::vector<CaptureControl> Controls() override {
    std::vector<CaptureControl> list;
    v4l2_queryctrl q{};
    // With this flag the driver answers with the first control above the given id, so the ids need
    // not be known beforehand.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (Xioctl(fd_, VIDIOC_QUERYCTRL, &q) == 0) {
      const bool usable = !(q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) &&
                          (q.type == V4L2_CTRL_TYPE_INTEGER || q.type == V4L2_CTRL_TYPE_BOOLEAN ||
                           q.type == V4L2_CTRL_TYPE_MENU);
      if (usable) {
        CaptureControl c;
        c.id = q.id;
        c.name = Text(q.name, sizeof q.name);
        c.kind = q.type == V4L2_CTRL_TYPE_BOOLEAN ? CaptureControl::Boolean
                 : q.type == V4L2_CTRL_TYPE_MENU  ? CaptureControl::Menu
                                                  : CaptureControl::Integer;
        c.minimum = q.minimum;
        c.maximum = q.maximum;
        // A step of 0 becomes 1, so that callers can divide by it or count with it.
        c.step = q.step ? q.step : 1;
        c.defaultValue = q.default_value;
        v4l2_control v{q.id, 0};
        // A control whose value can't be read is still listed, showing its default.
        c.value = Xioctl(fd_, VIDIOC_G_CTRL, &v) == 0 ? v.value : q.default_value;
        list.push_back(c);
      }
      // The driver has put the found control's id into q.id, without the flag. Setting it again
      // asks for the next one; otherwise the same control would come back for ever. The loop ends
      // when no higher id is left and the call fails.
      q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return list;
  }
  // The value goes to the driver as it is; when the driver adjusts it, the caller is not told.
  bool SetControl(uint32_t id, int32_t value) override {
    v4l2_control v{id, value};
    return Xioctl(fd_, VIDIOC_S_CTRL, &v) == 0;
  }

private:
  int fd_;
  CaptureFrame format_;
  size_t size_ = 0;
};

class PpdevPort : public ParallelPort {
public:
  // Takes over a descriptor on which the port is already claimed.
  explicit PpdevPort(int fd) : fd_(fd) {}
  ~PpdevPort() override {
    // The claim is given back while the descriptor is still open.
    ioctl(fd_, PPRELEASE);
    close(fd_);
  }
  bool ReadData(uint8_t &value) override {
    unsigned char v = 0;
    // Reads into a local first, so value stays untouched on failure.
    if (ioctl(fd_, PPRDATA, &v) < 0)
      return false;
    value = v;
    return true;
  }
  bool WriteData(uint8_t value) override {
    unsigned char v = value;
    return ioctl(fd_, PPWDATA, &v) == 0;
  }

private:
  int fd_;
};

class SystemBackend : public CaptureBackend {
public:
  std::vector<CaptureDriver> Drivers() override {
    std::vector<CaptureDriver> list;
    for (int i = 0; i < kDrivers; ++i) {
      const std::string path = "/dev/video" + std::to_string(i);
      // Plain open and ioctl keep the listing free of the V4L libraries: devices can be listed
      // even where Connect answers null for want of them.
      const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      // Gaps in the numbering are normal. With just video0 and video2 present the list holds the
      // indexes 0 and 2, and it is this index, not the list position, that Connect takes.
      if (fd < 0)
        continue;
      v4l2_capability cap{};
      if (ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && CanCapture(cap))
        list.push_back({i, Text(cap.card, sizeof cap.card), Text(cap.driver, sizeof cap.driver)});
      close(fd);
    }
    return list;
  }
  std::unique_ptr<CaptureDevice> Connect(int index) override {
    const V4lCalls *v4l = V4l();
    if (!v4l)
      return nullptr;
    const std::string path = "/dev/video" + std::to_string(index);
    // Opened without O_NONBLOCK, so a read may block; V4l2Device::Read polls first to limit the
    // wait.
    const int fd = v4l->open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
      return nullptr;
    // From here on the device owns fd, and its destructor closes it when the format can't be read.
    auto device = std::make_unique<V4l2Device>(fd);
    if (!device->ReadFormat())
      return nullptr;
    return device;
  }
  std::unique_ptr<ParallelPort> OpenPort() override {
    const int fd = open("/dev/parport0", O_RDWR | O_CLOEXEC);
    if (fd < 0)
      return nullptr;
    // ppdev lets the data lines be used only after a claim. A failed claim leaves nothing to
    // release, so closing is enough.
    if (ioctl(fd, PPCLAIM) < 0) {
      close(fd);
      return nullptr;
    }
    return std::make_unique<PpdevPort>(fd);
  }
};

// The converter asks its "device" for its capabilities once; frames handed to it need none.
// Asked for a control, the "device" has it: the library then emulates no control in software,
// whose values it keeps for all programs of the user in shared memory (/dev/shm/libv4l-<user>::)
// that outlives the program, and which could flip or correct a frame handed to it.
int ConverterIoctl(void *, int, unsigned long request, void *arg) {
  if (request == VIDIOC_QUERYCAP) {
    std::memset(arg, 0, sizeof(v4l2_capability));
    static_cast<v4l2_capability *>(arg)->capabilities = V4L2_CAP_VIDEO_CAPTURE;
    return 0;
  }
  if (request == VIDIOC_QUERYCTRL) {
    auto *control = static_cast<v4l2_queryctrl *>(arg);
    const uint32_t id = control->id;
    // Clearing the flags leaves the control not marked as disabled, which is what makes it look
    // present.
    std::memset(control, 0, sizeof *control);
    control->id = id;
    return 0;
  }
  // ENOTTY is the usual answer of a device that doesn't know a request.
  errno = ENOTTY;
  return -1;
}

// Static, so the pointer given to a converter stays valid as long as the program runs.
const libv4l_dev_ops &ConverterOps() {
  static const libv4l_dev_ops ops = [] {
    libv4l_dev_ops o{};
    o.ioctl = ConverterIoctl;
    return o;
  }();
  return ops;
}

} // namespace

bool IsPlainPixelFormat(uint32_t fourcc) {
  return fourcc == kFourCCRgb555 || fourcc == kFourCCBgr24 || fourcc == kFourCCBgr32 ||
         fourcc == kFourCCXbgr32;
}

// One backend for all callers, made on the first call.
CaptureBackend &SystemCaptureBackend() {
  static SystemBackend backend;
  return backend;
}

// in and out must be different objects, because out's data is overwritten before in's is read. The
// early returns leave out unchanged.
int ConvertToBgr24(const CaptureFrame &in, CaptureFrame &out) {
  const V4lCalls *v4l = V4l();
  if (!v4l || !v4l->supportedDstFormat(V4L2_PIX_FMT_BGR24))
    return 0;
  // Counted in 64 bits: 65536 x 65536 x 3 is 12884901888 and gets refused, where 32 bits would
  // wrap to 0. The limit also keeps the size within the int passed to the converter, as a multiple
  // of 3 can't be exactly 2^31.
  const uint64_t bytes = uint64_t(in.width) * in.height * 3;
  if (!in.width || !in.height || bytes > (uint64_t(1) << 31))
    return -1;
  // No device stands behind the converter: the descriptor is -1, and ConverterIoctl answers its
  // questions.
  v4lconvert_data *converter = v4l->createWithDevOps(-1, nullptr, &ConverterOps());
  if (!converter)
    return -1;
  v4l2_format src{}, dst{};
  src.type = dst.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  src.fmt.pix.width = dst.fmt.pix.width = in.width;
  src.fmt.pix.height = dst.fmt.pix.height = in.height;
  src.fmt.pix.pixelformat = in.fourcc;
  src.fmt.pix.field = dst.fmt.pix.field = V4L2_FIELD_NONE;
  src.fmt.pix.sizeimage = static_cast<uint32_t>(in.data.size());
  dst.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
  // Rows are packed without padding: 640 pixels take 1920 bytes.
  dst.fmt.pix.bytesperline = in.width * 3;
  dst.fmt.pix.sizeimage = static_cast<uint32_t>(bytes);
  // Carries over the size and the flags; data and format are then replaced. The zero fill leaves
  // black wherever the converter writes nothing.
  out = in;
  out.data.assign(size_t(bytes), 0);
  out.fourcc = kFourCCBgr24;
  const int n =
      v4l->convert(converter, &src, &dst, const_cast<uint8_t *>(in.data.data()),
                   static_cast<int>(in.data.size()), out.data.data(), static_cast<int>(bytes));
  // An unknown source format fails with EINVAL before any conversion.
  const bool unknown = n < 0 && errno == EINVAL;
  // Comes after errno has been looked at, since freeing the converter may change it.
  v4l->destroy(converter);
  if (n < 0) {
    // After a failure out keeps its size and format but holds no pixels.
    out.data.clear();
    return unknown ? 0 : -1;
  }
  return 1;
}

} // namespace platform
