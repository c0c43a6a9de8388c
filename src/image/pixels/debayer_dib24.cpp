/*
 * Runs the row decoder over the bitmap and writes each decoded pixel back over its source. Two
 * copies of the caller's iterator move in step, one feeding the decoder and one taking the output.
 */
#include "image/pixels/debayer_dib24.h"

#include "image/decode/row_decoder.h"
#include "image/pixels/dib.h"
#include "image/pixels/image_iters.h"

bool DebayerDib24(DibIter &iter, const DecodeSettings *settings, int32_t bayerCode,
                  const croppedI *crop) {
  if (!iter.dib || iter.dib->bitCount != 24 || iter.dib->width <= 0 || iter.dib->height <= 0)
    return false;
  // An odd first column or row flips the matching code bit.
  const int32_t code =
      crop ? ShiftBayerPattern(bayerCode, crop->firstColumn, crop->firstRow) : bayerCode;

  RowDecoder decoder; // its rows are released on every exit
  decoder.ResetLevels();
  decoder.SetPhase(code);
  decoder.mode = static_cast<uint8_t>((decoder.mode & ~(RdInputMask | RdStreaming)) | RdInputByte2);
  decoder.SetColorScale(settings);

  Arr2DIter frame = iter;
  frame.Rewind();
  decoder.Start(frame, nullptr);

  Arr2DIter out = iter;
  out.Rewind();
  out.end = 0;
  const uint32_t w = out.cursor[0].count;
  do {
    if (decoder.column >= decoder.endColumn)
      break;
    decoder.DecodePixel();
    decoder.ClampOutputs();
    // Keeps the high byte of a 16-bit value, 0x1234 giving 0x12; negatives become 0.
    auto byte = [](int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v >> 8) & 0xFF); };
    uint8_t *p = reinterpret_cast<uint8_t *>(out.address);
    p[2] = byte(decoder.out0);
    p[1] = byte(decoder.out1);
    p[0] = byte(decoder.out2);
    ++decoder.column;
    if (!out.Next())
      break;
    // Column 0 after a step means a new row, so the decoder must advance too.
    if (out.cursor[0].index == 0 && w > 0)
      decoder.NextRow(frame, nullptr);
  } while (true);
  return true;
}
