#pragma once
// 16-bit FITS samples as stored (big-endian, two's complement) turned into the unsigned words
// CFITSIO reads from them with BSCALE 1 and BZERO 32768 or 0, in one pass over the buffer.

#include <cstddef>
#include <cstdint>

// In place: with flipSign the sign bit is flipped (BZERO 32768), otherwise negative samples
// become 0 (BZERO 0). True when a sample was clipped. `widest` false keeps to the SSE2 kernel
// (for tests of it on machines with AVX2).
bool StoredWordsToUnsigned(uint16_t *words, size_t n, bool flipSign, bool widest = true);
