#pragma once
// 1-based vectors and matrices of doubles, as the fit routines and the linear-equation
// solver index them: a vector of n uses elements 1..n, a matrix rows 1..rows and in each
// row columns 1..columns.

// Allocates n + 1 doubles and stores the address through out (free with delete[]).
// Allocation failure throws std::bad_alloc.
void NewVector(double **out, int n);

// One block of rows x columns doubles (and one spare) with a row-pointer array whose
// entries 1..rows point to consecutive rows, so m[r][c] works for 1-based r and c.
double **NewMatrix(int rows, int columns);
// Frees the block (through row 1) and the row array; null is ignored.
void FreeMatrix(double **matrix);
