/*
 * Feeds the frames of a master to its accumulation step by step. Step chooses the walk over the
 * source: an image list goes by its entries and selection, while a plain file list may spend many
 * steps on the frames of one file. Both walks load and add through AddLoaded, whose one loader
 * lives for the whole run and carries the decoding options and the float scale from frame to
 * frame. A step returns the count added so far, or a negative number when it is finished,
 * abandoned or failed.
 */
#include "imagewin/mastercalc/corr_progress_dialog.h"

#include "image/calib/temperature_scaling.h"
#include "image/files/image_file_read.h"
#include "imagewin/mastercalc/video_frames.h"
#include "stack/accum/work_image.h"
#include "stack/imagelist/image_list.h"
#include "ui/progress/msg_box.h"

namespace {

constexpr const char *kCaption = "Korrekturbild wird berechnet:";
// The doubled percent sign outlives the formatting with the total: for 20 frames it leaves "%d von
// 20 Bildern addiert", ready for the running count.
constexpr const char *kStatus = "%%d von %d Bildern addiert";

// Lays the dialog's RAW values over a copy of the settings' block, so they hold for this job and
// the settings stay as they are.
DecodingBlock BlockOf(const MasterRawOptions &raw, const DecodeSettings *settings) {
  DecodingBlock b;
  CopyDecodingBlock(b, settings);
  b.levelGain = raw.gain;
  b.zeroOffset = raw.offset;
  b.rawBlack = raw.bias;
  b.rawOptions = raw.flags;
  b.decodingChoice = static_cast<uint16_t>(raw.choice);
  return b;
}

} // namespace

CorrProgressDialog::CorrProgressDialog(platform::Window *parent, const MasterAccumulation &request)
    : ProgressDialog(parent, 0, kCaption), request_(request), loader_(request.settings, nullptr) {
  loader_.decoding = BlockOf(request_.raw, request_.settings);
  loader_.fitsFlip = request_.fitsFlip;
  loader_.rawDarks = request_.rawDark;
  loader_.flatFrame = request_.flatFrames;
  temperatures_.k = request_.coefficient;
  const int32_t total =
      request_.selection >= 0 ? request_.selection : static_cast<int32_t>(Entries());
  SetFormat(kStatus, total);
  SetRange(0, total);
}

uint32_t CorrProgressDialog::Entries() const { return request_.list ? request_.list->Count() : 0; }

void CorrProgressDialog::AddTemperature() { temperatures_.Add(loader_.temperature); }

bool CorrProgressDialog::AddLoaded(const char *name, int32_t frame) {
  bool loaded;
  if (request_.underLights) {
    UnderLights how = UnderLights::NotFloat;
    loaded = LoadUnderLights(loader_, name, frame, request_.lightLevel, how);
    // The frames of one master share one scale: the first float frame's.
    if (loaded && !loader_.floatFactor && loader_.floatFactorTaken != 0) {
      // Setting the factor also closes this branch, so floatReading_ keeps the reading of the
      // first float frame.
      loader_.floatFactor = loader_.floatFactorTaken;
      floatReading_ = how;
    }
  } else {
    loaded = LoadImageFile(loader_, name, frame, true, 1);
  }
  if (!loaded) {
    if (!loader_.HasMessage())
      loader_.SetError("Die Bilddatei konnte nicht geöffnet werden!");
    return false;
  }
  if (loader_.severity < 0 && loader_.HasMessage())
    return false;
  // A message that did not stop the frame is dropped here, so that it cannot be taken for an error
  // of the next one.
  loader_.error.Assign("");
  loader_.severity = 0;
  if (const char *error = request_.work->AddForMaster(loader_)) {
    loader_.SetError(error);
    return false;
  }
  rowsTopDown_ = (loader_.format & ImgFmtRowsTopDown) != 0;
  // The flats of a run are summed at one scale: the first float frame's.
  if (request_.flatFrames && !loader_.floatFactor && loader_.floatFactorTaken > 0)
    loader_.floatFactor = loader_.floatFactorTaken;
  return true;
}

// Gives up the rest of the file as well: with pending_ at 0, a further step would open the next
// file.
int32_t CorrProgressDialog::Fail(const char *name) {
  FileErrorBox(this, name, loader_.error.text, nullptr, 0);
  ++index_;
  pending_ = 0;
  return -3;
}

int32_t CorrProgressDialog::Step() {
  if (!request_.list || !request_.work || index_ >= static_cast<int32_t>(Entries()))
    return -1;
  return request_.list->HeaderSize() > 0 ? StepList() : StepFiles();
}

int32_t CorrProgressDialog::StepList() {
  auto *list = static_cast<ImageList *>(request_.list);
  if (request_.selection >= 0) {
    if (!list->IsInRange(index_)) {
      int first = 0, end = list->Size();
      list->Range(first, end);
      if (index_ < first) {
        index_ = first;
      } else {
        index_ = list->Size();
        return -1;
      }
    }
    const ImageListEntry *e = list->Entry(index_);
    // Passing over an unselected entry uses up a step without reading anything, so the returned
    // count can stay the same.
    if (!e->IsMarked() && index_ != list->DecodedMaster()) {
      ++index_;
      return added_;
    }
  }
  const ImageListEntry *e = list->Entry(index_);
  if (!AddLoaded(e->name.c_str(), e->frame))
    return Fail(e->name.c_str());
  ++added_;
  AddTemperature();
  ++index_;
  return added_;
}

int32_t CorrProgressDialog::StepFiles() {
  const char *name = request_.list->Name(static_cast<uint32_t>(index_));
  if (pending_ <= 0) {
    frame_ = 0;
    keyFrames_.clear();
    keyCursor_ = 1;
    useKeys_ = false;
    // 0 is treated as one image and a negative count as that many images. With a positive count,
    // keyFrames_ holds the number of key frames at [0] and their positions from [1] on.
    const int d = CountFileImages(name, 1, &keyFrames_);
    if (d == 0) {
      pending_ = 1;
    } else if (d < 0) {
      pending_ = -d;
    } else {
      const int keys = keyFrames_.empty() ? 0 : keyFrames_[0];
      if (d != keys && frameMode_ < 0) {
        frameMode_ = ChooseVideoFrames(this, -1, keys > 1 ? 1 : 0);
        if (frameMode_ < 0)
          return -2;
      }
      if (frameMode_ == 0 || keys <= 0) {
        pending_ = d;
        frame_ = keys > 0 ? keyFrames_[1] : 0;
      } else {
        useKeys_ = true;
        pending_ = keys;
        if (frameMode_ == 2 && keys > 1) {
          ++keyCursor_;
          --pending_;
        }
      }
      if (pending_ > 1) {
        // Frames added, frames of this file and one for each file after it: with 3 files, the
        // second holding 100 frames and 1 frame added, 3 + 1 + 100 - 1 - 1 = 102.
        const int32_t total = static_cast<int32_t>(Entries()) + added_ + pending_ - index_ - 1;
        SetFormat(kStatus, total);
        SetRange(0, pending_);
      }
    }
  }
  if (useKeys_ && keyCursor_ < keyFrames_.size())
    frame_ = keyFrames_[keyCursor_++];
  const bool ok = AddLoaded(name, frame_);
  ++frame_;
  --pending_;
  if (!ok)
    return Fail(name);
  AddTemperature();
  if (pending_ <= 0)
    ++index_;
  ++added_;
  return added_;
}
