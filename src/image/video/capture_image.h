#pragma once
// A captured video frame of plain pixels as a dRGB16 image: 2 bytes 5-5-5 (blue in bits 0-4,
// green 5-9, red 10-14), 3 bytes B, G, R, or 4 bytes B, G, R and an unused byte; the 8-bit
// values go to the high bytes.

#include <cstddef>
#include <cstdint>

class Arry;

// used bytes of data hold width x height pixels without row padding, the top row first when
// topDown. The bytes per pixel follow from used / (width x height); other sizes than 2, 3 and
// 4 (or an empty frame) give false and leave image as it was.
bool CaptureFrameToImage(const uint8_t *data, size_t used, uint32_t width, uint32_t height,
                         bool topDown, Arry &image);
