#pragma once
// Reading the bad-pixel and crop text file. Each line is a pixel "x y [channels]" (x and y apart
// by at least one comma or blank; channel letters r, g, b in any case, none = all three), a
// "crop left right top bottom" line or a "height h" line; "#" starts a comment. A line longer
// than 98 characters ends the reading. Lines that do not parse, or whose numbers cannot be
// stored (coordinates outside -1 .. 32767, margins outside 0 .. 65535, negative heights) are
// skipped.

#include "image/calib/bad_pixel_list.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BadPixelFileData {
  std::vector<BadPixelEntry> entries;
  std::optional<CropRecord> crop; // the last valid crop line
  int32_t height = 0;             // the last valid height line, 0 when none
  bool opened = false;            // false when the file could not be read
};

// One line (without its line end) into data; false when the line holds nothing usable.
bool ParseBadPixelLine(std::string_view line, BadPixelFileData &data);

// Lines end at LF (a CR before it is dropped).
BadPixelFileData ParseBadPixelText(std::string_view text);

BadPixelFileData ReadBadPixelFile(const std::string &path);
