// Arry::CreateJoined: two arrays concatenated along the last dimension or
// laminated along the first. Both operands are copied in by the engine's
// assignment, which converts their elements to the result's type.

#include "base/array/arry.h"
#include "base/engine/arry_op.h"
#include "base/text/any_error.h"

#include <algorithm>

namespace {

// The counts of a's visible dimensions from..rank-2 against b's from 0: every
// pair but the last must agree; on a mismatch the error carries a's count.
void CompareLeading(const uint32_t *a, int from, int rankA, const uint32_t *b, const Arry &first,
                    const uint32_t *firstCounts, int firstFrom) {
  // Passing first's counts separately lets the error report first's count even when a belongs to
  // the second operand.
  for (int i = from; i < rankA - 1; ++i)
    if (a[i] != b[i - from])
      throw ArryError(5, &first, static_cast<int32_t>(firstCounts[firstFrom + i - from]));
}

} // namespace

// The joined array is built completely in out, and result is replaced only after both operands
// have been copied.
Arry &Arry::CreateJoined(Arry &result, const Arry &first, int laminate, const Arry &second) {
  try {
    first.Validate();
    second.Validate();
    uint32_t c1[MaxRank], c2[MaxRank], counts[MaxRank];
    const int r1 = first.GetCounts(c1), r2 = second.GetCounts(c2);
    Arry out;
    // The higher type code wins, so joining an int32_t array with a double one gives doubles.
    const ArryType type = std::max(first.Type(), second.Type());

    if (!laminate) {
      if (r1 != r2)
        throw ArryError(5, &first, r1);
      // Mismatches here report the dimension number counted from 1, while the laminating branches
      // report a count.
      for (int i = 0; i < r1 - 1; ++i)
        if (c1[i] != c2[i])
          throw ArryError(5, &first, i + 1);
      std::copy(c1, c1 + r1, counts);
      // Joining 2x3 with 2x4 gives 2x7: first fills columns 0 to 2, second fills 3 to 6.
      counts[r1 - 1] = c1[r1 - 1] + c2[r1 - 1];
      out.Create(type, r1, counts);
      out.SetRangeDim(0, static_cast<int32_t>(c1[r1 - 1]), 1, r1 - 1);
      ApplyArray(out, OpAssign, first);
      out.SetRangeDim(static_cast<int32_t>(c1[r1 - 1]), static_cast<int32_t>(c2[r1 - 1]), 1,
                      r1 - 1);
      ApplyArray(out, OpAssign, second);
      // Without this reset, result would keep the range that was set for second.
      out.ResetRanges();
    } else if (r1 == r2) {
      // The new leading dimension needs a free place: at rank MaxRank the copy to counts + 1 would
      // run past the array.
      if (r1 > MaxRank - 1)
        throw ArryError(5, &first, r1);
      CompareLeading(c1, 0, r1, c2, first, c1, 0);
      counts[0] = 2;
      std::copy(c1, c1 + r1, counts + 1);
      out.Create(type, r1 + 1, counts);
      // Fixing dimension 0 leaves a target with first's rank; index 0 takes first and index 1
      // takes second.
      out.FixIndex(0, 0);
      ApplyArray(out, OpAssign, first);
      out.UnfixAll();
      out.FixIndex(1, 0);
      ApplyArray(out, OpAssign, second);
      out.UnfixAll();
    } else if (r1 == r2 + 1) {
      // Second becomes one more slab at the end: 4x2x3 with 2x3 gives 5x2x3, with second at index
      // 4.
      CompareLeading(c1, 1, r1, c2, first, c1, 1);
      std::copy(c1, c1 + r1, counts);
      counts[0] = c1[0] + 1;
      out.Create(type, r1, counts);
      out.SetRangeDim(0, static_cast<int32_t>(c1[0]), 1, 0);
      ApplyArray(out, OpAssign, first);
      // The range covers only 0 to c1[0] - 1, so it is lifted before index c1[0] is fixed.
      out.ResetRanges();
      out.FixIndex(static_cast<int32_t>(c1[0]), 0);
      ApplyArray(out, OpAssign, second);
      out.UnfixAll();
    } else if (r2 == r1 + 1) {
      // The mirrored case: first becomes slab 0 and second's slabs move up by one, which keeps the
      // operand order.
      CompareLeading(c2, 1, r2, c1, first, c1, 0);
      counts[0] = c2[0] + 1;
      std::copy(c1, c1 + r1, counts + 1);
      out.Create(type, r2, counts);
      out.FixIndex(0, 0);
      ApplyArray(out, OpAssign, first);
      out.UnfixAll();
      out.SetRangeDim(1, static_cast<int32_t>(c2[0]), 1, 0);
      ApplyArray(out, OpAssign, second);
      out.ResetRanges();
    } else {
      throw ArryError(5, &first, r1);
    }
    result.Clear();
    result.Swap(out);
  } catch (...) {
    // A failed join leaves result empty instead of holding its former contents.
    result.Clear();
    throw;
  }
  return result;
}
