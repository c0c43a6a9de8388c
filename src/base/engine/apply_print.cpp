// Printing of the elements through the process-wide output function.

#include "base/array/arry_type.h"
#include "base/engine/arry_op.h"
#include "base/engine/element_convert.h"
#include "base/engine/engine_internal.h"
#include "base/engine/engine_walk.h"
#include "base/text/any_error.h"
#include "base/text/float_specials.h"

#include <cstdint>
#include <cstring>

namespace {

Arry::PrintFunction printFunction = nullptr;

// One element through fn; its answer (-1 skips the rest of the line).
int PrintElement(Arry::PrintFunction fn, int type, const char *format, const char *p) {
  switch (type) {
  case ArrChar:
    return fn(format, static_cast<int>(*reinterpret_cast<const int8_t *>(p)));
  case ArrInt:
    return fn(format, static_cast<int>(*reinterpret_cast<const int32_t *>(p)));
  case ArrLong: // printed with "%ld": pass a long
    return fn(format, static_cast<long>(*reinterpret_cast<const int32_t *>(p)));
  case ArrFloat:
  case ArrDouble: {
    const double x = type == ArrFloat ? *reinterpret_cast<const float *>(p)
                                      : *reinterpret_cast<const double *>(p);
    char text[128];
    FormatDouble(text, sizeof text, format, x);
    // The formatted text goes out alone; one that still holds a percent sign
    // is passed as an argument, so it can never be read as a format.
    if (std::strchr(text, '%'))
      return fn("%s", text);
    return fn(text);
  }
  case ArrLongDouble:
    return fn(format, *reinterpret_cast<const double *>(p));
  case ArrComplex: {
    const ArrCplx &z = *reinterpret_cast<const ArrCplx *>(p);
    return fn(format, z.re, z.im);
  }
  default:
    return 0;
  }
}

} // namespace

void Arry::SetPrintFunction(PrintFunction fn) { printFunction = fn; }

Arry::PrintFunction Arry::GetPrintFunction() { return printFunction; }

void Arry::Print(const char *format) const {
  if (!printFunction)
    throw ArryError(11, this, 0);
  Apply(OpPrint, const_cast<char *>(format));
}

void EnginePrint(const Arry &a, const char *format) {
  const Arry::PrintFunction fn = printFunction;
  const int type = a.Type();
  if (!fn || type >= ArryTypeCount)
    return;
  if (!format)
    format = ArryTypeFormat[type];
  // Visible counts, to name the 2-D slices of arrays of rank 3 and more.
  uint32_t counts[Arry::MaxRank] = {};
  const int rank = a.GetCounts(counts);
  uint64_t line = 0;
  bool first = true;
  WalkLines(a, [&](char *p, int64_t step, uint32_t n) {
    if (rank >= 3 && counts[rank - 2] && line % counts[rank - 2] == 0) {
      if (!first)
        fn("\n");
      fn("[");
      uint64_t slice = line / counts[rank - 2];
      uint32_t index[Arry::MaxRank] = {};
      for (int r = rank - 3; r >= 0; --r) {
        index[r] = counts[r] ? static_cast<uint32_t>(slice % counts[r]) : 0;
        slice = counts[r] ? slice / counts[r] : 0;
      }
      for (int r = 0; r <= rank - 3; ++r)
        fn("%d,", static_cast<int>(index[r]));
      fn("*,*]");
      first = false;
    }
    if (!first)
      fn("\n");
    first = false;
    ++line;
    for (uint32_t i = 0; i < n; ++i, p += step)
      if (PrintElement(fn, type, format, p) == -1)
        break;
    return true;
  });
}
