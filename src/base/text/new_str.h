#pragma once
// The counted string: the text sits 4 bytes into its heap block, behind a 32-bit
// link word, so one buffer can also hold a list of texts (a string list).

#include <cstdint>

class NewStr {
public:
  // Allocates a block of size + 4 bytes: link word 0, then an empty text of `size`
  // bytes of room. Returns the text address.
  static char* AllocBlock(uint32_t size);
  // Frees a block through its text address (null is ignored).
  static void FreeBlock(char* text);

  char* text = nullptr;
  uint32_t size = 0;
};
