// A data set's two-dimensional field taken as the dark or flat master (commands 18294, 18413 and
// a data set dropped on the window).

#include "imagewin/view/bitmap_view.h"

#include "app/client/brelix.h"
#include "image/calib/calib_master.h"
#include "ui/progress/msg_box.h"

namespace {

constexpr int kCmImportDark = 18294;
constexpr uint32_t kImportDarkFlag = 4;

// The kind's word in "Master-%s".
const char *KindWord(int kind) { return kind == MasterDark ? "Dunkel" : "Hell"; }

} // namespace

bool BitmapView::ImportMasterFromDataSet(uint32_t flags, int index) {
  const int kind = (flags & kImportDarkFlag) ? MasterDark : MasterFlat;
  auto *client = dynamic_cast<Brelix *>(client_);
  if (!client)
    return false;
  if (index < 0) {
    const NewStr prompt("Welcher Datensatz soll als Master-%s importiert werden?", KindWord(kind));
    index = client->AskTargetDataSet(prompt.text, DataSetPreselection(), 0, nullptr);
    if (index < 0)
      return false;
  }
  const BrelixData *set = client->DataSet(index);
  if (!set || set->Z.Rank() != 2 || !set->Z.Data() || set->Z.Count() == 0) {
    const NewStr text("Der ausgewählte Datensatz kann nicht als Master-%s verwendet werden!",
                      KindWord(kind));
    ErrorBox(this, text.text);
    return false;
  }
  // A converted copy; the raw marking follows the content (a grey mosaic counts as raw).
  if (!AssignMaster(kind, set->Z, 0, -1))
    return false;
  CalibMaster &master = Master(kind);
  master.flags = 0;
  master.fileName.Assign("");
  NewStr description("Master-%s aus Datensatz", KindWord(kind));
  description.AppendFormat(16, " %d", index + 1);
  return SetMaster(kind, description.text, 2, 0);
}

void BitmapView::CmImportMaster(int id) {
  ImportMasterFromDataSet(id == kCmImportDark ? kImportDarkFlag : 8, -1);
}
