// How far this machine itself lets arithmetic scale over its cores, beside
// which the renderer's efficiency is to be read: the same fixed piece of work
// on 1, 2, 4 and all threads at once, each thread with a copy of its own, so
// that nothing is shared but the processors.  Two kinds of work: a dependent
// chain of subtractions and absolute values (latency-bound, as Four Circles'
// descent is), and independent divisions and square roots (bound by the
// divider's throughput, as Apollo Circles' descent largely is).  Efficiency is
// the time of one thread over the time of the slowest of n.
//
//   core_scaling [THREADS...]
#include "strict_double.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Kept out of line and fed through a volatile, so that the loops stay loops.
volatile double seed = 0.7;

[[gnu::noinline]] double Chain(long links) {
  double x = seed;
  const double step = seed * 1e-9;
  for (long i = 0; i < links; ++i) x = tessellum::AbsoluteValue(x - step);
  return x;
}

// Six chains of divisions and two of square roots, enough of them in flight
// that the divider's throughput, not its latency, sets the pace.
[[gnu::noinline]] double Dividing(long rounds) {
  double q[6], r[2];
  for (int j = 0; j < 6; ++j) q[j] = seed + j;
  for (int j = 0; j < 2; ++j) r[j] = seed + j;
  const double k = seed + 0.3;
  for (long i = 0; i < rounds; ++i) {
    for (int j = 0; j < 6; ++j) q[j] = k / q[j];
    for (int j = 0; j < 2; ++j) r[j] = std::sqrt(r[j] + k);
  }
  return q[0] + q[1] + q[2] + q[3] + q[4] + q[5] + r[0] + r[1];
}

// The seconds until the last of `threads` threads has done `work` once.
template <typename Work>
double Seconds(int threads, Work work) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> running;
  std::vector<double> sink(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) running.emplace_back([&, i] { sink[static_cast<size_t>(i)] = work(); });
  for (std::thread& thread : running) thread.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The best of five: the least disturbed by anything else running.
template <typename Work>
double Best(int threads, Work work) {
  double best = 1e300;
  for (int i = 0; i < 5; ++i) best = std::min(best, Seconds(threads, work));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (counts.empty()) counts = {1, 2, 4, cores};

  struct Kind {
    const char* name;
    double (*work)(long);
    long amount;
  };
  // About 0.2 s each on one thread.
  const Kind kinds[] = {{"subtraction+abs chain", Chain, 150'000'000}, {"divisions+roots", Dividing, 10'000'000}};
  std::printf("%-22s %8s %10s %11s\n", "work", "threads", "seconds", "efficiency");
  for (const Kind& kind : kinds) {
    const auto work = [&] { return kind.work(kind.amount); };
    const double one = Best(1, work);
    for (int threads : counts) {
      const double seconds = threads == 1 ? one : Best(threads, work);
      std::printf("%-22s %8d %10.3f %10.0f%%\n", kind.name, threads, seconds, 100.0 * one / seconds);
    }
  }
  return 0;
}
