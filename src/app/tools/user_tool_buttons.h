#pragma once
// What the main client keeps for user tool buttons and event bindings: the list, the queue of
// pending events and the guards that keep commands from running nested. Commands run in the
// command window through a hook that the command window installs; without it a click or an
// event runs nothing.

#include "app/tools/user_tool_list.h"
#include "ui/dialog/client_request.h"

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

class Arry;
class DDataHead;

// Runs a tool button's (or a binding's) command line in the command window: as a statement when
// options bit 0 is set, else as a command file; may replace the entry's command line (a file
// the person chose instead of a missing one). Exceptions are the caller's to catch.
using ToolRunHook = std::function<void(UserToolEntry &entry)>;
// Installed by the command window (one for the process); an empty hook removes it.
void SetToolRunHook(ToolRunHook hook);
bool HasToolRunHook();

// Pending events: nodes {binding number (kind), data-set number (key), values}.
class EventQueue {
public:
  // Appends an event for binding b, unless a pending one of the same window and code takes the
  // new values (mode 0) or already carries the same extra values (mode 1; with other extra
  // values the pending one is dropped and the new one appended).
  void AddEvent(const double *values, int32_t binding, int mode);
  // Appends a data-set event; with noDuplicates nothing when one for (b, d) is pending.
  void AddDataSetEvent(int32_t dataSet, int32_t binding, bool noDuplicates);
  // Runs the first event's binding (request 19): false when nothing ran and nothing remains,
  // true when events remain (the caller posts 19 again).
  bool RunNext(UserToolList &list);
  // The values of the event whose command runs now; null when none.
  const RequestNode *Current() const;
  void Clear();
  bool Busy() const { return busy_; }
  std::size_t Size() const { return nodes_.size(); }
  const std::list<RequestNode> &Nodes() const { return nodes_; }

private:
  std::list<RequestNode> nodes_;
  bool busy_ = false;
  uint64_t generation_ = 0; // counts Clear, which a running command may call
};

class UserToolButtons {
public:
  UserToolList list;
  EventQueue queue;

  // Request 13 sub-kind 11: slot s (the code field), slots A, B, C as the sender filled them.
  // Answers the code; changed is set when the toolbar must be told (code above 0).
  int32_t DefineRequest(int32_t slot, std::intptr_t a, std::intptr_t b, std::intptr_t c,
                        bool &changed);
  // Request 13 sub-kind 12: the running event's values into target (all: the header too).
  // 1 when an event runs, else 0.
  int32_t EventValuesRequest(Arry *target, bool all) const;
  // Request 18: queues the events of every matching active binding (values null: data sets
  // changed). windowKind answers the kind number of a window number. True when request 19 is
  // due.
  bool QueueEvent(const double *values, const DDataHead &sets,
                  const std::function<int(int32_t)> &windowKind);
  // Request 19; true when events remain.
  bool RunNext() { return queue.RunNext(list); }
  // A click on tool button command id (15970-15989): false when the click was not run (no
  // such button, an inactive one, no command window, or another click is being handled).
  bool Click(int id);

private:
  bool clicking_ = false;
};
