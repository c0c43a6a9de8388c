#pragma once
// Checked element access to the arrays that carry alignments and transforms:
// values are converted from and to the array's element type.

#include <cstdint>

class Arry;

// Element i of a 1-D array; ArryError 7 for another rank, 1 for an index out of range.
double CheckedValue1D(const Arry &array, int32_t i);
void SetCheckedValue1D(Arry &array, int32_t i, double value);

// The element at addr of an array of the given type, as a double, and back.
double LoadElementValue(const char *addr, uint8_t type);
void StoreElementValue(char *addr, uint8_t type, double value);
