// The image window's alignment commands: the automatic alignment job, the weights of the match
// evaluation, the correction after a change of image size and the list commands.

#include "align/autoalign/align_job.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/command_enabler.h"
#include "stack/imagelist/list_commands.h"

using namespace platform;

void BitmapView::AlignAutomatically() {}
void BitmapView::AlignWithTemplate(bool) {}
bool BitmapView::EditMatchWeights(bool) { return false; }
void BitmapView::CorrectForResize() {}
AlignProgressDialog *BitmapView::RunningAlignJob() const {
  return dynamic_cast<AlignProgressDialog *>(Window::FromHandle(alignDialog_));
}
void BitmapView::CmListCommand(int) {}
void BitmapView::CmMatchRating() {}
void BitmapView::CeAlignJob(CommandEnabler &enabler) { enabler.Enable(false); }
int BitmapView::AutoMatch(bool, int, const Arry *) { return 0; }
int BitmapView::AnalyseMaster(AlignSettings *, const Arry *, const SubField *, bool, int) {
  return 0;
}
int BitmapView::OnAlignMessage(int, void *object, intptr_t) { return object ? 17 : 0; }
int BitmapView::OnAlignResult(int, void *object) { return object ? 1 : 1; }
const char *BitmapView::MatchFrame(StarList &frameList, const Arry &image, AlignSettings &settings,
                                   StarList *masterList) {
  return ::MatchFrame(*this, frameList, image, settings, masterList);
}
bool BitmapView::StoreMasterStats() { return ::StoreMasterStats(*this); }
LResult BitmapView::EvAlignJob(const Message &m) {
  return OnAlignMessage(static_cast<int>(m.wParam), reinterpret_cast<void *>(m.lParam), 0);
}
LResult BitmapView::EvAlignResult(const Message &m) {
  return OnAlignResult(static_cast<int>(m.wParam), reinterpret_cast<void *>(m.lParam));
}
