/*
 * Keeps user tool buttons and event bindings in one vector sorted by command id and converts them
 * to and from file records. Buttons have slots from 0 up and bindings negative ones, with id =
 * kToolButtonBase + slot. The data bytes of a button hold its label with a closing zero, those of
 * a binding 32-bit words: an optional mask and then the targets. Definitions and loaded records
 * both go through Place, which keeps ids unique and in order. When windows or data sets go or
 * move, the target words are rewritten here too.
 */
#include "app/tools/user_tool_list.h"

#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "datasets/model/data_head.h"
#include "ui/dialog/client_request.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kRecordHead = 10;  // the data starts here
// This bit alone tells a mask from a target, so the first target of a binding without a mask must
// not be negative.
constexpr int32_t kMaskFlag = INT32_MIN; // bit 31 of the mask word

// The most bytes a label may take: its length field is 16 bits, with the zero.
constexpr std::size_t kMaxLabelBytes = 0xFFFE;

bool StorableSlot(int slot) { return slot >= kLowestBindingSlot && slot < kToolButtonSlots; }

// Data set i, counted from 0, is stored as kDataSetTarget + i.
bool IsDataSetTarget(int32_t word) { return word >= kDataSetTarget && word < 2 * kDataSetTarget; }

} // namespace

// --- entries ---------------------------------------------------------------------------------

std::string UserToolEntry::Label() const {
  // Data without a zero is taken whole, as find then answers the end.
  const auto end = std::find(data.begin(), data.end(), uint8_t{0});
  return std::string(data.begin(), end);
}

std::vector<int32_t> UserToolEntry::Words() const {
  // Bytes left over after the last full word are ignored: 10 bytes give 2 words.
  std::vector<int32_t> words(data.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<int32_t>(GetU32(data.data() + 4 * i));
  return words;
}

void UserToolEntry::SetWords(const std::vector<int32_t> &words) {
  data.assign(words.size() * 4, 0);
  for (std::size_t i = 0; i < words.size(); ++i)
    PutU32(data.data() + 4 * i, static_cast<uint32_t>(words[i]));
}

bool UserToolEntry::HasMaskWord() const {
  return data.size() >= 4 && (GetU32(data.data()) & 0x80000000u);
}

std::vector<int32_t> UserToolEntry::Targets() const {
  std::vector<int32_t> words = Words();
  if (HasMaskWord())
    words.erase(words.begin());
  return words;
}

// Caption and hint share one string, parted by a line feed: slot 0 with text "Run" and command "x"
// gives "Run", a line feed and "ToolButton 1: x". Define adds the closing zero, so the longest
// label takes 0xFFFE + 1 = 0xFFFF bytes, which a 16-bit length still holds.
std::string MakeToolButtonLabel(int slot, const char *text, const char *commandLine) {
  std::string label = text ? text : "";
  label += "\nToolButton " + std::to_string(slot + 1) + ": ";
  label += commandLine ? commandLine : "";
  if (label.size() > kMaxLabelBytes)
    CutUtf8(label, kMaxLabelBytes);
  return label;
}

void SplitToolButtonLabel(const std::string &label, std::string &caption, std::string &hint) {
  // The first line feed separates the parts. Without one the whole label becomes the caption and
  // the hint stays empty.
  const std::size_t lf = label.find('\n');
  caption = label.substr(0, lf);
  hint = lf == std::string::npos ? std::string() : label.substr(lf + 1);
}

// --- definitions ------------------------------------------------------------------------------

UserToolEntry *UserToolList::Place(int slot, const char *commandLine, int32_t options) {
  // An empty command line is refused rather than taken as a removal, and the list stays as it was.
  if (!commandLine || !*commandLine || !StorableSlot(slot))
    return nullptr;
  const int32_t id = kToolButtonBase + slot;
  // The binary search relies on ascending ids, and inserting at the position found preserves that
  // order. The pointer returned below holds only until the next insertion or removal, since the
  // vector may move its elements.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const UserToolEntry &e, int32_t v) { return e.id < v; });
  if (it == entries_.end() || it->id != id) {
    UserToolEntry fresh;
    fresh.id = id;
    it = entries_.insert(it, std::move(fresh));
  }
  // Redefining an entry makes it active again but leaves its data, which the callers replace if
  // they have new data.
  it->commandLine = commandLine;
  it->options = options;
  it->inactive = false;
  return &*it;
}

UserToolEntry *UserToolList::Define(int slot, const char *buttonText, const char *commandLine,
                                    int32_t options) {
  if (slot < 0)
    return nullptr;
  UserToolEntry *e = Place(slot, commandLine, options);
  if (e && buttonText) {
    const std::string label = MakeToolButtonLabel(slot, buttonText, commandLine);
    e->data.assign(label.begin(), label.end());
    e->data.push_back(0);
  }
  return e;
}

UserToolEntry *UserToolList::DefineBinding(int slot, const BindingDefinition *definition,
                                           const char *commandLine, int32_t options) {
  // All checks on the definition come before Place, so a refused one leaves an existing binding
  // unchanged.
  if (slot >= 0 || (definition && definition->count > kMaxBindingTargets) ||
      (definition && definition->count && !definition->targets))
    return nullptr;
  UserToolEntry *e = Place(slot, commandLine, options);
  if (e && definition) {
    // A mask of 0 stores no mask word at all. Mask 0x10 with targets 4 and 12 becomes 0x80000010,
    // 4, 12; without the mask just 4, 12.
    const std::size_t first = definition->mask != 0 ? 1 : 0;
    std::vector<int32_t> words(first + definition->count);
    if (first)
      words[0] = definition->mask | kMaskFlag;
    for (uint32_t k = 0; k < definition->count; ++k)
      words[first + k] = definition->targets[k];
    e->SetWords(words);
  }
  return e;
}

bool UserToolList::Remove(int slot) {
  const int32_t id = kToolButtonBase + slot;
  const auto n = std::erase_if(entries_, [id](const UserToolEntry &e) { return e.id == id; });
  return n != 0;
}

bool UserToolList::RemoveKinds(int mask) {
  const auto n = std::erase_if(entries_, [mask](const UserToolEntry &e) {
    // Bit 0 of mask selects the buttons and bit 1 the bindings, so 3 empties the list.
    return e.IsButton() ? (mask & 1) != 0 : (mask & 2) != 0;
  });
  return n != 0;
}

void UserToolList::SetAllInactive(bool inactive) {
  for (UserToolEntry &e : entries_)
    e.inactive = inactive;
}

bool UserToolList::HasInactive() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const UserToolEntry &e) { return e.inactive; });
}

int UserToolList::FreeBindingSlot() const {
  // Slots are tried from the lowest up to -1. The answer 0 can mean that none is free because slot
  // 0 belongs to a tool button.
  for (int slot = kLowestBindingSlot; slot <= -1; ++slot)
    if (!Find(kToolButtonBase + slot))
      return slot;
  return 0;
}

UserToolEntry *UserToolList::Find(int id) {
  for (UserToolEntry &e : entries_)
    if (e.id == id)
      return &e;
  return nullptr;
}

const UserToolEntry *UserToolList::Find(int id) const {
  // The cast is harmless because the other overload does not modify the list.
  return const_cast<UserToolList *>(this)->Find(id);
}

int UserToolList::ToolButtonCount() const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto &e) { return e.IsButton(); }));
}

// --- targets ----------------------------------------------------------------------------------

namespace {

// Drops the words that match from every binding; bindings left without targets go.
template <class Match> bool DropTargets(std::vector<UserToolEntry> &entries, Match match) {
  bool any = false;
  for (UserToolEntry &e : entries) {
    if (e.IsButton())
      continue;
    std::vector<int32_t> words = e.Words();
    // The search starts behind the mask word, which could otherwise be taken for a target and
    // removed.
    const std::size_t first = e.HasMaskWord() ? 1 : 0;
    const auto end =
        std::remove_if(words.begin() + static_cast<std::ptrdiff_t>(first), words.end(), match);
    if (end == words.end())
      continue;
    words.erase(end, words.end());
    e.SetWords(words);
    any = true;
  }
  // A mask alone does not keep a binding, as Targets leaves it out.
  std::erase_if(entries,
                [](const UserToolEntry &e) { return !e.IsButton() && e.Targets().empty(); });
  return any;
}

} // namespace

bool UserToolList::RemoveWindow(int32_t windowNumber) {
  // Kind numbers (below 10) and data sets are not window numbers.
  if (windowNumber < 10 || IsDataSetTarget(windowNumber))
    return false;
  return DropTargets(entries_, [windowNumber](int32_t w) { return w == windowNumber; });
}

bool UserToolList::RemoveDataSet(int32_t index) {
  if (index < 0 || index >= kDataSetTarget)
    return false;
  return DropTargets(entries_, [index](int32_t w) { return w == kDataSetTarget + index; });
}

void UserToolList::RenumberDataSets(const IndexMove &move) {
  for (UserToolEntry &e : entries_) {
    if (e.IsButton())
      continue;
    std::vector<int32_t> words = e.Words();
    bool changed = false;
    for (std::size_t i = e.HasMaskWord() ? 1 : 0; i < words.size(); ++i) {
      if (!IsDataSetTarget(words[i]))
        continue;
      const int moved = MapMovedIndex(words[i] - kDataSetTarget, move);
      // A result outside the valid range leaves the target as it is; otherwise the new word could
      // turn into something other than a data set. A set moved from index 2 to 5 changes its word
      // from kDataSetTarget + 2 to kDataSetTarget + 5.
      if (moved >= 0 && moved < kDataSetTarget && moved != words[i] - kDataSetTarget) {
        words[i] = kDataSetTarget + moved;
        changed = true;
      }
    }
    if (changed)
      e.SetWords(words);
  }
}

int UserToolList::MatchEvent(int position, int32_t window, int windowKind, int32_t code) const {
  // Callers pass the last hit plus 1 to go on, and get -1 at the end.
  for (int i = std::max(position, 0); i < static_cast<int>(entries_.size()); ++i) {
    const UserToolEntry &e = entries_[static_cast<std::size_t>(i)];
    if (e.IsButton())
      continue;
    const std::vector<int32_t> words = e.Words();
    if (words.empty())
      continue;
    if (e.HasMaskWord()) {
      const uint32_t mask = static_cast<uint32_t>(words[0]);
      // The code must share one of bits 4 to 11 with the mask, and its low four bits must equal
      // the mask's unless those are 0. Mask 0x80000013 accepts code 0x13, but refuses 0x23 for the
      // upper bits and 0x12 for the lower.
      if ((mask & 0xFF0u & static_cast<uint32_t>(code)) == 0)
        continue;
      if ((mask & 0xF) != 0 && (mask & 0xF) != (static_cast<uint32_t>(code) & 0xF))
        continue;
    }
    // Targets from 0 to 9 are also compared with the window's kind, so one binding can cover every
    // window of that kind.
    for (std::size_t k = e.HasMaskWord() ? 1 : 0; k < words.size(); ++k)
      if (words[k] == window || (words[k] >= 0 && words[k] < 10 && words[k] == windowKind))
        return i;
  }
  return -1;
}

int UserToolList::MatchChangedDataSet(int position, const DDataHead &sets, int32_t &number) const {
  for (int i = std::max(position, 0); i < static_cast<int>(entries_.size()); ++i) {
    const UserToolEntry &e = entries_[static_cast<std::size_t>(i)];
    if (e.IsButton())
      continue;
    for (int32_t w : e.Targets()) {
      if (!IsDataSetTarget(w))
        continue;
      // A target whose data set no longer exists gives null and is passed over.
      const BrelixData *set = sets.GetAt(static_cast<uint32_t>(w - kDataSetTarget));
      if (set && (set->flags & DsChanged)) {
        // Only the first changed set of the binding is reported, counted from 1, so that 0 is
        // never a data-set number.
        number = w - kDataSetTarget + 1;
        return i;
      }
    }
  }
  return -1;
}

// --- records ----------------------------------------------------------------------------------

std::vector<uint8_t> EncodeUserToolRecord(const UserToolEntry &entry) {
  const std::size_t length = entry.data.size();
  // Layout: the data offset in byte 1, the slot as a signed byte in 2, the low byte of the options
  // in 3, the data length in 8 and 9, then the data and the command line with its zero. With 6
  // data bytes and a command of 4 the record takes 10 + 6 + 4 + 1 = 21 bytes.
  std::vector<uint8_t> r(kRecordHead + length + entry.commandLine.size() + 1, 0);
  r[1] = static_cast<uint8_t>(kRecordHead);
  r[2] = static_cast<uint8_t>(static_cast<int8_t>(entry.Slot()));
  r[3] = static_cast<uint8_t>(entry.options);
  PutU16(r.data() + 8, static_cast<uint32_t>(std::min<std::size_t>(length, 0xFFFF)));
  if (length)
    std::memcpy(r.data() + kRecordHead, entry.data.data(), length);
  if (!entry.commandLine.empty())
    std::memcpy(r.data() + kRecordHead + length, entry.commandLine.data(),
                entry.commandLine.size());
  return r;
}

UserToolEntry *UserToolList::LoadRecord(const uint8_t *record, std::size_t size) {
  if (!record || size < kRecordHead || record[0] != 0 || static_cast<int8_t>(record[1]) <= 0 ||
      record[4] != 0)
    return nullptr;
  // The data is found through the stored offset and not through kRecordHead, so a record with a
  // longer head loads as well.
  const std::size_t dataAt = static_cast<std::size_t>(static_cast<int8_t>(record[1]));
  const int slot = static_cast<int8_t>(record[2]);
  std::size_t length = GetU16(record + 8);
  if (dataAt > size)
    return nullptr;
  if (length == 0) {
    // A zero-terminated text, the zero counted with the data.
    const void *zero = std::memchr(record + dataAt, 0, size - dataAt);
    if (!zero)
      return nullptr;
    length = static_cast<std::size_t>(static_cast<const uint8_t *>(zero) - (record + dataAt)) + 1;
  }
  // Comparing with the rest of the record avoids a sum; the test of dataAt above keeps the
  // subtraction from wrapping.
  if (length > size - dataAt)
    return nullptr;
  const std::size_t lineAt = dataAt + length;
  // The command line must end inside the record. If the data reaches to the last byte, nothing is
  // left to search and the record is refused.
  const void *end = std::memchr(record + lineAt, 0, size - lineAt);
  if (!end)
    return nullptr;
  const std::string line(reinterpret_cast<const char *>(record + lineAt),
                         static_cast<const uint8_t *>(end) - (record + lineAt));
  // Place still refuses a slot out of range or an empty command line. A record for a slot in use
  // replaces that entry.
  UserToolEntry *e = Place(slot, ToUtf8(line).c_str(), record[3]);
  if (e)
    e->data.assign(record + dataAt, record + lineAt);
  return e;
}

const char *UserToolList::SaveTo(xdfile &file) const {
  for (const UserToolEntry &e : entries_) {
    const std::vector<uint8_t> r = EncodeUserToolRecord(e);
    // The first error ends the loop; entries written before it stay in the file.
    if (const char *text = file.WriteBlob(XDF_USER_BUTTON, r.data(), r.size(), 0))
      return text;
  }
  return nullptr;
}

namespace {

// Reads the type-41 entry at directory index into bytes.
const char *ReadToolRecord(xdfile &file, uint32_t index, std::vector<uint8_t> &bytes) {
  file.SetCurrentEntry(index);
  uint32_t size = 0;
  if (const char *text = file.ReadEntrySize(-1, XDF_USER_BUTTON, size))
    return text;
  // Set again so that the blob is read from the same entry, wherever the size query left the
  // position.
  file.SetCurrentEntry(index);
  NewStr raw;
  if (const char *text = file.ReadBlob(-1, XDF_USER_BUTTON, raw))
    return text;
  // The bytes are copied out because raw ends with this function.
  bytes.assign(reinterpret_cast<const uint8_t *>(raw.text),
               reinterpret_cast<const uint8_t *>(raw.text) + size);
  return nullptr;
}

} // namespace

const char *UserToolList::LoadObject(xdfile &file, int32_t index) {
  const int32_t at = file.FindEntry(index, XDF_USER_BUTTON);
  if (at < 0)
    return file.ErrorText(DFE_UNKNOWN_OBJECT);
  std::vector<uint8_t> bytes;
  if (const char *text = ReadToolRecord(file, static_cast<uint32_t>(at), bytes))
    return text;
  // A record that LoadRecord refuses is not reported: the answer is still null, and the list
  // simply gains nothing.
  LoadRecord(bytes.data(), bytes.size());
  return nullptr;
}

const char *UserToolList::LoadFrom(xdfile &file, uint32_t count) {
  // The search starts at the file's current entry and goes on behind each record found, so none is
  // read twice. If fewer than count turn up, an error is returned, but the entries loaded so far
  // remain.
  uint32_t from = file.CurrentEntry();
  for (uint32_t k = 0; k < count; ++k) {
    const int32_t at = file.FindEntryFrom(XDF_USER_BUTTON, from);
    if (at < 0)
      return file.ErrorText(DFE_UNKNOWN_OBJECT);
    std::vector<uint8_t> bytes;
    if (const char *text = ReadToolRecord(file, static_cast<uint32_t>(at), bytes))
      return text;
    LoadRecord(bytes.data(), bytes.size());
    from = static_cast<uint32_t>(at) + 1;
    // Leaves the file positioned behind the last record read, where the caller can continue.
    file.SetCurrentEntry(from);
  }
  return nullptr;
}
