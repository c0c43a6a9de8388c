#pragma once
// Small routines on zero-terminated UTF-8 texts. None of them allocates.

// Bounded copies. The result is the number of bytes that did not fit (0 when all fit).
// A cut never splits a UTF-8 sequence: the copy ends before an incomplete character.
int StrCopyN(char* buffer, const char* text, int n);
int StrAppendN(char* buffer, const char* text, int n);
