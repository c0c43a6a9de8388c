// Data-set commands on long records through the main client, each against a reference timed in
// the same process: derivative (7134) and integral (7136) of 10^7 points against a plain loop
// copying Y, and sorting by X (7143) with Y and Z following against std::sort of (key, index)
// pairs. Single-threaded code; "x <reference>" is the ratio of the CPU minimums.

#include "bench_client.h"
#include "bench_timing.h"

#include "base/array/arry.h"
#include "datasets/model/brelix_data.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kPoints = 10000000;

Arry Doubles(const std::vector<double> &v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  std::memcpy(a.FirstElementPtr(), v.data(), v.size() * sizeof(double));
  return a;
}

std::vector<double> Random(uint32_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> v(kPoints);
  for (double &d : v)
    d = u(rng);
  return v;
}

void BM_CalculusAgainstCopy(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client || !client->EnsureDataSets(0)) {
    state.SkipWithError("no main client");
    return;
  }
  const int id = static_cast<int>(state.range(0));
  std::vector<double> x(kPoints);
  for (uint32_t i = 0; i < kPoints; ++i)
    x[i] = 0.001 * i;
  const std::vector<double> y = Random(3);
  BrelixData &set = *client->DataSet(0);
  set.X = Doubles(x);
  std::vector<double> copy(kPoints);
  const bench::MinTimes reference = bench::TimeReference(5, [&] {
    const double *p = y.data();
    double *q = copy.data();
    for (uint32_t i = 0; i < kPoints; ++i)
      q[i] = p[i];
    benchmark::DoNotOptimize(copy.data());
  });
  bench::MinTimes own;
  for (auto _ : state) {
    set.Y = Doubles(y);
    own.Time([&] { client->RunDataSetCommand(id, 0); });
  }
  bench::ReportAgainst(state, own, reference, "copy");
}
BENCHMARK(BM_CalculusAgainstCopy)
    ->Arg(7134)
    ->Arg(7136)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_SortAgainstPairs(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client || !client->EnsureDataSets(0)) {
    state.SkipWithError("no main client");
    return;
  }
  const std::vector<double> x = Random(5), y = Random(6), z = Random(7);
  const bench::MinTimes reference = bench::TimeReference(3, [&] {
    std::vector<std::pair<double, uint32_t>> pairs(kPoints);
    for (uint32_t i = 0; i < kPoints; ++i)
      pairs[i] = {x[i], i};
    std::sort(pairs.begin(), pairs.end());
    benchmark::DoNotOptimize(pairs.data());
  });
  BrelixData &set = *client->DataSet(0);
  bench::MinTimes own;
  for (auto _ : state) {
    set.X = Doubles(x);
    set.Y = Doubles(y);
    set.Z = Doubles(z);
    set.noZ = 0;
    own.Time([&] { client->RunDataSetCommand(7143, 0); });
  }
  bench::ReportAgainst(state, own, reference, "std::sort pairs");
}
BENCHMARK(BM_SortAgainstPairs)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
