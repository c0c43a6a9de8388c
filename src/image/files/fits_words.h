#pragma once
// FITS samples turned into the words CFITSIO reads from them: 16-bit samples as stored
// (big-endian, two's complement) in one pass over the buffer, and values read as doubles.

#include <cstddef>
#include <cstdint>

// In place: with flipSign the sign bit is flipped (BZERO 32768), otherwise negative samples
// become 0 (BZERO 0). True when a sample was clipped. `widest` false keeps to the SSE2 kernel
// (for tests of it on machines with AVX2).
bool StoredWordsToUnsigned(uint16_t *words, size_t n, bool flipSign, bool widest = true);

// Values read as doubles or floats turned into the samples CFITSIO gives for the same values read
// as unsigned or signed 16-bit or 8-bit samples from an uncompressed file with the scale given:
// value x scale + zero (unless the scale is 1 and the zero 0), cut towards zero, clipped to the
// type's range when more than 0.49 outside it, NaN 0. True when a value was clipped.
// Defined for double, float, int32_t, int16_t and uint8_t values into uint16_t, int16_t and uint8_t
// samples.
template <class V, class T>
bool ValuesToSamples(const V *values, size_t n, double scale, double zero, T *out);

// In place: samples above `top` become `top`.
void ClipSamplesAbove(uint16_t *samples, size_t n, uint16_t top);
