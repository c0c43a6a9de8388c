#pragma once
// One open settings section below the program root, with typed reads and writes and value names
// built from a pattern and an index. A key lives for one operation: open it, read or write,
// destroy it. A missing value, a value of another type or one too long for the caller's buffer
// reads as the default; a write answers whether the store took the value.

#include "platform/settings_store.h"

#include <string>
#include <vector>

class FName;

class SettingsKey {
public:
  // Opens, or creates when missing, root\section (the root alone for an empty section) in the
  // current user's settings, or in the machine-wide settings when currentUser is false.
  SettingsKey(const char *root, const char *section, bool currentUser);

  bool IsOpen() const { return open_; }
  const char *Name() const { return path_.c_str(); }
  platform::SettingsStore &Store() { return store_; }

  // The value-name pattern with one integer placeholder ("MRU%dFile"); null unless set.
  void SetNamePattern(const char *pattern);
  void SetIndexFormat(const char *format) { SetNamePattern(format); }
  const char *NamePattern() const { return hasPattern_ ? pattern_.c_str() : nullptr; }

  int ReadInt(const char *name, int def);
  int ReadIntF(const char *pattern, int index, int def);
  bool ReadString(const char *name, char *buffer, int size, const char *def);
  bool ReadStringF(const char *pattern, int index, char *buffer, int size, const char *def);
  int ReadIntList(const char *name, int *values, int count);
  int ReadIntListF(const char *pattern, int index, int *values, int count);
  int ReadDoubleList(const char *name, double *values, int count);
  int ReadDoubleListF(const char *pattern, int index, double *values, int count);
  double ReadDouble(const char *name, double def);
  bool ReadFolder(const char *name, FName &fileName);
  bool ReadWorkDir(FName &fileName);

  bool WriteInt(const char *name, int value);
  bool WriteIntF(const char *pattern, int index, int value);
  bool WriteString(const char *name, const char *text);
  bool WriteStringF(const char *pattern, int index, const char *text);
  // texts[i] under the name pattern makes of i, all in one rewrite of the settings file.
  bool WriteStringsF(const char *pattern, const std::vector<std::string> &texts);
  bool WriteIntList(const char *name, const int *values, int count);
  bool WriteIntListF(const char *pattern, int index, const int *values, int count);
  bool WriteDoubleList(const char *name, const double *values, int count);
  bool WriteDoubleListF(const char *pattern, int index, const double *values, int count);
  bool WriteDouble(const char *name, double value);
  bool WriteRecentDir(const char *folder);

  static constexpr int kNameRoom = 208;   // a value name built from pattern and index
  static constexpr int kListRoom = 208;   // a joined list, terminator included
  static constexpr int kFolderRoom = 260; // a folder read by ReadFolder and ReadWorkDir

private:
  std::string path_;
  platform::SettingsStore store_;
  bool open_ = false;
  std::string pattern_;
  bool hasPattern_ = false;
};

// Builds a value name from a pattern with one integer conversion (%d, %i, %u, %x, %X, %o with
// flags, width, precision and length as printf knows them) into room bytes; further conversions
// and "%%" are written as text. False for a null pattern or no room.
bool FormatValueName(char *out, int room, const char *pattern, int index);

// A list text as the settings store it: items separated by a comma alone; conversion stops at
// the first item that does not convert. Answers the number of items stored into values.
int ParseIntList(const char *text, int *values, int count);
int ParseDoubleList(const char *text, double *values, int count);
