#pragma once
// Pieces the image readers share: opening from the detection's handle, the bounds on what a
// file of a given size may make us allocate, and the writer of converted rows into a prepared
// target.

#include "base/array/arr_iter.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class ImageFileIter;

// Result of a reader step of the dispatch: no pixel source, a source that still gets the
// bad-pixel interpolation and crop, or one that the reader decoded and cropped itself.
enum ReaderResult : int { ReaderFailed = -1, ReaderPostProcess = 0, ReaderDone = 1 };

// Runs a reader's core step; running out of memory (also as a too long container) sets the
// out-of-memory message and gives -1.
template <class Iter, class Step> int RunReaderStep(Iter &it, Step &&step);

// Opens name (a regular file only) for binary reading, or takes over fd (>= 0), which is closed
// on failure. Null when neither works.
FILE *OpenImageStream(const char *name, int fd);
// Bytes in the file (-1 unknown).
int64_t StreamLength(FILE *file);

// Budgets of what an image file may make a reader allocate. They count the bytes a reader
// allocates for the decoded picture against the bytes of image data the file really holds (not
// its length, which comments and padding can inflate).
//
// Deflate streams of n bytes inflate to at most about 1032 n bytes; a stored size beyond that
// cannot come from the data.
bool DeflateCanProduce(uint64_t storedBytes, uint64_t compressedBytes);
// Whether decodedBytes may be allocated before the compressed data have been decoded: a small
// multiple of the data bytes, or a few megabytes. Beyond that a reader decodes the data once
// without keeping them and allocates only when they really fill the picture.
bool AllocateUpFront(uint64_t decodedBytes, uint64_t dataBytes);
// The most bytes AllocateUpFront accepts for data of that size.
uint64_t UpFrontBytes(uint64_t dataBytes);

// Whether a load taking `bytes` fits in `room`, the memory the process could obtain before the
// load began (ObtainableMemoryBytes). When it does not, the load context gets the out-of-memory
// message with both sizes, to be told before anything of that size is allocated.
bool LoadHasRoom(uint64_t bytes, uint64_t room, ImageFileIter &it);
// The refusal of work that would take more memory than the process can obtain: the message
// with what it needs and what there is (kImgTextNoMemoryForImage).
std::string NoMemoryText(uint64_t bytes, uint64_t room);

// The bytes of a file that ranges [from, to) of it (strips, tiles, cells) cover, each byte counted
// once however many ranges name it, and whether any two ranges share bytes: data that name the
// same bytes many times would otherwise pass for far more than the file holds. Ranges that follow
// one another, as writers store them, are joined as they come; the others are kept and sorted.
class ByteRangeCover {
public:
  // An empty range counts nothing. Throws std::bad_alloc when the ranges kept do not fit.
  void Add(uint64_t from, uint64_t to);
  uint64_t Bytes();
  bool Shared();

private:
  void Merge();
  std::vector<std::pair<uint64_t, uint64_t>> runs_;
  uint64_t end_ = 0, bytes_ = 0;
  bool ordered_ = true, shared_ = false;
};

// Receives rows of a picture from the top and writes them into the target rows from the last
// one down (targets are bottom-up). Arrays whose rows are far apart in memory (the row index
// innermost) are written a band of rows at a time, so that each column's part of the band is
// one run of memory.
class TopDownRowWriter {
public:
  // Over the cursor of a prepared target: a dRGB16 array (array16) or a 24-bit bitmap.
  void Begin(const Arr2DIter &target, bool array16);
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  // Storage for the next row: width uint64 pixels (array) or 3 x width bytes B, G, R (bitmap);
  // null after the last row.
  uint64_t *NextArrayRow();
  uint8_t *NextDibRow();
  // Writes what is still buffered.
  void Finish();

private:
  void Flush();
  char *base = nullptr;
  int64_t step0 = 0, step1 = 0;
  int32_t width = 0, height = 0;
  int32_t rowsGiven = 0;
  int32_t bandStart = 0, bandRows = 0;
  bool deferred = false; // an array written one row behind, through the band buffer
  static constexpr int32_t kBand = 8;
  std::vector<uint64_t> band;
};

template <class Iter, class Step> int RunReaderStep(Iter &it, Step &&step) {
  try {
    return step();
  } catch (const std::bad_alloc &) {
    it.SetOutOfMemory();
  } catch (const std::length_error &) {
    it.SetOutOfMemory();
  }
  return -1;
}
