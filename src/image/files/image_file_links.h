#pragma once
// The dispatch's calls into the readers that live beside this folder's own: FITS, TIFF, video
// and MLV files. Each returns what the dispatch needs and sets the context's messages.

#include <cstdint>
#include <vector>

class Arry;
class ImageFileIter;

// FITS: the reader stays open on the file for further frames (openFileName). fd, when >= 0, is
// the detection's descriptor of name, taken over, so that the file checked is the one read.
bool FitsReadInfo(ImageFileIter &it, const char *name, int frame, int fd = -1);
// -1 failed (the load ends), 0 frame read and post-processing wanted, 1 read without it.
int FitsLoad(ImageFileIter &it, const char *name, int frame, bool array16, int fd = -1);
int FitsCountImages(const char *name, int fd = -1);

// TIFF: the probe, then -1 nothing read, 0 information or colour image in its target, 1 decoded.
bool TiffProbe(const char *name);
int TiffRead(const char *name, int fd, bool array16, ImageFileIter &it, bool infoOnly);

// Video (AVI): the frame as source 6 or decoded; the count with list = {key frames, numbers...}.
bool AviReadInfo(ImageFileIter &it, const char *name, int frame, bool reuse);
bool AviLoad(ImageFileIter &it, const char *name, int frame, bool array16, bool reuse);
int AviCountFrames(const char *name, std::vector<int32_t> *list);

// MLV: the reader stays open for further frames.
bool MlvReadInfo(ImageFileIter &it, const char *name, int frame, bool reuse);
bool MlvLoad(ImageFileIter &it, const char *name, int frame, bool array16, bool reuse);
int MlvCountFrames(const char *name, std::vector<int32_t> *list);

// Writers of the FITS and TIFF code: null on success, else the German message.
struct HiResBuffer;
const char *WriteTiffImage(const char *name, const Arry &image, bool sixteenBit, bool alpha,
                           bool mono, const char *text);
// rowsTopDown: the top row is stored first and marked so (FitsWriteOptions).
const char *WriteFitsImage(const char *name, const Arry &image, bool alpha, int colourMode,
                           const char *text, bool rowsTopDown = false);
const char *WriteTiffWorkImage(const char *name, const HiResBuffer &image, bool bits32, bool alpha,
                               const char *text);
const char *WriteFitsWorkImage(const char *name, const HiResBuffer &image, bool bits32, bool alpha,
                               const char *text, bool rowsTopDown = false);
