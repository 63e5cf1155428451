// However a thread ends, its state comes back, and every thread gets one:
// threads killed without a detach, threads that call again after the module
// has given their states back, and threads of a host that took 64 or more TLS
// indexes before loading the module.  The module here is TessellumProbe.dll,
// built from the product's sources with two more exports that report the
// pool: how many slots are claimed, and what the calling thread's cell holds.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "deep_points.h"
#include "fixtures/late_call.h"

namespace tessellum::test {
namespace {

using ProbeFn = int32_t(__cdecl*)();

// An export of a fixture by name, as the function type it has; null if absent.
template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
  const FARPROC address = GetProcAddress(module, name);
  Function function;
  static_assert(sizeof function == sizeof address);
  std::memcpy(&function, &address, sizeof function);
  return function;
}

struct Probe {
  std::unique_ptr<host::PluginModule> module;
  ProbeFn claimedThreadStates;
  ProbeFn callingThreadCell;
};

Probe LoadProbe(const std::string& path = "TessellumProbe.dll") {
  std::string error;
  Probe probe{host::PluginModule::Load(path, error), nullptr, nullptr};
  EXPECT_NE(probe.module, nullptr) << error;
  if (probe.module == nullptr) return probe;
  const HMODULE handle = static_cast<HMODULE>(probe.module->NativeHandle());
  probe.claimedThreadStates = ExportOf<ProbeFn>(handle, "ClaimedThreadStates");
  probe.callingThreadCell = ExportOf<ProbeFn>(handle, "CallingThreadCell");
  EXPECT_NE(probe.claimedThreadStates, nullptr);
  EXPECT_NE(probe.callingThreadCell, nullptr);
  return probe;
}

DWORD WINAPI RunFunction(void* function) {
  (*static_cast<std::function<void()>*>(function))();
  return 0;
}

// A Win32 thread, which TerminateThread may kill: the function must outlive it.
HANDLE StartThread(std::function<void()>& function) {
  return CreateThread(nullptr, 0, RunFunction, &function, 0, nullptr);
}

void RunOnNewThread(std::function<void()> function) {
  const HANDLE thread = StartThread(function);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

// What a thread begun now finds: its count of a deep point, its cell after
// it, and the slots claimed while it holds its own.
struct NewThread {
  bool countRight;
  int32_t cell;
  int32_t claimed;
};

NewThread CountOnNewThread(const Probe& probe, const DeepPoint& point) {
  NewThread seen{};
  RunOnNewThread([&] {
    seen.countRight = probe.module->CalcPointFloat(SierpinskiTriangle, &point.request) == point.expected;
    seen.cell = probe.callingThreadCell();
    seen.claimed = probe.claimedThreadStates();
  });
  return seen;
}

// Threads that count a point and are then killed with TerminateThread, more
// of them than the pool holds: the pool runs dry (the calling thread, which
// the module never saw begin, finds no state), and the next thread to begin
// frees every slot of theirs and gets one itself.  Half the killed threads'
// handles stay open, so that some of their ids name ended threads and the
// others no thread at all.
TEST(ThreadEnd, SlotsOfKilledThreadsComeBack) {
  const DeepPoint point = DeepSierpinskiPoints(Module())[0];
  const Probe probe = LoadProbe();
  ASSERT_NE(probe.module, nullptr);

  constexpr int kKilled = 200;
  const HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> counted{0}, wrong{0};
  std::function<void()> countAndWait = [&] {
    if (probe.module->CalcPointFloat(SierpinskiTriangle, &point.request) != point.expected) ++wrong;
    ++counted;
    WaitForSingleObject(never, INFINITE);
  };
  std::vector<HANDLE> killed;
  for (int i = 0; i < kKilled; ++i) killed.push_back(StartThread(countAndWait));
  while (counted.load() < kKilled) Sleep(1);
  for (size_t i = 0; i < killed.size(); ++i) {
    TerminateThread(killed[i], 1);
    WaitForSingleObject(killed[i], INFINITE);
    if (i % 2 == 0) CloseHandle(killed[i]);
  }
  EXPECT_EQ(wrong.load(), 0);
  const int32_t claimedByKilled = probe.claimedThreadStates();

  EXPECT_EQ(probe.module->CalcPointFloat(SierpinskiTriangle, &point.request), point.expected);
  EXPECT_EQ(probe.callingThreadCell(), kNeverClaimed) << "the pool should be dry";

  const NewThread fresh = CountOnNewThread(probe, point);
  EXPECT_TRUE(fresh.countRight);
  EXPECT_EQ(fresh.cell, kHoldsState);
  EXPECT_EQ(fresh.claimed, 1) << "killed threads held " << claimedByKilled;

  // A thread without a state tries again at its next point.
  EXPECT_EQ(probe.module->CalcPointFloat(SierpinskiTriangle, &point.request), point.expected);
  EXPECT_EQ(probe.callingThreadCell(), kHoldsState);

  for (size_t i = 1; i < killed.size(); i += 2) CloseHandle(killed[i]);
  CloseHandle(never);
}

// Threads that count a point and end, and then count again from the thread
// detach of a module loaded before the module under test: each later call
// finds its state given back, counts right without one, and claims nothing,
// so none of those threads keeps a slot, and a new thread gets one.
TEST(ThreadEnd, CallsAfterTheThreadDetachClaimNothing) {
  const DeepPoint point = DeepSierpinskiPoints(Module())[0];
  const HMODULE lateCaller = LoadLibraryA("LateCaller.dll");
  ASSERT_NE(lateCaller, nullptr);
  using ArmFn = void(__cdecl*)(const LateCall*);
  const auto arm = ExportOf<ArmFn>(lateCaller, "ArmLateCall");
  const auto lateCalls = ExportOf<ProbeFn>(lateCaller, "LateCalls");
  const auto lateWrongCounts = ExportOf<ProbeFn>(lateCaller, "LateWrongCounts");
  const auto lateCellsNotGivenBack = ExportOf<ProbeFn>(lateCaller, "LateCellsNotGivenBack");
  ASSERT_TRUE(arm && lateCalls && lateWrongCounts && lateCellsNotGivenBack);
  {
    const Probe probe = LoadProbe();
    ASSERT_NE(probe.module, nullptr);
    LateCall call{};
    call.calcPointFloat = reinterpret_cast<CalcPointFloatFn>(probe.module->ExportAddress("CalcPointFloat"));
    call.callingThreadCell = probe.callingThreadCell;
    call.formula = SierpinskiTriangle;
    call.request = point.request;
    call.expected = point.expected;
    arm(&call);
    constexpr int kRounds = 10, kThreadsPerRound = 20;
    std::atomic<int> wrong{0};
    std::function<void()> count = [&] {
      if (probe.module->CalcPointFloat(SierpinskiTriangle, &point.request) != point.expected) ++wrong;
    };
    for (int round = 0; round < kRounds; ++round) {
      std::vector<HANDLE> threads;
      for (int t = 0; t < kThreadsPerRound; ++t) threads.push_back(StartThread(count));
      for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
      }
    }
    arm(nullptr);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(lateCalls(), kRounds * kThreadsPerRound);
    EXPECT_EQ(lateWrongCounts(), 0);
    EXPECT_EQ(lateCellsNotGivenBack(), 0) << "the late calls should come after the module's thread detach";
    EXPECT_EQ(probe.claimedThreadStates(), 0);

    const NewThread fresh = CountOnNewThread(probe, point);
    EXPECT_TRUE(fresh.countRight);
    EXPECT_EQ(fresh.cell, kHoldsState);
    EXPECT_EQ(fresh.claimed, 1);
  }
  FreeLibrary(lateCaller);
}

// A host that took TLS indexes up to 70 and more before loading the module:
// a thread begun before the load and one begun after it both get states,
// from the module at its own address and from a copy that the loader moves.
TEST(ThreadEnd, ThreadsGetStatesWhateverTlsIndexesTheHostTook) {
  const DeepPoint point = DeepSierpinskiPoints(Module())[0];
  std::vector<DWORD> taken;
  while (taken.empty() || taken.back() < 70) {
    const DWORD index = TlsAlloc();
    ASSERT_NE(index, TLS_OUT_OF_INDEXES);
    taken.push_back(index);
  }
  ASSERT_TRUE(CopyFileA("TessellumProbe.dll", "TessellumProbeMoved.dll", FALSE));

  const HANDLE loaded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::vector<Probe> probes;
  std::vector<NewThread> early(2);
  std::function<void()> countWhenLoaded = [&] {
    WaitForSingleObject(loaded, INFINITE);
    for (size_t i = 0; i < probes.size(); ++i) {
      early[i].countRight = probes[i].module->CalcPointFloat(SierpinskiTriangle, &point.request) == point.expected;
      early[i].cell = probes[i].callingThreadCell();
      early[i].claimed = probes[i].claimedThreadStates();
    }
  };
  const HANDLE earlyThread = StartThread(countWhenLoaded);
  ASSERT_NE(earlyThread, nullptr);
  probes.push_back(LoadProbe());
  probes.push_back(LoadProbe("TessellumProbeMoved.dll"));
  ASSERT_TRUE(probes[0].module != nullptr && probes[1].module != nullptr);
  EXPECT_NE(probes[0].module->NativeHandle(), probes[1].module->NativeHandle());
  SetEvent(loaded);
  WaitForSingleObject(earlyThread, INFINITE);
  CloseHandle(earlyThread);
  CloseHandle(loaded);

  for (size_t i = 0; i < probes.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "at its own address" : "moved");
    EXPECT_TRUE(early[i].countRight);
    EXPECT_EQ(early[i].cell, kHoldsState);
    EXPECT_EQ(early[i].claimed, 1);
    const NewThread fresh = CountOnNewThread(probes[i], point);
    EXPECT_TRUE(fresh.countRight);
    EXPECT_EQ(fresh.cell, kHoldsState);
    EXPECT_EQ(fresh.claimed, 1);
  }

  probes.clear();
  DeleteFileA("TessellumProbeMoved.dll");
  for (DWORD index : taken) TlsFree(index);
}

}  // namespace
}  // namespace tessellum::test
