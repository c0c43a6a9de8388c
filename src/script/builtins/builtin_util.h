#pragma once
// Shared argument handling of the numeric built-in families: numeric checks, temporary
// results, object notation (in-place work on the object's own array) and dense double copies.

#include "base/array/arry.h"
#include "base/array/script_value.h"
#include "script/script_values.h"

#include <cstdint>
#include <memory>

class BrelixData;

[[noreturn]] void BuiltinFail(const char *text);

// Argument i, or a missing-argument value when the call supplied fewer.
const ScriptValue &BuiltinArg(const ScriptValue *args, int32_t count, int32_t i);
inline bool IsMissingArg(const ScriptValue *args, int32_t count, int32_t i) {
  return BuiltinArg(args, count, i).kind == SvMissing;
}
inline bool IsObjectCall(int32_t symbol) { return symbol < 0; }

// Numbers and arrays only ("Numerischer Parameter erwartet!"); arrays must hold data.
void RequireNumeric(const ScriptValue &v);
inline bool IsArrayValue(const ScriptValue &v) { return SvIsArrayKind(v.kind); }

// A dense double copy of an array's view (complex arrays: ArryError 8).
std::unique_ptr<Arry> DenseDoubles(const Arry &a);
inline double *DoublesOf(Arry &a) { return reinterpret_cast<double *>(a.FirstElementPtr()); }
inline const double *DoublesOf(const Arry &a) {
  return reinterpret_cast<const double *>(a.FirstElementPtr());
}
std::unique_ptr<Arry> NewDoubles(int rank, const uint32_t *counts);
std::unique_ptr<Arry> NewDoubles1D(uint32_t n);

// Hands a new array over to the result as a temporary array.
void SetTempResult(ScriptValue &result, std::unique_ptr<Arry> array);

// The object's array for in-place work ("Diese Funktion benötigt ein statisches Array!").
Arry &ObjectArray(ScriptValue &object);
// After in-place work: change notification and a copy of the object value as the result.
void FinishObject(ScriptValue &result, ScriptValue &object);
// Replaces the object's contents by a new array (keeping the object's array record).
void ReplaceContents(Arry &target, Arry &source);

// The existing data set a data-set handle names (the context's access texts otherwise).
BrelixData *DataSetOf(const ScriptValue &v);
// Marks the data set at index, or the one a data-set handle names, changed.
void MarkSetChanged(int32_t index);
void MarkSetChanged(const ScriptValue &v);
// Shape flags of a data set's columns (ClassifyXYZ); a set without Z counts none.
uint32_t ShapeOf(const BrelixData &d);

// Shape rule for operations that build a new array: the operand with more dimensions gives
// the shape, the other must equal its trailing dimensions (ArryError 10). Returns the counts of
// the larger and the index at which the smaller repeats.
void CheckTrailingShape(const Arry &a, const Arry &b);

// Elements of a number or array argument as a dense double array (number: 1 element).
std::unique_ptr<Arry> ValueAsDoubles(const ScriptValue &v);

// Combines two numeric values element by element into a new double result under the shape rule
// for new arrays; two numbers give a number.
template <class F>
void CombineNew(ScriptValue &result, const ScriptValue &l, const ScriptValue &r, F fn) {
  RequireNumeric(l);
  RequireNumeric(r);
  const bool la = IsArrayValue(l), ra = IsArrayValue(r);
  if (!la && !ra) {
    SvSetNumber(result, fn(SvNumberOf(l), SvNumberOf(r)));
    return;
  }
  auto a = ValueAsDoubles(l);
  auto b = ValueAsDoubles(r);
  if (la && ra)
    CheckTrailingShape(*a, *b);
  const bool aLarger = la && (!ra || a->Rank() >= b->Rank());
  const Arry &big = aLarger ? *a : *b;
  uint32_t counts[Arry::MaxRank];
  const int rank = big.GetCounts(counts);
  auto out = NewDoubles(rank, counts);
  double *o = DoublesOf(*out);
  const double *p = DoublesOf(*a), *q = DoublesOf(*b);
  const uint32_t n = out->Count(), na = a->Count(), nb = b->Count();
  for (uint32_t i = 0, ia = 0, ib = 0; i < n; ++i) {
    o[i] = fn(p[ia], q[ib]);
    if (++ia == na)
      ia = 0;
    if (++ib == nb)
      ib = 0;
  }
  SetTempResult(result, std::move(out));
}
