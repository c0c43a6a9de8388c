// Arry::ApplyMath: one loop per function code and element type, chosen once
// per call from a table that the templates generate.

#include "base/engine/apply_math_elements.h"
#include "base/engine/engine_walk.h"

#include <array>
#include <utility>

namespace {

using MathLoop = void (*)(const Arry &);

template <int Fn, class T> void Loop(const Arry &a) {
  WalkLines(a, [](char *p, int64_t step, uint32_t n) {
    if (step == static_cast<int64_t>(sizeof(T))) {
      ForRun(reinterpret_cast<T *>(p), n, [](T &x) { mathfn::Step<Fn>(x); });
    } else {
      for (uint32_t i = 0; i < n; ++i, p += step)
        mathfn::Step<Fn>(*reinterpret_cast<T *>(p));
    }
    return true;
  });
}

template <int Fn, class T> constexpr MathLoop Entry() {
  if constexpr (mathfn::MathChanges<Fn, T>())
    return &Loop<Fn, T>;
  else
    return nullptr;
}

template <class T, int... Fn>
constexpr std::array<MathLoop, ArryMathFnCount> Row(std::integer_sequence<int, Fn...>) {
  return {Entry<Fn, T>()...};
}

template <class T> constexpr auto RowFor() {
  return Row<T>(std::make_integer_sequence<int, ArryMathFnCount>{});
}

// Rows by element type code 0-6 (int and long share a row, as do double and
// long double).
const std::array<MathLoop, ArryMathFnCount> kLoops[ArryTypeCount] = {
    RowFor<int8_t>(), RowFor<int32_t>(), RowFor<int32_t>(), RowFor<float>(),
    RowFor<double>(), RowFor<double>(),  RowFor<ArrCplx>(),
};

} // namespace

void Arry::ApplyMath(int32_t fn) const {
  if (fn < 0 || fn >= ArryMathFnCount || type >= ArryTypeCount)
    return; // codes and types without a function
  if (const MathLoop loop = kLoops[type][fn])
    loop(*this);
}
