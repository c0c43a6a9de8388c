/*
 * Lets the user view and edit one entry of an image list: its file name, its alignment order and
 * the coefficients of its transform. The list belongs to another window and is asked for by
 * message at each use, so no pointer to it is kept between steps. LoadEntry copies an entry into
 * the controls and into values_, which the grid edits; StoreEntry compares them with the entry and
 * writes changes back. Stepping to a neighbour and closing both go through StoreEntry first, and
 * its false return keeps the dialog on the current entry.
 */
#include "imagewin/listedit/entry_dialog.h"

#include "base/datafile/file_handles.h"
#include "base/text/new_str.h"
#include "datasets/grid/dbl_grid.h"
#include "platform/dialog.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/res/list_dialog_resources.h"
#include "stack/job/align_job.h"
#include "ui/controls/radio_group.h"
#include "ui/files/file_combo_box.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr const char *kCaption = "Bildausrichtung bearbeiten:";
const char *const kColumnTitles[] = {"X", "Y"};
// The rows follow the index of cx and cy in the transform, so their order must not change alone.
const char *const kRowTitles[] = {"<--  --> ", "cos | sin", "sin | cos", "x²  ",
                                  "x y ",      "y²  ",      "r² x ",     "r² y "};

} // namespace

ImageDescDialog::ImageDescDialog(Window *window, int index)
    : HDialog(window, DialogInfo{kEntryHelp, RegisterEntryDialogResources(), nullptr, nullptr}),
      window_(window), index_(index),
      grid_(new DblGrid(this, kEdGridId, values_, 2, 8, false, "%1d", " %1d ")),
      combo_(new FileComboBox(this, kEdFileId, 2)),
      orders_(new RadioGroup(this, kEdOrderGroupId, 5, false)) {
  grid_->SetColTitles(kColumnTitles);
  grid_->SetRowTitles(kRowTitles);
  grid_->SetPrecision(8);
  file_.SetFilter(ImageFileFilter);
  file_.SetOwner(this);
}

ImageDescDialog::~ImageDescDialog() = default;

void ImageDescDialog::SetupWindow() {
  grid_->MoveWindow(
      MapDialogRect(DluRect(kEdGridRect[0], kEdGridRect[1], kEdGridRect[2], kEdGridRect[3])),
      false);
  HDialog::SetupWindow();
  // Comes after the base setup because it writes into the dialog's controls.
  LoadEntry(index_);
}

ImageList *ImageDescDialog::AskList() {
  ImageList *list = nullptr;
  // The window answers by writing the list's address through the pointer sent. Any other answer
  // than AlignAnswerDone counts as no list.
  if (!window_ || window_->SendMessage(kMsgAlignJob, AlignMsgHandList,
                                       reinterpret_cast<LParam>(&list)) != AlignAnswerDone)
    return nullptr;
  return list;
}

ImageList *ImageDescDialog::LoadEntry(int n) {
  std::fill(std::begin(values_), std::end(values_), 0.0);
  ImageList *list = AskList();
  if (!list || n < 0 || n >= list->Size())
    return list;
  // Set before MatchText is called below, which looks up its entry by index_.
  index_ = n;
  const ImageListEntry &e = *list->Entry(n);
  file_.Set(e.name.c_str(), 0);
  const PolyTransform &t = e.alignment.transform;
  for (int i = 0; i < 8; ++i) {
    // The grid is stored row by row with X before Y: coefficient 3 lies at values_[6] and
    // values_[7].
    values_[2 * i] = t.cx[i];
    values_[2 * i + 1] = t.cy[i];
  }
  grid_->Redraw();
  order_ = static_cast<int16_t>(std::clamp(t.order, 0, 4));
  combo_->PutFirst(e.name.c_str());
  SetDlgItemText(*this, kEdMatchId, MatchText());
  NewStr text("Bilderlisteneintrag:\r\n");
  ImageListEntry::Describe(e, text,
                           ImageListEntry::DescribeLineNumber | ImageListEntry::DescribeNoName |
                               uint32_t(n) << ImageListEntry::DescribeIndexShift);
  SetDlgItemText(*this, kEdEntryTextId, text.text ? text.text : "");
  // Switching the buttons off at the ends of the list keeps CmStep from stepping outside it.
  EnableDlgItem(*this, kEdNextId, n + 1 < list->Size());
  EnableDlgItem(*this, kEdPreviousId, n > 0);
  orders_->Select(order_, false);
  return list;
}

std::string ImageDescDialog::MatchText() const {
  ImageList *list = const_cast<ImageDescDialog *>(this)->AskList();
  const ImageListEntry *e = list ? list->Entry(index_) : nullptr;
  if (!e)
    return {};
  const PolyTransform &t = e->alignment.transform;
  const int order = std::clamp(t.order, 0, 4);
  // Without an order or with fewer than three matched stars there is no star-match result to show;
  // orders 1 to 3 are then described as aligned by hand, others give an empty text.
  if (order <= 0 || t.N_match < 3) {
    if (order == 1)
      return "\r\nManuell ausgerichtet\r\n(linear, isotrop";
    if (order == 2 || order == 3)
      return "\r\nManuell ausgerichtet\r\n(linear mit Entzerrung)";
    return {};
  }
  NewStr s("Sternfeld-Match Ergebnis:");
  s.AppendFormat("\r\n %d Sterne gefunden", e->starCount);
  s.AppendFormat("\r\n %d Sternpaare identifiert", t.N_ok);
  s.AppendFormat("\r\n %d Sterne verwendet", t.N_match);
  s.AppendFormat("\r\n sigma (Sternabstand) = %.2g", t.sig);
  s.AppendFormat("\r\n Mittlere Drift = %.2g Px", e->drift);
  // The angle is kept in radians: 0.01 is shown as 0.57°.
  s.AppendFormat("\r\n  Winkel = %.2g°", e->meanAngle * 180 / M_PI);
  s.AppendFormat("\r\n  Exzentrizität = %.2g Px", e->meanEccentricity);
  s.AppendFormat("\r\n  FWHM (aus Fit) = %.2g Px", e->meanFwhm);
  return s.text ? s.text : "";
}

// True means the caller may go on, which includes nothing to store and changes the user declined;
// false means stay on this entry.
bool ImageDescDialog::StoreEntry(bool ask) {
  ImageList *list = AskList();
  ImageListEntry *e = list ? list->Entry(index_) : nullptr;
  if (!e)
    return true;
  // Must precede any look at values_, so that a cell still being edited is counted.
  if (!grid_->CommitEdits())
    return false;
  std::string file = GetDlgItemText(*this, kEdFileId);
  bool confirmed = false;
  // An emptied file field counts as unchanged and keeps the old name.
  bool fileChanged = !file.empty() && file != e->name;
  if (fileChanged && !FileExists(file.c_str())) {
    // A FIFO or a folder under that name is said as what it is.
    const char *other = OtherFileKindText(file.c_str());
    const NewStr question("Die angegebene Bilddatei %s!\n\nSoll sie trotzdem eingetragen werden?",
                          other ? other : "ist nicht vorhanden");
    // Yes takes the name and spares the second question below. No drops the new name but still
    // stores changes of order or coefficients. Anything else stops.
    switch (MsgBoxEx(this, 0, question.text, kCaption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      confirmed = true;
      break;
    case IDNO:
      fileChanged = false;
      break;
    default:
      return false;
    }
  }
  // No selected button counts as order 0.
  order_ = static_cast<int16_t>(std::max(orders_->Selected(), 0));
  PolyTransform &t = e->alignment.transform;
  bool changed = fileChanged || std::clamp(t.order, 0, 4) != order_;
  for (int i = 0; i < 8 && !changed; ++i)
    changed = values_[2 * i] != t.cx[i] || values_[2 * i + 1] != t.cy[i];
  if (!changed)
    return true;
  // Stepping asks before storing, closing does not.
  if (ask && !confirmed) {
    const int answer = MsgBoxEx(this, 0, "Änderungen in die Bilderliste übernehmen?", kCaption,
                                MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return false;
    if (answer == IDNO)
      return true;
  }
  if (fileChanged)
    list->SetName(static_cast<uint32_t>(index_), file.c_str());
  for (int i = 0; i < 8; ++i) {
    t.cx[i] = values_[2 * i];
    t.cy[i] = values_[2 * i + 1];
  }
  t.order = std::max<int16_t>(order_, 0);
  // t refers to the transform inside this same alignment, so coefficients and order must be
  // written before this call.
  e->alignment.FromTransform(t);
  // Sent after the entry is complete; it carries the index if the file changed and -1 otherwise.
  window_->SendMessage(kMsgAlignJob, AlignMsgShowEntry, fileChanged ? index_ : -1);
  return true;
}

bool ImageDescDialog::CanClose() { return StoreEntry(false); }

void ImageDescDialog::CmStep(int id) {
  if (StoreEntry(true))
    LoadEntry(index_ + (id == kEdNextId ? 1 : -1));
}

void ImageDescDialog::CmBrowse() {
  // The file dialog starts from what is typed now. The choice goes into the field, and StoreEntry
  // later carries it to the list.
  file_.Set(GetDlgItemText(*this, kEdFileId).c_str(), 0);
  if (file_.AskOpen("Datei für Info auswählen"))
    combo_->PutFirst(file_.Text());
}

std::optional<LResult> ImageDescDialog::Respond(const Message &m) {
  static const ResponseTable<ImageDescDialog> table{
      OnCommand(kEdNextId, &ImageDescDialog::CmStep),
      OnCommand(kEdPreviousId, &ImageDescDialog::CmStep),
      OnNotify(kEdFileId, 2, &ImageDescDialog::CmBrowse),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
