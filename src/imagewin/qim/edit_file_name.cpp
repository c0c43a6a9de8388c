/*
 * Builds the file-name object for image-edit files: filters, default extension and xdf format.
 */
#include "imagewin/view/bitmap_view.h"

FName BitmapView::MakeEditFileName() {
  FName name;
  name.SetFilter("Bildbearbeitungsdateien (*.qim)|*.qim|Datensätze (*.xdf)|*.xdf|Alle Dateien "
                 "(*.*)|*.*|");
  name.SetFilterIndex(0);
  name.SetDefaultExt("qim");
  name.SetFormat(FNameXdf);
  return name;
}
