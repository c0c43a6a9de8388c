#pragma once
// Reading frames ahead of a job's steps, shared by the alignment and the stacking jobs: worker
// threads read (and may prepare) the frames the next steps will take, in their order, while the
// step in hand works. A step takes a result only when it is the one next in line for its entry;
// otherwise the job drops or passes over what was read and the step reads the frame itself, so
// results never depend on whether a frame was read ahead.

#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/calib/corr_iter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class ImageList;
class ImageListEntry;

// Loads a frame of the named file into it (list options and calibration prepared by the caller);
// false with the loader's error text set. A reader's warning is no failure and is dropped.
bool LoadFrameFile(ImageFileIter &it, const char *name, int32_t frame);

// What reading one frame on a worker needs, copied so that the worker touches no job.
struct FrameReadRequest {
  std::string name;
  int32_t frame = 0;
  DecodeSettings decode;
  uint8_t flip = 0;
  uint8_t compatibility = 1;
  // The frame goes to the sampled adding: decoded with its rows contiguous where the reader can.
  bool rowMajor = false;
  // The list's scale for float lights (list_float_scale.h).
  std::optional<double> floatFactor;
  // A worker's own copy of the bad pixels: arrays count their views without locks.
  std::shared_ptr<CorrIterCopy> badPixels;

  // The entry's frame as the list reads it, with the bad pixels of corr.
  FrameReadRequest(const ImageListEntry &entry, const DecodeSettings &settings,
                   const ImageList &list, const CorrIterCopy &corr);
};

// A frame read on a worker: the loader (without a list: the readers note frame positions in
// the list on the main thread only) and the bad-pixel copy it refers to.
struct FrameReadResult {
  std::unique_ptr<ImageFileIter> loader;
  std::shared_ptr<CorrIterCopy> badPixels;
  bool ok = false;
};
FrameReadResult ReadFrameRequest(const FrameReadRequest &request);

// Whether the reader of the named file may subtract the raw dark of corr (and adapt its scaled
// forms) while it reads: such a frame is read in the step, never ahead.
bool ReaderUsesRawDark(const char *name, const DecodeSettings &settings, const CorrIterCopy &corr);

// Pixel loops of a worker run on its thread alone: the step in hand has the cores.
void UseOneThreadForLoops();

// The cores this process may run on (a process bound to a few of the machine's cores sees only
// those), at least one: more workers than that only wait for the cores, each holding a frame.
int UsableCores();

// The frames read ahead, each with a key (the job's entry) and a result of the worker.
template <class Result> class FrameReadAhead {
public:
  FrameReadAhead() = default;
  ~FrameReadAhead() { Clear(); }
  FrameReadAhead(const FrameReadAhead &) = delete;
  FrameReadAhead &operator=(const FrameReadAhead &) = delete;

  // Frames that may wait beside the one in hand: at most `frames`, and all of them with the one
  // in hand within `budget` bytes when a frame takes frameBytes (0: not known yet, one).
  static size_t Slots(int frames, size_t budget, size_t frameBytes) {
    if (frames <= 0)
      return 0;
    const size_t fit = frameBytes ? std::max<size_t>(budget / frameBytes, 2) - 1 : 1;
    return std::min<size_t>(static_cast<size_t>(frames), fit);
  }
  size_t Count() const { return pending_.size(); }
  bool Empty() const { return pending_.empty(); }

  // Runs work() -> Result on a worker thread for key.
  template <class Work> void Start(int64_t key, Work &&work) {
    pending_.push_back({key, std::async(std::launch::async, std::forward<Work>(work))});
  }
  // The result for key when it is next in line (waited for); else nothing, and nothing dropped.
  std::optional<Result> Take(int64_t key) {
    if (pending_.empty() || pending_.front().key != key)
      return std::nullopt;
    std::future<Result> done = std::move(pending_.front().done);
    pending_.pop_front();
    return done.get();
  }
  // Waits for the workers and drops their results.
  void Clear() {
    for (Item &p : pending_)
      if (p.done.valid())
        p.done.wait();
    pending_.clear();
  }

private:
  struct Item {
    int64_t key;
    std::future<Result> done;
  };
  std::deque<Item> pending_;
};
