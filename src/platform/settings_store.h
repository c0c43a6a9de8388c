#pragma once
// The program's settings: keys addressed by backslash-separated paths below the program root
// ("Software\\Qantrel\\Orvalis\\Frame"), each with sub-keys and typed values. A 32-bit integer,
// a string and a binary value are kept apart: reading a value as another type finds nothing.
// The value with the empty name is the key's default value.
//
// One text file holds one root (registry.ini for the current user, machine.ini for the
// machine-wide settings). Every operation sees the file as it is now, and every change writes it
// again at once, atomically (temporary file, fsync, rename), under a lock that all programs
// writing the file take, so that each change reaches the file value by value, beside what other
// programs wrote; a change edits only its own line, so comments and lines written by hand stay.
// A change reads the file once and writes it once. A value written again as this program last
// read or wrote it is no change: the file keeps what another program wrote since. Inside a
// SettingsStore::Batch the stores of its file share one reading and write once at its end.
// Names of keys and values compare without regard to case; the stored spelling is kept.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's root key; the settings file stands for it.
inline constexpr const char *kSettingsRoot = "Software\\Qantrel\\Orvalis";

enum class SettingsHive { CurrentUser, LocalMachine };

enum class SettingsType { Dword, String, Binary };

struct SettingsChange;

struct SettingsValueInfo {
  std::string name;
  SettingsType type;
};

class SettingsStore {
public:
  // The file of the hive in ConfigDir().
  explicit SettingsStore(SettingsHive hive = SettingsHive::CurrentUser);
  // A store kept in the given file.
  explicit SettingsStore(std::filesystem::path file);
  ~SettingsStore();
  SettingsStore(const SettingsStore &) = delete;
  SettingsStore &operator=(const SettingsStore &) = delete;

  // $ORVALIS_CONFIG_DIR when set, else $XDG_CONFIG_HOME/Qantrel/Orvalis (XDG default ~/.config).
  // Empty when no folder can be found.
  static std::filesystem::path ConfigDir();
  // registry.ini (current user) or machine.ini in ConfigDir(); empty without a folder.
  static std::filesystem::path FileOf(SettingsHive hive);
  const std::filesystem::path &File() const { return file_; }

  // Keys. Paths must lie at or below kSettingsRoot; the root always exists.
  bool CreateKey(std::string_view key); // creates missing parents too; true when it exists now
  bool KeyExists(std::string_view key);
  bool DeleteKey(std::string_view key); // with everything below it; the root cannot go
  // Sub-key names and values of a key, ordered by name; nullopt when the key does not exist.
  std::optional<std::vector<std::string>> SubKeys(std::string_view key);
  std::optional<std::vector<SettingsValueInfo>> Values(std::string_view key);

  // Values. A read answers nullopt when the key or value is missing or of another type.
  std::optional<std::uint32_t> ReadDword(std::string_view key, std::string_view name);
  std::optional<std::string> ReadString(std::string_view key, std::string_view name);
  std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view key, std::string_view name);
  std::optional<SettingsType> TypeOf(std::string_view key, std::string_view name);

  // A write replaces a value of the same name whatever its type; a key missing is made with it.
  // False when the file could not be written (the file is then unchanged) or at a limit.
  bool WriteDword(std::string_view key, std::string_view name, std::uint32_t value);
  bool WriteString(std::string_view key, std::string_view name, std::string_view text);
  bool WriteBinary(std::string_view key, std::string_view name, std::span<const std::uint8_t> data);
  // False when it was missing, or missing when this program last looked (another program wrote
  // it since).
  bool DeleteValue(std::string_view key, std::string_view name);
  // After a read found the value missing, the program goes on with standIn in its place:
  // writing that back is then no change of its own, and the file keeps what another program
  // writes meanwhile.
  void NoteDefault(std::string_view key, std::string_view name, std::uint32_t standIn);
  void NoteDefault(std::string_view key, std::string_view name, std::string_view standIn);
  // Several string values of one key in one rewrite of the file; all or none are written.
  struct NamedText {
    std::string name;
    std::string text;
  };
  bool WriteStrings(std::string_view key, std::span<const NamedText> values);

  // Limits: key names of at most 255 bytes, value names of at most 16383 bytes, at most 512
  // levels below the root, and a file of at most 64 MiB with at most 100000 keys and 1000000
  // values. A damaged file is read as far as it makes sense; what breaks a limit is skipped.
  static constexpr std::size_t kMaxKeyName = 255;
  static constexpr std::size_t kMaxValueName = 16383;
  static constexpr std::size_t kMaxDepth = 512;
  static constexpr std::size_t kMaxFileBytes = 64u << 20;
  static constexpr std::size_t kMaxKeys = 100000;
  static constexpr std::size_t kMaxValues = 1000000;

  // The parsed file (internal).
  struct Value;
  struct Node;
  struct Tree;

  // Many changes in a row (a restored recent list, the start-up): while a batch of a file is
  // open on this thread, every store of that file reads it once and keeps what it changes in
  // memory; the outermost batch writes the result when it ends, in one rewrite, or none when the
  // text is as the file holds it; when another program wrote the file meanwhile, the batch's
  // changes are made on what the file holds then. Reads inside see the batch's changes (and
  // not what other programs write meanwhile), so a batch lasts one command. Batches of one file
  // nest. A failed write at the end leaves the file as it was, though the writes inside the
  // batch answered true. An empty path makes no batch.
  class Batch {
  public:
    explicit Batch(SettingsHive hive = SettingsHive::CurrentUser);
    explicit Batch(const std::filesystem::path &file);
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    struct State;

  private:
    State *state_ = nullptr;
  };

private:
  bool Load();                      // reads the file; false when it exists but is unusable
  Node *Find(std::string_view key); // after Load
  // After Load: makes the changes on the tree and its text and writes the text (in a batch: at
  // its end); on failure forgets what was loaded. `changed` tells whether any changed the tree.
  bool Apply(std::span<const SettingsChange> changes, bool *changed = nullptr);
  bool KnownKey(std::string_view key); // held by the last reading, which the file still is
  // The value as the file holds it (null when missing), noted as seen by this program.
  const Value *Look(std::string_view key, std::string_view name);
  bool SetValues(std::string_view key, const Value *first, std::size_t count);
  void NoteDefault(std::string_view key, std::string_view name, const Value &standIn);

  std::filesystem::path file_;
  Tree *tree_ = nullptr; // the last reading of this thread or the open batch's, after Load
};

} // namespace platform
