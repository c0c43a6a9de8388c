#pragma once
// The libjpeg error manager of the program: errors jump back to the caller's set-jump point
// instead of ending the process, and library warnings are not printed.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Installed as error_exit: jumps to the manager's jump buffer.
[[noreturn]] void JpegErrorExit(j_common_ptr info);
// Sets up the standard manager with the program's error exit and silent messages.
jpeg_error_mgr *InitJpegErrorManager(JpegErrorManager &manager);
