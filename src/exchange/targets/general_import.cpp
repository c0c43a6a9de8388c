// The general import: a file is identified by its contents and handed to the reader of its
// kind; the import menu's commands, request 1017 and the files of the recent list, of a drop
// and of the command line all come through here.

#include "exchange/targets/general_import.h"

#include "app/client/brelix.h"
#include "app/client/import_request.h"
#include "app/project/project_commands.h"
#include "app/project/project_records.h"
#include "base/array/arry.h"
#include "base/datafile/data_file_error.h"
#include "base/datafile/file_kind.h"
#include "base/datafile/file_names.h"
#include "base/datafile/unknown_file.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "datasets/model/brelix_data.h"
#include "exchange/binary/binary_import.h"
#include "exchange/fileinfo/file_info_dialog.h"
#include "exchange/text/text_import.h"
#include "platform/mdi_child.h"
#include "platform/menu.h"
#include "ui/files/fname.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kUnknownKind = "Kann Dateiformat nicht erkennen!";
constexpr const char *kLoadTitle = "Datensatz laden (*.xdf)";
constexpr const char *kImportTitle = "Datei-Import";
constexpr const char *kLoadIntoTitle = "Datensatz aus Datei lesen (*.xdf)";

// Image flags of "&Bilddatei...": the format asked, the file's information text not shown.
constexpr uint32_t kMenuImageFlags = kImportAskFormat | kImportNoInfo;

// A project is an xdf file whose content stamp is the project stamp plus a version below 256.
bool IsProjectStamp(int32_t detail) {
  return static_cast<uint32_t>(detail) - kProjectStampBase < 256;
}

int64_t FileSize(int handle) {
  struct stat st {};
  return ::fstat(handle, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// The request's error from a reader's text: none, a cancel ("") or a message.
void TakeError(ImportRequest &request, const char *error) {
  if (error && !request.Failed())
    request.Fail(error);
}

// The file the request names, opened through name: the request's name without a dialog, else
// the one the user picks under title. The handle as OpenImportFile gives it; the request then
// names the file opened (or the one that failed).
int OpenRequestFile(ImportRequest &request, FName &name, const char *title, const char *&error,
                    const char *&caption) {
  if (request.fileName && *request.fileName)
    name.Set(request.fileName, 0x04);
  const int handle = OpenImportFile(name, title, error, caption);
  if (handle != 0) {
    request.chosenName = name.Text();
    request.fileName = request.chosenName.c_str();
  }
  return handle;
}

// A cancelled project ends a run of imports.
void OpenAsProject(Brelix &client, ImportRequest &request, const std::string &file) {
  if (!client.OpenProject(file.c_str(), false) && ProjectOpenCancelled())
    request.target = kImportCancelled;
}

struct FileCommand {
  int id;
  const char *title;
  int filter; // of the import object's filter, 1-based
  const char *ext;
};

constexpr int kCmLoad = 7161;
constexpr int kCmFileInfo = 7162;
constexpr int kCmDetect = 7165;
constexpr int kCmAsyst = 7166;
constexpr int kCmText = 7167;
constexpr int kCmCurves = 7168;
constexpr int kCmImage = 7169;
constexpr int kCmSheet = 7170;
constexpr int kCmBinary = 7171;

// The xdf objects the client loads one by one (Brelix::OpenXdfObject), offered as such in the
// file information.
constexpr int32_t kLoadableObjects[] = {
    XDF_ARRAY, XDF_DATASET, XDF_APP_DATASET, XDF_APP_PROJECT, XDF_USER_BUTTON, XDF_LAYER_NAMES, 0};

constexpr FileCommand kFileCommands[] = {
    {kCmAsyst, "Asyst-Datei importieren (*.dat)", 2, "dat"},
    {kCmText, "Text-Datei importieren (*.txt)", 1, "txt"},
    {kCmCurves, "Kennlinien-Datei importieren (*.dat)", 2, "dat"},
    {kCmImage, "Bitmap-Grafik importieren (*.bmp, *.png, *.jpg, *.tif, *.avi)", 5, "bmp"},
    {kCmSheet, "Excel Arbeitsmappe importieren (*.xls)", 4, "xls"},
    {kCmBinary, "Datei im Binärformat importieren", 7, nullptr},
};

// One command of the import menu that names its reader: the file asked for, read into the
// set the user chooses, the new sets shown.
void RunFileCommand(Brelix &client, const FileCommand &command) {
  FName &name = client.importName;
  name.SetOwner(&client);
  name.SetFilterIndex(command.filter);
  if (command.ext)
    name.SetDefaultExt(command.ext);
  ImportRequest request;
  request.Init(client.importOptions);
  const char *error = nullptr;
  const char *caption = "Fehler";
  int handle = -1;
  // The image and spreadsheet readers open the file by its name.
  if (command.id == kCmImage || command.id == kCmSheet) {
    const bool chosen = AskImportFileName(name, command.title);
    if (chosen) {
      request.chosenName = name.Text();
      request.fileName = request.chosenName.c_str();
    }
    name.SetExternal(nullptr);
    if (!chosen)
      return;
  } else {
    handle = OpenRequestFile(request, name, command.title, error, caption);
    if (handle == 0)
      return;
    if (handle < 0) {
      FileErrorBox(&client, name.Text(), error, caption, 0);
      return;
    }
  }
  client.SetFlagOnAllDataSets(DsNewlyLoaded, false);
  int32_t windows = 0;
  switch (command.id) {
  case kCmAsyst:
    client.ImportAsystFile(handle, request);
    break;
  case kCmText:
    client.ImportTextFile(handle, request, name, nullptr);
    break;
  case kCmCurves:
    client.ImportCurveFile(handle, request);
    break;
  case kCmImage:
    client.ImportImageFile(request, kMenuImageFlags, FK_BINARY, windows);
    break;
  case kCmSheet:
    request.options |= kImportSeries;
    client.ImportSpreadsheetData(request);
    break;
  case kCmBinary:
    ImportBinaryFile(client, handle, request, nullptr);
    break;
  }
  if (handle > 0)
    ::close(handle);
  if (request.count > 0)
    ShowImportedSets(client);
  if (request.Failed() && !request.errorText->empty())
    FileErrorBox(&client, request.fileName, request.errorText->c_str(), caption, 0);
}

} // namespace

void ShowImportedSets(Brelix &client) {
  client.RefreshAfterLoad(false);
  client.SetFlagOnAllDataSets(DsCommentChanged, false);
  client.ShowLoadedDataSets(Brelix::kOfferDataView);
}

int Brelix::ImportFile(int mode, ImportRequest &request) {
  const bool load = mode == kLoadMode;
  const bool given = request.fileName && *request.fileName;
  FName named; // a name the request brings is used as it stands
  FName *name = &named;
  const char *title = kImportTitle;
  if (given) {
    named.SetOwner(this);
  } else if (load) {
    name = &dataName;
    title = kLoadTitle;
    const int n = static_cast<int>(dataSets.count);
    int preset = request.target >= 0 ? request.target
                 : lastImported > 0  ? lastImported - 1
                                     : activeDataSet_;
    preset = std::min(preset, n - 1);
    if (const BrelixData *set = DataSet(preset); set && set->FileName() && *set->FileName())
      dataName.Set(set->FileName(), 0);
  } else {
    name = &importName;
    importName.SetFilterIndex(7);
  }
  name->SetOwner(this);

  const char *error = nullptr;
  const char *caption = "Fehler";
  const int handle = OpenRequestFile(request, *name, title, error, caption);
  if (handle == 0) {
    request.target = kImportCancelled;
    return request.count;
  }
  if (handle < 0) {
    request.Fail(error ? error : DataFileErrorText(DFE_NOT_OPEN_READ));
    FileErrorBox(this, request.fileName, request.errorText->c_str(), caption, 0);
    return request.count;
  }
  const std::string file = request.fileName;

  UnknownFile unknown;
  unknown.Identify(handle, file.c_str());
  const int found = unknown.kind;
  int kind = found;
  if (kind & 0x40)
    kind = 64;
  else if (kind & 0x80)
    kind = 128;
  const bool project = kind == FK_XDF && IsProjectStamp(unknown.detail);
  if (given && kind == FK_XDF && !project)
    dataName.Set(file.c_str(), 0);

  if (unknown.attachError) {
    request.Fail(unknown.attachError);
  } else if (kind == FK_BINARY || kind == FK_DATA_HEADER) {
    if (FileSize(handle) < 2 && HasExtension(file.c_str(), "qpr")) {
      OpenAsProject(*this, request, file);
    } else if (ImportCurveFile(handle, request) && request.Failed() &&
               !request.errorText->empty()) {
      // Not a curve file: the user describes its binary layout.
      request.errorText.reset();
      ::lseek(handle, 0, SEEK_SET);
      ImportBinaryFile(*this, handle, request, nullptr);
    }
  } else if (kind == FK_XDF) {
    if (load || !project) {
      XtdDataFile xdf;
      const char *text = xdf.Open(file.c_str(), false);
      if (!text)
        text = ReadXdfDataSets(xdf, request);
      xdf.Close(false);
      TakeError(request, text);
    } else {
      OpenAsProject(*this, request, file);
    }
  } else if (kind == FK_ASYST) {
    ImportAsystFile(handle, request);
  } else if (kind == FK_EXCEL) {
    ImportSpreadsheetData(request);
  } else if (kind == 64) {
    int32_t windows = 0;
    ImportImageFile(request, kImportAskFormat, found, windows);
  } else if (kind == 128) {
    ImportTextFile(handle, request, *name, nullptr);
  } else {
    request.Fail(kUnknownKind);
  }
  ::close(handle);
  if (request.Failed() && !request.errorText->empty())
    FileErrorBox(this, file.c_str(), request.errorText->c_str(), caption, 0);
  return request.count;
}

int Brelix::LoadFromMenu(int mode, const char *file, int target) {
  ImportRequest request;
  request.Init(importOptions);
  request.fileName = file;
  request.target = target;
  // Only the sets of this import are offered in the data view.
  SetFlagOnAllDataSets(DsNewlyLoaded, false);
  const int filled = ImportFile(mode, request);
  if (filled > 0)
    ShowImportedSets(*this);
  return filled;
}

int Brelix::ImportNamedFile(int mode, const char *name, int target) {
  return LoadFromMenu(mode, name, target);
}

int32_t Brelix::LoadIntoDataSet(const char *file, int index, int object) {
  BrelixData *set = DataSet(index);
  if (!set)
    return 0;
  dataName.SetOwner(this);
  std::string preset = file && *file ? file : "";
  if (preset.empty())
    preset = set->FileName() && *set->FileName() ? set->FileName() : dataName.Text();
  if (preset.empty()) {
    FileErrorBox(this, "", DataFileErrorText(DFE_NOT_OPEN_READ), "Fehler beim Öffnen der Datei", 0);
    return 0;
  }
  // A name the script gives is read at once; the remembered one presets the dialog.
  dataName.Set(preset.c_str(), file && *file ? 0x04 : 0);
  ImportRequest request;
  request.Init(importOptions);
  request.options = kImportOverwrite;
  request.target = index;
  const char *error = nullptr;
  const char *caption = "Fehler";
  const int handle = OpenRequestFile(request, dataName, kLoadIntoTitle, error, caption);
  if (handle == 0)
    return 0;
  if (handle < 0) {
    FileErrorBox(this, dataName.Text(), error, caption, 0);
    return 0;
  }
  const std::string name = request.fileName;
  SetFlagOnAllDataSets(DsNewlyLoaded, false);
  UnknownFile unknown;
  unknown.Identify(handle, name.c_str());
  int kind = unknown.kind;
  if (kind & 0x40)
    kind = 64;
  if (unknown.attachError) {
    request.Fail(unknown.attachError);
  } else if (kind == FK_BINARY || kind == FK_DATA_HEADER) {
    ImportCurveFile(handle, request);
  } else if (kind == FK_XDF) {
    XtdDataFile xdf;
    const char *text = xdf.Open(name.c_str(), false);
    if (!text && object == 0) {
      request.entryFlags |= kImportEntriesChosen;
      request.entries.clear();
      for (uint32_t i = 0, n = xdf.CountEntries(XDF_DATASET); i < n; ++i)
        request.entries.push_back(static_cast<int32_t>(i));
      text = ReadXdfDataSets(xdf, request);
    } else if (!text) {
      const int n = static_cast<int>(xdf.CountEntries(XDF_DATASET));
      const int entry = object < 0 ? n - 1 : object - 1;
      text = entry >= 0 && entry < n ? ReadXdfDataSet(xdf, request, entry) : kBadObjectIndex;
    }
    xdf.Close(false);
    TakeError(request, text);
  } else if (kind == FK_ASYST) {
    ImportAsystFile(handle, request);
  } else if (kind == 64) {
    int32_t windows = 0;
    ImportImageFile(request, kImportAskFormat, unknown.kind, windows);
  } else {
    request.Fail(kUnknownKind);
  }
  ::close(handle);
  if (request.count > 0)
    ShowImportedSets(*this);
  if (request.Failed() && !request.errorText->empty())
    FileErrorBox(this, name.c_str(), request.errorText->c_str(), caption, 0);
  return request.count;
}

void Brelix::ImportCommand(int id) {
  if (id == kCmLoad || id == kCmDetect) {
    LoadFromMenu(id == kCmLoad ? kLoadMode : kDetectMode, nullptr, kImportAskTarget);
    return;
  }
  if (id == kCmFileInfo) {
    ShowFileInfoDialog(this, nullptr, "Client", 0, kLoadableObjects);
    return;
  }
  for (const FileCommand &command : kFileCommands)
    if (command.id == id) {
      RunFileCommand(*this, command);
      return;
    }
  NotAvailable();
}

void Brelix::SetupRecentProjects() {
  RecentLists::Instance().FileMenu(RecentLists::kProjects).Init(nullptr, "Be&reinigen", 1);
}

void Brelix::RenameRecentCleanup(const platform::Menu *menu) {
  if (menu)
    RecentLists::Instance().FileMenu(RecentLists::kProjects).Init(nullptr, "Bereinigen", 1);
}

// --- the client's hooks -----------------------------------------------------------------------

namespace {

constexpr const char *kTransferPrompt = "Datensatz für den Transfer auswählen:";

int IndexOf(const Brelix &client, const BrelixData &set) {
  for (uint32_t i = 0; i < client.dataSets.count; ++i)
    if (client.dataSets.GetAt(i) == &set)
      return static_cast<int>(i);
  return -1;
}

// The arrays of a transfer into a set, asking about the fields the new data lacks. A field the
// record hands back to its own set is kept through a shared view.
bool AssignTransferred(Brelix &client, BrelixData &set, Arry *x, Arry *y, Arry *z) {
  const int index = IndexOf(client, set);
  if (index < 0)
    return false;
  Arry views[3];
  Arry *given[3] = {x, y, z};
  Arry *fields[3] = {&set.X, &set.Y, &set.Z};
  for (int i = 0; i < 3; ++i)
    if (given[i] == fields[i]) {
      views[i].Assign(*fields[i], Arry::CopyShare);
      given[i] = &views[i];
    }
  ImportRequest request;
  request.Init(kImportOverwrite);
  request.target = index;
  return client.StoreImportedArrays(request, given[0], given[1], given[2], 0, false, true,
                                    &request.options);
}

// A dropped file into a new data set; false when the import failed or was cancelled.
bool ImportDropped(Brelix &client, const char *file) {
  ImportRequest request;
  request.Init(client.importOptions);
  request.fileName = file;
  request.target = static_cast<int32_t>(client.DataSetCount());
  client.ImportFile(Brelix::kLoadMode, request);
  return request.count > 0 && !request.Failed() && request.target >= 0;
}

} // namespace

void InstallGeneralImport(Brelix &client) {
  Brelix *self = &client;
  ClientServices &s = client.services;
  client.dataName.SetFilter(kDataFilesFilter);
  client.importName.SetFilter(kImportFilter);
  client.projectName.SetFilter(kProjectFilter);

  auto &files = s.commands[static_cast<int>(CommandService::DataFiles)];
  files = [self](int id, int) {
    if (Brelix::IsExportCommand(id))
      self->ExportCommand(id);
    else
      self->ImportCommand(id);
  };

  s.importDroppedFile = [self](const char *file) { return ImportDropped(*self, file); };
  s.chooseTransferTarget = [self](int preset, int flags, int32_t *options) {
    uint32_t word = options ? static_cast<uint32_t>(*options) : 0;
    const int chosen =
        self->AskTargetDataSet(kTransferPrompt, preset, flags, options ? &word : nullptr);
    if (options)
      *options = static_cast<int32_t>(word);
    return chosen;
  };
  s.assignArrays = [self](BrelixData &set, Arry *x, Arry *y, Arry *z) {
    return AssignTransferred(*self, set, x, y, z);
  };
  s.clipboardBitmapToArray = [self](platform::Window *) -> Arry * {
    auto array = std::make_unique<Arry>();
    return self->ClipboardBitmapToArray(*array) ? nullptr : array.release();
  };
  s.prepareRecentProjectMenu = [self](platform::MdiChild *active) {
    if (active && active->GetMenuDescr())
      self->RenameRecentCleanup(&active->GetMenuDescr()->GetMenu());
    else
      self->SetupRecentProjects();
  };
}
