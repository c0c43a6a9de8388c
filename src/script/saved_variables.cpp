/*
 * Writes the command language's variables into a project container and reads them back.
 * SaveVariables builds one block, a fixed header and one fixed-size item per variable, then
 * appends an entry for each array or text in item order. RestoreVariables checks the whole block,
 * clears the symbol table and walks the items and the following entries in step, so both sides
 * must agree on which kinds own an entry. A returned text is an error; losses that do not stop the
 * work are reported through the warning.
 */
#include "script/saved_variables.h"

#include "base/array/arry.h"
#include "base/datafile/data_file_error.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "datasets/model/brelix_data.h"
#include "script/script_context.h"
#include "script/script_lexer.h"
#include "script/script_values.h"
#include "script/symbol_table.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace symtab;

namespace {

// Header layout, little-endian: the header size as 16 bits at 2, then 32-bit counts at 4 (items
// with an entry of their own), 8 (variables not saved), 12 (items) and 16 (items from the
// predeclared run).
constexpr uint32_t kHeader = 20;
// Item layout: 16 bytes of name, the kind as 16 bits at 16, and 8 payload bytes at 18, which makes
// 26.
constexpr uint32_t kItem = 26;

void Put16(std::vector<unsigned char> &b, size_t at, uint16_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void Put32(std::vector<unsigned char> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
uint16_t Get16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t Get32(const unsigned char *p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The predeclared run V0..V9 (entries sharing V0's handler), then the user slots.
std::vector<int32_t> SavedSlots(int32_t &predeclared) {
  std::vector<int32_t> slots;
  const ScriptHandler h = SymbolTable::At(kV0).handler;
  // The run ends at the first entry with another handler or without a name; its length goes out
  // through the parameter, as the caller cannot tell the two groups apart otherwise.
  for (int32_t i = kV0; i < kSce && SymbolTable::At(i).handler == h && SymbolTable::At(i).name[0];
       ++i)
    slots.push_back(i);
  predeclared = static_cast<int32_t>(slots.size());
  // Slot kUis itself is left out, and restoring refuses it in the same way. A slot without a name
  // is unused.
  for (int32_t i = kUis + 1; i < kUie; ++i)
    if (SymbolTable::At(i).name[0])
      slots.push_back(i);
  return slots;
}

// Kinds a stored item may name: numbers and handles by their item, arrays, texts and the
// references by an entry of their own.
bool StorableKind(int16_t kind) {
  // Wider than what SaveVariables writes: it counts SvForeignArray and SvMissing as not saved,
  // while RestoreVariables can still rebuild both.
  return kind == SvNumberRef || kind == SvNumber || SvIsHandleKind(kind) ||
         kind == SvForeignArray || kind == SvArrayVar || kind == SvTempText || kind == SvTextVar ||
         kind == SvMissing;
}

// Whether a stored name may become a user variable: VAR takes only a name that reads as a new
// name or as a user variable, so a stored SQRT or EXEC cannot hide the built-in for the session.
bool FreeVariableName(const char *name) {
  ScriptLexer lexer;
  lexer.Start(name, static_cast<int32_t>(std::strlen(name)));
  const int32_t token = lexer.Next();
  // AtEnd makes the single token cover the whole name, so a valid name followed by anything else
  // is refused.
  return !lexer.error && lexer.AtEnd() && (token == TokName || token == TokVariable);
}

} // namespace

const char *SaveVariables(xdfile &container, uint16_t aux, NewStr &warning) {
  int32_t predeclared = 0;
  const std::vector<int32_t> slots = SavedSlots(predeclared);
  std::vector<int32_t> saved;
  uint32_t withEntry = 0, notSaved = 0, savedPredeclared = 0;
  for (size_t k = 0; k < slots.size(); ++k) {
    const int16_t kind = SymbolTable::At(slots[k]).value.kind;
    // Numbers and handles fit into the item's eight payload bytes, so they need no entry and are
    // not counted as having one.
    if (kind == SvNumberRef || kind == SvNumber || SvIsHandleKind(kind)) {
    } else if (kind == SvArrayVar || kind == SvTempText || kind == SvTextVar) {
      ++withEntry;
    } else {
      ++notSaved;
      continue;
    }
    saved.push_back(slots[k]);
    // The predeclared slots come first in the list and skipping keeps the order, so this one count
    // tells the reader which items belong to them.
    if (static_cast<int32_t>(k) < predeclared)
      ++savedPredeclared;
  }
  std::vector<unsigned char> block(kHeader + kItem * saved.size(), 0);
  Put16(block, 2, kHeader);
  Put32(block, 4, withEntry);
  Put32(block, 8, notSaved);
  Put32(block, 12, static_cast<uint32_t>(saved.size()));
  Put32(block, 16, savedPredeclared);
  for (size_t k = 0; k < saved.size(); ++k) {
    const SymbolEntry &e = SymbolTable::At(saved[k]);
    const size_t at = kHeader + kItem * k;
    std::memcpy(&block[at], e.name, 16);
    Put16(block, at + 16, static_cast<uint16_t>(e.value.kind));
    // For arrays and texts the payload holds a pointer, which means nothing in another session;
    // those eight bytes stay zero.
    if (e.value.kind == SvNumberRef || e.value.kind == SvNumber || SvIsHandleKind(e.value.kind))
      std::memcpy(&block[at + 18], e.value.payload, 8); // little-endian host
  }
  if (const char *text = container.WriteBlob(XDF_CMD_VARIABLE, block.data(), block.size(), aux))
    return text;
  // Same order as the items: the reader has no index and matches entries to items by position
  // alone.
  for (int32_t slot : saved) {
    const ScriptValue &v = SymbolTable::At(slot).value;
    const char *text = nullptr;
    if (v.kind == SvArrayVar) {
      text = container.WriteArray(*SvArrayPtr(v), true, 0);
    } else if (v.kind == SvTempText || v.kind == SvTextVar) {
      NewStr list;
      list.AssignList(SvGet<const char *>(v));
      text = container.WriteStrings(list, 0);
    }
    if (text)
      return text;
  }
  // Reached only when everything was written; after an error return the caller's warning still has
  // its former content.
  warning.Assign(notSaved ? "Eine oder mehrere Variable konnten nicht gespeichert werden!" : "");
  return nullptr;
}

const char *RestoreVariables(int32_t entry, xdfile &container, NewStr &warning, ScriptEnv *env) {
  warning.Assign("");
  if (entry < 0) {
    const int32_t at = container.FindEntryFrom(XDF_CMD_VARIABLE, container.CurrentEntry());
    // The reads below use -1 for the current entry, so the entry found must become the current
    // one.
    if (at >= 0)
      container.SetCurrentEntry(static_cast<uint32_t>(at));
  }
  NewStr raw;
  if (const char *text = container.ReadBlob(entry, XDF_CMD_VARIABLE, raw))
    return text;
  uint32_t size = 0;
  // The block's length is taken from the entry's first four bytes. NextEntry then moves to the
  // first array or text entry, where the loop's reads with -1 have to start.
  container.SeekEntry(entry < 0 ? -1 : entry, XDF_CMD_VARIABLE);
  container.ReadUInt(size, 4);
  container.NextEntry();
  // Too short for a header: no error, and the present variables are kept.
  if (size < kHeader)
    return nullptr;
  const auto *p = reinterpret_cast<const unsigned char *>(raw.text);
  const uint32_t notSaved = Get32(p + 8);
  uint32_t items = Get32(p + 12);
  const uint32_t predeclared = Get32(p + 16);
  // The stored count is limited to the items that really fit: a block of 100 bytes has room for
  // (100 - 20) / 26 = 3.
  if (items > (size - kHeader) / kItem)
    items = (size - kHeader) / kItem;
  // An item never carries an address: a kind whose payload would be a pointer, or no kind at
  // all, marks a damaged entry, refused before any variable changes.
  for (uint32_t k = 0; k < items; ++k)
    if (!StorableKind(static_cast<int16_t>(Get16(p + kHeader + kItem * k + 16))))
      return DataFileErrorText(DFE_UNKNOWN_TYPE);
  // From here on the old variables are gone, whatever the entries that follow turn out to hold.
  SymbolTable::ClearAll();
  bool missingSlot = false;
  uint32_t lostReferences = 0;
  const char *firstError = nullptr;
  // Slots that received an array, by item number, for later items that refer to them.
  std::vector<ScriptValue *> restored(items, nullptr);
  for (uint32_t k = 0; k < items; ++k) {
    const unsigned char *item = p + kHeader + kItem * k;
    char name[16];
    std::memcpy(name, item, 16);
    const int16_t kind = static_cast<int16_t>(Get16(item + 16));
    ScriptValue *slot = nullptr;
    int32_t slotIndex = 0;
    // A nameless item has no variable to go to (a nameless slot would never be cleared).
    if (name[0] && std::memchr(name, 0, 16)) {
      // i is the slot index, 0 while nothing is found and -1 once the name is refused. A
      // predeclared name that is not found goes on to the user variables like any other.
      int32_t i = k < predeclared ? SymbolTable::Find(name, kScs, kSce) : 0;
      // Only the predeclared variables take a stored value: other predeclared entries
      // (constants, readers of system values) would read its bytes as their own.
      if (i && SymbolTable::At(i).handler != SymbolTable::At(kV0).handler)
        i = -1;
      if (i == 0 && !FreeVariableName(name))
        i = -1;
      if (i == 0) {
        i = SymbolTable::FindOrAddVariable(name, SvNumberRef);
        // A slot outside the user range is not taken, so the item counts as missing.
        if (i > 0 && (i <= kUis || i >= kUie))
          i = 0;
      }
      if (i > 0) {
        slot = &SymbolTable::At(i).value;
        slotIndex = i;
      }
    }
    const bool ownEntry = kind == SvForeignArray || kind == SvArrayVar || kind == SvTempText ||
                          kind == SvTextVar || kind == SvMissing;
    if (!slot) {
      missingSlot = true;
      // The entry has to be skipped along with its item, or all later items would read their
      // predecessor's data.
      if (ownEntry)
        container.NextEntry();
      continue;
    }
    if (!ownEntry) {
      slot->ReleaseStorage();
      *slot = ScriptValue{};
      if (SvIsHandleKind(kind)) {
        // Rebuilt from its numbers: the window id or data-set index; the slot is this one.
        SvMakeHandle(*slot,
                     kind == SvDataSetHandle ? static_cast<int32_t>(Get32(item + 22))
                                             : Get16(item + 20),
                     kind);
        SvSetHandleSlot(*slot, static_cast<uint16_t>(slotIndex));
      } else {
        // For numbers the eight bytes are the value itself and go back unchanged.
        slot->kind = kind;
        std::memcpy(slot->payload, item + 18, 8);
      }
      continue;
    }
    if (kind == SvTempText || kind == SvTextVar) {
      NewStr text;
      const char *error = container.ReadStrings(-1, text);
      // Moves on before the error is looked at, so a bad text costs only its own variable.
      container.NextEntry();
      if (error) {
        firstError = firstError ? firstError : error;
        continue;
      }
      slot->ReleaseStorage();
      // An empty text still gets a block of its own, so the slot never holds a null text.
      // Temporary texts come back as text variables too.
      char *block = text.text ? text.Detach() : NewStr::AllocBlock(1);
      *slot = ScriptValue{};
      slot->kind = SvTextVar;
      SvPut<char *>(*slot, block);
      continue;
    }
    Arry *array = nullptr;
    const char *error = container.ReadArray(-1, array, true, ArrDouble);
    container.NextEntry();
    if (error || !array) {
      firstError = firstError ? firstError : error;
      delete array;
      // The stored copy could not be read, so a reference is counted as lost; for a plain array
      // the error text alone reports it.
      if (kind != SvArrayVar)
        ++lostReferences;
      continue;
    }
    std::unique_ptr<Arry> own(array);
    if (kind == SvForeignArray || kind == SvMissing) {
      // A reference to a data-set column or to another item's array: share its data when it
      // holds enough elements.
      const Arry *target = nullptr;
      if (kind == SvForeignArray && env) {
        // The payload names the data set in its first four bytes and the column in the next two: 0
        // is X, 1 is Y, 2 is Z.
        const int32_t set = static_cast<int32_t>(Get32(item + 18));
        const uint16_t column = Get16(item + 22);
        if (BrelixData *d = env->DataSet(set))
          target = column == 0 ? &d->X : column == 1 ? &d->Y : column == 2 ? &d->Z : nullptr;
      } else if (kind == SvMissing) {
        const uint32_t other = Get32(item + 18);
        // Only an earlier item can be the target. The kind is tested again because a later item of
        // the same name may have replaced that slot's array.
        if (other < k && restored[other] && restored[other]->kind == SvArrayVar)
          target = SvArrayPtr(*restored[other]);
      }
      // The stored array serves to check the length: with 100 stored elements, a column of 80 is
      // refused and the reference counts as lost. After any read error no reference is rebuilt.
      if (!target || !target->Data() || target->Count() < own->Count() || firstError) {
        ++lostReferences;
        slot->ReleaseStorage();
        continue;
      }
      Arry shared;
      // Taken before the slot is released, because the target may be the array this very slot
      // holds.
      shared.CopyFrom(*target, Arry::CopyShare);
      own = std::make_unique<Arry>();
      own->CopyFrom(shared, Arry::CopyShare);
    }
    slot->ReleaseStorage();
    *slot = ScriptValue{};
    // A rebuilt reference becomes an ordinary array variable, so the next save writes it with its
    // data.
    slot->kind = SvArrayVar;
    SvPut<Arry *>(*slot, own.release());
    restored[k] = slot;
  }
  SymbolTable::BumpGeneration();
  // A missing variable outranks a lost reference, as there is one warning. Variables already left
  // out when saving count as lost here.
  if (missingSlot)
    warning.Assign("Nicht alle Daten und Referenzen konnten wiederhergestellt werden!");
  else if (notSaved + lostReferences > 0)
    warning.Assign("Eine oder mehrere Referenzen konnten nicht wiederhergestellt werden!");
  return firstError;
}
