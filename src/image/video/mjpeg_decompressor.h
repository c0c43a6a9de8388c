#pragma once
// Motion-JPEG video frames through libjpeg, installed into the AVI layer's decompressor table.

#include "platform/avi_decompress.h"

#include <cstddef>
#include <cstdint>

// Decodes one JPEG frame into 24-bit bottom-up rows (B, G, R) of the given size; a frame of
// another size is copied into the top-left corner. False when libjpeg rejects the data.
bool DecodeMjpegFrame(const uint8_t *data, size_t size, const platform::AviBitmapHeader &in,
                      uint8_t *out, int32_t width, int32_t height, size_t rowBytes);

// Installs the decoder for the usual Motion-JPEG codes (once per process).
void InstallMjpegDecompressor();
