#pragma once
// The topic parts of Arry::Apply, one per source file; Apply chooses among
// them by the operation code once per call.

#include "base/array/arry.h"

#include <cstdint>

// Codes 0, 2, 3-7, 18-22, 26-28, 30-34.
void EngineArithmetic(const Arry &a, int32_t op, void *s, void *d);
// Codes 8-15, 35, 36.
void EngineReduction(const Arry &a, int32_t op, void *s, void *d);
// Codes 1000+k, 1020+k, 1040+k.
void EnginePredicate(const Arry &a, int32_t op, void *s);
// Code 1.
void EnginePrint(const Arry &a, const char *format);
// Codes 16, 17; the failed byte count or 0.
int EngineRawTransfer(const Arry &a, int32_t op, void *s, void *d);
// Code 23.
void EngineReverse(const Arry &a, int dim);
// Codes 14 (largest false) and 15 (largest true); also run by 1030 and 1032.
void EngineLinePosition(const Arry &a, bool largest, void *s);
