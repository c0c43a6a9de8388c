#pragma once
// Sorting of arrays and data sets that keeps X, Y and Z, or a key and the lines
// of a matrix, together. Keys must be 1-D (ArryError 7); arrays reordered with
// a key must match its length (ArryError 5). Nothing changes on an error.

class Arry;

void SortArray(Arry &A, bool ascending);
// Reorders the present arrays among X, Y, Z (null = absent) by the order of
// the one that coordinate (0-2) chooses; other coordinates do nothing.
void SortXYZ(Arry *X, Arry *Y, Arry *Z, int coordinate, bool ascending);
// Sorts the key in place and permutes the lines of the 2-D matrix along
// dimension dim (0 or 1) the same way.
void SortAndReorder(Arry &key, Arry &matrix, int dim, bool ascending);
// X with Z's dimension 0, then Y with Z's dimension 1.
void SortGrid(Arry &X, Arry &Y, Arry &Z, bool ascending);
// The lines of the 2-D matrix along dim taken in the order of the index
// array; indices are rounded and clamped to the matrix.
void ReorderByIndex(Arry &matrix, const Arry &index, int dim);
