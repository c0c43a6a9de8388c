#pragma once
// The picture a load of a file makes, word for word, and its comparison with another's: for tests
// that read one frame along several roads and expect the same picture.

#include "base/datafile/file_kind.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"

#include "fits_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace imagefiles_test {

// The words of every pixel of a load of the file (the settings of an image window when `window`,
// read as a master flat's frame when `flat`); empty when it failed.
inline std::vector<uint16_t> LoadWords(const std::string &name, bool window, bool flat = false) {
  static const DecodeSettings windowSettings;
  ImageFileIter it(window ? &windowSettings : nullptr, nullptr);
  it.flatFrame = flat ? 1 : 0;
  std::vector<uint16_t> out;
  if (LoadImageFile(it, name.c_str(), 0, true, FK_BINARY) && it.array)
    for (int y = 0; y < int(it.array->DimSize(1)); ++y)
      for (int x = 0; x < int(it.array->DimSize(0)); ++x)
        for (uint16_t w : PixelAt(*it.array, x, y).w)
          out.push_back(w);
  return out;
}

// Whether two pictures are word for word within `tolerance`; a failure names the first word
// apart.
inline bool WordsNear(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b,
                      int tolerance) {
  if (a.empty() || a.size() != b.size()) {
    ADD_FAILURE() << a.size() << " words against " << b.size();
    return false;
  }
  for (size_t k = 0; k < a.size(); ++k)
    if (std::abs(int(a[k]) - int(b[k])) > tolerance) {
      ADD_FAILURE() << "word " << k << ": " << a[k] << " against " << b[k];
      return false;
    }
  return true;
}

} // namespace imagefiles_test
