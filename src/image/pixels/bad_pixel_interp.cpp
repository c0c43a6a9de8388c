/*
 * Replaces listed bad pixels in place by a mean of their good neighbours, channel by channel.
 * RunPasses walks the list and, for each entry, calls Clear, then Gather and Apply per flagged
 * channel, and Finish if no channel failed. The list is rewritten at its front while it is read,
 * so IsListed depends on the cursor, outputCount and window that the running pass maintains.
 * Entries must be ordered by rising y, because IsListed stops searching by row. The mode bits
 * decide when repaired pixels count as good and whether further passes follow.
 */
#include "image/pixels/bad_pixel_interp.h"

#include "base/compute/progress_info.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

struct Offset {
  int8_t dx, dy;
};

// y grows upwards: rows are stored bottom-up.
constexpr Offset kAxial[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr Offset kDiagonal[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
constexpr Offset kAxialStep[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr Offset kSecondRing[4] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};

} // namespace

// --- the list -------------------------------------------------------------

uint8_t BadPixelRowList::IsListed(int32_t px, int32_t py, int channel) const {
  // The cursor has already moved past the entry in work, so its row is at cursor − 1. Slots from
  // outputCount up to the cursor are left over from reading and are not searched.
  const int32_t refRow = cursor > 0 && cursor <= entries.size() ? entries[cursor - 1].y : py;
  // Entries already written back in this pass, from the last one written.
  for (uint64_t i = outputCount; i-- > 0;) {
    const BadPixelRowEntry &e = entries[i];
    if (e.x == px && e.y == py)
      return (e.bits >> channel) & 1;
    // Earlier entries lie in the same or lower rows, so beyond the window none can be the
    // neighbour asked for.
    if (e.y < refRow - window)
      break;
  }
  // Entries still to come in this pass.
  for (uint64_t i = cursor; i < entries.size(); ++i) {
    const BadPixelRowEntry &e = entries[i];
    if (e.x == px && e.y == py)
      return (e.bits >> channel) & 1;
    if (e.y > refRow + 2 * window)
      break;
  }
  return 0;
}

namespace {

// The passes, with the interpolator's concrete type known so that the calls
// per pixel are direct.
template <class Interp>
uint64_t RunPasses(BadPixelRowList &list, Interp &interp, uint32_t mode, ProgressInfo *progress) {
  interp.list = &list;
  list.toDo = list.Size();
  // Descending mode starts by demanding all eight neighbours, so the best surrounded pixels are
  // repaired first and can then support the others.
  int32_t required = (mode & InterpDescending) ? 8 : 1;
  uint64_t previous = list.Size();
  // The channel flags of an entry are 16 bits wide, so channels above 15 cannot be listed.
  const int32_t highest = std::min(interp.highestChannel, 15);
  for (int pass = 1;; ++pass) {
    list.cursor = 0;
    list.outputCount = 0;
    // Images with several channels use neighbours one row away, a single channel may be a mosaic
    // with neighbours two rows away.
    list.window = interp.highestChannel > 0 ? 1 : 2;
    if (progress) {
      std::string format;
      if (pass > 1) {
        char head[40];
        std::snprintf(head, sizeof head, "Durchgang %d: ", pass);
        format = head;
      }
      format += "%%d von %d Pixeln interpoliert";
      progress->SetFormat(format.c_str(), static_cast<int64_t>(list.toDo));
      progress->SetRange(0, static_cast<int64_t>(list.toDo));
      progress->Start();
    }
    uint64_t failed = 0;
    const uint64_t n = list.Size();
    BadPixelRowEntry *entries = list.entries.data();
    while (list.cursor < n) {
      // A copy is needed: the write position can be this very slot, though it never gets ahead of
      // the cursor.
      const BadPixelRowEntry e = entries[list.cursor++];
      if (progress && list.cursor % 1000 == 0) {
        progress->Update(1000);
        if (progress->Aborted())
          return list.toDo + failed - list.cursor;
      }
      interp.x = e.x;
      interp.y = e.y;
      interp.Clear();
      uint16_t failedBits = 0;
      for (int c = highest; c >= 0; --c) {
        if (!(e.bits & (1u << c)))
          continue;
        // Channels are judged one by one, so a pixel can have one channel repaired while another
        // fails and stays flagged.
        if (interp.Gather(c) < required)
          failedBits |= static_cast<uint16_t>(1u << c);
        else
          interp.Apply(c);
      }
      // Pixels are counted here, not channels.
      if (failedBits)
        ++failed;
      if (mode & InterpDeferred) {
        // The list keeps its length: repaired pixels still read as bad.
        entries[list.outputCount++] = {e.x, e.y,
                                       static_cast<uint16_t>((e.bits & 0xFF) | (failedBits << 8))};
        if (!failedBits)
          interp.Finish();
      } else if (!failedBits) {
        interp.Finish();
      } else if (mode & (InterpCompact | InterpRepeat | InterpDescending)) {
        // Repaired pixels leave the list at once and read as good.
        entries[list.outputCount++] = {e.x, e.y, failedBits};
      }
    }
    // Without any of these modes a single pass is made and the list keeps all its entries.
    if (!(mode & (InterpCompact | InterpRepeat | InterpDescending | InterpDeferred))) {
      list.toDo = failed;
      return failed;
    }
    if (mode & InterpDeferred) {
      // Now the failures move down to become the flags of the next pass, 0x0405 turning into 0x04,
      // and fully repaired entries drop out.
      uint64_t kept = 0;
      for (uint64_t i = 0; i < list.outputCount; ++i)
        if (entries[i].bits >> 8)
          entries[kept++] = {entries[i].x, entries[i].y,
                             static_cast<uint16_t>(entries[i].bits >> 8)};
      list.outputCount = kept;
    }
    list.entries.resize(list.outputCount);
    list.toDo = failed;
    if (failed == 0)
      return 0;
    // Descending mode lowers the demand after each pass, even one that repaired nothing. At a
    // demand of 1, and in repeat mode, another pass follows only if fewer pixels failed than
    // before, which guarantees an end; the remaining modes stop after one pass.
    if ((mode & InterpDescending) && required > 1) {
      --required;
    } else if (!(mode & (InterpDescending | InterpRepeat)) || failed >= previous) {
      return failed;
    }
    previous = failed;
  }
}

// The plain HiRes interpolator as a leaf, so that its calls need no table.
class hrdListInterpolator final : public hrdInterpolator {};

} // namespace

uint64_t BadPixelRowList::Interpolate(pixelInterpolator &interp, uint32_t mode,
                                      ProgressInfo *progress) {
  return RunPasses(*this, interp, mode, progress);
}

uint64_t BadPixelRowList::InterpolateRGB16(Arry &image, uint32_t mode, ProgressInfo *progress) {
  dRGB16Interpolator interp;
  if (!interp.Attach(image)) {
    // Nothing was repaired, so the whole list is reported as open.
    toDo = Size();
    return toDo;
  }
  // Channels 0 to 2 are repaired and word 3 of the pixel is left alone.
  interp.highestChannel = 2;
  return RunPasses(*this, interp, mode, progress);
}

uint64_t BadPixelRowList::InterpolateHiRes(const HiResBuffer &image, int32_t code, uint32_t mode,
                                           ProgressInfo *progress) {
  if (mode & InterpByWeight) {
    hrdWInterpolator interp;
    if (!interp.Attach(image, code, false))
      return toDo = Size();
    return RunPasses(*this, interp, mode, progress);
  }
  hrdListInterpolator interp;
  if (!interp.Attach(image, code, (mode & InterpNoParity) != 0))
    return toDo = Size();
  return RunPasses(*this, interp, mode, progress);
}

// --- dRGB16 ---------------------------------------------------------------

bool dRGB16Interpolator::Attach(Arry &target) {
  // A pixel must be 8 bytes, four 16-bit words.
  if (target.Rank() != 2 || !target.Data() || target.ElementSize() != 8)
    return false;
  return image.Init(&target) != nullptr;
}

int32_t dRGB16Interpolator::Gather(int channel) {
  ClearNeighbours();
  const int32_t w = image.Width(), h = image.Height();
  if (x < 0 || y < 0 || x >= w || y >= h)
    return 0; // a listed pixel outside the image is never written
  // The address of pixel (0, 0) is worked back from the iterator's present position, wherever an
  // earlier Seek left it.
  const char *base = image.address - image.cursor[0].index * image.cursor[0].step -
                     image.cursor[1].index * image.cursor[1].step;
  const int64_t xs = image.cursor[0].step, ys = image.cursor[1].step;
  auto visit = [&](const Offset *set, int64_t &sum, int32_t &count) {
    for (int i = 0; i < 4; ++i) {
      const int32_t nx = x + set[i].dx, ny = y + set[i].dy;
      // Positions outside the image are dropped before the list is searched or memory is read.
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || list->IsListed(nx, ny, channel))
        continue;
      sum += dRGB16Word(base + nx * xs + ny * ys, channel);
      ++count;
    }
  };
  visit(kAxial, nearSum, nearCount);
  visit(kDiagonal, farSum, farCount);
  return nearCount + farCount;
}

void dRGB16Interpolator::Apply(int channel) {
  char *p = image.Seek(x, y);
  if (p)
    SetdRGB16Word(p, channel, static_cast<uint16_t>(Mean()));
}

// --- HiRes ----------------------------------------------------------------

bool hrdInterpolator::Attach(const HiResBuffer &buffer, int32_t code, bool ignoreParity) {
  if (!image.Attach(buffer))
    return false;
  highestChannel = buffer.highestChannel;
  const bool mosaic = IsBayerCode(code);
  // Ignoring the parity affects the phase alone; the step of a mosaic stays 2, so neighbours still
  // lie under the same colour filter.
  const BayerPhase phase = BayerPhase::FromCode(mosaic && !ignoreParity ? code : -1);
  xParity = phase.x;
  yParity = phase.y;
  step = mosaic ? 2 : 1;
  return true;
}

template <bool ByWeight> int32_t hrdInterpolator::GatherSites(int channel) {
  ClearNeighbours();
  const int32_t w = image.Width(), h = image.Height();
  if (x < 0 || y < 0 || x >= w || y >= h)
    return 0;
  const HiResPixel *pixels = reinterpret_cast<const HiResPixel *>(
      image.address - image.cursor[0].index * image.cursor[0].step -
      image.cursor[1].index * image.cursor[1].step);
  // Red and blue sites (and every pixel without a mosaic) take the axial
  // sites `step` apart; green sites the diagonal greens and the second ring.
  Offset nearSet[4], farSet[4];
  // With both parities 0, pixel (1, 0) gives an odd sum and takes the axial sites, while (1, 1)
  // gives an even one and is treated as green. 255 means that no parity is known.
  if (xParity == 255 || ((yParity ^ y ^ xParity ^ x) & 1)) {
    for (int i = 0; i < 4; ++i) {
      nearSet[i] = {static_cast<int8_t>(kAxialStep[i].dx * step),
                    static_cast<int8_t>(kAxialStep[i].dy * step)};
      farSet[i] = {static_cast<int8_t>(kDiagonal[i].dx * step),
                   static_cast<int8_t>(kDiagonal[i].dy * step)};
    }
  } else {
    for (int i = 0; i < 4; ++i) {
      nearSet[i] = kDiagonal[i];
      farSet[i] = kSecondRing[i];
    }
  }
  auto visit = [&](const Offset *set, int64_t &sum, int64_t &weight, int32_t &count) {
    for (int i = 0; i < 4; ++i) {
      const int32_t nx = x + set[i].dx, ny = y + set[i].dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h)
        continue;
      // The index assumes rows packed w pixels apart without gaps.
      const HiResPixel &p = pixels[static_cast<int64_t>(ny) * w + nx];
      // By weight, a neighbour is bad when its w is 0 and the list is not asked; otherwise the
      // list decides for this channel.
      if (ByWeight ? p.w == 0 : list->IsListed(nx, ny, channel) != 0)
        continue;
      sum += p[channel];
      weight += p.w;
      ++count;
    }
  };
  visit(nearSet, nearSum, nearWeight, nearCount);
  visit(farSet, farSum, farWeight, farCount);
  return nearCount + farCount;
}

int32_t hrdInterpolator::Gather(int channel) { return GatherSites<false>(channel); }
int32_t hrdWInterpolator::Gather(int channel) { return GatherSites<true>(channel); }

void hrdInterpolator::Apply(int channel) {
  HiResPixel *p = reinterpret_cast<HiResPixel *>(image.Seek(x, y));
  if (!p)
    return;
  (*p)[channel] = static_cast<int32_t>(Mean());
  // The sums run over all repaired channels of the pixel, near neighbours counting 3 and far ones
  // 2; Finish divides them.
  countSum += Divisor();
  weightSum += 3 * nearWeight + 2 * farWeight;
}

void hrdInterpolator::Finish() {
  // A pixel none of whose listed channels was processed keeps its weight.
  if (countSum == 0)
    return;
  HiResPixel *p = reinterpret_cast<HiResPixel *>(image.Seek(x, y));
  if (!p)
    return;
  const int64_t v = weightSum / countSum;
  // The weight is at least 1 because 0 would mark the repaired pixel as bad in GatherSites by
  // weight.
  p->w = static_cast<int32_t>(v < 1 ? 1 : v);
}
