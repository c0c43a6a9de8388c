#pragma once
// Arrays that share one data block in memory are written once: the writing container records
// each shared block with the ordinal of the array that carried it; the reading container keeps
// a reference to each shareable block it read so that later arrays point to it again.
// Whatever the mode, the block of an array read on behalf of the arrays that share it is kept
// too, so that many such arrays cost one reading of their source, not one each.

#include <cstdint>
#include <unordered_map>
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
  // In reading mode each item's reference is released, and each source's in every mode; then
  // count 0 and mode 0.
  void Clear();
  // Takes a reference in reading mode.
  void Add(char *block, int32_t ordinal);
  // Ordinal of the first item over the block, -1 when none.
  int32_t FindBlock(const char *block) const;
  // Block of the item with that ordinal, null when none.
  char *FindOrdinal(int32_t ordinal) const;
  // What reading the array with that ordinal gave its sharers: its block (a reference is kept
  // until Clear) or the error text of the failed read. Find gives null for one not yet read.
  struct Source {
    char *block;
    const char *error;
  };
  void AddSource(int32_t ordinal, char *block, const char *error);
  const Source *FindSource(int32_t ordinal) const;

  int Mode() const { return mode; }
  uint64_t Count() const { return items.size(); }

private:
  std::vector<Item> items;
  std::unordered_map<int32_t, Source> sources;
  int mode = 0;
};
