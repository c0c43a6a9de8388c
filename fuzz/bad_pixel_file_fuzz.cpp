// The bad-pixel and crop file reader on arbitrary bytes: whatever parses is built into a list,
// looked up and applied to a small image, and the storage array is read back as untrusted data.
#include "base/array/arry.h"
#include "image/calib/bad_pixel_fix.h"
#include "stack/calib/crop_file.h"

#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const BadPixelFileData file =
      ParseBadPixelText(std::string_view(reinterpret_cast<const char *>(data), size));
  std::vector<BadPixelEntry> entries = file.entries;
  Arry list;
  BadPixelList view;
  const CropRecord crop = file.crop.value_or(CropRecord{});
  BadPixelList::Build(view, entries.data(), static_cast<uint32_t>(entries.size()), &crop,
                      file.height, list);
  for (int y = -1; y < 20; ++y)
    for (int x = -1; x < 20; ++x)
      view.ChannelsAt(y, x);
  const uint32_t counts[2] = {17, 13};
  Arry image(ArrDouble, 2, counts);
  std::memset(image.FirstElementPtr(), 0, 17 * 13 * 8);
  view.InterpolateImage(image, -1);
  view.InterpolateImage(image, static_cast<int>(size & 15));
  std::vector<uint16_t> samples(17 * 13, 1);
  RawSampleRows rows{samples.data(), 17, 13, 17, (size & 1) != 0, static_cast<int32_t>(size & 3)};
  view.InterpolateRows(rows, (size & 2) != 0);

  // The same bytes as a stored list array.
  if (size >= 8) {
    Arry raw(ArrDouble, static_cast<uint32_t>(size / 8));
    std::memcpy(raw.FirstElementPtr(), data, size / 8 * 8);
    BadPixelList stored;
    BadPixelList::Parse(stored, &raw);
    for (int y = -1; y < 8; ++y)
      for (int x = -1; x < 8; ++x)
        stored.ChannelsAt(y, x);
    stored.InterpolateImage(image, 2);
    BadPixelCount(&raw);
  }
  return 0;
}
