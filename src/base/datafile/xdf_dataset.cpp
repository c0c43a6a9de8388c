// Data-set entries (a named group of arrays) and the reading side of data-set objects.

#include "base/datafile/xdf_file.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/curve_data.h"
#include "base/datafile/le_bytes.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"

#include <bit>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kDataSetSize = 84;
constexpr uint32_t kAppHeaderSize = 44;
constexpr uint16_t kAppDataSetTag = 26191;
constexpr int kMaxSetArrays = 3;

void CopyName(char *name, const unsigned char *field) {
  if (!name)
    return;
  // One byte more than the field, so a name that fills it completely still ends in a zero.
  char raw[kXdfTitleRoom + 1] = {};
  std::memcpy(raw, field, kXdfTitleRoom);
  CopyText80(name, ToUtf8(raw).c_str());
}

void ReleaseArrays(Arry **arrays, int n) {
  for (int i = 0; i < n; ++i) {
    delete arrays[i];
    arrays[i] = nullptr;
  }
}

// Moves a read array into a member of the set, or empties the member.
void TakeInto(Arry &member, Arry *&read) {
  if (read) {
    member = std::move(*read);
    delete read;
    read = nullptr;
  } else {
    member.Clear();
  }
}

} // namespace

// Writes a body with the ordinal of the first array, the number of arrays and the name, then the
// arrays as entries of their own. The reader finds them by counting on from that ordinal, so no
// other array may be written in between. With 5 arrays in the file and count 3, the body holds 5
// and 3, and the arrays get the ordinals 5, 6 and 7.
const char *xdfile::WriteDataSet(const Arry *const *arrays, int count, bool compact,
                                 const char *name, uint16_t arrayAux) {
  const uint16_t aux = static_cast<uint16_t>(count);
  const int stored = count == kXdfThreeArrays ? 3 : count;
  if (stored < 0 || stored > 0xFFFF)
    return ErrorText(DFE_BAD_OBJECT_SIZE);
  unsigned char body[kDataSetSize] = {};
  // Ordinals start at 0, so the number of arrays present now is the ordinal of the next one. It
  // has to be taken before the first WriteArray.
  PutU16(body, CountEntries(XDF_ARRAY));
  PutU16(body + 2, static_cast<uint32_t>(stored));
  CopyText80(reinterpret_cast<char *>(body + 4), name);
  uint32_t entry = 0;
  if (const char *text = NewEntry(entry, aux))
    return text;
  if (DataFileError code = WriteCode(body, kDataSetSize))
    return Fail(code);
  // Until here the entry still has the type XDF_FREE, so a failed body write leaves no data set in
  // the directory.
  SetEntryType(entry, XDF_DATASET);
  AddDataSize(kDataSetSize);
  for (int i = 0; i < stored; ++i) {
    // A null array is written as an empty one, which keeps the ordinals of the arrays after it in
    // step with their positions.
    static const Arry empty;
    if (const char *text = WriteArray(arrays[i] ? *arrays[i] : empty, compact, arrayAux))
      return text;
  }
  return nullptr;
}

namespace {
// How many of the three arrays a data-set object writes, and the aux of its entry.
int DataSetArrayCount(const Arry *const arrays[3], bool noZ, int count) {
  if (count == kXdfThreeArrays)
    return 3;
  if (count > 0)
    return std::min(count, 3);
  const int most = count == -1 && noZ ? 2 : 3;
  // Counts up to the last filled array, not the filled ones: with X and Z filled and Y empty the
  // result is 3, so Z keeps its place. All empty gives 0.
  int present = 0;
  for (int i = 0; i < most; ++i)
    if (arrays[i] && arrays[i]->Dims())
      present = i + 1;
  return present;
}

// The aux can differ from the number of arrays: three arrays classified as surface or cloud are
// marked kXdfThreeArrays, which WriteDataSet turns back into 3 stored arrays.
int DataSetAux(const Arry *const arrays[3], int count) {
  if (count == 3 && (ClassifyXYZ(arrays[0], arrays[1], arrays[2]) & (XyzSurface | XyzCloud)))
    return kXdfThreeArrays;
  return count;
}
} // namespace

const char *xdfile::WriteDataSetObject(const d2DSet &set, int count, bool compact, const char *name,
                                       uint16_t arrayAux) {
  const Arry *arrays[3] = {&set.X, &set.Y, &set.Z};
  count = DataSetArrayCount(arrays, set.noZ, count);
  return WriteDataSet(arrays, DataSetAux(arrays, count), compact, name, arrayAux);
}

const char *xdfile::WriteCurveData(const CurveData &curve, int count, bool compact,
                                   const char *name, uint16_t arrayAux) {
  const Arry *arrays[3] = {curve.arrays[0], curve.arrays[1], curve.arrays[2]};
  count = DataSetArrayCount(arrays, curve.noZ, count);
  return WriteDataSet(arrays, DataSetAux(arrays, count), compact, name, arrayAux);
}

// With n >= 0 and a positive aux, n counts only the data sets of that aux; a negative n takes the
// current entry. A negative aux asks for a number of arrays instead, and missing ones become null.
// Slots beyond the wanted number are not touched, so callers preset them with null. The caller
// owns the arrays returned.
const char *xdfile::ReadDataSetArrays(int32_t n, Arry **arrays, int32_t aux, int type, char *name,
                                      uint16_t *arrayAux) {
  if (n >= 0 && aux > 0) {
    // n counts the data sets with that aux: make it the ordinal among all of them.
    int32_t seen = 0, ordinal = 0, found = -1;
    for (uint32_t i = 0; i <= last; ++i) {
      const XdfEntry e = Entry(i);
      if (e.type == XDF_FREE)
        break;
      if (e.type != XDF_DATASET)
        continue;
      // seen advances only on a matching aux, ordinal on every data set passed. With the aux
      // values 2, 3, 2 and n = 1, aux = 2, the third data set is found and n becomes 2.
      if (e.aux == aux && seen++ == n) {
        found = ordinal;
        break;
      }
      ++ordinal;
    }
    if (found < 0)
      return ErrorText(IsOpen() ? DFE_UNKNOWN_OBJECT : DFE_NOT_OPEN_READ);
    n = found;
  }
  if (const char *text = SeekEntry(n < 0 ? -1 : n, XDF_DATASET))
    return text;
  const uint16_t ownAux = CurrentAux();
  unsigned char body[kDataSetSize];
  if (DataFileError code = ReadCode(body, kDataSetSize))
    return ErrorText(code);
  const uint16_t first = GetU16(body);
  const uint16_t stored = GetU16(body + 2);
  CopyName(name, body + 4);
  if (arrayAux)
    *arrayAux = GetEntryAux(first, XDF_ARRAY);
  // A null arrays pointer is the way to get just the name and the aux of the first array.
  if (!arrays)
    return nullptr;
  // If three arrays are asked for and two are stored, wanted is 3 and reading is 2, so arrays[2]
  // becomes null.
  int wanted = stored;
  if (aux < 0 && ownAux != -aux)
    wanted = aux == -kXdfThreeArrays ? 3 : -aux;
  // The caller has room for three arrays at most.
  wanted = std::min(wanted, kMaxSetArrays);
  const int reading = std::min<int>(wanted, stored);
  for (int i = reading; i < wanted; ++i)
    arrays[i] = nullptr;
  for (int i = 0; i < reading; ++i) {
    arrays[i] = nullptr;
    if (const char *text = ReadArray(first + i, arrays[i], false, type)) {
      ReleaseArrays(arrays, i);
      return text;
    }
  }
  return nullptr;
}

// The set changes only after all arrays have been read, so a failed read leaves it as it was.
const char *xdfile::ReadDataSetObject(int32_t n, d2DSet &set, int32_t aux, char *name,
                                      uint16_t *arrayAux) {
  if (aux < 0)
    aux = set.noZ ? 2 : kXdfThreeArrays;
  Arry *read[kMaxSetArrays] = {};
  if (const char *text = ReadDataSetArrays(n, read, aux, ArrDouble, name, arrayAux))
    return text;
  TakeInto(set.X, read[0]);
  TakeInto(set.Y, read[1]);
  if (!set.noZ)
    TakeInto(set.Z, read[2]);
  // TakeInto has nulled the slots it took; what is left to delete is a third array read for a set
  // without Z.
  ReleaseArrays(read, kMaxSetArrays);
  return nullptr;
}

const char *xdfile::ReadAppDataSetHeader(int32_t n, unsigned char *header) {
  if (const char *text = SeekEntry(n, XDF_APP_DATASET))
    return text;
  if (DataFileError code = ReadCode(header, kAppHeaderSize))
    return ErrorText(code);
  return GetU16(header) == kAppDataSetTag ? nullptr : ErrorText(DFE_UNKNOWN_TYPE);
}

// Expects current at the last entry handled before the optional ones. Bits 18 and 19 each stand
// for one entry to step over, and bits 0 to 2 tell which of X, Y and Z are stored. With none of
// these three the set stays unchanged; otherwise it is emptied before reading.
const char *xdfile::ReadAppDataSetArrays(uint32_t flags, d2DSet &set) {
  if (flags & (1u << 18))
    NextEntry();
  if (flags & (1u << 19))
    NextEntry();
  if (!(flags & 7))
    return nullptr;
  NextEntry();
  set.X.Clear();
  set.Y.Clear();
  set.Z.Clear();
  Arry *read[kMaxSetArrays] = {};
  if (const char *text =
          ReadDataSetArrays(-1, read, std::popcount(flags & 7), ArrDouble, nullptr, nullptr))
    return text;
  // Arrays are stored without gaps and are moved to their places from the back. For flags 6 (Y and
  // Z), read[0] holds Y and read[1] holds Z: Z goes to read[2] first, then Y to read[1], and X is
  // left null.
  if ((flags & 4) && !read[2]) {
    Arry *&from = read[1] ? read[1] : read[0];
    std::swap(read[2], from);
  }
  if ((flags & 2) && !read[1])
    std::swap(read[1], read[0]);
  TakeInto(set.X, read[0]);
  TakeInto(set.Y, read[1]);
  TakeInto(set.Z, read[2]);
  return nullptr;
}

const char *xdfile::ReadAppDataSet(int32_t n, d2DSet &set, char *name, uint32_t *id) {
  unsigned char header[kAppHeaderSize];
  if (name)
    name[0] = 0;
  if (const char *text = ReadAppDataSetHeader(n, header))
    return text;
  if (id)
    *id = GetU32(header + 4);
  const uint32_t flags = GetU32(header + 8);
  if (flags & (1u << 17)) {
    NextEntry();
    if (name) {
      const uint32_t at = current;
      NewStr list;
      if (const char *text = ReadStrings(-1, list)) {
        // Other errors of the list are passed over and leave the name empty. The texts are
        // compared as pointers, so ErrorText has to return the same pointer for the same code.
        if (text == ErrorText(DFE_UNEXPECTED_EOF) || text == ErrorText(DFE_UNKNOWN_OBJECT))
          return text;
      } else {
        CopyText80(name, list.text);
      }
      // The entries behind the list are found by stepping on from it, so current must be at the
      // list again whatever ReadStrings did.
      current = at;
    }
  }
  return ReadAppDataSetArrays(flags, set);
}

// Tries the headers by ordinal until the id matches. Running out of entries ends the loop with the
// error of SeekEntry, which is then the result, and so does a header with another tag. The current
// entry is restored in each case, the file position is not.
const char *xdfile::FindAppDataSet(uint32_t id, d2DSet &set) {
  const uint32_t saved = current;
  const char *result = nullptr;
  for (int32_t i = 0;; ++i) {
    unsigned char header[kAppHeaderSize];
    result = ReadAppDataSetHeader(i, header);
    if (result)
      break;
    if (GetU32(header + 4) != id)
      continue;
    const uint32_t flags = GetU32(header + 8);
    if (flags & (1u << 17))
      NextEntry();
    result = ReadAppDataSetArrays(flags, set);
    break;
  }
  current = saved;
  return result;
}
