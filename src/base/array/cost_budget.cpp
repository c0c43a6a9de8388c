#include "base/array/cost_budget.h"

#include "base/text/any_error.h"

namespace {
const char kTooMuchStorage[] = "Der Ausdruck braucht zu viel Speicher und wurde abgebrochen!";
const char kTooManySteps[] = "Der Ausdruck braucht zu viele Rechenschritte und wurde abgebrochen!";
} // namespace

CostBudget::CostBudget(uint64_t elements, uint64_t steps)
    : bytesLeft_(elements * 8), stepsLeft_(steps), inCharge_(active_ == nullptr) {
  if (inCharge_)
    active_ = this;
}

CostBudget::~CostBudget() {
  if (inCharge_)
    active_ = nullptr;
}

void CostBudget::Charge(uint64_t bytes) {
  if (bytes > bytesLeft_) {
    bytesLeft_ = 0;
    throw AnyError(kTooMuchStorage);
  }
  bytesLeft_ -= bytes;
}

void CostBudget::TakeStep() {
  if (stepsLeft_ == 0)
    throw AnyError(kTooManySteps);
  --stepsLeft_;
}
