/*
 * Turns a text table into a picture in two stages: the numbers are gathered into an array of
 * doubles, whose size settles that of the picture, and are then mapped to grey levels in the
 * prepared target. The header line is consumed first; its counts answer an info request directly,
 * but for a pixel load they only guide the first buffer sizes. The first data line fixes the
 * column count, and later lines are cut or filled to match it. Array row 0 is the top text line,
 * which the row writer places in the last target row.
 */
#include "image/files/text_image.h"

#include "base/array/arry.h"
#include "base/datafile/ascii_file.h"
#include "base/datafile/padded_table.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_texts.h"
#include "image/files/reader_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <unistd.h>

namespace {

// Bounds rows times row length in ReadAsciiRowsHinted; rows of 1000 values may number 536870.
constexpr uint64_t kRowLimitNumerator = 0x1FFFFFFF;

// The number after `key` in text at or after from; 0 when missing. pos receives where the
// number ends.
int32_t NumberAfter(const char *key, const char *&pos) {
  // The search starts at pos, so a second key is found only behind the first number. In
  // "consisting of 480 lines with 640" the first call gives 480 and the second continues at "
  // lines with 640". A missing key leaves pos where it was.
  const char *at = std::strstr(pos, key);
  if (!at)
    return 0;
  at += std::strlen(key);
  char *end = nullptr;
  const long v = std::strtol(at, &end, 10);
  pos = end;
  return v > 0 && v < INT32_MAX ? static_cast<int32_t>(v) : 0;
}

// The rest of the current line is dropped.
void SkipRestOfLine(AsciiFile &file) {
  NewStr rest;
  file.ReadLine(rest);
}

} // namespace

bool ReadAsciiRows(AsciiFile *file, int skip, Arry *out, const char **message) {
  if (!out)
    return false;
  // The shape has to be read before the table is created, since out is then given its new size.
  const bool shaped = out->Rank() == 2;
  return ReadAsciiRowsHinted(file, skip, out, message, shaped ? out->DimSize(0) : 0,
                             shaped ? out->DimSize(1) : 0);
}

bool ReadAsciiRowsHinted(AsciiFile *file, int skip, Arry *out, const char **message,
                         uint32_t hintColumns, uint32_t hintRows) {
  *message = nullptr;
  if (!file || !out)
    return false;
  // Every value takes at least two bytes of text: nothing is reserved beyond that.
  const int64_t length = file->Length();
  // A file of 100 bytes can hold at most 51 values, so a hint of 9999 columns reserves only 51.
  // Without a known length the bound is 65536.
  const uint64_t valueBound = length > 0 ? static_cast<uint64_t>(length) / 2 + 1 : 1 << 16;
  size_t room = hintColumns ? std::min<uint64_t>(hintColumns, valueBound) : 300;
  std::vector<double> first(room);
  int c = 0;
  int got = 0;
  int result = file->ReadValues(static_cast<int>(room), first.data(), got);
  c = got;
  while (result == 1) { // more on the line than the guess: grow and go on
    room *= 2;
    first.resize(room);
    result = file->ReadValues(static_cast<int>(room - c), first.data() + c, got);
    c += got;
  }
  // At least one value must remain after the skipped ones; this also catches an empty first line
  // and keeps rowLength above zero for the divisions below.
  if (c <= skip) {
    *message = kImgTextTooFewColumns;
    return false;
  }
  const size_t rowLength = static_cast<size_t>(c - skip);
  const uint64_t rowLimit = std::max<uint64_t>(kRowLimitNumerator / rowLength, 1);
  uint64_t capacity = hintRows ? hintRows : 200;
  // The hint is only a starting capacity: too small a one is doubled later, too large a one is cut
  // to what the text could hold.
  capacity = std::min({capacity, rowLimit, std::max<uint64_t>(valueBound / rowLength, 1)});
  std::vector<double> rows;
  rows.reserve(static_cast<size_t>(capacity) * rowLength);
  rows.insert(rows.end(), first.begin() + skip, first.begin() + c);
  // The line buffer keeps its values from one reading to the next, so a short line can inherit the
  // tail of the one before it.
  std::vector<double> line(first.begin(), first.begin() + c);
  uint64_t filled = 1;
  uint64_t valuesRead = static_cast<uint64_t>(c);
  while (result != 4) {
    result = file->ReadValues(c, line.data(), got);
    // Values beyond the first line's column count are discarded, so that the next reading starts
    // on a new line.
    if (result == 1)
      SkipRestOfLine(*file);
    if (got == 0)
      break;
    if (got < c) {
      // A line with nothing after the skipped columns ends the table; the rows gathered so far are
      // still delivered, along with the message.
      if (got <= skip) {
        *message = kImgTextFormatChange;
        break;
      }
      // A line that stops at a field that is no number has the missing value for the rest;
      // otherwise the values of the line before stay.
      if (result == 2 || result == 3)
        std::fill(line.begin() + got, line.end(), file->missingValue);
    }
    valuesRead += static_cast<uint64_t>(got);
    // Short lines are padded to full length, so the table can outgrow the values really read. The
    // check weighs its size with this row added against that number before the row is stored.
    if (!PaddedTableFits((filled + 1) * rowLength, valuesRead)) {
      *message = kImgTextOutOfMemoryStop;
      break;
    }
    if (filled == capacity) {
      // Doubling keeps the number of reallocations small, and at the limit reading stops with the
      // rows it has.
      if (capacity >= rowLimit) {
        *message = kImgTextOutOfMemoryStop;
        break;
      }
      capacity = std::min(capacity * 2, rowLimit);
      rows.reserve(static_cast<size_t>(capacity) * rowLength);
    }
    rows.insert(rows.end(), line.begin() + skip, line.end());
    ++filled;
  }
  // out: columns x rows, row 0 the first line read.
  const uint32_t counts[2] = {static_cast<uint32_t>(rowLength), static_cast<uint32_t>(filled)};
  out->Create(ArrDouble, 2, counts);
  Arr2DIter cursor;
  cursor.Init(out);
  for (uint64_t r = 0; r < filled; ++r)
    for (size_t x = 0; x < rowLength; ++x) {
      char *p = cursor.Seek(static_cast<int32_t>(x), static_cast<int32_t>(r));
      std::memcpy(p, &rows[r * rowLength + x], 8);
    }
  return true;
}

bool ReadAsciiImage(const char *name, int fd, int frame, bool array16, ImageFileIter *iter,
                    bool infoOnly) {
  if (!iter)
    return false;
  if (frame != 0) {
    // The handle was handed over, so it is closed even though nothing is read from it.
    if (fd >= 0)
      close(fd);
    iter->SetError(kImgTextOnlyOneImage);
    return false;
  }
  AsciiFile file;
  if (const char *text = fd >= 0 ? file.Attach(fd) : file.Open(name, false)) {
    iter->SetError(text);
    return false;
  }
  iter->SetError(nullptr);
  NewStr header;
  file.ReadLine(header);
  const char *pos = header.text ? header.text : "";
  const int32_t rows = NumberAfter("consisting of ", pos);
  const int32_t columns = NumberAfter("lines with ", pos);
  if (iter->description)
    iter->description->Assign(header.text ? header.text : "");
  // The size comes from the header alone here, and a count that is missing or not positive is
  // reported as 0.
  if (infoOnly) {
    iter->width = columns;
    iter->height = rows;
    file.Close(false);
    return true;
  }
  try {
    // Counts outside 1 to 9999 are ignored as hints; the table is then read with the default
    // guesses.
    Arry data;
    // The header's shape is the reading's first guess; nothing is allocated for it up front.
    const bool hinted = rows > 0 && rows < 10000 && columns > 0 && columns < 10000;
    file.SetDecimalPoint(',');
    const char *message = nullptr;
    const bool ok =
        ReadAsciiRowsHinted(&file, 0, &data, &message, hinted ? columns : 0, hinted ? rows : 0);
    file.Close(false);
    if (!ok) {
      iter->SetError(message);
      return false;
    }
    // The lines actually read decide the size, even where the header says otherwise.
    const int32_t w = static_cast<int32_t>(data.DimSize(0));
    const int32_t h = static_cast<int32_t>(data.DimSize(1));
    Arr2DIter target;
    if (!iter->PrepareTarget(w, h, array16, &target, false))
      return false;
    iter->channels = 1;
    iter->bitsPerSample = -16;
    const double zero = iter->decoding.zeroOffset, gain = iter->decoding.levelGain;
    const bool mapping = zero != 0 || gain != 1;
    TopDownRowWriter writer;
    writer.Begin(target, array16);
    Arr2DIter source;
    source.Init(&data);
    for (int32_t k = 0; k < h; ++k) { // k-th text line = k-th row from the top
      // Exactly one of the two row pointers is requested, matching the kind of target given to
      // Begin.
      uint64_t *arrayRow = array16 ? writer.NextArrayRow() : nullptr;
      uint8_t *dibRow = array16 ? nullptr : writer.NextDibRow();
      for (int32_t x = 0; x < w; ++x) {
        double v;
        std::memcpy(&v, source.Seek(x, k), 8);
        if (mapping)
          v = (v - zero) * gain;
        // The negated comparison sends NaN to 0 along with zero and negative levels; the upper
        // limit is tested before the cast, which is undefined for values out of range. With offset
        // 100 and gain 2, a level of 1100.7 becomes 2001.4 and is stored as 2001, or as 7 in a
        // bitmap.
        const uint16_t t = !(v > 0) ? 0 : v >= 65535 ? 65535 : static_cast<uint16_t>(v);
        if (arrayRow) {
          const uint64_t px = dRGB16::Make(t, t, t).Bits();
          arrayRow[x] = px;
        } else if (dibRow) {
          dibRow[3 * x] = dibRow[3 * x + 1] = dibRow[3 * x + 2] = static_cast<uint8_t>(t >> 8);
        }
      }
    }
    // Must follow the last row, as array rows may still be waiting in the writer's buffer.
    writer.Finish();
    iter->RestartIter();
    // A message at this point means that reading stopped early; the picture still counts as
    // loaded.
    if (message)
      iter->SetMessageOnce(0, message);
    return true;
  } catch (const std::bad_alloc &) {
    iter->SetOutOfMemory();
  } catch (const std::length_error &) {
    iter->SetOutOfMemory();
  } catch (const AnyError &) {
    iter->SetOutOfMemory();
  }
  return false;
}
