// The data set an image window shows, the questions about data sets that start from it, and the
// window chooser of image windows.

#include "imagewin/view/bitmap_view.h"

#include "app/client/brelix.h"
#include "base/datafile/file_names.h"
#include "imagewin/frame/bitmap_frame.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/sel_dialogs.h"
#include "ui/progress/msg_box.h"

using namespace platform;

namespace {

constexpr const char *kShowPrompt = "Welcher Datensatz soll als Bitmap angezeigt werden?";
constexpr const char *kCannotShow =
    "Der ausgewählte Datensatz kann nicht als Bitmap angezeigt werden!";
constexpr const char *kNotThisWindow = "Dieses Bildfenster kann nicht gewählt werden!";
constexpr int32_t kImageWindowKinds = 1 << 8;

// The conditions for showing a data set: Z must be two-dimensional, allocated and not empty.
bool HasField(const BrelixData *set) {
  return set && set->Z.Rank() == 2 && set->Z.Data() && set->Z.Count() > 0;
}

} // namespace

// A dataSet_ below -1 still carries an index for the questions without being shown: -2 gives 0 and
// -5 gives 3. -1 means no preselection.
int BitmapView::DataSetPreselection() const {
  if (dataSet_ >= 0)
    return dataSet_;
  return dataSet_ < -1 ? -dataSet_ - 2 : -1;
}

// Null also when the client is not a Brelix, so callers need only one test.
BrelixData *BitmapView::ShownDataSet() const {
  auto *client = dynamic_cast<Brelix *>(client_);
  return client && dataSet_ >= 0 ? client->DataSet(dataSet_) : nullptr;
}

// The comment comes before the file name. Null means that no data set is shown, while a shown one
// without either still yields a text.
const char *BitmapView::ShownDataSetName() const {
  const BrelixData *set = ShownDataSet();
  if (!set)
    return nullptr;
  if (set->comment[0])
    return set->comment;
  const char *file = set->FileName();
  return file ? GetFileName(file) : "";
}

// While a data set is linked the raw flags of the view's own image must not apply, so they read as
// 0.
uint32_t BitmapView::RawFlags() const { return HasOwnImage() && dataSet_ < 0 ? rawFlags_ : 0; }

bool BitmapView::SelectShownDataSet(int index) {
  auto *client = dynamic_cast<Brelix *>(client_);
  if (!client)
    return false;
  if (index < 0) {
    index = client->AskTargetDataSet(kShowPrompt, DataSetPreselection(), 0, nullptr);
    if (index < 0)
      return false;
  }
  if (!HasField(client->DataSet(index))) {
    ErrorBox(this, kCannotShow);
    return false;
  }
  // The link changes only after the check, so a cancelled or unsuitable choice leaves the shown
  // data set as it was.
  dataSet_ = index;
  FetchDataSet();
  return true;
}

BitmapView *BitmapView::ChooseImageWindow(const char *prompt, bool allowSelf) {
  RegisterChildSelResources();
  const int32_t self = frame_ ? frame_->GetWindowId() : 0;
  int chosen = self;
  for (;;) {
    // chosen goes in as the preselection and comes back as the answer, so a refused choice is
    // preselected when the dialog opens again.
    ChildSelDialog dialog(this, DialogInfo{0, kChildSelDialogId}, &chosen, kImageWindowKinds, 0,
                          prompt);
    if (dialog.RunModal() != IDOK || chosen <= 0)
      return nullptr;
    if (chosen == self && !allowSelf) {
      MsgBoxEx(this, 0, kNotThisWindow, "Achtung:", MB_OK | MB_ICONWARNING);
      continue;
    }
    ClientRequest r;
    // The request takes the window id in kind and brings the child window back in r.a. The cast
    // then turns away children that are not image windows.
    r.kind = chosen;
    if (SendToMainWindow(this, WM_CLIENT_REQUEST, kRequestFindWindow, reinterpret_cast<LParam>(&r),
                         kToClient) != kRequestHandled)
      return nullptr;
    auto *frame = dynamic_cast<BitmapFrame *>(r.a.Ptr<DMDIChild>());
    return frame ? frame->View() : nullptr;
  }
}
