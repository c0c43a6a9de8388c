#pragma once
// Frames of MLV raw video files: one reader per load context, kept open between frames of the
// same file. A recording may continue in further files (.M00, .M01, ...) whose header blocks
// are taken from the base file of the same name with the extension "mlv".

#include "image/decode/image_list_hooks.h"
#include "image/decode/load_context.h"
#include "image/video/mlv_index.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr const char *kMlvTextCannotOpen = "Die MLV-Datei konnte nicht geöffnet werden!";
inline constexpr const char *kMlvTextNoSuchFrame = "Die MLV-Datei enthält das gesuchte Bild nicht!";
inline constexpr const char *kMlvTextUnknownFormat =
    "Das Format des MLV-Videos konnte nicht bestimmt werden!\n\r(Falls es sich um eine "
    "MLV-Erweiterungsdatei handelt, konnte das Basis-MLV nicht gefunden werden.)";
inline constexpr const char *kMlvTextReadError = "Fehler beim Lesen der MLV-Datei";

class MlvReader : public OpenImageReader {
public:
  MlvReader() = default;
  ~MlvReader() override { Close(); }
  MlvReader(const MlvReader &) = delete;
  MlvReader &operator=(const MlvReader &) = delete;

  // Indexes the file; null or the error text. With a list, frame positions cached in its
  // entries of this file are used instead of a scan, and a scan stores them there.
  const char *Open(const char *name, int32_t frame, ImageList *list);
  // Reads, decodes and describes frame n into the context.
  bool LoadFrame(int32_t n, bool array16, ImageFileIter *it);
  // Why LoadFrame refuses frame n before it reads anything (the text it reports); null when it
  // does not.
  const char *FrameRefusal(int32_t n) const;
  // Appends the frame's description to the context's description text.
  bool Describe(int32_t n, ImageFileIter *it);
  void Close();

  bool IsOpen() const { return file != nullptr; }
  int32_t FrameCount() const { return frameCount; }
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  int32_t BlackLevel() const { return blackLevel; }
  int32_t WhiteLevel() const { return whiteLevel; }
  int32_t CfaCode() const { return cfaCode; }
  // The mosaic code of the frames: the CFA code with the row order of an even height turned.
  int32_t MosaicCode() const { return height % 2 == 0 ? cfaCode ^ 2 : cfaCode; }
  const MlvIndex &Index() const { return index; }

private:
  void StorePositions();
  void TakeFields();

  std::FILE *file = nullptr;
  MlvIndex index;
  std::string fileName;
  ImageList *imageList = nullptr;
  bool fromCache = false;
  int32_t frameCount = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t blackLevel = 0;
  int32_t whiteLevel = 0;
  int32_t cfaCode = 0;
};

// The pattern text of a mosaic code 0..3 ("GB/RG", "BG/GR", "RG/GB", "GR/BG").
const char *MlvPatternText(int32_t code);

// Number of frames of the file (0 when it cannot be opened or holds none). With frames, list
// becomes {3n + 1, then per frame: time stamp ms, block size, file offset (low 32 bits)}, the
// order of the frame-position cache of image-list entries.
int32_t CountMlvFrames(const char *name, std::vector<int32_t> *list);

// The MLV steps of the image-file dispatch. LoadMlvFrame: unless the context's MLV reader is
// open on this file it is opened with the context's image list (openFileName becomes name);
// then the frame is read and decoded. ReadMlvInfo: the same opening, then the description of
// the file (format 21, size, sample layout) without pixels.
bool LoadMlvFrame(ImageFileIter &it, const char *name, int32_t frame, bool array16);
bool ReadMlvInfo(ImageFileIter &it, const char *name, int32_t frame);
