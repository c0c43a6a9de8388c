#pragma once
// Single values between element types, for the table lookups.

#include "base/array/arry_type.h"

// Converts one element value from one type code to another (to integers by
// truncation toward zero, a complex value by its real part; to complex with
// imaginary part 0). Returns buffer, which must hold 16 bytes.
void *ConvertScalar(const void *value, int fromType, void *buffer, int toType);
