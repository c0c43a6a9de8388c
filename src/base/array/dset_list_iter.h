#pragma once
// Cursor over the client's linked list of data sets. The data sets reach it
// only through DSetLink, which the data-set class implements.

#include <cstdint>

// A data set as a node of the client's list.
class DSetLink {
public:
  virtual DSetLink *NextDSet() const = 0; // null after the last data set

protected:
  ~DSetLink() = default;
};

struct DSetListIter {
  int32_t index = 0;
  DSetLink *current = nullptr;
  DSetLink *first = nullptr;

  DSetListIter() = default;
  explicit DSetListIter(DSetLink *firstSet) : current(firstSet), first(firstSet) {}

  // Moves to list index i and returns that data set: forward from the current
  // one when i is not below the current index, else from the first. Null for a
  // negative i (nothing moved), and null with the cursor past the last data
  // set when the list ends before i.
  DSetLink *Seek(int32_t i);
};
