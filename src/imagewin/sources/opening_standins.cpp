// Stand-ins for members that the file opening and the information texts define; this file goes
// when those land.
#include "imagewin/view/bitmap_view.h"

#include "imagewin/sources/master_files.h"

bool BitmapView::ShowMaster(bool) {
  const char *name = list_.MasterFileName();
  Arry pixels;
  if (!name || !*name || LoadImagePixels(name, pixels, &settings_, &list_)) {
    image_.Clear();
    RequestRedraw(true);
    return false;
  }
  SetImage(std::move(pixels));
  return true;
}

int BitmapView::OpenImage(const char *) { return -1; }

void BitmapView::InfoText(NewStr &target, const char *, unsigned) {
  target = NewStr(history_.text ? history_.text : "");
}
