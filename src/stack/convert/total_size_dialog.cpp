/*
 * Walks the job's images and widens a record to cover each frame whose alignment is finite. Step
 * takes an entry's size from the list, from the last size or from the file header, stores it in
 * the entry and hands it to GrowTotalSize. The same-size button only sets a flag that Step reads.
 * The job is rewound before and after the run, so the caller of MeasureTotalSize starts at the
 * first image again.
 */
#include "stack/convert/total_size_dialog.h"

#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "image/geometry/image_alignment.h"
#include "platform/messages.h"
#include "stack/convert/res/total_size_resources.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/stack_job.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Truncated toward zero and held far inside 64 bits, so that sums of extents cannot wrap.
int64_t Whole(double v) {
  // A NaN would pass the clamp, which is why GrowTotalSize turns away non-finite alignments first.
  constexpr double kLimit = 4503599627370496.0; // 2^52
  return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

uint16_t SizeWord(int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); }

} // namespace

bool GrowTotalSize(TotalSizeRecord &r, const ImageAlignment &a, int64_t w, int64_t h) {
  if (!std::isfinite(a.dx) || !std::isfinite(a.dy) || !std::isfinite(a.angle) ||
      !std::isfinite(a.scale))
    return false;
  double dx = a.dx, dy = a.dy;
  double fw = static_cast<double>(w), fh = static_cast<double>(h);
  if (a.angle != 0 || a.scale != 1) {
    const double s = a.scale;
    const double S = SnapToUnit(std::sin(a.angle)) * s, C = SnapToUnit(std::cos(a.angle)) * s;
    const double tx = dx * C + dy * S, ty = -dx * S + dy * C;
    dx = tx, dy = ty;
    // Extent of the turned frame: on each axis the larger projection of its two diagonals. With S
    // = 1 and C = 0 a 100 x 50 frame becomes 50 x 100.
    const double rw = std::max(std::fabs(fh * S + fw * C), std::fabs(fw * C - fh * S));
    const double rh = std::max(std::fabs(fw * S - fh * C), std::fabs(fh * C + fw * S));
    fw = rw, fh = rh;
  }
  const int64_t ew = Whole(fw), eh = Whole(fh);
  // Whole pixels of the shift, rounded toward minus infinity as the sum places frames.
  const int64_t tx = (Whole(dx) >> 8) + ew / 2 - r.width / 2;
  const int64_t ty = (Whole(dy) >> 8) + eh / 2 - r.height / 2;
  // With r.width and the frame both 1000 wide, a dx of 2560 gives tx = 10: secondX becomes at
  // least 10 and firstX at least 990. The maxima only grow, so earlier frames stay covered.
  r.secondX = std::max(r.secondX, tx);
  r.firstX = std::max(r.firstX, ew - tx);
  r.secondY = std::max(r.secondY, ty);
  r.firstY = std::max(r.firstY, eh - ty);
  return true;
}

TotSizeProgressDialog::TotSizeProgressDialog(Window *parent, TotalSizeRecord &record, StackJob &job)
    : ProgressDialog(parent, RegisterTotalSizeResources(kTotalSizeDialog)), record_(record),
      job_(job) {
  const int total = std::max(job.CountImages() - 1, 0);
  SetFormat("%%d von %d Bildern ausgewertet", total);
  SetRange(0, total);
  job.Rewind();
}

std::optional<LResult> TotSizeProgressDialog::Respond(const Message &m) {
  if (m.msg == WM_COMMAND) {
    switch (m.wParam & 0xFFFF) {
    case IDOK:
      OnSameSize();
      return 0;
    case IDCANCEL:
      OnCancelRun();
      return 0;
    default:
      break;
    }
  }
  return ProgressDialog::Respond(m);
}

void TotSizeProgressDialog::OnSameSize() {
  sameSize_ = true;
  EnableDlgItem(*this, IDOK, false);
}

void TotSizeProgressDialog::OnCancelRun() { CloseModeless(IDCANCEL); }

int32_t TotSizeProgressDialog::Step() {
  for (;;) {
    if (!job_.Advance(true, 0))
      return -1;
    ++counted_;
    ImageListEntry &e = *job_.CurrentEntry();
    bool readHeader = false;
    // Without an earlier size there is nothing to assume, so the first header is read even when
    // the button was pressed at once.
    if (e.width == 0 && sameSize_ && seen_) {
      e.width = SizeWord(lastWidth_);
      e.height = lastHeight_;
    } else if (e.width == 0) {
      ImageFileIter it(&job_.decode, job_.list);
      it.SetListOptions(job_.list->fitsFlip, job_.list->rawSizeCompat);
      job_.corr.PrepareFileIter(it);
      if (ReadImageFileInfo(it, e.name.c_str(), e.frame > 0 ? e.frame : 0, 1) && it.width > 0 &&
          it.height > 0) {
        // The size after cropping is stored, not the file's own.
        it.SetCropFrame(it.width, it.height, true);
        e.width = SizeWord(it.crop.endColumn - it.crop.firstColumn);
        e.height = SizeWord(it.crop.endRow - it.crop.firstRow);
      }
      // An unreadable header leaves the size unknown: the frame counts as 0 x 0.
      readHeader = true;
    }
    lastWidth_ = e.width;
    lastHeight_ = e.height;
    seen_ = true;
    GrowTotalSize(record_, e.alignment, e.width, e.height);
    // Only a header read ends the step; entries that needed none are passed within the same call.
    if (readHeader)
      return counted_;
  }
}

int MeasureTotalSize(Window *parent, TotalSizeRecord &record, StackJob &job) {
  TotSizeProgressDialog dialog(parent, record, job);
  const int code = dialog.RunModal();
  job.Rewind();
  return code == IDOK ? 1 : 2;
}
