#pragma once
// Readers that fill double arrays from the lines of a text file, and the growth rules of the
// arrays they fill: rooms double from 1000 elements and never exceed 0x1fffffff elements, which
// keeps every array below 4 GB of doubles. None of these throws.

#include "base/datafile/padded_table.h"

#include <cstdint>

class Arry;
class AsciiFile;

// "Zu viele Datenpunkte: Ein Array hat die maximale Größe erreicht!"
const char *TooManyPointsText();

// Room for n values (1000 for n = 0, at most kMaxReaderElements) in a 1-D double array, the old
// values kept at the start. Returns the new room, 0 when the array cannot grow to n.
uint32_t ArryReserve(Arry &array, uint32_t n);
// As ArryReserve, keeping only the first `used` values.
uint32_t ArryReserveKeep(Arry &array, uint32_t n, uint32_t used);
// Room for n more values.
uint32_t ArryReserveMore(Arry &array, uint32_t n);
// The next room of a block that grows by doubling up to limit, at least need (need within the
// limit): the step before the limit stops at half of it, so that no step holds a nearly full old
// block beside a new one as large as the limit.
uint64_t GrownRoom(uint64_t room, uint64_t need, uint64_t limit);
// A new count in one dimension of an array, keeping the values of the range both share.
void ArryResizeDimKeep(Arry &array, int dimension, uint32_t count);

// Flags of ReadRow.
enum : int {
  RR_KEEP_STORAGE = 0x01,   // use the array's storage as the room
  RR_LIMIT_TO_N = 0x02,     // at most n values
  RR_REPORT_SHORT = 0x04,   // a short row gives result 0x40
  RR_KEEP_REST = 0x08,      // do not skip the rest of the line
  RR_FILL_MISSING = 0x10,   // fill a short row up to n with the missing value
  RR_QUIET_TOO_MANY = 0x20, // no error text for 0x20
  RR_QUIET_TOO_FEW = 0x40,  // no error text for 0x40
  RR_QUIET_EMPTY = 0x80,    // no error text for an empty line
};

// Result bits of ReadRow.
enum : int {
  RR_LINE_DONE = 0x01,
  RR_TOO_MANY = 0x20,
  RR_TOO_FEW = 0x40,
  RR_EMPTY = 0x80,
};

// Reads the values of the current line into a 1-D double array; the array's length becomes the
// number of values read. error receives a text or null.
int ReadRow(AsciiFile &file, Arry &array, uint32_t n, int flags, const char *&error);

// Reads every number from the current position to the end of the file into a 1-D double array
// of at most limit values; lines counts the lines that gave values. Returns an error text or
// null.
const char *ReadAll(AsciiFile &file, Arry &array, int32_t &lines,
                    uint32_t limit = kMaxReaderElements);
