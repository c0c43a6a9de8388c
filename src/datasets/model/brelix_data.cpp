/*
 * Keeps a data set's comment, file name and flags, empties the set for reuse, and merges one check
 * box state over several sets. Null texts count as empty, and comment writes are bounded by
 * kCommentRoom.
 */
#include "datasets/model/brelix_data.h"

#include "base/text/text_routines.h"

#include <cstring>

namespace {
// The comment is refused an addition from this length on.
constexpr size_t kAppendLimit = 77;
constexpr int32_t kCheckStateDone = 12348;
} // namespace

void BrelixData::SetComment(const char *text) { StrCopyN(comment, text ? text : "", kCommentRoom); }

bool BrelixData::AppendComment(const char *text) {
  if (!text || !text[0])
    return false;
  const size_t length = strnlen(comment, kCommentRoom);
  // At 76 bytes the separator makes 78, and one byte of text still fits before the terminator.
  if (length >= kAppendLimit)
    return false;
  if (length)
    StrAppendN(comment, ", ", kCommentRoom);
  StrAppendN(comment, text, kCommentRoom);
  return true;
}

void BrelixData::SetFileName(const char *text) { fileName = text ? text : ""; }

void BrelixData::SetFlags(bool set, uint32_t mask) {
  if (set)
    flags |= mask;
  else
    flags &= ~mask;
}

void BrelixData::Reset() {
  fileName.clear();
  FreeDataLabels();
  comment[0] = 0;
  flags &= ~uint32_t{DsModified};
  X.Clear();
  Y.Clear();
  Z.Clear();
}

int GetPlotDim(const d2DSet &set) {
  return XYZKind(ClassifyXYZ(&set.X, &set.Y, set.noZ ? nullptr : &set.Z));
}

std::unique_ptr<char[]> NewCommentBuffer(const char *text) {
  auto buffer = std::make_unique<char[]>(kCommentRoom);
  StrCopyN(buffer.get(), text ? text : "", kCommentRoom);
  return buffer;
}

void MergeCheckState(int32_t state[2], int32_t value) {
  if (state[1] == kCheckStateDone)
    return;
  // From {2, 2} the value 1 gives {1, 2}; a later 0 gives {2, 12348}, which ends further changes.
  if (state[1] == state[0]) {
    state[0] = value;
    return;
  }
  if (value != state[0]) {
    state[0] = state[1];
    state[1] = kCheckStateDone;
  }
}
