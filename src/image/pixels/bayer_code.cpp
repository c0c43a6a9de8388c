/*
 * Maps codes to pattern names and back through one table whose index is the code, so its order
 * must stay.
 */
#include "image/pixels/bayer_code.h"

#include <strings.h>

namespace {
const char *const kNames[4] = {"GBRG", "BGGR", "RGGB", "GRBG"};
}

const char *BayerPatternName(int32_t code) { return IsBayerCode(code) ? kNames[code] : nullptr; }

int32_t BayerCodeFromName(const char *name) {
  if (!name)
    return -1;
  for (int32_t c = 0; c < 4; ++c)
    if (strcasecmp(name, kNames[c]) == 0)
      return c;
  return -1;
}
