// Opening MLV files (with their continuation files and the image list's position cache),
// loading frames into the load context and describing them.

#include "image/video/mlv_reader.h"

#include "base/datafile/file_handles.h"
#include "base/datafile/le_bytes.h"
#include "image/calib/bad_pixel_list.h"
#include "image/calib/temperature_scaling.h"
#include "image/decode/decode_settings.h"
#include "image/decode/mosaic_decode.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// Serves frames of an MLV file as decoded pixels with a text description, or only as size and
// sample layout. LoadMlvFrame and ReadMlvInfo both go through OpenForContext, which reuses the
// context's reader or opens it on the file. Open fills the index either from positions cached in
// the image list or by a full scan whose result goes back into the list. LoadFrame then checks the
// frame, reads its samples, decodes them and describes the result; when a read from cached
// positions fails, it scans once more. The reader owns the file handle that the index works on,
// and its size and level fields are copies that TakeFields must renew after the index changes.
constexpr uint32_t kHeaderScanLimit = 200;
constexpr uint32_t kFrameScanLimit = 1000000;
constexpr uint32_t kMinFrameBlock = 32;

bool SameFile(const std::string &a, const char *b) { return b && strcasecmp(a.c_str(), b) == 0; }

// The name with its extension replaced by ext (appended after a dot when there is none).
std::string WithExtension(const std::string &name, const char *ext) {
  // A dot before the last slash belongs to a directory: "v1.2/clip" becomes "v1.2/clip.mlv", while
  // "v1.2/clip.M00" loses its "M00".
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return name + "." + ext;
  return name.substr(0, dot + 1) + ext;
}

bool HasMlvExtension(const std::string &name) {
  // The same slash test as in WithExtension; a name without any extension gives false, so Open
  // treats it as a continuation file.
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return false;
  return strcasecmp(name.c_str() + dot + 1, "mlv") == 0;
}

// A text field of a kept header block, ended at its size.
std::string TextField(const MlvHeaderBlock &b, size_t at, size_t n) {
  // An absent block, or one kept shorter than the field's end, gives an empty string instead of a
  // read past the bytes.
  if (!b.count || b.bytes.size() < at + n)
    return {};
  const char *p = reinterpret_cast<const char *>(b.bytes.data() + at);
  // strnlen stops at the first NUL but never beyond n, since a text that fills the whole field has
  // no terminator.
  return std::string(p, strnlen(p, n));
}

// The slots of the list; the hooks are installed by every list's construction.
std::vector<MlvListSlot> ListSlots(const ImageList &list) {
  const ImageListHooks &hooks = ImageListHooksInUse();
  assert(hooks.read && hooks.write);
  std::vector<MlvListSlot> slots;
  hooks.read(list, slots);
  return slots;
}

} // namespace

const char *MlvPatternText(int32_t code) {
  static const char *const kTexts[4] = {"GB/RG", "BG/GR", "RG/GB", "GR/BG"};
  // The mask keeps any code inside the table, negative ones included; 6 reads as 2, "RG/GB".
  return kTexts[code & 3];
}

// The handle is closed here because clearing the index does not do it. A second call does nothing
// harmful, as file is null by then; Open relies on this when it calls Close on its way out. Width,
// height and levels keep their last values, but a frameCount of 0 makes Describe refuse.
void MlvReader::Close() {
  if (file)
    std::fclose(file);
  file = nullptr;
  index.Clear();
  frameCount = 0;
}

// Copies what the other methods use out of the index. Open and LoadFrame call it after they have
// filled or rebuilt the index; otherwise the size and count would belong to the earlier contents.
void MlvReader::TakeFields() {
  frameCount = index.FrameCount();
  width = index.Width();
  height = index.Height();
  blackLevel = index.BlackLevel();
  whiteLevel = index.WhiteLevel();
  // Two bits are kept because MosaicCode flips bit 1, which must stay within the four patterns:
  // code 2 (RG/GB) at an even height of 1080 becomes 0 (GB/RG).
  cfaCode = index.CfaPattern() & 3;
}

// Writes the indexed positions into the entries of this file, so that a later Open can do without
// the full scan. The slots are copies, so each changed one is written back under its own place in
// the list.
void MlvReader::StorePositions() {
  if (!imageList)
    return;
  std::vector<MlvListSlot> slots = ListSlots(*imageList);
  for (size_t i = 0; i < slots.size(); ++i) {
    MlvListSlot &e = slots[i];
    if (!SameFile(fileName, e.name))
      continue;
    if (e.frame >= 0 && e.frame < index.FrameCount()) {
      const MlvFrameEntry &f = index.Frame(e.frame);
      e.frameTime = static_cast<int32_t>(f.timeMs);
      // Size and offset are stored as signed values and cast back in Open, which restores the same
      // bits.
      e.frameWord = static_cast<int32_t>(f.blockSize);
      e.framePos = static_cast<int64_t>(f.offset);
    } else {
      // A size of 0 marks the entry as having no position; Open skips such entries.
      e.frameWord = 0;
    }
    ImageListHooksInUse().write(*imageList, static_cast<int>(i), e);
  }
}

// On each error return the file is closed again and the frame count is 0, so IsOpen is false and a
// later call starts afresh. The requested frame must exist for success, even though the whole file
// was indexed.
const char *MlvReader::Open(const char *name, int32_t frame, ImageList *list) {
  Close();
  fromCache = false;
  if (!name)
    return kMlvTextCannotOpen;
  file = OpenReadStream(name);
  if (!file)
    return kMlvTextCannotOpen;
  index.Clear();
  fileName = name;
  imageList = list;

  // Frame positions cached in the list: entry frame numbers name the index positions.
  std::vector<MlvListSlot> cached;
  // The cache is used only if it holds the requested frame; entries for other frames alone lead to
  // a full scan.
  bool haveRequested = false;
  if (list) {
    for (const MlvListSlot &e : ListSlots(*list)) {
      if (!SameFile(fileName, e.name) || e.frameWord == 0 || e.frame < 0)
        continue;
      cached.push_back(e);
      haveRequested |= e.frame == frame;
    }
  }

  bool headersScanned = false;
  if (!HasMlvExtension(fileName)) {
    // A continuation file: the header blocks come from the base file.
    std::FILE *base = OpenReadStream(WithExtension(fileName, "mlv").c_str());
    // Both spellings are tried, as file names can be case-sensitive.
    if (!base)
      base = OpenReadStream(WithExtension(fileName, "MLV").c_str());
    if (base) {
      index.Attach(base);
      index.Scan(false, kHeaderScanLimit);
      // The index still refers to the base file here; attaching the real file below ends that,
      // while the header blocks gathered so far have to stay.
      std::fclose(base);
      headersScanned = true;
    }
  }
  index.Attach(file);

  if (haveRequested) {
    // Remembered so that LoadFrame can fall back to a scan if the cached positions turn out to be
    // wrong.
    fromCache = true;
    // Cached positions carry no size, depth or levels, so the header blocks are needed even
    // without a frame scan.
    if (!headersScanned)
      index.Scan(false, kHeaderScanLimit);
    // A frame block takes at least 32 bytes: larger frame numbers cannot be in the file.
    const uint64_t most = index.FileSize() / kMinFrameBlock;
    // Stays -1 when no cached number is plausible, which gives an empty table. In a file of 3200
    // bytes the limit is 100, so numbers up to 99 count; a wild number in the list thus cannot
    // blow up the allocation.
    int32_t last = -1;
    for (const MlvListSlot &e : cached)
      if (static_cast<uint64_t>(e.frame) < most)
        last = std::max(last, e.frame);
    std::vector<MlvFrameEntry> slots(static_cast<size_t>(last + 1));
    for (const MlvListSlot &e : cached)
      if (e.frame <= last)
        slots[static_cast<size_t>(e.frame)] = {static_cast<uint32_t>(e.frameTime),
                                               static_cast<uint32_t>(e.frameWord),
                                               static_cast<uint64_t>(e.framePos)};
    // Frames are added in order from 0, so that a position in the index equals the frame number.
    // With frames 0 and 3 cached, four entries result, 1 and 2 being all zero, and the frame count
    // is 4 whatever the file really holds.
    for (const MlvFrameEntry &s : slots)
      index.AddFrame(s.timeMs, s.offset, s.blockSize);
  } else {
    index.Scan(true, kFrameScanLimit);
    StorePositions();
  }

  TakeFields();
  if (frameCount == 0) {
    std::fclose(file);
    file = nullptr;
  }
  // With no frames at all this test fails for every number, so an empty file ends in the error
  // below.
  if (frame >= 0 && frame < frameCount)
    return nullptr;
  Close();
  return kMlvTextNoSuchFrame;
}

const char *MlvReader::FrameRefusal(int32_t n) const {
  // The product is formed in 64 bits; it is 0 when the header blocks that give the size are
  // absent.
  if (int64_t{width} * height == 0)
    return kMlvTextUnknownFormat;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Even the densest frame coding needs one bit per sample: a block too small for the frame
  // is damage, and no buffer is sized from the header alone.
  if (n < 0 || n >= index.FrameCount() ||
      count / 8 > index.Frame(n).blockSize + uint64_t{kMinFrameBlock})
    return "Frame nicht gefunden!";
  return nullptr;
}

bool MlvReader::LoadFrame(int32_t n, bool array16, ImageFileIter *it) {
  if (!it)
    return false;
  if (const char *refusal = FrameRefusal(n)) {
    it->SetError(refusal);
    return false;
  }
  // FrameRefusal has already ruled out an empty size and one far too large for the block. For 1920
  // x 1080 it asks for 2073600 / 8 = 259200 bytes, so blocks under 259168 bytes are refused.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint16_t> buffer;
  try {
    buffer.assign(count, 0);
  } catch (const std::bad_alloc &) {
    it->SetOutOfMemory();
    return false;
  }
  const char *error = index.ReadFrame(n, buffer.data(), width, height);
  if (error && fromCache && file) {
    // A stale cache entry: index the file afresh and store the true positions.
    MlvIndex headers = index;
    // The copy made above must come first, because clearing also drops the header blocks.
    index.Clear();
    index.Attach(file);
    index.Scan(true, kFrameScanLimit);
    // Kinds the fresh scan did not find, such as those taken from a base file, come from the copy;
    // without them size and depth would read as 0. Kinds it did find are left alone.
    for (int k = 0; k < MlvHeaderKinds; ++k)
      if (!index.Has(static_cast<MlvHeaderKind>(k)) && headers.Has(static_cast<MlvHeaderKind>(k)))
        index.Adopt(static_cast<MlvHeaderKind>(k), headers.Header(static_cast<MlvHeaderKind>(k)));
    // Cleared so that a further failure is reported instead of starting another scan.
    fromCache = false;
    StorePositions();
    TakeFields();
    // The buffer was sized before the scan, so it is filled again only if the frame still exists
    // and the sample count is the same. Otherwise the first error stands.
    if (n < frameCount && int64_t{width} * height == static_cast<int64_t>(count))
      error = index.ReadFrame(n, buffer.data(), width, height);
  }
  it->SetError(error);
  if (error)
    return false;
  it->bitsPerSample = index.BitsPerPixel();
  const bool ok = DecodeRawBuffer(it, buffer.data(), width, height, MosaicCode(), blackLevel,
                                  whiteLevel, array16);
  Describe(n, it);
  return ok;
}

bool MlvReader::Describe(int32_t n, ImageFileIter *it) {
  if (!it)
    return false;
  it->SetError(nullptr);
  if (!file || n < 0 || n >= frameCount) {
    it->SetError(kMlvTextReadError);
    return false;
  }
  // A context without a description text wants none; that counts as success.
  if (!it->description)
    return true;
  NewStr &d = *it->description;
  const DecodingBlock &dec = it->decoding;
  const bool mono = dec.rawOptions & DsRawMonochrome;
  d.AppendFormat("Bit depth: %i\r\n", index.BitsPerPixel());
  d.AppendFormat("Filter pattern: %s\r\n", mono ? "None (mono)" : MlvPatternText(MosaicCode()));
  // A denominator of 0, as with an absent block, prints 0.0 instead of dividing.
  const uint32_t denom = index.FpsDenom();
  d.AppendFormat("Frame rate: %.1f fps\r\n", denom ? double(index.FpsNom()) / denom : 0.0);
  const MlvExposureEntry *expo = index.ExposureOfFrame(n);
  d.AppendFormat("ISO speed: %i\r\n", expo ? static_cast<int32_t>(expo->iso) : 0);
  // Microseconds to seconds; the branches pick a decimal or a fraction. 600000 gives "0.6 s",
  // 40000 gives "1/25 s" and 250 gives "1/4000 s".
  const double s = expo ? expo->shutterUs / 1e6 : 0.0;
  if (s >= 1)
    d.AppendFormat("Shutter speed: %f s\r\n", s);
  else if (s >= 0.5)
    d.AppendFormat("Shutter speed: %.1g s\r\n", s);
  else if (s >= 0.1)
    d.AppendFormat("Shutter speed: %.2g s\r\n", s);
  else if (s >= 0.01)
    d.AppendFormat("Shutter speed: 1/%.2g s\r\n", 1 / s);
  else if (s > 0)
    d.AppendFormat("Shutter speed: 1/%.0f s\r\n", 1 / s);
  else
    d.AppendFormat("Shutter speed: %s\r\n", "0 s"); // no exposure record

  const MlvHeaderBlock &rawc = index.Header(MlvRAWC);
  // A missing or short block reads as 0, so the binning and skipping lines are printed in any
  // case. The two pairs are interleaved: bytes 24 and 26, then 25 and 27.
  const auto byteAt = [&rawc](size_t at) {
    return rawc.count && rawc.bytes.size() > at ? int32_t{rawc.bytes[at]} : 0;
  };
  d.AppendFormat("Binning: [%d", byteAt(24));
  d.AppendFormat("x%d]\r\n", byteAt(26));
  d.AppendFormat("Skipping: [%d", byteAt(25));
  d.AppendFormat(", %d]\r\n", byteAt(27));

  std::string date;
  const MlvHeaderBlock &rtci = index.Header(MlvRTCI);
  // The last field read is the two bytes at 26, hence 28. Year and month count as in struct tm:
  // 123 and 0 print as 2023:01. The frame's time stamp follows in seconds, 1500 ms as "+ 1.5".
  if (rtci.count && rtci.bytes.size() >= 28) {
    const unsigned char *p = rtci.bytes.data();
    char text[96];
    std::snprintf(text, sizeof text, "%4d:%02d:%02d %02d:%02d:%02d + %.6g", GetU16(p + 26) + 1900,
                  GetU16(p + 24) + 1, GetU16(p + 22), GetU16(p + 20), GetU16(p + 18),
                  GetU16(p + 16), index.Frame(n).timeMs / 1000.0);
    date = text;
  }
  d.AppendFormat("Date Time: %s\r\n", date.c_str());
  d.AppendFormat("Camera: %s\r\n", TextField(index.Header(MlvIDNT), 16, 32).c_str());
  std::string lens = TextField(index.Header(MlvLENS), 32, 32);
  if (lens.empty())
    lens = "No electronic lens";
  d.AppendFormat("Lens: %s\r\n", lens.c_str());
  // This also catches the substitute text set above, so no focal length is printed without a lens
  // name.
  if (lens.compare(0, 3, "No ") != 0) {
    const MlvHeaderBlock &lb = index.Header(MlvLENS);
    d.AppendFormat("Focal length: %i mm\r\n",
                   lb.count && lb.bytes.size() >= 18 ? int32_t{GetU16(lb.bytes.data() + 16)} : 0);
  }

  // The black level as applied, worded as for camera raw files.
  d.AppendFormat("\r\nRaw Black level: %d", blackLevel);
  const int32_t blackMode = (dec.rawOptions & DsRawBlackModeMask) >> 5;
  // Starts from the file's level and is replaced if a dark frame was subtracted or black mode 1 is
  // set. LoadFrame describes after decoding, so format and rawDarks are read as decoding left
  // them. With 2048 in the file and 2040 applied, " (2040 applied)" follows; with 0 applied, "
  // (not applied)".
  int32_t applied = blackLevel;
  if (it->format & ImgFmtRawDarkSubtracted)
    applied = it->rawDarks ? it->rawDarks->AppliedBlack() : 0;
  else if (blackMode == 1)
    applied = 0;
  if (applied != 0 && applied != blackLevel)
    d.AppendFormat(" (%d applied)", applied);
  else if (applied == 0 && blackLevel != 0)
    d.AppendFormat("%s", " (not applied)");
  d.AppendFormat(", Raw White level: %d", whiteLevel);
  d.AppendFormat("%s", (dec.rawOptions & DsRawFullRange) ? " (not applied)\r\n" : "\r\n");
  // Stays empty unless an offset was printed, so a gain on its own has no leading comma.
  const char *separator = "";
  if (static_cast<int32_t>(dec.zeroOffset) != 0) {
    d.AppendFormat("Raw Offset: %d", static_cast<int32_t>(dec.zeroOffset));
    separator = ", ";
  }
  if (dec.levelGain != 1.0) {
    d.AppendFormat("%s", separator);
    d.AppendFormat("Raw Gain: %.3g", dec.levelGain);
  }
  if (mono)
    d.AppendFormat("%s", "\r\nMonochromatic Decoding");

  if (it->badPixelData) {
    try {
      BadPixelList list;
      BadPixelList::Parse(list, it->badPixelData);
      if (list.count)
        d.AppendFormat("\r\nBad pixels interpolated: %d", static_cast<int32_t>(list.count));
      // The list's crop only decides whether the line appears; the numbers come from the context.
      if (!list.Crop().IsZero()) {
        d.AppendFormat("\r\nCrop (Lft, Rgt, Top, Btm): %d, ", it->cropLeft);
        d.AppendFormat("%d, ", it->cropRight);
        d.AppendFormat("%d, ", it->cropTop);
        d.AppendFormat("%d", it->cropBottom);
      }
    } catch (...) {
      // A malformed list has no entries to report.
    }
  }
  d.AppendFormat("%s", "\r\n");
  return true;
}

// Without an image list Open neither uses nor stores cached positions, so the count comes from a
// full scan. Its error text can be ignored: asking for frame 0 fails exactly when there are no
// frames, and the count is then 0. In that case list is left untouched.
int32_t CountMlvFrames(const char *name, std::vector<int32_t> *list) {
  MlvReader reader;
  reader.Open(name, 0, nullptr);
  const int32_t n = reader.FrameCount();
  if (n > 0 && list) {
    // Two frames give 7 values: the length 7 at index 0, frame 0 at 1 to 3 and frame 1 at 4 to 6.
    list->assign(1 + 3 * static_cast<size_t>(n), 0);
    (*list)[0] = 1 + 3 * n;
    for (int32_t k = 0; k < n; ++k) {
      const MlvFrameEntry &f = reader.Index().Frame(k);
      (*list)[1 + 3 * k] = static_cast<int32_t>(f.timeMs);
      (*list)[2 + 3 * k] = static_cast<int32_t>(f.blockSize);
      (*list)[3 + 3 * k] = static_cast<int32_t>(static_cast<uint32_t>(f.offset));
    }
  }
  reader.Close();
  return n;
}

namespace {

MlvReader *OpenForContext(ImageFileIter &it, const char *name, int32_t frame) {
  // Null both when the context has no reader yet and when it holds one of another type, which is
  // then replaced.
  auto *reader = dynamic_cast<MlvReader *>(it.mlv.get());
  // The frame number is not checked on this path, so the callers have to do it themselves.
  if (reader && reader->IsOpen() && it.KeepsOpenFile(name))
    return reader;
  // Taken before the file is opened, so the stamp kept with the reader is never newer than the
  // contents it indexed.
  const FileStamp stamp = FileStamp::Of(name);
  if (!reader) {
    try {
      it.mlv = std::make_unique<MlvReader>();
    } catch (const std::bad_alloc &) {
      it.SetOutOfMemory();
      return nullptr;
    }
    reader = static_cast<MlvReader *>(it.mlv.get());
  }
  const char *error = reader->Open(name, frame, it.imageList);
  if (error) {
    it.SetError(error);
    return nullptr;
  }
  it.SetError(nullptr);
  it.KeepOpenFile(name, stamp);
  return reader;
}

} // namespace

bool LoadMlvFrame(ImageFileIter &it, const char *name, int32_t frame, bool array16) {
  MlvReader *reader = OpenForContext(it, name, frame);
  if (!reader)
    return false;
  // Reached only with an open reader, so a failed open does not release the source.
  it.ReleaseSource();
  if (!reader->LoadFrame(frame, array16, &it))
    return false;
  it.RestartIter();
  return true;
}

bool ReadMlvInfo(ImageFileIter &it, const char *name, int32_t frame) {
  MlvReader *reader = OpenForContext(it, name, frame);
  if (!reader)
    return false;
  // These fields are filled before the frame is checked, so they are set even if the call then
  // returns false.
  it.format = ImgFmtMlv;
  it.width = reader->Width();
  it.height = reader->Height();
  it.channels = 1;
  it.bitsPerSample = reader->Index().BitsPerPixel();
  it.mosaicCode = reader->MosaicCode();
  // Needed for a reused reader, whose Open checked the frame number of an earlier call.
  if (frame < 0 || frame >= reader->FrameCount()) {
    it.SetError(kMlvTextNoSuchFrame);
    return false;
  }
  // A frame the load refuses is not described as fine.
  if (const char *refusal = reader->FrameRefusal(frame)) {
    it.SetError(refusal);
    return false;
  }
  return true;
}
