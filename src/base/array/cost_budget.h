#pragma once
// A cost budget for work on input that nobody vouches for (expressions read from files and
// pastes): the array and text storage it creates and the steps it takes (evaluated nodes and the
// loops of built-ins) are counted, and the work ends with an AnyError carrying a German text when
// either runs out, before the storage is made or the loop begins.
//
// One budget is in charge per thread. A budget made while another is in charge leaves the outer
// one in charge, so nested work counts against the whole. Work on other threads is not counted.

#include <cstdint>

class CostBudget {
public:
  // Elementary operations inside a built-in (a multiply-add, a comparison) that make one step.
  static constexpr uint64_t kOperationsPerStep = 256;

  // elements: storage in elements of 8 bytes; steps: calls of Step, or the operations of Work.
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
      active_->TakeOperations(kOperationsPerStep);
  }
  // The loop a built-in runs inside one node: a * b * c elementary operations, charged before
  // the loop starts, so that a loop far beyond the budget does not begin.
  static void Work(uint64_t a, uint64_t b = 1, uint64_t c = 1) {
    if (active_)
      active_->TakeOperations(Product(a, b, c));
  }

private:
  void Charge(uint64_t bytes);
  void TakeOperations(uint64_t operations);
  static uint64_t Product(uint64_t a, uint64_t b, uint64_t c);

  static inline thread_local CostBudget *active_ = nullptr;
  uint64_t bytesLeft_;
  uint64_t operationsLeft_;
  bool inCharge_;
};
