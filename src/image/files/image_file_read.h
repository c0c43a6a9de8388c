#pragma once
// Opening an image file of any supported kind into a load context: the description only
// (ReadImageFileInfo) or the pixels with bad-pixel interpolation and crop (LoadImageFile),
// dispatched on the kind of file found by its first bytes and its extension.

#include <cstdint>
#include <vector>

class ImageFileIter;

// Kind 0 when the file cannot be opened, else the detected FileKind. With fd non-null the file
// stays open and its descriptor is returned there (the caller closes it); else it is closed.
int DetectImageFileKind(const char *name, int *fd);

// What the file says about itself: format, size, sample layout. kind 1 = detect. True when no
// error text is set afterwards.
bool ReadImageFileInfo(ImageFileIter &it, const char *name, int frame, int kind);

// The pixels of frame `frame` as a dRGB16 array (array16) or a 24-bit bitmap, bad pixels
// interpolated and cropped by the context's bad-pixel data. True when a pixel source exists
// afterwards and no error (severity -1) stands; a warning may come with it.
bool LoadImageFile(ImageFileIter &it, const char *name, int frame, bool array16, int kind);

// How many frames the file holds. A positive count comes with list = {count, index, ...}; a
// negative one is a plain count whose frames are numbered from 0; 0 for one plain image or
// an unreadable file.
int CountFileImages(const char *name, int kind, std::vector<int32_t> *list);
