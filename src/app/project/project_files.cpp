// The client's operations on projects: open, new, split off, save, save as, templates and the
// question before a project is replaced.

#include "app/client/brelix.h"

#include "app/client/product_name.h"
#include "app/mdi/dmdi_child.h"
#include "app/project/project_command_consent.h"
#include "app/project/project_commands.h"
#include "app/project/project_records.h"
#include "app/project/project_writer.h"
#include "base/datafile/xdf_file.h"
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/prompter.h"
#include "script/symbol_table.h"
#include "ui/dialog/button_dialog.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/shell_ids.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <strings.h>

using namespace platform;

namespace {

constexpr const char kSaveTitle[] = "Projekt speichern (*.qpr)";
constexpr const char kOpenTitle[] = "Projekt öffnen (*.qpr)";
constexpr const char kOpenTemplateTitle[] = "Projektvorlage öffnen (*.qpr)";
constexpr const char kFilter[] = "Projekte (*.qpr)|*.qpr|Alle Dateien (*.*)|*.*|";
constexpr const char kWriteCaption[] = "Fehler beim Schreiben der Projekt-Datei";
constexpr const char kNewerFormat[] =
    "Achtung: Das Projekt in der angegebenen Datei wurde mit einer neueren Programmversion\n"
    "gespeichert - möglicherweise können nicht alle Einstellungen oder Daten korrekt gelesen "
    "werden!\n\nSoll das Projekt trotz möglicher Datenverluste oder Inkompatibilitäten geöffnet "
    "werden?";
constexpr const char kHiddenWindows[] =
    "Achtung: Unsichtbare Fenster, die im Hintergrund Berechnungen durchführen, werden nicht "
    "vollständig gespeichert!\n\nSoll das Projekt trotzdem gesichert werden?";
constexpr const char kSkippedWindows[] =
    "%d Fenster des Projekts können in dieser Version nicht geöffnet werden und wurden "
    "übergangen.";
constexpr const char kNoTemplate[] = "Es ist keine Projektvorlage definiert!";
constexpr const char kDefaultTemplate[] = "vorlage.qpr";
// Plots, editors, optics and fit windows: they can be saved one by one instead.
constexpr int32_t kSeparateKinds = 58;

bool g_openCancelled = false;

// Every change of a recent list is written to the settings at once: a project already on top
// is left there.
void AddRecentProject(Brelix &client, const std::string &file) {
  // Position 0 alone is not enough to skip the write: the entry there must also equal the name
  // exactly, so a name spelled differently is still added and stored.
  if (client.recentProjects.Find(file.c_str()) != 0 || client.recentProjects.Entry() != file)
    client.recentProjects.Add(file.c_str());
}

// The name comes from the DefProject value of the open key, with vorlage.qpr as the fallback, so a
// missing setting is no error here. The buffer holds 260 characters and the terminator.
std::string TemplateName(SettingsKey &key) {
  char name[261];
  key.ReadString("DefProject", name, sizeof name, kDefaultTemplate);
  return name;
}

// Called once closing is decided, after a successful save or a plain No. A cancelled question or a
// failed save returns before it, and the children are not told to write anything.
void SaveChildSettings(Brelix &client) {
  for (MdiChild *child : client.GetMdiChildren())
    child->SendMessage(WM_SAVE_SETTINGS, 0, 0);
}

} // namespace

// Tells a caller why OpenProject returned false: true means that the closing question, the file
// selection or the question about a newer format ended it, not a read error. OpenProject clears
// the flag on entry, so ask before the next opening.
bool ProjectOpenCancelled() { return g_openCancelled; }

// --- closing question -------------------------------------------------------------------------

bool Brelix::QueryCloseProject(const char *newName, bool splitOff) {
  // With nothing unsaved there is no question, and the caller may replace the state at once.
  if (!HasUnsavedData())
    return true;
  const bool attached = projectLoaded_;
  const std::string caption =
      attached ? std::string("Projekt ") + projectName.NamePart() : "Brelix Projektverwaltung";
  // Reloading the current file cannot be combined with saving into it first, so this is a plain
  // yes or no, and Yes goes on without a save. Case is ignored: Test.qpr and TEST.QPR count as the
  // same project. A null or empty newName skips this branch and gets the general question below.
  if (attached && newName && *newName && strcasecmp(newName, projectName.Text()) == 0)
    return AskUser("Soll das aktuelle Projekt unter Verlust aller Änderungen erneut geöffnet "
                   "werden?",
                   caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
  ProductNameHolder shownCaption;
  SubstituteProductName(shownCaption, caption.c_str());
  ButtonInfo info;
  info.caption = shownCaption.Result();
  if (!attached)
    info.message = "\nSollen die ungesicherten Daten vor dem Schließen\nin einem Projekt "
                   "gespeichert werden?";
  else if (splitOff)
    info.message =
        "Sollen die aktuell ungesicherten Daten noch im laufenden Projekt gespeichert werden?";
  else
    info.message =
        "Das aktuelle Projekt enthält ungesicherte Daten!\n\nProjekt vor dem Schließen speichern?";
  info.buttons[0] = "&Ja";
  info.buttons[1] = "&Nein";
  info.buttons[2] = "Abbrechen";
  // The answer to this broadcast decides whether the check box is offered at all. It is kept
  // because checkState may be looked at below only if checkText was set.
  const bool separately = StateBroadcast(1, kSeparateKinds);
  if (separately)
    info.checkText = "Wenn nein: Stattdessen Auswertungen und Plots nach Rückfrage &einzeln "
                     "speichern";
  ButtonDialog(this, info).RunModal();
  // The results 1 and 2 follow the order of the buttons above. Everything else, Cancel included,
  // ends in default and keeps the project open.
  switch (info.result) {
  case 1:
    // A save that fails or is cancelled also stops the closing; otherwise the data would go
    // although the person asked to keep it.
    if (!SaveProject(nullptr, 0))
      return false;
    SaveChildSettings(*this);
    return true;
  case 2:
    // No with the tick set hands the decision to the windows: their answer to broadcast 0 becomes
    // the result, so the closing can still be stopped there.
    if (separately && info.checkState)
      return StateBroadcast(0, kProjectKinds);
    SaveChildSettings(*this);
    return true;
  default:
    return false;
  }
}

// --- saving -----------------------------------------------------------------------------------

bool Brelix::SaveProject(const char *name, int mode) {
  // Mode 0 is the ordinary save, 1 writes a template and 2 rescues the data after an unhandled
  // exception. Outside mode 2 an empty name means save as, while null or a text goes to
  // OpenForWrite as it is. In mode 2 null and empty both lead to CrashSaveName.
  Prompter &prompter = GetPrompter();
  // While a project is loading, the state is only half built and is not written. This and the case
  // without unsaved data end with a message and false, and no file is created.
  if (mode == 2 && (projectLoading_ || !HasUnsavedData())) {
    prompter.MessageBox(nullptr,
                        projectLoading_
                            ? "Unbehandelte Exception!\nMöglicherweise steht nicht ausreichend "
                              "Speicher zur Verfügung.\n\nDie Programmausführung wird beendet!"
                            : "Unbehandelte Exception!\n\nEs sind keine ungesicherten Daten "
                              "vorhanden.\nDie Programmausführung wird beendet!",
                        "Unbehandelte Exception!", MB_OK | MB_ICONWARNING);
    return false;
  }
  int hidden = 0;
  ForEachChild([&](DMDIChild &w) {
    if (w.GetState() & DMDIChild::Hidden)
      ++hidden;
  });
  // Only the ordinary save asks. A template goes on without the question, and so does the rescue,
  // which must not wait for an answer before the data is on disk.
  if (mode == 0 && hidden > 0 &&
      AskUser(kHiddenWindows, "Projekt öffnen", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;

  std::unique_ptr<DataFile> owned;
  std::string fileName;
  ProjectWriteOptions options;
  if (mode == 2) {
    // The rescue file bypasses projectName and its dialog, so the name of the current project
    // stays what it was, and its file is not the one opened here unless the caller passes that
    // name.
    fileName = name && *name ? name : CrashSaveName();
    auto crash = std::make_unique<XtdDataFile>();
    crash->ReplaceOnCreate();
    // Create returns something non-null on failure, so a true condition here means that no rescue
    // file exists.
    if (crash->Create(fileName.c_str(), kProjectStamp, ""))
      return false;
    owned = std::move(crash);
  } else {
    const bool saveAs = name && !*name;
    // The value set here is provisional. Cancelling the template question and a write error put it
    // back to projectLoaded_, and a finished save sets it to true.
    projectName.loaded = projectLoaded_ && !saveAs;
    if (!projectName.OpenForWrite(owned, saveAs ? nullptr : name, kSaveTitle))
      return false;
    fileName = projectName.Text();
    if (mode == 1) {
      const int answer = AskUser(
          "Soll die Projektvorlage auch die Namen der zuletzt verwendeten Dateien enthalten?",
          "Projektvorlage speichern", MB_YESNOCANCEL | MB_ICONQUESTION);
      // The question comes after the file was opened for writing, so Cancel has to discard that
      // file as well as restore the flag.
      if (answer == IDCANCEL) {
        owned->Discard();
        projectName.loaded = projectLoaded_;
        return false;
      }
      options.recentLists = answer == IDYES;
    }
  }
  // WriteProject needs an xdfile. A null pointer or another kind of DataFile gives null here and
  // ends the save before anything is written.
  auto *file = dynamic_cast<xdfile *>(owned.get());
  if (!file)
    return false;
  std::string warning;
  SetWaitCursor(true);
  // Two results come back: error means that the file was not written properly, while warning is
  // only shown and does not stop the save.
  const char *error = WriteProject(*this, *file, options, warning);
  SetWaitCursor(false);
  if (!warning.empty())
    prompter.MessageBox(this, warning, "Projekt speichern - Achtung:", MB_OK | MB_ICONWARNING);
  // This exit lies before the modified marks are cleared, so after a write error the project still
  // has them.
  if (error) {
    projectName.loaded = projectLoaded_;
    FileErrorBox(mode == 2 ? nullptr : this, fileName.c_str(), error, kWriteCaption, 0);
    return false;
  }
  // Runs only after a complete write, for the rescue file too, and with the name under which the
  // file was really saved.
  RememberProjectCommands(*this, fileName);
  // The rescue ends here on purpose before the clean-up below: the client does not take over the
  // rescue file, so projectName, projectLoaded_ and the modified marks keep their values.
  if (mode == 2) {
    prompter.MessageBox(
        nullptr, fileName,
        "Unbehandelte Exception! Das Projekt wurde gesichert in:", MB_OK | MB_ICONWARNING);
    AddRecentProject(*this, fileName);
    return true;
  }
  StateBroadcast(2, kProjectKinds);
  // Only sets that hold something lose the mark. Z counts just when noZ is not set: a set with
  // empty X and Y, a filled Z and noZ set keeps its flag.
  for (uint32_t i = 0; i < dataSets.count; ++i) {
    BrelixData *set = dataSets.GetAt(i);
    if (set->X.Dims() || set->Y.Dims() || (!set->noZ && set->Z.Dims()))
      set->SetFlags(false, DsModified);
  }
  modified_ = false;
  descriptionChanged = false;
  projectLoaded_ = true;
  projectName.loaded = true;
  projectName.RememberWriteTime();
  AddRecentProject(*this, fileName);
  UpdateFrameCaption();
  return true;
}

// --- opening ----------------------------------------------------------------------------------

bool Brelix::OpenProject(const char *name, bool asTemplate) {
  // The two arguments select the operation. Null and false ask for a project, "" and false start
  // an empty one, "" and true split the state off its file, null and true ask for a template, and
  // a name with true opens that template directly.
  g_openCancelled = false;
  const bool makeNew = name && !*name;
  // Nothing has been changed before this question, so a refusal leaves the project as it was. The
  // second argument only selects the wording for splitting off.
  if (!QueryCloseProject(name, makeNew && asTemplate)) {
    g_openCancelled = true;
    return false;
  }
  if (makeNew && asTemplate) {
    // Split off: the state stays, the file goes.
    modified_ = true;
    projectLoaded_ = false;
    projectName.loaded = false;
    projectName.SetExternal(nullptr);
    UpdateFrameCaption();
    return true;
  }

  std::unique_ptr<DataFile> owned;
  std::string fileName;
  if (!makeNew) {
    if (asTemplate && name) {
      // A template given by name is opened without projectName, so its path does not replace the
      // name held there.
      fileName = name;
      // The overloads with an error code do not throw. A missing file is not a regular file, so
      // empty stays false and the Open below reports the error.
      std::error_code ec;
      // An empty template is an empty project, as an empty project file is.
      const bool empty =
          std::filesystem::is_regular_file(name, ec) && std::filesystem::file_size(name, ec) == 0;
      if (!empty) {
        auto direct = std::make_unique<XtdDataFile>();
        if (const char *error = direct->Open(name, false)) {
          FileErrorBox(this, name, error, "Fehler beim Öffnen der Projektvorlage!", 0);
          return false;
        }
        owned = std::move(direct);
      }
    } else {
      if (!projectName.OpenForRead(owned, name, true,
                                   asTemplate ? kOpenTemplateTitle : kOpenTitle)) {
        g_openCancelled = true;
        return false;
      }
      fileName = projectName.Text();
    }
  }
  // Null from here on means an empty project: a new one, or an empty file from which no data file
  // was opened. Both take the short branch below and skip ReadProject.
  auto *file = dynamic_cast<xdfile *>(owned.get());
  // Taken before anything is read: the consent below vouches only for these bytes.
  const ProjectReadStamp opened = StampOpenedProject(file ? file->Handle() : -1);

  const char *error = nullptr;
  bool isProject = true;
  if (file) {
    uint32_t format = kProjectFormat;
    error = CheckProjectHeader(*file, format);
    // The comparison is by address, not by text, so CheckProjectHeader must hand on this very
    // constant. The result decides further down whether a failed file still enters the recent
    // list.
    isProject = error != kNoProjectText;
    if (!error && format > kProjectFormat &&
        AskUser(kNewerFormat, "Projekt öffnen", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      // Declined before the teardown, so the current windows and data are still there and
      // projectLoaded_ is unchanged.
      file->Close(false);
      g_openCancelled = true;
      return false;
    }
  }

  int skipped = 0;
  // From here there is no way back: the old state is closed before the new one is read. The header
  // check and the question about the format therefore have to come first.
  if (!error) {
    // The current state goes, the modeless data-set dialogs with it; the management dialog
    // forgets its place, since the project gives its own.
    ModelessDialog(0, 3, kNoDialogPosition);
    ModelessDialog(1, 3, kNoDialogPosition);
    ModelessDialog(0, 6, kNoDialogPosition);
    StateBroadcast(5, kProjectKinds);
    description.Clear();
    descriptionChanged = false;
    // The buttons' owner is notified only when the removal really changed the list.
    if (toolButtons.list.RemoveKinds(3))
      PostToolButtonsChanged();
    layers.Reset();
    DestroyPlaceholder();
    if (!file) {
      windowIds = WindowIdCounters{};
      SymbolTable::ClearAll();
      DeleteDataSets(0, static_cast<int>(dataSets.count));
      // If a first data set still exists after the deletion, it is emptied, so that no old values
      // show up in the new project.
      if (BrelixData *first = DataSet(0))
        first->Reset();
      EnsureInitialDataSets();
      layers.SetCurrent(0);
      layers.UpdateLayerMenu(GetActiveChild(), true);
      modified_ = false;
      // An empty project file counts as loaded, while a new project or a template has no file
      // behind it. Opening an empty a.qpr gives true here and puts a.qpr on the recent list.
      projectLoaded_ = !makeNew && !asTemplate;
      projectName.loaded = projectLoaded_;
      if (projectLoaded_)
        AddRecentProject(*this, fileName);
      UpdateFrameCaption();
      return true;
    }
    SetWaitCursor(true);
    // ReadProject leaves tool buttons that came from the project inactive, so the consent has to
    // follow it, also after an error.
    error = ReadProject(*this, *file, skipped);
    SetWaitCursor(false);
    // A damaged project's commands run only when allowed before; a whole one may ask.
    ConsentToProjectCommands(*this, fileName, opened, !error);
  }
  if (file && file->IsOpen())
    file->Close(false);

  if (error) {
    // Broadcast 5 went out before the old state was closed; 4 now reports a failed opening and 3,
    // below, a successful one. After a failed header check 4 comes without a 5 before it.
    StateBroadcast(4, kProjectKinds);
    // A damaged project is still listed, but a file without a project in it is not.
    if (isProject && !fileName.empty())
      AddRecentProject(*this, fileName);
    projectLoaded_ = false;
    projectName.loaded = false;
    UpdateFrameCaption();
    ProductNameHolder text;
    SubstituteProductName(text, error);
    FileErrorBox(this, fileName.c_str(), text.Result(), nullptr, 0);
    return false;
  }
  StateBroadcast(3, kProjectKinds);
  modified_ = false;
  // The content of a template is kept without its file: the client shows it, but no project counts
  // as loaded, and the template does not enter the recent list.
  projectLoaded_ = !asTemplate;
  projectName.loaded = projectLoaded_;
  if (!asTemplate)
    AddRecentProject(*this, fileName);
  UpdateFrameCaption();
  // Skipped windows are reported but are not an error, so the opening still returns true.
  if (skipped > 0) {
    char text[200];
    std::snprintf(text, sizeof text, kSkippedWindows, skipped);
    ShowErrorCaption(text, "Projekt öffnen");
  }
  return true;
}

// --- templates --------------------------------------------------------------------------------

void Brelix::NewFromDefaultTemplate() {
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Client"));
  if (!key) {
    ShowError(kNoTemplate);
    return;
  }
  const std::string name = TemplateName(*key);
  // The key is released first because OpenProject can itself write to the settings, for example
  // through the recent list.
  key.reset();
  OpenProject(name.c_str(), true);
}

void Brelix::SaveAsDefaultTemplate() {
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Client"));
  if (!key) {
    ShowError("Es kann keine Projektvorlage definiert werden!");
    return;
  }
  const std::string name = TemplateName(*key);
  // SaveProject works on projectName itself, so the member is lent to the template and the copy is
  // put back afterwards.
  const TrackedFName kept = projectName;
  projectName.Set(name.c_str(), 0x01);
  projectLoaded_ = false;
  // The empty name makes this a save as, so the file may end up under another name than the one
  // set above. That final name is stored, only after success, and must be read before the old
  // projectName returns.
  if (SaveProject("", 1))
    key->WriteString("DefProject", projectName.Text());
  projectName = kept;
  // A successful SaveProject has set both flags to true for the template file. They are cleared
  // because a template is not an open project.
  projectLoaded_ = false;
  projectName.loaded = false;
  UpdateFrameCaption();
}

void Brelix::ToggleStartupTemplate() {
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Client"));
  if (!key) {
    ShowError(kNoTemplate);
    return;
  }
  // A missing value reads as 1, so the first toggle writes 0. The check mark in
  // InstallProjectCommands uses the same default, and the two must stay equal or the menu shows
  // the wrong state.
  key->WriteInt("StartupProject", key->ReadInt("StartupProject", 1) == 0 ? 1 : 0);
}

// --- commands ---------------------------------------------------------------------------------

void InstallProjectCommands(Brelix &client) {
  // The handlers below keep this plain pointer, so the client has to outlive them.
  Brelix *self = &client;
  client.projectName.SetFilter(kFilter);
  client.projectName.SetDefaultExt("qpr");
  client.projectName.SetBackupExt("qp~");
  client.projectName.SetFormat(FNameXdf);
  client.projectName.SetOwner(&client);
  // Null and "" are not interchangeable here: for OpenProject null asks for a file and "" starts
  // without one, and for SaveProject "" means save as.
  client.services.commands[static_cast<int>(CommandService::Project)] = [self](int id, int) {
    switch (id) {
    case 7110:
      self->OpenProject(nullptr, false);
      break;
    case 7111:
      self->OpenProject("", false);
      break;
    case 7122:
      self->OpenProject("", true);
      break;
    case 7113:
      self->NewFromDefaultTemplate();
      break;
    case 7114:
      self->OpenProject(nullptr, true);
      break;
    case 7115:
      self->SaveAsDefaultTemplate();
      break;
    case 7116:
      self->ToggleStartupTemplate();
      break;
    case 7117:
      self->SaveProject(nullptr, 0);
      break;
    case 7118:
      self->SaveProject("", 0);
      break;
    default:
      break;
    }
  };
  // Only splitting off depends on the state, as it needs a project to split from. The startup
  // check mark is read from the settings on each call, and without a key it is shown as off.
  client.services.enablers[static_cast<int>(CommandService::Project)] = [self](int id,
                                                                               CommandEnabler &ce) {
    if (id == 7122) {
      ce.Enable(self->ProjectLoaded());
    } else if (id == 7116) {
      std::unique_ptr<SettingsKey> key(OpenSettingsKey(self, "Client"));
      ce.Enable(true);
      ce.SetCheck(key && key->ReadInt("StartupProject", 1) != 0 ? 1 : 0);
    } else {
      ce.Enable(true);
    }
  };
}
