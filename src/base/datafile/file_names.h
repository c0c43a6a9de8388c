#pragma once
// Taking file names apart. '/' is the separator; names stored by the Windows program split
// at '\' as well, so they still yield folder, name and extension. Drive letters and device
// names carry no meaning here.

#include <cstdint>

class NewStr;

bool IsPathSeparator(char c);

// The part after the last separator (the whole text without one; null for null).
const char *GetFileName(const char *path);
// The text after the last '.' of the name part, or its terminator (null for null).
const char *GetFileExt(const char *path);
// The text after the last '.' anywhere, or the terminator (null for null).
const char *GetDotSuffix(const char *text);
// Stores the folder part in out (with or without its closing separator; "/" or empty for a
// bare name) and returns the name part. A null path gives null and leaves out unchanged.
const char *SplitDirectory(const char *path, NewStr &out, bool withSlash);
bool HasExtension(const char *path, const char *ext);
// list: texts ending with a null entry.
bool HasExtensionIn(const char *path, const char *const *list);
// COM1..COM9 or LPT1..LPT9, optionally followed by ':' and blanks.
bool IsDeviceName(const char *name);
// "\\server\pipe\..." (any case).
bool IsPipeName(const char *path);
// Non-empty and free of '*' and '?'.
bool IsPlainFileName(const char *name);
// Appends ext unless the text is empty (then the result is null), ext is null, the name part
// (after the last separator) holds a '.', or it is a pipe path. Returns the text.
const char *SetDefaultExt(NewStr &str, const char *ext);
// The unsigned little-endian value of n = 1..4 bytes; 0 for any other n.
uint32_t ReadUIntOfSize(const void *p, int n);
