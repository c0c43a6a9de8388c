#pragma once
// The main client's user tool buttons and event bindings: one list sorted by entry id (base
// 15970 + slot). Slots 0-19 are the buttons of the general toolbar (commands 15970-15989), slots
// -1 and below bind command-language code to events of windows and data sets. The list travels
// in projects and xdf files as type-41 records.

#include <cstdint>
#include <string>
#include <vector>

class DDataHead;
class xdfile;
struct IndexMove;

inline constexpr int kToolButtonBase = 15970;
inline constexpr int kToolButtonSlots = 20;
inline constexpr int kToolButtonLast = kToolButtonBase + kToolButtonSlots - 1; // 15989
// The lowest slot the free-slot search gives out; stored slots are signed bytes.
inline constexpr int kLowestBindingSlot = -127;
// Event code of a changed data set.
inline constexpr int kDataSetEventCode = 513;
// A binding's target word naming data set index i.
inline constexpr int32_t kDataSetTarget = 0x10000;

// Options of an entry.
inline constexpr int32_t kToolStatement = 0x01;  // the command line is a statement, not a file
inline constexpr int32_t kToolQueueModes = 0x06; // bits 1-2: queue mode of a binding

struct UserToolEntry {
  int32_t id = 0;
  int32_t options = 0;
  // Button: the label text with its zero; binding: the target words, little-endian.
  std::vector<uint8_t> data;
  std::string commandLine; // never empty
  // Read from a file whose commands the person has not allowed: kept and saved as it is, but
  // a click or an event never runs it. Not stored in the record.
  bool inactive = false;

  int Slot() const { return id - kToolButtonBase; }
  bool IsButton() const { return Slot() >= 0; }
  // A button's label text (up to the zero).
  std::string Label() const;
  // A binding's target words.
  std::vector<int32_t> Words() const;
  void SetWords(const std::vector<int32_t> &words);
  // The first word carries an event mask (bit 31 set).
  bool HasMaskWord() const;
  // The target words after the mask word.
  std::vector<int32_t> Targets() const;
  // Queue mode of a binding: 1 when options bits 1-2 are not 0, else 0.
  int QueueMode() const { return (options & kToolQueueModes) ? 1 : 0; }
};

// The record with which the command language defines a binding: n targets after the mask.
struct BindingDefinition {
  uint32_t count = 0; // number of targets
  int32_t mask = 0;   // event mask (bits 4-11) and sub-code (bits 0-3); 0 = none
  const int32_t *targets = nullptr;
};
// The most targets one binding takes (its words must fit the record's 16-bit length).
inline constexpr uint32_t kMaxBindingTargets = 16000;

class UserToolList {
public:
  // A definition for a button is its text (null: the data stays); for a binding a
  // BindingDefinition. Null when the command line is empty or the slot cannot be stored.
  UserToolEntry *Define(int slot, const char *buttonText, const char *commandLine, int32_t options);
  UserToolEntry *DefineBinding(int slot, const BindingDefinition *definition,
                               const char *commandLine, int32_t options);
  bool Remove(int slot);
  // Bit 0: every tool button, bit 1: every binding; true when any went.
  bool RemoveKinds(int mask);
  // The lowest free slot from -127 upwards; 0 when -127 to -1 are all taken.
  int FreeBindingSlot() const;
  UserToolEntry *Find(int id);
  const UserToolEntry *Find(int id) const;
  int ToolButtonCount() const;
  const std::vector<UserToolEntry> &Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  // Every entry becomes inactive (or active again); HasInactive: any entry is.
  void SetAllInactive(bool inactive);
  bool HasInactive() const;

  // A window went: its number leaves every binding; bindings left without targets go.
  bool RemoveWindow(int32_t windowNumber);
  // Data sets moved or were inserted or deleted: the data-set targets follow them.
  void RenumberDataSets(const IndexMove &move);
  // Data set index went: targets naming it go (bindings left without targets go too).
  bool RemoveDataSet(int32_t index);

  // The next binding at or after position that matches event code of window; -1 when none.
  // windowKind: the WindowKind number of the window (below 10).
  int MatchEvent(int position, int32_t window, int windowKind, int32_t code) const;
  // The next binding at or after position with a data-set target whose set exists and is
  // marked changed; number receives that set's index + 1. -1 when none.
  int MatchChangedDataSet(int position, const DDataHead &sets, int32_t &number) const;

  // Every entry as one type-41 record; null or the first error text.
  const char *SaveTo(xdfile &file) const;
  // The type-41 entry with that ordinal; null or an error text (a damaged record is skipped).
  const char *LoadObject(xdfile &file, int32_t index);
  // The next count type-41 entries from the file's current entry on.
  const char *LoadFrom(xdfile &file, uint32_t count);
  // Checks and loads one record; null when it is damaged.
  UserToolEntry *LoadRecord(const uint8_t *record, std::size_t size);

private:
  UserToolEntry *Place(int slot, const char *commandLine, int32_t options);
  std::vector<UserToolEntry> entries_;
};

// The type-41 record of an entry.
std::vector<uint8_t> EncodeUserToolRecord(const UserToolEntry &entry);
// A button's label: text, "\nToolButton %d: " with slot + 1, then the command line.
std::string MakeToolButtonLabel(int slot, const char *text, const char *commandLine);
// The caption (before the first line feed) and the hint (after it, empty without one).
void SplitToolButtonLabel(const std::string &label, std::string &caption, std::string &hint);
