#pragma once
// Frames of AVI videos as the pixel source of a load context: the first video stream of the
// file and a decompressor to 24-bit bitmaps stay open between frames of the same file.

#include <cstdint>
#include <vector>

class ImageFileIter;

inline constexpr const char *kAviTextNoStream = "Die AVI-Datei enthält keinen Video-Stream!";
inline constexpr const char *kAviTextNoFrames = "Die AVI-Datei enthält keine Video-Frames!";
inline constexpr const char *kAviTextNoAccess = "Kann nicht auf Video-Daten zugreifen!";
inline constexpr const char *kAviTextCannotDecode = "Kann Video-Daten nicht dekodieren!";
inline constexpr const char *kAviTextCannotReadFrame = "Kann Video-Frame nicht lesen!";

// Opens the first video stream (aviStream, aviFrameCount, channels, bitsPerSample). A stream
// without frames is opened with the message kAviTextNoFrames.
bool OpenAviStream(const char *name, ImageFileIter *it);
// Width and height from the stream; unless infoOnly, a decompressor is opened as well.
bool OpenAviDecoder(ImageFileIter *it, bool infoOnly);
// Decodes frame n into aviFrame.
bool ReadAviFrame(int32_t n, ImageFileIter *it);
// Stream, decompressor and frame n; on failure nothing stays open.
bool OpenAviFrame(const char *name, int32_t n, ImageFileIter *it);
// Stream and size only; on failure nothing stays open.
bool OpenAviInfo(const char *name, ImageFileIter *it);
// The size again from the open stream.
bool AviInfo(ImageFileIter *it);
// Closes the decompressor, then the stream.
void CloseAvi(ImageFileIter *it);
// Frames of the file (0 when it has no video stream). With frames, list becomes {number of
// key frames, key-frame numbers...}.
int32_t CountAviFrames(const char *name, std::vector<int32_t> *list);

// The video steps of the image-file dispatch: frame `frame` as pixel source 6 (reusing the
// open decompressor for the same file), and the description of the file without pixels.
bool LoadVideoFrame(ImageFileIter &it, const char *name, int32_t frame);
bool ReadVideoInfo(ImageFileIter &it, const char *name);
