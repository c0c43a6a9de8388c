#pragma once
// Formatting codes of diagram label texts: a backslash followed by a code letter, some with an
// argument ("\b" bold, "\c(3)" or "\c3" a colour, ...).

// Given the character after a backslash, the position after the whole code. One of
// "biuk-+.^v_~s,{}gmn " is a one-character code; one of "aAcl/>" takes a parenthesised argument
// (up to the closing parenthesis, or the end of the text when it is missing) or a run of
// digits; any other character is no code: the result is p itself (the backslash stands alone).
const char *SkipTextCode(const char *p);
