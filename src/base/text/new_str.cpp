#include "base/text/new_str.h"

#include <cstring>

char* NewStr::AllocBlock(uint32_t size) {
  char* block = new char[static_cast<size_t>(size) + 4];
  std::memset(block, 0, 4);
  char* text = block + 4;
  if (size > 0) text[0] = 0;
  return text;
}

void NewStr::FreeBlock(char* text) {
  if (text) delete[] (text - 4);
}
