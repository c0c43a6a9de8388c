#pragma once
// Reads a FITS file's primary header directly, apart from the program's own reader.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The samples of the first plane of a 16-bit file (BSCALE 1, its BZERO added), row after row as
// stored; empty for any other file.
inline std::vector<double> FirstPlane(const std::filesystem::path &file) {
  if (IntKey(file, "BITPIX") != 16)
    return {};
  const long w = IntKey(file, "NAXIS1"), h = IntKey(file, "NAXIS2");
  std::ifstream in(file, std::ios::binary);
  std::string block(2880, ' ');
  double zero = 0;
  bool end = false;
  while (!end && in.read(block.data(), static_cast<std::streamsize>(block.size())))
    for (size_t card = 0; card + 80 <= block.size() && !end; card += 80) {
      end = block.compare(card, 8, "END     ") == 0;
      if (block.compare(card, 9, "BZERO   =") == 0)
        zero = std::atof(block.c_str() + card + 10);
    }
  if (!end || w <= 0 || h <= 0)
    return {};
  std::vector<unsigned char> bytes(static_cast<size_t>(w * h) * 2);
  if (!in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return {};
  std::vector<double> values(static_cast<size_t>(w * h));
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<int16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]) + zero;
  return values;
}

} // namespace testfits
