#pragma once
// The command language's one symbol table: operators, constants, keywords, predeclared and
// user variables, user-function slots and the built-in functions, in fixed sections. Variables
// live in the table, so they persist between statements until cleared.

#include "base/array/script_value.h"

#include <cstddef>
#include <cstdint>

class NewStr;

using ScriptHandler = void (*)(ScriptValue &result, int32_t symbol, ScriptValue *args,
                               int32_t count);

struct SymbolEntry {
  char name[16];
  int32_t count;
  // Puts the value's payload on an 8-byte boundary, so the pointers that variables own are
  // stored aligned (leak checkers only see aligned pointers).
  uint16_t reserved;
  ScriptValue value;
  ScriptHandler handler;
};

static_assert(offsetof(SymbolEntry, value) % 8 == 6, "payload of a cell 8-byte aligned");

// Notation flags of a function entry (its value's kind field).
enum : int16_t { NotationCall = 1, NotationObject = 2, NotationDeclare = 4 };

namespace symtab {
constexpr int32_t kEntries = 536;
constexpr int32_t kNegate = 3;
constexpr int32_t kMissing = 1;
constexpr int32_t kColumnReader = 2;
constexpr int32_t kOps = 4;
constexpr int32_t kOpe = 35;
constexpr int32_t kScs = 36;
constexpr int32_t kThis = 66;
constexpr int32_t kV0 = 67;
constexpr int32_t kFirstColumnSlot = 77;
constexpr int32_t kSce = 83;
constexpr int32_t kUis = 84;
constexpr int32_t kUie = 256;
constexpr int32_t kUfs = 257;
constexpr int32_t kUfe = 266;
constexpr int32_t kSfs = 267;
constexpr int32_t kSfe = 534;
constexpr int32_t kUserSlots = kUie - kUis - 1; // 171
} // namespace symtab

class SymbolTable {
public:
  // Inline: every variable access and every evaluated node asks for the table.
  static SymbolEntry *Entries() { return entries_ ? entries_ : MakeEntries(); }
  static SymbolEntry &At(int32_t index) { return Entries()[index]; }

  static int32_t Find(const char *name, int32_t afterMarker, int32_t beforeMarker);
  // Existing variable, or a new one in the first free slot; 0 when full, -1 for a long name.
  static int32_t FindOrAddVariable(const char *name, int16_t kind);
  static int32_t UsedSlots() { return At(symtab::kUis).count; }
  static void ClearVariable(int32_t index);
  static void ClearVariables(int mode);
  static void ClearAll();
  static void ClearSection(int32_t marker, int32_t end);
  static ScriptValue *FindSlotOfValue(const ScriptValue &v);
  static void MakeArrayVariable(ScriptValue &v);
  static void MakeScalarVariable(ScriptValue &v);
  static void MakeTextVariable(ScriptValue &v, const ScriptValue &text);
  static void MakeTextVariable(ScriptValue &v, NewStr &text);
  static void SetThis(int32_t windowId);

  // Saves the records of a range (inclusive) and restores them after clearing the variables.
  struct Slice;
  static Slice *SaveSlice(int32_t first, int32_t last);
  static void RestoreSlice(Slice *slice);

  // Installs a handler for a named entry (built-in families register themselves).
  static bool SetHandler(const char *name, ScriptHandler handler);
  // Counts every change that may alter how a name lexes: parsed statements cached for one
  // generation stay valid while it is unchanged.
  static uint64_t Generation() { return generation_; }
  static void BumpGeneration() { ++generation_; }
  // True for entries that neither write state nor reach outside (allowed in pure runs).
  static bool IsSideEffectFree(int32_t index);
  static bool IsWriting(int32_t index);
  static int32_t IndexOf(const char *name); // whole table, 0 when absent

private:
  // Builds the table on first use.
  static SymbolEntry *MakeEntries();
  static inline SymbolEntry *entries_ = nullptr;
  static inline uint64_t generation_ = 1;
};

// Releases what a variable cell owns; while a statement runs, the storage is kept until it
// ends (argument values of the statement may still point at it).
void ReleaseSlot(ScriptValue &slot);

// Handler of entries that have none yet: reports that the command is not available here.
void UnavailableHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count);
