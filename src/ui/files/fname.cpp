/*
 * Holds one file name and changes it through direct setting, edits of its parts, file dialogs and
 * xdf entries. The name is either text in buffer_ or a caller's string that external_ merely
 * points to; externalIsBuffer_ marks the buffer itself as the external name. Set chooses between
 * these states, while the part setters rebuild the text and hand it to StoreBuffer. The dialogs
 * drop an external name first and leave the chosen path in the buffer. The free functions at the
 * end read file times and open a file for import.
 */
#include "ui/files/fname.h"

#include "base/datafile/data_file_error.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/file_names.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kDlgFramework = platform::OFN_EXPLORER | platform::OFN_LONGNAMES;
constexpr const char *kNotFound =
    "%s :\n\nDie Datei wurde nicht gefunden!\nÜberprüfen Sie, ob der Dateiname richtig ist.";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Offset of the name part: behind the last '/' or '\'.
std::size_t NamePartOffset(const std::string &text) {
  // Both separators count, so names with backslashes are split as well.
  const std::size_t slash = text.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// Offset of the dot that starts the name part's extension, npos without one.
std::size_t ExtensionDot(const std::string &text) {
  const std::size_t dot = text.rfind('.');
  // A dot in a folder name does not count: "/a.b/c" has no extension. A leading dot does, so in
  // "/home/.profile" the extension is "profile".
  return dot != std::string::npos && dot >= NamePartOffset(text) ? dot : std::string::npos;
}

std::string CurrentFolder() {
  std::string folder;
  // With a null buffer getcwd allocates the text itself, hence the free below. On failure the
  // folder stays empty.
  if (char *cwd = ::getcwd(nullptr, 0)) {
    folder = cwd;
    std::free(cwd);
  }
  return folder;
}

// What the system's full-path function does: a relative name joins the current folder, and
// "." and ".." are resolved in the text (the file need not exist, links are not followed).
std::string ResolvePath(const std::string &name) {
  std::string path = name;
  if (path.empty() || path[0] != '/') {
    const std::string folder = CurrentFolder();
    // Without a current folder there is nothing to join, and the name goes back unresolved.
    if (folder.empty())
      return name;
    path = folder + "/" + name;
  }
  // Remembered here because the split below loses a closing '/'. "/a/./b/../c/" leaves the parts a
  // and c and becomes "/a/c/".
  const bool trailing = path.size() > 1 && path.back() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      // A ".." at the root has nothing to remove and is dropped, so "/../x" gives "/x".
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string &part : parts)
    out += "/" + part;
  // With no parts left the result is the root, not an empty text.
  if (out.empty() || trailing)
    out += "/";
  return out;
}

// The initial name handed to a file dialog: runs of '/' collapsed and trailing blanks removed;
// a name that ends with '/' or names a folder opens the dialog in that folder.
void TidyInitialName(const std::string &name, platform::FileDialogSpec &spec) {
  std::string text;
  // "//tmp//x" becomes "/tmp/x"; only the first '/' of a run is kept.
  for (char c : name)
    if (!(c == '/' && !text.empty() && text.back() == '/'))
      text += c;
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  struct stat st;
  const bool folder = !text.empty() && (text.back() == '/' ||
                                        (::stat(text.c_str(), &st) == 0 && S_ISDIR(st.st_mode)));
  if (folder) {
    // Stops at one character so that the root "/" survives.
    while (text.size() > 1 && text.back() == '/')
      text.pop_back();
    spec.initialDir = text;
    spec.initialName.clear();
  } else {
    spec.initialName = text;
  }
}

} // namespace

FName::FName() : dlgFlags_(kDlgFramework) {}

FName::FName(const FName &other) { *this = other; }

FName &FName::operator=(const FName &other) {
  if (this == &other)
    return *this;
  dlgFlags_ = other.dlgFlags_;
  dlgError_ = other.dlgError_;
  buffer_ = other.buffer_;
  capacity_ = other.capacity_;
  filter_ = other.filter_;
  filterIndex_ = other.filterIndex_;
  initialDir_ = other.initialDir_;
  defaultExt_ = other.defaultExt_;
  // Only the pointer is copied, so a caller's string must outlive both objects.
  external_ = other.external_;
  externalIsBuffer_ = other.externalIsBuffer_; // then our own buffer
  format_ = other.format_;
  saveFlags_ = other.saveFlags_;
  owner_ = other.owner_;
  std::memcpy(backupExt_, other.backupExt_, sizeof backupExt_);
  return *this;
}

void FName::StoreBuffer(std::string text) {
  buffer_ = std::move(text);
  // The capacity never shrinks here; the extra one is for the terminating zero.
  capacity_ = std::max(capacity_, static_cast<int>(buffer_.size() + 1));
}

// Gives writable text. A caller's string is first copied into the buffer, so writing never reaches
// it; the buffer then counts as the external name. The pointer holds only until the buffer is
// stored anew.
char *FName::MutableText() {
  if (external_ && !externalIsBuffer_) {
    StoreBuffer(external_);
    external_ = nullptr;
    externalIsBuffer_ = true;
  }
  return buffer_.data();
}

void FName::UseBufferAsExternal() {
  StoreBuffer(BufferText());
  external_ = nullptr;
  externalIsBuffer_ = true;
}

// The bits of how: 0x01 accepts an empty text, 0x02 leaves the buffer alone and points to text
// instead, 0x04 makes the buffer the external name, 0x08 only stores the pointer. 0x10 completes
// the name to a full path, except for an empty name or one with wildcards; 0x20 completes those
// too. The answer is true only when the buffer was written.
bool FName::Set(const char *text, unsigned how) {
  if (how & 0x08) {
    // Nothing is copied, so text must live as long as it is in use. Null is accepted and clears
    // the pointer.
    external_ = text;
    externalIsBuffer_ = false;
    return false;
  }
  if (!text || (!*text && !(how & 0x01)))
    return false;
  std::string value = text; // text may lie in the buffer
  bool complete;
  if (!*text || std::strpbrk(text, "*?")) {
    // An empty name or a pattern is always stored in the buffer and never becomes external,
    // whatever the caller asked for.
    how &= ~0x16u;
    complete = (how & 0x20) != 0;
  } else {
    complete = (how & 0x30) != 0;
    if (complete)
      how &= ~0x02u;
  }
  if (complete) {
    NewStr full;
    FullPath(full, value.c_str(), false);
    value = full.text ? full.text : "";
  }
  bool written = false;
  if (!(how & 0x02)) {
    StoreBuffer(std::move(value));
    written = true;
  }
  externalIsBuffer_ = (how & 0x04) != 0;
  external_ = !externalIsBuffer_ && (how & 0x02) ? text : nullptr;
  return written;
}

bool FName::SetOrDefault(const char *text, const char *def) {
  if (text && *text)
    return Set(text, 0x34);
  const std::string fallback = def ? def : Text();
  // A pattern is stored as it stands here, and an empty fallback changes nothing because 0x01 is
  // not set.
  return Set(fallback.c_str(), 0x10);
}

// Puts the full path into out. With "/data/a.txt" in use, "sub/b.txt" becomes "/data/b.txt"; with
// absoluteOnly it is joined to the current folder instead. A null name stands for the name in use.
const char *FName::FullPath(NewStr &out, const char *name, bool absoluteOnly) const {
  const std::string inUse = Text();
  const std::string given = name ? name : inUse;
  std::string result;
  const std::size_t folderEnd = NamePartOffset(inUse);
  // A relative name takes the folder of the name in use; only its own name part is kept.
  if (!absoluteOnly && name && given != inUse && (given.empty() || given[0] != '/') &&
      folderEnd > 0)
    result = inUse.substr(0, folderEnd) + GetFileName(given.c_str());
  else
    result = ResolvePath(given);
  out.Assign(result.c_str());
  return GetFileName(out.text);
}

const char *FName::NamePart() const { return GetFileName(Text()); }

const char *FName::Ext() const { return GetFileExt(Text()); }

// Replaces the last extension only: "a.tar.gz" with "zip" becomes "a.tar.zip". ext comes without
// its dot, and null removes the extension. The answer is null on success; a name without a name
// part stays unchanged and gives a non-null pointer.
const char *FName::SetExtension(const char *ext) {
  std::string text = BufferText();
  const std::size_t part = NamePartOffset(text);
  if (part >= text.size())
    return buffer_.c_str() + part;
  const std::size_t dot = ExtensionDot(text);
  if (dot != std::string::npos)
    text.erase(dot);
  if (ext) {
    text += '.';
    text += ext;
  }
  StoreBuffer(std::move(text));
  return nullptr;
}

// A null name leaves just the folder with its separator.
void FName::SetNamePart(const char *name) {
  std::string text = BufferText();
  text.erase(NamePartOffset(text));
  if (name)
    text += name;
  StoreBuffer(std::move(text));
}

void FName::StartIn(const std::string &folder) {
  struct stat st;
  // A name already chosen wins; the folder is used only when the name is empty or itself an
  // existing folder.
  if (folder.empty() || (*Text() && !(::stat(Text(), &st) == 0 && S_ISDIR(st.st_mode))))
    return;
  // The closing '/' makes TidyInitialName treat the text as a folder. The temporary string is
  // enough because Set copies it with 0x01.
  Set(folder.back() == '/' ? folder.c_str() : (folder + "/").c_str(), 0x01);
}

// A null or empty dir leaves the bare name part. A folder ending in a backslash gets no further
// separator.
void FName::SetDirectory(const char *dir) {
  const std::string text = BufferText();
  std::string folder = dir ? dir : "";
  if (!folder.empty() && !IsSeparator(folder.back()))
    folder += '/';
  StoreBuffer(folder + text.substr(NamePartOffset(text)));
}

// Removes an extension that is neither the default one nor named by the selected filter, and tells
// whether it did. An external name is left alone.
bool FName::StripForeignExt() {
  if (External())
    return false;
  std::string text = BufferText();
  const std::size_t dot = ExtensionDot(text);
  if (dot == std::string::npos)
    return false;
  const std::string ext = text.substr(dot + 1);
  if (!defaultExt_.empty() && strcasecmp(ext.c_str(), defaultExt_.c_str()) == 0)
    return false;
  const auto pairs = platform::ParseFileFilter(filter_);
  // filterIndex_ counts from 1; an index outside the filter's pairs skips the comparison.
  if (filterIndex_ >= 1 && static_cast<std::size_t>(filterIndex_) <= pairs.size()) {
    const std::string &pattern = pairs[filterIndex_ - 1].second;
    for (std::size_t at = pattern.find("*."); at != std::string::npos;
         at = pattern.find("*.", at + 2))
      if (strncasecmp(pattern.c_str() + at + 2, ext.c_str(), ext.size()) == 0)
        return false;
  }
  text.erase(dot);
  StoreBuffer(std::move(text));
  return true;
}

void FName::SetDlgFlags(uint32_t flags) {
  // The two framework bits and OFN_NOCHANGEDIR are set whatever the caller passes.
  dlgFlags_ = flags | kDlgFramework | platform::OFN_NOCHANGEDIR;
}

void FName::SetBackupExt(const char *ext) {
  std::memset(backupExt_, 0, sizeof backupExt_);
  // One byte less than the field is copied, so the zero from the memset always ends the text;
  // longer extensions are cut.
  if (ext)
    std::strncpy(backupExt_, ext, sizeof backupExt_ - 1);
}

// Forms the backup's name, or an empty text when no backup extension is set. With "bak", "a.txt"
// becomes "a.bak" and "a" becomes "a.bak".
std::string FName::BackupName() const {
  if (!*backupExt_)
    return {};
  std::string name = Text();
  const std::string backup = backupExt_;
  const std::size_t dot = ExtensionDot(name);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // Extensions of five or more characters that are longer than the backup's are kept: "a.config"
  // becomes "a.config.bak".
  if (ext.empty() || (ext.size() >= 5 && ext.size() > backup.size()))
    return name + "." + backup;
  if (strcasecmp(ext.c_str(), backup.c_str()) == 0) {
    // The file already has the backup extension, so its last character changes to keep the names
    // apart: "a.bak" gives "a.ba~", and one ending in '~' gets '_'.
    name.back() = name.back() == '~' ? '_' : '~';
    return name;
  }
  return name.substr(0, dot + 1) + backup;
}

// ---- dialogs ----------------------------------------------------------------------------------

platform::FileDialogSpec FName::DialogSpec(const char *title) const {
  platform::FileDialogSpec spec;
  spec.title = title ? title : "";
  spec.filter = filter_;
  // Filters count from 1, so an index not yet set selects the first.
  spec.filterIndex = std::max(filterIndex_, 1);
  spec.initialDir = initialDir_;
  spec.defaultExt = defaultExt_;
  spec.flags = dlgFlags_ & ~platform::OFN_ENABLEHOOK;
  TidyInitialName(BufferText(), spec);
  return spec;
}

// Returns 0 when nothing was chosen and 1 for a single file. For a multi-selection it is the
// offset of the first name in the buffer, the form AddFromMultiSel takes.
int FName::RunOpenDialog(const char *title) {
  dlgError_ = 0;
  const bool multi = (dlgFlags_ & platform::OFN_ALLOWMULTISELECT) != 0;
  // The existence check is made here, so that the message names the file. The Qt dialog has no
  // fixed result buffer (no overflow of a multi-selection) and Linux no shared "All Users" desktop.
  const bool checkHere = (dlgFlags_ & platform::OFN_FILEMUSTEXIST) && !multi;
  platform::FileDialogSpec spec = DialogSpec(title);
  // The dialog must not check as well, or it would refuse the name before the message here could
  // appear.
  if (checkHere)
    spec.flags &= ~platform::OFN_FILEMUSTEXIST;
  for (;;) {
    const auto result = platform::GetPrompter().AskOpenFile(owner_, spec);
    if (!result)
      return 0;
    filterIndex_ = result->filterIndex;
    if (multi) {
      if (result->names.empty())
        return 0;
      // Folder, separator, then every name followed by a zero (the last by the terminator).
      std::string packed = result->folder + "/";
      // For folder "/tmp" with a and b the offset is 5 and the buffer holds "/tmp/a", a zero, "b"
      // and a zero.
      const int offset = static_cast<int>(packed.size());
      for (std::size_t i = 0; i < result->names.size(); ++i) {
        if (i > 0)
          packed += '\0';
        packed += result->names[i];
      }
      // Together with the string's own terminator this forms the empty name that ends the list.
      packed += '\0';
      StoreBuffer(std::move(packed));
      return offset;
    }
    const auto paths = result->Paths();
    if (paths.empty())
      return 0;
    if (checkHere && !FileExists(paths.front().c_str())) {
      const NewStr message(kNotFound, paths.front().c_str());
      platform::GetPrompter().MessageBox(owner_, message.text, title ? title : "Öffnen",
                                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
      // The dialog opens again with the rejected name, so that it can be corrected.
      TidyInitialName(paths.front(), spec);
      continue;
    }
    StoreBuffer(paths.front());
    return 1;
  }
}

int FName::AskOpen(const char *title) {
  SetExternal(nullptr);
  return RunOpenDialog(title);
}

bool FName::AskSave(const char *title) {
  SetExternal(nullptr);
  dlgError_ = 0;
  const auto result = platform::GetPrompter().AskSaveFile(owner_, DialogSpec(title));
  if (!result)
    return false;
  filterIndex_ = result->filterIndex;
  const auto paths = result->Paths();
  if (paths.empty())
    return false;
  StoreBuffer(paths.front());
  return true;
}

// Settles the name to save to: an external name is taken without asking, otherwise a dialog runs.
// ResolveSaveMode decides last and can still turn the result into 0. With SaveMultiSelect the
// result is the offset from RunOpenDialog, not just 1.
int FName::AskSaveName(uint32_t flags, const char *title) {
  saveFlags_ = flags;
  int result = 0;
  if (External()) {
    if (!(flags & SaveKeepExternal)) {
      NewStr full;
      // Made absolute against the current folder, then copied, so the name no longer depends on
      // the caller's string.
      FullPath(full, nullptr, true);
      Set(full.text ? full.text : "", 0x01);
      // Set has just ended the external state; this restores it, now with the buffer as its text.
      UseBufferAsExternal();
    }
    result = 1;
  } else if (flags & SaveChooseExisting) {
    // Overwrites the flags for good: later dialogs of this object use them until they are set
    // again.
    dlgFlags_ = (flags & SaveAnyName)       ? 0x28000Cu
                : (flags & SaveMultiSelect) ? 0x28120Cu
                                            : 0x28100Cu;
    result = AskOpen(title);
  } else {
    const uint32_t mode = flags & SaveModeMask;
    dlgFlags_ = mode == SaveCreate ? 0x28000Eu : mode == SaveAppend ? 0x28100Cu : 0x28000Cu;
    result = AskSave(title) ? 1 : 0;
  }
  if (!result) {
    // A cancelled choice must not leave an external name for the next call.
    SetExternal(nullptr);
    return 0;
  }
  return ResolveSaveMode() ? result : 0;
}

// ---- xdf storage, messages --------------------------------------------------------------------

const char *FName::WriteTo(xdfile &xdf, bool flag) const {
  return xdf.WriteFileNameEntry(Text(), flag);
}

const char *FName::ReadFrom(int32_t n, xdfile &xdf, bool &flag) {
  NewStr text;
  bool stored = false;
  // On an error both the name and flag keep their old values.
  if (const char *error = xdf.ReadFileNameEntry(n, text, stored))
    return error;
  flag = stored;
  // 0x01 lets an empty stored name replace the old one.
  Set(text.text ? text.text : "", 0x01);
  return nullptr;
}

void FName::ErrorBox(const char *text, const char *caption) const {
  // Null or empty text shows nothing, so an error result can be passed on untested.
  if (text && *text)
    FileErrorBox(owner_, Text(), text, caption, 0);
}

// ---- file times -------------------------------------------------------------------------------

namespace {
// Seconds from 1601 to 1970.
constexpr uint64_t kEpochOffset = 11644473600ull;
} // namespace

// Gives a time in steps of 100 ns since 1601: which 0 is the creation time, 1 the last access,
// anything else the last change. On failure time stays untouched.
bool GetFileTime(const char *name, uint64_t &time, int which) {
  if (!name || !*name)
    return false;
  // Opened like the original (reading, shared); a pipe must not block the open.
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return false;
  struct statx sx {};
  const int got = ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_ATIME | STATX_MTIME, &sx);
  ::close(fd);
  if (got != 0)
    return false;
  // The change time is the fallback when the file system does not report the time asked for.
  statx_timestamp t = sx.stx_mtime;
  if (which == 0 && (sx.stx_mask & STATX_BTIME))
    t = sx.stx_btime;
  else if (which == 1 && (sx.stx_mask & STATX_ATIME))
    t = sx.stx_atime;
  // A time before 1601 would become a huge unsigned number below.
  if (t.tv_sec < -static_cast<int64_t>(kEpochOffset))
    return false;
  // The start of 1970 gives 116444736000000000; a rest below 100 ns is cut off.
  time = (static_cast<uint64_t>(t.tv_sec + static_cast<int64_t>(kEpochOffset))) * 10000000ull +
         t.tv_nsec / 100;
  return true;
}

// One step of high is 2^32 units of 100 ns, that is 429.4967296 seconds. As a double, present-day
// times are exact to about 2 microseconds.
double FileTimeToSec(uint32_t low, uint32_t high) { return high * 429.4967296 + low / 1e7; }

bool GetFileTimeSec(const char *name, double &seconds, int which) {
  uint64_t time = 0;
  if (!GetFileTime(name, time, which))
    return false;
  seconds = FileTimeToSec(static_cast<uint32_t>(time), static_cast<uint32_t>(time >> 32));
  return true;
}

bool AskImportFileName(FName &name, const char *title) {
  // A non-empty external name counts as the answer, and no dialog appears.
  if (name.External() && *name.External())
    return true;
  name.SetDlgFlags(platform::OFN_FILEMUSTEXIST | platform::OFN_HIDEREADONLY);
  return name.AskOpen(title) != 0;
}

// Returns 0 when the dialog was cancelled, with error still null, and -1 when opening failed;
// otherwise the open handle, which the caller has to close.
int OpenImportFile(FName &name, const char *title, const char *&error, const char *&caption) {
  error = nullptr;
  caption = "Fehler";
  if (!AskImportFileName(name, title))
    return 0;
  int handle = -1;
  if ((error = OpenHandle(name.Text(), false, handle)))
    caption = "Fehler beim Öffnen der Datei";
  // Dropped only after the name was used, and also after a failure, so that the next import asks
  // again.
  name.SetExternal(nullptr);
  return handle < 0 ? -1 : handle;
}
