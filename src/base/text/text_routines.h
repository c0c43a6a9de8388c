#pragma once
// Small routines on zero-terminated UTF-8 texts. None of them allocates.

#include <cstdint>

// Bounded copies. The result is the number of bytes that did not fit (0 when all fit).
// A cut never splits a UTF-8 sequence: the copy ends before an incomplete character.
int StrCopyN(char *buffer, const char *text, int n);
int StrAppendN(char *buffer, const char *text, int n);

// Searching. A null text contains nothing; the character 0 is never found.
bool IsEmptyText(const char *text);
bool HasChar(const char *text, char c);
int FindChar(const char *text, char c);
// Address of the n-th c (1-based); the text itself for n <= 0; null when there are fewer.
const char *FindCharN(const char *text, char c, int n);
char *FindCharN(char *text, char c, int n);

// Checks typed integer input: 1 valid, 0 blank, -1 invalid. Blanks may lead and trail;
// with allowMinus one '-' may stand before an optional '+'.
int CheckIntegerText(const char *text, bool allowMinus);

// Rewrites "|first|second|" choices in place: the first form for count 1, else the second.
char *SelectPlural(char *text, int32_t count, char delimiter = '|');

// Start of alternative n of a text whose alternatives are separated by "%|" ("%%" is an
// escaped percent). The alternative ends at the next "%|" or at the end of the text.
const char *SelectAlternative(const char *text, int n);

// Room that ParseFormatSpec may fill, terminator included.
constexpr int kFormatSpecRoom = 40;

// Copies literal text of a format up to the next conversion: "%%" becomes '%', a backslash
// travels with the character after it. True when a conversion starts (in then stands after
// its '%'), false at the end of the input. The output is terminated; it never needs more
// bytes than the input consumed plus one.
bool CopyFormatText(char *&out, const char *&in);

// Writes one printf conversion ("%" ...) into out (kFormatSpecRoom bytes) from in,
// which stands after the '%' and is left on the conversion letter. Returns the letter in
// lower case when a '^' modifier was read (then 'e'/'E' is written as 'f'), else 0.
char ParseFormatSpec(char *out, const char *&in, bool allowCaret);
