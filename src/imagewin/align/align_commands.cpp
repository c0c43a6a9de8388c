// The image window's alignment commands: the automatic alignment job, the weights of the match
// evaluation, the correction after a change of image size and the list commands.

#include "imagewin/view/bitmap_view.h"
#include "platform/command_enabler.h"
#include "stack/calib/corr_iter_prepare.h"
#include "stack/imagelist/list_block_rows.h"
#include "stack/imagelist/list_commands.h"
#include "stack/job/align_job.h"
#include "ui/dialog/input_dialogs.h"

#include <algorithm>
#include <memory>
#include <thread>

using namespace platform;

namespace {

// The frames the alignment job holds at once may take this much memory.
constexpr size_t kReadAheadBytes = size_t{1536} << 20;

// An entry besides the master.
bool HasFramesToAlign(const ImageList &list) {
  // A list holding only its master gives 1 - 1 = 0 and is refused; without a master a single entry
  // is enough.
  return list.Size() - (list.HasMaster() ? 1 : 0) >= 1;
}

} // namespace

void BitmapView::AlignAutomatically() {
  if (!CurrentImage() || !HasFramesToAlign(list_))
    return;
  // Only the low byte of the result counts as success; a value such as 0x100 ends the command
  // here.
  if (!(AutoMatch(true, 0, nullptr) & 0xFF))
    return;
  AlignWithTemplate(false);
}

// Sets up an alignment job from the view's stars, settings and list, and hands it to a progress
// dialog. The method returns once the dialog's window exists; RunningAlignJob finds it afterwards.
void BitmapView::AlignWithTemplate(bool useTemplate) {
  auto job = std::make_unique<AlignJob>(settingsInUse_, list_);
  job->reference = stars_;
  job->settings = alignSettings_;
  // Has to follow the assignment of the settings, which would overwrite it.
  job->settings.matchCount = 0;
  job->selectMode = static_cast<int32_t>(
      alignSettings_.options & (AlignSettings::OptIgnoreMarked | AlignSettings::OptIgnoreAligned));
  job->window = GetHandle();
  InitCorrIterCopy(*this, job->corr, -1);
  // hardware_concurrency may return 0 when the number is unknown; at least one is assumed.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // A negative setting means one frame per core, so -1 on 8 cores asks for 8; 0 and above are
  // passed on as they are.
  job->SetReadAhead(alignReadAhead_ < 0 ? cores : alignReadAhead_, kReadAheadBytes);
  if (useTemplate && distortionTemplate_.Rank() == 2) {
    job->distortionTemplate.Assign(distortionTemplate_, 0);
    // The master's distortion is set in the job's list and in the view's own, so that both start
    // from the same template. A list without a master is skipped.
    if (job->settings.options & AlignSettings::OptUndistortMaster)
      for (ImageList *list : {job->list, &list_})
        if (ImageListEntry *m = list->MasterEntry())
          m->alignment.transform.DistortionFromArray(&distortionTemplate_);
  }
  // release() gives up this method's ownership of the job to the dialog, so nothing here may free
  // it afterwards.
  auto *dialog = new AlignProgressDialog(this, job.release(), true);
  dialog->SetDeleteOnClose(true);
  // Without a window there is no closing that would delete the dialog, so it is deleted here.
  if (!dialog->Create()) {
    delete dialog;
    return;
  }
  // The handle is kept rather than the pointer, because the dialog deletes itself on closing.
  alignDialog_ = dialog->GetHandle();
}

// Looks the dialog up anew on each call. The cast gives null if no window is found for the handle
// or if it belongs to a window of another class.
AlignProgressDialog *BitmapView::RunningAlignJob() const {
  return dynamic_cast<AlignProgressDialog *>(Window::FromHandle(alignDialog_));
}

// The dialog works on local copies, which reach alignSettings_ only after confirmation; cancelling
// returns false and changes nothing.
bool BitmapView::EditMatchWeights(bool withBlock) {
  AlignSettings &s = alignSettings_;
  double c[5] = {s.coefficients[0], s.coefficients[1], s.coefficients[2], s.coefficients[3],
                 s.coefficients[4]};
  double limit = s.selectLimit;
  int32_t deselect = (s.options & AlignSettings::OptUnmarkIfNot) ? 1 : 0;
  AutoEditItem rows[10];
  for (int i = 0; i < 5; ++i)
    rows[i].InitDbl(&c[i], -10000, 10000, 1);
  rows[5].InitDbl(&limit, -10000, 10000, 1);
  rows[6].InitInt(&deselect, 0, 1, 1);
  ListBlockRows block;
  // Fills the last three rows, 7 to 9; withBlock is passed on here and decides again below whether
  // the block is applied.
  block.Init(rows + 7, list_, withBlock);
  AutoEditItem *list[] = {&rows[0], &rows[1], &rows[2], &rows[3], &rows[4], &rows[5],
                          &rows[6], &rows[7], &rows[8], &rows[9], nullptr};
  // Matched to the rows by position, so both arrays must keep the same order and their closing
  // empty element.
  const AutoLabel texts[] = {
      {"Koeffizient für &Sigma", 0},
      {"&Drift", 0},
      {"&Anteil der nicht identifizierten Sterne des Masters", 0},
      {"Mittlerer Stern-Durchmesser (&FWHM in Pixeln - 1)", 0},
      {"Abweichung der Skalierung von &1x", 0},
      {"&Grenzwert, den die Summe der Beiträge nicht überschreiten darf", 0},
      {"&Bilder, die den Grenzwert überschreiten, abwählen\n                   (Die Auswahl kann "
       "später noch angepasst werden!)",
       1},
      {"&Nur auf einen Bilderblock anwenden:", 1},
      {" ... &von Bild:", 0},
      {" ... b&is Bild:", 0},
      {}};
  AutoNEditDialog(this, DialogInfo{7677}, list, texts,
                  "Koeffizienten für die Beiträge zur Match-Bewertung:")
      .RunModal();
  // The answer is asked of the class, not of the dialog object, so it must be read before another
  // such dialog runs.
  if (!AutoNEditDialog::WasConfirmed())
    return false;
  for (int i = 0; i < 5; ++i)
    s.coefficients[i] = c[i];
  s.selectLimit = limit;
  // Sets or clears this one bit and leaves the other options as they were.
  s.options = deselect ? s.options | AlignSettings::OptUnmarkIfNot
                       : s.options & ~AlignSettings::OptUnmarkIfNot;
  if (withBlock)
    block.Apply(list_);
  return true;
}

void BitmapView::CorrectForResize() {
  InputInfo info;
  info.Init("Ausrichtungen korrigieren nach Größenänderung",
            "&Korrigieren für Bildgrößen-Skalierungsfaktor:\n(Setzt auch die Bildgrößen-Infos der "
            "Bilderliste zurück.)",
            7667, "Auch die &Ausschnitt-Definitionen anpassen", scaleAreas_ ? kInputChecked : 0);
  // Starts from the factor used last time; cancelling leaves both remembered values and the list
  // as they were.
  double f = resizeFactor_;
  DblInputDialog dialog(this, info, f, 0.001, 1000.0);
  dialog.SetPrecision(7);
  if (dialog.RunModal() != IDOK)
    return;
  resizeFactor_ = f;
  scaleAreas_ = (info.flags & kInputChecked) != 0;
  list_.ScaleShifts(f);
  // The same factor is applied to sub-fields and regions as to the list, but only if the box is
  // ticked, a choice remembered for the next call.
  if (scaleAreas_) {
    subFields_.Scale(f);
    regions::ScaleRegions(regionList_, f);
  }
  MarkModified();
  RequestRedraw(true);
}

// Uses the same frame test as AlignAutomatically, so a list with only a master leaves the command
// disabled.
void BitmapView::CeAlignJob(CommandEnabler &enabler) {
  enabler.Enable(display_ != nullptr && HasFramesToAlign(list_));
}

void BitmapView::CmListCommand(int id) {
  const listcommands::Outcome done = listcommands::Run(this, list_, id);
  // Any other outcome leaves the modified mark and the title alone.
  if (done == listcommands::Changed) {
    MarkModified();
    UpdateTitle();
  }
}

void BitmapView::CmMatchRating() {
  if (!EditMatchWeights(true))
    return;
  // Must follow the dialog, which has just stored the weights and limit passed here.
  if (listcommands::RateMatches(this, list_, alignSettings_) == listcommands::Changed) {
    MarkModified();
    UpdateTitle();
  }
}
