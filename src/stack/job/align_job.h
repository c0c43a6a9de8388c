#pragma once
// The automatic alignment of an image list as a job: AlignJob holds everything the job works
// on apart from the image window (a copy of the list, the loader, a copy of the calibration,
// the log line, the star-matching settings and the master's stars); AlignProgressDialog runs
// it one frame per timer step and hands each loaded frame to the window with message 1241.
// The matching itself is align/'s (align/match/frame_match.h); the job stores its results in the
// list's entries.

#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"
#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "image/calib/corr_iter.h"
#include "image/decode/decode_settings.h"
#include "platform/window.h"
#include "stack/imagelist/image_list.h"
#include "stack/job/frame_read_ahead.h"
#include "ui/progress/progress_dialog.h"

#include <cstdint>
#include <memory>
#include <string>

class FrameMatchHost;
class ImageFileIter;

// Messages of the job to the image window that owns the list.
inline constexpr uint32_t kMsgAlignJob = platform::WM_USER + 217;    // 1241
inline constexpr uint32_t kMsgAlignResult = platform::WM_USER + 218; // 1242

// wParam of 1241.
enum : int {
  AlignMsgFrame = 0,       // lParam the job: align its current frame
  AlignMsgEntry = 1,       // lParam an entry aligned during stacking
  AlignMsgMasterStats = 2, // lParam the master entry: take over its statistics
  AlignMsgHandList = 3,    // lParam a record whose first pointer receives the window's list
  AlignMsgShowEntry = 4,   // lParam the entry whose file the entry dialog changed, or -1
};
// Answers of the window to 1241.
enum : int {
  AlignAnswerStop = 0,
  AlignAnswerAbort = 16,
  AlignAnswerDone = 17,
};

class AlignJob {
public:
  // Bits of selectMode (those of ImageList::AlignCandidate).
  enum : int { SelectSkipMarked = 0x4, SelectOnlyUnaligned = 0x80 };

  // settings: the decoding settings the frames are read with (copied); list: copied.
  AlignJob(const DecodeSettings *settings, const ImageList &list);
  ~AlignJob();
  AlignJob(const AlignJob &) = delete;
  AlignJob &operator=(const AlignJob &) = delete;

  // Loads the list entry at index with the job's calibration into frame; null on success, else
  // the reader's message. A frame read ahead is taken as it is (with its stars); the job's
  // position must already stand behind the entry's, so that reading ahead goes on from there.
  const char *LoadFrame(int index);
  // The entry being aligned (null before the first step).
  ImageListEntry *CurrentEntry() { return list->Entry(index); }
  // The loaded frame of the current step, or null: also when a grey frame was read ahead as a
  // grey plane, searched there and dropped (FoundStars then holds its stars).
  const Arry *CurrentFrame() const;
  // Width and height of the current step's frame; false when none was loaded.
  bool FrameSize(int32_t &w, int32_t &h) const;
  // The current frame's stars when they were searched while it was read ahead (with the
  // settings' detection header and the frame's format word), else null: the window searches.
  const StarList *FoundStars() const { return found_ ? &foundStars_ : nullptr; }
  // Frames beyond the current one that worker threads load and search while the window matches
  // (0, the default: none). A budget of bytes bounds the frames held at once. Frames whose
  // reader would subtract a raw dark (adapting it while it reads) are read in the step.
  void SetReadAhead(int frames, size_t budget);
  // Drops the frame of the step.
  void ReleaseFrame();

  // Cursor: the entry index of the step, the list position and the end of the block.
  int32_t index = -1;
  int32_t position = 0;
  int32_t end = 0;
  ImageList *list;
  ImageList copy;
  CorrIterCopy corr;
  DecodeSettings decode;
  Arry frame;
  Arry distortionTemplate; // empty: none
  NewStr logLine;
  AlignSettings settings;
  int32_t selectMode = SelectSkipMarked | SelectOnlyUnaligned;
  // The master's stars with their statistics (subCount -1 = not counted).
  StarList reference;
  platform::Handle window = 0;

private:
  struct Read;
  // Schedules the candidates from list position `from` (or behind those scheduled already) up
  // to the read-ahead.
  void TopUp(int32_t from);
  std::unique_ptr<FrameReadAhead<Read>> ahead_;
  int32_t aheadPosition_ = 0;
  int readAhead_ = 0;
  size_t budget_ = 0;
  std::string error_;
  StarList foundStars_;
  bool found_ = false;
  int32_t planeWidth_ = 0, planeHeight_ = 0; // of a frame searched as a grey plane
};

class AlignProgressDialog : public ProgressLogDialog {
public:
  // The window is the image window that owns the list; with ownsJob the dialog deletes the job.
  AlignProgressDialog(platform::Window *window, AlignJob *job, bool ownsJob);
  ~AlignProgressDialog() override;

  AlignJob *Job() const { return job_; }
  int32_t AlignedCount() const { return aligned_; }
  // The job's log line becomes "%d: " (position + 1), the file-name part, ", %d" with a frame
  // index other than 0, and ": ".
  void LogEntryHeader(const ImageListEntry &entry, int32_t position);

  void Destroy(int code = 0) override;

protected:
  int32_t Step() override;

private:
  AlignJob *job_;
  std::unique_ptr<AlignJob> owned_;
  int32_t aligned_ = 0;
  int32_t steps_ = 0;
  bool destroyed_ = false;
};

// The statistics of a star search (counts, mean FWHM, eccentricity, angle, deformation, drift)
// into the entry.
void StoreStarStats(ImageListEntry &e, const StarList &s);

// Stores the match into the entry and evaluates it; true when the evaluation ran.
bool StoreMatchResult(const StarList &frameList, ImageListEntry &entry,
                      const AlignSettings &settings, int32_t width, int32_t height);

// Copies the master list's statistics into the master entry when the window holds no image of
// its own and the list has a master.
bool StoreMasterStats(FrameMatchHost &host);
