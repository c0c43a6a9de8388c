#pragma once
// The block structure of the runner: the state of the current block and a stack of the
// enclosing ones. Control statements drive it through their requests.

#include <cstdint>
#include <memory>
#include <vector>

class LoopRecord;

enum : uint32_t {
  BlockStop = 0x04,
  BlockCondition = 0x08,
  BlockExecuted = 0x10,
  BlockBranchTaken = 0x20,
  BlockLineRunning = 0x40,
};

enum : int32_t { BlockNone = 0, BlockIf = 1, BlockDo = 3, BlockWhile = 4, BlockLoop = 5 };

struct BlockRecord {
  int32_t kind = BlockNone;
  int32_t state = 0;
  int64_t loopPosition = -1;
  uint32_t flags = BlockExecuted;
  std::unique_ptr<LoopRecord> loop;
};

class BlockState {
public:
  BlockState();
  ~BlockState();

  BlockRecord &Top() { return current; }
  bool HasOpenBlocks() const { return !saved.empty(); }
  size_t Depth() const { return saved.size(); }
  // Resets everything (stop flag cleared, executing, no open blocks).
  void Reset();
  // "{": the current state is saved; the new block executes or is skipped by the rule of the
  // statement that opened it.
  void Push();
  // "}": false when no block is open.
  bool Pop();
  // Moves on after a statement; -1 when a DO block was not followed by WHILE.
  int32_t Advance();

private:
  BlockRecord current;
  std::vector<BlockRecord> saved;
};
