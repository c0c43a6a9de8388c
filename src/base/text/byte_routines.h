#pragma once
// Raw byte routines: overlapping move, block exchange and pattern fill.

#include <cstddef>

// Copies n bytes; the ranges may overlap.
void MoveBytes(void *target, const void *source, size_t n);

// Exchanges two non-overlapping n-byte ranges through a 128-byte buffer on the stack, so large
// blocks (image rows, reversed array elements) need no heap.
void SwapBlocks(void *a, void *b, size_t n);

// Fills n bytes with copies of the s-byte element. When n is not a multiple of s the last copy
// is cut short (it holds the element's first n % s bytes). s = 0 writes nothing.
void FillPattern(void *target, size_t n, const void *element, size_t s);
