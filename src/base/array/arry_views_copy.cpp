// Copies and shared views of arrays, complex part views and their splitting.

#include "base/array/arry.h"
#include "base/array/arry_views.h"
#include "base/engine/arry_op.h"
#include "base/text/any_error.h"

namespace {
// Which part of the values a copy takes: 0 the value, 1 real, 2 imaginary.
int PartOf(uint32_t flags) {
  if (!(flags & Arry::CopyRealPart))
    return 0;
  return (flags & Arry::CopyImagPart) ? 2 : 1;
}
// The engine's element operation that copies that part with conversion.
int32_t PartOp(int part) { return part == 0 ? OpAssign : part == 1 ? OpRealPart : OpImagPart; }
} // namespace

Arry::Arry(const Arry &source, ArryType t, uint32_t flags) {
  type = t;
  CopyFrom(source, flags);
}

void Arry::CopyFrom(const Arry &src, uint32_t flags) {
  if (&src == this) {
    Assign(src, flags);
    return;
  }
  Clear();
  if (!src.records)
    return;
  const int part = PartOf(flags);
  try {
    if (flags & CopyShare) {
      // A part view reads the doubles inside a complex block.
      if (part && src.type != ArrComplex)
        throw ArryError(8, &src, src.type);
      if (part && type != ArrDouble)
        throw ArryError(8, this, type);
      CopyRecords(src);
      rank = src.rank;
      ShareData(src);
      if (!part)
        type = src.type;
      if (flags & CopyAllRecords) {
        for (int r = 0; r < recordCount; ++r) {
          ArryDim &d = records[r];
          d.start = 0;
          d.count = d.fullLength;
          d.step = 1;
          d.collapse = 0;
        }
        rank = static_cast<int8_t>(recordCount);
      }
      if (part) {
        // The last record always has stride 16 over complex data.
        ArryDim &d = records[recordCount - 1];
        const uint32_t imag = part == 2 ? 1 : 0;
        d.fullLength *= 2;
        d.stride /= 2;
        d.start = d.start * 2 + imag;
        d.step *= 2;
        if (d.collapse)
          d.collapse += imag * 8;
      }
      return;
    }

    if (flags & CopyWholeBlock) {
      Arry whole;
      whole.CopyFrom(src, CopyShare | CopyAllRecords);
      uint32_t fulls[MaxRank];
      src.GetFullLengths(fulls);
      Create(Type(), src.recordCount, fulls);
      if (!(flags & CopyLayoutOnly)) {
        if (!part && type == src.type)
          CopyViewBytes(*this, whole);
        else
          ApplyArray(*this, PartOp(part), whole);
      }
      if (!(flags & CopyAllRecords))
        CopyLayout(src);
      return;
    }

    // Compact copy: collapsed dimensions vanish, sub-ranges become full.
    uint32_t counts[MaxRank];
    src.GetCounts(counts);
    Create(Type(), src.rank, counts);
    if (flags & CopyLayoutOnly)
      return;
    if (!part && type == src.type)
      CopyViewBytes(*this, src);
    else
      ApplyArray(*this, PartOp(part), src);
  } catch (...) {
    Clear();
    throw;
  }
}

void Arry::Assign(const Arry &src, uint32_t flags) {
  if (&src != this) {
    Clear();
    if (src.records)
      CopyFrom(src, flags);
    return;
  }
  if (!records) {
    Clear();
    return;
  }
  // Built aside, so that the source stays intact until the result is complete.
  Arry result;
  result.type = type;
  result.CopyFrom(*this, flags);
  Swap(result);
}

void Arry::CopyLayout(const Arry &src) {
  if (!records || !src.records || recordCount != src.recordCount)
    throw ArryError(5, &src, src.recordCount);
  for (int r = 0; r < recordCount; ++r)
    if (records[r].fullLength != src.records[r].fullLength)
      throw ArryError(5, &src, r);
  const uint32_t own = ElementSize(), theirs = src.ElementSize();
  for (int r = 0; r < recordCount; ++r) {
    ArryDim &d = records[r];
    const ArryDim &s = src.records[r];
    d.start = s.start;
    d.count = s.count;
    d.step = s.step;
    d.collapse = s.collapse ? (s.collapse - 1) / theirs * own + 1 : 0;
  }
  rank = src.rank;
}

void Arry::MakeUnique() {
  if (IsShared())
    Assign(*this, 0);
}

void Arry::ViewAllParts() {
  if (!records || type != ArrDouble)
    return;
  ArryDim &d = records[recordCount - 1];
  if (d.step % 2 != 0)
    return;
  const bool odd = d.collapse ? ((d.collapse - 1) / d.stride) % 2 != 0 : false;
  d.start &= ~1u;
  d.step /= 2;
  // Doubling the count stays inside the dimension for the interleaved view
  // (step 2 becoming 1); for wider steps it is limited to what the dimension
  // holds, so that the view never reaches past the block.
  const uint32_t available = (d.fullLength - d.start - 1) / d.step + 1;
  const uint64_t twice = static_cast<uint64_t>(d.count) * 2;
  d.count = static_cast<uint32_t>(twice < available ? twice : available);
  if (odd)
    d.collapse -= d.stride;
}

void SplitComplex(const Arry &source, Arry *real, Arry *imag, int mode) {
  if (source.Type() != ArrComplex)
    throw ArryError(8, &source, source.Type());
  // A target that is the source itself would overwrite parts still to be read.
  Arry copy;
  const Arry *src = &source;
  if (real == &source || imag == &source) {
    copy.Assign(source, Arry::CopyShare);
    copy.Assign(copy, 0);
    src = &copy;
  }
  Arry *targets[2] = {real, imag};
  for (int p = 0; p < 2; ++p) {
    Arry *t = targets[p];
    if (!t)
      continue;
    const uint32_t partFlags = Arry::CopyRealPart | (p ? uint32_t{Arry::CopyImagPart} : 0u);
    if (mode == 2 || (mode == 1 && !t->SameShape(*src)) || !t->Dims()) {
      t->Assign(*src, partFlags);
      continue;
    }
    Arry view;
    view.CopyFrom(*src, Arry::CopyShare | partFlags);
    if (t->SameShape(view))
      ConvertView(*t, view, 0);
    else
      t->SetValues(view); // broadcast over the target's leading dimensions
  }
}
