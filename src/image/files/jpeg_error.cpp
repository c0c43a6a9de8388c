/*
 * Fills a libjpeg error manager so that fatal errors long-jump to the caller.
 */
#include "image/files/jpeg_error.h"

namespace {
void SilentMessage(j_common_ptr) {}
} // namespace

void JpegErrorExit(j_common_ptr info) {
  // Valid because pub is the first member, so both share one address.
  auto *manager = reinterpret_cast<JpegErrorManager *>(info->err);
  std::longjmp(manager->jump, 1);
}

jpeg_error_mgr *InitJpegErrorManager(JpegErrorManager &manager) {
  jpeg_error_mgr *err = jpeg_std_error(&manager.pub);
  err->error_exit = JpegErrorExit;
  err->output_message = SilentMessage;
  return err;
}
