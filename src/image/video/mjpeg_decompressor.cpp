// Motion-JPEG frames. libjpeg reports fatal errors through error_exit, which must not end the
// process: ours jumps back to the decoder, which gives up on the frame.

#include "image/video/mjpeg_decompressor.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <jpeglib.h>

namespace {

// base must stay the first member: libjpeg hands back only a pointer to it, and ErrorExit casts
// that to the whole struct.
struct JumpErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return; the jump lands at the setjmp in DecodeInto,
// which then returns false.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto *err = reinterpret_cast<JumpErrorManager *>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void NoMessage(j_common_ptr) {}

// Everything that lives across setjmp is plain data owned by the caller.
bool DecodeInto(jpeg_decompress_struct &cinfo, JumpErrorManager &err, const uint8_t *data,
                size_t size, uint8_t *out, int32_t width, int32_t height, size_t rowBytes,
                std::vector<uint8_t> &line) {
  // Set before the first libjpeg call, since those calls may end in ErrorExit.
  if (setjmp(err.jump))
    return false;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
    return false;
  cinfo.out_color_space = JCS_RGB;
  // Pixel counts beyond what the output can take are refused before any buffer is sized.
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > 65500 ||
      cinfo.image_height > 65500 ||
      uint64_t{cinfo.image_width} * cinfo.image_height > uint64_t{1024} * size + (1u << 20))
    return false;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3)
    return false;
  // Stays within the capacity reserved by DecodeMjpegFrame: at most 65500 * 3 = 196500 of 196608
  // bytes.
  line.resize(size_t{cinfo.output_width} * 3);
  const size_t copy = std::min<size_t>(cinfo.output_width, static_cast<size_t>(width));
  while (cinfo.output_scanline < cinfo.output_height) {
    const int32_t fromTop = static_cast<int32_t>(cinfo.output_scanline);
    JSAMPROW row = line.data();
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
      return false;
    // Surplus rows are still read, because jpeg_finish_decompress treats unread scanlines as an
    // error.
    if (fromTop >= height)
      continue;
    // With height 480, scanline 0 goes to row 479. The loop below turns R, G, B into B, G, R.
    uint8_t *o = out + rowBytes * static_cast<size_t>(height - 1 - fromTop);
    for (size_t x = 0; x < copy; ++x) {
      o[3 * x] = line[3 * x + 2];
      o[3 * x + 1] = line[3 * x + 1];
      o[3 * x + 2] = line[3 * x];
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

} // namespace

bool DecodeMjpegFrame(const uint8_t *data, size_t size, const platform::AviBitmapHeader &in,
                      uint8_t *out, int32_t width, int32_t height, size_t rowBytes) {
  (void)in;
  if (!data || size < 4 || !out || width <= 0 || height <= 0)
    return false;
  // Leaves black wherever a smaller or broken frame writes nothing.
  std::memset(out, 0, rowBytes * static_cast<size_t>(height));
  jpeg_decompress_struct cinfo;
  JumpErrorManager err;
  // Zeroed so that jpeg_destroy_decompress finds a null memory manager, and does nothing, if
  // creation failed early.
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.base);
  // The overrides must follow jpeg_std_error, which fills in the default handlers.
  err.base.error_exit = ErrorExit;
  err.base.output_message = NoMessage;
  std::vector<uint8_t> line;
  bool ok = false;
  try {
    line.reserve(65536 * 3);
    ok = DecodeInto(cinfo, err, data, size, out, width, height, rowBytes, line);
  } catch (...) {
    ok = false;
  }
  // Reached after success, error jump and exception alike, so libjpeg's memory is released on each
  // of these ways.
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

void InstallMjpegDecompressor() {
  // Repeated or concurrent calls register the codes just once.
  static std::once_flag once;
  std::call_once(once, [] {
    using platform::MakeFourCC;
    for (uint32_t code : {MakeFourCC('M', 'J', 'P', 'G'), MakeFourCC('A', 'V', 'R', 'N'),
                          MakeFourCC('A', 'V', 'D', 'J'), MakeFourCC('J', 'P', 'E', 'G'),
                          MakeFourCC('D', 'M', 'B', '1')})
      platform::InstallAviDecompressor(code, DecodeMjpegFrame);
  });
}
