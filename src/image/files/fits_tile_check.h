#pragma once
// Checks tile-compressed FITS images before CFITSIO decompresses them. The library's Rice
// decoder notices the end of a tile's bytes only after each block, its PLIO decoder reads as far
// as a tile's own header says and its Hcompress decoder never looks for the end, so a damaged tile
// makes them read far past its buffer; each RICE_1, PLIO_1 and HCOMPRESS_1 tile is therefore
// walked first as the decoder walks it. Rice tiles of whole rows and gzip tiles the reader
// decodes itself, checked in the same pass (fits_tiles.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include <fitsio.h>

class FitsFileBytes;

// Whether a Rice stream of `count` bytes yields `pixels` values of `bytePix` bytes (1, 2, any
// other value decodes as 4) in blocks of `blockSize` pixels without reading past its end.
bool RiceTileIsSound(const uint8_t *bytes, size_t count, int64_t pixels, int blockSize,
                     int bytePix);

// Whether a PLIO line list of `count` bytes (big-endian 16-bit words) decodes into `pixels`
// values reading only its own words: the library's decoder reads as many words as the list's
// header gives, whatever the cell holds.
bool PlioTileIsSound(const uint8_t *bytes, size_t count, int64_t pixels);

// Whether an Hcompress stream of `count` bytes (a tile's whole cell) decodes into the tile's
// `pixels` reading only its own bytes. The library's decoder takes the width and height from the
// stream's header and writes as many pixels by them, and reads its bit planes, end code and sign
// bits with no bound at all; so the header must give the tile's size, and the bits are walked as
// the decoder reads them (without building the picture). A stream the decoder fails on (a plane
// of an unknown code, an end nybble not 0) is refused as well. The decoder splits the tile into
// four quadrants; one of a tile a single pixel high or wide has no pixels, and decoding bit planes
// into it writes past the decoder's scratch buffer. Writers make no such tile (none narrower than
// four pixels); one whose empty quadrants carry no bit planes decodes safely and is taken. The
// walk is HcompressDecoder::Check (fits_hcompress.h): DecodeHcompressTile's, without its output.
inline constexpr size_t kHcompressHeadBytes = 25; // magic, sizes, scale, sum, bit planes
bool HcompressTileIsSound(const uint8_t *bytes, size_t count, int64_t pixels);

// Whether the tiles' cells of the current HDU are as TileCellsAreBounded asks, every RICE_1,
// PLIO_1 and HCOMPRESS_1 tile decodes within its bytes into its tile's size, and every
// gzip-compressed tile's stream inflates, within what its tile can take, to its pixels in the
// values its writers make (GzipTileValueBytes); a tile whose cell is empty must be kept whole in
// another column, every tile must have its row, and where a tile is decoded from its cell the
// dither seed must lie in the library's table. True for images that are not tile-compressed.
// `bytes` holds the file the library has open: the table rows and tile bytes the checks read come
// from there and are vouched for.
bool CompressedTilesAreSound(fitsfile *file, FitsFileBytes &bytes);

// Whether CompressedTilesAreSound decodes or walks every tile of the HDU's compression to its
// size: the tiles it takes then fill the room the library makes for each and their frame, however
// few bytes they have (a constant HCOMPRESS tile takes 26 whatever its size).
bool SoundTilesFillTheirSize(const FITSfile &hdu);

// The most a sound cell of a tile of `pixels` can hold in the current HDU's compression, in the
// column's elements (bytes; 16-bit words for PLIO_1 line lists): what the writers' coders make of
// such a tile at worst. `keptWhole`: the cell of the column keeping tiles whole with gzip.
uint64_t MaxSoundCellLength(const FITSfile &hdu, uint64_t pixels, bool keptWhole);

// The fewest bytes the current HDU's tile-compressed image can be stored in: each of its tiles the
// shortest stream its decoder takes (an HCOMPRESS tile's header and end code, 26 bytes, whatever
// its size). 0 for an image that is not tile-compressed.
uint64_t LeastCompressedBytes(fitsfile *file);

// Whether every tile's cell of the current HDU lies in the file and is no longer than
// MaxSoundCellLength, and cells that share bytes (each cell is read and decoded whole, so shared
// bytes are decoded once for each) do not make a picture larger than the bytes they cover allow
// up front. Reads the table's descriptors, vouched for, and no tile: a cell over a hole of a
// sparse file, or many cells over one range, cost nothing. True for images that are not
// tile-compressed.
bool TileCellsAreBounded(fitsfile *file, FitsFileBytes &bytes);

// Pixels of one tile of the current HDU's compressed image as CFITSIO took them from the header
// (clamped to the image; 1 for an image that is not tile-compressed, 0 when they make no sense).
uint64_t CompressedTilePixels(fitsfile *file);

// The most axes a header may give. CFITSIO keeps the lengths of an image's axes in a table of
// 99 entries and writes those of any NAXIS there unchecked: a larger NAXIS overwrites the
// fields behind the table, pointers among them (from 104 axes on, the process dies). The reader
// takes at most three axes; files with a few more of length 1 are read as before.
inline constexpr int kFitsMaxAxes = 99;
static_assert(kFitsMaxAxes <= sizeof(FITSfile::imgnaxis) / sizeof(FITSfile::imgnaxis[0]));

// Whether CFITSIO may parse the header that starts at byte `offset` of the file: an extension's
// (XTENSION), or at offset 0 also the primary one (SIMPLE); anything else is refused. The library
// allocates by the structure keywords of any HDU, and divides by the tile sizes and copies keyword
// values into small buffers while it moves to a compressed image HDU; so BITPIX, NAXIS (at most
// kFitsMaxAxes), NAXISn, PCOUNT, GCOUNT and TFIELDS must be clean integers, and a compressed
// image's ZNAXISn, ZTILEn and Rice block size clean positive numbers and its other ZVALi plain
// numbers. Cards are read as the library reads them (names, value indicators, the HIERARCH
// convention), in one pass over the header, keeping a bounded number of them. The header's bytes
// are vouched for (FitsFileBytes::ReadToVouch): the library parses them as they were checked.
bool HeaderIsSafeToParse(FitsFileBytes &bytes, uint64_t offset);
