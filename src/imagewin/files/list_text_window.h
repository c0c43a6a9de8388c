/*
 * Adapts an image view to the interface of the image-list text commands by forwarding to the view,
 * while comment and pixel resolution live only in the adapter. It holds a reference, so the view
 * must outlive it.
 */
#pragma once
// The image window as the image-list text commands see it.

#include "imagewin/view/bitmap_view.h"
#include "stack/imagelist/image_list_text.h"

#include <string>

class ListTextWindow : public ImageListTextWindow {
public:
  explicit ListTextWindow(BitmapView &view) : view_(view) {}

  ImageList &List() override { return *view_.List(); }
  std::string &Comment() override { return comment_; }
  int16_t &PixelResolution() override { return resolution_; }
  // A reference into the view's own settings: writing to it changes the window's decode mode
  // directly.
  uint16_t &ImageFormat() override { return view_.OwnSettings().decodeMode; }
  SubField &OwnSubField() override { return *view_.GetSubField(2); }
  bool HasLocalImage() const override { return view_.HasLocalImage(); }
  platform::Window *PromptOwner() override { return &view_; }
  int AskKeepEntries() override { return view_.AskKeepCurrent(); }
  void ShowMaster() override { view_.ShowMaster(true); }

private:
  BitmapView &view_;
  std::string comment_;
  int16_t resolution_ = 0;
};
