/*
 * Checks convolution and its inverse on small hand-computed cases, against a direct double sum and
 * by round trips. Inputs are packed into Arry objects, and results come back as plain vectors to
 * be compared within a tolerance. The error tests also look at the output array, which must keep
 * its old content when a deconvolution is refused.
 */
#include "base/compute/convolution.h"

#include "base/engine/engine_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<double> Convolved(std::initializer_list<double> data,
                              std::initializer_list<double> response) {
  Arry result;
  Convolve(MakeArry<double>(ArrDouble, data), MakeArry<double>(ArrDouble, response), result);
  return Elements<double>(result);
}

void ExpectNearAll(const std::vector<double> &got, const std::vector<double> &want, double tol) {
  // The size check must stop the helper, since the loop indexes want with positions taken from
  // got.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], tol) << i;
}

// Text of the MathError that Deconvolve throws, empty if none.
std::string DeconvolveError(const Arry &data, const Arry &response, Arry &result) {
  try {
    Deconvolve(data, response, result);
  } catch (const MathError &e) {
    return e.Message();
  }
  return "";
}

// The full convolution by its definition.
std::vector<double> DirectConvolution(const std::vector<double> &x, const std::vector<double> &r) {
  // The full result has x.size() + r.size() - 1 elements. For {1, 2, 3} and {2, 1} that is 4: 2*1,
  // 2*2 + 1*1, 2*3 + 1*2 and 1*3, or {2, 5, 8, 3}.
  std::vector<double> out(x.size() + r.size() - 1, 0.0);
  for (size_t k = 0; k < out.size(); ++k)
    for (size_t i = 0; i < r.size(); ++i)
      if (k >= i && k - i < x.size())
        out[k] += r[i] * x[k - i];
  return out;
}

} // namespace

TEST(Convolve, SmallExamples) {
  ExpectNearAll(Convolved({1, 2, 3}, {1}), {1, 2, 3}, 1e-13);
  // A response of {0, 1} delays the signal by one place.
  ExpectNearAll(Convolved({1, 2, 3}, {0, 1}), {0, 1, 2, 3}, 1e-13);
  ExpectNearAll(Convolved({1, 2, 3}, {2, 1}), {2, 5, 8, 3}, 1e-13);
}

TEST(Convolve, MatchesTheDefinitionForOddAndEvenResponses) {
  // With 37 data points the responses of 5 and 6 give 41 and 42 elements, so both parities of the
  // result length occur too.
  std::vector<double> x(37), r5 = {0.5, -1, 3, 0.25, 2}, r6 = {1, 2, -3, 4, 0.5, 7};
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<double>((i * 7) % 11) - 4.5;
  for (const auto &r : {r5, r6}) {
    Arry data(ArrDouble, static_cast<uint32_t>(x.size()));
    std::memcpy(data.Data(), x.data(), x.size() * sizeof(double));
    Arry resp(ArrDouble, static_cast<uint32_t>(r.size()));
    std::memcpy(resp.Data(), r.data(), r.size() * sizeof(double));
    Arry result;
    Convolve(data, resp, result);
    ExpectNearAll(Elements<double>(result), DirectConvolution(x, r), 1e-11);
  }
}

TEST(Convolve, ConvertsInputsAndResult) {
  // The result starts as one float; its type must stay while its length grows to 4.
  Arry result(ArrFloat, uint32_t{1});
  Convolve(MakeArry<int32_t>(ArrInt, {1, 2, 3}), MakeArry<int8_t>(ArrChar, {2, 1}), result);
  EXPECT_EQ(result.Type(), ArrFloat);
  EXPECT_EQ(Elements<float>(result), (std::vector<float>{2, 5, 8, 3}));
}

TEST(Deconvolve, UndoesAConvolution) {
  Arry result;
  Deconvolve(MakeArry<double>(ArrDouble, {2, 5, 8, 3}), MakeArry<double>(ArrDouble, {2, 1}),
             result);
  ExpectNearAll(Elements<double>(result), {1, 2, 3}, 1e-13);

  // A longer signal through an odd response and back.
  const std::vector<double> x = {3, -1, 4, 1, -5, 9, 2, -6, 5, 3, 5};
  // The spectrum of {1, 3, 1} has magnitude 3 + 2cos(w), between 1 and 5, so the division never
  // meets a zero.
  const std::vector<double> r = {1, 3, 1};
  const std::vector<double> y = DirectConvolution(x, r);
  Arry data(ArrDouble, static_cast<uint32_t>(y.size()));
  std::memcpy(data.Data(), y.data(), y.size() * sizeof(double));
  Arry resp(ArrDouble, 3);
  std::memcpy(resp.Data(), r.data(), r.size() * sizeof(double));
  Deconvolve(data, resp, result);
  ExpectNearAll(Elements<double>(result), x, 1e-12);
}

TEST(Deconvolve, RefusesLongResponsesAndSpectralZeros) {
  // The 42 is a marker that must survive all three refused calls.
  Arry result = MakeArry<double>(ArrDouble, {42});
  EXPECT_EQ(DeconvolveError(MakeArry<double>(ArrDouble, {1, 2, 3}),
                            MakeArry<double>(ArrDouble, {1, 2, 3}), result),
            "Entfaltung: Antwortfunktion zu lang");
  // The elements of {1, -1} sum to 0, which is the zero-frequency term. Those of {1, 1} cancel
  // when taken with alternating signs, which is the term at the highest frequency.
  const std::initializer_list<double> zeroAtDc = {1, -1}, zeroAtNyquist = {1, 1};
  for (auto r : {zeroAtDc, zeroAtNyquist})
    EXPECT_EQ(DeconvolveError(MakeArry<double>(ArrDouble, {1, 2, 3, 4, 5}),
                              MakeArry<double>(ArrDouble, r), result),
              "Deconvolving at response zero in convlv");
  EXPECT_EQ(Elements<double>(result), (std::vector<double>{42}));

  Arry grid = MakeArry<double>(ArrDouble, {1, 2, 3, 4}, {2, 2});
  EXPECT_THROW(Convolve(grid, MakeArry<double>(ArrDouble, {1}), result), ArryError);
}
