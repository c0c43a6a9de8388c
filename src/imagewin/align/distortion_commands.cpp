// The image window's distortion-correction templates (menu "&Verzeichnungskorrektur",
// 18070-18075): copy and paste of the template, its extraction from an alignment or computation
// from a star-pair list, and giving it to or taking it from the image list's alignments.

#include "align/geometry/distortion_template.h"
#include "base/array/arry_shape.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/text/any_error.h"
#include "image/geometry/poly_transform.h"
#include "imagewin/align/auto_match_dialog.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/command_enabler.h"
#include "ui/dialog/button_dialog.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr const char *kCaption = "Verzeichnungskorrektur";
constexpr const char *kApplyCaption = "Verzeichnungskorrektur anwenden:";
constexpr const char *kExtractCaption =
    "Verzeichnungskorrekturvorlage aus einer Ausrichtung extrahieren";
constexpr const char *kListInactive = "Die Bilderliste ist leer oder inaktiv!";
constexpr const char *kBadTemplate =
    "Die Verzeichnungskorrekturvorlage ist ungültig und wurde nicht angewandt!";
constexpr const char *kNoTemplate =
    "Die Zwischenablage enthält keine Verzeichnungskorrekturvorlage!";
constexpr const char *kWorkIntoList =
    "\n\nDie berechneten Korrekturdaten werden jetzt in die Bilderliste eingearbeitet.\nSoll dazu "
    "die automatische Ausrichtung ausgeführt/erneuert werden mit der Möglichkeit, Bereiche oder "
    "nur neue Bilder auszuwählen?\n(Abbrechen, um die Korrekturdaten noch nicht anzuwenden.)";
// Half sizes of the image the star pairs belong to when the window shows none.
constexpr int32_t kDefaultHalfWidth = 2748, kDefaultHalfHeight = 1835;
// The error text in CalculateTemplate spells out the number 8, so both have to change together.
constexpr int kMinPairs = 8;

// The button dialog's choice and check box, kept for the program's run.
struct ApplyChoice {
  uint16_t button = 0;
  uint16_t alsoMaster = 1;
};
// One static serves all image windows: the master box starts ticked and later shows the last
// choice made in any of them.
ApplyChoice &LastChoice() {
  static ApplyChoice c;
  return c;
}

void Error(Window *w, const char *text, const char *caption) {
  MsgBoxEx(w, 0, text, caption, MB_OK | MB_ICONERROR);
}

// The list's entries in the order of their stored positions.
std::vector<int> InListOrder(const ImageList &list) {
  // Indices are sorted rather than entries, so the list itself keeps its order. Equal origins stay
  // in index order: origins 5, 2, 2 give 1, 2, 0.
  std::vector<int> order(static_cast<size_t>(list.Size()));
  for (int i = 0; i < list.Size(); ++i)
    order[size_t(i)] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return list.Entry(a)->origin < list.Entry(b)->origin; });
  return order;
}

} // namespace

void BitmapView::CeDistortion(CommandEnabler &e) {
  e.Enable(e.GetId() == 18071 || distortionTemplate_.Rank() == 2);
}

// Wraps all commands of the menu: an AnyError is shown with its text, a lack of memory through
// ShowImageError, and other exceptions pass on to the caller.
void BitmapView::DistortionCommand(int id) {
  // A fault in the template's terms is reported here and leaves the list as it was.
  try {
    RunDistortionCommand(id);
  } catch (const AnyError &e) {
    Error(this, e.Message(), kCaption);
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  }
}

void BitmapView::RunDistortionCommand(int id) {
  switch (id) {
  case 18070: {
    // Rank 2 is the sign used throughout this code that a template is loaded.
    if (distortionTemplate_.Rank() != 2)
      return;
    // Without a frame the title ends after the dash.
    const std::string title =
        std::string("Verzeichnungskorrektur - ") + (frame_ ? frame_->GetCaption() : "");
    CopyArray(distortionTemplate_, title.c_str());
    return;
  }
  case 18071:
    PasteTemplate();
    return;
  case 18072:
    ApplyTemplate();
    return;
  case 18073:
    CalculateTemplate();
    return;
  case 18074:
    ExtractTemplate();
    return;
  case 18075:
    RemoveTemplate();
    return;
  default:
    return;
  }
}

// There are two ways into the list. With realign the automatic alignment applies the template;
// otherwise the terms are written straight into the entries. In the direct way, a missing template
// clears the entries' distortion instead of setting it.
void BitmapView::WorkTemplateIntoList(bool realign, bool alsoMaster) {
  if (distortionTemplate_.Rank() == 2 && !IsDistortionTemplate(distortionTemplate_)) {
    Error(this, kBadTemplate, kApplyCaption);
    return;
  }
  if (realign) {
    // The extra flag only makes the undistort box start ticked; the user can still change it in
    // the dialog.
    const int mode = AutoMatchTemplate | (alsoMaster ? AutoMatchTemplateUndistort : 0);
    // Force is true so that the dialog appears even if enough master stars are known already. The
    // alignment starts only after it was accepted.
    if (AutoMatch(true, mode, nullptr) & 0xFF)
      AlignWithTemplate(true);
    return;
  }
  const bool has = distortionTemplate_.Rank() == 2;
  // The terms are taken once, before any entry changes.
  PolyTransform terms;
  if (has)
    terms.DistortionFromArray(&distortionTemplate_);
  const auto give = [&](ImageListEntry &e) {
    if (has)
      e.alignment.transform.CopyDistortion(terms, false);
    else
      e.alignment.transform.ClearDistortion();
  };
  ImageListEntry *master = list_.MasterEntry();
  if (alsoMaster && master) {
    // The stars found so far were measured under the master's former distortion. AnalyseMaster
    // reuses a list that is not empty, so it has to be emptied for the new terms to count.
    stars_.Clear();
    give(*master);
  }
  // The master is left out here, so without alsoMaster it keeps its distortion.
  for (const int i : InListOrder(list_))
    if (ImageListEntry *e = list_.Entry(i); e && e != master)
      give(*e);
  MarkModified();
}

void BitmapView::ApplyTemplate() {
  if (distortionTemplate_.Rank() != 2)
    return;
  if (!ImageListActive()) {
    Error(this, kListInactive, kApplyCaption);
    return;
  }
  // c refers to the shared record, so the state of the check box is kept for next time even if the
  // dialog is cancelled.
  ApplyChoice &c = LastChoice();
  ButtonInfo info;
  info.caption = "Verzeichnungskorrektur in die Bilderliste einarbeiten:";
  info.message = "Soll anschließend die automatische Ausrichtung ausgeführt/erneuert werden mit "
                 "der Möglichkeit, Bereiche oder nur neue Bilder auszuwählen?";
  info.buttons[0] = "&Mit Ausrichtung";
  info.buttons[1] = "&Nur eintragen";
  info.buttons[2] = "A&bbrechen";
  info.checkText = "&Auch den Master korrigieren";
  info.checkState = static_cast<uint8_t>(c.alsoMaster);
  ButtonDialog(this, info).RunModal();
  c.button = static_cast<uint16_t>(info.result);
  c.alsoMaster = info.checkState;
  // Button 1 applies the template with a new alignment, button 2 only enters it. Any other result
  // leaves the list unchanged.
  if (info.result == 1 || info.result == 2)
    WorkTemplateIntoList(info.result == 1, info.checkState != 0);
}

// Yes includes the master, No covers only the other entries, and any other answer ends the command
// before anything changes.
void BitmapView::RemoveTemplate() {
  const int answer =
      MsgBoxEx(this, 0,
               "Verzeichnungskorrektur aus allen Einträgen der Bilderliste entfernen:\nAuch aus "
               "dem Master?",
               kCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer != IDYES && answer != IDNO)
    return;
  int count = 0;
  ImageListEntry *master = list_.MasterEntry();
  if (answer == IDYES && master) {
    // As when a template is applied, the master's stars must be detected again once its distortion
    // is gone.
    stars_.Clear();
    // Counted before clearing, while the order still tells whether there was a correction; the
    // comparison adds 0 or 1.
    count += master->alignment.transform.order == PolyTransform::KindDistortion;
    master->alignment.transform.ClearDistortion();
  }
  for (const int i : InListOrder(list_))
    if (ImageListEntry *e = list_.Entry(i); e && e != master) {
      count += e->alignment.transform.order == PolyTransform::KindDistortion;
      e->alignment.transform.ClearDistortion();
    }
  // With nothing removed the command ends before MarkModified, so the document does not count as
  // changed.
  if (count == 0) {
    MsgBoxEx(this, 0, "Kein Eintrag der Bilderliste hatte eine Verzeichnungskorrektur!", "", MB_OK);
    return;
  }
  MarkModified();
  char text[160];
  std::snprintf(text, sizeof text,
                "Die Verzeichnungskorrektur wurde aus %d der %d Einträge der Bilderliste entfernt.",
                count, list_.Size());
  MsgBoxEx(this, 0, text, kCaption, MB_OK | MB_ICONINFORMATION);
}

void BitmapView::ExtractTemplate() {
  const int n = list_.CountAligned();
  if (n == 0) {
    Error(this, "Die Bilderliste enthält keine ausgerichteten Bilder", kExtractCaption);
    return;
  }
  // Looks for the first aligned entry apart from the master, as a proposal for the question below;
  // first stays -1 if there is none.
  int first = -1;
  for (int i = 0; i < list_.Size() && first < 0; ++i)
    if (i != list_.master && list_.Entry(i)->IsAligned())
      first = i;
  int chosen = first;
  if (n > 1) {
    // The dialog counts from 1, the list from 0: index 2 is proposed as 3, and an input of 5
    // selects index 4. With a single aligned entry no question is asked.
    int32_t number = first + 1;
    if (IntInputDialog(this, kExtractCaption,
                       "Welcher Eintrag der Bilderliste enthält die Ausrichtungsdaten?", number, 1,
                       list_.Size())
            .RunModal() != IDOK)
      return;
    chosen = number - 1;
  }
  const ImageListEntry *e = list_.Entry(chosen);
  // Any number in the list's range can be typed, so the chosen entry has to be tested again.
  if (!e || !e->IsAligned()) {
    Error(this, "Der ausgewählte Eintrag ist nicht ausgerichtet!", kExtractCaption);
    return;
  }
  const PolyTransform &t = e->alignment.transform;
  // The comparison relies on the kinds being numbered in ascending order: everything below
  // KindCubic is refused, KindCubic itself needs a confirmation, and higher kinds pass without
  // one.
  if (t.order < PolyTransform::KindCubic) {
    Error(this,
          "Verzeichnungskorrekturvorlagen können nur aus nichtlinearen Ausrichtungen erzeugt "
          "werden!",
          kExtractCaption);
    return;
  }
  if (t.order == PolyTransform::KindCubic &&
      MsgBoxEx(this, 0,
               "Die Ausrichtung des Eintrags ist von 3. Ordnung. Verzeichnungskorrekturvorlagen "
               "können daraus nur näherungsweise berechnet werden, besonders wenn eine Rotation "
               "vorliegt!\n\nTrotzdem fortfahren?",
               kExtractCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // This replaces the window's template at once. Cancelling the question below only keeps it out
  // of the list; the new template stays loaded.
  t.DistortionToArray(distortionTemplate_);
  MarkModified();
  const int answer = MsgBoxEx(
      this, 0,
      "Die extrahierten Korrekturdaten können jetzt in die Bilderliste eingearbeitet werden.\n"
      "Soll dazu die automatische Ausrichtung ausgeführt/erneuert werden mit der Möglichkeit, "
      "Bereiche oder nur neue Bilder auszuwählen?\n(Abbrechen, um die Korrekturdaten noch nicht "
      "anzuwenden.)",
      kExtractCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
  // Yes runs the alignment again, No enters the terms directly. The master is included in both
  // cases.
  if (answer == IDYES || answer == IDNO)
    WorkTemplateIntoList(answer == IDYES, true);
}

void BitmapView::CalculateTemplate() {
  int32_t w2 = kDefaultHalfWidth, h2 = kDefaultHalfHeight;
  // Only an image with at least two dimensions replaces the default half sizes; one of 6000 x 4000
  // gives 3000 and 2000.
  if (const Arry *image = CurrentImage(); image && image->Rank() >= 2) {
    w2 = static_cast<int32_t>(image->DimSize(0) / 2);
    h2 = static_cast<int32_t>(image->DimSize(1) / 2);
  }
  Arry *arrays[3] = {};
  const char *error = PasteDataSetArrays(this, arrays, -1, nullptr);
  // The pointers are taken into ownership before the error is looked at, so whatever was read is
  // released on every way out.
  std::unique_ptr<Arry> own[3] = {std::unique_ptr<Arry>(arrays[0]),
                                  std::unique_ptr<Arry>(arrays[1]),
                                  std::unique_ptr<Arry>(arrays[2])};
  // A data set's table is its Z array; an array on its own stands for it.
  const Arry *z = arrays[2] ? arrays[2] : arrays[1] ? nullptr : arrays[0];
  StarList a, b;
  // The order of the tests matters: the pair lists are built only from existing data, and b is
  // counted only after they were built. A failed paste is reported with the general text instead
  // of its own message.
  if (error || !z || !z->Data()) {
    error = "Die Zwischenablage liefert keine Daten!";
  } else if (!StarPairLists(*z, w2, h2, a, b)) {
    error = "Die Zwischenablage enthält keine geeigneten Korrekturdaten!";
  } else if (b.Count() < kMinPairs) {
    error = "Die Korrekturdaten in der Zwischenablage enthalten zu wenige (weniger als 8) "
            "Sternpaare";
  }
  if (error) {
    Error(this, error, kCaption);
    return;
  }
  // Works on a copy, so the forced scaling and third order below do not reach the window's
  // alignment settings.
  AlignSettings settings = alignSettings_;
  settings.scaling = 3;
  settings.options |= AlignSettings::OptThirdOrder;
  PolyTransform &r = settings.result.transform;
  // The copy still holds the result of the last alignment. Its distortion and the coefficients 3
  // to 7 are cleared so that the fit does not start from them.
  r.ClearDistortion();
  for (int i = 3; i < 8; ++i)
    r.cx[i] = r.cy[i] = 0;
  // A returned text means failure. The command then ends before the window's template is touched.
  if (const char *message = b.MatchToMaster(a, settings)) {
    Error(this, message, kCaption);
    return;
  }
  settings.result.transform.DistortionToArray(distortionTemplate_);
  MarkModified();
  char text[1024];
  std::snprintf(text, sizeof text, "%d Stern-Übereinstimmungen (von %d) gefunden!",
                settings.result.transform.N_ok, settings.result.transform.N);
  // Without an active list there is nothing to work the terms into, so only the number of matches
  // is reported; the template stays loaded.
  if (!ImageListActive()) {
    MsgBoxEx(this, 0, text, kCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  const std::string question = std::string(text) + kWorkIntoList;
  const int answer =
      MsgBoxEx(this, 0, question.c_str(), kCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES || answer == IDNO)
    WorkTemplateIntoList(answer == IDYES, true);
}

// Takes the first array on the clipboard that qualifies as a template. Exceptions are handled
// here, so for this command they do not reach the handlers in DistortionCommand.
void BitmapView::PasteTemplate() {
  const char *error = nullptr;
  try {
    const int kind = FindClipFormat();
    if (kind < 0 || !ClipFormatHasFlag(kind, 13)) {
      error = kNoTemplate;
    } else {
      XtdClipbdFile clip(this, kind);
      error = clip.CheckOpen();
      bool found = false;
      const auto arrays = static_cast<int32_t>(clip.CountEntries(XDF_ARRAY));
      // The loop ends at the first read error or the first hit; further templates on the clipboard
      // are ignored.
      for (int32_t n = 0; !error && !found && n < arrays; ++n) {
        ArryShape shape(0);
        int type = -1;
        // Type and shape are tested before the data is read, so unsuitable arrays are not loaded.
        // An array whose shape cannot be read is skipped too, without ending the search.
        if (clip.ReadArrayShape(n, shape, type) || shape.Size() != 2 ||
            !TemplateShapeQualifies(type, 2, shape[0], shape[1]))
          continue;
        Arry *read = nullptr;
        error = clip.ReadArray(n, read, false, -1);
        // Owned before error is tested, so an array that was handed over is freed even if reading
        // it failed.
        std::unique_ptr<Arry> owned(read);
        // A fitting shape is not enough: if the contents do not make a template, the search goes
        // on with the next array.
        if (!error && owned && IsDistortionTemplate(*owned)) {
          // After the swap owned holds the former template and frees it at the end of this pass.
          distortionTemplate_.Swap(*owned);
          MarkModified();
          found = true;
        }
      }
      if (!error && !found)
        error = kNoTemplate;
    }
  } catch (const AnyError &e) {
    ShowImageError(e.Message());
    return;
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
    return;
  }
  if (error)
    Error(this, error, "Fehler beim Einfügen:");
  if (MsgBoxEx(this, 0, "Verzeichnungskorrektur auch auf die Bilderliste anwenden?",
               "Verzeichnungskorrekturvorlage einfügen", MB_YESNO | MB_ICONQUESTION) != IDYES ||
      distortionTemplate_.Rank() != 2)
    return;
  if (!ImageListActive()) {
    Error(this, kListInactive, kApplyCaption);
    return;
  }
  // Nothing has been written to the list up to here; ApplyTemplate first asks about the alignment
  // and the master.
  ApplyTemplate();
}
