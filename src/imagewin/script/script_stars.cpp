// The image window's star requests: stars found in its image, stars painted into it, a star
// table matched against its master stars, and its image resampled through a transform. The
// work is done by the windowless functions of the star road.

#include "imagewin/view/bitmap_view.h"

#include "align/settings/align_settings.h"
#include "image/decode/decode_settings.h"
#include "imagewin/align/auto_match_dialog.h"
#include "stack/accum/work_image.h"

namespace {

// Bits of the second star-search number.
enum : int32_t { kStoredImage = 0x08, kAskSettings = 0x20, kWindowSettings = 0x40 };

} // namespace

int BitmapView::FindStars(Arry &table, const FindStarsParams &params) {
  const int32_t p1 = params.Bits(1);
  Arry image;
  int32_t format = 0;
  if (p1 & kStoredImage) {
    if (!CopyImage(image, true))
      return -1;
    format = ImageFormat();
  } else if (!RenderImage(&image, 0)) {
    return -1;
  }
  StarDetectSettings settings = alignSettings_.detect;
  if (!(p1 & kWindowSettings)) {
    const int32_t planes = params.Bits(0) & 7;
    settings.planes = planes ? planes : 7;
    if (params.p[2] >= 1)
      settings.maxStars = params.Bits(2);
    if (params.p[3] >= 1)
      settings.medianRadius = params.Bits(3);
    if (params.p[4] != 0)
      settings.fitRadius = params.Bits(4);
    if (params.p[5] > 0)
      settings.threshold = params.p[5];
    if (params.p[9] != -1)
      settings.minDistance = params.p[9];
    if (params.p[10] != -1)
      settings.edge = params.Bits(10);
  }
  if (p1 & kAskSettings) {
    // The user sees the search settings in the alignment dialog; the window keeps what was
    // confirmed there.
    AlignSettings &window = alignSettings_;
    window.detect = settings;
    const uint32_t planeBits = 7u << AlignSettings::OptPlaneShift;
    window.options = (window.options & ~planeBits) | ((static_cast<uint32_t>(settings.planes) & 7u)
                                                      << AlignSettings::OptPlaneShift);
    if (!(AutoMatch(true, AutoMatchFindStars, &image) & 0xFF))
      return -2;
    settings = window.detect;
  }
  return FindStarsInImage(table, image, params, &settings, format);
}

bool BitmapView::PaintStars(const Arry &table, PaintStarsParams &params) {
  params.q[0] = 0;
  if (!EnsureOwnImage())
    return false;
  Arry area;
  area.Assign(image_, Arry::CopyShare);
  if (const ArryRange *r = SubFieldRange()) {
    area.SetRange(r[0], 0);
    area.SetRange(r[1], 1);
  }
  const bool painted = PaintStarsInto(area, table, params);
  RequestRedraw(true);
  MarkModified();
  return painted;
}

int BitmapView::MatchTableToMaster(Arry &result, StarList &list, int32_t flags, int32_t deviation) {
  if (stars_.Count() <= 0)
    return -1;
  // The match may narrow the reference's sub-field; the window keeps its own list.
  StarList reference = stars_;
  return MatchStarLists(result, reference, list, flags, deviation);
}

int BitmapView::TransformByArray(Arry &result, const Arry &transform, int32_t mode, int32_t flags) {
  Arry image;
  const bool ok = mode >= 0 ? RenderImage(&image, 0) : CopyImage(image, true);
  if (!ok)
    return 255;
  return TransformImageByArray(result, &image, transform, flags);
}
