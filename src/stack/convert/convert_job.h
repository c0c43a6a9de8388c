#pragma once
// Conversion of the list's images: each selected image is loaded and calibrated alone through
// the stacking job's cursor and loader, scaled to 16 bits and written as a file of the chosen
// format into the chosen folder, one image per step of CnvProgressDialog. Existing files are
// never overwritten.

#include "base/text/new_str.h"
#include "stack/job/stack_job.h"
#include "ui/progress/progress_dialog.h"

#include <cstdint>
#include <memory>
#include <string>

// The stacking job plus where and how the images are written.
struct ConvertJob : StackJob {
  using StackJob::StackJob;
  NewStr target;             // folder, name and extension chosen in the save dialog
  uint16_t jpegQuality = 85; // 1 ... 100
  int32_t format = 0;        // ImageSaveFormat
  uint16_t zeroOffset = 0;   // added before negative sums are cut
};

// The file an image is written to: the target's folder and extension with the source's name;
// frame d != 0 of a multi-frame file adds "_%04u" in place of the source's extension
// (m31.avi, frame 3, to x.png: m31_0003.png).
std::string ConvertTargetName(const char *target, const char *source, uint32_t frame);

class CnvProgressDialog : public ProgressDialog {
public:
  // ownsJob: the job is deleted when the dialog ends.
  CnvProgressDialog(platform::Window *parent, ConvertJob *job, bool ownsJob);
  ~CnvProgressDialog() override;

  int32_t ConvertedCount() const { return converted_; }
  ConvertJob *Job() const { return job_; }

  void Destroy(int code = 0) override;

protected:
  int32_t Step() override;

private:
  // Loads, calibrates and scales the current entry into the accumulator; false after the file
  // box (the run pauses).
  bool Convert(ImageListEntry &e);
  // Writes the accumulator; null or the message.
  const char *Write(const std::string &path);
  ConvertJob *job_;
  std::unique_ptr<ConvertJob> owned_;
  int32_t converted_ = 0;
  NewStr comment_;
  bool grey_ = false;        // the frame in the accumulator is grey
  bool rowsTopDown_ = false; // its file stored the top row first
};
