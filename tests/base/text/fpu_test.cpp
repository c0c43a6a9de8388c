/*
 * Checks that floating-point traps can be switched off so that faulty arithmetic yields infinities
 * and NaNs instead of a SIGFPE signal. Each test first arms traps, then calls InitFpu or
 * MathErrorHook and inspects the trap mask, the signal handler or computed values.
 */
#include "base/text/fpu.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <csignal>

namespace {
constexpr int kThree = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Saves and restores the floating-point environment and the SIGFPE disposition, so each test
// can arm traps without leaking them into the rest of the test program.
class FpuState : public ::testing::Test {
protected:
  void SetUp() override {
    fegetenv(&savedEnv);
    sigaction(SIGFPE, nullptr, &savedAction);
  }
  void TearDown() override {
    fesetenv(&savedEnv);
    sigaction(SIGFPE, &savedAction, nullptr);
  }

private:
  fenv_t savedEnv;
  struct sigaction savedAction;
};
} // namespace

TEST_F(FpuState, InitFpuMasksTheThreeTrapsAndKeepsTheRest) {
  // Underflow is armed as well, to show that InitFpu clears only its own three traps and leaves
  // the rounding mode alone.
  feenableexcept(kThree | FE_UNDERFLOW);
  fesetround(FE_DOWNWARD);
  InitFpu();
  EXPECT_EQ(fegetexcept(), FE_UNDERFLOW);
  EXPECT_EQ(fegetround(), FE_DOWNWARD);

  struct sigaction action;
  sigaction(SIGFPE, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
}

TEST_F(FpuState, ComputationsGiveSpecialValuesInsteadOfTraps) {
  feenableexcept(kThree);
  InitFpu();
  // volatile forces the arithmetic to happen at run time; constants folded by the compiler would
  // never meet the trap mask.
  volatile double zero = 0.0, one = 1.0, huge = 1e308, minusOne = -1.0;
  EXPECT_EQ(one / zero, INFINITY);
  EXPECT_TRUE(std::isnan(zero / zero));
  EXPECT_EQ(huge * huge, INFINITY);
  EXPECT_EQ(std::log(zero), -INFINITY);
  EXPECT_TRUE(std::isnan(std::sqrt(minusOne)));
}

TEST_F(FpuState, MathErrorHookMasksAgainAndReportsHandled) {
  feenableexcept(FE_OVERFLOW | FE_DIVBYZERO);
  EXPECT_NE(MathErrorHook(), 0);
  EXPECT_EQ(fegetexcept() & kThree, 0);
}
