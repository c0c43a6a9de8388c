/*
 * Tracks the nesting of a script's control blocks as one current record and a stack of enclosing
 * ones. Push opens an inner record that inherits whether code is executed, Pop returns to the
 * outer one, and Advance moves the current record to its next state, returning -1 only in state
 * 10.
 */
#include "script/session/block_state.h"

#include "script/statements/loop_record.h"

BlockState::BlockState() { saved.reserve(10); }
BlockState::~BlockState() = default;

void BlockState::Reset() {
  current = BlockRecord{};
  saved.clear();
}

void BlockState::Push() {
  const uint32_t f = current.flags;
  const bool opener = (current.state == 2 || current.state == 5) && (f & BlockExecuted);
  bool execute;
  // An executing block in state 2 or 5 lets its condition decide; otherwise the inner block
  // inherits the outer flag, so a skipped block keeps everything inside it skipped.
  if (opener)
    execute = (f & BlockCondition) != 0;
  else
    execute = (f & BlockExecuted) != 0;
  saved.push_back(std::move(current));
  current = BlockRecord{};
  current.flags = (f & ~(BlockExecuted | BlockCondition | BlockBranchTaken)) |
                  (execute ? static_cast<uint32_t>(BlockExecuted) : 0u);
}

bool BlockState::Pop() {
  if (saved.empty())
    return false;
  // These two flags belong to the whole run, so they are carried outward instead of being lost
  // with the inner record.
  const uint32_t stop = current.flags & (BlockStop | BlockLineRunning);
  current = std::move(saved.back());
  saved.pop_back();
  current.flags = (current.flags & ~(BlockStop | BlockLineRunning)) | stop;
  return true;
}

int32_t BlockState::Advance() {
  BlockRecord &c = current;
  switch (c.state) {
  case 1:
    c.state = 2;
    break;
  case 2:
    if (c.kind == BlockIf)
      c.state = 3;
    else if (c.kind == BlockDo)
      c.state = 10;
    else if (c.kind != BlockLoop)
      c.kind = c.state = 0;
    break;
  case 4:
    c.state = 5;
    break;
  case 6: // BREAK: leave every block up to the nearest loop
    if (saved.empty())
      break;
    c.flags &= ~BlockExecuted;
    c.kind = c.state = 0;
    for (size_t i = saved.size(); i-- > 0;) {
      BlockRecord &s = saved[i];
      const bool loop = s.kind == BlockDo || s.kind == BlockWhile || s.kind == BlockLoop;
      if (!loop && i > 0) {
        s.flags &= ~BlockExecuted;
        s.kind = 0;
        continue;
      }
      // A BlockDo record stays and passes through states 7 and 8, which switch execution off and
      // on again; other kinds end here.
      if (s.kind == BlockDo)
        s.state = 7;
      else
        s.kind = 0;
      if (s.kind == 0)
        s.loop.reset();
      break;
    }
    break;
  case 7:
    c.flags &= ~BlockExecuted;
    c.state = 8;
    break;
  case 8:
    c.flags |= BlockExecuted;
    c.kind = c.state = 0;
    break;
  case 9: // CONTINUE: skip the rest of the pass
    if (saved.empty())
      break;
    c.flags &= ~BlockExecuted;
    c.kind = c.state = 0;
    for (size_t i = saved.size(); i-- > 0;) {
      BlockRecord &s = saved[i];
      // The loop's own record stays unchanged, so only the blocks inside it are left.
      if (s.kind == BlockDo || s.kind == BlockWhile || s.kind == BlockLoop)
        break;
      s.flags &= ~BlockExecuted;
      s.kind = 0;
    }
    break;
  case 10:
    return -1;
  default:
    c.kind = c.state = 0;
    break;
  }
  return 0;
}
