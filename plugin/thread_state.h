// What a host thread keeps between its CalcPointFloat calls: the memos of its
// last descents, so that the next point takes up where the last one's path
// still holds it.  The states live in a pool fixed in the module's image,
// claimed by a thread at its first point and given back when it ends or the
// module is unloaded; the point path neither allocates nor locks.  A thread
// that finds the pool taken gets no state and counts as if it had none.
#pragma once

#include "apollo_circles/apollo_memo.h"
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

// Windows: the entry point's work.  Start takes the TLS index (at process
// attach), GiveBackCurrentThreadState returns the calling thread's slot (at
// thread detach and process detach), Stop frees the index (at process detach).
// Elsewhere the module's load and unload do the same.
void StartThreadStates();
void GiveBackCurrentThreadState();
void StopThreadStates();

// What CurrentThreadState reads on every point, inline, and the way of a
// thread that has no state yet (see thread_state.cpp).
namespace thread_states {
#if defined(_WIN32)
extern unsigned long tlsIndex;
#else
extern __thread ThreadState* current __attribute__((tls_model("initial-exec")));
#endif
ThreadState* ClaimedOrNone();
}  // namespace thread_states

inline ThreadState* CurrentThreadState() {
#if defined(_WIN32)
  // The values of the first 64 TLS indexes lie in the thread environment
  // block, from fs:0xE10 on.
  const unsigned long index = thread_states::tlsIndex;
  if (index < 64) {
    ThreadState* state;
    __asm__ __volatile__("movl %%fs:0xE10(,%1,4), %0" : "=r"(state) : "r"(index));
    if (state != nullptr) return state;
  }
#else
  if (thread_states::current != nullptr) return thread_states::current;
#endif
  return thread_states::ClaimedOrNone();
}

}  // namespace tessellum
