// The result window's answers to its stacking job: pass ends with their clipping dialogs, the
// final result with the combination and the description, and the abort.

#include "base/text/date_functions.h"
#include "base/text/value_format.h"
#include "image/decode/decode_modes.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/files/image_save.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/stackresult/noisy_pixels.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/messages.h"
#include "stack/accum/hires_channel_sum.h"
#include "stack/combine/combine_exposures.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/imagelist/list_float_scale.h"
#include "stack/job/stack_job.h"
#include "stack/options/stack_options_dialog.h"
#include "ui/progress/msg_box.h"
#include "ui/progress/progress_dialog.h"
#include "ui/shell/child_messages.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

using namespace platform;

namespace {

// Drives the end phases of a stacking run in the window that receives its result. Messages arrive
// through EvStackNotify and OnStackNotify, which pass them on to StackPassEnd after a clipping
// pass or to StackFinalResult at the end of the run. Both work on the shared StackJob from
// CurrentStackJob(), whose accumulator, rejection controller and list they read and change.
// Intermediate pictures go to side windows, while the final sum goes into this window. Once
// SetStackJob(nullptr) has run, in StackAbort or at the end of StackFinalResult, references taken
// from the job must not be used again.
constexpr const char *kStackOutOfMemory =
    "Bildaddition abgebrochen: Nicht genug Speicher verfügbar!";
constexpr const char *kStackCaption = "Bildaddition:";
// Shown by StackPassEnd when rawPhase is not zero; the pass end is then answered with 0 before the
// controller is touched.
constexpr const char *kMixedRaw =
    "Bei gemischter Addition von RGB- und Bayer-Bildern kann kein Sigma-Clipping durchgeführt "
    "werden!";
// Closes the history text of a rejection map window, after the description and the limits.
constexpr const char *kRejectionMapText =
    "Die Pixel der Rejection-Map enthalten den jeweils größten zurückgewiesenen "
    "Helligkeitswert.\r\nIm Pixelgewicht steht der Index des Frames (in der Bilderliste dieses "
    "Bildfensters), von dem der höchste Farbwert des Pixels stammt.\r\nIn der letzten Reihe der "
    "Transformationsdaten der Bilderlisteneinträge ist die Zahl der zurückgewiesenen Werte "
    "abgelegt.\r\n";

// Tells StackFinalResult whether a master was kept at all; without one the combination is left out
// and the plain sum is delivered.
bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

// A null text becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string Text(const NewStr &s) { return s.text ? s.text : ""; }

// Holds at most 255 characters and cuts the rest off without notice, so longer texts are joined
// from several calls. The arguments go straight to snprintf: their types must match the format,
// and a std::string cannot be passed.
template <typename... A> std::string Format(const char *f, A... a) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

// The file-name part of a path.
std::string FilePart(const std::string &path) {
  // Accepts both separators, also mixed: "a\b/c.fit" gives "c.fit". A name without a separator
  // comes back whole, a path ending in one gives an empty string.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The accumulator as the stack export sees it.
class WorkImageExport : public StackExportSource {
public:
  // The buffer is fetched once, here, while w_ stays a reference: the accumulator must outlive
  // this object.
  explicit WorkImageExport(WorkImage &w) : w_(w), buffer_(w.Buffer()) {}
  const HiResBuffer &Buffer() const override { return buffer_; }
  // The cast drops any fraction and needs an offset within 0 to 65535, as a double outside that
  // range has no defined conversion.
  void Normalise(double zeroOffset, double factor) override {
    w_.Normalize(static_cast<uint16_t>(zeroOffset), factor);
  }
  void Scale(double factor) override { w_.ScaleValues(factor); }
  // The caller owns the new array; the accumulator writes the scaled values into it.
  std::unique_ptr<Arry> StoreScaled(double zeroOffset, double factor) override {
    auto out = std::make_unique<Arry>();
    w_.StoreScaled(static_cast<int>(zeroOffset), factor, out.get());
    return out;
  }

private:
  WorkImage &w_;
  HiResBuffer buffer_;
};

} // namespace

// Unpacks the message: wParam carries the code, lParam a list pointer that OnStackNotify reads
// only for code 0.
LResult BitmapView::EvStackNotify(const Message &m) {
  return OnStackNotify(static_cast<int>(static_cast<intptr_t>(m.wParam)),
                       reinterpret_cast<ImageList *>(m.lParam));
}

// Code 0 with a list only takes over the mixing values, the counterpart of what StackFinalResult
// sends to the source window, and needs no job. The other codes need a current job. A pass end
// returns the answer of StackPassEnd, a finished run returns 1, and any other code ends in
// StackAbort.
int BitmapView::OnStackNotify(int wParam, ImageList *list) {
  if (wParam == 0 && list) {
    list_.MixWeight = list->MixWeight;
    list_.MixLimitLow = list->MixLimitLow;
    list_.MixLimitHigh = list->MixLimitHigh;
    return 0;
  }
  if (!CurrentStackJob()) // nothing of a run left here
    return 0;
  // Running out of memory in either handler lands here, shows the message and then falls through
  // to StackAbort, so no half-finished job stays attached.
  try {
    if (wParam == StackMsgPassEnd || wParam == StackMsgSkipRest)
      return StackPassEnd(wParam == StackMsgSkipRest);
    if (wParam == StackEndFinished) {
      StackFinalResult();
      return 1;
    }
  } catch (const std::bad_alloc &) {
    ShowImageError(kStackOutOfMemory);
  }
  StackAbort();
  return 0;
}

// Detaches the job before closing the window, so callers holding a reference to it must return at
// once. The close is posted, not sent, which lets the running handler finish first.
void BitmapView::StackAbort() {
  SetDisplayState(0);
  SetFocus();
  SetStackJob(nullptr);
  if (Frame()) {
    // Nothing of an aborted run is worth a question about saving.
    Frame()->StateQuery(0);
    Frame()->PostMessage(WM_CLOSE, 0, 0);
  }
}

// Opens the image in a window of its own with the active settings and gives that window the job's
// list. False when no window could be made; the run itself goes on regardless, since the callers
// here ignore the result.
bool BitmapView::StackSideWindow(Arry &image, const std::string &history) {
  StackJob &job = *CurrentStackJob();
  BitmapView *w = ResultToNewWindow(image, history.c_str(), &ActiveSettings());
  if (!w)
    return false;
  w->AdoptJobList(job);
  return true;
}

// Pass 0 finishes the statistics, offers its pictures and starts the next pass. Later passes show
// the rejection map and then, except in mode 2, ask for the deviation limits, whose dialog decides
// between another pass and the end of the run.
int BitmapView::StackPassEnd(bool skipped) {
  StackJob &job = *CurrentStackJob();
  RejectionController &rc = job.rejection;
  const int p = rc.pass;
  if (p < 0)
    return 0;
  if (job.rawPhase != 0) {
    MsgBoxEx(this, 0, kMixedRaw, "Sigma-Clipping:", MB_OK | MB_ICONERROR);
    return 0;
  }
  std::string description;
  StackDescription(description);
  const uint16_t offset = job.list->ZeroOffset;
  const double gain = job.list->NormalGain;
  // Exports the controller's current mean with the list's offset and gain into a side window.
  const auto showMean = [&](const std::string &history) {
    Arry mean;
    rc.ExportMean(&mean, offset, gain);
    StackSideWindow(mean, history);
  };
  // Evaluated on each call, not once, because Describe changes what the controller has to say
  // between the passes.
  const auto withController = [&] { return description + Text(rc.description); };

  if (p == 0) {
    rc.FinishPass();
    if (rc.mode == 2) {
      // A reference to settings kept outside this function: what the user entered is still there
      // when the dialog comes up again.
      SigmaExportSettings &s = ProgramSigmaExport(job.list->clipKappa);
      // Each round asks again, so several thresholds can be tried on the same statistics. The loop
      // ends when the dialog is cancelled or neither picture is chosen.
      while (AskSigmaExport(this, s) && (s.interpolate || s.showSigma)) {
        if (s.interpolate) {
          PixelEntryBuffer noisy;
          // FindNoisy fills the list and returns its count, which is shown for confirmation before
          // any pixel is changed.
          const int k = static_cast<int>(
              rc.FindNoisy(noisy, static_cast<float>(s.threshold), s.criterionOverMean,
                           static_cast<int>(s.brightLimit) * 256, false));
          // The total is three colour values per pixel, since single channels are listed: 1000
          // pixels count as 3000.
          const std::string question = Format("Mit dem Interpolationsgrenzwert werden %d", k) +
                                       Format(" von %d Farbwerten interpoliert!\r\nGrenzwert ok?",
                                              static_cast<int>(job.accumulator.PixelCount() * 3));
          if (MsgBoxEx(this, 0, question.c_str(), "Pixel-Interpolation",
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            continue;
          // The history names the criterion used: a threshold relative to the mean is printed with
          // two decimals, an absolute one with none. The brightness limit is mentioned only if it
          // is below the top of the range.
          std::string h = description + "Interpolation Sigma";
          h += s.criterionOverMean ? Format("/Mittel (%.2f", s.threshold)
                                   : Format(" (%.0f", s.threshold);
          if (s.brightLimit < 255.99)
            h += Format(" I<%.2f", s.brightLimit);
          h += Format(": %d) ", k);
          Arry mean;
          rc.ExportMean(&mean, 0, 1.0);
          uint64_t left = 0;
          {
            // The inner block ends the progress dialog before the warning or the new window
            // appears.
            SimpleProgressDialog progress(this, 0, "Sigma-Interpolation:");
            left = InterpolateNoisyPixels(mean, noisy, job.accumulator.Height(), &progress);
          }
          if (left > 0)
            MsgBoxEx(this, 0, "Nicht alle ausgewählten Pixel konnten korrigiert werden!",
                     "Pixel-Interpolation", MB_OK | MB_ICONWARNING);
          StackSideWindow(mean, h);
          if (!s.showSigma)
            continue;
        }
        Arry sigma;
        rc.ExportSigma(&sigma, s.sigmaOverMean, s.exportScale);
        std::string h = s.sigmaOverMean ? "Sigma/Mean " : "Sigma ";
        // The braces enclose the description of the stack from which the sigma picture was
        // computed; a scale of 1 is not mentioned.
        h += s.exportScale != 1.0 ? Format("* %.3g {\n\r", s.exportScale) : "{\n\r";
        StackSideWindow(sigma, h + description + "\n\r}");
      }
    } else if (job.flags & StackJob::FlagShowFirst) {
      showMean(description);
    }
    // Must follow the exports above, which read the statistics of the pass just finished.
    rc.StartNextPass();
    return StackAnswerNextPass;
  }

  // A map exists only if the controller built one; without it the pass goes straight on to the
  // limits.
  if (rc.map.Rank() >= 2 && rc.map.Data()) {
    std::string h = "Rejection-Map ";
    // The pass number is added from the second clipping pass on, so pass 1 reads "Rejection-Map "
    // and pass 2 "Rejection-Map  2: ".
    if (p > 1)
      h += Format(" %d: ", p);
    NewStr limits;
    rc.Describe(&limits);
    h += description + "\r\n" + Text(limits) + kRejectionMapText;
    Arry map;
    map.Assign(rc.map, 0);
    StackSideWindow(map, h);
  }

  // Mode 2 has no limits to ask for: the controller is described and the caller gets 0.
  if (rc.mode == 2) {
    rc.Describe(nullptr);
    return 0;
  }

  // After a skipped rest the pass is not finished here, and for the same reason no mean is shown
  // below.
  if (!skipped) {
    rc.Describe(nullptr);
    rc.FinishPass();
  }
  // Remembers whether the mean of this pass already has a window, so that leaving the dialog does
  // not open a second one.
  bool shown = job.flags & StackJob::FlagShowIntermediate;
  if (shown && !skipped)
    showMean(withController());
  for (;;) {
    // Showing the mean returns to the dialog; the other buttons leave the loop.
    const int button = AskDeviationLimits(this, *job.list, job.flags, skipped);
    if (button == DeviationCancelled)
      return StackAnswerAbort;
    if (button == DeviationShow) {
      if (!skipped)
        showMean(withController());
      shown = true;
      continue;
    }
    if (job.flags & StackJob::FlagIterate) {
      // The list stores the limits as ten-thousandths and the lower one without its sign: 25000 in
      // both gives +2.5 and -2.5. They have to be set before the next pass starts.
      rc.SetDeviationLimits(job.list->clipUpper / 10000.0f,
                            -static_cast<float>(job.list->VarianceClipLow) / 10000.0f);
      rc.StartNextPass();
      return StackAnswerNextPass;
    }
    // Without iteration the mean is the outcome, so it gets a window now unless it has one, and
    // the run is then ended by the abort answer.
    if (!shown && !skipped)
      showMean(withController());
    return StackAnswerAbort;
  }
}

// Combines the sum with the kept master if asked, writes the description, exports the 32-bit sum,
// takes the image into this window and finally reports warnings. The order matters: the
// description reads list_ and the old history, both of which are replaced further down.
void BitmapView::StackFinalResult() {
  StackJob &job = *CurrentStackJob();
  const uint32_t options = job.Options();
  // After an error the part already summed is kept if it is worth something: two frames normally,
  // one where a master is the template or is combined. An error after the first of ten plain
  // frames aborts; after the fifth, the five are delivered.
  const uint32_t needed = (options & (StackOptMasterTemplate | StackOptCombineMaster)) ? 1 : 2;
  if (job.ErrorText() && job.accumulator.frames < needed) {
    StackAbort();
    return;
  }
  WorkImage &sum = job.accumulator;
  const uint16_t offset = job.list->ZeroOffset;
  const double gain = job.list->NormalGain;
  // Normalising applies the colour and so ends the drizzle: its evenness is read first.
  const int quality = sum.BayerCoverage();
  // The frames added without interpolation, read here for the message at the end.
  const int drizzled = static_cast<int>(sum.frames - sum.clipFrames);

  if ((options & StackOptCombineMaster) && HasPixels(job.keptMaster)) {
    sum.Normalize(offset, gain);
    // An accumulator of the same layout, so that CombineExposures can work on both.
    std::unique_ptr<WorkImage> master = sum.CopyLayout();
    // The master is decoded by its own decoding mode (the source's settings and the master
    // entry's raw format), the colour applied.
    RowDecoder &d = master->decoder;
    const uint16_t m =
        EffectiveDecodeMode(job.decode, static_cast<uint32_t>(job.masterAlignment.format));
    // For m = 0x51, bit 0x10 is set and 0x400 is not, so Bayer input is on; the phase is (0x51 >>
    // 5) & 3 = 2, and the low three bits are 1, which selects RdInput16.
    if ((m & 0x10) && !(m & 0x400)) {
      d.SetBayerInput(true);
      d.SetPhase((m >> 5) & 3);
      d.mode = static_cast<uint8_t>((d.mode & ~RdInputMask) |
                                    ((m & 7) == 1 ? RdInput16 : RdInput8Double));
    } else {
      d.SetBayerInput(false);
      d.SetRawInputDisabled((m & 0x10) && (m & 0x400));
    }
    d.interpolation = 1;
    job.corr.SetMode(-1);
    job.alphaMode = 0;
    job.AddMasterTo(*master, job.keptMaster);
    // The same gain as the sum but no offset, so the levels of both are comparable before they are
    // mixed.
    master->Normalize(0, gain);
    if (HasWeights())
      master->SetWeightsFrom(&job.keptMaster);
    // The dialog edits list_, and StackDescription later prints the mixing values from there, so
    // they are brought over from the job first.
    list_.MixWeight = job.list->MixWeight;
    list_.MixLimitLow = job.list->MixLimitLow;
    list_.MixLimitHigh = job.list->MixLimitHigh;
    if (!CombineDialog(sum, *master)) {
      StackAbort();
      return;
    }
    // Hands the values the user chose back to the source window. Sending instead of posting keeps
    // the pointer to list_ valid while it is read.
    if (job.sourceWindow)
      platform::SendMessage(job.sourceWindow, kMsgStackJob, 0, reinterpret_cast<LParam>(&list_));
  }

  // A sum of grey frames is one channel (the others only repeat it): exported with one plane.
  if (job.greyFrames)
    sum.lastChannel = 0;

  std::string description;
  description.reserve(1000);
  StackDescription(description);
  description += Text(job.rejection.description); // the limits of the passes run

  if (options & StackOptExportHiRes) {
    // The 32-bit sum with its weights; the sums keep the level gain afterwards.
    FName name = ImageFileName();
    ProposeProcessedName(name, kStackExportExtensions, 4);
    WorkImageExport source(sum);
    ExportStack(*this, name, 2, true, source, offset, gain, description.c_str());
  }

  // Set before the result is taken; set again below, from the same string, if notes are added.
  // Calling StackDescription a second time would append this new history to itself.
  SetImageHistory(description.c_str());
  // Taken before the list is adopted, which clears the entries' added flags.
  StackOutcome outcome = job.Outcome();
  if (!TakeStackResult(sum, offset, gain)) {
    StackAbort();
    return;
  }
  if (const Arry *image = CurrentImage())
    outcome.resultMedian = ImageWordQuantile(*image, 0.5);
  // A warning is shown, and kept with the result like the note of clipped values, which would
  // only hold up the user after every stack of frames with hot pixels.
  const std::string said = StackOutcomeWarning(outcome);
  const std::string noted = StackClippedNote(outcome);
  for (const std::string *kept : {&said, &noted})
    if (!kept->empty()) {
      description += "\r\n";
      // Single line feeds become the CR LF pairs used in the rest of the history: "a\nb" is stored
      // as "a\r\nb".
      for (char c : *kept)
        description += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
  if (!said.empty() || !noted.empty())
    SetImageHistory(description.c_str());
  AdoptJobList(job);
  RequestRedraw(true);
  if (Frame()) // into the current window layer, shown
    Frame()->SendMessage(kMsgHideShow, 0, static_cast<LParam>(-2));

  // The message boxes come after the window is shown, so the user sees the result behind them.
  if (!said.empty())
    MsgBoxEx(this, 0, said.c_str(), kStackCaption, MB_OK | MB_ICONWARNING);
  // Values of 50 and more pass without remark, as do 0 and negative ones.
  if (quality >= 1 && quality <= 49) {
    const std::string text =
        Format("Achtung: Die Drizzle-Korrektur der %d Bilder ohne Interpolation", drizzled) +
        Format("\n    ist von eingeschränkter Qualität (%d%%)!", quality);
    MsgBoxEx(this, 0, text.c_str(), "Bayer-Drizzling:", MB_OK | MB_ICONINFORMATION);
  }
  SetFocus();
  // Comes last, because sum and job refer to the job until here.
  SetStackJob(nullptr);
}

// False when the user cancels, which makes StackFinalResult abort, or when the combination itself
// fails. The callback computes a weight from the two exposures on the dialog's request.
bool BitmapView::CombineDialog(WorkImage &sum, WorkImage &master) {
  bool test = false;
  if (!AskCombination(this, list_, test,
                      [&](const ImageList &) { return AutoMixWeight(sum, master); }))
    return false;
  return CombineWithMaster(sum, master, test);
}

bool BitmapView::CombineWithMaster(WorkImage &sum, WorkImage &master, bool test) {
  return CombineExposures(sum, master, {list_.MixLimitLow, list_.MixLimitHigh, list_.MixWeight},
                          test);
}

// The ratio takes the master first and the sum second, the reverse of this method's own
// parameters.
double BitmapView::AutoMixWeight(const WorkImage &sum, const WorkImage &master) {
  return ExposureRatio(master, sum, list_.MixLimitLow, list_.MixLimitHigh);
}

// Also used for side windows, which show the job's list as the result does. The whole list is
// replaced, including the mixing values, so anything still needed from the old one must be read
// before.
void BitmapView::AdoptJobList(StackJob &job) {
  list_ = job.privateList;
  for (int i = 0; i < list_.Size(); ++i)
    if (ImageListEntry *e = list_.Entry(i)) {
      // The marks now show which frames went into the stack. The mark has to be set first, since
      // the next line clears the flag it is taken from.
      e->SetMarked(e->flags & ImageListEntry::FlagAdded);
      e->flags = static_cast<uint16_t>(e->flags & ~ImageListEntry::FlagAdded);
    }
  list_.active = 0;
  // The sum of grey frames is grey data, saved as such.
  if (job.greyFrames)
    fileFormat_ |= ImgFmtMonochrome;
  SetDisplayState(0);
  SetZoom(0); // fitted to the window
  // Bit 0x10 is the one StackFinalResult requires for Bayer input; a finished stack no longer
  // counts as such data.
  settings_.decodeMode = static_cast<uint16_t>(settings_.decodeMode & ~0x10);
  RequestRedraw(true);
}

// Appends to text, in this order: name, mixing, frame count, scale, date, raw levels, selection
// and the history so far. It reads the accumulator's present frame count, so calls at different
// pass ends may differ.
void BitmapView::StackDescription(std::string &text) {
  StackJob &job = *CurrentStackJob();
  const ImageList &list = *job.list;
  const uint32_t options = job.Options();
  const ImageListEntry *master = list.MasterEntry();
  if (!(options & StackOptMasterTemplate) && master)
    text += FilePart(master->name);
  else if (const char *first = job.FirstImageName())
    text += FilePart(first);

  const int frames = static_cast<int>(job.accumulator.frames);
  if (options & StackOptCombineMaster) {
    // The limits are stored in 256ths: 12800 is printed as 50.
    text += Format(" : Mix(%.3g..%.3g, %.3g)", list_.MixLimitLow / 256.0,
                   list_.MixLimitHigh / 256.0, list_.MixWeight);
    // With a single frame there is no frame count to print, so the first entry other than the
    // master is named instead.
    if (frames == 1)
      for (int i = 0; i < list.Size(); ++i)
        if (i != list.master) {
          text += " : " + FilePart(list.Entry(i)->name);
          break;
        }
  }
  if (frames > 1) {
    // Frames used only for the background are counted apart: 12 frames, 2 of them background only,
    // give "Stack(10+2)".
    text += Format(" : Stack(%d", frames - job.backgroundOnly);
    if (job.backgroundOnly > 0)
      text += Format("+%d", job.backgroundOnly);
    text += ")";
    if (list.RangeLast != 0)
      text += Format(" aus [%d-", static_cast<int>(list.RangeFirst)) +
              Format("%d]", static_cast<int>(list.RangeLast));
  }
  const double factor = StackScaleFactor(list.StackScaling);
  if (factor < 1) {
    // A reduction is printed as a fraction: a factor of 0.5 becomes "x1/2".
    text += Format(", x1/%.1g", 1 / factor);
  } else {
    if (factor > 1) {
      text += Format(", x%g", factor);
      if ((options & StackOptLimitInterpolation) && !(options & StackOptNoInterpolation))
        text += " (begrenzte Interpolation)";
    }
    // The source window's Bayer data as the set-up saw it: this window has lost the flag.
    if ((job.flags & StackJob::FlagBayerSource) && (options & StackOptBayerDrizzle))
      text += ", Bayer-Drizzle";
    if (options & StackOptNoInterpolation)
      text += " (keine Interpolation)";
  }
  char date[kFormatValueRoom];
  FormatValue(date, "[\r\ndd/MM/yyyy hh:mm:ss", NowDayNumber());
  text += date;
  DecodingBlock raw;
  CopyDecodingBlock(raw, &job.decode);
  const uint32_t mode = job.decode.decodeMode;
  // Mode 0x12 gives a bias (0x12 & 0x50 is 0x10, the low five bits are 18); mode 0x11 does not,
  // its low five bits being 17.
  const bool bias = (mode & 0x50) && (mode & 0x1F) != 17 && (mode & 0x1F) != 21;
  // Default levels without a bias leave the whole line out.
  if (raw.levelGain != 1.0 || raw.zeroOffset != 0.0 || bias) {
    text += "\r\n";
    if (bias)
      text += Format("Bias = %g, ", static_cast<double>(raw.rawBlack));
    text += Format("Raw Gain = %.4g", raw.levelGain) +
            Format(", Offset = %d", static_cast<int>(raw.zeroOffset));
  }
  text += Text(job.description);
  if (list.NormalGain != 1.0f)
    text += Format("\r\nPegelkorrektur nach Summation: x%g", static_cast<double>(list.NormalGain));
  if (options & (StackOptSelect | StackOptUnmarked)) {
    text += "\r\nAuswahl: ";
    if (options & StackOptSelect) {
      text += Format("Limit = %.3g", static_cast<double>(list.SelectLimit));
      if (options & StackOptUnmarked) {
        text += " (aus allen";
        text += (options & StackOptUnaligned) ? ")" : " ausgerichteten)";
      }
      // Both limits must be set. The subtracted 0.003907 is about one 256th, a single step of the
      // stored value, so a stored 256 is printed as 0.996.
      if (list.Dark_Difference_Limit != 0 && list.Dark_Intensity_Limit != 0)
        text += Format(", bei Abweichung < %.3g für Hintergrund bis ",
                       list.Dark_Difference_Limit / 256.0) +
                Format("Helligkeit %.3g", list.Dark_Intensity_Limit / 256.0 - 0.003907);
    } else {
      text += "Alle";
      if (!(options & StackOptUnaligned))
        text += " ausgerichtete";
    }
  }
  text += "\r\n";
  // The earlier history goes last, which keeps the newest step on top.
  if (History().text && *History().text) {
    text += "\r\n" + Text(History());
    // What the run appends (its limits, the interpolation) starts a line of its own, also after
    // a history that is a bare file name.
    if (text.back() != '\n' && text.back() != '\r')
      text += "\r\n";
  }
}
