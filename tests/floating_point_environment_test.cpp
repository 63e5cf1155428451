// Counts do not depend on the floating-point state of the host's thread, no
// state traps, and after every single call the thread has its control words
// and flags exactly as they were.  The point path computes with SSE2 alone,
// so the x87 unit comes back as it was, and its register stack may even be
// full; MXCSR comes back bit for bit, the flags that the call's own
// arithmetic raised dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

#include "floating_point_states.h"
#include "host_inputs.h"
#include "special_values.h"

#if defined(__i386__)
extern "C" int32_t CallWithX87StackFull(const void* calcPointFloat, int32_t formula, const void* request,
                                        const double loaded[8], double popped[8]);
#endif

namespace tessellum::test {
namespace {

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
};

// Every host runtime's state (floating_point_states.h), then the others a
// thread may be put in; the first is the default.  x87: precision in bits 8-9
// (00 24 bits, 10 53, 11 64), rounding in 10-11, masks in 0-5.  MXCSR: masks
// in 7-12, rounding in 13-14, FTZ bit 15, DAZ bit 6, flags in 0-5.
std::vector<ThreadState> States() {
  std::vector<ThreadState> states;
  for (const NamedHostState& host : kHostStates) {
    states.push_back({host.name, host.state.x87Control, 0, host.state.mxcsr});
  }
  const ThreadState others[] = {
      {"x87 24-bit precision", 0x007F, 0, 0x1F80},
      {"x87 rounding down", 0x067F, 0, 0x1F80},
      {"x87 rounding up", 0x0A7F, 0, 0x1F80},
      {"x87 rounding toward zero", 0x0E7F, 0, 0x1F80},
      {"SSE rounding down", 0x027F, 0, 0x3F80},
      {"SSE rounding up", 0x027F, 0, 0x5F80},
      {"SSE rounding toward zero", 0x027F, 0, 0x7F80},
      {"denormals are zero", 0x027F, 0, 0x1FC0},
      {"only invalid unmasked in MXCSR", 0x027F, 0, 0x1F00},
      {"only overflow unmasked in MXCSR", 0x027F, 0, 0x1B80},
      {"invalid, division by zero and overflow unmasked, flags raised", 0x0272, 0x32, 0x193D},
      {"the Delphi three and underflow unmasked", 0x1372, 0, 0x1100},
      {"the Delphi three and the denormal operand unmasked", 0x1372, 0, 0x1800},
      {"the Delphi three unmasked, rounding up", 0x1372, 0, 0x5900},
      {"the Delphi three unmasked, flush to zero", 0x1372, 0, 0x9900},
      {"every exception unmasked", 0x0240, 0, 0x0000},
      {"all at once: 24 bits, toward zero, FTZ, DAZ, unmasked", 0x0C40, 0, 0xE040},
      {"default with division by zero already raised", 0x027F, 0x04, 0x1F84},
      {"default with every flag already raised", 0x027F, 0x3F, 0x1FBF},
      {"64 bits, rounding up, flags raised, SSE unmasked", 0x0B7F, 0x21, 0x403F},
  };
  states.insert(states.end(), std::begin(others), std::end(others));
  return states;
}

const std::vector<ThreadState> kStates = States();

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
  const PointRequest request = Request(x, y, 2000, block);
  return Module().CalcPointFloat(formula, &request);
}

// The doubles next to where a rim or an edge crosses the segment from inside
// to outside: found by bisection down to adjacent doubles, so that a change in
// the last bit of any value the boundary is built from (the module's own sine
// and arc-cosine among them) moves some of them across it.
void AddPointsAcrossBoundary(std::vector<Job>& jobs, int32_t formula, ApolloParams* block, double y,
                             double inside, double outside) {
  const int32_t insideCount = CountInThisThread(formula, inside, y, block);
  while (std::nextafter(inside, outside) != outside) {
    const double middle = inside + (outside - inside) / 2;
    (CountInThisThread(formula, middle, y, block) == insideCount ? inside : outside) = middle;
  }
  double x = inside;
  for (int i = 0; i < 64; ++i) x = std::nextafter(x, -outside);
  for (int i = 0; i < 128; ++i, x = std::nextafter(x, outside)) jobs.push_back({formula, Request(x, y, 2000, block)});
}

// The first of `blocks` holds the default radii.
std::vector<Job> Jobs(std::span<const ParameterBlock> blocks) {
  // Beside the special values, coordinates about 2^511, whose squares
  // overflow or nearly do, about 2^1000, where every difference with an apex
  // or a centre is huge, and values whose squares overflow.
  const double special[] = {0.0,     -0.0,     kInf,    -kInf,     kNaN,     kSubnormal, -kSubnormal,
                            1e308,   -1e308,   0x1p511, -0x1p511,  0x1.fffffffffffffp510, 0x1.8p511,
                            0x1p1000, -0x1.fffffffffffffp999, 0x1.8p1000, 1e-310};
  const double sensitive[][2] = {
      {0.5, 0.5},           {0.7071067811865476, 0.7071067811865476}, {0.0, 1.7320508075688772},
      {0.0, 1.732050807568876}, {1.9, -1.7},                           {-1.0, 0.0},
      {-0.212877, 0.199077}, {0.252123, 0.139077},                     {-0.017877, -0.349923},
      {1e-310, 1.7320508075688772}, {-1e-310, -1e-310},
  };
  std::vector<Job> jobs;
  auto add = [&](int32_t formula, double x, double y, int32_t limit, ApolloParams* block) {
    jobs.push_back({formula, Request(x, y, limit, block)});
  };
  for (const ParameterBlock& made : blocks) {
    ApolloParams* block = made.get();
    for (int32_t formula : {FourCircles, SierpinskiTriangle, ApolloCircles}) {
      if (formula != ApolloCircles && block != blocks.front().get()) continue;
      for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) add(formula, -1.3 + i * 0.0651, -1.9 + j * 0.0913, 300, block);
      }
      for (const auto& point : sensitive) add(formula, point[0], point[1], 2000, block);
      // Apollo Circles over its packing, whatever its size.
      const double largest = std::max({block->radius1, block->radius2, block->radius3});
      if (formula == ApolloCircles && std::isfinite(largest) && largest > 0.0) {
        for (int i = 0; i < 24; ++i) {
          for (int j = 0; j < 24; ++j) add(formula, largest * (-2.0 + i / 6.0), largest * (-2.0 + j / 6.0), 2000, block);
        }
      }
      for (double x : special) {
        for (double y : special) add(formula, x, y, 2000, block);
      }
    }
  }
  // Level with the lower apexes of the start triangle (y = 0) and just
  // below them, where the rise is subnormal and a run of 1 over it would
  // overflow, and level with the apex (x, sqrt(3)).
  for (double x : {-1.5, -1.0, -0.5, 0.0, 1e-300, 0.5, 1.0, 1.5, 3.0}) {
    for (double y : {0.0, -0.0, -kSubnormal, -1e-310, -0x1p-1000, -0x1p-1022, kSubnormal, 1.7320508075688772}) {
      add(SierpinskiTriangle, x, y, 2000, nullptr);
    }
  }
  ApolloParams* defaultBlock = blocks.front().get();
  AddPointsAcrossBoundary(jobs, ApolloCircles, defaultBlock, 0.460195, 0.058318, 0.5);    // circle 3
  AddPointsAcrossBoundary(jobs, ApolloCircles, defaultBlock, 0.0, 0.0, 0.2);              // first inner
  AddPointsAcrossBoundary(jobs, ApolloCircles, defaultBlock, -0.375911, -0.963115, 0.0);  // circle 1
  AddPointsAcrossBoundary(jobs, ApolloCircles, defaultBlock, 0.055015, 0.109153, 0.2);    // a gap's circle
  AddPointsAcrossBoundary(jobs, FourCircles, nullptr, 0.41421356237309515, 0.41421356237309515, 0.9);
  AddPointsAcrossBoundary(jobs, SierpinskiTriangle, nullptr, 0.5, 0.0, 2.0);
  return jobs;
}

struct Observed {
  std::vector<int32_t> counts;
  FloatingPointState entered{};
  int callsThatChangedTheState = 0;
};

// The x87 unit and MXCSR exactly as they were.
bool KeptState(const FloatingPointState& entered, const FloatingPointState& after) { return after == entered; }

// Eight distinct values that a caller keeps on the x87 stack across a call.
constexpr double kKeptOnX87Stack[8] = {1.5, -2.25, 3.141592653589793, 1e300, 0x1p-1000, -0.0, 7.0, 1.0 / 3.0};

// On a thread of its own, so that a state that traps or leaks affects only it.
// With x87StackFull, each call is made with all eight x87 registers in use
// (i686 only), and a call that changes them, or that code of the x87 unit
// makes, counts as one that changed the state.
Observed CountInState(const std::vector<Job>& jobs, const ThreadState& state, bool x87StackFull = false) {
  Observed run;
  run.counts.resize(jobs.size());
  std::thread([&] {
    LoadState(state.x87Control, state.x87Flags, state.mxcsr);
    run.entered = ReadState();
    for (size_t i = 0; i < jobs.size(); ++i) {
      const FloatingPointState before = ReadState();
      if (!x87StackFull) {
        run.counts[i] = Module().CalcPointFloat(jobs[i].formula, &jobs[i].request);
      } else {
#if defined(__i386__)
        double popped[8];
        run.counts[i] = CallWithX87StackFull(Module().ExportAddress("CalcPointFloat"), jobs[i].formula,
                                             &jobs[i].request, kKeptOnX87Stack, popped);
        if (std::memcmp(popped, kKeptOnX87Stack, sizeof popped) != 0) ++run.callsThatChangedTheState;
#endif
      }
      if (!KeptState(before, ReadState())) ++run.callsThatChangedTheState;
    }
    LoadState(0x027F, 0, 0x1F80);
  }).join();
  return run;
}

TEST(FloatingPointEnvironment, CountsAndStateDoNotDependOnTheCallersState) {
  const ParameterBlock blocks[] = {
      {kDefaultRadius1, kDefaultRadius2, kDefaultRadius3}, {0.945, 0.0, 0.375}, {-0.945, 0.625, 0.375},
      {1e12, 1.0, 1e-12}, {kInf, 1.0, 1.0}, {kNaN, 0.625, 0.375}, {1e-200, 1.0, 1.0}, {0.0, 0.0, 0.0},
      // Radii 2^56 and 2^47 apart: descents next to the smallest circle
      // reach inner circles of radius 2^-400 and below.
      {0x1.46ba7ca4b208dp-43, 0x1.7d7d606410968p+13, 0x1.8d967bd9a288dp-90},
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
}

// A thread that moves from any state to any other between two calls, as a
// host whose own code changes the state does, gets the same counts and its
// state back: nothing of a call's state outlives it.  Every 23rd point of the
// table, each called once after a call in each state.
TEST(FloatingPointEnvironment, CountsAndStateDoNotDependOnTheLastCallsState) {
  const ParameterBlock blocks[] = {{kDefaultRadius1, kDefaultRadius2, kDefaultRadius3}};
  std::vector<Job> jobs;
  size_t index = 0;
  for (const Job& job : Jobs(blocks)) {
    if (index++ % 23 == 0) jobs.push_back(job);
  }
  const Observed reference = CountInState(jobs, kStates[0]);
  for (const ThreadState& now : kStates) {
    SCOPED_TRACE(now.what);
    size_t differing = 0;
    int callsThatChangedTheState = 0;
    std::thread([&] {
      for (const ThreadState& before : kStates) {
        for (size_t i = 0; i < jobs.size(); ++i) {
          LoadState(before.x87Control, before.x87Flags, before.mxcsr);
          const Job& last = jobs[(i + 1) % jobs.size()];
          Module().CalcPointFloat(last.formula, &last.request);
          LoadState(now.x87Control, now.x87Flags, now.mxcsr);
          const FloatingPointState entered = ReadState();
          differing += Module().CalcPointFloat(jobs[i].formula, &jobs[i].request) != reference.counts[i];
          if (!KeptState(entered, ReadState())) ++callsThatChangedTheState;
        }
      }
      LoadState(0x027F, 0, 0x1F80);
    }).join();
    EXPECT_EQ(callsThatChangedTheState, 0);
    EXPECT_EQ(differing, 0u) << "of " << jobs.size() * kStates.size() << " calls";
  }
}

// Nothing on the point path uses the x87 unit, so a caller that enters with
// its register stack full (outside the calling convention) gets the same
// counts and its values back, in every host state, even with the x87
// exceptions unmasked, where a push onto the full stack would trap.
#if defined(__i386__)
TEST(FloatingPointEnvironment, CountsDoNotDependOnTheX87Stack) {
  const ParameterBlock blocks[] = {{kDefaultRadius1, kDefaultRadius2, kDefaultRadius3}, {0.945, 0.0, 0.375}};
  const std::vector<Job> jobs = Jobs(blocks);
  const Observed reference = CountInState(jobs, kStates[0]);
  for (const ThreadState& state : kStates) {
    SCOPED_TRACE(state.what);
    const Observed run = CountInState(jobs, state, true);
    EXPECT_EQ(run.callsThatChangedTheState, 0);
    size_t differing = 0;
    for (size_t i = 0; i < jobs.size(); ++i) differing += run.counts[i] != reference.counts[i];
    EXPECT_EQ(differing, 0u) << "of " << jobs.size() << " points";
  }
}
#endif

}  // namespace
}  // namespace tessellum::test
