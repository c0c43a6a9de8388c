// The image list's frame counting through the file readers, installed at start-up.

#include "imagewin/files/frame_counter.h"

#include "image/files/image_file_read.h"
#include "stack/imagelist/image_list.h"

namespace {

class ReaderFrameCounter : public ImageFrameCounter {
public:
  int CountFileImages(const char *path, std::vector<int32_t> &frames) override {
    frames.clear();
    return ::CountFileImages(path, 1, &frames);
  }
};

} // namespace

void InstallImageFrameCounter() {
  static ReaderFrameCounter counter;
  ImageList::SetDefaultFrameCounter(&counter);
}
