#pragma once
// The job of a master computation: reads the frames of an image list or of a plain list of
// files (where one file may hold many frames) one per step, adds each to the master
// accumulation of a working image and averages the frames' sensor temperatures.

#include "image/decode/load_context.h"
#include "stack/imagelist/list_float_scale.h"
#include "stack/mastercalc/master_options.h"
#include "ui/progress/progress_dialog.h"

#include <cstdint>
#include <vector>

class DroppedFiles;
class RawDarkSet;
class WorkImage;

struct MasterAccumulation {
  DroppedFiles *list = nullptr; // an ImageList (header size > 0) or a plain file list
  WorkImage *work = nullptr;
  int32_t selection = -1; // -1: all entries
  double coefficient = 0; // degrees per doubling of the dark current
  MasterRawOptions raw;
  RawDarkSet *rawDark = nullptr; // subtracted from every raw frame (a flat over a raw dark)
  const DecodeSettings *settings = nullptr;
  uint8_t fitsFlip = 0;
  uint8_t flatFrames = 0; // the frames are flats (float data read at a flat's scale, one a run)
  // Darks and biases: read at the float reading that lies under lights of this median word
  // (-1: none known), the first frame's reading kept for all (list_float_scale.h).
  bool underLights = false;
  double lightLevel = -1;
};

class CorrProgressDialog : public ProgressDialog {
public:
  CorrProgressDialog(platform::Window *parent, const MasterAccumulation &request);

  // The frame just read counts for the temperature when its temperature is known.
  void AddTemperature();
  double MeanTemperature() const { return temperatures_.Mean(); }
  // What the float frames were read at (the first one's, kept for the rest); 0 for none.
  double FloatFactor() const { return loader_.floatFactor.value_or(0.0); }
  int32_t Added() const { return added_; }
  // The files of the frames added stored the top row first (as the last one read did).
  bool RowsTopDown() const { return rowsTopDown_; }
  // How the first frame's float values were read beside the lights.
  UnderLights FloatReading() const { return floatReading_; }

  // One frame (public for the tests that step it without a window).
  int32_t Step() override;

private:
  int32_t StepList();
  int32_t StepFiles();
  bool AddLoaded(const char *name, int32_t frame);
  int32_t Fail(const char *name);
  uint32_t Entries() const;

  MasterAccumulation request_;
  ImageFileIter loader_;
  int32_t index_ = 0;
  int32_t added_ = 0;
  bool rowsTopDown_ = false;
  UnderLights floatReading_ = UnderLights::NotFloat;
  int32_t pending_ = 0;
  int32_t frame_ = 0;
  int32_t frameMode_ = -1;
  std::vector<int32_t> keyFrames_;
  bool useKeys_ = false;
  size_t keyCursor_ = 0;
  TemperatureAverage temperatures_;
};
