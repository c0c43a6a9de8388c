/*
 * Moves an entry between memory and its 280-byte stored header, resets it to defaults and scores
 * its match. StoreHeader and LoadHeader must use identical offsets, because the bytes are a file
 * layout. The score ends up in mismatch, which is part of that header and so is saved with the
 * entry.
 */
#include "stack/imagelist/image_list_entry.h"

#include "stack/imagelist/image_list_bytes.h"

#include <cmath>

using namespace image_list_bytes;

void ImageListEntry::StoreHeader(unsigned char *p) const {
  alignment.Store(p);
  PutU16(p + 200, flags);
  PutU16(p + 202, mismatch);
  PutI32(p + 204, origin);
  PutI32(p + 208, frame);
  PutU16(p + 212, width);
  PutU16(p + 214, height);
  PutI32(p + 216, subCount);
  PutI32(p + 220, starCount);
  PutF64(p + 224, meanFwhm);
  PutF64(p + 232, meanEccentricity);
  PutF64(p + 240, meanAngle);
  PutF64(p + 248, deformation);
  PutF64(p + 256, drift);
  PutI32(p + 264, frameTime);
  PutI32(p + 268, frameWord);
  PutI64(p + 272, framePos);
}

void ImageListEntry::LoadHeader(const unsigned char *p) {
  alignment.Load(p);
  flags = GetU16(p + 200);
  mismatch = GetU16(p + 202);
  origin = GetI32(p + 204);
  frame = GetI32(p + 208);
  width = GetU16(p + 212);
  height = GetU16(p + 214);
  subCount = GetI32(p + 216);
  starCount = GetI32(p + 220);
  meanFwhm = GetF64(p + 224);
  meanEccentricity = GetF64(p + 232);
  meanAngle = GetF64(p + 240);
  deformation = GetF64(p + 248);
  drift = GetF64(p + 256);
  frameTime = GetI32(p + 264);
  frameWord = GetI32(p + 268);
  framePos = GetI64(p + 272);
}

const ImageListEntry &ImageListEntry::Defaults() {
  static const ImageListEntry defaults;
  return defaults;
}

void ImageListEntry::Reset(ImageListEntry &entry) { entry.CopyHeader(Defaults()); }

void ImageListEntry::CopyHeader(const ImageListEntry &other) {
  // The assignment below copies the whole object, name included, so the entry's own name is set
  // aside first.
  std::string keep = std::move(name);
  *this = other;
  name = std::move(keep);
}

// Returns 0 and changes nothing without a usable transform. Otherwise mismatch is updated, and the
// code tells what happened to the mark: 1 set, 2 already set, 3 cleared, 4 already clear, 5 left
// alone because mode lacks the bit for that outcome.
int ImageListEntry::EvaluateQuality(const QualityWeights &w, int mode) {
  const PolyTransform &t = alignment.transform;
  if (t.order < 1 || t.N_match <= 2)
    return 0;
  const double score =
      std::fabs(1.0 - alignment.scale) * w.scaleWeight +
      (drift * w.driftWeight + t.sig * w.sigWeight + (meanFwhm - 1.0) * w.fwhmWeight) +
      (t.N_Master - t.N_ok) * w.unidentifiedWeight / t.N_Master;
  // Converts to 8.8 fixed point: a score of 1.5 becomes 384. fmin ignores a NaN operand, so NaN
  // gives 65535, and it also fails the limit test below.
  const double scaled = score * 256.0;
  // A score that is not a number (no master stars) counts as the worst.
  if (scaled < 0)
    mismatch = 0;
  else
    mismatch = static_cast<uint16_t>(std::trunc(std::fmin(65535.0, scaled)));
  if (score < w.limit) {
    if (mode & 1) {
      if (IsMarked())
        return 2;
      SetMarked(true);
      return 1;
    }
  } else if (mode & 2) {
    if (!IsMarked())
      return 4;
    SetMarked(false);
    return 3;
  }
  return 5;
}
