#pragma once
// The kinds of windows in the client area register themselves here at start-up, so the shell
// can open files and give out window numbers without knowing their headers: each kind names
// its window-number range, the action codes of section "Links" it opens files for, and the
// functions that open a file and make a new empty window.

#include <functional>
#include <string>
#include <vector>

class Brelix;

struct WindowKind {
  std::string name;   // e.g. "Bildbearbeitung"
  int firstId = 0;    // window-number range, inclusive
  int lastId = 0;
  std::vector<int> linkCodes; // action codes of section "Links" this kind opens
  // Opens file in a new (or the kind's current) window; false when it failed (the kind
  // reported why).
  std::function<bool(Brelix &client, const std::string &file, int linkCode)> openFile;
  // Makes a new empty window of the kind; false when it failed.
  std::function<bool(Brelix &client)> openEmpty;
};

// Adds a kind (a later kind with the same name replaces the earlier one).
void RegisterWindowKind(WindowKind kind);
// Removes every kind (tests).
void ClearWindowKinds();
// The kind that opens files of this action code, or null.
const WindowKind *WindowKindForLink(int linkCode);
// The kind whose range holds the window number, or null.
const WindowKind *WindowKindForId(int windowId);
const WindowKind *WindowKindByName(const std::string &name);
