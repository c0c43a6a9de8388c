#pragma once
// Small arrays built from value lists, and their elements read back.

#include "base/array/arry.h"
#include "base/engine/element_convert.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

template <class T>
inline Arry MakeArry(ArryType type, std::initializer_list<T> values,
                     std::vector<uint32_t> counts = {}) {
  if (counts.empty())
    counts.push_back(static_cast<uint32_t>(values.size()));
  Arry a(type, static_cast<int>(counts.size()), counts.data());
  std::memcpy(a.Data(), values.begin(), values.size() * sizeof(T));
  return a;
}

// Elements in memory order of the block.
template <class T> inline std::vector<T> Elements(const Arry &a) {
  const uint32_t n = a.AllocatedCount();
  std::vector<T> out(n);
  std::memcpy(out.data(), a.Data(), n * sizeof(T));
  return out;
}

inline bool operator==(const ArrCplx &a, const ArrCplx &b) { return a.re == b.re && a.im == b.im; }

// A view with record r fixed at index i (a collapsed dimension).
struct ViewArry : Arry {
  using Arry::Arry;
  ViewArry(Arry &&a) : Arry(std::move(a)) {}
  void Collapse(int record, uint32_t i) {
    ArryDim &d = records[record];
    d.collapse = (d.start + i * d.step) * d.stride + 1;
    --rank;
  }
  void SubRange(int record, uint32_t start, uint32_t count, uint32_t step) {
    records[record].start = start;
    records[record].count = count;
    records[record].step = step;
  }
};
