// A type-41 record of user tool buttons and event bindings from hostile project data. A record
// the list takes must give a storable slot and a non-empty command line, and writing the entry
// and reading it back must give the same entry. Any crash, runaway allocation or broken round
// trip is a finding.

#include "app/tools/user_tool_list.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  UserToolList list;
  const UserToolEntry *e = list.LoadRecord(data, size);
  if (!e)
    return 0;
  if (e->commandLine.empty() || e->Slot() < kLowestBindingSlot || e->Slot() >= kToolButtonSlots ||
      e->data.size() > size)
    std::abort();
  const std::vector<uint8_t> again = EncodeUserToolRecord(*e);
  UserToolList second;
  const UserToolEntry *back = second.LoadRecord(again.data(), again.size());
  if (!back || back->id != e->id || back->data != e->data ||
      (back->options & 0xFF) != (e->options & 0xFF))
    std::abort();
  // The command line is stored as text up to its zero.
  if (back->commandLine != e->commandLine)
    std::abort();
  return 0;
}
