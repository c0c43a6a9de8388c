#pragma once
// The ordered set of images an image window works on: entries with their alignment, mark,
// match quality and star statistics, the master index, the list-wide option words of stacking
// and master computation, the window's first two sub-fields and two loading switches.

#include "image/geometry/sub_field.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/imagelist/list_float_scale.h"
#include "ui/files/dropped_files.h"

#include <cstdint>
#include <string>
#include <vector>

class NewStr;
class d3DSet;
class xdfile;

// What the list needs of its image window: the video frame-mode question.
class ImageListView {
public:
  virtual ~ImageListView() = default;
  // 0 all frames, 1 the listed (key) frames, 2 the listed frames without the first, -1 not
  // confirmed. offerSkipFirst: more than one frame is listed.
  virtual int AskVideoFrameMode(int preset, bool offerSkipFirst) = 0;
};

// Counts the frames of a multi-frame file (the file reader's frame counting). > 0: frames has
// {m, m frame indices}; < 0: -n frames without an index list, frames may hold {1 + 3n, then per
// frame time (ms), a second word, position}; 0: no multi-frame file or not readable.
class ImageFrameCounter {
public:
  virtual ~ImageFrameCounter() = default;
  virtual int CountFileImages(const char *path, std::vector<int32_t> &frames) = 0;
};

// A check-box list control that takes one line per entry.
class ImageListLines {
public:
  virtual ~ImageListLines() = default;
  // State bits: 1 marked, 2 master. Returns the line index.
  virtual int AddLine(const char *text, int state) = 0;
  // The option word of the control's data record, or -1 when it has none.
  virtual int DataOptions() const = 0;
};

class ImageList : public DroppedFiles {
public:
  // Bits of StackOptions used here.
  enum : uint32_t {
    OptionUnset = 0xFFFF,
    OptionBlock = 0x800,
  };

  explicit ImageList(ImageListView *view = nullptr);
  ImageList(const ImageList &other);
  ImageList &operator=(const ImageList &other);
  void CopySettings(const ImageList &other);

  // The frame counter used by ExpandEntry; the program installs the file reader's, tests their
  // own. Without one no file is expanded.
  static void SetDefaultFrameCounter(ImageFrameCounter *counter);
  void SetFrameCounter(ImageFrameCounter *counter) { frameCounter = counter; }

  int EntryAdded(uint32_t index) override { return ExpandEntry(index); }
  bool UpgradeHeader(unsigned char *bytes, uint32_t added) override {
    return ConvertOldHeader(bytes, added);
  }
  // Turns an entry naming a multi-frame file into one entry per frame; returns the number of
  // entries inserted behind index.
  int ExpandEntry(uint32_t index);
  // Converts a header stored with an older, shorter layout in place (280 bytes).
  bool ConvertOldHeader(unsigned char *bytes, uint32_t difference);

  int Size() const { return static_cast<int>(Count()); }
  bool IsValidIndex(int i) const { return i >= 0 && i < Size(); }
  ImageListEntry *Entry(int i) {
    return IsValidIndex(i) ? static_cast<ImageListEntry *>(Item(uint32_t(i))) : nullptr;
  }
  const ImageListEntry *Entry(int i) const {
    return IsValidIndex(i) ? static_cast<const ImageListEntry *>(Item(uint32_t(i))) : nullptr;
  }
  // Appends an entry with the name at the default header, origin = its index (no expansion).
  ImageListEntry &AppendEntry(const char *name);

  // ---- counting ----
  int CountAligned() const;
  int CountUnaligned() const;
  int CountWithoutMaster() const;
  int CountSelected(bool useBlock) const;

  // ---- master ----
  bool HasMaster() const { return IsValidIndex(master); }
  // The master index, decoded when the master is switched off; -1 when there is none.
  int DecodedMaster() const;
  ImageListEntry *MasterEntry();
  const ImageListEntry *MasterEntry() const;
  const char *MasterFileName() const;
  int MasterOrigin() const;
  bool SetMasterIndex(int i);
  void SetMasterEnabled(bool on);
  int CheckNewMaster(int i) const;
  bool SetMaster(int i, ImageAlignment *out);
  bool RebaseToMaster(int i);

  // ---- order and finding ----
  int FindByOrigin(int p) const;
  void MoveInOrder(int a, int b);
  void ApplyOrder();
  int FindEntry(const ImageListEntry &reference, int start, int flags) const;
  int FindByName(const char *name, int frame, int start) const;

  // ---- removing ----
  int RemoveAt(int i);
  int RemoveRange(int a, int b);

  // ---- block ----
  bool Range(int &first, int &end) const;
  bool IsRangeActive() const;
  bool IsInRange(int i) const;
  void SetRange(uint32_t first, uint32_t last);

  // ---- selection for the jobs ----
  int NextStackEntry(int p, int &limit, bool skipMaster) const;
  uint32_t DefaultStackOptions(bool forConversion) const;
  int AlignCandidate(int p, int flags) const;

  // ---- changing all entries ----
  void ScaleShifts(double f);
  void EvaluateQuality(const QualityWeights &w, int mode, int *counters);

  // ---- marking and removal by criteria ----
  void MarkByCriteria(int kind, double x, bool useBlock);
  int RemoveEntries(uint32_t flags, double limit);

  // ---- storage record ----
  const char *Save(xdfile &file, uint16_t aux = 0) const;
  const char *Load(xdfile &file, int32_t n, uint16_t *version);
  const char *Replace(xdfile &file, int32_t n, uint16_t *version);

  // ---- reports ----
  int ResultDataSet(int kind, d3DSet &set, NewStr &title) const;
  void FillListBox(ImageListLines &control, uint32_t options) const;

  // ---- fields ----
  uint16_t Dark_Intensity_Limit = 512;
  uint16_t Dark_Difference_Limit = 0;
  uint16_t StackOptions = OptionUnset;
  int16_t StackScaling = 0;
  uint16_t MixLimitLow = 0x2800;
  uint16_t MixLimitHigh = 0xA000;
  double MixWeight = 5.0;
  float SelectLimit = 1.0f;
  uint16_t ZeroOffset = 512;
  float NormalGain = 1.0f;
  int32_t spareIndex = -1;
  uint32_t RangeFirst = 1;
  uint32_t RangeLast = 0;
  int16_t clipUpper = 1000;
  uint16_t VarianceClipLow = 10000;
  uint16_t clipKappa = 300;
  uint8_t fitsFlip = 0;
  uint8_t rawSizeCompat = 0;
  // The float reading of the lights, judged from the first of them (list_float_scale.h).
  ListLights lights;
  SubField subFields[2];
  int32_t master = -1;
  uint8_t active = 0;
  int32_t plainRun = 0;
  ImageListView *view = nullptr;
  ImageFrameCounter *frameCounter = nullptr;

protected:
  std::unique_ptr<FileListItem> NewItem() const override;

private:
  // The block as array indices [first, end); the whole list when it is not in force.
  void WalkRange(bool useBlock, int &first, int &end) const;
  // The removal walk of RemoveEntries. Files whose names are in trash (lower case) go to the
  // trash before their entries are removed; removed collects the names of removed entries.
  int RemoveWalk(uint32_t flags, double limit, const std::vector<std::string> *trash,
                 std::vector<std::string> *removed);
  // Removes entry j, the master included (the following entry becomes the master).
  void RemoveWithMaster(int j);
};
