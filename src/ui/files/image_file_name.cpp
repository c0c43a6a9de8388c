// The image file filter and the name question of the image dialogs.

#include "ui/files/fname.h"

// Label and patterns alternate between the '|' signs; some patterns go unnamed in their label,
// such as *.jpeg and *.tiff.
const char *const ImageFileFilter =
    "Bilddateien (*.bmp, *.png, *.jpg, *.tif, *.fits, *.mlv, *.avi)|*.bmp;*.png;*.jpg;*.jpeg;*.tif;"
    "*.tiff;*.fits;*.fit;*.fts;*.mlv;*.avi|RAW Formate (*.CR2, *.CR3, *.NEF, *.ARW, *.DNG, "
    "*.ORF)|*.cr2;*.cr3;*.nef;*.arw;*.dng;*.orf|Bilder in Datenfeldern (*.qim, *.xdf)|*.qim;*.xdf|"
    "Alle Dateien (*.*)|*.*|";

int FName::AskImageName(const char *preset, uint32_t flags, const char *title) {
  SetFilter(ImageFileFilter);
  if (preset && *preset)
    Set(preset, 0x10);
  const int result = AskSaveName(flags, title);
  // Done whatever the dialog answered, so its answer is held in result.
  SetExternal(nullptr);
  return result;
}
