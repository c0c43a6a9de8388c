#pragma once
// The image list of the interactive alignment dialog: a check-box drag list whose user changes
// (a check box clicked, a line made the master) are reported to the dialog as kMsgAlignList
// events instead of being applied by the list itself.

#include "ui/controls/drag_list.h"

class ImageList;

class AlignListData : public DragListData {
public:
  explicit AlignListData(platform::Window *dialog) : dialog_(dialog) {}
  void Fill(HDragList &list) override;
  bool Apply(HDragList *) override { return true; }
  platform::LResult Command(HDragList &list, uint32_t code, platform::LResult arg) override;

private:
  platform::Window *dialog_;
};

class ImageListBox : public ChkDragList {
public:
  ImageListBox(platform::Window *dialog, int id);
  ~ImageListBox() override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  // Fills the lines from the list (marked, master).
  void FillFrom(const ImageList &list);

private:
  AlignListData *data_;
  bool reporting_ = false;
};

// List position of line i (lines follow the positions, skipping positions without an entry);
// -1 when there is no such line, and the other way round.
int AlignLinePosition(const ImageList &list, int line);
int AlignPositionLine(const ImageList &list, int position);
