#pragma once
// Copying and moving the files behind list entries into a folder, done by the program itself:
// an existing target is never replaced without asking, a copy is written under a temporary name
// and renamed only when complete, and a moved source is removed only after its copy succeeded.
// Whether two paths are one file is asked of the file system (device and inode), since links
// and bind mounts give one file several names.

#include <functional>
#include <string>
#include <vector>

// What to do with a file whose target already exists.
enum class OverwriteAnswer { Replace, Skip, Abort };
using OverwriteQuestion = std::function<OverwriteAnswer(const std::string &target)>;

struct FileTransferResult {
  int done = 0;                    // files now at the target
  int skipped = 0;                 // targets kept by the answer Skip
  bool aborted = false;            // the answer Abort ended the run
  std::vector<std::string> errors; // one German line per failed file
};

// Copies (move: moves) every file into directory (without trailing separator). Files are
// handled in order; the run ends at an Abort answer.
FileTransferResult TransferFilesTo(const std::vector<std::string> &files,
                                   const std::string &directory, bool move,
                                   const OverwriteQuestion &ask);

// True when both paths exist and name the same file or folder.
bool SameFile(const std::string &a, const std::string &b);

// The folder part of a path without its trailing separator ("" for a bare name), splitting at
// '/' and at '\' as the list's names may come from the Windows program.
std::string FolderPart(const std::string &path);
// The name after the last separator.
std::string NamePart(const std::string &path);
