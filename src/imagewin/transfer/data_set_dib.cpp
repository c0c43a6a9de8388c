// A data set's field of packed 8-bit numbers as a bitmap (the client's drag support).

#include "app/client/brelix.h"
#include "base/array/arry.h"
#include "image/pixels/dib.h"

#include <cmath>
#include <cstring>
#include <new>

std::unique_ptr<Dib> Brelix::DataSetToDib(int index) {
  const BrelixData *set = DataSet(index);
  if (!set || set->Z.Rank() != 2 || !set->Z.Data() || set->Z.Count() == 0)
    return nullptr;
  const uint32_t width = set->Z.DimSize(0), height = set->Z.DimSize(1);
  std::unique_ptr<Dib> dib;
  Arry values;
  try {
    values = Arry(set->Z, ArrDouble, 0);
    dib = CreateDib24(static_cast<int32_t>(width), static_cast<int32_t>(height));
  } catch (const std::bad_alloc &) {
    dib.reset();
  }
  if (!dib || !values.Data()) {
    ShowError("Nicht genug Speicher verfügbar!");
    return nullptr;
  }
  // Both count rows from the bottom; the field is walked in its memory order.
  Arr2DIter it;
  it.Init(&values);
  do {
    double v;
    std::memcpy(&v, it.address, sizeof v);
    const uint32_t packed = v > 0 ? static_cast<uint32_t>(std::fmin(v, 16777215.0)) : 0;
    uint8_t *p = dib->Row(it.cursor[1].index) + 3 * it.cursor[0].index;
    p[0] = static_cast<uint8_t>(packed >> 16); // blue
    p[1] = static_cast<uint8_t>(packed >> 8);  // green
    p[2] = static_cast<uint8_t>(packed);       // red
  } while (it.Next());
  return dib;
}
