#pragma once
// Frames of FITS files read into a load context through CFITSIO. Frames are numbered from 0
// across all image HDUs of the file; an HDU of more than four layers holds several frames.
// The reader stays open between calls, so that several frames of one file can be read.

#include "image/decode/load_context.h"
#include "image/files/fits_file_bytes.h"
#include "image/files/fits_tiles.h"
#include "image/files/float_scale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fitsio.h>

inline constexpr const char *kFitsReadError = "Fehler beim Lesen der FITS-Datei";

// Layers that make one frame of an HDU with p layers, and the frames of that HDU.
int32_t FitsLayersPerFrame(int32_t layers);
int32_t FitsFramesOfLayers(int32_t layers);

// A header key's value as a double; `fallback` where it is missing or no number.
double FitsKeyValue(fitsfile *f, const char *key, double fallback);

class FitsReader : public OpenImageReader {
public:
  fitsfile *file = nullptr;
  int status = 0;
  int32_t firstImageHdu = 0; // 1-based; 0 = not known yet
  int32_t bitpix = 0;
  int32_t frameCount = 0;
  int32_t frame = -1; // last selected frame
  int32_t frameInHdu = 0;
  int32_t width = 0;  // NAXIS1
  int32_t height = 0; // NAXIS2
  int32_t layersPerFrame = 0;
  int32_t topDown = 0;
  bool rowOrderSaid = false; // the header says how the rows are ordered
  int32_t framesInHdu = 0;
  // Where the walk stands: the current HDU and the number of its first frame.
  int32_t hdu = 0;
  int32_t hduFirstFrame = 0;
  int32_t layers = 0; // NAXIS3 of the current HDU (1 for two axes)
  uint64_t fileSize = 0;
  // The file, opened once: its header is checked and the library reads it through this.
  FitsFileBytes bytes;
  // The HDU whose compressed tiles were checked (0: none yet) and the verdict.
  int32_t tilesCheckedHdu = 0;
  bool tilesSound = false;
  // Rice tiles of whole rows and gzip tiles are decoded here, checked in the same pass, each
  // once for a frame; the library decodes (checked tiles) only what this does not take.
  FitsTiles tiles;
  // Tests: false leaves every tile to the library.
  static inline bool decodeTiles = true;
  // Set by ReadFrame for uncompressed 16-bit data that the scale it set leaves as stored but
  // for the sign bit: where the HDU's data start and the zero (32768 or 0; -1: the library
  // converts). Unsigned 16-bit reads then take the stored bytes and convert them in one pass.
  int64_t wordsStart = 0;
  int32_t wordsZero = -1;
  // Tests: false reads every sample through the library's conversion.
  static inline bool storedWords = true;

  // The most bytes of values read at once from compressed data (a row of taller tiles is read in
  // strips of whole tile columns). Tests: smaller, to read small images in strips.
  static inline LONGLONG valueRunBytes = LONGLONG{16} << 20;
  // The most bytes of values a strip of a frame read by columns holds. Tests: smaller, to read
  // small images in several strips.
  static inline int64_t columnStripBytes = int64_t{2} << 20;

  FitsReader() = default;
  ~FitsReader() override { Close(); }
  FitsReader(const FitsReader &) = delete;
  FitsReader &operator=(const FitsReader &) = delete;

  // Frame count; -1 when the file cannot be opened, 0 (and closed again) without frames. Takes
  // over fd when it is >= 0 (a descriptor of name, already open), else opens name.
  int32_t Open(const char *name, int fd = -1);
  // n < 0 counts the frames of the whole file into frameCount.
  bool SelectFrame(int32_t n);
  bool ReadHeader(int32_t n, ImageFileIter &it);
  bool ReadHeaderSize(int32_t n, ImageFileIter &it);
  // True when the frame has a single layer (it went through the sample decoding); false for
  // colour frames and on failure (told by status and the context's error text).
  bool ReadFrame(int32_t n, bool want16, ImageFileIter &it);
  // True when CFITSIO reported no error on closing.
  bool Close();
  // Whether the first stored row of the frame is the top of the picture: as the header says,
  // or where it says nothing, as the list's FITS flip takes it. Such rows are turned while they
  // are read, so that the picture stands as it was taken.
  bool FirstRowIsTop(bool fitsFlip) const { return rowOrderSaid ? topDown != 0 : fitsFlip; }

  // Reads layer `layer` of the selected frame as 16-bit samples (row-major, first stored row
  // first) with the scale currently set; overflows are reported through `overflow`. The status
  // afterwards is CFITSIO's; NUM_OVERFLOW is cleared.
  bool ReadLayer16(int32_t layer, bool signedSamples, uint16_t *out, bool &overflow);
  // The same for stored rows [firstRow, endRow) of the layer.
  bool ReadRows16(int32_t layer, int32_t firstRow, int32_t endRow, bool signedSamples,
                  uint16_t *out, bool &overflow);
  // Whether the selected frame's data are in the file and can be read, and the frame fits in the
  // memory the process can obtain: the checks a read runs before it allocates for the frame (its
  // compressed tiles' included). When not, it gets the message (kFitsReadError, or that of
  // LoadHasRoom).
  bool SizeIsPlausible(ImageFileIter &it);
  // What the load of the frame holds together, in bytes: the picture and, compressed in one tile
  // a layer, the tile decoded whole by the road that decodes it (OwnTiles, once the tiles are
  // checked).
  uint64_t LoadBytes(bool compressed) const;
  // For a description, which decodes nothing: the frame's HCOMPRESS streams that a load decodes
  // here walked as their decoding checks them, as the library's road checks them beforehand.
  bool StreamsAreSound();
  // Whether the selected frame can be read a band of rows at a time without CFITSIO
  // decompressing any tile more than about once.
  bool ReadsInBands();

private:
  // Gives the library the file held and counts its frames; the result as Open's.
  int32_t OpenLibrary();
  // Closes what the library holds of the file, not the file.
  bool CloseLibrary();
  // A failed read leaves the context no pixels of the frame (its source is released) and the
  // reader nothing of the library's state: the library opens the file held afresh, so records and
  // tiles the read left half loaded are loaded again by the next read. False.
  bool FailRead(ImageFileIter &it);
  // Reads n samples (whole rows of one layer) from element `first` (1-based) of the selected
  // frame's HDU as T, with the scale set; every value outside T's range is clipped, as in a
  // plain file's read, and reported through `overflow`. The status afterwards is CFITSIO's.
  template <class T> bool ReadSamples(LONGLONG first, LONGLONG n, T *out, bool &overflow);
  // Rows of samples read at once when a frame is decoded in bands: several bands for tiles that
  // are narrow and tall, one otherwise.
  int32_t SampleChunkRows();
  // Whether the compressed data of the selected frame decode completely.
  bool FrameDataComplete();
  // The factor the selected frame's values are read at by where they lie (UnitRangeCount::Factor,
  // white kUnitTop), its values as the file's scale makes them, over `layers` layers from the
  // frame's first: 1 for values (or a scale that makes none), -1 when a read failed. Leaves the
  // library's scale at 1 and 0. A `guess` looks at the first piece the frame is read in only (a
  // strip of columns, a run of rows). `bulk`: the values' median taken as well, which a flat, a
  // guess and a normalised frame need (counted again for it where it was not).
  double FloatFactorOf(int32_t layers, bool flat, bool guess = false, bool bulk = false);
  // Columns [c0, c1) of layer `layer` of the selected frame whole, column after column (each of
  // its stored rows in order), as 16-bit samples with the scale set; from tiles decoded here that
  // hold whole columns (FitsTiles::WholeColumns), or floats the library decodes where
  // LibraryReadsColumns. NotHandled when a tile is the library's to read.
  TileRead ReadColumns16(int32_t layer, int32_t c0, int32_t c1, bool signedSamples, uint16_t *out,
                         bool &overflow, LargeVector<uint8_t> &scratch);
  // Whether the library decodes the current HDU's tiles and they hold whole columns of a float
  // image: its frames are read by columns as well (ReadColumns16), a strip of whole tile columns
  // at a time, the library's tiles dropped after each.
  bool LibraryReadsColumns();
  // Columns [c0, c1) of layer `layer` of the current HDU as the library decodes them, row after
  // row, undefined values as NaN; its tiles dropped after. False with st set when a read failed.
  template <class V>
  bool ReadLibraryColumns(int64_t layer, int32_t c0, int32_t c1, V *rows, int &st);
  // Columns a strip of a frame read by columns holds: a few megabytes of values.
  int32_t ColumnStrip() const;
  // What ReadFrame decides and meets along its steps.
  struct FrameRead;
  // Header, checks, the rule for float values and the scale set; false when the frame cannot be
  // read (the context told why).
  bool StartFrame(int32_t n, bool want16, ImageFileIter &it, FrameRead &f);
  // The factor a frame read at a guessed factor keeps after its values were read and counted:
  // the guess where the count or the samples bear it out, else the count's; -1 when a read of
  // the values failed.
  double GuessedFactorAfterRead(const ImageFileIter &it, const FrameRead &f);
  // Counts the values of the frame being read as they are decoded (ReadSamples, ReadColumns16),
  // unscaled: set for a frame whose factor was guessed.
  UnitRangeCount *judge_ = nullptr;
  // The layers into the context's picture; false on failure, with f.leftToLibrary when a tile
  // is the library's to decode.
  bool ReadFrameLayers(ImageFileIter &it, FrameRead &f);
  // The single layer of a frame decoded: by columns, in bands, or from a buffer of the frame.
  bool DecodeSingleLayer(ImageFileIter &it, FrameRead &f);
  // Messages, channels and the description's note of the scale.
  void FinishFrame(ImageFileIter &it, const FrameRead &f);
  // The values of stored rows [firstRow, endRow) of layer `layer` of the current HDU, read as V
  // with the scale set (undefined ones as NaN), piece by piece: f(values, row, rows, column,
  // columns), the values `columns` wide, returns false to stop. Each compressed tile is
  // decompressed once and only a bounded part of the image at a time: runs of whole tile rows,
  // or where a row of tiles is larger than that, strips of whole tile columns, the library's
  // decompressed tiles dropped after each. False with st set when a read failed.
  // `into`: where runs of whole rows are read straight to (the rows from firstRow on), with no
  // run's buffer; f then gets values inside it.
  template <class V, class F>
  bool ForEachValuePiece(LONGLONG layer, LONGLONG firstRow, LONGLONG endRow, int &st, F f,
                         V *into = nullptr);
  // Layer `frameLayer` of the selected frame whole, row after row, as the library's read of V gives
  // its values with the scale set (undefined ones as NaN): each tile decoded once, tiles of whole
  // columns a strip at a time. False with status set when a read failed.
  template <class V> bool ReadLayerValues(int32_t frameLayer, V *out);
  // A float frame whose factor no road gave: its layers' values read once into one buffer, the
  // factor judged over them (float_scale.h) and the values made samples in place, the memory
  // they no longer need given back. Layer i's samples then start at byte i x count x sizeof(V) of
  // `held`. False when a read failed or memory ran out (the context told why).
  bool ReadJudgedValues(ImageFileIter &it, FrameRead &f, int32_t layersRead,
                        LargeVector<uint8_t> &held, std::vector<bool> &clipped);
  // The scale a judged frame is read at, by its factor: f.factor, f.unit, f.bulk, f.S and f.T.
  void SetJudgedScale(FrameRead &f, double factor, double fileScale, double fileZero);
  // Lets the library forget the tiles of the current HDU it keeps decompressed (it keeps the last
  // of every tile column until it leaves the HDU); the scale set stays.
  bool DropDecompressedTiles(int &st);
  // Whether CFITSIO may decompress the current HDU; checked once per HDU.
  bool TilesAreSound();
  // Whether the current HDU's tiles are decoded by `tiles`.
  bool OwnTiles() const { return hdu != 0 && tilesCheckedHdu == hdu && tiles.Active(); }
  // The library takes over a HDU `tiles` met a tile it does not decode in: checked first.
  bool LeaveOwnTiles();
  // n values from element `first` (1-based) as the library reads them as V with the scale
  // set, undefined ones as NaN; the status afterwards as CFITSIO's.
  template <class V> bool ReadValueRun(LONGLONG first, LONGLONG n, V *out, int &st);
};

// Frame count of a file (0 when unreadable); opens and closes it (or fd, taken over as by Open).
int32_t CountFitsFrames(const char *name, int fd = -1);
