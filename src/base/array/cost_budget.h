#pragma once
// A cost budget for work on input that nobody vouches for (expressions read from files and
// pastes): the array and text storage it creates and the steps it takes are counted, and the work
// ends with an AnyError carrying a German text when either runs out, before the storage is made.
//
// One budget is in charge per thread. A budget made while another is in charge leaves the outer
// one in charge, so nested work counts against the whole. Work on other threads is not counted.

#include <cstdint>

class CostBudget {
public:
  // elements: storage in elements of 8 bytes; steps: calls of Step.
  CostBudget(uint64_t elements, uint64_t steps);
  ~CostBudget();
  CostBudget(const CostBudget &) = delete;
  CostBudget &operator=(const CostBudget &) = delete;

  // A new block of array or text storage of that many bytes, charged before it is made.
  static void ChargeBytes(uint64_t bytes) {
    if (active_)
      active_->Charge(bytes);
  }
  // One step of the work (an evaluated node of an expression).
  static void Step() {
    if (active_)
      active_->TakeStep();
  }

private:
  void Charge(uint64_t bytes);
  void TakeStep();

  static inline thread_local CostBudget *active_ = nullptr;
  uint64_t bytesLeft_;
  uint64_t stepsLeft_;
  bool inCharge_;
};
