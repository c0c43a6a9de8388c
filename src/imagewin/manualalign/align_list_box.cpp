/*
 * Lets the base drag list process the user's input, then compares each line's item data with a
 * copy taken before, puts the changed line back and sends the change to the parent dialog as
 * kMsgAlignList. The dialog thus decides what a click does. Filling runs the other way, from the
 * image list through a small line receiver into the box.
 */
#include "imagewin/manualalign/align_list_box.h"

#include "imagewin/manualalign/align_dialog.h"
#include "stack/imagelist/image_list.h"

#include <vector>

using namespace platform;

namespace {

class Lines : public ImageListLines {
public:
  explicit Lines(ImageListBox &box) : box_(box) {}
  int AddLine(const char *text, int state) override {
    return box_.AddItem(text ? text : "", static_cast<uint32_t>(state));
  }
  int DataOptions() const override { return -1; }

private:
  ImageListBox &box_;
};

} // namespace

void AlignListData::Fill(HDragList &) {
  if (dialog_)
    dialog_->SendMessage(kMsgAlignList, AlignListFill, 0);
}

LResult AlignListData::Command(HDragList &, uint32_t, LResult) { return 0; }

ImageListBox::ImageListBox(Window *dialog, int id)
    : ChkDragList(dialog, id, 23, nullptr), data_(new AlignListData(dialog)) {
  // The model is made first so that the list keeps its flags.
  SetFlags(kDragCheckBoxes | kDragProtectDistinguished | 1);
}

ImageListBox::~ImageListBox() { delete data_; }

void ImageListBox::FillFrom(const ImageList &list) {
  ClearList();
  Lines lines(*this);
  list.FillListBox(lines, 0);
}

std::optional<LResult> ImageListBox::Respond(const Message &m) {
  // Only the user's input is judged; the dialog's own changes of the lines pass.
  const bool input = m.msg == WM_LBUTTONDOWN || m.msg == WM_LBUTTONUP ||
                     m.msg == WM_LBUTTONDBLCLK || m.msg == WM_KEYDOWN || m.msg == WM_CHAR ||
                     m.msg == WM_COMMAND;
  // While a report is being sent, reporting_ lets input messages that arrive meanwhile go straight
  // to the base, so a report never starts another one.
  if (reporting_ || !input)
    return ChkDragList::Respond(m);
  // The drag list changes its item data itself; the dialog decides instead.
  const int n = GetCount();
  std::vector<uint32_t> before(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    before[static_cast<size_t>(i)] = ItemData(i);
  std::optional<LResult> r = ChkDragList::Respond(m);
  // With lines added or removed, the saved data no longer belongs to the same indices, so nothing
  // is compared.
  if (GetCount() != n)
    return r;
  Window *dialog = GetParent();
  for (int i = 0; i < n && dialog; ++i) {
    const uint32_t old = before[static_cast<size_t>(i)], now = ItemData(i);
    if (old == now)
      continue;
    // The old state is restored before the dialog hears of the change, so the dialog starts from
    // the lines as they were.
    reporting_ = true;
    SetItemData(i, old);
    // The master bit is judged before the check mark: a line where both changed is reported only
    // as the new master.
    if ((old ^ now) & kDragDistinguished) {
      if (!(old & kDragDistinguished))
        dialog->SendMessage(kMsgAlignList, AlignListMakeMaster, i);
    } else if ((old ^ now) & kDragMarked) {
      dialog->SendMessage(kMsgAlignList,
                          (now & kDragMarked) ? AlignListChecked : AlignListUnchecked, i);
    }
    reporting_ = false;
    break;
  }
  return r;
}

int AlignLinePosition(const ImageList &list, int line) {
  int k = 0;
  for (int p = 0; p < list.Size(); ++p)
    if (list.FindByOrigin(p) >= 0 && k++ == line)
      return p;
  return -1;
}

int AlignPositionLine(const ImageList &list, int position) {
  int k = 0;
  for (int p = 0; p < list.Size(); ++p)
    if (list.FindByOrigin(p) >= 0) {
      if (p == position)
        return k;
      ++k;
    }
  return -1;
}
