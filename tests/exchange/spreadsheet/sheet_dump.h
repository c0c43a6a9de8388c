#pragma once
// What sheet_dump.py (in the test data) reads from a spreadsheet file without the office that
// wrote it.

#include "base/datafile/support/temp_dir.h"

#include <cstdlib>
#include <string>
#include <vector>

// The cells of the file as sheet_dump.py prints them, or "failed: " and its messages. An xls is
// converted by soffice with a profile in scratch (a folder of the test's own).
inline std::string SheetDump(const std::string &path, const TempDir &scratch) {
  const std::string out = scratch.File("sheet_dump.txt");
  const std::string command =
      "timeout 240 /usr/bin/python3 '" ORV_TEST_DATA_DIR "/spreadsheet/sheet_dump.py' '" + path +
      "' '" + scratch.File("dump_profile") + "' > '" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::vector<unsigned char> bytes = ReadAll(out);
  const std::string text(bytes.begin(), bytes.end());
  return status == 0 ? text : "failed: " + text;
}
