#pragma once
// Scientific camera output read as grey images: Andor multi-channel files (a text header full
// of acquisition data, then frames of 32-bit floats) and headerless 12-bit frames of one camera
// family, recognised by their exact size.

#include <cstdint>

class ImageFileIter;

// Total frames of the images parsed (0 when the file is no Andor file). Without a context all
// frames of the file are counted; with one, parsing stops at the image holding `frame`, and
// the frame is read unless infoOnly. fd (>= 0) is taken over.
int ReadAndorFile(const char *name, int fd, int frame, bool array16, ImageFileIter *it,
                  bool infoOnly);

// False when frame is not 0 or the file has neither of the two sizes; true otherwise, also
// when not all rows could be read (a warning is set then). fd (>= 0) is taken over.
bool ReadSensorDump(const char *name, int fd, int frame, bool array16, ImageFileIter *it,
                    bool infoOnly);

inline constexpr int64_t kSensorDumpFullSize = 2888952;
inline constexpr int64_t kSensorDumpBinnedSize = 712320;
