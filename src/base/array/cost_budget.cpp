/*
 * Counts two allowances down, bytes and operations, and throws when a charge exceeds what is left.
 */
#include "base/array/cost_budget.h"

#include "base/text/any_error.h"

namespace {
const char kTooMuchStorage[] = "Der Ausdruck braucht zu viel Speicher und wurde abgebrochen!";
const char kTooManySteps[] = "Der Ausdruck braucht zu viele Rechenschritte und wurde abgebrochen!";
} // namespace

// Steps are held as operations: 1000 steps allow 256000.
CostBudget::CostBudget(uint64_t elements, uint64_t steps)
    : bytesLeft_(elements * 8), operationsLeft_(Product(steps, kOperationsPerStep, 1)),
      inCharge_(active_ == nullptr) {
  if (inCharge_)
    active_ = this;
}

CostBudget::~CostBudget() {
  if (inCharge_)
    active_ = nullptr;
}

void CostBudget::Charge(uint64_t bytes) {
  if (bytes > bytesLeft_) {
    // Emptied, so that after a caught error any further charge above zero fails too.
    bytesLeft_ = 0;
    throw AnyError(kTooMuchStorage);
  }
  bytesLeft_ -= bytes;
}

void CostBudget::TakeOperations(uint64_t operations) {
  if (operations > operationsLeft_) {
    operationsLeft_ = 0;
    throw AnyError(kTooManySteps);
  }
  operationsLeft_ -= operations;
}

uint64_t CostBudget::Product(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t ab = 0, abc = 0;
  // An overflowing product counts as the largest cost; a wrapped one could look cheap.
  if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc))
    return UINT64_MAX;
  return abc;
}
