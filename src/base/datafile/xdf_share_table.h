#pragma once
// Arrays that share one data block in memory are written once: the writing container records
// each shared block with the ordinal of the array that carried it; the reading container keeps
// a reference to each shareable block it read so that later arrays point to it again.

#include <cstdint>
#include <vector>

class XdfShareTable {
public:
  struct Item {
    char *block;
    int32_t ordinal;
  };

  XdfShareTable() = default;
  XdfShareTable(const XdfShareTable &) = delete;
  XdfShareTable &operator=(const XdfShareTable &) = delete;
  ~XdfShareTable() { Clear(); }

  // 1 for writing, -1 for reading; a change of mode clears the table first.
  void SetMode(bool writing);
  // In reading mode each item's reference is released; then count 0 and mode 0.
  void Clear();
  // Takes a reference in reading mode.
  void Add(char *block, int32_t ordinal);
  // Ordinal of the first item over the block, -1 when none.
  int32_t FindBlock(const char *block) const;
  // Block of the item with that ordinal, null when none.
  char *FindOrdinal(int32_t ordinal) const;

  int Mode() const { return mode; }
  uint64_t Count() const { return items.size(); }

private:
  std::vector<Item> items;
  int mode = 0;
};
