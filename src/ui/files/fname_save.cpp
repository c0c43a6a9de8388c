// Save modes of FName: settling the mode against an existing file, numbered names, and opening
// the data file for saving. A file that is replaced is replaced only by a complete file: the
// data file writes a temporary beside it, which takes its place (and puts the old file under
// the backup name, when one is asked for) on a clean close.

#include "ui/files/fname.h"

#include "base/datafile/ascii_file.h"
#include "base/datafile/asyst_file.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/file_names.h"
#include "base/datafile/random_file.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "platform/messages.h"
#include "platform/safe_file.h"
#include "platform/safe_file_errors.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/fname_counter.h"
#include "ui/files/save_app_dialog.h"
#include "ui/progress/msg_box.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kCreateCaption = "Fehler beim Erzeugen der Datei!";
constexpr const char *kOpenCaption = "Fehler beim Öffnen der Datei!";
constexpr const char *kNotRenamable =
    "Die Datei kann nicht umbenannt werden (Schreibzugriff nicht erlaubt)!";
constexpr const char *kRenameCaption = "Fehler beim Umbenennen der Datei!";
constexpr const char *kNotDeletable = "Die Datei konnte nicht gelöscht werden!";
constexpr const char *kBackupQuestion =
    "Die Backup-Datei  %s\n\nkonnte nicht angelegt werden! Trotzdem fortfahren?";

// Something of that name is there but may not be replaced by us.
bool PresentButLocked(const char *name) {
  struct stat st;
  return ::lstat(name, &st) == 0 && ::access(name, W_OK) != 0;
}

// The question when the old file cannot be kept under backup; true for going on without.
bool GoOnWithoutBackup(platform::Window *owner, const std::string &backup) {
  const NewStr question(kBackupQuestion, GetFileName(backup.c_str()));
  return MsgBoxEx(owner, 0, question.text,
                  "Fehler:", platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
}

// The data file of the format, made under name; null or the error text. Formats without a
// data file succeed without one.
const char *CreateByFormat(DataFile &file, uint32_t format, const char *name) {
  switch (format) {
  case FNameXdf:
    if (auto *xdf = dynamic_cast<xdfile *>(&file))
      return xdf->Create(name, 0, "");
    break;
  case FNameText:
    if (auto *text = dynamic_cast<AsciiFile *>(&file))
      return text->Create(name, CreateNew);
    break;
  case FNameRaw:
    return file.Create(name, CreateNew);
  case FNameAsyst:
    if (auto *asyst = dynamic_cast<AsystDataFile *>(&file))
      return asyst->Create(name);
    break;
  default:
    return nullptr;
  }
  return DataFile::ErrorText(9);
}

const char *OpenByFormat(DataFile &file, uint32_t format, const char *name, bool update) {
  switch (format) {
  case FNameXdf:
    if (auto *xdf = dynamic_cast<xdfile *>(&file))
      return xdf->Open(name, update);
    break;
  case FNameText:
    if (auto *text = dynamic_cast<AsciiFile *>(&file))
      return text->Open(name, update);
    break;
  case FNameRaw:
    return file.Open(name, update);
  case FNameAsyst:
    if (auto *asyst = dynamic_cast<AsystDataFile *>(&file))
      return asyst->Open(name, update);
    break;
  default:
    return nullptr;
  }
  return DataFile::ErrorText(9);
}

} // namespace

bool FName::ResolveSaveMode() {
  if (saveFlags_ & SaveChooseExisting)
    return true;
  uint32_t mode = SaveMode();
  const bool exists = FileExists(Text());
  switch (mode) {
  case SaveAskAppend:
  case SaveAskNumber:
    // Device names have no meaning here, so an existing name always brings the question.
    if (exists) {
      uint32_t word = mode;
      AskSaveApp(owner_, word, Text());
      if (word == 0) {
        saveFlags_ = 0;
        return false;
      }
      mode = word & SaveModeMask;
    }
    break;
  case SaveAppendOrCreate:
    mode = exists ? SaveAppend : SaveCreate;
    break;
  case SaveNumberIfExists:
    if (exists)
      mode = SaveNumbered;
    break;
  default:
    break;
  }
  saveFlags_ = (saveFlags_ & ~SaveModeMask) | mode;
  return true;
}

const char *FName::NumberName(int width) {
  if (SaveMode() == SaveNumbered) {
    FNameCounter counter;
    counter.Init(*this, static_cast<unsigned>(width < 0 ? 0 : width));
    while (FileExists(Text()))
      if (const char *error = counter.Increment())
        return error;
  }
  const std::string name = Text();
  Set(name.c_str(), 0x01);
  return nullptr;
}

bool FName::OpenForSave(DataFile &file) {
  const bool opened = [&] {
    if (!ResolveSaveMode())
      return false;
    const uint32_t mode = SaveMode();
    const char *error = nullptr;
    const char *caption = kOpenCaption;
    // Mode 6 is left as it is only when there is no file yet: it creates one.
    const bool create = (mode & 1) || (mode == SaveAskNumber && !(saveFlags_ & SaveChooseExisting));
    if (create) {
      caption = kCreateCaption;
      std::string backup;
      if (mode == SaveNumbered) {
        if (const char *numberError = NumberName(3)) {
          ErrorBox(numberError, "Fehler!");
          return false;
        }
      } else if (*backupExt_ && mode == SaveCreate && FileExists(Text())) {
        if (::access(Text(), W_OK) != 0) {
          ErrorBox(kNotRenamable, kRenameCaption);
          return false;
        }
        backup = BackupName();
      } else if (PresentButLocked(Text())) {
        ErrorBox(kNotDeletable, "Fehler!");
        return false;
      }
      // The old file stays until the new one is complete; a numbered name must still be free.
      if (mode != SaveNumbered)
        file.ReplaceOnCreate(backup.c_str());
      error = CreateByFormat(file, format_, Text());
      if (error && file.BackupFailed()) {
        const NewStr question(kBackupQuestion, GetFileName(backup.c_str()));
        if (MsgBoxEx(owner_, 0, question.text,
                     "Fehler:", platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
          return false;
        file.ReplaceOnCreate();
        error = CreateByFormat(file, format_, Text());
      }
    } else {
      const bool update = !(saveFlags_ & SaveChooseExisting);
      error = OpenByFormat(file, format_, Text(), update);
      if (!error && (format_ == FNameText || format_ == FNameRaw) &&
          (mode == SaveAppend || mode == SaveAppendOrCreate) && file.Length() >= 0)
        file.Seek(file.Length());
    }
    if (error) {
      ErrorBox(error, caption);
      return false;
    }
    return true;
  }();
  SetExternal(nullptr);
  return opened;
}

const char *FName::WriteFile(const std::function<const char *(const char *)> &writer,
                             const char *failText) const {
  const char *name = Text();
  if (PresentButLocked(name))
    return kNotDeletable;
  platform::SafeFile file;
  if (const int error = file.Begin(name))
    return error == EISDIR                             ? kNotDeletable
           : error == platform::kSafeFolderNotWritable ? DataFileErrorText(error)
                                                       : failText;
  if (*backupExt_ && SaveMode() == SaveCreate && FileExists(name)) {
    const std::string backup = BackupName();
    if (file.KeepAsBackup(backup) != 0 && !GoOnWithoutBackup(owner_, backup))
      return "";
  }
  if (const char *error = writer(file.TempName().c_str()))
    return error; // the temporary goes with `file`
  if (file.Commit() != 0)
    return file.ReplaceFailed() ? kNotDeletable : failText;
  return nullptr;
}

bool FName::CreateDataFile(std::unique_ptr<DataFile> &file) {
  file.reset();
  switch (format_) {
  case FNameXdf:
    file = std::make_unique<XtdDataFile>();
    break;
  case FNameText:
    file = std::make_unique<AsciiFile>();
    break;
  case FNameRaw:
    file = std::make_unique<RandomFile>();
    break;
  case FNameAsyst:
    file = std::make_unique<AsystDataFile>();
    break;
  default:
    break;
  }
  if (file && (saveFlags_ & SaveOpenAtOnce)) {
    if (!OpenForSave(*file))
      file.reset();
  } else {
    SetExternal(nullptr);
  }
  return file != nullptr;
}

std::unique_ptr<DataFile> FName::CreateSaveFile(uint32_t flags, const char *title,
                                                CmntDialog *commentDialog) {
  if (!AskSaveName(flags, title))
    return nullptr;
  if (commentDialog) {
    // A dialog without a caption of its own shows the chosen name, also in its later runs.
    if (!commentDialog->HasOwnCaption())
      commentDialog->SetOwnCaption(Text());
    if (commentDialog->RunModal() != platform::IDOK) {
      SetExternal(nullptr);
      return nullptr;
    }
  }
  std::unique_ptr<DataFile> file;
  CreateDataFile(file);
  return file;
}

bool FName::PrepareSaveFile(std::unique_ptr<DataFile> &file, uint32_t flags, const char *title,
                            CmntDialog *commentDialog) {
  file.reset();
  file = CreateSaveFile(flags, title, commentDialog);
  return file != nullptr;
}
