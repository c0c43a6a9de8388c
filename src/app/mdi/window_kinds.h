#pragma once
// Window kinds register themselves with the main client at start-up: how to make a new window,
// which file extensions the kind opens and how a window is rebuilt from a project record. The
// client reaches the kinds only through this table and never includes their headers.

#include "app/mdi/window_ids.h"
#include "platform/geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class MdiClient;
}
class DMDIChild;
class xdfile;
struct ClientRequest;
struct ProjectWindowRecord;

struct WindowKindEntry {
  WindowKind kind = WindowKind::Other;
  // File extensions the kind opens, without the dot (compared without regard to case).
  std::vector<std::string> extensions;
  // A new, empty window of the kind; nullptr when it cannot be made.
  std::function<DMDIChild *(platform::MdiClient &client)> create;
  // A new window showing file, placed at the point given (client coordinates) when the kind
  // takes a placement; nullptr on failure (the kind has told the user).
  std::function<DMDIChild *(platform::MdiClient &client, const std::string &file,
                            std::optional<platform::Point> placement)>
      openFile;
  // Adds file to the file list of a window the kind made (start-up files of code 80); false
  // when the window cannot take it.
  std::function<bool(DMDIChild &window, const std::string &file)> addFile;
  // A window rebuilt from its project record, reading its own entries from the open project
  // file; nullptr on failure.
  std::function<DMDIChild *(platform::MdiClient &client, const ProjectWindowRecord &record,
                            xdfile &project)>
      readRecord;
  // A command-language request for a window of the kind (request 13, the script's handle in
  // the record); the receiver writes code and slots itself.
  std::function<void(ClientRequest &request)> request;
};

// Registers (or replaces) the entry of its kind.
void RegisterWindowKind(WindowKindEntry entry);
void UnregisterWindowKind(WindowKind kind);
// nullptr when the kind has not registered.
const WindowKindEntry *FindWindowKind(WindowKind kind);
// The kind of a window id, when registered.
const WindowKindEntry *FindWindowKindOfId(int32_t id);
// The first registered kind that opens files with this extension (with or without the dot).
const WindowKindEntry *FindWindowKindForExtension(std::string_view extension);

// Registers the kinds of the program's own windows (each kind's registration lives with it).
void RegisterProgramWindowKinds();
