// Opening the files queued at the frame (command line, drops) by their action codes of
// section "Links".

#include "app/client/brelix.h"

#include "app/client/import_request.h"
#include "app/frame/dec_mdi_frame.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_commands.h"
#include "base/datafile/file_kind.h"
#include "base/datafile/xdf_file.h"
#include "datasets/model/brelix_data.h"
#include "platform/application.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/shell_ids.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>

namespace {

constexpr int kLinkImageList = 80; // files that share one image window's list

constexpr const char kCannotOpen[] =
    "Dateien dieser Art können in dieser Version noch nicht geöffnet werden!";

bool IsProjectName(const char *name) { return strcasecmp(TypeExtension(name).c_str(), "qpr") == 0; }

// The window kind that opens files of an action code of section "Links".
const WindowKindEntry *KindForLink(int code) {
  switch (code) {
  case 40:
    return FindWindowKind(WindowKind::Plot);
  case 50:
    return FindWindowKind(WindowKind::Fit);
  case 60:
  case 61:
    return FindWindowKind(WindowKind::CommandWindow);
  case 70:
  case 80:
    return FindWindowKind(WindowKind::Image);
  default:
    return nullptr; // the general data import
  }
}

std::string Absolute(const char *name) {
  std::error_code ec;
  auto p = std::filesystem::absolute(name, ec);
  return ec ? std::string(name) : p.string();
}

} // namespace

bool FileHoldsProject(const std::string &file) {
  XtdDataFile xdf;
  if (xdf.Open(file.c_str(), false))
    return false;
  const bool project = xdf.FindEntry(0, XDF_APP_PROJECT) >= 0;
  xdf.Close(false);
  return project;
}

DMDIChild *Brelix::OpenByCode(const std::string &file, int code,
                              std::optional<platform::Point> placement) {
  const WindowKindEntry *kind = KindForLink(code);
  if (!kind || !kind->openFile) {
    FileErrorBox(this, file.c_str(), kCannotOpen, nullptr, 0);
    return nullptr;
  }
  DMDIChild *window = kind->openFile(*this, file, placement);
  if (window)
    ActivateChild(window);
  return window;
}

int Brelix::OpenFilesByExtension(int mode, const platform::Point *drop) {
  platform::Application *app = platform::Application::Current();
  platform::Window *main = app ? app->GetMainWindow() : nullptr;
  // Files dropped from another program's window: the user looks for them here.
  if (main)
    main->SetForeground();
  // Plots and image windows open where the files were dropped.
  std::optional<platform::Point> placement;
  if (drop && drop->x >= 0)
    placement = *drop;
  bool first = true;
  bool projectFirst = false;
  bool anyName = false;
  // One import record for the run: the start-up run loads from data set 0 on, a drop asks.
  ImportRequest request;
  request.Init(importOptions);
  request.target = mode == -2 ? 0 : mode;
  const int display = request.target >= 0 ? kOfferDataView : 0;
  SetFlagOnAllDataSets(DsNewlyLoaded, false);
  // The window that the first file of code 80 opened; the run's further ones join its list.
  DMDIChild *listWindow = nullptr;
  for (;;) {
    PendingFileRecord record;
    if (main)
      main->SendMessage(WM_NEXT_PENDING_FILE, 0, reinterpret_cast<platform::LParam>(&record));
    const bool hasName = record.count > 0 && record.name;
    if (first && mode == -2) {
      if (hasName && IsProjectName(record.name)) {
        projectFirst = true;
      } else {
        std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, "Client"));
        const int startup = key ? key->ReadInt("StartupProject", -1) : -1;
        if (startup != 0) {
          char name[261];
          if (key)
            key->ReadString("DefProject", name, sizeof name, "vorlage.qpr");
          else
            std::snprintf(name, sizeof name, "%s", "vorlage.qpr");
          std::error_code ec;
          if (startup < 0 && !std::filesystem::exists(name, ec)) {
            if (key)
              key->WriteInt("StartupProject", 0);
          } else {
            OpenProject(name, true);
            if (startupState_ == 1 || startupState_ == 9)
              startupState_ = 3;
          }
        }
      }
    }
    first = false;
    if (!hasName)
      break;
    anyName = true;
    const std::string file = Absolute(record.name);
    const int code = record.link;
    if (code == -1 || (code >= 1 && code <= 9))
      continue;
    // Every other code is the general import's file kind; a cancel (a cancelled project
    // among them) stops the run and leaves the rest of the queue.
    if (!KindForLink(code)) {
      request.fileName = file.c_str();
      request.chosenName.clear();
      request.errorText.reset();
      ImportFile(code, request);
      if (request.target == kImportCancelled || (request.Failed() && request.errorText->empty()))
        break;
      continue;
    }
    if (code == kLinkImageList && listWindow) {
      const WindowKindEntry *kind = KindForLink(code);
      if (kind && kind->addFile && kind->addFile(*listWindow, file))
        continue;
    }
    DMDIChild *window = OpenByCode(file, code, placement);
    if (code == kLinkImageList && !listWindow)
      listWindow = window;
  }
  const int loaded = request.count;
  if (loaded > 0) {
    RefreshAfterLoad(false);
    SetFlagOnAllDataSets(DsCommentChanged, false);
    ShowLoadedDataSets(display);
  }
  if (projectFirst && mode == -2) {
    startupState_ = 5;
    PostMessage(platform::WM_COMMAND, platform::CommandWParam(CM_STARTUP), 0);
  }
  return anyName ? loaded : -1;
}
