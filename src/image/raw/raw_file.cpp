/*
 * Reads camera raw files through LibRaw in three ways: counting a file's images, describing it
 * without pixels, and loading one image into an ImageFileIter. A load runs in a fixed order:
 * OpenFile bounds the size and aligns the margins, Unpack decodes the photosites, and LoadUnpacked
 * corrects levels and bad pixels before it develops or bins the mosaic. Describing a file shares
 * OpenFile with loading, so both start from the same margins and colour pattern.
 * InstallRawFileReader hands the entry points to the image-file dispatch.
 */
#include "image/raw/dc_libraw.h"

#include "image/decode/decode_modes.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/files/raw_file_hook.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Process-wide, not per reader: constructing a DCLibRaw with a context overwrites it from that
// context's rawCompatibility.
std::atomic<bool> g_keepOddMargins{false};

// Largest raw buffer, in photosites, that a file of that many bytes may ask for. Lossless raw
// compression stays well above half a bit per photosite, so more is a damaged or hostile file.
constexpr uint64_t kPhotositesPerByte = 16;
// Keeps the limit from rejecting tiny files: 100 bytes may still declare 1600 + 65536 photosites.
constexpr uint64_t kPhotositeSlack = 1u << 16;

// The entry points take over the caller's descriptor, close it and reopen the file by name. A
// negative value means there is none to close.
void CloseHandle(int fd) {
  if (fd >= 0)
    ::close(fd);
}

// The library reports data errors and failed allocations through callbacks that print by
// default; failures reach us through its return codes instead.
void QuietDataError(void *, const char *, const int) {}
void QuietMemError(void *, const char *, const char *) {}

// Gives -1 for a null name, a failed stat or anything but a regular file. Callers test for <= 0,
// which turns away empty files as well.
int64_t FileSize(const char *name) {
  struct stat st;
  if (!name || ::stat(name, &st) != 0 || !S_ISREG(st.st_mode))
    return -1;
  return static_cast<int64_t>(st.st_size);
}

// The inset crop edge moved to the next even position, shrinking the extent by as much.
void EvenInsetEdge(uint16_t &edge, uint16_t &extent) {
  // The far edge stays put: edge 13 with extent 100 becomes 14 with 99. The upper bound on edge
  // excludes 65535, which would wrap to 0, and extent > 2 leaves at least two positions.
  if (edge >= 1 && edge <= 65534 && extent >= 1 && extent <= 65534 && (edge & 1) && extent > 2) {
    ++edge;
    --extent;
  }
}

// Negative methods encode binning: -2 gives factor 2, while -1 and the non-negative methods give
// 1.
int32_t BinFactorOf(int32_t method) { return method < 0 ? -method : 1; }

} // namespace

void SetRawOddMargins(bool keepOdd) { g_keepOddMargins = keepOdd; }
bool RawOddMargins() { return g_keepOddMargins; }

// The pattern word holds 8 rows of 2 columns, two bits per cell, lowest bits first. Moving the
// origin one column turns 0x94949494 into 0x61616161; moving it one row gives 0x49494949. The
// masks wrap negative shifts too, so -1 reads row 7 or column 1.
uint32_t ShiftRawFilters(uint32_t filters, int32_t rowShift, int32_t colShift) {
  uint32_t out = 0;
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c < 2; ++c) {
      const int32_t sr = (r + rowShift) & 7, sc = (c + colShift) & 1;
      const uint32_t colour = filters >> (((sr << 1) | sc) << 1) & 3;
      out |= colour << (((r << 1) | c) << 1);
    }
  return out;
}

int32_t MosaicCodeOfFilters(uint32_t filters, int32_t colors, int32_t none) {
  // Small values are not Bayer words: in LibRaw 0 means no mosaic and 9 means X-Trans.
  if (filters <= 1000 || colors != 3)
    return none;
  // Fields with the low bit set (colours 1 and 3) lose their high bit: 3 becomes 1.
  const uint32_t folded = filters & ~((filters & 0x55555555u) << 1);
  // For example 0xB4B4B4B4 folds to 0x94949494, code 2. The numbering is deliberate enough to rely
  // on: a shift by one column flips bit 0 of the code and a shift by one row flips bit 1, so
  // callers can correct it for a crop with an XOR.
  switch (folded) {
  case 0x16161616u:
    return 1;
  case 0x49494949u:
    return 0;
  case 0x61616161u:
    return 3;
  case 0x94949494u:
    return 2;
  default:
    return none;
  }
}

DCLibRaw::DCLibRaw(ImageFileIter *it) : LibRaw(0), context(it) {
  set_dataerror_handler(QuietDataError, nullptr);
  set_memerror_handler(QuietMemError, nullptr);
  // Must happen before OpenFile, whose AdjustOddMargins reads the setting. Without a context the
  // current value is written back unchanged.
  SetRawOddMargins(it ? it->rawCompatibility != 0 : RawOddMargins());
}

DCLibRaw::~DCLibRaw() = default;

int DCLibRaw::OpenFile(const char *name) {
  const int64_t size = FileSize(name);
  if (size <= 0)
    return LIBRAW_IO_ERROR;
  // The library's own ceiling on its raw buffer, bound to what the file can hold.
  const uint64_t mb = (static_cast<uint64_t>(size) * kPhotositesPerByte * 2 >> 20) + 64;
  imgdata.params.max_raw_memory_mb = static_cast<unsigned>(std::min<uint64_t>(mb, 2048));
  const int rc = open_file(name);
  if (rc != LIBRAW_SUCCESS)
    return rc;
  // Widened before multiplying, because 65535 * 65535 does not fit a signed 32-bit int.
  const uint64_t sites = static_cast<uint64_t>(imgdata.sizes.raw_width) * imgdata.sizes.raw_height;
  if (sites == 0 || sites > static_cast<uint64_t>(size) * kPhotositesPerByte + kPhotositeSlack)
    return LIBRAW_FILE_UNSUPPORTED;
  // Done before unpacking, so the bounds check in Unpack sees the final margins.
  AdjustOddMargins();
  return LIBRAW_SUCCESS;
}

// The visible area must lie inside the raw buffer, since later steps address samples relative to
// the margins. The sums are formed in int, so 16-bit fields cannot wrap past the check.
int DCLibRaw::Unpack() {
  libraw_image_sizes_t &S = imgdata.sizes;
  if (S.width == 0 || S.height == 0 || S.top_margin + S.height > S.raw_height + 0u ||
      S.left_margin + S.width > S.raw_width + 0u)
    return LIBRAW_FILE_UNSUPPORTED;
  return unpack();
}

bool DCLibRaw::RestoreLibraryMovedMargins() {
  // The library itself moves odd active-area origins of DNG files to even ones; the IFD it read
  // them from still holds the file's own values.
  libraw_image_sizes_t &S = imgdata.sizes;
  // Bounded by the array size as well as by the count found in the file.
  for (unsigned i = 0; i < libraw_internal_data.identify_data.tiff_nifds && i < LIBRAW_IFD_MAXCOUNT;
       ++i) {
    const tiff_ifd_t &t = tiff_ifd[i];
    if (t.t_width != S.raw_width || t.t_height != S.raw_height)
      continue;
    // How far the origin now in use lies beyond the one in the file. Only a move of 0 or 1 per
    // axis, with at least one axis moved, can come from rounding odd to even.
    const int32_t dr = S.top_margin - t.t_tm, dc = S.left_margin - t.t_lm;
    if (dr < 0 || dc < 0 || dr > 1 || dc > 1 || (dr == 0 && dc == 0))
      continue;
    // A moved axis must have had an odd origin: 13 moved to 14 qualifies, 12 moved to 13 does not.
    if (!((t.t_tm & 1) || dr == 0) || !((t.t_lm & 1) || dc == 0))
      continue;
    if (t.t_vwidth <= 0 || t.t_vheight <= 0 || t.t_tm + t.t_vheight > S.raw_height ||
        t.t_lm + t.t_vwidth > S.raw_width)
      continue;
    S.top_margin = static_cast<uint16_t>(t.t_tm);
    S.left_margin = static_cast<uint16_t>(t.t_lm);
    S.height = static_cast<uint16_t>(t.t_vheight);
    S.width = static_cast<uint16_t>(t.t_vwidth);
    // The origin goes back by one, so the pattern must shift the opposite way to stay on the same
    // photosites.
    imgdata.idata.filters = ShiftRawFilters(imgdata.idata.filters, -dr, -dc);
    return true;
  }
  return false;
}

void DCLibRaw::AdjustOddMargins() {
  libraw_image_sizes_t &S = imgdata.sizes;
  // Patterns that are not Bayer words and Fuji's rotated layout keep their margins, as a shift by
  // one would not be described by the filter word.
  if (imgdata.idata.filters < 1000 || OutputParams().fuji_width != 0)
    return;
  if (RawOddMargins()) {
    RestoreLibraryMovedMargins();
    return;
  }
  int32_t rowShift = 0, colShift = 0;
  // Top 13 with height 3000 becomes 14 with 2999: the first row is dropped and the bottom edge
  // stays. The height test keeps at least one row.
  if ((S.top_margin & 1) && S.height > 1) {
    ++S.top_margin;
    --S.height;
    rowShift = 1;
  }
  if ((S.left_margin & 1) && S.width > 1) {
    ++S.left_margin;
    --S.width;
    colShift = 1;
  }
  if (rowShift || colShift)
    imgdata.idata.filters = ShiftRawFilters(imgdata.idata.filters, rowShift, colShift);
  EvenInsetEdge(S.raw_inset_crop.cleft, S.raw_inset_crop.cwidth);
  EvenInsetEdge(S.raw_inset_crop.ctop, S.raw_inset_crop.cheight);
}

// Values at or below absolute zero count as not recorded. The sensor reading is stored second and
// so wins over the camera's; with neither, temperature keeps its previous value. The casts
// truncate toward zero.
void DCLibRaw::TakeTemperature() {
  const libraw_metadata_common_t &m = imgdata.makernotes.common;
  if (m.CameraTemperature > -273.0f)
    temperature = static_cast<int32_t>(m.CameraTemperature);
  if (m.SensorTemperature > -273.0f)
    temperature = static_cast<int32_t>(m.SensorTemperature);
}

// ---- entry points -------------------------------------------------------------------------

int CountRawImages(const char *name, int fd) {
  CloseHandle(fd);
  try {
    // A plain LibRaw is enough for counting and leaves the process-wide margin setting untouched.
    auto lr = std::make_unique<LibRaw>(0);
    lr->set_dataerror_handler(QuietDataError, nullptr);
    lr->set_memerror_handler(QuietMemError, nullptr);
    if (FileSize(name) <= 0 || lr->open_file(name) != LIBRAW_SUCCESS)
      return 0;
    return static_cast<int>(lr->imgdata.idata.raw_count);
  } catch (...) {
    return 0;
  }
}

int ReadRawInfo(const char *name, int fd, ImageFileIter *it) {
  if (!it)
    return CountRawImages(name, fd);
  CloseHandle(fd);
  try {
    auto lr = std::make_unique<DCLibRaw>(it);
    if (lr->OpenFile(name) != LIBRAW_SUCCESS)
      return 0;
    it->SetError(nullptr);
    lr->TakeTemperature();
    const int32_t code =
        MosaicCodeOfFilters(lr->imgdata.idata.filters, lr->imgdata.idata.colors, -1);
    const int32_t method = DecodeModeOfRawSettings(it->decoding);
    lr->output.SetFull(lr->imgdata.sizes.width, lr->imgdata.sizes.height, true);
    const int32_t parity = it->ComputeCropRect(lr->output, BinFactorOf(method));
    // A code of -1 is kept as it is, because an XOR would turn the "no pattern" mark into another
    // number.
    it->mosaicCode = code >= 0 ? code ^ parity : code;
    lr->savedFilters = lr->imgdata.idata.filters;
    lr->savedColors = lr->imgdata.idata.colors;
    lr->savedBlack = static_cast<int32_t>(lr->imgdata.color.black);
    lr->savedWhite = static_cast<int32_t>(lr->imgdata.color.maximum);
    lr->formatCode = 17;
    lr->DescribeRaw(method);
    return static_cast<int>(lr->imgdata.idata.raw_count);
  } catch (...) {
    return 0;
  }
}

namespace {

// The load after the file is open and unpacked (steps that may throw the library's exceptions).
bool LoadUnpacked(DCLibRaw &lr, ImageFileIter &it, int32_t method, bool array16) {
  libraw_data_t &D = lr.imgdata;
  libraw_internal_output_params_t &IO = lr.OutputParams();
  const bool mono = (it.decoding.rawOptions & DsRawMonochrome) != 0;

  // The fast path walks the one-word raw buffer directly. It needs a three-colour Bayer mosaic, no
  // automatic or camera white balance, no shrinking and method -1.
  lr.fastPath = !D.idata.is_foveon &&
                ((D.params.aber[0] == 1.0 && D.params.aber[2] == 1.0) || D.idata.colors != 3) &&
                !D.params.use_auto_wb && !D.params.use_camera_wb && IO.shrink == 0 &&
                D.idata.filters > 1000 && D.idata.colors == 3 && !D.params.four_color_rgb &&
                !D.params.half_size && IO.fuji_width == 0 && method == -1;
  const bool keepRaw = method < 0 && IO.fuji_width == 0 && !D.idata.is_foveon && IO.shrink == 0 &&
                       D.sizes.pixel_aspect == 1.0 && lr.fastPath;
  // Outside the fast path the library spreads the samples into its four-word image, which the
  // following steps then use.
  if (!keepRaw && lr.raw2image_ex(0) != LIBRAW_SUCCESS)
    throw LIBRAW_EXCEPTION_IO_CORRUPT;
  if (!D.rawdata.raw_image && !D.image)
    throw LIBRAW_EXCEPTION_IO_CORRUPT; // a layout the mosaic steps cannot walk

  // Zeros are filled before any subtraction, because dark subtraction clamps to 0 and would make
  // genuine results look like missing samples.
  lr.FillZeroSamples();
  lr.AdjustBlackLevels();

  if (D.idata.is_foveon) {
    libraw_decoder_info_t info{};
    lr.get_decoder_info(&info);
    if (info.decoder_name && std::strcmp(info.decoder_name, "x3f_load_raw()") == 0 && D.image) {
      const size_t n = static_cast<size_t>(D.sizes.iwidth) * D.sizes.iheight;
      // A set top bit makes the word negative as a signed 16-bit number, so it is replaced by 0.
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c)
          if (D.image[i][c] & 0x8000)
            D.image[i][c] = 0;
    }
    D.progress_flags |= LIBRAW_PROGRESS_FOVEON_INTERPOLATE;
  }

  // Saved after the black levels are normalised but before dark subtraction, full range and gain
  // alter black and white.
  lr.savedFilters = D.idata.filters;
  lr.savedColors = D.idata.colors;
  lr.savedBlack = static_cast<int32_t>(D.color.black);
  lr.savedWhite = static_cast<int32_t>(D.color.maximum);
  lr.formatCode = 17;
  it.decoding.rawBlack = lr.savedBlack;

  // What is left to add to the black level; 0 once a dark has been subtracted, because the offset
  // is then already in the samples.
  const int32_t offset = lr.SubtractDarkByTemperature();

  if (it.decoding.rawOptions & (DsRawMonochrome | DsRawEqualGains))
    for (int c = 0; c < 4; ++c) {
      lr.savedMultipliers[c] = D.color.pre_mul[c];
      D.color.pre_mul[c] = 1.0f;
    }
  if (it.decoding.rawOptions & DsRawFullRange)
    D.color.maximum = D.color.black + 65535u;

  const double gain = it.decoding.levelGain > 0 ? it.decoding.levelGain : 1.0;
  if (offset != 0 || gain != 1.0) {
    // Signed arithmetic: a zero offset below the black level gives a negative black, which the
    // library's unsigned fields carry as its two's complement.
    const int64_t black =
        std::clamp<int64_t>(offset + static_cast<int32_t>(D.color.black), -65534, 65534);
    const int64_t white = static_cast<int64_t>(D.color.maximum);
    // With black 512, white 16383 and gain 2 this gives 15871 / 2 + 512 = 8447 after truncation.
    // The next lines keep white at least one above black.
    const int64_t scaled = static_cast<int64_t>((white - black) / gain + black);
    D.color.black = static_cast<unsigned>(black);
    D.color.maximum = static_cast<unsigned>(std::max<int64_t>(black + 1, scaled));
  }
  // AdjustBlackLevels left only differences from the common level here; adding it back makes each
  // entry a full level. Unsigned wrap gives the right sum for a negative black too.
  for (int c = 0; c < 4; ++c)
    D.color.cblack[c] += D.color.black;

  const int32_t code = MosaicCodeOfFilters(D.idata.filters, D.idata.colors, 255);
  // Repaired before developing or binning, so a defect does not spread into neighbouring pixels.
  lr.InterpolateBadPixels(code);

  lr.output.SetFull(lr.WalkWidth(), lr.WalkHeight(), true);
  const int32_t parity = it.ComputeCropRect(lr.output, BinFactorOf(method));
  // Only 0 to 3 are Bayer codes; 255 passes through unchanged.
  it.mosaicCode = code < 4 ? code ^ parity : code;

  std::memcpy(lr.cameraMatrix, D.color.rgb_cam, sizeof lr.cameraMatrix);
  lr.matrixApplied = 0;

  bool ok;
  if (method <= -2) {
    ok = lr.OutputBinned(-method, array16);
    // Binned pixels no longer follow a mosaic, so the pattern is cleared. Adding 256 leaves the
    // earlier code readable in the low byte.
    D.idata.filters = 0;
    it.mosaicCode += 256;
  } else {
    if (lr.Develop(method) || mono)
      it.mosaicCode += 256;
    ok = lr.OutputImage(array16, method >= 0);
  }
  lr.DescribeRaw(method);
  return ok;
}

} // namespace

bool LoadRawImage(const char *name, int fd, int index, bool array16, ImageFileIter *it) {
  CloseHandle(fd);
  if (!it)
    return false;
  it->SetError(nullptr);
  std::unique_ptr<DCLibRaw> lr;
  try {
    lr = std::make_unique<DCLibRaw>(it);
    const int32_t method = DecodeModeOfRawSettings(it->decoding);
    libraw_output_params_t &P = lr->imgdata.params;
    // Set before OpenFile, since the library picks the shot while it parses the file. A negative
    // index selects the first.
    P.shot_select = static_cast<unsigned>(std::max(index, 0));
    P.use_camera_wb = 0;
    P.use_camera_matrix = 0;
    P.highlight = 1;
    P.user_qual = method;
    if (lr->OpenFile(name) != LIBRAW_SUCCESS) {
      it->SetError(kRawReadFailedText);
      return false;
    }
    lr->TakeTemperature();
    if (lr->Unpack() != LIBRAW_SUCCESS) {
      it->SetError(kRawReadFailedText);
      return false;
    }
    return LoadUnpacked(*lr, *it, method, array16);
  } catch (...) {
    // An exception can leave the context partly filled, so its source is released before the
    // message is set.
    it->ReleaseSource();
    it->SetError(kRawReadFailedText);
    return false;
  }
}

// ---- registration with the image-file dispatch ---------------------------------------------

namespace {

bool HookRead(const char *name, int fd, int frame, bool array16, ImageFileIter *it, bool infoOnly) {
  if (infoOnly)
    return ReadRawInfo(name, fd, it) > 0;
  return LoadRawImage(name, fd, frame, array16, it);
}

int32_t HookCount(const char *name) { return CountRawImages(name, -1); }

} // namespace

void InstallRawFileReader() {
  RawFileReaderHooks hooks;
  hooks.read = HookRead;
  hooks.countFrames = HookCount;
  SetRawFileReaderHooks(hooks);
}
