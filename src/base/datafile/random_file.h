#pragma once
// Data files read and written through the base operations unchanged: the raw binary file
// and its import form.

#include "base/datafile/data_file.h"

class Arry;
struct BinaryLayout;

class RandomFile : public DataFile {
public:
  // Closes the target (with its header when its written flag is set), gives it this file's
  // handle and written flag, and forgets the handle here.
  void HandOver(DataFile &target);
};

class RandomImport : public RandomFile {
public:
  // n 16-bit or 32-bit values (2n or 4n bytes) into the buffer, by the rule of ReadMsg.
  const char *ReadShorts(void *buffer, uint64_t n) { return ReadMsg(buffer, 2 * n); }
  const char *ReadLongs(void *buffer, uint64_t n) { return ReadMsg(buffer, 4 * n); }

  // A run of numbers as doubles (src/exchange/binary/): seeks to the layout's start, then
  // ReadElements. Null or a German text; after a read error the array holds what was read.
  const char *Read(Arry &array, const BinaryLayout &layout);
  // count values of a binary type from the current position, gap bytes after each; a negative
  // count reads as many as the file holds. A longer double array keeps its length.
  const char *ReadElements(Arry &array, int type, int32_t count, int32_t gap);
};
