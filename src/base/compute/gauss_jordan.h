#pragma once
// The linear solver of the fit engines.

// Solves matrix · x = vector by Gauss-Jordan elimination with full pivoting.
// Both are 1-based (rows and columns 1..m, elements 1..m). The matrix is
// replaced by its inverse and the vector by the solution. A singular matrix
// throws MathError.
void GaussJordan(double **matrix, int m, double *vector);

// The message of a singular system, shared with the engines' callers.
extern const char *const kSingularGaussJordanText;
