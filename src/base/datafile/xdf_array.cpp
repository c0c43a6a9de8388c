// Array entries: a 14-byte header, a dimension block and the element data, stored raw,
// compressed, or as a reference to an earlier array over the same data block.

#include "base/datafile/xdf_file.h"

#include "base/array/arry.h"
#include "base/array/arry_shape.h"
#include "base/datafile/le_bytes.h"
#include "base/engine/arry_op.h"
#include "base/text/any_error.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Five 16-bit fields and one 32-bit field: 5 * 2 + 4 = 14.
constexpr uint32_t kArrayHeader = 14;
// Deflate never expands more than this; larger claims are damage.
constexpr uint64_t kMaxInflateRatio = 1032;

// The header in file order. dimSize is the byte length of the dimension block that follows.
// dataSize is the unpacked size of the data, even when it is stored compressed; with XdfArrShared
// it is the ordinal of the array that holds the data instead.
struct ArrayHead {
  uint16_t tag, rank, type, flags, dimSize;
  uint32_t dataSize;
};

ArrayHead DecodeHead(const unsigned char *p) {
  return {GetU16(p), GetU16(p + 2), GetU16(p + 4), GetU16(p + 6), GetU16(p + 8), GetU32(p + 10)};
}

// An array whose records can be laid out without allocating a block (arrays of shape only).
class ShapeArry : public Arry {
public:
  // Fills in type, records and rank by hand, as there is no data block to build from. ReadArrayAt
  // has checked the rank against Arry::MaxRank before.
  ShapeArry(ArryType t, int r, const uint32_t *counts) {
    type = t;
    EnsureRecords(r);
    rank = static_cast<int8_t>(r);
    LayoutDims(counts, ArryElementSize(t));
  }
};

Arry *EmptyArray(ArryType type) { return new Arry(Arry(), type, 0); }

// A new block of n bytes with one reference held by the caller.
char *NewDataBlock(uint64_t n) {
  Arry holder;
  holder.AllocData(n);
  char *block = nullptr;
  // The caller's reference is taken while holder still has its own, so the block outlives holder.
  ShareBlock(block, holder.Data());
  return block;
}

// Floats stored with 4 bytes become doubles in place, last element first.
void WidenFloats(char *data, uint64_t count) {
  // Going backwards keeps unread floats intact: of 3 elements the last is read from bytes 8 to 11
  // and written to 16 to 23. Going forwards, the first double would overwrite the second float at
  // bytes 4 to 7.
  for (uint64_t i = count; i-- > 0;) {
    float f;
    std::memcpy(&f, data + 4 * i, 4);
    const double d = f;
    std::memcpy(data + 8 * i, &d, 8);
  }
}

} // namespace

// ---- writing --------------------------------------------------------------------

const char *xdfile::WriteArray(const Arry &array, bool compact, uint16_t aux) {
  // Counted before this entry gets its type, so it is the zero-based ordinal of the new array:
  // with 2 arrays in the container it is 2.
  const auto ordinal = static_cast<int32_t>(CountEntries(XDF_ARRAY));
  const uint32_t elementSize = array.ElementSize();
  // The compact form stores only the dimensions of the view; the full form stores every record
  // with its range, so the view can be rebuilt. An array without dimensions is written as a header
  // alone.
  const int rank = !array.Dims() ? 0 : compact ? array.Rank() : array.RecordCount();
  std::vector<unsigned char> head(kArrayHeader + (compact ? 4u : 20u) * rank, 0);
  uint16_t flags = compact || rank == 0 ? 0 : XdfArrFull;
  uint64_t count = rank ? 1 : 0;
  unsigned char *dims = head.data() + kArrayHeader;
  if (compact) {
    for (int n = 0; n < rank; ++n) {
      PutU32(dims + 4 * n, array.DimSize(n));
      count *= array.DimSize(n);
    }
  } else {
    // The full block holds all full lengths, then all start, count and step triples, then all
    // collapse values. For rank 2 these parts begin at 0, 8 and 32, 40 bytes in total. ReadArrayAt
    // uses the same offsets.
    for (int r = 0; r < rank; ++r) {
      const ArryDim &d = array.Dims()[r];
      PutU32(dims + 4 * r, d.fullLength);
      PutU32(dims + 4 * rank + 12 * r, d.start);
      PutU32(dims + 4 * rank + 12 * r + 4, d.count);
      PutU32(dims + 4 * rank + 12 * r + 8, d.step);
      PutU32(dims + 16 * rank + 4 * r, d.collapse);
      count *= d.fullLength;
    }
  }
  const uint64_t dataSize = count * elementSize;
  // The header's size field has 32 bits. The full form also writes straight from the block, so the
  // block must hold all the bytes claimed.
  if (dataSize > UINT32_MAX || (!compact && rank && dataSize > BlockSize(array.Data())))
    return ErrorText(DFE_ARRAY_TOO_LARGE);
  const bool shared = !compact && rank && BlockRefCount(array.Data()) > 1;
  uint32_t sizeField = static_cast<uint32_t>(dataSize);
  bool writeData = rank > 0;
  // When the block is already in the container, only the ordinal of the array that stored it is
  // written, in place of the size, and no data follows.
  if (shared && share.Mode() > 0) {
    const int32_t source = share.FindBlock(array.Data());
    if (source >= 0) {
      flags |= XdfArrShared;
      sizeField = static_cast<uint32_t>(source);
      writeData = false;
    }
  }
  // Compact data is neither compressed nor offered for sharing, since it is a copy of the view and
  // not the block itself.
  if (writeData && !compact) {
    if (shared)
      flags |= XdfArrShareable;
    if (UseCompression(dataSize))
      flags |= XdfArrCompressed;
  }
  // Checked before NewEntry, so that a lack of space adds no entry. The packed size is not known
  // yet, so the unpacked size is used.
  if (!Fits(head.size() + (writeData ? dataSize : 0)))
    return ErrorText(DFE_DISK_FULL);
  PutU16(head.data(), kXdfArrayTag);
  PutU16(head.data() + 2, static_cast<uint32_t>(rank));
  PutU16(head.data() + 4, array.Type());
  PutU16(head.data() + 6, flags);
  PutU16(head.data() + 8, static_cast<uint32_t>(head.size() - kArrayHeader));
  PutU32(head.data() + 10, sizeField);

  uint32_t entry = 0;
  if (const char *text = NewEntry(entry, aux))
    return text;
  if (WriteRaw(head.data(), head.size()) != head.size())
    return Fail(DFE_DISK_FULL);
  uint64_t stored = 0;
  if (writeData && compact) {
    if (Handle() > 0) {
      int fd = Handle();
      int32_t done = 0;
      // A leftover errno must not be reported as this write's error. OpWriteRaw works on a copy of
      // the handle, and a zero in it afterwards counts as failure.
      errno = 0;
      array.Apply(OpWriteRaw, &fd, &done);
      if (fd == 0)
        return Fail(errno && errno != ENOSPC ? errno : DFE_DISK_FULL);
    } else {
      // Other transports get a compact copy of the view.
      Arry copy(array, array.Type(), 0);
      if (DataFileError code = WriteCode(copy.Data(), dataSize))
        return Fail(code);
    }
    stored = dataSize;
  } else if (writeData) {
    bool raw = true;
    if (flags & XdfArrCompressed) {
      uint64_t packed = dataSize;
      // Only DFE_COMPRESS_FAILED leads to raw storage; other errors end the write. The texts are
      // compared as pointers, so ErrorText must give the same pointer for the same code.
      const char *text = WriteCompressed(array.Data(), packed);
      if (!text) {
        raw = false;
        stored = packed;
      } else if (text != ErrorText(DFE_COMPRESS_FAILED)) {
        return FailText(text);
      } else {
        // Stored raw after all: the flags must say so.
        unsigned char rawFlags[2];
        PutU16(rawFlags, flags & ~XdfArrCompressed);
        // The flags lie 6 bytes into the entry. The data position is kept and restored around the
        // patch, so the raw bytes go where this position points.
        const int64_t dataPos = Skip(0);
        if (Seek(int64_t{Entry(entry).offset} + 6) < 0 || WriteCode(rawFlags, 2) ||
            Seek(dataPos) < 0)
          return Fail(9);
      }
    }
    if (raw) {
      if (DataFileError code = WriteCode(array.Data(), dataSize))
        return Fail(code);
      stored = dataSize;
    }
    // Registered only after the data was written, so a later array can never refer to a block that
    // failed to reach the file.
    if (shared)
      share.Add(array.Data(), ordinal);
  }
  // Set last: after a failed write the entry has not been marked as an array here.
  SetEntryType(entry, XDF_ARRAY);
  AddDataSize(head.size() + stored);
  return nullptr;
}

// ---- reading --------------------------------------------------------------------

uint64_t xdfile::StreamLength(uint32_t index) {
  // The packed length is not stored in the entry, so this gives an upper bound: the distance to
  // the next entry in use, or to the end of the file. From position 1000 with the next used entry
  // at 1500 it is 500.
  const int64_t pos = Skip(0);
  if (pos < 0)
    return 0;
  int64_t end = Length();
  for (uint32_t i = index + 1; i <= last; ++i) {
    const XdfEntry e = Entry(i);
    if (e.type != XDF_FREE && e.type != XDF_DIR_EXTENSION) {
      end = std::min<int64_t>(end, e.offset);
      break;
    }
  }
  return end > pos ? static_cast<uint64_t>(end - pos) : 0;
}

// Reads the element data of the array entry at index (file at its data) into a new block of
// allocBytes; the stored bytes must fit that block.
const char *xdfile::ReadArrayData(const unsigned char *rawHead, uint32_t index, uint64_t allocBytes,
                                  char *&block) {
  block = nullptr;
  const ArrayHead h = DecodeHead(rawHead);
  const uint64_t stored = h.dataSize;
  // Floats double in size when widened, so 400 stored bytes need a block of 800.
  const uint64_t widened = h.type == ArrFloat ? 2 * stored : stored;
  if (widened > allocBytes || (h.type == ArrFloat && stored % 4))
    return ErrorText(DFE_BAD_OBJECT_SIZE);
  uint64_t srcLen = 0;
  if (h.flags & XdfArrCompressed) {
    srcLen = StreamLength(index);
    // Refuses an impossible claim before memory is allocated for it: 100 packed bytes may unpack
    // to at most 100 * 1032 + 64 = 103264 bytes.
    if (stored > srcLen * kMaxInflateRatio + 64)
      return ErrorText(DFE_UNPACK_FAILED);
  } else if (stored > Remaining()) {
    return ErrorText(DFE_UNEXPECTED_EOF);
  }
  block = NewDataBlock(allocBytes);
  const char *text = h.flags & XdfArrCompressed ? ReadCompressed(block, stored, srcLen)
                                                : ErrorText(ReadCode(block, stored));
  if (text) {
    ReleaseBlock(block);
    block = nullptr;
    return text;
  }
  // Must follow the complete read, as the floats fill the lower half of the space that the doubles
  // need.
  if (h.type == ArrFloat)
    WidenFloats(block, stored / 4);
  return nullptr;
}

// The data block of array `source` for an array that shares it and needs `bytes` of it, read
// from the source's own entry. Each source is read once per container: its block or its failure
// stays for every further sharer, so a file of many sharers costs one reading of their source,
// not one each.
const char *xdfile::ReadSharedSource(int32_t source, uint64_t bytes, char *&block) {
  block = nullptr;
  if (const XdfShareTable::Source *known = share.FindSource(source)) {
    ShareBlock(block, known->block);
    return known->error;
  }
  // SeekEntry moves current to the source. The caller is still working on its own entry, so both
  // exits below put it back.
  const uint32_t saved = current;
  const char *text = SeekEntry(source, XDF_ARRAY);
  const uint32_t sourceIndex = current;
  unsigned char srcRaw[kArrayHeader];
  if (!text)
    text = ErrorText(ReadCode(srcRaw, kArrayHeader));
  if (!text) {
    const ArrayHead s = DecodeHead(srcRaw);
    const uint64_t widened = s.type == ArrFloat ? 2ull * s.dataSize : s.dataSize;
    // The source must hold data of its own. Refusing one that is itself shared means there is no
    // chain of references to follow.
    if (s.tag != kXdfArrayTag)
      text = ErrorText(DFE_UNKNOWN_TYPE);
    else if (s.flags & XdfArrShapeOnly)
      text = ErrorText(DFE_ARRAY_NO_DATA);
    else if (s.flags & XdfArrShared)
      text = ErrorText(DFE_UNKNOWN_OBJECT);
    else if (widened < bytes) {
      // Only this sharer is too large for the source; others may fit.
      current = saved;
      // Leaves before AddSource, so this refusal is not recorded against the source.
      return ErrorText(DFE_BAD_OBJECT_SIZE);
    } else if (Skip(s.dimSize) < 0)
      text = ErrorText(DFE_UNEXPECTED_EOF);
    else
      text = ReadArrayData(srcRaw, sourceIndex, widened, block);
  }
  current = saved;
  share.AddSource(source, block, text);
  return text;
}

const char *xdfile::ReadArrayAt(uint32_t index, Arry *&out, bool acceptShapeOnly) {
  // Expects the file at the start of the entry. out stays null on failure; some failures come as
  // exceptions, which ReadArray turns into texts.
  out = nullptr;
  unsigned char raw[kArrayHeader];
  if (DataFileError code = ReadCode(raw, kArrayHeader))
    return ErrorText(code);
  const ArrayHead h = DecodeHead(raw);
  if (h.tag != kXdfArrayTag)
    return ErrorText(DFE_UNKNOWN_TYPE);
  if ((h.flags & XdfArrShapeOnly) && !acceptShapeOnly)
    return ErrorText(DFE_ARRAY_NO_DATA);
  if (h.rank > Arry::MaxRank)
    return ErrorText(DFE_TOO_MANY_DIMS);
  if (h.type >= ArryTypeCount)
    return ErrorText(DFE_UNKNOWN_TYPE);
  // Floats are handed out as doubles, so the sizes below count 8 bytes for each such element.
  const auto type = static_cast<ArryType>(h.type == ArrFloat ? int{ArrDouble} : int{h.type});
  if (h.dimSize == 0 || h.rank == 0) {
    out = EmptyArray(type);
    return nullptr;
  }
  const bool full = h.flags & XdfArrFull;
  // Rank 3 needs 60 bytes in the full form and 12 in the compact one. Together with the rank check
  // this keeps the read inside dims.
  if (h.dimSize != (full ? 20u : 4u) * h.rank)
    return ErrorText(DFE_BAD_OBJECT_SIZE);
  unsigned char dims[20 * Arry::MaxRank];
  if (DataFileError code = ReadCode(dims, h.dimSize))
    return ErrorText(code);
  uint32_t counts[Arry::MaxRank];
  uint64_t bytes = ArryElementSize(type);
  for (int r = 0; r < h.rank; ++r) {
    counts[r] = GetU32(dims + 4 * r);
    bytes *= counts[r];
    // Checking after each factor keeps the 64-bit product from overflowing, since both factors are
    // then below 2^32. A zero count must go too, as counts[r] - 1 is used as an index further
    // down.
    if (counts[r] == 0 || bytes > UINT32_MAX)
      return ErrorText(DFE_ARRAY_TOO_LARGE);
  }
  const int32_t ordinal = EntryOrdinal(static_cast<int32_t>(index), XDF_ARRAY);
  // Owned here until it is handed out, whatever a step below throws.
  std::unique_ptr<Arry> array;
  if (h.flags & XdfArrShapeOnly) {
    array = std::make_unique<ShapeArry>(type, h.rank, counts);
  } else if (h.flags & XdfArrShared) {
    const auto source = static_cast<int32_t>(h.dataSize);
    char *block = nullptr;
    // In a negative mode the block may already be known from reading its source; only otherwise is
    // it fetched through the source's entry.
    if (share.Mode() < 0)
      ShareBlock(block, share.FindOrdinal(source));
    // For the array with ordinal 3 only the sources 0 to 2 pass, so an array cannot name itself.
    if (!block) {
      // The source is an earlier array of this container.
      if (h.dataSize >= static_cast<uint32_t>(ordinal))
        return ErrorText(DFE_UNKNOWN_OBJECT);
      if (const char *text = ReadSharedSource(source, bytes, block))
        return text;
    }
    // The new Arry holds its own reference, so the local one is released after success as well as
    // after a throw.
    try {
      array = std::make_unique<Arry>(block, type, h.rank, counts);
    } catch (...) {
      ReleaseBlock(block);
      return ErrorText(DFE_BAD_OBJECT_SIZE);
    }
    ReleaseBlock(block);
  } else {
    // For floats, bytes was counted in doubles: 10 elements make 80 bytes here but 40 in the file.
    const uint64_t stored = h.type == ArrFloat ? bytes / 2 : bytes;
    if (h.dataSize != stored)
      return ErrorText(DFE_BAD_OBJECT_SIZE);
    char *block = nullptr;
    if (const char *text = ReadArrayData(raw, index, bytes, block))
      return text;
    try {
      array = std::make_unique<Arry>(block, type, h.rank, counts);
    } catch (...) {
      ReleaseBlock(block);
      throw;
    }
    ReleaseBlock(block);
    // Kept under this array's ordinal, so that later sharers find the block by FindOrdinal without
    // reading it again.
    if ((h.flags & XdfArrShareable) && share.Mode() < 0)
      share.Add(array->Data(), ordinal);
  }
  if (full) {
    try {
      ArryRange ranges[Arry::MaxRank];
      for (int r = 0; r < h.rank; ++r) {
        const unsigned char *t = dims + 4 * h.rank + 12 * r;
        ranges[r] = {static_cast<int32_t>(GetU32(t)), static_cast<int32_t>(GetU32(t + 4)),
                     static_cast<int32_t>(GetU32(t + 8))};
        // Ranges are limited to the full length; negative values are damage.
        if (ranges[r].start < 0 || ranges[r].count < 0 || ranges[r].step < 0)
          throw ArryError(1, array.get(), ranges[r].start);
        // A start beyond the end moves to the last element: with 10 elements, 12 becomes 9. A step
        // of 0 leaves the start as it is.
        if (ranges[r].step && static_cast<uint32_t>(ranges[r].start) >= counts[r])
          ranges[r].start = static_cast<int32_t>(counts[r] - 1);
      }
      array->SetRangeAll(ranges);
      for (int r = 0; r < h.rank; ++r) {
        // Zero means the dimension is not fixed; otherwise the value is index * stride + 1. With
        // stride 4 and length 5, 9 stands for index 2, while 10 is refused because 9 is no
        // multiple of 4.
        const uint32_t fixed = GetU32(dims + 16 * h.rank + 4 * r);
        if (!fixed)
          continue;
        const ArryDim &d = array->Dims()[r];
        if ((fixed - 1) % d.stride || (fixed - 1) / d.stride >= d.fullLength)
          throw ArryError(1, array.get(), static_cast<int32_t>(fixed));
        array->FixRecord(r, 0);
        // Written after FixRecord, which was called with index 0, so that the stored position is
        // the one that stays.
        array->Dims()[r].collapse = fixed;
      }
    } catch (const AnyError &error) {
      return FileErrorTextOf(error);
    }
  }
  out = array.release();
  return nullptr;
}

const char *xdfile::ReadArray(int32_t n, Arry *&out, bool acceptShapeOnly, int type) {
  out = nullptr;
  if (const char *text = SeekEntry(n, XDF_ARRAY))
    return text;
  Arry *array = nullptr;
  try {
    if (const char *text = ReadArrayAt(current, array, acceptShapeOnly))
      return text;
  } catch (const AnyError &error) {
    return FileErrorTextOf(error);
  } catch (const std::bad_alloc &) {
    return ErrorText(DFE_ARRAY_TOO_LARGE);
  }
  // A negative type means that the array keeps the type it was read with.
  if (type >= 0 && type != array->Type()) {
    if (type >= ArryTypeCount) {
      delete array;
      return ErrorText(DFE_UNKNOWN_TYPE);
    }
    if (array->Type() == ArrComplex) {
      delete array;
      return ErrorText(DFE_COMPLEX_TO_REAL);
    }
    try {
      // Only an array with data can be copied; one without becomes an empty array of the wanted
      // type. The old array is deleted after the conversion, since the copy reads from it.
      Arry *converted = array->Data()
                            ? new Arry(*array, static_cast<ArryType>(type), Arry::CopyWholeBlock)
                            : EmptyArray(static_cast<ArryType>(type));
      delete array;
      array = converted;
    } catch (const AnyError &error) {
      delete array;
      return FileErrorTextOf(error);
    } catch (const std::bad_alloc &) {
      delete array;
      return ErrorText(DFE_ARRAY_TOO_LARGE);
    }
  }
  out = array;
  return nullptr;
}

const char *xdfile::ReadArrayInto(int32_t n, Arry &array, bool acceptShapeOnly) {
  Arry *read = nullptr;
  if (const char *text = ReadArray(n, read, acceptShapeOnly, array.Type()))
    return text;
  // The caller's array is untouched until the read has succeeded. After the swap, read holds the
  // old contents, and deleting it frees them.
  array.Swap(*read);
  delete read;
  return nullptr;
}

const char *xdfile::ReadArrayShape(int32_t n, ArryShape &shape, int &type) {
  if (const char *text = SeekEntry(n, XDF_ARRAY))
    return text;
  unsigned char raw[kArrayHeader];
  if (DataFileError code = ReadCode(raw, kArrayHeader))
    return ErrorText(code);
  const ArrayHead h = DecodeHead(raw);
  if (h.tag != kXdfArrayTag)
    return ErrorText(DFE_UNKNOWN_TYPE);
  if (h.flags & XdfArrShapeOnly)
    return ErrorText(DFE_ARRAY_NO_DATA);
  if (h.rank > Arry::MaxRank)
    return ErrorText(DFE_TOO_MANY_DIMS);
  type = h.type == ArrFloat ? int{ArrDouble} : int{h.type};
  const int rank = h.dimSize ? h.rank : 0;
  // Both forms begin with one 4-byte length per dimension, so reading 4 * rank bytes is enough: a
  // full block of rank 2 has 40 bytes, of which 8 are read. The result therefore gives full
  // lengths and ignores stored ranges.
  if (uint32_t{h.dimSize} < 4u * rank)
    return ErrorText(DFE_BAD_OBJECT_SIZE);
  unsigned char dims[4 * Arry::MaxRank];
  if (DataFileError code = ReadCode(dims, 4u * rank))
    return ErrorText(code);
  ArryShape result(rank);
  for (int r = 0; r < rank; ++r)
    result[r] = GetU32(dims + 4 * r);
  // Assigned only after every read succeeded, so shape keeps its old value on an error.
  shape = result;
  return nullptr;
}
