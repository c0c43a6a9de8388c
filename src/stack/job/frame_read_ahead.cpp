/*
 * Reads one frame of an image file for the jobs, in the step itself or on a worker, and tells
 * which frames must wait for the step. A request copies the entry's name, the settings and the bad
 * pixels before the worker starts. ReadFrameRequest sets up a loader from those copies and hands
 * it to LoadFrameFile, which the stacking step also calls with a loader of its own.
 */
#include "stack/job/frame_read_ahead.h"

#include "base/datafile/file_kind.h"
#include "image/files/float_scale.h"
#include "image/files/image_file_read.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/image_list_entry.h"

#include <algorithm>
#include <new>
#include <sched.h>
#include <thread>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

constexpr const char *kNotLoaded = "Das Bild konnte nicht geladen werden!";
constexpr const char *kNoData = "Das Bild enthält keine Daten!";

bool HasPixels(const Arry *a) { return a && a->Rank() >= 2 && a->Data() && a->Count() > 0; }

} // namespace

bool LoadFrameFile(ImageFileIter &it, const char *name, int32_t frame) {
  try {
    LoadImageFile(it, name, frame > 0 ? frame : 0, true, 1);
  } catch (const std::bad_alloc &) {
    // Caught here because on a worker the exception would otherwise be kept in the future and
    // thrown again in the step that takes the result.
    it.SetOutOfMemory();
    return false;
  }
  if (it.severity < 0 || it.source == SrcNone) {
    if (!it.HasMessage())
      it.SetError(kNotLoaded);
    return false;
  }
  // A grey plane has pixels (and stays a plane for the adding).
  int32_t w = 0, h = 0;
  if (!it.GreyPlane(w, h) && !HasPixels(it.GetArray())) {
    if (!it.HasMessage())
      it.SetError(kNoData);
    return false;
  }
  // Clipped float values are told once for the whole stack: kept apart from the error.
  if (it.severity == kFloatClippedSeverity)
    it.keptWarning.Take(it.error);
  // StackJob::ErrorText takes a message still present for an error, so a successful load must
  // leave none.
  it.error.Free();
  return true;
}

FrameReadRequest::FrameReadRequest(const ImageListEntry &entry, const DecodeSettings &settings,
                                   const ImageList &list, const CorrIterCopy &corr)
    : name(entry.name), frame(entry.frame), decode(settings), flip(list.fitsFlip),
      compatibility(list.rawSizeCompat), floatFactor(list.lights.factor) {
  // Without bad pixels the pointer stays null and ReadFrameRequest skips the calibration set-up.
  if (corr.badPixelCopy.Data()) {
    badPixels = std::make_shared<CorrIterCopy>();
    badPixels->badPixelCopy.Assign(corr.badPixelCopy, 0);
    badPixels->bayerCode = corr.bayerCode;
  }
}

FrameReadResult ReadFrameRequest(const FrameReadRequest &r) {
  FrameReadResult out;
  out.badPixels = r.badPixels;
  try {
    out.loader = std::make_unique<ImageFileIter>(&r.decode, nullptr);
  } catch (const std::bad_alloc &) {
    // Loader null and ok false: StackJob::TakeReadAhead then returns nothing and the step reads
    // the frame itself.
    return out;
  }
  ImageFileIter &it = *out.loader;
  it.SetListOptions(r.flip, r.compatibility);
  it.rowMajorPixels = r.rowMajor ? 1 : 0;
  it.floatFactor = r.floatFactor;
  if (out.badPixels)
    out.badPixels->PrepareFileIter(it);
  out.ok = LoadFrameFile(it, r.name.c_str(), r.frame);
  return out;
}

bool ReaderUsesRawDark(const char *name, const DecodeSettings &settings, const CorrIterCopy &corr) {
  if (!(settings.rawOptions & DsRawSubtractDark) || !corr.darkRecord.HasDark())
    return false;
  const DarkScaling &s = corr.darkRecord.scaling;
  const bool rawForms = s.rawDark.Rank() != 0 || s.scaledRawDark.Rank() != 0 ||
                        s.scaledDark.Rank() != 0 || s.prepared;
  // Camera raw files take the developed dark as well; the other formats only a raw form.
  return rawForms || !IsImageFileName(name);
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return CPU_COUNT(&set);
  // hardware_concurrency may return 0 when the number is unknown; the maximum turns that into 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void UseOneThreadForLoops() {
#ifdef _OPENMP
  // The setting holds for the calling thread only, so each worker must call this itself, and the
  // step's loops keep their threads.
  omp_set_num_threads(1);
#endif
}
