// The client's export front ends: data sets saved as xdf data files, written as text tables, as
// bitmaps or as workbooks of the spreadsheet application, from the menus and on request of the
// command language.
//
// Every file goes through the safe-save path of FName: the old file is replaced only by a
// complete new one, so a full disk or a file-size limit leaves it as it was.

#include "app/client/brelix.h"
#include "app/client/plot_object_box.h"

#include "base/array/arry.h"
#include "base/datafile/ascii_file.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/file_kind.h"
#include "base/datafile/file_names.h"
#include "base/datafile/xdf_file.h"
#include "base/text/any_error.h"
#include "datasets/dialogs/dset_sel_dialog.h"
#include "datasets/model/brelix_data.h"
#include "exchange/spreadsheet/spreadsheet_export.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/text/text_export.h"
#include "image/files/bmp_file.h"
#include "image/pixels/dib.h"
#include "platform/response_table.h"
#include "ui/controls/dset_list.h"
#include "ui/dialog/client_request.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/fname.h"
#include "ui/files/fname_counter.h"
#include "ui/files/res/cmnt_resources.h"
#include "ui/progress/msg_box.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

using namespace platform;

namespace {

// Tells ExportToSpreadsheet whether the shared name can be proposed as it is or first needs the
// extension xls.
bool IsWorkbookName(const char *name) { return IsExcelFileName(name) || HasExtension(name, "ods"); }

// IsExportCommand tests kCmExportSheet to kCmExportPlot as a range, so these three must stay
// consecutive and no foreign command may get a number between them.
enum : int {
  kCmSaveDataSets = 7163,
  kCmExportText = 7172,
  kCmExportBitmaps = 7173,
  kCmExportSheet = 7177,
  kCmExportAsyst = 7178,
  kCmExportPlot = 7179,
  kCmNewPlotWindow = 7496,
};

// ExportRequest takes everything from kCodeSave to kCodeSaveSheet as its own, so a new code
// outside these bounds needs that test changed too.
enum : int32_t {
  kCodeSave = 1022,
  kCodeSaveAs = 1023,
  kCodeSaveText = 1024,
  kCodeSaveImage = 1025,
  kCodeSaveSheet = 1026,
};

constexpr const char *kXdfSaveFilter = "Daten-Files (*.xdf)|*.xdf|Alle Dateien (*.*)|*.*|";

// The save mode a request asks for: 0 -> 3, 1 -> 1, 2 -> 4, anything else -> 3.
uint32_t RequestSaveMode(int32_t mode) {
  return mode == 1 ? SaveCreate : mode == 2 ? SaveAppendOrCreate : SaveAskAppend;
}

// The comment dialog of the xdf save, whose "&Alle Ok" keeps what was typed (as Ok does) and
// stops the questions for the sets that follow.
class SetCommentDialog : public CmntDialog {
public:
  using CmntDialog::CmntDialog;
  // The own table is asked first, so the skip button reaches CmAllOk; everything else goes on to
  // CmntDialog.
  std::optional<LResult> Respond(const Message &m) override {
    static const ResponseTable<SetCommentDialog> table{
        OnCommand(kCmntSkipId, &SetCommentDialog::CmAllOk),
    };
    if (auto r = table.Find(*this, m))
      return r;
    return CmntDialog::Respond(m);
  }

private:
  // Ends only if CanClose agrees. The answer differs from IDOK, which is how SaveDataSets learns
  // to save this set and ask no more.
  void CmAllOk() {
    if (CanClose())
      EndDialog(kCmntSkipped);
  }
};

// The format must take exactly one int. The result is cut at 127 characters, so it suits short
// captions and messages only.
std::string Format(const char *format, int n) {
  char text[128];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// Whether one of the chosen sets remembers file as its own.
bool ReadFrom(Brelix &client, const std::vector<int> &selection, const std::string &file) {
  // Sets that are gone or have no file are passed over; the names are compared as exact text.
  for (int index : selection)
    if (const BrelixData *set = client.DataSet(index);
        set && set->FileName() && file == set->FileName())
      return true;
  return false;
}

} // namespace

// ---- choosing the sets -----------------------------------------------------------------------

std::vector<int> Brelix::ChooseSetsToSave() {
  // A cancel, an empty choice and a refused release all answer an empty list, which ExportCommand
  // takes as the end of the command. The indexes count from 0, while the texts shown to the user
  // add 1.
  IndexList chosen;
  if (DSetSelDialog(*this, chosen, kListAnyData).RunModal() != IDOK || chosen.count == 0)
    return {};
  std::vector<int> indexes;
  for (uint64_t i = 0; i < chosen.count; ++i)
    indexes.push_back(chosen.At(static_cast<int64_t>(i)));
  // The windows that edit a chosen set have to let it go first.
  if (!GridsRelease(indexes))
    return {};
  return indexes;
}

bool Brelix::IsExportCommand(int id) {
  return id == kCmSaveDataSets || id == kCmExportText || id == kCmExportBitmaps ||
         (id >= kCmExportSheet && id <= kCmExportPlot);
}

// Runs one menu command: the format for a text export is asked first, then the sets, and only then
// does the chosen export ask for its file. A cancel in either of the first two steps ends it
// before any file is touched.
void Brelix::ExportCommand(int id) {
  // The plot export works on no chosen sets, so it branches off before the set dialog.
  if (id == kCmExportPlot) {
    if (AskPlotObject(this))
      RunCommand(kCmNewPlotWindow);
    return;
  }
  TextExportChoice choice;
  if (id == kCmExportText && !AskTextExportFormat(this, choice))
    return;
  const std::vector<int> sets = ChooseSetsToSave();
  if (sets.empty())
    return;
  switch (id) {
  case kCmSaveDataSets:
    SaveDataSets(sets, dataName, SaveAskAppend, true);
    break;
  case kCmExportText: {
    TextExportOptions options;
    // Only the pointer is handed on, so choice has to live until ExportText returns. A separator
    // given here also means that the comment dialog offers no tabulator box.
    options.separator = choice.separator.c_str();
    ExportText(SaveAskAppend, sets, choice.layout, choice.flags, options);
    break;
  }
  case kCmExportBitmaps:
    ExportBitmaps(nullptr, SaveAskNumber, sets);
    break;
  case kCmExportSheet:
    ExportToSpreadsheet(SaveAskAppend, sets);
    break;
  case kCmExportAsyst:
    ExportAsystSets(sets);
    break;
  default:
    break;
  }
}

// ---- xdf -------------------------------------------------------------------------------------

bool Brelix::SaveDataSets(const std::vector<int> &selection, FName &name, uint32_t saveMode,
                          bool askComments) {
  // Indexes without a data set are dropped here, so the code below can use each set without
  // testing it. The final comparison also counts only the sets left.
  std::vector<int> sets;
  for (int i : selection)
    if (DataSet(i))
      sets.push_back(i);
  if (sets.empty())
    return false;
  // The filter is copied because the name gets another one for this dialog. It is put back right
  // after the dialog, before any return, so the caller's name keeps its own filter.
  const std::string filter = name.Filter();
  name.SetFilter(kXdfSaveFilter);
  name.SetFormat(FNameXdf);
  name.SetOwner(this);
  if (const char *file = DataSet(sets[0])->FileName())
    name.Set(file, 0);
  std::unique_ptr<DataFile> created =
      name.CreateSaveFile(saveMode | SaveOpenAtOnce, "Datensatz speichern (*.xdf)");
  name.SetFilter(filter.c_str());
  // The cast gives null both for a cancelled dialog, which leaves no file, and for a file of
  // another kind.
  auto *file = dynamic_cast<xdfile *>(created.get());
  if (!file)
    return false;
  // Lives outside the loop, so a tick made for one set is still there for the next and also
  // applies to the sets saved after "&Alle Ok". Without comment dialogs it stays 0.
  CmntCheckBox sectionOnly{0, "&Nur den aktuellen Ausschnitt speichern"};
  std::vector<int> written;
  for (int index : sets) {
    BrelixData *set = DataSet(index);
    if (askComments) {
      // The dialog edits a copy, so cancelling leaves the set's comment as it was.
      char line[kCommentRoom];
      std::memcpy(line, set->comment, kCommentRoom);
      const std::string caption = Format("Kommentar zu Datensatz %d", index + 1);
      SetCommentDialog dialog(this, line, &sectionOnly, caption.c_str());
      if (sets.size() > 1)
        dialog.EnableSkip(true, "&Alle Ok");
      const int answer = dialog.RunModal();
      if (answer != IDOK && answer != kCmntSkipped)
        break; // what was saved so far stays saved
      SetDataSetComment(index, line);
      // Only Ok keeps the questions coming; after "&Alle Ok" the remaining sets are written with
      // the comments they have.
      askComments = answer == IDOK;
    }
    // The comment is taken from the set after SetDataSetComment above. An error answer drops the
    // whole save, including sets already written in this loop.
    if (const char *error =
            file->WriteDataSetObject(*set, 3, sectionOnly.state > 0, set->comment, 0)) {
      // Nothing of this save reaches the file.
      file->Discard();
      name.ErrorBox(error, "Fehler beim Schreiben des Datensatzes");
      return false;
    }
    written.push_back(index);
  }
  const std::string path = name.Text();
  if (written.empty()) {
    // Cancelled before the first set: the file stays as it was.
    file->Discard();
    return false;
  }
  // Closing can still fail, so the sets get their new file name and lose their modified mark only
  // after it has succeeded.
  if (const char *error = file->Close(true)) {
    name.ErrorBox(error, "Fehler beim Schließen der Datei");
    return false;
  }
  SetFileNames(written, path.c_str());
  SetDataSetsModified(written, false);
  // True only if all sets were written: a cancel at the third of three keeps two in the file but
  // answers false.
  return written.size() == sets.size();
}

// ---- text ------------------------------------------------------------------------------------

bool Brelix::ExportText(uint32_t saveMode, const std::vector<int> &selection, int layout,
                        uint32_t flags, const TextExportOptions &options, bool *complete) {
  // The return value only tells that a file was opened for the export; it is true even after a
  // write error or a cancel. Callers who need to know that every set was written must pass
  // complete.
  if (complete)
    *complete = false;
  std::vector<int> sets;
  // Filled without gaps, in step with sets: if the second of three chosen sets is missing, data[0]
  // and data[1] belong to the first and the third.
  std::vector<TextExportData> data(selection.size());
  try {
    for (size_t n = 0; n < selection.size(); ++n) {
      const BrelixData *set = DataSet(selection[n]);
      if (!set)
        continue;
      // The shapes are checked before the file dialog, so one unsuitable set refuses the whole
      // export while no file is open yet.
      if (!TextExportShape(*set, data[sets.size()])) {
        ShowError(
            Format("Datensatz %d ist für den Export nicht geeignet initialisiert!", selection[n] + 1)
                .c_str());
        return false;
      }
      sets.push_back(selection[n]);
    }
  } catch (const std::bad_alloc &) {
    ShowDataSetError(this, nullptr);
    return false;
  }
  if (sets.empty())
    return false;
  FName &name = importName;
  name.SetOwner(this);
  name.SetDefaultExt("txt");
  name.SetFilterIndex(1);
  name.SetFormat(FNameText);
  std::unique_ptr<DataFile> created;
  if (!name.PrepareSaveFile(created, saveMode | SaveOpenAtOnce,
                            "Datensatz im Textformat exportieren (*.txt)"))
    return false;
  auto *file = dynamic_cast<AsciiFile *>(created.get());
  if (!file)
    return false;
  const std::string path = name.Text();
  if (flags & TextExpDecimalComma)
    file->SetDecimalPoint(',');
  // A local copy, as the tabulator box may change it; the file only gets a pointer to its text.
  std::string separator = options.separator ? options.separator : " ";
  // Kept across the loop, so the choice made for one set is the preset for the next.
  CmntCheckBox tab{0, "&Tabulator als Trennzeichen verwenden"};
  const char *error = nullptr;
  bool cancelled = false;
  size_t exported = 0;
  try {
    // Each round writes the comment lines, then the file line, then the data. Every step is
    // skipped once error is set, so the first message is the one reported.
    for (size_t n = 0; n < sets.size() && !error && !cancelled; ++n) {
      BrelixData *set = DataSet(sets[n]);
      if (flags & TextExpAskComments) {
        CommentLines lines;
        lines.Clear(set->comment);
        if (!(flags & TextExpNoFilePreset) && set->FileName())
          lines.Set(1, set->FileName());
        const std::string caption = Format("Kommentar(e) zu Datensatz %d:", sets[n] + 1);
        CmntDialog dialog(this, 4, lines, options.separator ? nullptr : &tab, caption.c_str());
        if (dialog.RunModal() != IDOK) {
          cancelled = true;
          break;
        }
        SetDataSetComment(sets[n], lines.line[0]);
        for (const char *line : lines.line)
          if (*line && !error && !(error = file->WriteText(line)))
            error = file->NewLine();
        if (!options.separator)
          separator = tab.state > 0 ? "\t" : " ";
      } else if ((flags & TextExpNameLine) && !(error = file->WriteText(set->comment))) {
        error = file->NewLine();
      }
      if (!error && (flags & TextExpFileLine) && set->FileName() &&
          !(error = file->WriteText(set->FileName())))
        error = file->NewLine();
      // Set again for every set, because assigning to the string above may move its text.
      file->separator = separator.c_str();
      if (!error)
        error = WriteTextExportData(*file, data[n], layout, options);
      // Counts rounds that reached the data, so a cancel at the first dialog leaves 0 and the file
      // is discarded. A failed round counts too, but error is tested first.
      ++exported;
    }
  } catch (const AnyError &e) {
    error = e.Message();
  } catch (const std::bad_alloc &) {
    error = "Nicht genug Speicher verfügbar!";
  }
  // A failed export leaves the old file as it was; a cancel keeps what was written, and a
  // cancel before the first set's data leaves the file alone.
  if (error || exported == 0)
    file->Discard();
  else
    error = file->Close(false);
  file->separator = " "; // not the local text, which goes before the file
  if (!error && !cancelled) {
    for (int index : sets) {
      // An unmodified set that came from a file keeps that name; only new or changed sets take the
      // text file as theirs. This has to run before the modified marks are cleared, since it reads
      // them.
      BrelixData *set = DataSet(index);
      if (!set->FileName() || (set->flags & DsModified))
        SetFileName(index, path.c_str());
    }
    SetDataSetsModified(sets, false);
    if (complete)
      *complete = true;
  }
  if (error)
    name.Error(error);
  return true;
}

// ---- bitmaps ---------------------------------------------------------------------------------

bool Brelix::ExportBitmaps(const char *given, uint32_t saveMode, const std::vector<int> &selection) {
  FName &name = importName;
  name.SetOwner(this);
  if (given && *given)
    name.Set(given, 0);
  name.SetDefaultExt("bmp");
  name.SetFilterIndex(5);
  if (!name.AskSaveName(saveMode, "Datensätze als Bitmap-Grafik exportieren (*.bmp)"))
    return false;
  FNameCounter counter;
  counter.Init(name, 3);
  const char *message = nullptr;
  int failed = 0;
  for (int index : selection) {
    std::unique_ptr<Dib> dib = DataSetToDib(index);
    if (!dib) {
      ++failed;
      // The text depends on how many sets were chosen and how many have failed so far: with two
      // failures among five, the second replaces the singular message by the plural one.
      message = selection.size() == 1 ? "Der Datensatz kann nicht in eine Bitmap umgewandelt werden!"
                : failed == 1 ? "Ein Datensatz konnte nicht in eine Bitmap umgewandelt werden!"
                              : "Mehrere Datensätze konnten nicht in Bitmaps umgewandelt werden!";
      continue;
    }
    // Asked for only after the conversion has worked, so a skipped set uses up no file name.
    if (const char *next = counter.Next()) {
      message = next;
      break;
    }
    constexpr const char *kWriteFailed = "Fehler beim Schreiben der Bitmap!";
    if (const char *error = name.WriteFile(
            [&](const char *temp) { return WriteDibFile(temp, *dib); }, kWriteFailed)) {
      // An empty error text is kept as it is: it ends the loop and makes the answer false, but no
      // box is shown for it below.
      message = *error ? kWriteFailed : error;
      break;
    }
    // The name holds this set's own file at this point; the next round moves it on.
    SetFileName(index, name.Text());
    SetDataSetModified(index, false);
  }
  name.SetExternal(nullptr);
  if (message && *message)
    name.ErrorBox(message, nullptr);
  return !message;
}

// ---- workbooks -------------------------------------------------------------------------------

bool Brelix::ExportToSpreadsheet(uint32_t saveMode, const std::vector<int> &selection) {
  if (selection.empty())
    return false;
  FName &name = importName;
  name.SetOwner(this);
  name.SetDefaultExt("xls");
  name.SetFilterIndex(4);
  // The shared name may still be an imported text or image: proposed as a workbook beside it,
  // never as the source itself (which would be offered for appending).
  if (!name.External() && *name.NamePart() && !IsWorkbookName(name.Text()))
    name.SetExtension("xls");
  // Nor the file a chosen set was read from: "Anhängen", the default for an existing file,
  // would add a sheet to the user's source. A free numbered name beside it is proposed.
  if (!name.External() && *name.NamePart() && ReadFrom(*this, selection, name.Text())) {
    // Moves on until the name belongs to no existing file. A counter error ends the search too,
    // and the dialog then starts from the name reached.
    name.SetSaveFlags(0);
    FNameCounter counter;
    counter.Init(name, 3);
    for (const char *error = counter.Locate(); !error && FileExists(name.Text());)
      error = counter.Increment();
  }
  if (!name.AskSaveName(saveMode, "Datensätze als Excel Arbeitsmappe exportieren (*.xls)"))
    return false;
  const std::string path = name.Text();
  // Read only after the dialog, since the user may decide there between appending and replacing.
  const bool append = name.SaveMode() == SaveAppend;
  // Grows in step with records, so after a successful export exactly the sets that had a record
  // get the new file name.
  std::vector<int> sets;
  std::vector<SpreadsheetImport> records;
  for (int index : selection) {
    BrelixData *set = DataSet(index);
    if (!set)
      continue;
    // The reference holds only until the next emplace_back, which may move the records; it is not
    // used beyond this round.
    SpreadsheetImport &record = records.emplace_back();
    record.AddText(Format("Datensatz%d", index + 1));
    // Label, name and comment: the set's one text is both its name and its comment.
    record.AddText(set->comment);
    record.AddText(set->comment);
    record.target = set;
    sets.push_back(index);
  }
  std::string error;
  // All sets go to the spreadsheet in one call, after the loop, when the address of the records no
  // longer changes.
  if (ExportSpreadsheet(path.c_str(), append, records.data(), static_cast<int>(records.size()),
                        error)) {
    SetFileNames(sets, path.c_str());
    SetDataSetsModified(sets, false);
  }
  name.Error(error.c_str());
  name.SetExternal(nullptr);
  return error.empty();
}

// ---- requests --------------------------------------------------------------------------------

int32_t Brelix::ExportRequest(ClientRequest &r, int index) {
  if (r.code < kCodeSave || r.code > kCodeSaveSheet)
    return -1;
  BrelixData *set = DataSet(index);
  if (!set)
    return 0;
  const std::vector<int> one{index};
  switch (r.code) {
  case kCodeSave:
  case kCodeSaveAs: {
    // SAVE packs its options into the first argument, SAVEAS into the second.
    const int32_t packed = r.code == kCodeSave ? r.b.Int() : r.c.Int();
    // The low byte is the mode and the next byte asks for the comment dialog: 0x0102 means mode 2,
    // SaveAppendOrCreate, with comments asked.
    const int32_t mode = packed & 0xFF;
    // Mode 3 writes nothing; it only clears the modified mark.
    if (mode == 3) {
      SetDataSetModified(index, false);
      return 1;
    }
    const char *given = r.code == kCodeSaveAs ? r.b.Ptr<const char>() : nullptr;
    const char *preset = given && *given ? given : set->FileName();
    if (preset)
      dataName.Set(preset, 0);
    return SaveDataSets(one, dataName, RequestSaveMode(mode), ((packed >> 8) & 0xFF) != 0) ? 1
                                                                                            : 0;
  }
  case kCodeSaveText: {
    // The first argument points to four texts: file name, separator, prefix and suffix. The second
    // points to three numbers: mode, layout and flags. Either may be null, which gives the default
    // options or mode 0, columns and no flags.
    const auto *texts = r.b.Ptr<const char *const>();
    const auto *words = r.c.Ptr<const int32_t>();
    TextExportOptions options;
    if (texts) {
      options.separator = texts[1];
      options.prefix = texts[2];
      options.suffix = texts[3];
    }
    if (texts && texts[0] && *texts[0])
      importName.Set(texts[0], 0x04);
    // The answer rests on complete, because ExportText returns true even when writing failed.
    bool complete = false;
    ExportText(RequestSaveMode(words ? words[0] : 0), one, words ? words[1] : TextExpColumns,
               words ? static_cast<uint32_t>(words[2]) : 0, options, &complete);
    importName.SetExternal(nullptr);
    return complete ? 1 : 0;
  }
  case kCodeSaveImage: {
    const auto *words = r.c.Ptr<const int32_t>();
    return ExportBitmaps(r.b.Ptr<const char>(), RequestSaveMode(words ? words[0] : 0), one) ? 1
                                                                                            : 0;
  }
  case kCodeSaveSheet: {
    // The mode word may be missing and then counts as 0, which RequestSaveMode turns into
    // SaveAskAppend.
    const auto *words = r.c.Ptr<const int32_t>();
    if (const char *given = r.b.Ptr<const char>(); given && *given)
      importName.Set(given, 0x04);
    return ExportToSpreadsheet(RequestSaveMode(words ? words[0] : 0), one) ? 1 : 0;
  }
  default:
    return -1;
  }
}

// Puts the export requests in front of the service installed before, which is kept by copy and
// still gets every code ExportRequest declines. The client is held by reference, so it must
// outlive the service.
void InstallExportRequests(Brelix &client) {
  auto before = client.services.dataSetFileService;
  client.services.dataSetFileService = [&client, before](ClientRequest &r, BrelixData &set,
                                                         int index) -> int32_t {
    const int32_t answer = client.ExportRequest(r, index);
    if (answer >= 0)
      return answer;
    // With no earlier service, a declined request answers 0.
    return before ? before(r, set, index) : 0;
  };
}
