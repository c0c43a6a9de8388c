#pragma once
// The image window's tool scripts: command files named by the Script menu's ids, run by the
// command window on the main client's behalf.

#include <span>

struct ImageTool {
  int id;
  const char *file; // null: the user chooses the file
};

// One row per tool command (18471-18474, 18480-18499).
std::span<const ImageTool> ImageTools();
// The tool's file name; null for "S&cript-Datei auswählen" and for ids of no tool.
const char *ImageToolFile(int id);
// The tool's file as a full path in the program's tool folder (share/orvalis/tools) when it is
// there, else null. The text stays valid for the whole run: it may travel in a posted message.
const char *ImageToolPath(int id);
