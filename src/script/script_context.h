#pragma once
// The run context of the interpreter (one per statement run, or kept by a user function) and
// the environment of data sets and bound column variables it works on. One process-wide
// pointer names the current context; nested runs save and restore it.

#include "base/array/script_value.h"

#include <cstdint>
#include <vector>

class Arry;
class BrelixData;
class DDataHead;
class d2DSet;
struct ScriptNode;
struct ScriptRequest;

using ScriptCallback = int32_t (*)(void *userData, ScriptRequest &request);
// Answers a block-control request (kinds 35-41: IF, ELSIF, ELSE, WHILE, DO, BREAK, CONTINUE)
// as the callback would, without building and dispatching a request: the block runner sets it
// for the statements of its loops.
using ScriptControlHook = int32_t (*)(void *userData, int32_t kind, int64_t first);

class ScriptEnv {
public:
  static ScriptEnv &Default();

  void SetDataList(DDataHead *list);
  void BindSets(int32_t n, d2DSet *sets, int32_t columns, const char *const *names);
  void ResetChanged();
  void MarkSetChanged(int32_t index);
  void MarkArrayChanged(const Arry &array);
  bool IsSetChanged(int32_t index) const;
  d2DSet *BoundSet(int32_t index) const;
  const char *ColumnName(int32_t set, int32_t column) const;
  bool HasDataSet(int32_t index) const;
  BrelixData *DataSet(int32_t index) const;
  int32_t BoundCount() const { return n; }
  int32_t Columns() const { return columns; }
  bool Changed() const { return changed; }

  DDataHead *dataList = nullptr;
  bool changed = false;
  d2DSet *sets = nullptr;
  int32_t n = 0;
  const char *const *names = nullptr;
  int32_t columns = 2;
  std::vector<unsigned char> setChanged;
};

// What a run may change. Expressions from files (labels, formats, fit start values) run as
// Pure: no declarations and no writing operators or functions. User functions run as Local:
// they may write only their own variables and bound arguments.
enum class ScriptSafety { Full, Local, Pure };

struct ScriptNodeBlock;

class ScriptContext {
public:
  ScriptContext(ScriptEnv *env, const char *source, ScriptCallback callback, void *userData);
  ~ScriptContext();
  ScriptContext(const ScriptContext &) = delete;
  ScriptContext &operator=(const ScriptContext &) = delete;

  // Makes this context current (binding the column slots); Leave puts the previous one back.
  void Enter();
  void Leave();
  void Rebind(ScriptEnv *newEnv, const char *newSource);

  ScriptNode *NewNode();
  void FreeNodes();
  void AdoptNodes(ScriptContext &other); // takes over the other's node blocks
  void AddTemp(Arry *array);
  bool RemoveTemp(Arry *array);
  void DestroyTemps();
  // Keeps a data block alive until the statement ends (element references point into it).
  void PinBlock(char *block);
  // Arrays and texts of variables released while the statement runs: other argument values
  // may still point at them, so they are destroyed when the statement ends.
  void Bury(Arry *array);
  void Bury(char *text);
  // End of one statement's evaluation: temporaries, pins and buried storage go.
  void EndStatement();
  // The same for a context that runs one statement after another: also the nodes of
  // statements parsed for this run only.
  void EndReusedStatement() {
    if (firstBlock)
      FreeNodes();
    if (!temps.empty() || !buriedArrays.empty() || !buriedTexts.empty() || !pinned.empty())
      EndStatement();
  }

  ScriptEnv *env = nullptr;
  const char *source = nullptr;
  ScriptCallback callback = nullptr;
  void *userData = nullptr;
  ScriptControlHook control = nullptr;
  ScriptSafety safety = ScriptSafety::Full;
  std::vector<Arry *> temps;
  std::vector<char *> pinned;
  std::vector<Arry *> buriedArrays;
  std::vector<char *> buriedTexts;
  ScriptNodeBlock *firstBlock = nullptr;
  ScriptNodeBlock *lastBlock = nullptr;
  int32_t usedInLast = 0;

private:
  ScriptContext *previous = nullptr;
  bool entered = false;
};

namespace script_detail {
inline ScriptContext *currentContext = nullptr;
}
// Inline: the evaluator asks for it at every node.
inline ScriptContext *CurrentScriptContext() { return script_detail::currentContext; }
// Nodes for the parser: from the current context, or from the pool set here (a statement
// parsed for the cache keeps its nodes in a pool of its own).
ScriptNode *AllocScriptNode();
void SetNodePool(ScriptContext *pool);
void SetCurrentScriptContext(ScriptContext *context);

// Context operations of the built-ins: the data set at an index (throws the Part's texts).
BrelixData *ContextDataSet(int32_t index);
bool ContextHasDataSet(int32_t index);
const char *ContextSource();
void BindColumnSlots(ScriptEnv *env);
