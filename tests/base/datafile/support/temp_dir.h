/*
 * Gives each object a fresh folder under the system's temporary directory and deletes it in the
 * destructor, with two helpers that read and write whole files as bytes.
 */
#pragma once
// A temporary folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <cstdlib>

class TempDir {
public:
  TempDir() {
    // mkdtemp replaces the six X in place, so it needs a writable string that lives through the
    // call.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvdfXXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string File(const char *name) const { return (path / name).string(); }

  std::filesystem::path path;
};

inline std::vector<unsigned char> ReadAll(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string &name, const std::vector<unsigned char> &bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
