#pragma once
// Reading the pixels of an image file for a master or the list master, and finding a file that
// was moved beside the file that names it.

#include <string>

class Arry;
class DecodeSettings;
class ImageList;

// The file's pixels as a dRGB16 array: null, or the reader's error text (kept until the next
// call).
const char *LoadImagePixels(const char *name, Arry &out, const DecodeSettings *settings,
                            ImageList *list);

// The name of a file of the name part of `name` in the folder of `beside`, when such a file
// exists; else empty.
std::string FindBeside(const char *name, const char *beside);
