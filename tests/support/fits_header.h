#pragma once
// Reads a FITS file's primary header directly, apart from the program's own reader.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testfits {

// The integer value of a keyword (up to 8 characters) in the first header block; -1 when
// missing.
inline int IntKey(const std::filesystem::path &file, const std::string &key) {
  std::ifstream in(file, std::ios::binary);
  std::string block(2880, ' ');
  in.read(block.data(), static_cast<std::streamsize>(block.size()));
  std::string name = key;
  name.resize(8, ' ');
  name += "=";
  for (size_t card = 0; card + 80 <= block.size(); card += 80)
    if (block.compare(card, 9, name) == 0)
      return std::atoi(block.c_str() + card + 10);
  return -1;
}

} // namespace testfits
