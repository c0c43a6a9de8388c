// Marking entries by a criterion with a limit, and removing entries by criteria (with their
// files moved to the trash on request).

#include "stack/imagelist/image_list_marking.h"

#include "base/datafile/file_handles.h"
#include "stack/imagelist/file_trash.h"
#include "stack/imagelist/image_list.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <strings.h>

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// The rotation of an entry in degrees, folded to 0 ... 180.
double Rotation(const ImageAlignment &a) {
  // The sign is dropped and the angle folded, so -90 gives 90 and 350 gives 10.
  double d = std::fmod(std::fabs(a.angle * kDegPerRad), 360.0);
  if (d >= 180.0)
    d = 360.0 - d;
  return d;
}

// Shifts are held in 1/256 pixel, hence the division by 256². With dx = 768 and dy = 1024 (3 and 4
// pixels) the result is 25.
float SquaredShift(const ImageAlignment &a) { return (a.dx * a.dx + a.dy * a.dy) / 65536.0f; }

std::string Lower(const std::string &text) {
  std::string out = text;
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Lowers just the name looked for; the names in the list must already be in lower case.
bool Contains(const std::vector<std::string> &names, const std::string &name) {
  return std::find(names.begin(), names.end(), Lower(name)) != names.end();
}

} // namespace

void ImageList::MarkByCriteria(int kind, double x, bool useBlock) {
  int first = 0, end = 0;
  WalkRange(useBlock, first, end);
  for (int i = first; i < end; ++i) {
    ImageListEntry &e = *Entry(i);
    const ImageAlignment &a = e.alignment;
    switch (kind) {
    case MarkSet:
      e.SetMarked(true);
      break;
    case MarkClear:
      e.SetMarked(false);
      break;
    case MarkToggle:
      e.SetMarked(!e.IsMarked());
      break;
    case MarkReset:
      ImageListEntry::Reset(e);
      // The reset has zeroed origin along with the rest of the header, so the list-order number is
      // set again.
      e.origin = i;
      break;
    case MarkRenumber:
      e.origin = i;
      break;
    case MarkForgetSize:
      e.width = e.height = 0;
      break;
    case MarkMismatchBelow:
      // The mismatch is 8.8 fixed point: 384 compares as 1.5. A value equal to the limit is marked
      // here and is not unmarked by the opposite kind, which tests with a strict greater-than.
      if (e.mismatch / 256.0 <= x)
        e.SetMarked(true);
      break;
    case UnmarkMismatchAbove:
      if (e.mismatch / 256.0 > x)
        e.SetMarked(false);
      break;
    case MarkShiftBelow:
      if (SquaredShift(a) <= x)
        e.SetMarked(true);
      break;
    case UnmarkShiftAbove:
      if (SquaredShift(a) > x)
        e.SetMarked(false);
      break;
    case MarkRotationBelow:
      if (Rotation(a) <= x)
        e.SetMarked(true);
      break;
    case UnmarkRotationAbove:
      if (Rotation(a) > x)
        e.SetMarked(false);
      break;
    default:
      return;
    }
  }
}

// The master is first pointed at the following entry, which moves down to j once entry j is gone.
// Removing the last entry leaves no successor, so master becomes -1. A master that was switched
// off stays so, stored as the complement: j = 3 gives -4.
void ImageList::RemoveWithMaster(int j) {
  const bool off = master < 0;
  master = j + 1;
  RemoveAt(j);
  master = j >= Size() ? -1 : off ? ~j : j;
}

// Returns how many times an entry had to stay because its file could not be moved to the trash,
// not how many entries were removed.
int ImageList::RemoveWalk(uint32_t flags, double limit, const std::vector<std::string> *trash,
                          std::vector<std::string> *removed) {
  int kept = 0;
  // Removes entry i; false when its file stays and so does the entry.
  auto take = [&](int i) {
    // A copy, because the name is still needed after the file has been moved.
    const std::string name = Entry(i)->name;
    // The entry stays only if its file is due for the trash, exists, and is still there after a
    // failed move. When several entries name one file, the first removal moves it and the later
    // ones find it gone and proceed.
    if (trash && Contains(*trash, name) && FileExists(name.c_str()) &&
        !MoveFileToTrash(name.c_str()) && FileExists(name.c_str())) {
      ++kept;
      return false;
    }
    if (removed)
      removed->push_back(name);
    if (i == DecodedMaster())
      RemoveWithMaster(i);
    else
      RemoveAt(i);
    return true;
  };
  // Walking from the end keeps the indices of entries not yet visited valid when one is removed.
  for (int j = Size() - 1; j >= 0; --j) {
    // Looked up again for each entry, since earlier removals can change the master index.
    const int m = DecodedMaster();
    ImageListEntry &e = *Entry(j);
    bool remove = false;
    if (flags & RemoveAll) {
      remove = true;
    } else if ((flags & RemoveUnmarked) && j != m && !e.IsMarked()) {
      remove = true;
    } else if ((flags & RemoveMismatch) && e.mismatch / 256.0 > limit) {
      remove = true;
    } else if ((flags & RemoveUnaligned) && !e.IsAligned() && j != master) {
      remove = true;
    } else if ((flags & RemoveMissing) && !FileExists(e.name.c_str())) {
      remove = true;
    } else if (flags & RemoveDuplicates) {
      // Looks only at earlier entries, so the first of several duplicates survives unless a later
      // one is the master. Frames of one file differ in frame number and are not duplicates.
      for (int k = 0; k < j; ++k) {
        const ImageListEntry &other = *Entry(k);
        if (other.frame != e.frame || strcasecmp(other.name.c_str(), e.name.c_str()) != 0)
          continue;
        if (j != DecodedMaster()) {
          remove = true;
          break;
        }
        // The master keeps its entry: the earlier duplicate goes.
        if (take(k)) {
          // Entry k is gone, so the master has moved down to j - 1 and the next candidate now sits
          // at k. If take refused, neither index may change.
          --j;
          --k;
        }
      }
    }
    if (remove)
      take(j);
  }
  return kept;
}

// With RemoveToTrash the command has asked already; a file a kept entry names stays.
int ImageList::RemoveEntries(uint32_t flags, double limit) {
  if (Size() == 0) {
    spareIndex = -1;
    return 0;
  }
  std::vector<std::string> trash;
  if (flags & RemoveToTrash) {
    // Which files would go: those of removed entries that no kept entry names.
    ImageList trial(*this);
    trial.view = nullptr;
    std::vector<std::string> removed;
    // A dry run on the copy: with no trash list it touches no files, yet makes the same choices
    // and reports the names that would go.
    trial.RemoveWalk(flags & ~RemoveToTrash, limit, nullptr, &removed);
    std::vector<std::string> keptNames;
    for (int i = 0; i < trial.Size(); ++i)
      keptNames.push_back(Lower(trial.Entry(i)->name));
    // Names are compared in lower case, so a kept entry protects its file even if the spelling
    // differs in case. The check against trash lists a file once although several of its frames
    // are removed.
    for (const std::string &name : removed)
      if (!Contains(keptNames, name) && !Contains(trash, name) && FileExists(name.c_str()))
        trash.push_back(Lower(name));
  }
  const int kept = RemoveWalk(flags, limit, flags & RemoveToTrash ? &trash : nullptr, nullptr);
  // Indices may have shifted, so a remembered one no longer holds.
  spareIndex = -1;
  return kept;
}
