#pragma once
// The total-size run: before a sum that covers every aligned frame is allocated, the job's
// images are walked, sizes still unknown are read from the file headers (one header per step,
// which can be slow), and the record grows by each frame's extent after its shift, rotation and
// scale. Button 1 assumes the last size for all images still without one.

#include "stack/job/total_size.h"
#include "ui/progress/progress_dialog.h"

#include <cstdint>

struct ImageAlignment;

// Grows the record by a w x h frame placed by the alignment; false (record unchanged) when the
// alignment is not finite, as in list files written elsewhere.
bool GrowTotalSize(TotalSizeRecord &record, const ImageAlignment &a, int64_t w, int64_t h);

class TotSizeProgressDialog : public ProgressDialog {
public:
  TotSizeProgressDialog(platform::Window *parent, TotalSizeRecord &record, StackJob &job);

  int32_t CountedImages() const { return counted_; }
  bool SameSize() const { return sameSize_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  int32_t Step() override;
  // The run has no pause: the buttons keep their meaning.
  void SetPaused(bool) override {}

private:
  void OnSameSize();
  void OnCancelRun();
  TotalSizeRecord &record_;
  StackJob &job_;
  int32_t counted_ = 0;
  bool sameSize_ = false;
  bool seen_ = false; // a size was taken before
  int32_t lastWidth_ = 0;
  uint16_t lastHeight_ = 0;
};
