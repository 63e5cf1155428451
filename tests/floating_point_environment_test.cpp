// Counts do not depend on the floating-point state of the host's thread, no
// state traps, and after every single call the thread has its control words
// and the flags it had raised; outside the default state, exactly its flags.  The x87 unit computes inside the
// runtime's sine on i686; natively it computes nothing, but its state must
// come back all the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "module_under_test.h"

namespace tessellum::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSubnormal = std::numeric_limits<double>::denorm_min();

struct FloatingPointState {
  uint16_t x87Control;
  uint16_t x87Flags;  // status word bits 0-7
  uint32_t mxcsr;
  bool operator==(const FloatingPointState&) const = default;
};

FloatingPointState ReadState() {
  FloatingPointState state;
  uint16_t status;
  __asm__ __volatile__("fnstcw %0" : "=m"(state.x87Control));
  __asm__ __volatile__("fnstsw %0" : "=m"(status));
  __asm__ __volatile__("stmxcsr %0" : "=m"(state.mxcsr));
  state.x87Flags = status & 0xFF;
  return state;
}

// Loads control words and flags.  The x87 flags go in through the stored
// environment; the control word is loaded last, so that no flag is pending
// under a mask being cleared (the cases set x87 flags only with all masked).
void LoadState(uint16_t x87Control, uint16_t x87Flags, uint32_t mxcsr) {
  struct {
    uint16_t control, unused0, status, unused1;
    uint32_t rest[5];
  } environment;
  __asm__ __volatile__("fnclex\n\tfnstenv %0" : "=m"(environment) : : "memory");
  environment.status = static_cast<uint16_t>((environment.status & ~0xFF) | x87Flags);
  environment.control = x87Control;
  __asm__ __volatile__("fldenv %0" : : "m"(environment) : "memory");
  __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

struct ThreadState {
  const char* what;
  uint16_t x87Control;
  uint16_t x87Flags;
  uint32_t mxcsr;
  // In the default state the module changes nothing and may add flags of its
  // own beside the caller's; in any other it gives the flags back exactly.
  bool flagsComeBackExactly = true;
};

// x87: precision in bits 8-9 (00 24 bits, 10 53, 11 64), rounding in 10-11,
// masks in 0-5.  MXCSR: masks in 7-12, rounding in 13-14, FTZ bit 15, DAZ
// bit 6, flags in 0-5.
const ThreadState kStates[] = {
    {"default", 0x027F, 0, 0x1F80, false},
    {"x87 64-bit precision, as MinGW's runtime starts its threads", 0x037F, 0, 0x1F80},
    {"x87 24-bit precision", 0x007F, 0, 0x1F80},
    {"x87 rounding down", 0x067F, 0, 0x1F80},
    {"x87 rounding up", 0x0A7F, 0, 0x1F80},
    {"x87 rounding toward zero", 0x0E7F, 0, 0x1F80},
    {"SSE rounding down", 0x027F, 0, 0x3F80},
    {"SSE rounding up", 0x027F, 0, 0x5F80},
    {"SSE rounding toward zero", 0x027F, 0, 0x7F80},
    {"flush to zero", 0x027F, 0, 0x9F80},
    {"denormals are zero", 0x027F, 0, 0x1FC0},
    {"invalid, division by zero and overflow unmasked", 0x0272, 0, 0x1900},
    {"every exception unmasked", 0x0240, 0, 0x0000},
    {"all at once: 24 bits, toward zero, FTZ, DAZ, unmasked", 0x0C40, 0, 0xE040},
    {"default with division by zero already raised", 0x027F, 0x04, 0x1F84, false},
    {"default with every flag already raised", 0x027F, 0x3F, 0x1FBF},
    {"64 bits, rounding up, flags raised, SSE unmasked", 0x0B7F, 0x21, 0x403F},
};

struct Job {
  int32_t formula;
  PointRequest request;
};

// Points whose counts hang on the last bits (rounding, subnormals) and points
// whose arithmetic raises every exception: Sierpinski divides by zero level
// with an apex, overflows square 1e308, NaN and infinities make invalid
// operations, and the degenerate blocks divide by zero and take roots of
// negative numbers.
int32_t CountInThisThread(int32_t formula, double x, double y, ApolloParams* block) {
  PointRequest request{};
  request.maxIterations = 2000;
  request.pointX = x;
  request.pointY = y;
  request.paramBlock = block;
  return Module().CalcPointFloat(formula, &request);
}

// The doubles next to where a rim or an edge crosses the segment from inside
// to outside: found by bisection down to adjacent doubles, so that a change in
// the last bit of any value the boundary is built from (the runtime's sine and
// arc-cosine among them) moves some of them across it.
void AddPointsAcrossBoundary(std::vector<Job>& jobs, int32_t formula, ApolloParams* block, double y,
                             double inside, double outside) {
  const int32_t insideCount = CountInThisThread(formula, inside, y, block);
  while (std::nextafter(inside, outside) != outside) {
    const double middle = inside + (outside - inside) / 2;
    (CountInThisThread(formula, middle, y, block) == insideCount ? inside : outside) = middle;
  }
  double x = inside;
  for (int i = 0; i < 64; ++i) x = std::nextafter(x, -outside);
  for (int i = 0; i < 128; ++i, x = std::nextafter(x, outside)) {
    Job job{formula, {}};
    job.request.maxIterations = 2000;
    job.request.pointX = x;
    job.request.pointY = y;
    job.request.paramBlock = block;
    jobs.push_back(job);
  }
}

std::vector<Job> Jobs(const std::vector<ApolloParams*>& blocks) {
  const double special[] = {0.0, -0.0, kInf, -kInf, kNaN, kSubnormal, -kSubnormal, 1e308, -1e308};
  const double sensitive[][2] = {
      {0.5, 0.5},           {0.7071067811865476, 0.7071067811865476}, {0.0, 1.7320508075688772},
      {0.0, 1.732050807568876}, {1.9, -1.7},                           {-1.0, 0.0},
      {-0.212877, 0.199077}, {0.252123, 0.139077},                     {-0.017877, -0.349923},
      {1e-310, 1.7320508075688772}, {-1e-310, -1e-310},
  };
  std::vector<Job> jobs;
  auto add = [&](int32_t formula, double x, double y, int32_t limit, ApolloParams* block) {
    Job job{formula, {}};
    job.request.maxIterations = limit;
    job.request.pointX = x;
    job.request.pointY = y;
    job.request.paramBlock = block;
    jobs.push_back(job);
  };
  for (ApolloParams* block : blocks) {
    for (int32_t formula : {FourCircles, SierpinskiTriangle, ApolloCircles}) {
      if (formula != ApolloCircles && block != blocks.front()) continue;
      for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) add(formula, -1.3 + i * 0.0651, -1.9 + j * 0.0913, 300, block);
      }
      for (const auto& point : sensitive) add(formula, point[0], point[1], 2000, block);
      for (double x : special) {
        for (double y : special) add(formula, x, y, 2000, block);
      }
    }
  }
  ApolloParams* defaultBlock = blocks.front();
  AddPointsAcrossBoundary(jobs, ApolloCircles, defaultBlock, 0.460195, 0.058318, 0.5);    // circle 3
  AddPointsAcrossBoundary(jobs, ApolloCircles, defaultBlock, 0.0, 0.0, 0.2);              // first inner
  AddPointsAcrossBoundary(jobs, ApolloCircles, defaultBlock, -0.375911, -0.963115, 0.0);  // circle 1
  AddPointsAcrossBoundary(jobs, ApolloCircles, defaultBlock, 0.055015, 0.109153, 0.2);    // a gap's circle
  AddPointsAcrossBoundary(jobs, FourCircles, nullptr, 0.41421356237309515, 0.41421356237309515, 0.9);
  AddPointsAcrossBoundary(jobs, SierpinskiTriangle, nullptr, 0.5, 0.0, 2.0);
  return jobs;
}

ApolloParams* MakeBlock(double r1, double r2, double r3) {
  ApolloParams hostBlock{1, 1, 32, {}, r1, r2, r3};
  ApolloParams* block = &hostBlock;
  int32_t size = 32;
  Module().Constructor(ApolloCircles, &block, &size);
  return block;
}

struct Observed {
  std::vector<int32_t> counts;
  FloatingPointState entered{};
  int callsThatChangedTheState = 0;
};

bool KeptState(const FloatingPointState& entered, const FloatingPointState& after, bool flagsExactly) {
  constexpr uint32_t kMxcsrFlags = 0x3F;
  const bool controlKept =
      after.x87Control == entered.x87Control && (after.mxcsr & ~kMxcsrFlags) == (entered.mxcsr & ~kMxcsrFlags);
  const bool callersFlagsKept = (after.x87Flags & entered.x87Flags) == entered.x87Flags &&
                                (after.mxcsr & entered.mxcsr & kMxcsrFlags) == (entered.mxcsr & kMxcsrFlags);
  return controlKept && callersFlagsKept && (!flagsExactly || after == entered);
}

// On a thread of its own, so that a state that traps or leaks affects only it.
Observed CountInState(const std::vector<Job>& jobs, const ThreadState& state) {
  Observed run;
  run.counts.resize(jobs.size());
  std::thread([&] {
    LoadState(state.x87Control, state.x87Flags, state.mxcsr);
    run.entered = ReadState();
    for (size_t i = 0; i < jobs.size(); ++i) {
      run.counts[i] = Module().CalcPointFloat(jobs[i].formula, &jobs[i].request);
      if (!KeptState(run.entered, ReadState(), state.flagsComeBackExactly)) ++run.callsThatChangedTheState;
    }
    LoadState(0x027F, 0, 0x1F80);
  }).join();
  return run;
}

TEST(FloatingPointEnvironment, CountsAndStateDoNotDependOnTheCallersState) {
  const std::vector<ApolloParams*> blocks = {
      MakeBlock(0.945, 0.625, 0.375), MakeBlock(0.945, 0.0, 0.375), MakeBlock(-0.945, 0.625, 0.375),
      MakeBlock(1e12, 1.0, 1e-12),    MakeBlock(kInf, 1.0, 1.0),     MakeBlock(kNaN, 0.625, 0.375),
  };
  const std::vector<Job> jobs = Jobs(blocks);
  const Observed reference = CountInState(jobs, kStates[0]);
  for (const ThreadState& state : kStates) {
    SCOPED_TRACE(state.what);
    const Observed run = CountInState(jobs, state);
    // The processor holds what was loaded (x87 reserved bit 6 reads as set).
    EXPECT_EQ(run.entered.mxcsr, state.mxcsr);
    EXPECT_EQ(run.entered.x87Control | 0x40, state.x87Control | 0x40);
    EXPECT_EQ(run.entered.x87Flags, state.x87Flags);
    EXPECT_EQ(run.callsThatChangedTheState, 0);
    size_t differing = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (run.counts[i] != reference.counts[i] && ++differing <= 5) {
        ADD_FAILURE() << "formula " << jobs[i].formula << " at (" << jobs[i].request.pointX << ", "
                      << jobs[i].request.pointY << "): " << run.counts[i] << " instead of " << reference.counts[i];
      }
    }
    EXPECT_EQ(differing, 0u) << "of " << jobs.size() << " points";
  }
  for (ApolloParams* block : blocks) Module().Destructor(ApolloCircles, block);
}

}  // namespace
}  // namespace tessellum::test
