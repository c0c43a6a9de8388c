/*
 * Runs the Fourier script functions on inputs small enough to check by hand and sends spectra back
 * through the inverse calls. The spectra stay in X and Y between lines, so an inverse call has to
 * follow the forward call it undoes.
 */
#include "builtin_test_util.h"

namespace {

using Fourier = BuiltinTest;

void ExpectNear(const V &actual, const V &expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
}

TEST_F(Fourier, ForwardUsesThePositiveExponentAndPadsToPowersOfTwo) {
  RunOk("FFT(VECTOR(1, 0, 0, 0), 0, X, Y)");
  ExpectNear(Values("X"), {1, 1, 1, 1});
  ExpectNear(Values("Y"), {0, 0, 0, 0});
  RunOk("FFT(VECTOR(0, 1, 0, 0), 0, X, Y)");
  // A one at index 1 gives exp(+2πik/4), that is 1, i, -1, -i.
  ExpectNear(Values("X"), {1, 0, -1, 0});
  ExpectNear(Values("Y"), {0, 1, 0, -1});
  RunOk("FFT(VECTOR(1, 2, 3, 4, 5), 0, X, Y)");
  EXPECT_EQ(Values("X").size(), 8u);
  RunOk("IFFT(X, Y, A, B)");
  ExpectNear(Values("A"), {1, 2, 3, 4, 5, 0, 0, 0});
  MakeArrayVar("M", {3, 5});
  // Each dimension is padded by itself: 3 to 4 and 5 to 8.
  RunOk("FFT(M, 0, A)");
  EXPECT_EQ(Counts("A"), (std::vector<uint32_t>{4, 8}));
}

TEST_F(Fourier, ChecksComeBeforeAnyOutputIsWritten) {
  RunOk("A = VECTOR(1, 2)");
  RunOk("B = VECTOR(1, 2, 3)");
  // The 7 must survive the refused call.
  RunOk("X = 7");
  RunFails("FFT(A, B, X)", "Real- und Imaginärteilfeld haben verschiedene Formen!");
  EXPECT_EQ(Value("X"), 7);
  RunFails("FFT(VECTOR(1, 0/0), 0, X)",
           "Felder mit ungültigen Werten (+/-NAN, +/-INF) können in dieser Funktion nicht "
           "verwendet werden!");
  RunFails("FFT(A, 0)", "Ungeeignete Zahl von Parametern!");
}

TEST_F(Fourier, RealTransformPacksTheNyquistValue) {
  RunOk("RFFT(VECTOR(1, 1, 1, 1), X, Y)");
  ExpectNear(Values("X"), {4, 0});
  ExpectNear(Values("Y"), {0, 0});
  // Alternating signs hold only the Nyquist frequency; its sum 4 goes into Y[0], since the zero
  // frequency has no imaginary part.
  RunOk("RFFT(VECTOR(1, -1, 1, -1), X, Y)");
  ExpectNear(Values("X"), {0, 0});
  ExpectNear(Values("Y"), {4, 0});
  RunOk("RFFT(VECTOR(1, 5, 2, 7, 3, 0, 4, 6), X, Y)");
  EXPECT_EQ(Values("X").size(), 4u);
  RunOk("IRFFT(X, Y, Z)");
  ExpectNear(Values("Z"), {1, 5, 2, 7, 3, 0, 4, 6});
}

} // namespace
