// What a host thread keeps between its CalcPointFloat calls: the memos of its
// last descents, so that the next point takes up where the last one's path
// still holds it.  The states live in a pool fixed in the module's image.  A
// thread claims one at its first point and gives it back when it ends; the
// slot of a thread that ends without a word (killed, on Windows) comes back
// once the pool has run dry and a thread begins.  A thread that calls again
// after giving its state back, and one that finds the pool taken, count as
// if they had none.  The point path neither allocates nor locks.
#pragma once

#include <cstdint>

#include "apollo_circles/apollo_level.h"
#include "formulas.h"
#include "sierpinski/sierpinski_memo.h"

namespace tessellum {

struct ThreadState {
  SierpinskiMemo sierpinski;
  ApolloMemo apollo;
};

// The calling thread's state, claimed on its first call; null where there is
// none to be had.  Only the calling thread uses it, until it ends.
inline ThreadState* CurrentThreadState();

// At a thread's end and, for the calling thread, at unload: the entry point
// (Windows) or the key's destructor and the module's destructor (elsewhere).
void GiveBackCurrentThreadState();
#if defined(_WIN32)
// The rest of the entry point's work: StartThreadStates at process attach
// takes the TLS index, TakeBackSlotsOfEndedThreads at a thread's start, where
// a system call is allowed, and StopThreadStates at process detach frees the
// index.
void StartThreadStates();
void TakeBackSlotsOfEndedThreads();
void StopThreadStates();

// How many slots are claimed now: what a test build of the module reports.
int ClaimedThreadStates();
#endif

// What CurrentThreadState reads on every point, inline, and the way of a
// thread without a state (see thread_state.cpp).
namespace thread_states {
// A thread's cell holds null until its first point, its state from then on,
// and kGivenBack once it has given the state back: no pointer to a state is
// that small, so one unsigned comparison tells a state from both.
inline constexpr uintptr_t kGivenBack = 1;
#if defined(_WIN32)
// The module's TLS index, below 64 where its cell serves.
extern unsigned long tlsIndex;
// The cell in the module's static TLS, of threads when the index is 64 or
// more: called, so that the point path inlines only the first kind.
ThreadState* StaticCellValue();
inline ThreadState* CurrentCellValue() {
  // The values of the first 64 TLS indexes lie in the thread environment
  // block, from fs:0xE10 on.
  const unsigned long index = tlsIndex;
  if (index < 64) [[likely]] {
    ThreadState* state;
    __asm__ __volatile__("movl %%fs:0xE10(,%1,4), %0" : "=r"(state) : "r"(index));
    return state;
  }
  return StaticCellValue();
}
#else
extern __thread ThreadState* current __attribute__((tls_model("initial-exec")));
inline ThreadState* CurrentCellValue() { return current; }
#endif
ThreadState* ClaimedOrNone();
}  // namespace thread_states

inline ThreadState* CurrentThreadState() {
  ThreadState* state = thread_states::CurrentCellValue();
  if (reinterpret_cast<uintptr_t>(state) > thread_states::kGivenBack) return state;
  return thread_states::ClaimedOrNone();
}

}  // namespace tessellum
