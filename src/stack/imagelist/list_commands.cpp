/*
 * Turns a menu id into one operation on the image list. Run passes the plain commands straight to
 * the list; the others go through a helper that first asks for a limit, a range or a confirmation
 * and leaves the list's entries alone on cancel. Typed values live in function-local statics, so a
 * dialog can open again with earlier input. RateMatches stands beside Run: it takes its weights
 * from the alignment settings, and the counts from the evaluation decide both its message and its
 * outcome.
 */
#include "stack/imagelist/list_commands.h"

#include "align/settings/align_settings.h"
#include "base/text/new_str.h"
#include "platform/messages.h"
#include "stack/imagelist/image_list.h"
#include "stack/imagelist/image_list_marking.h"
#include "stack/imagelist/list_block_rows.h"
#include "ui/dialog/auto_rows.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <string>

using namespace platform;

namespace listcommands {

namespace {

constexpr double kMostMismatch = 255.99609375;
// The largest possible shift: sqrt(2) x 32767 / 256.
constexpr double kMostShift = 181.01381171202817;
constexpr const char *kRangeCaption = "Bereich aus der Bilderliste entfernen";

// A number with a check box; true for OK. The box's state goes in and out through checked.
bool AskLimit(Window *owner, const char *caption, const char *prompt, const char *box,
              double &value, double max, bool &checked) {
  InputInfo info;
  info.InitHelpText(caption, prompt, nullptr, box, checked ? kInputChecked : 0);
  // The dialog edits a copy, because callers pass their remembered statics here: a cancel must
  // leave both the number and the box state as they were.
  double v = value;
  if (DblInputDialog(owner, info, v, 0.0, max).RunModal() != IDOK)
    return false;
  value = v;
  checked = (info.flags & kInputChecked) != 0;
  return true;
}

Outcome AskRemoveMismatch(Window *owner, ImageList &list) {
  static double limit = 0;
  static bool toTrash = false;
  if (!AskLimit(owner, "Einträge mit großer Abweichung aus der Bilderliste entfernen",
                "Einträge entfernen, deren &Abweichung größer ist als:",
                "Bilddateien zu entfernten Einträgen in den &Papierkorb verschieben", limit,
                kMostMismatch, toTrash))
    return Unchanged;
  list.RemoveEntries(RemoveMismatch | (toTrash ? uint32_t{RemoveToTrash} : 0u), limit);
  return Changed;
}

// Yes and No both remove the entries and differ only in what happens to the image files; Cancel
// alone keeps the list as it is.
Outcome AskRemoveUnaligned(Window *owner, ImageList &list) {
  const int n = list.CountUnaligned();
  NewStr question;
  // The bars hold singular and plural forms in pairs: one image gives "Soll die Datei des nicht
  // ausgerichteten Bildes", three give "Sollen die Dateien der 3 nicht ausgerichteten Bilder".
  question.AppendCount("Soll||en| die Datei||en| de|s|r %d| nicht ausgerichteten Bilde|s|r| in den "
                       "Papierkorb verschoben werden, wenn |sein|ihre| Eintr|ag|äge| gelöscht "
                       "w|ird|erden|?",
                       n, '|');
  const int answer = MsgBoxEx(owner, 0, question.text,
                              "Einträge nicht ausgerichteter Bilder aus der Liste entfernen:",
                              MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL)
    return Unchanged;
  // The result counts the entries left in the list because their file could not be deleted. The
  // outcome is Changed even then, since others may have gone.
  const int kept =
      list.RemoveEntries(RemoveUnaligned | (answer == IDYES ? uint32_t{RemoveToTrash} : 0u), 0);
  if (kept > 0) {
    NewStr text;
    text.AppendCount("|Eine|%d| Bilddatei||en| konnte||n| nicht gelöscht werden und |der Eintrag "
                     "wurde|die Einträge wurden| in der Bilderliste belassen!",
                     kept, '|');
    ErrorBox(owner, text.text);
  }
  return Changed;
}

// The format must hold exactly one %s for the name. Frame 0 is not mentioned, so a name stands
// alone or is followed by, for example, ", Frame 3".
void AppendEntryName(NewStr &text, const char *format, const ImageListEntry &e) {
  text.AppendFormat(format, e.name.c_str());
  if (e.frame != 0)
    text.AppendFormat(", Frame %d", e.frame);
}

Outcome AskRemoveRange(Window *owner, ImageList &list) {
  static int32_t first = 1, last = 1;
  const int32_t n = list.Size();
  if (n <= 0)
    return Unchanged;
  // The remembered value may come from a longer list: 12 becomes 8 when only 8 entries are left.
  // The early return above keeps n at 1 or more, so the input range is valid.
  first = std::min(first, n);
  if (IntInputDialog(
          owner, kRangeCaption,
          "Erster Eintrag des Bereichs, der aus Bilderliste entfernt werden soll:", first, 1, n)
          .RunModal() != IDOK)
    return Unchanged;
  // Raised to first after clipping, so the range cannot run backwards: a remembered 5 with a first
  // of 7 opens as 7, which is also the smallest number allowed.
  last = std::max(std::min(last, n), first);
  if (IntInputDialog(
          owner, kRangeCaption,
          "Letzter Eintrag des Bereichs, der aus Bilderliste entfernt werden soll:", last, first, n)
          .RunModal() != IDOK)
    return Unchanged;
  // The dialogs count positions from 1, FindByOrigin from 0. It returns the index that Entry
  // needs, which need not equal the position.
  const ImageListEntry *a = list.Entry(list.FindByOrigin(first - 1));
  const ImageListEntry *b = list.Entry(list.FindByOrigin(last - 1));
  if (!a || !b)
    return Unchanged;
  NewStr text;
  AppendEntryName(text, "Damit werden alle Einträge\n\nvon: %s", *a);
  AppendEntryName(text, "\n  bis: %s", *b);
  text.AppendFormat("%s", "\n\nin der momentanen Reihenfolge entfernt.");
  // 0 stands for no master and lies outside any range, as first is at least 1.
  const int master = list.HasMaster() ? list.MasterOrigin() + 1 : 0;
  if (master >= first && master <= last)
    text.AppendFormat("\nDer Master-Eintrag (Position %d) bleibt erhalten!", master);
  if (MsgBoxEx(owner, 0, text.text, kRangeCaption, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return Unchanged;
  // Back to positions from 0, both ends included: 3 to 5 goes in as 2 and 4.
  list.RemoveRange(first - 1, last - 1);
  return Changed;
}

// Marking and unmarking are separate switches here, so one run can do both with the same limit,
// whereas MarkByLimit does one or the other.
Outcome MarkByMismatch(Window *owner, ImageList &list) {
  static double limit = 0;
  static int32_t markBelow = 1, unmarkAbove = 1;
  AutoEditItem rows[6];
  rows[0].InitDbl(&limit, 0, kMostMismatch, 1);
  rows[1].InitInt(&markBelow, 0, 1, 1);
  rows[2].InitInt(&unmarkAbove, 0, 1, 1);
  ListBlockRows block;
  block.Init(rows + 3, list, true);
  // The entries must stand in the same order as the labels below, and the null pointer and the
  // empty label end the two arrays. Rows 3 to 5 belong to the block.
  AutoEditItem *all[] = {&rows[0], &rows[1], &rows[2], &rows[3], &rows[4], &rows[5], nullptr};
  const AutoLabel texts[] = {{"&Maximal zulässige Abweichung", 0},
                             {"&Einträge, die das Limit nicht überschreiten, markieren", 1},
                             {"Einträge, die das &Limit überschreiten, abwählen", 1},
                             {"&Nur auf einen Bilderblock anwenden:", 1},
                             {" ... &von Bild:", 0},
                             {" ... &bis Bild:", 0},
                             {}};
  AutoNEditDialog(owner, DialogInfo{7677}, all, texts, "Einträge der Bilderliste auawählen:")
      .RunModal();
  if (!AutoNEditDialog::WasConfirmed())
    return Unchanged;
  // The block has to be in the list before the marking calls, which are given no range of their
  // own.
  block.Apply(list);
  if (markBelow)
    list.MarkByCriteria(MarkMismatchBelow, limit, true);
  if (unmarkAbove)
    list.MarkByCriteria(UnmarkMismatchAbove, limit, true);
  return Changed;
}

Outcome MarkByLimit(Window *owner, ImageList &list, bool shift) {
  static double shiftLimit = 0, rotationLimit = 0;
  static bool markShift = true, markRotation = true;
  // The references pick one of two pairs of statics, so the shift and rotation dialogs each keep
  // their own limit and box state.
  double &limit = shift ? shiftLimit : rotationLimit;
  bool &mark = shift ? markShift : markRotation;
  if (!AskLimit(owner, "Einträge der Bilderliste abwählen oder markieren",
                shift ? "&Maximaler Abstand zum Master:" : "&Maximale Rotation (Betrag, in Grad):",
                "&Einträge, die das Limit nicht überschreiten, markieren", limit,
                shift ? kMostShift : 180.0, mark))
    return Unchanged;
  // The shift limit is passed squared, a typed 5 as 25; the rotation limit goes in as typed, in
  // degrees. The box chooses between marking the entries within the limit and unmarking those
  // beyond it.
  if (shift)
    list.MarkByCriteria(mark ? MarkShiftBelow : UnmarkShiftAbove, limit * limit, false);
  else
    list.MarkByCriteria(mark ? MarkRotationBelow : UnmarkRotationAbove, limit, false);
  return Changed;
}

} // namespace

// The direct commands report a change without checking whether an entry was affected. An id not
// listed, CmMatchRating included, leaves the list untouched.
Outcome Run(Window *owner, ImageList &list, int id) {
  switch (id) {
  case CmRemoveUnmarked:
    list.RemoveEntries(RemoveUnmarked, 0);
    return Changed;
  case CmRemoveMissing:
    list.RemoveEntries(RemoveMissing, 0);
    return Changed;
  case CmRemoveAll:
    list.RemoveEntries(RemoveAll, 0);
    return Changed;
  case CmRemoveDuplicates:
    list.RemoveEntries(RemoveDuplicates, 0);
    return Changed;
  case CmRemoveRange:
    return AskRemoveRange(owner, list);
  case CmRemoveMismatch:
    return AskRemoveMismatch(owner, list);
  case CmRemoveUnaligned:
    return AskRemoveUnaligned(owner, list);
  case CmMarkAll:
    list.MarkByCriteria(MarkSet, 0, false);
    return Changed;
  case CmUnmarkAll:
    list.MarkByCriteria(MarkClear, 0, false);
    return Changed;
  case CmInvertMarks:
    list.MarkByCriteria(MarkToggle, 0, false);
    return Changed;
  case CmResetAll:
    list.MarkByCriteria(MarkReset, 0, false);
    return Changed;
  case CmForgetSizes:
    list.MarkByCriteria(MarkForgetSize, 0, false);
    return ChangedQuietly;
  case CmRestoreOrder:
    list.MarkByCriteria(MarkRenumber, 0, false);
    return ChangedQuietly;
  case CmFixOrder:
    list.ApplyOrder();
    return ChangedQuietly;
  case CmMarkByMismatch:
    return MarkByMismatch(owner, list);
  case CmMarkByShift:
    return MarkByLimit(owner, list, true);
  case CmMarkByRotation:
    return MarkByLimit(owner, list, false);
  default:
    return Unchanged;
  }
}

// With counts 0, 3, 1, 2, 0, deselect on and a block of 4 to 9 the text reads "3 Einträge wurden
// neu markiert, 1 bestätigt," and on the next lines "2 Einträge wurden abgewählt" and "(im
// Bilderblock von 4 bis 9).".
std::string MatchRatingText(const int counts[6], bool deselect, bool block, uint32_t first,
                            uint32_t last) {
  NewStr text;
  text.AppendCount("%d Eintr|ag|äge| wurde||n| neu markiert", counts[1], '|');
  if (counts[2] > 0)
    text.AppendFormat(", %d bestätigt", counts[2]);
  if (deselect) {
    text.AppendCount(",\n%d Eintr|ag|äge| wurde||n| abgewählt", counts[3], '|');
    if (counts[4] > 0)
      text.AppendCount(", %d |Eintrag ||bleib|t|en| unmarkiert", counts[4], '|');
  }
  if (block) {
    text.AppendFormat("\n  (im Bilderblock von %d", static_cast<int32_t>(first));
    text.AppendFormat(" bis %d)", static_cast<int32_t>(last));
  }
  if (counts[0] > 0)
    text.AppendCount(".\n%d Eintr|ag|äge| konnte||n| nicht bewertet werden.", counts[0], '|');
  text.AppendFormat("%s", ".");
  // A std::string must not be built from a null pointer, hence the empty text in its place.
  return text.text ? text.text : "";
}

Outcome RateMatches(Window *owner, ImageList &list, const AlignSettings &s) {
  const bool deselect = (s.options & AlignSettings::OptUnmarkIfNot) != 0;
  // The order matters: the limit comes first, then the five coefficients by index.
  const QualityWeights w{s.selectLimit,     s.coefficients[0], s.coefficients[1],
                         s.coefficients[2], s.coefficients[3], s.coefficients[4]};
  int counts[6] = {};
  // Bit 1 is always passed, bit 2 only when entries that miss the limit are to be deselected.
  list.EvaluateQuality(w, 1 | (deselect ? 2 : 0), counts);
  const std::string text =
      MatchRatingText(counts, deselect, list.IsRangeActive(), list.RangeFirst, list.RangeLast);
  MsgBoxEx(owner, 0, text.c_str(), "Match-Bewertung:", MB_OK | MB_ICONINFORMATION);
  // Entries merely confirmed or left unmarked keep their state, so they do not count as a change.
  return counts[1] > 0 || counts[3] > 0 ? Changed : Unchanged;
}

} // namespace listcommands
