/*
 * Queues and runs the commands of user tool buttons and event bindings. QueueEvent asks the list
 * which active bindings match an event and puts each into the queue, where it may merge with a
 * pending one. RunNext later runs the front event through the process-wide hook, and while that
 * command runs EventValuesRequest can hand it the event's values. A click skips the queue and goes
 * to the hook directly. Queue and clicks each have their own flag against nested runs.
 */
#include "app/tools/user_tool_buttons.h"

#include "base/array/arry.h"
#include "datasets/model/data_head.h"

#include <cstring>

namespace {

ToolRunHook &RunHook() {
  static ToolRunHook hook;
  return hook;
}

// Runs entry's command through the hook on a copy: the command may change the list under it.
// A command line the hook replaced is written back when the entry still exists.
void RunEntry(UserToolList &list, const UserToolEntry &entry) {
  UserToolEntry copy = entry;
  // The hook is copied as well, because the command may install another one, which would destroy
  // the function object while it is running. Callers check HasToolRunHook first, as calling an
  // empty std::function throws.
  const ToolRunHook hook = RunHook();
  hook(copy);
  // The entry is searched again by id, since the reference passed in may point to nothing once the
  // command has changed the list.
  if (UserToolEntry *now = list.Find(copy.id); now && !copy.commandLine.empty())
    now->commandLine = copy.commandLine;
}

// The extra values of a record: [n .. n + m - 1] with n = [0] and m = [n - 1].
std::pair<uint64_t, uint64_t> ExtraRange(const RequestNode &node) {
  if (!node.record || node.length < 2)
    return {0, 0};
  const auto n = static_cast<uint64_t>(node.record[0]);
  // The count is read from [n - 1], so n has to lie in 1 to length before that read.
  if (n < 1 || n > node.length)
    return {0, 0};
  const auto m = static_cast<uint64_t>(node.record[n - 1]);
  // With [0] = 5, [4] = 2 and length 7 the extras are elements 5 and 6. With length 6 they would
  // not fit, and the count becomes 0.
  return {n, n + m <= node.length ? m : 0};
}

bool SameExtras(const RequestNode &a, const RequestNode &b) {
  const auto [an, am] = ExtraRange(a);
  const auto [bn, bm] = ExtraRange(b);
  return am == bm && (am == 0 || std::memcmp(a.record.get() + an, b.record.get() + bn,
                                             am * sizeof(double)) == 0);
}

// A first value of 0 marks a record without content; RunNext drops such an event without running
// anything.
bool HasValues(const RequestNode &node) {
  return node.record && node.length && node.record[0] != 0;
}

} // namespace

void SetToolRunHook(ToolRunHook hook) { RunHook() = std::move(hook); }

bool HasToolRunHook() { return static_cast<bool>(RunHook()); }

// --- queue ------------------------------------------------------------------------------------

void EventQueue::AddEvent(const double *values, int32_t binding, int mode) {
  RequestNode fresh(values, binding);
  auto it = nodes_.begin();
  if (busy_ && it != nodes_.end())
    ++it; // the running event stays as it is
  if (fresh.record)
    for (; it != nodes_.end(); ++it) {
      // The length test protects the reads of [1] and [2] in the pending record. For the new one
      // QueueEvent has already refused fewer than 3 values.
      if (it->kind != binding || !it->record || it->length < 3 ||
          it->record[1] != fresh.record[1] || it->record[2] != fresh.record[2])
        continue;
      if (mode == 0) {
        it->record = std::move(fresh.record);
        it->length = fresh.length;
        return;
      }
      // Mode 1: the pending event stays only when it carries the same extra values; else the
      // new one takes its turn at the end.
      if (SameExtras(*it, fresh))
        return;
      // The loop has to end here because erasing invalidates the iterator.
      nodes_.erase(it);
      break;
    }
  nodes_.push_back(std::move(fresh));
}

void EventQueue::AddDataSetEvent(int32_t dataSet, int32_t binding, bool noDuplicates) {
  if (noDuplicates) {
    auto it = nodes_.begin();
    if (busy_ && it != nodes_.end())
      ++it;
    for (; it != nodes_.end(); ++it)
      if (it->kind == binding && it->key == dataSet)
        return;
  }
  nodes_.emplace_back(dataSet, binding);
}

bool EventQueue::RunNext(UserToolList &list) {
  if (busy_ || nodes_.empty())
    return false;
  // The command may append events without harm to the node reference, as list nodes do not move,
  // but Clear destroys the node. Hence node is not used after the run.
  const uint64_t generation = generation_;
  RequestNode &node = nodes_.front();
  // Kinds are negated slots: the binding in slot -3 is queued as kind 3 and found again at
  // kToolButtonBase - 3.
  if (const UserToolEntry *entry = list.Find(kToolButtonBase - node.kind);
      entry && !entry->IsButton() && !entry->inactive) {
    // A nonzero key marks a data-set event. Its record is made only now and lists all data sets
    // the binding names at this moment, as numbers from 1, not just the one that changed.
    if (node.key != 0) {
      std::vector<int32_t> sets;
      for (int32_t w : entry->Targets())
        if (w >= kDataSetTarget && w < 2 * kDataSetTarget)
          sets.push_back(w - kDataSetTarget + 1);
      if (node.MakeRecord(static_cast<int>(sets.size())))
        for (std::size_t i = 0; i < sets.size(); ++i)
          node.record[7 + i] = sets[i];
    }
    if (HasValues(node) && HasToolRunHook()) {
      // While this is set, Current answers the front event and AddEvent leaves that event alone.
      // It is reset after the catch, so a failing command cannot block the queue.
      busy_ = true;
      try {
        RunEntry(list, *entry);
      } catch (...) {
        // A failing binding must not stop the events behind it.
      }
      busy_ = false;
    }
  }
  // The run may have emptied the queue (request 20); then the node is gone already.
  if (generation == generation_ && !nodes_.empty())
    nodes_.pop_front();
  return !nodes_.empty();
}

const RequestNode *EventQueue::Current() const {
  if (!busy_ || nodes_.empty() || !HasValues(nodes_.front()))
    return nullptr;
  return &nodes_.front();
}

void EventQueue::Clear() {
  nodes_.clear();
  ++generation_;
}

// --- requests ---------------------------------------------------------------------------------

int32_t UserToolButtons::DefineRequest(int32_t s, std::intptr_t a, std::intptr_t b, std::intptr_t c,
                                       bool &changed) {
  // Slot codes: 0 and up are tool buttons, -1 asks for a free binding slot, -2 stands for all
  // bindings, and from -3 down the slot is s + 2, so -3 means slot -1. A defined binding answers
  // its negated slot, a positive number.
  changed = false;
  const char *line = reinterpret_cast<const char *>(b);
  int32_t code = 0;
  if (s >= 0 && s < kToolButtonSlots) {
    if (a != 0)
      code =
          list.Define(s, reinterpret_cast<const char *>(a), line, static_cast<int32_t>(c)) ? 1 : 0;
    else {
      list.Remove(s);
      code = 1;
    }
  } else if (s == -2) {
    if (a == 0) {
      list.RemoveKinds(2);
      code = 1;
    }
  } else if (s == -1 || (s <= -3 && s + 2 >= kLowestBindingSlot)) {
    // -1 without a definition would name slot 1, a tool button: nothing to do.
    if (a == 0) {
      if (s != -1) {
        list.Remove(s + 2);
        code = 1;
      }
    } else {
      // For bindings the parameters change roles: a carries the options and c points to the count,
      // the mask and then the targets. Without c, a binding that already exists keeps its targets.
      const int slot = s == -1 ? list.FreeBindingSlot() : s + 2;
      BindingDefinition definition;
      const BindingDefinition *given = nullptr;
      if (const auto *record = reinterpret_cast<const int32_t *>(c)) {
        definition.count = static_cast<uint32_t>(record[0]);
        definition.mask = record[1];
        definition.targets = record + 2;
        given = &definition;
      }
      if (slot != 0 && list.DefineBinding(slot, given, line, static_cast<int32_t>(a)))
        code = -slot;
    }
  }
  changed = code > 0;
  return code;
}

int32_t UserToolButtons::EventValuesRequest(Arry *target, bool all) const {
  const RequestNode *node = queue.Current();
  if (!node)
    return 0;
  const auto [n, m] = ExtraRange(*node);
  const uint64_t from = all ? 0 : n;
  // With a header of 5 values and 2 extras, all copies 7 values from the start, otherwise 2 from
  // index 5. A null target only asks whether an event is running.
  const uint64_t count = all ? std::min<uint64_t>(n + m, node->length) : m;
  if (target) {
    *target = Arry(ArrDouble, static_cast<uint32_t>(count));
    if (count)
      std::memcpy(target->FirstElementPtr(), node->record.get() + from, count * sizeof(double));
  }
  return 1;
}

bool UserToolButtons::QueueEvent(const double *values, const DDataHead &sets,
                                 const std::function<int(int32_t)> &windowKind) {
  const auto &entries = list.Entries();
  if (values) {
    if (EventRecordLength(values) < 3)
      return false;
    const auto window = static_cast<int32_t>(values[1]);
    const auto code = static_cast<int32_t>(values[2]);
    // -1 matches no target, as kind numbers in a binding lie in 0 to 9.
    const int kind = windowKind ? windowKind(window) : -1;
    // Each search resumes behind the last hit, so a binding gets at most one event even if several
    // of its targets match.
    for (int i = list.MatchEvent(0, window, kind, code); i >= 0;
         i = list.MatchEvent(i + 1, window, kind, code)) {
      const UserToolEntry &e = entries[static_cast<std::size_t>(i)];
      if (!e.inactive)
        queue.AddEvent(values, -e.Slot(), e.QueueMode());
    }
  } else {
    int32_t number = 0;
    for (int i = list.MatchChangedDataSet(0, sets, number); i >= 0;
         i = list.MatchChangedDataSet(i + 1, sets, number)) {
      const UserToolEntry &e = entries[static_cast<std::size_t>(i)];
      if (!e.inactive)
        queue.AddDataSetEvent(number, -e.Slot(), e.QueueMode() != 0);
    }
  }
  // Counts everything in the queue, including events from earlier calls.
  return queue.Size() != 0;
}

bool UserToolButtons::Click(int id) {
  if (clicking_ || id < kToolButtonBase || id > kToolButtonLast || !HasToolRunHook())
    return false;
  const UserToolEntry *entry = list.Find(id);
  if (!entry || entry->inactive)
    return false;
  // Clears the flag even when the hook throws. Unlike in RunNext, the exception goes on to the
  // caller.
  struct Guard {
    bool &flag;
    ~Guard() { flag = false; }
  };
  clicking_ = true;
  Guard guard{clicking_};
  RunEntry(list, *entry);
  return true;
}
