#pragma once
// The image list (stack/imagelist) lives above the readers. What a reader takes from a list goes
// through these calls, which every list installs when it is made: a reader given a list always
// finds them set.

#include <cstdint>
#include <vector>

class ImageList;

// One entry of an image list as the MLV reader sees it: the file, the frame and the cached
// position (frameWord 0: none cached).
struct MlvListSlot {
  const char *name = nullptr;
  int32_t frame = 0;
  int32_t frameTime = 0;
  int32_t frameWord = 0;
  int64_t framePos = 0;
};

struct ImageListHooks {
  // The list's reading options: FITS flip and raw size compatibility.
  void (*options)(const ImageList &list, uint8_t &fitsFlip, uint8_t &rawSizeCompat) = nullptr;
  // The list's entries in order (a slot without name for an empty entry).
  void (*read)(const ImageList &list, std::vector<MlvListSlot> &slots) = nullptr;
  // Writes frameTime, frameWord and framePos of slot back into entry i.
  void (*write)(ImageList &list, int i, const MlvListSlot &slot) = nullptr;
};
void SetImageListHooks(const ImageListHooks &hooks);
const ImageListHooks &ImageListHooksInUse();
