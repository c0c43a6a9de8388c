// The window's answers to the alignment job: aligning the job's frame against the master and
// storing the result into the window's list entry, taking over entries and statistics, and
// showing the job's log.

#include "base/text/new_str.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/messages.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/job/align_job.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/res/cmnt_resources.h"
#include "ui/progress/msg_box.h"

#include <memory>
#include <string>

using namespace platform;

namespace {

// Search flags of ImageList::FindEntry: the frame index, and also the list-order number.
constexpr int kSameFrame = 4;
constexpr int kSameOrigin = 8;

// Only the star statistics travel here. Alignment, mismatch, mark and flags stay as they are in
// the target, so the statistics can be refreshed without disturbing an existing alignment.
void CopyStats(ImageListEntry &to, const ImageListEntry &from) {
  to.subCount = from.subCount;
  to.starCount = from.starCount;
  to.meanFwhm = from.meanFwhm;
  to.meanEccentricity = from.meanEccentricity;
  to.meanAngle = from.meanAngle;
  to.deformation = from.deformation;
  to.drift = from.drift;
}

} // namespace

// The leading :: is needed: inside the member the plain name would find the member itself, not the
// free function that does the work.
const char *BitmapView::MatchFrame(StarList &frameList, const Arry &image, AlignSettings &settings,
                                   StarList *masterList) {
  return ::MatchFrame(*this, frameList, image, settings, masterList);
}

bool BitmapView::StoreMasterStats() { return ::StoreMasterStats(*this); }

// The return value is the answer to the job. A null object is refused before the switch: types 0
// to 3 get AlignAnswerStop, other types AlignAnswerDone.
int BitmapView::OnAlignMessage(int type, void *object, intptr_t) {
  // Entry index 0 comes as a null object.
  if (!object && type != AlignMsgShowEntry)
    return type >= 0 && type <= 3 ? AlignAnswerStop : AlignAnswerDone;
  // From here on object can be null only for AlignMsgShowEntry, so the other cases dereference it
  // without a test.
  switch (type) {
  case AlignMsgFrame: {
    AlignJob &job = *static_cast<AlignJob *>(object);
    NewStr &log = job.logLine;
    // A frame searched ahead as a grey plane comes as its stars and size alone.
    const Arry *frame = job.CurrentFrame();
    const ImageListEntry *jobEntry = job.CurrentEntry();
    int32_t frameWidth = 0, frameHeight = 0;
    // Without a size or an entry there is nothing to match. The reason goes into the job's log
    // line and the window's list stays untouched.
    if (!job.FrameSize(frameWidth, frameHeight) || !jobEntry) {
      log.AppendFormat("%s", "Enthält kein Bild!");
      return AlignAnswerDone;
    }
    // s and t refer into the job's own settings, so the distortion terms set next are already in
    // place when the matching below starts.
    AlignSettings &s = job.settings;
    PolyTransform &t = s.result.transform;
    if (job.distortionTemplate.Rank() == 2)
      t.DistortionFromArray(&job.distortionTemplate);
    else
      t.CopyDistortion(jobEntry->alignment.transform, true);
    StarList frameList;
    frameList.header = s.detect;
    const char *message;
    if (const StarList *found = job.FoundStars()) {
      frameList = *found;
      message = MatchFoundStars(*this, frameList, s, &job.reference);
    } else {
      // frame is dereferenced unchecked: whenever FoundStars gives null, the job has to supply the
      // image itself.
      message = MatchFrame(frameList, *frame, s, &job.reference);
    }
    const bool identified = AppendMatchResult(log, s, message);
    // The strict search wants the same frame at its old list position; the second accepts the
    // frame anywhere. firstSearch remembers which one hit, because a hit by frame alone may be
    // another copy of the same image.
    int i = list_.FindEntry(*jobEntry, 0, kSameFrame | kSameOrigin);
    const bool firstSearch = i >= 0;
    if (!firstSearch)
      i = list_.FindEntry(*jobEntry, 0, kSameFrame);
    ImageListEntry *entry = list_.Entry(i);
    if (identified) {
      if (entry && !firstSearch) {
        const std::string text =
            entry->name +
            ":\n\nDieser Eintrag befindet sich nicht mehr an seiner ursprünglichen Position und "
            "ist zudem mehrfach vorhanden, so dass er nicht mehr eindeutig identifiziert werden "
            "kann!\n\nAusrichtungsdaten in den ersten gefunden Eintrag übernehmen?";
        // No leaves the list as it is and counts as done for this frame. Any result other than Yes
        // or No answers AlignAnswerAbort.
        const int answer = MsgBoxEx(this, 0, text.c_str(),
                                    "Fehler beim Ausrichten von:", MB_YESNO | MB_ICONWARNING);
        if (answer == IDNO)
          return AlignAnswerDone;
        if (answer != IDYES)
          return AlignAnswerAbort;
      }
      if (entry) {
        // The return value of StoreMatchResult decides which selection mark the log line gets, so
        // the result has to be stored before the log is completed.
        const bool evaluated = StoreMatchResult(frameList, *entry, s, frameWidth, frameHeight);
        AppendSelectionMark(log, evaluated);
        frameList.AppendStats(log, false);
        MarkModified();
      }
    } else if (entry && firstSearch) {
      // A frame that was not identified still gets the template's distortion, but only after a
      // strict hit, since nobody is asked here about an ambiguous entry.
      if (job.distortionTemplate.Rank() == 2)
        entry->alignment.transform.DistortionFromArray(&job.distortionTemplate);
      // This option is read from the window's settings, not from the job's s.
      if (alignSettings_.options & AlignSettings::OptUnmarkIfNot)
        entry->SetMarked(false);
    }
    return AlignAnswerDone;
  }
  case AlignMsgEntry:
  case AlignMsgMasterStats: {
    const auto &from = *static_cast<const ImageListEntry *>(object);
    // The same two-step search as for a frame, but without a question: if the entry has moved, the
    // first one with the same frame is taken.
    int i = list_.FindEntry(from, 0, kSameFrame | kSameOrigin);
    if (i < 0)
      i = list_.FindEntry(from, 0, kSameFrame);
    ImageListEntry *to = list_.Entry(i);
    if (!to)
      return AlignAnswerDone;
    if (type == AlignMsgMasterStats) {
      CopyStats(*to, from);
    } else if (!to->IsAligned()) {
      // Only an entry without an alignment takes one over, so an existing result in the window is
      // not overwritten. FlagIdentified is added when the source has it and is not cleared
      // otherwise.
      to->alignment = from.alignment;
      CopyStats(*to, from);
      to->mismatch = from.mismatch;
      to->SetMarked(from.IsMarked());
      if (from.flags & ImageListEntry::FlagIdentified)
        to->flags |= ImageListEntry::FlagIdentified;
    }
    return AlignAnswerDone;
  }
  case AlignMsgHandList:
    // The entry dialog edits the window's own list.
    *static_cast<ImageList **>(object) = &list_;
    return AlignAnswerDone;
  case AlignMsgShowEntry: {
    // -1: only the alignment of an entry changed.
    const int index = static_cast<int>(reinterpret_cast<intptr_t>(object));
    MarkModified();
    if (index < 0)
      RequestRedraw(true);
    else if (index == list_.master)
      ShowMaster(true);
    else
      ShowListEntry(index, 0x20);
    return AlignAnswerDone;
  }
  default:
    return AlignAnswerDone;
  }
}

// Ownership depends on the type. With type 1 the entry is only read and stays the sender's; with
// any other type object must be a NewStr made with new, which is released here once the modal
// dialog has closed.
int BitmapView::OnAlignResult(int type, void *object) {
  if (!object)
    return 1;
  if (type == 1) {
    const auto &from = *static_cast<const ImageListEntry *>(object);
    int i = list_.FindEntry(from, 0, kSameFrame | kSameOrigin);
    if (i < 0)
      i = list_.FindEntry(from, 0, kSameFrame);
    if (ImageListEntry *to = list_.Entry(i))
      CopyStats(*to, from);
    return 1;
  }
  // The log: shown, then freed.
  std::unique_ptr<NewStr> log(static_cast<NewStr *>(object));
  CmntDialog(this, *log, DialogInfo{0, kCmntPlainDialog}, "Ausrichtungs-Ergebnis").RunModal();
  return 1;
}

// lParam carries a plain pointer, so sender and window must share one process and the object must
// live until the message is handled.
LResult BitmapView::EvAlignJob(const Message &m) {
  return OnAlignMessage(static_cast<int>(m.wParam), reinterpret_cast<void *>(m.lParam), 0);
}

LResult BitmapView::EvAlignResult(const Message &m) {
  return OnAlignResult(static_cast<int>(m.wParam), reinterpret_cast<void *>(m.lParam));
}
