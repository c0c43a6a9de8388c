/*
 * Keeps what a running script statement needs: the current context, its syntax nodes, its
 * temporary data and the bound data-set columns. Enter makes a context current and remembers the
 * one before, and Leave puts that one back, so nested contexts must be left in reverse order. Both
 * bring the column slots of the symbol table in line with the environment now in force. Arrays,
 * texts and blocks that a statement may still be using are collected and let go together in
 * EndStatement.
 */
#include "script/script_context.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "script/script_parser.h"
#include "script/script_values.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
ScriptContext *&gCurrent = script_detail::currentContext;
constexpr int32_t kNodesPerBlock = 20;
} // namespace

// Blocks are chained and never moved, so node pointers stay valid as more nodes are added, until
// FreeNodes.
struct ScriptNodeBlock {
  ScriptNode nodes[kNodesPerBlock];
  ScriptNodeBlock *next = nullptr;
};

namespace {
// While set, this context supplies the nodes instead of the current one.
ScriptContext *gNodePool = nullptr;
}
namespace {
// The symbol table's generation at which the column slots were last found or made empty; 0
// when something was bound since. Only BindColumnSlots writes the slots, and a table that is
// built anew or restored changes its generation.
uint64_t gEmptySlotsGeneration = 0;

// Binds the column slots unless nothing is bound and they are known to be empty (every
// statement of a command file: checked here without a call).
inline void BindColumnSlotsIfNeeded(ScriptEnv *env) {
  if ((env && env->n != 0) || gEmptySlotsGeneration != SymbolTable::Generation())
    BindColumnSlots(env);
}
} // namespace

// Needs a pool or a current context; there is no check for having neither.
ScriptNode *AllocScriptNode() { return (gNodePool ? gNodePool : gCurrent)->NewNode(); }
void SetNodePool(ScriptContext *pool) { gNodePool = pool; }
void SetCurrentScriptContext(ScriptContext *context) { gCurrent = context; }

ScriptContext::ScriptContext(ScriptEnv *e, const char *s, ScriptCallback cb, void *data)
    : env(e), source(s), callback(cb), userData(data) {}

ScriptContext::~ScriptContext() {
  if (entered)
    Leave();
  EndReusedStatement();
}

void ScriptContext::PinBlock(char *block) {
  if (!block)
    return;
  // Only the last pin is compared: blocks A, A, B, A give three pins. That does no harm, as each
  // pin holds one share and gives one back.
  if (!pinned.empty() && pinned.back() == block)
    return; // the same block again (a loop over one array)
  char *field = nullptr;
  ShareBlock(field, block);
  pinned.push_back(field);
}

// Takes ownership. Unlike AddTemp it does not look for duplicates, so an array or text may be
// handed over only once.
void ScriptContext::Bury(Arry *array) { buriedArrays.push_back(array); }
void ScriptContext::Bury(char *text) { buriedTexts.push_back(text); }

// The pins go last, so a pinned block outlives the arrays deleted before it.
void ScriptContext::EndStatement() {
  DestroyTemps();
  for (Arry *a : buriedArrays)
    delete a;
  buriedArrays.clear();
  for (char *t : buriedTexts)
    NewStr::FreeBlock(t);
  buriedTexts.clear();
  for (char *b : pinned)
    ReleaseBlock(b);
  pinned.clear();
}

void ScriptContext::Enter() {
  // One Enter per Leave: entering again in between would make the context its own predecessor.
  previous = gCurrent;
  gCurrent = this;
  entered = true;
  BindColumnSlotsIfNeeded(env);
}

void ScriptContext::Leave() {
  // A second call does nothing, which lets the destructor follow an explicit Leave.
  if (!entered)
    return;
  entered = false;
  gCurrent = previous;
  previous = nullptr;
  // The outer context may have other sets bound, so its columns must return to the slots.
  if (gCurrent)
    BindColumnSlotsIfNeeded(gCurrent->env);
}

void ScriptContext::Rebind(ScriptEnv *newEnv, const char *newSource) {
  env = newEnv;
  source = newSource;
  BindColumnSlots(env);
}

ScriptNode *ScriptContext::NewNode() {
  // The first node, and every one after a full block of 20, starts a new block.
  if (!lastBlock || usedInLast == kNodesPerBlock) {
    auto *b = new ScriptNodeBlock;
    if (lastBlock)
      lastBlock->next = b;
    else
      firstBlock = b;
    lastBlock = b;
    usedInLast = 0;
  }
  ScriptNode *n = &lastBlock->nodes[usedInLast++];
  *n = ScriptNode{};
  return n;
}

// All pointers to nodes of this context are invalid afterwards.
void ScriptContext::FreeNodes() {
  for (ScriptNodeBlock *b = firstBlock; b;) {
    ScriptNodeBlock *next = b->next;
    delete b;
    b = next;
  }
  firstBlock = lastBlock = nullptr;
  usedInLast = 0;
}

void ScriptContext::AdoptNodes(ScriptContext &other) {
  if (!other.firstBlock)
    return;
  if (lastBlock)
    lastBlock->next = other.firstBlock;
  else
    firstBlock = other.firstBlock;
  // Filling goes on in the other's last block. With 5 nodes used here and 3 there, the next is
  // that block's fourth, and the 15 left here stay unused.
  lastBlock = other.lastBlock;
  usedInLast = other.usedInLast;
  // The other context must forget the blocks, or its FreeNodes would delete nodes that now belong
  // here.
  other.firstBlock = other.lastBlock = nullptr;
  other.usedInLast = 0;
}

void ScriptContext::AddTemp(Arry *array) {
  // Kept free of duplicates, since DestroyTemps deletes each element.
  if (std::find(temps.begin(), temps.end(), array) == temps.end())
    temps.push_back(array);
}

// True means the array was a temporary and the caller now owns it. The last element fills the gap,
// so the order of the list is not kept.
bool ScriptContext::RemoveTemp(Arry *array) {
  for (size_t i = temps.size(); i-- > 0;)
    if (temps[i] == array) {
      temps[i] = temps.back();
      temps.pop_back();
      return true;
    }
  return false;
}

void ScriptContext::DestroyTemps() {
  for (Arry *a : temps)
    delete a;
  temps.clear();
}

// ---- environment ----

ScriptEnv &ScriptEnv::Default() {
  static ScriptEnv env;
  return env;
}

// Drops the bound sets as well. The column slots do not change here; BindColumnSlots writes them
// on the next Enter, Leave or Rebind.
void ScriptEnv::SetDataList(DDataHead *list) {
  dataList = list;
  sets = nullptr;
  n = 0;
  names = nullptr;
  setChanged.clear();
}

void ScriptEnv::BindSets(int32_t count, d2DSet *boundSets, int32_t cols, const char *const *nm) {
  // Without sets the count is 0 whatever was passed, so n > 0 implies a valid pointer. Sets and
  // names are only referred to and must outlive the binding.
  n = boundSets ? std::max(count, 0) : 0;
  sets = boundSets;
  columns = cols == 3 ? 3 : 2;
  names = nm;
  // Flags of sets that remain in range keep their value; added ones start at 0.
  setChanged.resize(static_cast<size_t>(n));
}

bool ScriptEnv::IsSetChanged(int32_t index) const {
  return index >= 0 && index < n && setChanged[static_cast<size_t>(index)] != 0;
}

d2DSet *ScriptEnv::BoundSet(int32_t index) const {
  return index >= 0 && index < n ? &sets[index] : nullptr;
}

const char *ScriptEnv::ColumnName(int32_t set, int32_t column) const {
  if (!names || set < 0 || set >= n || column < 0 || column >= columns)
    return nullptr;
  // Names lie set by set: with two columns, X of the second set is names[2]. An entry may itself
  // be null, and BindColumnSlots then makes up a name.
  return names[set * columns + column];
}

void BindColumnSlots(ScriptEnv *env) {
  using namespace symtab;
  bool changed = false;
  int32_t set = 0, column = 0;
  const int32_t n = env ? env->n : 0;
  if (n == 0 && gEmptySlotsGeneration == SymbolTable::Generation())
    return;
  SymbolEntry *slots = SymbolTable::Entries() + kFirstColumnSlot;
  if (n == 0) {
    // Nothing bound (every statement of a command file): the slots are most often empty
    // already, and then there is nothing to write. Compared a word at a time, inline: this
    // runs twice for every statement.
    auto empty = [](const SymbolEntry &e) {
      uint64_t w[4];
      std::memcpy(w, e.value.payload, 16);
      std::memcpy(w + 2, e.name, 16);
      // An empty slot is a foreign array with a null pointer and a name of zeros, just as the loop
      // below leaves it.
      return e.value.kind == SvForeignArray && (w[0] | w[1] | w[2] | w[3]) == 0;
    };
    bool same = true;
    for (int32_t i = 0; i < 6 && same; ++i)
      same = empty(slots[i]);
    if (same) {
      gEmptySlotsGeneration = SymbolTable::Generation();
      return;
    }
  }
  for (int32_t i = 0; i < 6; ++i) {
    SymbolEntry &e = slots[i];
    char name[16] = {};
    // Overwritten without releasing: the slots only borrow the arrays of the bound sets.
    e.value = ScriptValue{};
    e.value.kind = SvForeignArray;
    if (set < n) {
      d2DSet &s = env->sets[set];
      // The six slots fill set by set: two columns give AX1, AY1, AX2, AY2, AX3, AY3, three give
      // AX1, AY1, AZ1, AX2, AY2, AZ2. Sets beyond that get no slot.
      Arry *a = column == 0 ? &s.X : column == 1 ? &s.Y : &s.Z;
      SvPut<Arry *>(e.value, a);
      if (const char *given = env->ColumnName(set, column)) {
        // At most 15 characters are taken, so the zero at the end remains.
        for (int k = 0; k < 15 && given[k]; ++k)
          name[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(given[k])));
      } else {
        std::snprintf(name, sizeof name, "A%c%d", "XYZ"[column], set + 1);
      }
      if (++column == env->columns) {
        column = 0;
        ++set;
      }
    }
    // All 16 bytes are compared, which works because the new name is padded with zeros. A changed
    // array pointer alone does not count as a change.
    if (std::memcmp(name, e.name, sizeof name) != 0) {
      std::memcpy(e.name, name, sizeof name);
      changed = true;
    }
  }
  if (changed)
    SymbolTable::BumpGeneration();
  // Read after the bump, so the number recorded is that of the table as it now stands.
  gEmptySlotsGeneration = n == 0 ? SymbolTable::Generation() : 0;
}

const char *ContextSource() {
  const ScriptContext *c = CurrentScriptContext();
  return c ? c->source : nullptr;
}
