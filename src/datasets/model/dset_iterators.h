#pragma once
// Iterators over the client's data sets by index. They keep the node of their index, so a walk
// forward costs one link per step.

#include "datasets/model/data_head.h"

#include <cstdint>

class DDtIterator {
public:
  uint32_t index = 0;
  DDataHead *client = nullptr; // the main client's list
  BrelixData *node = nullptr;  // the set at index, null when not yet looked up

  explicit DDtIterator(DDataHead *client) : client(client) {}
  DDtIterator(const DDtIterator &) = default;
  DDtIterator &operator=(const DDtIterator &) = default;
  virtual ~DDtIterator() = default;

  virtual bool IsValid();
  // Null when not valid.
  BrelixData *Current();
  BrelixData *MoveTo(uint32_t i);
  BrelixData *Next();
  uint32_t Count() const { return client ? client->count : 0; }
};

// An iterator that asks for data sets carrying one of the bits of mask.
class DDtQuery : public DDtIterator {
public:
  int32_t mask;

  DDtQuery(DDataHead *client, int32_t mask) : DDtIterator(client), mask(mask) {}

  // Moves to i; true when that set's flags share a bit with mask.
  bool Matches(uint32_t i);
};
