/*
 * Writes data sets to an Asyst file, the sets' arrays becoming consecutive fields. ExportAsystSets
 * collects the existing sets, lets the user pick the file and edit the comment, then hands both to
 * WriteAsystSets. That writes the comments first and the fields of each set after them, and
 * reports sets it had to pass over. Errors travel back as text, null meaning success, and only a
 * successful write and close clears the modified marks.
 */
#include "app/client/brelix.h"
#include "base/array/arry.h"
#include "base/datafile/asyst_file.h"
#include "datasets/model/brelix_data.h"
#include "exchange/asyst/asyst_import.h"
#include "ui/files/cmnt_dialog.h"

#include <cstring>
#include <memory>

const char *const kAsystExportNote = "Hinweis: Nur der aktuelle Datenausschnitt wird gespeichert!";

namespace {

constexpr const char *kExportedLine = "(Exportiert aus Brelix/Win)";
constexpr const char *kWriteCaption = "Fehler beim Schreiben der Datei";

// Sets without X and Y are passed over.
bool WritableAsAsyst(const BrelixData &set) { return set.X.Dims() && set.Y.Dims(); }

} // namespace

const char *WriteAsystSets(AsystDataFile &file, bool newFile, const char *comment,
                           const std::vector<BrelixData *> &sets, bool &skipped) {
  skipped = false;
  if (newFile) {
    file.InitHeader(2);
    if (const char *err = file.WriteComment(1, kExportedLine)) {
      file.Discard();
      return err;
    }
  }
  if (const char *err = file.WriteComment(0, comment ? comment : "")) {
    file.Discard();
    return err;
  }
  for (BrelixData *set : sets) {
    if (!WritableAsAsyst(*set)) {
      skipped = true;
      continue;
    }
    const Arry *arrays[] = {&set->X, &set->Y, &set->Z};
    // The count decides how many pointers are used, so Z is ignored for sets without it.
    if (const char *err = file.WriteFields(set->HasZ() ? 3 : 2, arrays))
      return err;
  }
  file.written = true;
  return nullptr;
}

void Brelix::ExportAsystSets(const std::vector<int> &indexes) {
  std::vector<BrelixData *> sets;
  for (int i : indexes)
    if (BrelixData *set = DataSet(i))
      sets.push_back(set);
  if (sets.empty())
    return;
  importName.SetDefaultExt("dat");
  importName.SetFilterIndex(2);
  importName.SetFormat(FNameAsyst);
  char line[kCommentRoom];
  std::strncpy(line, sets[0]->comment, kCommentRoom);
  // strncpy leaves no terminating zero when the comment fills the buffer.
  line[kCommentRoom - 1] = 0;
  CmntCheckBox note{-1, kAsystExportNote};
  CmntDialog dialog(this, line, &note, nullptr);
  std::unique_ptr<DataFile> created = importName.CreateSaveFile(
      SaveAskAppend | SaveOpenAtOnce, "Datensatz nach Asyst exportieren (*.DAT)", &dialog);
  // The cast also yields null when no file was created, so both cases end here.
  auto *file = dynamic_cast<AsystDataFile *>(created.get());
  if (!file)
    return;
  // With several sets the one line describes them all, so no set's own comment is replaced.
  if (sets.size() == 1)
    sets[0]->SetComment(line);
  bool skipped = false;
  const char *err = WriteAsystSets(*file, !file->HeaderValid(), line, sets, skipped);
  if (!err)
    err = file->Close(true);
  if (err) {
    ShowErrorCaption(err, kWriteCaption);
    return;
  }
  // A set passed over is not saved.
  for (int i : indexes)
    if (const BrelixData *set = DataSet(i); set && WritableAsAsyst(*set))
      SetDataSetModified(i, false);
  if (skipped)
    ShowErrorCaption("Nicht alle Datensätze konnten geschrieben werden!", kWriteCaption);
}
