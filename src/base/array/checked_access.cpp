/*
 * Reads and writes single array elements as doubles, whatever type the array stores. The 1-D
 * functions first get an address from CheckedElem1D, which insists on rank 1 and existing data,
 * and then pass it with the array's type to the load or store function. Those two trust the
 * address and type they are given.
 */
#include "base/array/checked_access.h"

#include "base/array/arry.h"
#include "base/engine/element_convert.h"
#include "base/text/any_error.h"

#include <cstring>

double LoadElementValue(const char *addr, uint8_t type) {
  switch (type) {
  case ArrChar:
    // The sign of plain char depends on the platform; the cast makes the byte 0xFF read as -1
    // everywhere.
    return static_cast<int8_t>(*addr);
  case ArrInt:
  case ArrLong: {
    int32_t v;
    std::memcpy(&v, addr, sizeof v);
    return v;
  }
  case ArrFloat: {
    float v;
    std::memcpy(&v, addr, sizeof v);
    return v;
  }
  default: { // double, long double held as double, complex (its real part first)
    double v;
    std::memcpy(&v, addr, sizeof v);
    return v;
  }
  }
}

void StoreElementValue(char *addr, uint8_t type, double value) {
  switch (type) {
  case ArrChar:
    *addr = ConvertElement<int8_t>(value);
    break;
  case ArrInt:
  case ArrLong: {
    const int32_t v = ConvertElement<int32_t>(value);
    std::memcpy(addr, &v, sizeof v);
    break;
  }
  case ArrFloat: {
    const float v = static_cast<float>(value);
    std::memcpy(addr, &v, sizeof v);
    break;
  }
  case ArrComplex: {
    // Both halves are written, so no old imaginary part survives under a new real value.
    const double v[2] = {value, 0.0};
    std::memcpy(addr, v, sizeof v);
    break;
  }
  default:
    std::memcpy(addr, &value, sizeof value);
    break;
  }
}

namespace {
char *CheckedElem1D(const Arry &array, int32_t i) {
  if (array.Rank() != 1 || !array.Data())
    throw ArryError(7, &array, array.Rank());
  return array.ElementPtr(&i, 0);
}
} // namespace

double CheckedValue1D(const Arry &array, int32_t i) {
  return LoadElementValue(CheckedElem1D(array, i), array.Type());
}

void SetCheckedValue1D(Arry &array, int32_t i, double value) {
  StoreElementValue(CheckedElem1D(array, i), array.Type(), value);
}
