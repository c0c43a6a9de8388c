/*
 * Manages the image list: expansion of multi-frame files, the master, the order, the range and the
 * choice of entries for the jobs. An entry has a position in the list and a number in origin; the
 * jobs' lookups go by origin, while master and the range mean positions. MoveInOrder changes only
 * the origin numbers, and ApplyOrder then sorts the entries to match. The field master holds a
 * position while the master is on, -1 for none, and the position's complement when it is switched
 * off, so removing and sorting must adjust it along with the entries.
 */
#include "stack/imagelist/image_list.h"

#include "base/datafile/file_names.h"
#include "image/video/mlv_reader.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

ImageFrameCounter *g_defaultFrameCounter = nullptr;

const char *const kVideoExtensions[] = {"avi", "mov", "mp4", "divx", "mpg", "mpeg", "mpe", nullptr};
const char *const kPlainExtensions[] = {"bmp", "png", "tif", "tiff", "jpg", "jpeg", "cr2", nullptr};

bool SameName(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

} // namespace

ImageList::ImageList(ImageListView *owner)
    : DroppedFiles(ImageListEntry::kHeaderSize), view(owner), frameCounter(g_defaultFrameCounter) {
  // The readers take the list's options, and the MLV reader reuses and stores frame positions in
  // the entries, through these calls.
  static const bool listHooks = [] {
    SetImageListHooks({[](const ImageList &list, uint8_t &fitsFlip, uint8_t &rawSizeCompat) {
                         fitsFlip = list.fitsFlip;
                         rawSizeCompat = list.rawSizeCompat;
                       },
                       [](const ImageList &list, std::vector<MlvListSlot> &slots) {
                       slots.resize(static_cast<size_t>(list.Size()));
                       for (int i = 0; i < list.Size(); ++i)
                         if (const ImageListEntry *e = list.Entry(i))
                           slots[static_cast<size_t>(i)] = {e->name.c_str(), e->frame, e->frameTime,
                                                            e->frameWord, e->framePos};
                     },
                     [](ImageList &list, int i, const MlvListSlot &slot) {
                       if (ImageListEntry *e = list.Entry(i)) {
                         e->frameTime = slot.frameTime;
                         e->frameWord = slot.frameWord;
                         e->framePos = slot.framePos;
                       }
                     }});
    return true;
  }();
  (void)listHooks;
}

// A copy also takes the view, the frame counter and plainRun; the assignment below leaves these
// three as they are in the target.
ImageList::ImageList(const ImageList &other)
    : DroppedFiles(other), plainRun(other.plainRun), view(other.view),
      frameCounter(other.frameCounter) {
  CopySettings(other);
}

ImageList &ImageList::operator=(const ImageList &other) {
  if (this != &other) {
    DroppedFiles::operator=(other);
    CopySettings(other);
  }
  return *this;
}

// Master and range are positions, so they fit only once the entries are copied, as both callers do
// first. A new setting has to be added here to survive a copy.
void ImageList::CopySettings(const ImageList &o) {
  master = o.master;
  active = o.active;
  lights = o.lights;
  subFields[0] = o.subFields[0];
  subFields[1] = o.subFields[1];
  Dark_Intensity_Limit = o.Dark_Intensity_Limit;
  Dark_Difference_Limit = o.Dark_Difference_Limit;
  StackOptions = o.StackOptions;
  StackScaling = o.StackScaling;
  MixLimitLow = o.MixLimitLow;
  MixLimitHigh = o.MixLimitHigh;
  MixWeight = o.MixWeight;
  SelectLimit = o.SelectLimit;
  ZeroOffset = o.ZeroOffset;
  NormalGain = o.NormalGain;
  clipUpper = o.clipUpper;
  VarianceClipLow = o.VarianceClipLow;
  clipKappa = o.clipKappa;
  spareIndex = o.spareIndex;
  RangeFirst = o.RangeFirst;
  RangeLast = o.RangeLast;
  fitsFlip = o.fitsFlip;
  rawSizeCompat = o.rawSizeCompat;
}

// Lists built before this call keep the counter they have.
void ImageList::SetDefaultFrameCounter(ImageFrameCounter *counter) {
  g_defaultFrameCounter = counter;
}

std::unique_ptr<FileListItem> ImageList::NewItem() const {
  return std::make_unique<ImageListEntry>();
}

ImageListEntry &ImageList::AppendEntry(const char *name) {
  const uint32_t index = Count();
  SetName(index, name);
  ImageListEntry &e = *Entry(static_cast<int>(index));
  ImageListEntry::Reset(e);
  e.origin = static_cast<int32_t>(index);
  return e;
}

// ---- expansion of multi-frame files ----

int ImageList::ExpandEntry(uint32_t index) {
  // The result is the number of entries added behind index; 0 stands for a single image as well as
  // for a bad index.
  ImageListEntry *e = Entry(static_cast<int>(index));
  if (!e)
    return 0;
  ImageListEntry::Reset(*e);
  e->origin = static_cast<int32_t>(index);
  const char *name = e->name.c_str();
  // Video files go on to the counter. Files with a plain extension are taken as single images
  // unopened, and once plainRun has passed 100 so is any other non-video file, which spares
  // opening each file of a long series.
  if (!HasExtensionIn(name, kVideoExtensions)) {
    if (plainRun > 100)
      return 0;
    if (HasExtensionIn(name, kPlainExtensions)) {
      ++plainRun;
      return 0;
    }
  }
  std::vector<int32_t> list;
  // A positive n comes with a list of frame numbers, a negative one means -n frames numbered from
  // 0, and 0 leaves a single entry.
  const int n = frameCounter ? frameCounter->CountFileImages(name, list) : 0;
  if (n == 0)
    return 0;

  // The frames to list: either from the index list or numbered from a first frame.
  std::vector<int32_t> frames;
  bool records = false;
  if (n > 0) {
    // The listed frames, as many as the list really holds.
    const int32_t stated = list.empty() ? 0 : list[0];
    const std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, stated)),
                                                list.empty() ? 0 : list.size() - 1);
    int mode = 1;
    // The list disagrees with the count, so the view is asked. For n = 4 and a list of 2, 10, 20,
    // mode 0 gives frames 10 to 13, mode 1 gives 10 and 20, and mode 2 drops the first and gives
    // 20. Mode 0 also holds without a view or after an answer out of range.
    if (m != static_cast<std::size_t>(n)) {
      mode = 0;
      if (view) {
        mode = view->AskVideoFrameMode(-1, m > 1);
        if (mode < 0 || mode > 2)
          mode = 0;
      }
    }
    if (mode == 0) {
      e->frame = m > 0 ? list[1] : 0;
      for (int k = 0; k < n; ++k)
        frames.push_back(e->frame + k);
    } else {
      for (std::size_t k = mode == 2 ? 1 : 0; k < m; ++k)
        frames.push_back(list[1 + k]);
      if (!frames.empty())
        e->frame = frames[0];
    }
  } else {
    // Widened before the sign change, since the smallest 32-bit value has no positive counterpart.
    const int64_t count = -int64_t{n};
    e->frame = 0;
    // The list may carry three values per frame behind its length: for 2 frames list[0] is 7,
    // frame 0 has elements 1 to 3 and frame 1 has 4 to 6.
    records = !list.empty() && int64_t{list[0]} == 1 + 3 * count &&
              static_cast<int64_t>(list.size()) >= 1 + 3 * count;
    if (records) {
      e->frameTime = list[1];
      e->frameWord = list[2];
      e->framePos = static_cast<uint32_t>(list[3]);
    }
    if (count == 1) {
      ++plainRun;
      return 0;
    }
    for (int64_t k = 0; k < count; ++k)
      frames.push_back(static_cast<int32_t>(k));
  }
  // Getting here ends the run of single images, so unknown file types are opened again.
  plainRun = 0;
  if (frames.size() < 2)
    return 0;
  const uint32_t extra = static_cast<uint32_t>(frames.size() - 1);
  // The entry itself already stands for frames[0]; its copies follow directly behind it and take
  // frames[1] onward.
  InsertCopies(index, *e, extra);
  for (uint32_t k = 1; k <= extra; ++k) {
    ImageListEntry &copy = *Entry(static_cast<int>(index + k));
    copy.origin = static_cast<int32_t>(index + k);
    copy.frame = frames[k];
    if (records) {
      copy.frameTime = list[3 * k + 1];
      copy.frameWord = list[3 * k + 2];
      copy.framePos = static_cast<uint32_t>(list[3 * k + 3]);
    }
  }
  return static_cast<int>(extra);
}

// ---- counting ----

int ImageList::CountAligned() const {
  // A switched-off master is negative and equals no position, so it is counted like the other
  // entries.
  int n = 0;
  for (int i = 0; i < Size(); ++i)
    if (i != master && Entry(i)->IsAligned())
      ++n;
  return n;
}

int ImageList::CountUnaligned() const {
  int n = 0;
  for (int i = 0; i < Size(); ++i)
    if (i != master && !Entry(i)->IsAligned())
      ++n;
  return n;
}

int ImageList::CountWithoutMaster() const { return HasMaster() ? Size() - 1 : Size(); }

// Turns the range, counted from 1 with its last entry included, into positions with an exclusive
// end: 3 to 5 becomes first 2, end 5. Both are cut to the list's size, and a RangeFirst of 0 walks
// nothing.
void ImageList::WalkRange(bool useBlock, int &first, int &end) const {
  first = 0;
  end = Size();
  if (useBlock && IsRangeActive()) {
    if (RangeFirst == 0) {
      end = 0;
      return;
    }
    first = static_cast<int>(std::min<uint32_t>(RangeFirst - 1, uint32_t(Size())));
    end = static_cast<int>(std::min<uint32_t>(RangeLast, uint32_t(Size())));
  }
}

int ImageList::CountSelected(bool useBlock) const {
  if (!active)
    return 0;
  int first = 0, end = 0, n = 0;
  WalkRange(useBlock, first, end);
  // The active master counts even when it is not marked, but only if it lies in the walked range.
  for (int i = first; i < end; ++i)
    if (Entry(i)->IsMarked() || i == master)
      ++n;
  return n;
}

// ---- master ----

int ImageList::DecodedMaster() const {
  // -1 is "none"; other negative values are a switched-off master.
  const int m = master >= 0 ? master : master == -1 ? -1 : ~master;
  // A stored -4 decodes to position 3; a position outside the list counts as no master.
  return IsValidIndex(m) ? m : -1;
}

ImageListEntry *ImageList::MasterEntry() { return HasMaster() ? Entry(master) : nullptr; }
const ImageListEntry *ImageList::MasterEntry() const {
  return HasMaster() ? Entry(master) : nullptr;
}

const char *ImageList::MasterFileName() const {
  const ImageListEntry *e = MasterEntry();
  return e ? e->name.c_str() : nullptr;
}

int ImageList::MasterOrigin() const {
  // The sign rule is that of master, but applied to the origin number: a switched-off master with
  // origin 4 gives -5.
  const int m = DecodedMaster();
  if (m < 0)
    return -1;
  return master >= 0 ? Entry(m)->origin : ~Entry(m)->origin;
}

bool ImageList::SetMasterIndex(int i) {
  if (!IsValidIndex(i < 0 ? ~i : i))
    return false;
  master = i;
  return true;
}

void ImageList::SetMasterEnabled(bool on) {
  // The complement is its own inverse: 3 becomes -4 and then 3 again, so the position survives
  // switching off.
  if (on != (master >= 0))
    master = ~master;
}

// Negative results say why no plain change is possible: -4 bad position, -3 no active master, -2
// already the master, -1 the entry has an alignment of its own. Otherwise 0 means that some other
// entry is aligned, and 1 that none is.
int ImageList::CheckNewMaster(int i) const {
  if (!IsValidIndex(i))
    return -4;
  if (!HasMaster())
    return -3;
  if (i == master)
    return -2;
  if (!Entry(i)->alignment.IsIdentity())
    return -1;
  for (int k = 0; k < Size(); ++k)
    if (!Entry(k)->alignment.IsIdentity())
      return 0;
  return 1;
}

bool ImageList::SetMaster(int i, ImageAlignment *out) {
  if (!IsValidIndex(i))
    return false;
  const int m = DecodedMaster();
  // Without out, or for the entry that is already master (on or off), only the position is stored
  // and no alignment is changed. Otherwise out receives the entry's alignment as it was before the
  // rebase.
  if (!out || m == i) {
    if (out)
      out->Reset();
    master = i;
    return true;
  }
  *out = Entry(i)->alignment;
  if (HasMaster()) {
    ImageListEntry *previous = Entry(master);
    // RebaseToMaster skips unmarked entries with an identity alignment, so the old master is
    // marked first; otherwise it would get no shift against the new one.
    previous->SetMarked(true);
    previous->mismatch = Entry(i)->mismatch;
  }
  return RebaseToMaster(i);
}

namespace {

// (x, y) rotated by -angle (skipped for angle 0), then times scale (skipped for 1).
void ToMasterFrame(const ImageAlignment &a, double &x, double &y) {
  x = a.dx;
  y = a.dy;
  if (a.angle != 0) {
    const double c = a.Cos(), s = a.Sin();
    const double rx = x * c + y * s;
    const double ry = y * c - x * s;
    x = rx;
    y = ry;
  }
  if (a.scale != 1.0f) {
    x *= a.scale;
    y *= a.scale;
  }
}

} // namespace

bool ImageList::RebaseToMaster(int i) {
  if (!IsValidIndex(i))
    return false;
  // Read before master is overwritten; -1 when no other master was active.
  const int old = HasMaster() && master != i ? master : -1;
  master = i;
  ImageListEntry &newMaster = *Entry(i);
  // A copy, because the loop also rebases the new master's own alignment.
  const ImageAlignment m = newMaster.alignment;
  double p0x = 0, p0y = 0;
  ToMasterFrame(m, p0x, p0y);
  for (int k = 0; k < Size(); ++k) {
    ImageListEntry &e = *Entry(k);
    ImageAlignment &a = e.alignment;
    // An unmarked entry without an alignment has no measured place, so there is nothing to
    // convert.
    if (a.IsIdentity() && !e.IsMarked())
      continue;
    double px = 0, py = 0;
    ToMasterFrame(a, px, py);
    const float oldAngle = a.angle;
    const double oldCos = a.Cos(), oldSin = a.Sin();
    const float oldScale = a.scale;
    a.angle = a.angle - m.angle;
    if (m.scale != 1.0f)
      a.SetScale(double(a.scale) / double(m.scale));
    // With shifts only, a new master at dx 256 and an entry at 768 give 512, and the old master at
    // 0 gets -256. The new master's own turn and scale cancel out, so the way back below uses the
    // entry's old angle and scale, not those just written.
    px -= p0x;
    py -= p0y;
    if (oldAngle != 0) {
      const double rx = px * oldCos - py * oldSin;
      const double ry = py * oldCos + px * oldSin;
      px = rx;
      py = ry;
    }
    if (oldScale != 1.0f) {
      px /= oldScale;
      py /= oldScale;
    }
    a.dx = static_cast<float>(px);
    a.dy = static_cast<float>(py);
  }

  PolyTransform &t = newMaster.alignment.transform;
  // Past this check each path sets the new master's order to 0, as it is now the reference itself;
  // a distortion is kept.
  if (t.order == 0 || t.order == PolyTransform::KindDistortion)
    return true;
  ImageListEntry *previous = old >= 0 ? Entry(old) : nullptr;
  if (t.order < 1 || t.N_match <= 2 || (t.order == 1 && t.IsSimilarity())) {
    t.order = 0;
    if (previous)
      previous->alignment.transform.order = 0;
  } else if (previous) {
    PolyTransform &p = previous->alignment.transform;
    p = t;
    p.InvertLinear();
    for (int k = 3; k < 8; ++k) {
      p.cx[k] = -p.cx[k];
      p.cy[k] = -p.cy[k];
    }
    p.order = 0;
    t.order = 0;
  } else {
    t.order = 0;
  }
  return true;
}

// ---- order and finding ----

int ImageList::FindByOrigin(int p) const {
  const int n = Size();
  if (p < 0 || n == 0)
    return -1;
  // The search spreads out from position p, because an entry is mostly found near its origin
  // number: for p = 5 it tries 6, 5, 7, 4 and so on. If p is past the end, the list is walked from
  // its last entry down.
  int up = p + 1 < n ? p + 1 : n;
  int down = std::min(p, n - 1);
  while (up < n || down >= 0) {
    if (up < n) {
      if (Entry(up)->origin == p)
        return up;
      ++up;
    }
    if (down >= 0) {
      if (Entry(down)->origin == p)
        return down;
      --down;
    }
  }
  return -1;
}

void ImageList::MoveInOrder(int a, int b) {
  // Entry a takes number b; the others first close the gap at a, then make room at b. Moving 1 to
  // 3 turns the origins 0 1 2 3 4 into 0 3 1 2 4. Positions stay as they are until ApplyOrder.
  for (int i = 0; i < Size(); ++i) {
    ImageListEntry &e = *Entry(i);
    const int c = e.origin;
    if (c == a) {
      e.origin = b;
      continue;
    }
    int d = c > a ? c - 1 : c;
    if (d >= b)
      ++d;
    e.origin = d;
  }
}

void ImageList::ApplyOrder() {
  if (Size() < 2)
    return;
  const int m = DecodedMaster();
  const bool on = master >= 0;
  // Sorting moves the owning pointers, not the entries, so this address still identifies the
  // master afterwards.
  const FileListItem *masterItem = m >= 0 ? Item(uint32_t(m)) : nullptr;
  auto &items = Items();
  // Equal origins keep their list order, and the renumbering below closes any gaps.
  std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
    return static_cast<const ImageListEntry &>(*a).origin <
           static_cast<const ImageListEntry &>(*b).origin;
  });
  for (int i = 0; i < Size(); ++i) {
    Entry(i)->origin = i;
    if (Item(uint32_t(i)) == masterItem)
      master = on ? i : ~i;
  }
}

int ImageList::FindEntry(const ImageListEntry &reference, int start, int flags) const {
  // Names are compared without regard to case; flag 4 also asks for the same frame and flag 8 for
  // the same origin.
  for (int i = std::max(0, start); i < Size(); ++i) {
    const ImageListEntry &e = *Entry(i);
    if (!SameName(e.name, reference.name.c_str()))
      continue;
    if ((flags & 4) && e.frame != reference.frame)
      continue;
    if ((flags & 8) && e.origin != reference.origin)
      continue;
    return i;
  }
  return -1;
}

int ImageList::FindByName(const char *name, int frame, int start) const {
  if (!name)
    return -1;
  for (int i = std::max(0, start); i < Size(); ++i) {
    const ImageListEntry &e = *Entry(i);
    // A negative frame matches any frame of the file.
    if (SameName(e.name, name) && (frame < 0 || e.frame == frame))
      return i;
  }
  return -1;
}

// ---- removing ----

int ImageList::RemoveAt(int i) {
  // The active master is not removed; the caller sees the refusal by the unchanged size.
  if (!IsValidIndex(i) || i == master)
    return Size();
  // A switched-off master may be removed and then becomes none. If an entry before it goes, its
  // position moves down: -5 (position 4) becomes -4 (position 3).
  if (master < -1) {
    const int off = ~master;
    if (i == off)
      master = -1;
    else if (i < off)
      master = ~(off - 1);
  } else if (master >= 0 && i < master) {
    --master;
  }
  // Higher origins move down by one, so that the numbering keeps no gap where the entry was.
  const int32_t removed = Entry(i)->origin;
  Remove(uint32_t(i));
  for (int k = 0; k < Size(); ++k)
    if (Entry(k)->origin > removed)
      --Entry(k)->origin;
  return Size();
}

int ImageList::RemoveRange(int a, int b) {
  if (b < a || b >= Size())
    return Size();
  // Here a and b are origin numbers. Each removal moves the next entry down to origin a, so the
  // same number is looked up again; only the active master, which stays, makes a step on. For 2 to
  // 4 with the master at 3, origin 2 goes, the master is passed, and the former 4 goes as number
  // 3.
  for (int k = a; k <= b; ++k) {
    const int i = FindByOrigin(a);
    if (i < 0)
      continue;
    if (i == master)
      ++a;
    else
      RemoveAt(i);
  }
  return Size();
}

// ---- block ----

bool ImageList::IsRangeActive() const {
  // A first bound above the last one also leaves the range inactive, and the whole list then
  // applies.
  return StackOptions != OptionUnset && (StackOptions & OptionBlock) && RangeFirst <= RangeLast;
}

bool ImageList::Range(int &first, int &end) const {
  if (!IsRangeActive()) {
    first = 0;
    end = Size();
    return false;
  }
  WalkRange(true, first, end);
  return true;
}

bool ImageList::IsInRange(int i) const {
  if (!IsRangeActive())
    return true;
  // Compared in 64 bits, so that subtracting 1 from an unsigned bound cannot wrap.
  return RangeFirst > 0 && i >= int64_t{RangeFirst} - 1 && i <= int64_t{RangeLast} - 1;
}

void ImageList::SetRange(uint32_t first, uint32_t last) {
  // The unset value is replaced before single bits are changed. Two zeros switch the range off but
  // keep the old bounds; a last of 0 alone means the end of the list, so 3 and 0 with 10 entries
  // give 3 to 10.
  if (StackOptions == OptionUnset)
    StackOptions = 0x80;
  if (first == 0 && last == 0) {
    StackOptions &= static_cast<uint16_t>(~OptionBlock);
    return;
  }
  if (last == 0)
    last = Count();
  RangeFirst = first;
  RangeLast = last;
  StackOptions |= OptionBlock;
}

// ---- selection for the jobs ----

uint32_t ImageList::DefaultStackOptions(bool forConversion) const {
  // An active master is part of the count, so one further entry is needed for 0x80 alone.
  // Otherwise a conversion gets 0x4 and 0x1000 in addition, with which NextStackEntry also admits
  // unmarked and unaligned entries.
  const int selected = CountSelected(false);
  if (selected >= 1 + (HasMaster() ? 1 : 0))
    return 0x80;
  return forConversion ? 0x11084 : 0x10080;
}

int ImageList::NextStackEntry(int p, int &limit, bool skipMaster) const {
  const int i = FindByOrigin(p);
  if (i < 0)
    return -1;
  limit = 0;
  // The master passes without the mark, alignment and mismatch tests below.
  if (i == master)
    return skipMaster ? -1 : i;
  const uint32_t options = StackOptions == OptionUnset ? DefaultStackOptions(false) : StackOptions;
  const ImageListEntry &e = *Entry(i);
  if (!e.IsMarked()) {
    if (!(options & 0x4))
      return -1;
    if (!(options & 0x1000) && !e.IsAligned())
      return -1;
  }
  // Up to SelectLimit (in units of 256) an entry is taken with limit 0; above it, but below
  // Dark_Difference_Limit in raw units, it is taken with Dark_Intensity_Limit as limit; from there
  // on it is refused. A SelectLimit of 2 admits a mismatch of 512 unconditionally.
  if (options & 0x2) {
    if (e.mismatch / 256.0 <= SelectLimit)
      return i;
    if (e.mismatch >= Dark_Difference_Limit)
      return -1;
    limit = Dark_Intensity_Limit;
  }
  return i;
}

int ImageList::AlignCandidate(int p, int flags) const {
  const int i = FindByOrigin(p);
  if (i < 0 || i == master)
    return -1;
  const ImageListEntry &e = *Entry(i);
  // Bit 0x4 leaves out marked entries here, whereas option 0x4 in NextStackEntry lets unmarked
  // ones in.
  if ((flags & 0x4) && e.IsMarked())
    return -1;
  if ((flags & 0x80) && e.IsAligned())
    return -1;
  return i;
}

// ---- changing all entries ----

void ImageList::ScaleShifts(double f) {
  for (int i = 0; i < Size(); ++i) {
    ImageListEntry &e = *Entry(i);
    e.alignment.ScaleShift(f);
    // The stored sizes may no longer hold after the scaling; 0 marks them as unknown, and the
    // total-size run then determines them again. The active master keeps its size.
    if (i != master)
      e.width = e.height = 0;
  }
}

void ImageList::EvaluateQuality(const QualityWeights &w, int mode, int *counters) {
  int first = 0, end = 0;
  WalkRange(true, first, end);
  for (int i = first; i < end; ++i) {
    const int code = Entry(i)->EvaluateQuality(w, mode);
    // The code serves as an index, so the caller's array needs a place for each code an entry can
    // return.
    if (counters)
      ++counters[code];
  }
}
