#include "imagewin/stackresult/noisy_pixels.h"

#include "image/pixels/bad_pixel_interp.h"
#include "stack/accum/hires_channel_sum.h"
#include "stack/mastercalc/master_post.h"

uint64_t InterpolateNoisyPixels(Arry &image, const PixelEntryBuffer &list, int32_t rows,
                                ProgressInfo *progress) {
  // Clusters fill in from their edges, repaired pixels serving as neighbours.
  constexpr uint32_t kMode = InterpDeferred | InterpRepeat;
  BadPixelRowList rowList;
  ToRowList(list, rowList, rows);
  return rowList.InterpolateRGB16(image, kMode, progress);
}
