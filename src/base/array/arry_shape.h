#pragma once
// A list of counts: inline room for two, a heap list for more.

#include <cstdint>

class Arry;

class ArryShape {
public:
  // n entries, to be filled by the caller (a negative n gives none).
  explicit ArryShape(int n);
  // The visible counts of an array (entries = rank).
  explicit ArryShape(const Arry &array);
  // One entry per record: the full length, or -1 for a collapsed record when
  // markCollapsed is set.
  ArryShape(const Arry &array, bool markCollapsed);
  ArryShape(const ArryShape &other);
  ArryShape &operator=(const ArryShape &other);
  ~ArryShape();

  bool operator==(const ArryShape &other) const;

  int Size() const { return entries; }
  uint32_t *Counts() { return counts; }
  const uint32_t *Counts() const { return counts; }
  uint32_t &operator[](int i) { return counts[i]; }
  uint32_t operator[](int i) const { return counts[i]; }

private:
  void Allocate(int n);
  void Free();

  int32_t entries = 0;
  uint32_t inlineCounts[2] = {};
  uint32_t *counts = inlineCounts;
};
