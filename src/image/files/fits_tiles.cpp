// A tile-compressed HDU taken for decoding: its tile layout, rows of tiles kept, layers decoded.
#include "image/files/fits_tiles.h"

#include "image/files/fits_tile_check.h"
#include "image/files/format_libraries.h"

#include <algorithm>
#include <new>

bool FitsTiles::TakeGeometry(const FITSfile &hdu) {
  if (hdu.zndim < 2 || hdu.zndim > MAX_COMPRESS_DIM || hdu.znaxis[0] < 1 || hdu.znaxis[1] < 1 ||
      hdu.tilesize[0] < 1 || hdu.tilesize[1] < 1)
    return false;
  int64_t layers = 1;
  for (int d = 2; d < hdu.zndim; ++d) {
    if (hdu.tilesize[d] != 1 || hdu.znaxis[d] < 1 ||
        __builtin_mul_overflow(layers, static_cast<int64_t>(hdu.znaxis[d]), &layers))
      return false;
  }
  width_ = hdu.znaxis[0];
  height_ = hdu.znaxis[1];
  tileColumns_ = std::min<int64_t>(hdu.tilesize[0], width_);
  tileRows_ = std::min<int64_t>(hdu.tilesize[1], height_);
  tilesAcross_ = (width_ + tileColumns_ - 1) / tileColumns_;
  tilesDown_ = (height_ + tileRows_ - 1) / tileRows_;
  layers_ = layers;
  return !__builtin_mul_overflow(tilesAcross_, tilesDown_, &tilesPerLayer_) &&
         !__builtin_mul_overflow(tilesPerLayer_, layers, &tiles_);
}

bool FitsTiles::Take(fitsfile *file, FitsFileBytes &bytes) {
  Drop();
  int st = 0;
  if (!file || !Fits().isCompressedImage(file, &st))
    return false;
  const FITSfile &hdu = *file->Fptr;
  const int type = hdu.compress_type;
  const bool rice = type == RICE_1, gzip = type == GZIP_1 || type == GZIP_2,
             hcompress = type == HCOMPRESS_1;
  // A column of descriptors to byte arrays, as writers make.
  if (!(rice || gzip || hcompress) || hdu.cn_compressed < 1 || hdu.cn_compressed > hdu.tfield ||
      !hdu.tableptr || hdu.tableptr[hdu.cn_compressed - 1].tdatatype != -TBYTE ||
      !TakeGeometry(hdu))
    return false;
  // Rice tiles of whole rows only: the library reads narrower ones in strips of little memory.
  if (rice && (hdu.rice_blocksize < 1 || tileColumns_ < width_))
    return false;
  // The types of FITS images only: the library takes others (a ZBITPIX of -28, say) for floating
  // point in some of its steps and not in others.
  if (hdu.zbitpix != BYTE_IMG && hdu.zbitpix != SHORT_IMG && hdu.zbitpix != LONG_IMG &&
      hdu.zbitpix != FLOAT_IMG && hdu.zbitpix != DOUBLE_IMG)
    return false;
  quantised_ = hdu.quantize_level != kNoQuantize;
  floating_ = hdu.zbitpix < 0;
  // Lossless tiles hold floats; integers are always kept as they are.
  if (!quantised_ && !(gzip && floating_))
    return false;
  if (rice) {
    const int bp = hdu.rice_bytepix;
    kind_ = bp == 1 ? Kind::Byte : bp == 2 ? Kind::Short : Kind::Int;
  } else if (hcompress) {
    kind_ = Kind::Int;
  } else {
    const int bytes = GzipTileValueBytes(hdu);
    if (bytes == 0)
      return false;
    kind_ = bytes == 1    ? Kind::Byte
            : bytes == 2  ? Kind::Short
            : !quantised_ ? (bytes == 4 ? Kind::Float : Kind::Double)
                          : Kind::Int;
  }
  valueBytes_ = kind_ == Kind::Byte ? 1 : kind_ == Kind::Short ? 2 : kind_ == Kind::Double ? 8 : 4;
  if (hdu.cn_zscale > 0) {
    if (hdu.cn_zzero < 1)
      return false;
    scaleColumn_ = hdu.cn_zscale;
    zeroColumn_ = hdu.cn_zzero;
  } else if (hdu.cn_zscale == -1) {
    keyScale_ = hdu.zscale;
    keyZero_ = hdu.zzero;
  } else if (hdu.cn_zscale != 0) {
    return false;
  }
  dither_ = quantised_ && (hdu.quantize_method == SUBTRACTIVE_DITHER_1 ||
                           hdu.quantize_method == SUBTRACTIVE_DITHER_2);
  zeroValues_ = hdu.quantize_method == SUBTRACTIVE_DITHER_2 && kind_ == Kind::Int;
  // The sequence of tile 1 starts at entry ZDITHER0 - 1.
  ditherStart_ = static_cast<int64_t>(hdu.dither_seed) - 1;
  if (dither_ && (ditherStart_ < 0 || ditherStart_ >= kDitherRandoms))
    return false;
  checkNull_ = hdu.cn_zblank != 0;
  nullColumn_ = hdu.cn_zblank > 0 ? hdu.cn_zblank : 0;
  null_ = kind_ == Kind::Byte    ? static_cast<unsigned char>(hdu.zblank)
          : kind_ == Kind::Short ? static_cast<short>(hdu.zblank)
                                 : static_cast<int32_t>(hdu.zblank);
  // Every cell is bounded by its tile before any is read.
  if (!TileCellsAreBounded(file, bytes))
    return false;
  compression_ = type;
  column_ = hdu.cn_compressed;
  gzipColumn_ = hdu.cn_gzip_data > 0 && hdu.cn_gzip_data <= hdu.tfield &&
                        hdu.tableptr[hdu.cn_gzip_data - 1].tdatatype == -TBYTE
                    ? hdu.cn_gzip_data
                    : 0;
  blockSize_ = hdu.rice_blocksize;
  bytePix_ = hdu.rice_bytepix;
  smooth_ = hdu.hcomp_smooth != 0;
  // The library decodes wider images' tiles in 64-bit arithmetic.
  wide_ = hdu.zbitpix != BYTE_IMG && hdu.zbitpix != SHORT_IMG;
  if (__builtin_add_overflow(hdu.datastart, hdu.heapstart, &heapEnd_) ||
      __builtin_add_overflow(heapEnd_, static_cast<uint64_t>(std::max<LONGLONG>(hdu.heapsize, 0)),
                             &heapEnd_))
    return false;
  file_ = file;
  bytes_ = &bytes;
  return true;
}

void FitsTiles::Drop() {
  file_ = nullptr;
  bytes_ = nullptr;
  scaleColumn_ = zeroColumn_ = nullColumn_ = gzipColumn_ = 0;
  keyScale_ = 1;
  keyZero_ = 0;
  Forget();
}

void FitsTiles::Forget() {
  std::vector<TileRow>().swap(rows_);
  std::vector<uint8_t>().swap(stream_);
  std::vector<uint8_t>().swap(ahead_);
  std::vector<uint8_t>().swap(shuffled_);
  std::vector<uint8_t>().swap(block_);
  std::vector<uint8_t>().swap(tile_);
  LargeVector<int64_t>().swap(wideTile_);
  hcompress_ = HcompressDecoder();
}

void FitsTiles::TilePlace(int64_t down, int64_t across, int64_t &start, int64_t &columns,
                          int64_t &rows) const {
  rows = std::min(tileRows_, height_ - down * tileRows_);
  columns = std::min(tileColumns_, width_ - across * tileColumns_);
  // Each tile of a row of tiles a block of its rows after the other.
  start = across * tileColumns_ * rows;
}

int64_t FitsTiles::RowPixels(int64_t down) const {
  return std::min(tileRows_, height_ - down * tileRows_) * width_;
}

TileRead FitsTiles::RowOf(int64_t layer, int64_t down, TileRow *&out) {
  ++uses_;
  for (TileRow &r : rows_)
    if (r.layer == layer && r.down == down) {
      r.used = uses_;
      out = &r;
      return TileRead::Done;
    }
  // A row read whole gives way first, then the one used longest ago: a band that ends inside a
  // row of tiles leaves it for the next band, whichever way the bands go. Rows a band or two
  // high take the place of one another, a few of them at most.
  constexpr size_t kRowsKept = 4;
  TileRow *slot = nullptr;
  for (TileRow &r : rows_)
    if (r.read >= RowPixels(r.down) && (!slot || r.used < slot->used))
      slot = &r;
  if (!slot && rows_.size() < kRowsKept) {
    rows_.reserve(kRowsKept); // the rows handed out stay where they are
    slot = &rows_.emplace_back();
  }
  if (!slot)
    slot = &*std::min_element(rows_.begin(), rows_.end(),
                              [](const TileRow &a, const TileRow &b) { return a.used < b.used; });
  try {
    // Left as it comes: each tile's place is written by its decoding before it is read. A row
    // of one HCOMPRESS tile in 64-bit arithmetic is where its decoding works, 8 bytes a pixel.
    const size_t room = WideHcompressInRow() ? sizeof(int64_t) : valueBytes_;
    slot->values.resize(static_cast<size_t>(RowPixels(down)) * room);
    slot->state.assign(static_cast<size_t>(tilesAcross_), 0);
    slot->stored.assign(static_cast<size_t>(tilesAcross_), {});
  } catch (const std::bad_alloc &) {
    *slot = TileRow{};
    return TileRead::Damaged;
  }
  slot->layer = layer;
  slot->down = down;
  slot->read = 0;
  slot->used = uses_;
  out = slot;
  return TileRead::Done;
}

TileRead FitsTiles::Load(TileRow &row, int64_t tile) {
  const int64_t across = tile % tilesPerLayer_ % tilesAcross_;
  if (row.state[static_cast<size_t>(across)] != 0)
    return TileRead::Done;
  int64_t start = 0, columns = 0, rows = 0;
  TilePlace(row.down, across, start, columns, rows);
  bool raw = false;
  const TileRead r =
      DecodeTile(row.down, tile, row.values.data() + static_cast<size_t>(start) * valueBytes_, raw);
  if (r == TileRead::Done)
    row.state[static_cast<size_t>(across)] = raw ? 2 : 1;
  return r;
}

TileRead FitsTiles::CheckLayers(int64_t layer, int64_t count) {
  if (!file_ || layer < 0 || count < 0 || layer + count > layers_)
    return TileRead::Damaged;
  if (!LayerIsOneTile()) {
    for (int64_t tile = layer * tilesPerLayer_; tile < (layer + count) * tilesPerLayer_; ++tile) {
      bool raw = false;
      if (const TileRead r = DecodeTile(tile % tilesPerLayer_ / tilesAcross_, tile, nullptr, raw);
          r != TileRead::Done)
        return r;
    }
    return TileRead::Done;
  }
  for (int64_t l = layer; l < layer + count; ++l) {
    TileRow *row = nullptr;
    TileRead r = RowOf(l, 0, row);
    if (r == TileRead::Done)
      r = Load(*row, l * tilesPerLayer_);
    if (r != TileRead::Done)
      return r;
    row->read = RowPixels(0); // not read by anyone: the first to give way
  }
  return TileRead::Done;
}

TileRead FitsTiles::CheckStreams(int64_t layer, int64_t count) {
  if (!file_ || layer < 0 || count < 0 || layer + count > layers_)
    return TileRead::Damaged;
  if (compression_ != HCOMPRESS_1)
    return TileRead::Done;
  for (int64_t tile = layer * tilesPerLayer_; tile < (layer + count) * tilesPerLayer_; ++tile) {
    if (const TileRead r = CheckTile(tile % tilesPerLayer_ / tilesAcross_, tile);
        r != TileRead::Done)
      return r;
  }
  return TileRead::Done;
}

TileRead FitsTiles::CheckRoom(int64_t layer, int64_t count, uint64_t upFront) {
  if (!file_ || layer < 0 || count < 0 || layer + count > layers_)
    return TileRead::Damaged;
  for (int64_t down = 0; down < tilesDown_; ++down) {
    if (static_cast<uint64_t>(RowPixels(down)) * sizeof(int64_t) <= upFront)
      continue;
    for (int64_t l = layer; l < layer + count; ++l)
      for (int64_t across = 0; across < tilesAcross_; ++across)
        if (const TileRead r =
                CheckTileRoom(down, l * tilesPerLayer_ + down * tilesAcross_ + across);
            r != TileRead::Done)
          return r;
  }
  return TileRead::Done;
}

bool FitsTiles::LayerIsOneTile() const { return file_ && tilesPerLayer_ == 1; }

bool FitsTiles::WholeColumns() const { return file_ && tilesDown_ == 1 && tilesAcross_ > 1; }
