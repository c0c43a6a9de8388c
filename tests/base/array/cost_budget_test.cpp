#include "base/array/cost_budget.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text of the AnyError that body throws, empty when it throws none.
template <class F> std::string Thrown(F &&body) {
  try {
    body();
  } catch (const AnyError &e) {
    return e.Message();
  }
  return {};
}

const char kStorage[] = "Der Ausdruck braucht zu viel Speicher und wurde abgebrochen!";
const char kSteps[] = "Der Ausdruck braucht zu viele Rechenschritte und wurde abgebrochen!";

} // namespace

TEST(CostBudget, ArrayStorageAndStepsRunOutBeforeTheyAreSpent) {
  {
    CostBudget budget(100, 3);
    EXPECT_EQ(Thrown([] { Arry a(ArrDouble, 60u); }), "");
    // A char array counts by its bytes: 320 bytes fit in the 40 elements left, 321 do not.
    EXPECT_EQ(Thrown([] { Arry a(ArrChar, 320u); }), "");
    EXPECT_EQ(Thrown([] { Arry a(ArrChar, 1u); }), kStorage);
    EXPECT_EQ(Thrown([] { NewStr text(1u); }), kStorage); // texts count too
    for (int i = 0; i < 3; ++i)
      CostBudget::Step();
    EXPECT_EQ(Thrown([] { CostBudget::Step(); }), kSteps);
  }
  // Without a budget nothing is counted.
  EXPECT_EQ(Thrown([] { Arry a(ArrDouble, 1000u); }), "");
  for (int i = 0; i < 10; ++i)
    CostBudget::Step();
}

TEST(CostBudget, ANestedBudgetCountsAgainstTheOuterOne) {
  CostBudget outer(10, 100);
  {
    CostBudget inner(1000, 1000);
    EXPECT_EQ(Thrown([] { Arry a(ArrDouble, 8u); }), "");
  }
  EXPECT_EQ(Thrown([] { Arry a(ArrDouble, 2u); }), "");
  EXPECT_EQ(Thrown([] { Arry a(ArrDouble, 1u); }), kStorage);
}

// Built-ins charge the loop they run inside one node, before it starts.
TEST(CostBudget, InnerWorkIsChargedInStepsBeforeTheLoop) {
  {
    CostBudget budget(0, 2);
    CostBudget::Work(CostBudget::kOperationsPerStep);
    CostBudget::Step();
    EXPECT_EQ(Thrown([] { CostBudget::Work(1); }), kSteps);
  }
  {
    CostBudget budget(0, 1000);
    // Products beyond 64 bits do not wrap round to a small charge.
    EXPECT_EQ(Thrown([] { CostBudget::Work(uint64_t{1} << 40, uint64_t{1} << 30, 1u << 10); }),
              kSteps);
  }
  CostBudget::Work(uint64_t{1} << 62); // without a budget nothing is counted
}
