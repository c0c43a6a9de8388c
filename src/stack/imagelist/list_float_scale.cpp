/*
 * Decides by which factor the float pixels of a file are multiplied, once for all lights of a list
 * and separately for a dark or bias. The lights' decision is kept in list.lights under the name
 * and frame of the light judged, so it is made anew when that light changes. Both decisions rest
 * on quantiles or counts of green words, and both read the file a second time when the first scale
 * turns out not to fit.
 */
#include "stack/imagelist/list_float_scale.h"

#include "base/array/arr_iter.h"
#include "base/datafile/file_kind.h"
#include "image/decode/load_context.h"
#include "image/files/float_scale.h"
#include "image/files/image_file_read.h"
#include "stack/imagelist/image_list.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// The green words of an image, every k-th pixel of a large one (a quantile needs no more).
std::vector<uint16_t> GreenWords(const Arry &image) {
  std::vector<uint16_t> v;
  Arr2DIter a;
  if (image.Rank() != 2 || !image.Data() || !a.Init(const_cast<Arry *>(&image)))
    return v;
  const int64_t w = a.cursor[0].count, h = a.cursor[1].count;
  // Keeps the sample below about 8.4 million words: 6000 x 4000 pixels give 24000000 / 4194304 =
  // 5, so 4800000 words are taken. A small image gives 0, raised to 1 so that the loop advances.
  const int64_t k = std::max<int64_t>(1, w * h / (1 << 22));
  v.reserve(static_cast<size_t>(w * h / k + 1));
  for (int64_t i = 0; i < w * h; i += k)
    v.push_back(dRGB16Word(a.Seek(i % w, i / w), 1));
  return v;
}

bool Load(ImageFileIter &it, const char *name, int32_t frame) {
  try {
    // A negative frame is read as frame 0, and a load that ends with a negative severity counts as
    // failed.
    return LoadImageFile(it, name, frame > 0 ? frame : 0, true, 1) && it.severity >= 0;
  } catch (const std::bad_alloc &) {
    // Lack of memory becomes an ordinary failed load with its state in the iterator, so callers
    // need only test the result.
    it.SetOutOfMemory();
    return false;
  }
}

} // namespace

double ImageWordQuantile(const Arry &image, double q) {
  std::vector<uint16_t> v = GreenWords(image);
  if (v.empty())
    return -1;
  // Capped because q = 1 would point one past the end. Four words at q = 0.5 give index 2, the
  // upper of the two middle ones.
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  // Puts only the word at this position where a full sort would, in linear time on average.
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  return v[at];
}

// The reference returned is the list's own record, which a later call may overwrite.
const ListLights &JudgeListLights(ImageList &list, const DecodeSettings *settings, bool withLevel) {
  int i = list.DecodedMaster();
  const ImageListEntry *e = list.Entry(i >= 0 ? i : 0);
  if (!e) {
    list.lights = ListLights();
    return list.lights;
  }
  ListLights &l = list.lights;
  const bool same = l.from == e->name && l.frame == e->frame;
  if (same && (!withLevel || l.levelRead))
    return l;
  ImageFileIter it(settings, &list);
  it.SetListOptions(list.fitsFlip, list.rawSizeCompat);
  if (same) { // the level only, at the list's scale
    it.floatFactor = l.factor;
    if (Load(it, e->name.c_str(), e->frame) && it.GetArray())
      l.level = ImageWordQuantile(*it.GetArray(), 0.5);
    // Set even after a failed load, so that the file is not read again at each call; the level
    // then stays -1.
    l.levelRead = true;
    return l;
  }
  l = ListLights();
  l.from = e->name;
  l.frame = e->frame;
  // Only FITS and TIFF files hold float values; the others are read when their level is asked.
  const int kind = DetectImageFileKind(e->name.c_str(), nullptr);
  // Name and frame are stored by now, so the nested call finds the same light, reads only its
  // level and goes no deeper.
  if (kind != FK_FITS && kind != FK_TIFF && !(kind == FK_BINARY && IsFitsFileName(e->name.c_str())))
    return withLevel ? JudgeListLights(list, settings, true) : l;
  // Read as values first: how far they reach tells lights in ADU from lights of 0..1 data.
  it.floatFactor = 1.0;
  // At factor 1 the words stand for the values themselves. A taken factor of 0 means no float
  // values, and l.factor stays unset.
  if (Load(it, e->name.c_str(), e->frame) && it.floatFactorTaken != 0 && it.GetArray()) {
    std::vector<uint16_t> v = GreenWords(*it.GetArray());
    const auto n = static_cast<int64_t>(v.size());
    const int64_t high =
        std::count_if(v.begin(), v.end(), [](uint16_t w) { return w >= kUnitBelow; });
    const int64_t deep =
        std::count_if(v.begin(), v.end(), [](uint16_t w) { return w >= kLightDeep; });
    const bool values = LightsOfValues(n, high, deep);
    // ManyHigh goes by the share of high words alone; a different outcome here is what
    // ListLightsNote reports.
    l.choseByReach = values != ManyHigh(high, n);
    l.factor = values ? 1.0 : double{kUnitTop};
    if (!values) {
      // The pixels held are at factor 1, so the level must come from a second reading at the
      // list's scale.
      it.floatFactor = l.factor;
      if (!Load(it, e->name.c_str(), e->frame))
        l.factor.reset();
    }
  }
  if (it.GetArray() && it.severity >= 0)
    l.level = ImageWordQuantile(*it.GetArray(), 0.5);
  l.levelRead = true;
  return l;
}

bool LoadUnderLights(ImageFileIter &it, const char *name, int32_t frame, double lightLevel,
                     UnderLights &how) {
  // Noted before loading, as a factor set by the caller rules out any second reading below.
  const bool given = it.floatFactor.has_value();
  if (!Load(it, name, frame)) {
    how = UnderLights::NotFloat;
    return false;
  }
  if (it.floatFactorTaken == 0) {
    how = UnderLights::NotFloat;
    return true;
  }
  if (given) {
    how = UnderLights::Kept;
    return true;
  }
  // The reader settled on factor 1 by itself, so reading again at 1 would change nothing.
  if (it.floatFactorTaken == 1.0) {
    how = UnderLights::Values;
    return true;
  }
  if (lightLevel < 0) {
    how = UnderLights::OwnValues;
    return true;
  }
  // Read as 0..1 data: where most of it would lie above the lights' median it is in ADU. The
  // upper quartile: a dark of noise about 0 (bias-subtracted) has half its values below 0.
  if (!it.GetArray() || ImageWordQuantile(*it.GetArray(), 0.75) <= lightLevel) {
    // Equality counts as lying under: with a light median of 900, an upper quartile of 900 stays
    // and 901 is read again.
    how = UnderLights::Unit;
    return true;
  }
  how = UnderLights::ValuesToFit;
  it.floatFactor = 1.0;
  const bool ok = Load(it, name, frame);
  // Unset again as it was on entry; otherwise the next frame read with this iterator would be
  // taken as Kept.
  it.floatFactor.reset();
  return ok;
}

const char *ListLightsNote(const ListLights &lights) {
  if (!lights.choseByReach || !lights.factor)
    return nullptr;
  return *lights.factor == 1.0
             ? "Die Gleitkommawerte der Lichtbilder werden für die ganze Liste als Werte (ADU) "
               "gelesen: sie reichen weit über 1 (Sternkerne), auch wenn weniger als 1 % von "
               "ihnen 2 oder mehr sind."
             : "Die Gleitkommawerte der Lichtbilder werden für die ganze Liste als Daten von 0..1 "
               "gelesen: keine reichen weit über 1, auch wenn 1 % oder mehr von ihnen 2 oder "
               "mehr sind.";
}

const char *UnderLightsNote(UnderLights how) {
  switch (how) {
  case UnderLights::ValuesToFit:
    return "Die Gleitkommawerte wurden als Werte (ADU) gelesen: als Daten von 0..1 gelesen "
           "läge es über den Lichtbildern.";
  case UnderLights::OwnValues:
    return "Die Gleitkommawerte wurden als Daten von 0..1 gelesen (noch kein Lichtbild, an dem "
           "sich die Skalierung ablesen lässt); es wird mit den Lichtbildern neu gelesen.";
  default:
    return nullptr;
  }
}
