#pragma once
// Images in xdf data files: 2-D fields of doubles holding dRGB16 pixels bit for bit, one per
// array entry, aux 11202 when word 3 of the pixels is alpha.

#include "image/files/reader_support.h"

#include <cstdint>
#include <vector>

class Arry;
class ImageFileIter;

inline constexpr uint16_t kXdfImageAux = 11201;
inline constexpr uint16_t kXdfImageAlphaAux = 11202;

// Count of 2-D image fields; list = {count, ordinal, ...} with their ordinals among the array
// entries. fd (>= 0) is used and left open; else name is opened.
int ListXdfImageFields(const char *name, int fd, std::vector<int32_t> *list);

bool ReadXdfImageInfo(ImageFileIter &it, const char *name, int fd, int frame);
ReaderResult LoadXdfImage(ImageFileIter &it, const char *name, int fd, int frame);

// A new xdf file holding the image as the only array of one data set; null or an error text.
const char *WriteXdfImage(const char *name, const Arry &image, bool alpha, const char *text);
