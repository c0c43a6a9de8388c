#pragma once
// Objects of xdf files through the clipboard (the blocks and texts of base/datafile/
// clipboard_file.h): every function returns null on success or a German message.

#include <cstdint>

class d2DSet;
class xdfile;
namespace platform {
class Window;
} // namespace platform

// A table of numbers in the clipboard's text into the data set: header lines and the decimal
// character found as in the text import, then one series in columns (X, Y).
const char *PasteTextDataSet(platform::Window *window, d2DSet &set);
// Copies the object at an ordinal among the entries of its type (-1: the next one) from one
// container into another by its own reader and writer, so that the entry numbers it holds fit
// the target: arrays (aux: their aux word), data sets (aux: their arrays' aux word), curves and
// diagrams (aux: the diagram kind they are written with) and text lists (aux: their aux word).
const char *CopyXdfObject(xdfile &from, uint16_t type, int32_t ordinal, xdfile &to, uint16_t aux);
// Copies the object at a directory index of an xdf file to the clipboard: texts as plain text,
// arrays and data sets as blocks of their kinds. Null also when the entry cannot be copied.
const char *CopyFileObjectToClipboard(platform::Window *window, const char *fileName,
                                      int32_t index);
