/*
 * Fills 1-D double arrays with numbers scanned from a text file. ReadRow takes the values of one
 * line and ReadAll those up to the end of the file; both fetch one value at a time and enlarge the
 * array by GrownRoom and ArryReserveKeep, which has Regrow build new storage. During reading the
 * array is longer than its valid part, so a separate count marks the end of the data until the
 * array is cut or its range set. Exceptions of the types Guarded knows become error texts.
 */
#include "exchange/text_scanner_readers.h"

#include "base/array/arry.h"
#include "base/datafile/ascii_file.h"
#include "base/datafile/data_file_error.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <new>

namespace {
constexpr uint32_t kFirstRoom = 1000;

bool HasData(const Arry &array) { return array.Data() != nullptr && array.Rank() > 0; }

// Element count of a reader array (its first visible dimension when it is 1-D).
uint32_t LengthOf(const Arry &array) {
  return HasData(array) && array.Rank() == 1 ? array.DimSize(0)
                                             : (HasData(array) ? array.Count() : 0);
}

// A 1-D double array of `room` elements holding the first `keep` values of the old one.
void Regrow(Arry &array, uint32_t room, uint32_t keep) {
  // The new array is complete before the swap at the end, so a failed allocation leaves the old
  // one untouched.
  Arry fresh(ArrDouble, room);
  double *to = reinterpret_cast<double *>(fresh.Data());
  if (keep && HasData(array)) {
    // A reader's own array is read from its storage; any other first becomes one (a copy).
    Arry converted;
    Arry *from = &array;
    if (array.Rank() != 1 || array.Type() != ArrDouble) {
      converted = Arry(array, ArrDouble, 0);
      converted.Redim1D(converted.Count());
      from = &converted;
    }
    int64_t step = 0;
    // step is a distance in bytes, which is why the elements are addressed through a char pointer.
    const char *p = from->FirstElementPtr(&step);
    keep = std::min({keep, room, from->Count()});
    for (uint32_t i = 0; i < keep; ++i)
      to[i] = *reinterpret_cast<const double *>(p + static_cast<int64_t>(i) * step);
  }
  array.Swap(fresh);
}

// Cuts a reader array to its first n values.
void CutTo(Arry &array, uint32_t n) {
  if (n == 0) {
    array.Clear();
    return;
  }
  // An array that already has n values is left alone, which saves a copy.
  if (LengthOf(array) != n)
    Regrow(array, n, n);
}

// Runs body and turns an AnyError or a failed allocation into a text; other exceptions pass
// through to the caller.
template <class F> const char *Guarded(F &&body) {
  try {
    return body();
  } catch (const AnyError &e) {
    return FileErrorTextOf(e);
  } catch (const std::bad_alloc &) {
    return TooManyPointsText();
  }
}
} // namespace

const char *TooManyPointsText() {
  return "Zu viele Datenpunkte: Ein Array hat die maximale Größe erreicht!";
}

uint64_t GrownRoom(uint64_t room, uint64_t need, uint64_t limit) {
  // half is rounded up for an odd limit. With a limit of 10000 and one more value needed at a
  // time, a room of 1000 grows to 2000, 4000, 5000 and then 10000: the doubling to 8000 is held at
  // half, and from there the next step is the whole limit.
  const uint64_t half = limit - limit / 2;
  if (room >= half || need > half)
    return limit;
  return std::min(std::max(2 * room, need), half);
}

uint32_t ArryReserve(Arry &array, uint32_t n) { return ArryReserveKeep(array, n, LengthOf(array)); }

uint32_t ArryReserveKeep(Arry &array, uint32_t n, uint32_t used) {
  const uint32_t target = n == 0 ? kFirstRoom : std::min(n, kMaxReaderElements);
  if (!HasData(array)) {
    Regrow(array, target, 0);
    return target;
  }
  const uint32_t length = LengthOf(array);
  // With nothing to keep, a long enough 1-D double array is reused. Resetting its ranges can
  // uncover more elements than length showed, so the length is asked again.
  if (used == 0 && length >= target && array.Rank() == 1 && array.Type() == ArrDouble) {
    array.ResetRanges(); // the storage's full range again
    return LengthOf(array);
  }
  // An array of another rank or type is rebuilt even when it is long enough, because the readers
  // write doubles into a 1-D array.
  if (length < target || array.Rank() != 1 || array.Type() != ArrDouble) {
    Regrow(array, target, used);
    return LengthOf(array);
  }
  if (length < n)
    return 0; // n lies beyond the limit
  return length;
}

uint32_t ArryReserveMore(Arry &array, uint32_t n) {
  const uint32_t more = std::min(n, kMaxReaderElements);
  if (!HasData(array)) {
    // Asking for no further values on an empty array gives 0 here; passed on to ArryReserve, a 0
    // would mean the default first room.
    if (more == 0)
      return 0;
    Regrow(array, more, 0);
    return more;
  }
  // The sum is formed in 64 bits so that it cannot wrap. The result is the total room, not the
  // part added.
  const uint64_t wanted = static_cast<uint64_t>(LengthOf(array)) + more;
  return ArryReserve(array, static_cast<uint32_t>(std::min<uint64_t>(wanted, UINT32_MAX)));
}

void ArryResizeDimKeep(Arry &array, int dimension, uint32_t count) {
  const int rank = array.Rank();
  // A rank below 1 or a dimension outside the array raises ArryError; no Guarded surrounds this
  // code, so the caller receives it.
  if (rank < 1 || dimension < 0 || dimension >= rank)
    throw ArryError(2, &array, dimension);
  uint32_t oldCounts[Arry::MaxRank], newCounts[Arry::MaxRank];
  array.GetCounts(oldCounts);
  std::copy(oldCounts, oldCounts + rank, newCounts);
  newCounts[dimension] = count;
  Arry fresh(array.Type(), rank, newCounts);
  if (count == 0) {
    array.Swap(fresh);
    return;
  }
  // Copy element by element over the range both arrays share; the last dimension varies
  // fastest, so the index vector counts like an odometer.
  int32_t index[Arry::MaxRank] = {};
  const uint32_t size = array.ElementSize();
  uint32_t shared[Arry::MaxRank];
  for (int d = 0; d < rank; ++d)
    shared[d] = std::min(oldCounts[d], newCounts[d]);
  // The loop below copies an element before it tests an index, so a shared range of zero has to
  // leave first.
  for (int d = 0; d < rank; ++d)
    if (shared[d] == 0) {
      array.Swap(fresh);
      return;
    }
  for (;;) {
    std::copy_n(array.ElementPtr(index, rank - 1), size, fresh.ElementPtr(index, rank - 1));
    int d = rank - 1;
    // With shared counts {2, 3} the index runs 00, 01, 02, 10, 11, 12. After 02 the last place
    // reaches 3, returns to 0 and carries into the first; a carry out of the first place makes d
    // negative and ends the copy.
    while (d >= 0 && static_cast<uint32_t>(++index[d]) == shared[d])
      index[d--] = 0;
    if (d < 0)
      break;
  }
  array.Swap(fresh);
}

int ReadRow(AsciiFile &file, Arry &array, uint32_t n, int flags, const char *&error) {
  error = nullptr;
  int result = 0;
  uint32_t count = 0;
  const char *thrown = Guarded([&]() -> const char * {
    // RR_KEEP_STORAGE has an effect on the room only if the array has data; an array of another
    // rank or type is replaced in either case.
    const bool keep = (flags & RR_KEEP_STORAGE) && HasData(array);
    if (!keep || array.Rank() != 1 || array.Type() != ArrDouble)
      Regrow(array, std::min(n, kMaxReaderElements), 0);
    uint32_t room = LengthOf(array);
    // Without RR_LIMIT_TO_N, n is merely the starting room and a longer line makes the array grow
    // past it.
    const uint32_t limit = (flags & RR_LIMIT_TO_N) ? n : kMaxReaderElements;
    for (;;) {
      // The loop comes back here after a read that returned 1, so a row whose last permitted value
      // also ends the line is not reported as too long.
      if (count >= limit) {
        result = RR_TOO_MANY;
        break;
      }
      if (count >= room) {
        // A room of 0 is passed on as 0, which ArryReserveKeep answers with its default first
        // room. No gain in room means the limit is reached.
        const uint32_t grown = ArryReserveKeep(
            array,
            room ? static_cast<uint32_t>(GrownRoom(room, room + 1ull,
                                                   std::min(limit, kMaxReaderElements)))
                 : 0,
            count);
        if (grown <= room) {
          result = RR_TOO_MANY;
          break;
        }
        room = grown;
      }
      double value;
      int got = 0;
      const int r = file.ReadValues(1, &value, got);
      if (got == 1) {
        int64_t step = 0;
        // The first element is looked up for each value because growing replaces the storage, and
        // kept storage may have a step of its own.
        char *first = array.FirstElementPtr(&step);
        *reinterpret_cast<double *>(first + static_cast<int64_t>(count) * step) = value;
        ++count;
      }
      if (r == 1)
        continue;
      if (r == 3) { // a field that is no value, with more after it
        if (count >= n) {
          result = 0;
        } else {
          // Filling does not raise count, so the filled places are not part of the final length;
          // they remain in the storage under RR_KEEP_STORAGE.
          if (flags & RR_FILL_MISSING) {
            int64_t step = 0;
            char *first = array.FirstElementPtr(&step);
            for (uint32_t i = count; i < std::min(n, room); ++i)
              *reinterpret_cast<double *>(first + static_cast<int64_t>(i) * step) =
                  file.missingValue;
          }
          result = (flags & RR_REPORT_SHORT) ? RR_TOO_FEW : 0;
        }
        break;
      }
      result = RR_LINE_DONE; // line end, a last field that is no value, or a read error
      break;
    }
    // After a stop in the middle of a line the rest is skipped, so that the next call starts on a
    // new line.
    if (!(result & RR_LINE_DONE) && !file.endOfFile && !(flags & RR_KEEP_REST)) {
      file.SkipLines(1);
      result |= RR_LINE_DONE;
    }
    // With RR_KEEP_STORAGE an empty line leaves the array's length as it is, so RR_EMPTY is what
    // tells the caller that nothing was read.
    if (count == 0) {
      result |= RR_EMPTY;
      if (!(flags & RR_KEEP_STORAGE))
        array.Clear();
    } else if (!(flags & RR_KEEP_STORAGE)) {
      CutTo(array, count);
    } else {
      array.SetRangeDim(0, static_cast<int32_t>(count), 1, 0);
    }
    return nullptr;
  });
  if (thrown) {
    error = thrown;
    return result;
  }
  if ((error = file.ErrorText()))
    return result;
  // One text at most is given, in this order of rank. A quiet flag silences its text but leaves
  // the result bit, and the next test still applies: a line that is both short and empty reports
  // missing data under RR_QUIET_TOO_FEW.
  if ((result & RR_TOO_MANY) && !(flags & RR_QUIET_TOO_MANY))
    error = DataFileErrorText(DFE_TOO_MANY_VALUES);
  else if ((result & RR_TOO_FEW) && !(flags & RR_QUIET_TOO_FEW))
    error = DataFileErrorText(DFE_TOO_FEW_VALUES);
  else if ((result & RR_EMPTY) && !(flags & RR_QUIET_EMPTY))
    error = DataFileErrorText(DFE_NO_DATA);
  return result;
}

const char *ReadAll(AsciiFile &file, Arry &array, int32_t &lines, uint32_t limit) {
  lines = 0;
  uint32_t count = 0;
  limit = std::clamp(limit, 1u, kMaxReaderElements);
  const char *error = Guarded([&]() -> const char * {
    uint32_t room = ArryReserveKeep(array, std::min(kFirstRoom, limit), 0);
    // The writes below index without a step, so they need a freshly built array and not reused
    // storage.
    Regrow(array, room, 0);
    for (;;) {
      double value;
      int got = 0;
      const int r = file.ReadValues(1, &value, got);
      if (got == 0) {
        // Blank lines and lines of skipped fields do not end the data; the end of the file,
        // a read error or a field that is no value (with a missing-value token) do.
        if (r == 0 && !file.endOfFile && !file.lastError)
          continue;
        break;
      }
      if (count >= room) {
        // The limit becomes an error when one more value arrives, so a file with exactly limit
        // values is accepted.
        if (room >= limit)
          return TooManyPointsText();
        room = ArryReserveKeep(array, static_cast<uint32_t>(GrownRoom(room, room + 1ull, limit)),
                               count);
      }
      reinterpret_cast<double *>(array.FirstElementPtr())[count++] = value;
      if (r == 0)
        ++lines;
    }
    return file.endOfFile && !file.lastError ? nullptr : file.ErrorText();
  });
  // The cut has its own guard and runs after a reading error too, so the caller still gets the
  // values read so far. A reading error takes precedence over a failed cut.
  const char *cut = Guarded([&]() -> const char * {
    CutTo(array, count);
    return nullptr;
  });
  if (error)
    return error;
  if (cut)
    return cut;
  return count ? nullptr : DataFileErrorText(DFE_NO_DATA);
}
