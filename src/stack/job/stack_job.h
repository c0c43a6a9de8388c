#pragma once
// The image addition as a job: StackJob holds everything a stacking run works on apart from the
// windows (a private copy of the list in stacking order, the accumulator, a copy of the
// calibration, the loader, the rejection controller, the master's stars for frames still to be
// aligned, the texts); StackProgressDialog adds one frame per timer step and asks the result
// window with message 1239 at the end of every pass whether another pass follows. The
// conversion and total-size jobs use the same object for its cursor and loader.
//
// Windows are reached through their handles only: a result or source window closed during the
// run is never touched again.

#include "align/settings/align_settings.h"
#include "align/stars/star_list.h"
#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "image/calib/corr_iter.h"
#include "image/decode/decode_settings.h"
#include "image/geometry/image_alignment.h"
#include "platform/window.h"
#include "stack/accum/rejection_controller.h"
#include "stack/accum/work_image.h"
#include "stack/imagelist/image_list.h"
#include "stack/job/frame_read_ahead.h"
#include "stack/job/stack_outcome.h"
#include "ui/progress/progress_dialog.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ImageFileIter;

// Message of the job to the result window.
inline constexpr uint32_t kMsgStackJob = platform::WM_USER + 215; // 1239
// wParam of 1239 while the dialog runs (sent); posted afterwards with the dialog's end code.
enum : int {
  StackMsgPassEnd = -5,
  StackMsgSkipRest = -6,
  StackEndFinished = 1,
  StackEndCancelled = 2,
};
// Answers to 1239 (-5, -6); anything else finishes.
enum : int {
  StackAnswerAbort = 16,
  StackAnswerNextPass = 17,
};

// The option word of an addition: the list's 16 bits and the program-wide bits 16 to 19.
enum : uint32_t {
  StackOptSubField = 1u << 0,
  StackOptSelect = 1u << 1,
  StackOptUnmarked = 1u << 2,
  StackOptTotalSize = 1u << 3,
  StackOptMasterTemplate = 1u << 4,
  StackOptCombineMaster = 1u << 5,
  StackOptSigned = 1u << 6,
  StackOptLimitInterpolation = 1u << 7,
  StackOptBayerDrizzle = 1u << 8,
  StackOptExportHiRes = 1u << 9,
  StackOptAlpha = 1u << 10,
  StackOptBlock = 1u << 11,
  StackOptUnaligned = 1u << 12,
  StackOptSigma = 1u << 13,
  StackOptDeviation = 1u << 14,
  StackOptNoInterpolation = 1u << 15,
  StackOptAutoAlign = 1u << 16,
  StackOptShowFirst = 1u << 17,
  StackOptStartMean = 1u << 18,
  StackOptRejectionMap = 1u << 19,
};

// Scale index of the list -> factor (1, 2, 4, 8, 1/2, 1/3, 1/4, 3); other indices 1.
double StackScaleFactor(int index);
// The accumulator's sampling option for an option word: -1 nearest, 1 limited, 0 interpolate.
int32_t StackSamplingOption(uint32_t options);

class StackJob {
public:
  // Bits of `flags`.
  enum : int32_t {
    FlagIterate = 0x1,          // one more deviation-limit pass requested
    FlagShowIntermediate = 0x2, // intermediate results of deviation-limit passes are shown
    FlagShowFirst = 0x4,        // also the first (unclipped) result
    FlagStartMean = 0x8,        // an image window is chosen as the start mean
    FlagRejectionMap = 0x10,
    FlagBayerSource = 0x20, // the source window carries Bayer data (its effective mode)
  };

  // settings: the source image's decoding settings (copied); list: the source window's list,
  // used until BuildList switches to the private copy (it must live until then).
  StackJob(const DecodeSettings *settings, ImageList *list);
  ~StackJob();
  StackJob(const StackJob &) = delete;
  StackJob &operator=(const StackJob &) = delete;

  // The list's option word (its default while unset).
  uint32_t Options() const;
  // The master entry's alignment is copied; noMaster: no master index.
  void SetMaster(const ImageListEntry *masterEntry, bool noMaster);
  // The entries to add become the private list in stacking order; the job uses it from now on.
  int BuildList();
  int CountImages() const;
  int CountUnaligned() const;
  const char *FirstImageName() const;
  // Cursor before the block's first position.
  void Rewind();
  // The next entry to add (skipMaster: the master is passed over); identifyMode < 0 unaligned
  // entries are always taken for identification, > 0 only with a reference star list, 0 never.
  bool Advance(bool skipMaster, int identifyMode);
  ImageListEntry *CurrentEntry() { return list->Entry(current); }

  // The first pass: the master (masterImage, may be empty) goes in first where it can.
  bool Start(const Arry &masterImage, bool externalMean);
  bool AddArray(WorkImage &w, const Arry &array);
  bool AddMasterTo(WorkImage &w, const Arry &masterImage);
  // Adds the loaded frame through the calibration; false when it had to be deferred (a raw
  // frame without pattern in drizzle mode).
  bool AddCalibrated(WorkImage &w, ImageListEntry &e, uint16_t limit);
  // Loads and adds the current entry; false when loading failed (ErrorText) or a question was
  // refused (no error text). parent owns the questions.
  bool AddCurrent(platform::Window *parent);
  bool AddPendingMaster(uint8_t flag);
  // Whether the master is kept for later adds (keptMaster, or its grey plane).
  bool HasKeptMaster() const;
  void NextPass();
  std::string PassCaption() const;
  // Whether drizzle needs per-colour weights (every frame through the clipping accumulator):
  // 1 for a scaled sum or when interpolated frames j are not outweighed by pure shifts i
  // (j > 0 and (i < 16 or 8 i < j)); 2 when a frame must be shrunk; else 0.
  int DrizzleNeedsChannelWeights(uint32_t options);
  // Bayer drizzle: the accumulator's decoder takes mosaic input without interpolation.
  bool DrizzleMode() const;
  // Loads the current entry's frame alone (nothing is added); false with ErrorText set.
  bool LoadCurrent() { return CurrentEntry() && LoadEntry(*CurrentEntry()); }
  // The loader's error text of the last load, or null.
  const char *ErrorText() const;
  // What the run tells of its frames at its end: how many of those to add went in, which could
  // not be read or had no stars identified, whose float values were clipped at white.
  StackOutcome Outcome() const;
  // The loaded frame of the last AddCurrent, or null.
  ImageFileIter *Loader() { return loader_.get(); }
  // The frame last loaded for entry e holds grey data: the samples of a one-channel file taken
  // as they are, no mosaic decoded from them by the reader or by the accumulator's decoder.
  bool LoadedFrameIsGrey(const ImageListEntry &e) const;
  // Frames beyond the current one that worker threads read while a frame is added (0, the
  // default: none); frames that are sampled get their gain and calibration there too, and Bayer
  // input its decoding. A budget of bytes bounds the frames held at once. Frames whose
  // reader would subtract a raw dark (adapting it while it reads) are read in the step.
  void SetReadAhead(int frames, size_t budget);
  // The most bytes the frames read ahead may take: what the memory the stack was sized in leaves
  // (StackReadAheadBytes).
  uint64_t readAheadRoom = UINT64_MAX;
  // Drops what was read ahead and reads ahead from the cursor's entry on (a walk starts anew).
  void ReadAheadFromCursor();
  // Drops what was read ahead (the run has ended).
  void DropReadAhead();
  // Frames added that were read ahead (of them, calibrated ahead).
  int32_t FramesReadAhead() const { return takenAhead_; }
  int32_t FramesCalibratedAhead() const { return calibratedAhead_; }
  // Whether the master goes into w as a grey plane: the road samples and the master was not
  // found in colour by an earlier try.
  bool MasterAddsAsPlane(const WorkImage &w) const;

  // ---- cursor ----
  int32_t current = -1; // entry index, -1 = none left in this pass
  int32_t position = 0;
  int32_t end = 0;
  ImageList *list;

  int16_t backgroundLimit = 0;
  int32_t rawPhase = 0; // 1 raw frames deferred, 2 the walk that adds them
  int32_t alphaMode = -1;
  int32_t masterIndex = -1;
  int32_t backgroundOnly = 0;
  int32_t flags = FlagShowIntermediate;
  uint8_t masterPending = 0;
  uint8_t identify = 0;
  // Every frame of the sum is grey: the master's as the set-up found it, the others as added.
  bool greyFrames = false;

  ImageList privateList;
  WorkImage accumulator;
  CorrIterCopy corr;
  Arry keptMaster;
  // A grey master that later passes add as a grey plane is kept as that plane instead, a
  // quarter of the four-word copy (keptMaster stays empty then).
  std::unique_ptr<ImageFileIter> keptPlane;
  ImageAlignment masterAlignment;
  DecodeSettings decode;
  NewStr description;
  platform::Handle sourceWindow = 0;
  RejectionController rejection;
  // The master's stars; empty: no identification.
  StarList reference;
  AlignSettings matchSettings = AlignSettings::Defaults();
  NewStr identificationLog;
  int32_t decodeMode = 0;

  // Known before the run for what its end tells (Outcome): the lights' median word (-1
  // unknown) and the darks and biases subtracted from them.
  double lightsMedian = -1;
  std::vector<SubtractedMaster> subtracted;

  // The weight every pixel of a frame without weights gets (asked once per frame).
  static int32_t &FixedWeight();

private:
  struct Ahead;
  // Loads entry e's frame into a fresh loader; false with the error text set. forAdding: a frame
  // the adding loop gets, which may have been calibrated ahead. An entry without a format word
  // takes the frame's.
  bool LoadEntry(ImageListEntry &e, bool forAdding = false);
  // Takes the current entry's frame when it was read ahead for it.
  std::optional<bool> TakeReadAhead(const ImageListEntry &e, bool forAdding);
  // Schedules the entries the next steps take, up to the read-ahead.
  void TopUp();
  // Whether a worker may give the entry's frame its gain and calibration (identifying: the
  // frame's stars are searched before it is added).
  bool CalibratesAhead(const ImageListEntry &e, bool identifying) const;
  // Aligns e by its stars against the reference, with the log line; true when identified.
  bool Identify(ImageListEntry &e);
  // The weight question for a frame without weights; false when not confirmed.
  static bool AskFixedWeight(platform::Window *parent, const char *fileName);
  bool FastMasterPath() const;
  // The master image's alignment as the adds use it.
  ImageAlignment MasterAddAlignment() const;
  // keptMaster := the master, or keptPlane := its grey plane where later adds take that.
  void KeepMaster(const Arry &masterImage);
  // Adds the master that loader_ holds (prepared by AddArray or from keptPlane).
  bool AddLoadedMaster(WorkImage &w);
  bool AddKeptMaster();
  std::shared_ptr<CorrIterCopy> loaderBadPixels_; // of a loader read ahead; outlives it
  std::unique_ptr<ImageFileIter> loader_;
  bool loaderCalibrated_ = false;
  std::unique_ptr<FrameReadAhead<Ahead>> ahead_;
  int32_t aheadPosition_ = -1; // the last position scheduled in this walk
  bool walkStarts_ = false;    // no frame is scheduled in this walk yet
  int readAhead_ = 0;
  size_t budget_ = 0;
  int32_t takenAhead_ = 0;
  int32_t calibratedAhead_ = 0;
  // A try to take the master as a grey plane failed (in colour, or no room): no add tries again.
  bool masterInColour_ = false;
  // Entries by index, each counted once however many passes read it.
  std::set<int32_t> unreadable_, unidentified_, clipped_;
  std::string clippedFile_, clippedText_;
};

// Runs a StackJob (not owned) one frame per step in the result window (the dialog's parent).
class StackProgressDialog : public ProgressDialog {
public:
  StackProgressDialog(platform::Window *parent, StackJob *job);
  ~StackProgressDialog() override;

  StackJob *Job() const { return job_; }
  platform::Handle ResultWindow() const { return result_; }
  int32_t RejectedCount() const { return rejected_; }
  int32_t TotalCount() const { return total_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  void Destroy(int code = 0) override;

protected:
  int32_t Step() override;

private:
  // Sends 1239 (wParam) to the result window; 0 when it is gone.
  platform::LResult AskResultWindow(int wParam);
  void OnSkip();
  void Renew();
  // The status template once frames were rejected.
  std::string FormatRejected() const;
  StackJob *job_;
  platform::Handle result_ = 0;
  int32_t rejected_ = 0;
  int32_t total_ = 0;
  bool destroyed_ = false;
  bool finishing_ = false; // the step answered "finished"; the base closes with button 1397
};

// Ends, as cancelled, every running job dialog whose result or source window this is.
void EndStackJobsOf(platform::Handle window);
