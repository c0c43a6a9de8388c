#pragma once
// The file-name object of every open and save command: the open/save dialogs' data (flags,
// name buffer, filter, filter index, initial folder, default extension), a name that may be held
// outside the buffer, the data-file format, the save flags, the owner of its dialogs and message
// boxes, and a backup extension.
//
// Names are Linux paths: '/' separates, and a name beginning with '/' is absolute. Names stored
// by the Windows program still split at '\' for their name part and extension; drive letters
// have no meaning.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CmntDialog;
class DataFile;
class NewStr;
class xdfile;
namespace platform {
class Window;
struct FileDialogSpec;
} // namespace platform

// Data-file formats.
enum : uint32_t {
  FNameXdf = 0,   // the xdf container
  FNameAsyst = 1, // ASYST data file
  FNameText = 2,  // AsciiFile
  FNameRaw = 3,   // RandomFile
};

// Save flags: the mode in bits 0..2, options above, and from bit 13 the option byte of the ASYST
// data file's opener.
enum : uint32_t {
  SaveModeMask = 0x07,
  SaveInto = 0,              // write into the existing file
  SaveCreate = 1,            // create anew (an existing file is replaced, backed up when asked)
  SaveAppend = 2,            // append to the existing file
  SaveAskAppend = 3,         // ask when the file exists (append, overwrite, cancel), else create
  SaveAppendOrCreate = 4,    // append when it exists, else create
  SaveNumbered = 5,          // the first free name with a 3-digit number
  SaveAskNumber = 6,         // ask when it exists (number, overwrite, cancel), else create
  SaveNumberIfExists = 7,    // number when it exists, else create
  SaveChooseExisting = 0x20, // the open dialog; even modes then open read-only
  SaveOpenAtOnce = 0x40,     // CreateDataFile opens the file at once
  SaveMultiSelect = 0x80,    // with 0x20: several files
  SaveAnyName = 0x100,       // with 0x20: the chosen name need not exist (a folder choice)
  SaveKeepExternal = 0x200,  // a preset external name is taken as it is
};

class FName {
public:
  FName();
  FName(const FName &other);
  FName &operator=(const FName &other);

  // ---- names ----
  // The name in use: the external name when one is set, else the buffer.
  const char *Text() const { return External() ? External() : buffer_.c_str(); }
  // The part after the last separator ('/' or '\') of the name in use.
  const char *NamePart() const;
  // After the last '.' of the name part; the end of the text when there is none.
  const char *Ext() const;
  const char *External() const { return externalIsBuffer_ ? buffer_.c_str() : external_; }
  int Capacity() const { return capacity_; }
  // The whole buffer; after a multi-select open dialog it reads folder, '/', first name, zero,
  // further names each followed by a zero, and a final zero (see AskOpen).
  const char *Buffer() const { return buffer_.data(); }
  std::size_t BufferSize() const { return buffer_.size() + 1; }

  // how, a bit set: 0x08 only stores text as the external name (null clears it). Otherwise a
  // null text does nothing, nor an empty one unless 0x01 is given. Names with '*' or '?' (or
  // empty ones) drop 0x02, 0x04 and 0x10, and only 0x20 completes them; other names are
  // completed (FullPath, relative to the current name's folder) by 0x10 or 0x20, which also
  // drops 0x02. Unless 0x02 remains the text is copied into the buffer; the external name then
  // becomes the buffer with 0x04, the text itself with 0x02, else none. True when the buffer
  // was written.
  bool Set(const char *text, unsigned how);
  void SetExternal(const char *text) { Set(text, 0x08); }
  // An empty text takes def (the name in use when def is null) completed with 0x10; any other
  // text is set with 0x34.
  bool SetOrDefault(const char *text, const char *def);
  // The full path of name (null: the name in use) into out; returns its name part. Unless
  // absoluteOnly, a relative name other than the name in use takes the folder of the name in
  // use (only its own name part is kept); otherwise relative names resolve against the current
  // folder. "." and ".." are resolved in the text, links are not followed.
  const char *FullPath(NewStr &out, const char *name = nullptr, bool absoluteOnly = false) const;
  // Replaces the extension of the buffer's name part (adding a '.'); null removes it with its
  // dot. Returns null, or the (empty) name part when the buffer has none.
  const char *SetExtension(const char *ext);
  // Replaces what follows the buffer's last separator (null: nothing follows).
  void SetNamePart(const char *name);
  // The buffer becomes dir, a '/' unless dir ends with a separator, and the old name part.
  void SetDirectory(const char *dir);
  void ChangeDirectory(const char *dir) { SetDirectory(dir); }
  // An empty name, or one that names a folder, becomes folder closed by '/', so that the
  // dialogs start there; a file name is kept, and so is everything for an empty folder.
  void StartIn(const std::string &folder);
  // Removes the extension of the buffer's name part unless it is the default extension or one
  // of the "*.ext" patterns of the filter the index selects; nothing with an external name.
  bool StripForeignExt();

  // ---- dialog data ----
  uint32_t DlgFlags() const { return dlgFlags_; }
  // flags | OFN_EXPLORER | OFN_LONGNAMES | OFN_NOCHANGEDIR.
  void SetDlgFlags(uint32_t flags);
  uint32_t DlgError() const { return dlgError_; }
  // "description|pattern|..." pairs.
  const std::string &Filter() const { return filter_; }
  void SetFilter(const char *filter) { filter_ = filter ? filter : ""; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  const std::string &InitialDir() const { return initialDir_; }
  void SetInitialDir(const char *dir) { initialDir_ = dir ? dir : ""; }
  const std::string &DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const char *ext) { defaultExt_ = ext ? ext : ""; }

  uint32_t Format() const { return format_; }
  void SetFormat(uint32_t format) { format_ = format; }
  uint32_t SaveFlags() const { return saveFlags_; }
  void SetSaveFlags(uint32_t flags) { saveFlags_ = flags; }
  uint32_t SaveMode() const { return saveFlags_ & SaveModeMask; }
  platform::Window *Owner() const { return owner_; }
  void SetOwner(platform::Window *owner) { owner_ = owner; }
  // Up to 7 characters; empty (or null): no backup.
  void SetBackupExt(const char *ext);
  const char *BackupExt() const { return backupExt_; }
  // The name the file of the name in use is kept under when it is replaced (empty without a
  // backup extension): the extension replaced by the backup extension, appended for names
  // without extension and for extensions of 5 or more characters longer than it, and toggled
  // between its last character and '~' ('_' after '~') when it already is the backup extension.
  std::string BackupName() const;

  // ---- dialogs ----
  // The open dialog. 0 when cancelled; 1 for one file; with OFN_ALLOWMULTISELECT the offset of
  // the first name in the buffer (0 when none was chosen).
  int AskOpen(const char *title);
  // The save dialog; true for OK.
  bool AskSave(const char *title);
  // The image filter (ImageFileFilter), the preset as name, then AskSaveName; the preset is not
  // kept as the external name. 0 when cancelled.
  int AskImageName(const char *preset, uint32_t flags, const char *title);
  // Stores flags as the save flags and asks the name: a preset external name is taken (made a
  // full path and copied into the buffer unless 0x200), 0x20 runs the open dialog, else the
  // save dialog with the options of the save mode; then the save mode is resolved. 0 when
  // cancelled, else the dialog's result.
  int AskSaveName(uint32_t flags, const char *title);

  // ---- xdf storage ----
  // The name in use as a file-name entry (aux 33056 + flag).
  const char *WriteTo(xdfile &xdf, bool flag) const;
  // The n-th file-name entry becomes the name; null or the error text.
  const char *ReadFrom(int32_t n, xdfile &xdf, bool &flag);

  // ---- messages ----
  // "name :\n\ntext" in a file error box owned by the owner; nothing for a null or empty text.
  void ErrorBox(const char *text, const char *caption) const;
  void Error(const char *text) const { ErrorBox(text, nullptr); }

  // ---- saving (save modes, numbered names, safe saving) ----
  // Settles the save mode against the file of the name: may ask (modes 3 and 6); false when
  // the user cancelled (the save flags are then 0).
  bool ResolveSaveMode();
  // Resolves the mode and opens or creates file (whose class fits the format) under the name
  // in use; true on success. A created or updated file replaces the old one (which is kept
  // under the backup name when asked) only when it is closed cleanly. Failures are reported.
  // The external name is cleared in every case.
  bool OpenForSave(DataFile &file);
  // A new data-file object of the format into file (none for formats without one); with save
  // flag 0x40 it is opened by OpenForSave (and dropped when that fails). True when an object
  // remains.
  bool CreateDataFile(std::unique_ptr<DataFile> &file);
  // Asks the name (AskSaveName), runs the comment dialog when given (anything but OK gives
  // null; a dialog without a caption of its own takes the chosen name), then CreateDataFile.
  std::unique_ptr<DataFile> CreateSaveFile(uint32_t flags, const char *title,
                                           CmntDialog *commentDialog = nullptr);
  bool PrepareSaveFile(std::unique_ptr<DataFile> &file, uint32_t flags, const char *title,
                       CmntDialog *commentDialog = nullptr);
  // Saving by a writer that makes its file by name (image writers, libraries): the writer is
  // given a temporary name beside the file of the name in use, which takes the file's place
  // only when the writer returned null and the file was flushed; in mode 1 with a backup
  // extension the old file is then kept under the backup name (asked first when that cannot
  // be made). Null on success, "" when the user declined, the writer's text, "Die Datei konnte
  // nicht gelöscht werden!" for a file that may not be replaced, else failText. Nothing is
  // shown.
  const char *WriteFile(const std::function<const char *(const char *)> &writer,
                        const char *failText) const;
  // Mode 5: the name in use becomes the first free numbered name (width digits before the
  // extension). The name in use is copied into the buffer. Null or the overflow message.
  const char *NumberName(int width);

protected:
  // The buffer's name becomes the external name, so that no dialog asks for a name.
  void UseBufferAsExternal();

private:
  friend class FNameCounter;
  // The buffer, cut at its first zero (multi-select results hold several names).
  std::string BufferText() const { return std::string(buffer_.c_str()); }
  void StoreBuffer(std::string text);
  // The name in use, writable in place: an outside name is first copied into the buffer, which
  // then stands in for it as the external name.
  char *MutableText();
  platform::FileDialogSpec DialogSpec(const char *title) const;
  // The open dialog of the dialog data, with the must-exist check made here.
  int RunOpenDialog(const char *title);

  // Dialog data.
  uint32_t dlgFlags_;
  uint32_t dlgError_ = 0;
  std::string buffer_;
  int capacity_ = 260; // grows to the longest name set
  std::string filter_;
  int filterIndex_ = 0;
  std::string initialDir_;
  std::string defaultExt_;

  const char *external_ = nullptr; // not owned
  bool externalIsBuffer_ = false;  // the external name is the buffer itself
  uint32_t format_ = FNameXdf;
  uint32_t saveFlags_ = 0;
  platform::Window *owner_ = nullptr;
  char backupExt_[8] = {};
};

// The filter of image files for the open and save dialogs.
extern const char *const ImageFileFilter;

// Opens the file of the name's preset external name, or of the one the user picks in the open
// dialog under title, read-only; the external name is cleared afterwards. The handle (> 0); 0
// when the user cancelled (no error text); below 0 on failure, with error and the caption
// "Fehler beim Öffnen der Datei" (otherwise the caption is "Fehler").
int OpenImportFile(FName &name, const char *title, const char *&error, const char *&caption);
// The same choice without opening: true when a preset external name exists or the user chose
// a file.
bool AskImportFileName(FName &name, const char *title);

// File times as seconds since 1 January 1601: which 0 the creation time (the last write where
// the file system records none), 1 the last access, 2 and above the last write. False when the
// file cannot be opened or its time not read.
bool GetFileTimeSec(const char *name, double &seconds, int which);
// A time in 100-nanosecond units since 1601 (low and high 32 bits) in seconds.
double FileTimeToSec(uint32_t low, uint32_t high);
// The same time in its 100-nanosecond form; false as GetFileTimeSec.
bool GetFileTime(const char *name, uint64_t &time, int which);
