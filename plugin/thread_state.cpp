#include "thread_state.h"

#include <atomic>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace tessellum {

namespace {

// Hosts draw with one worker per logical processor, and the largest desktop
// and workstation processors have 128 of them.  A slot is about 40 KB, nearly
// all of it Apollo Circles' kept levels, in the module's zero-initialised
// data, so the pool costs no file size and only the pages that threads touch.
// Threads beyond it count at today's speed.
constexpr int kSlots = 128;

ThreadState slots[kSlots];
// Who holds each slot: 0 while it is free, else its owner's thread id
// (natively kNativeOwner: there every thread's end gives its slot back).
std::atomic<uint32_t> owners[kSlots];
// Slots not claimed, or fewer while a claim or a release is under way: a
// thread that finds none skips the scan of the pool.
std::atomic<int> unclaimed{kSlots};

ThreadState* ClaimSlot(uint32_t owner) {
  if (unclaimed.load(std::memory_order_relaxed) <= 0) return nullptr;
  for (int i = 0; i < kSlots; ++i) {
    uint32_t free = 0;
    if (owners[i].load(std::memory_order_relaxed) != 0) continue;
    if (!owners[i].compare_exchange_strong(free, owner, std::memory_order_acquire, std::memory_order_relaxed)) {
      continue;
    }
    unclaimed.fetch_sub(1, std::memory_order_relaxed);
    // The slot may come from a thread that was killed in the middle of a
    // point, with a memo half written; emptied, each memo holds nothing that
    // its next descent would not compute.
    slots[i].sierpinski.keptLevels = 0;
    slots[i].apollo.startKnown = 0;
    return &slots[i];
  }
  return nullptr;
}

void ReleaseSlot(ThreadState* state) {
  unclaimed.fetch_add(1, std::memory_order_relaxed);
  owners[state - slots].store(0, std::memory_order_release);
}

bool IsState(ThreadState* state) { return reinterpret_cast<uintptr_t>(state) > thread_states::kGivenBack; }

ThreadState* const kGivenBackMark = reinterpret_cast<ThreadState*>(thread_states::kGivenBack);

}  // namespace

int ClaimedThreadStates() {
  int claimed = 0;
  for (const std::atomic<uint32_t>& owner : owners) claimed += owner.load(std::memory_order_relaxed) != 0;
  return claimed;
}

#if defined(_WIN32)

// Each thread's cell lies in the module's static TLS rather than at a TLS
// index: the loader makes a thread's block of it when the thread begins, or
// for every thread at once when it loads the module, so every thread has its
// cell however many indexes the host took before; values at indexes from 64
// on live in an array that the system makes only at a thread's first
// TlsSetValue of one, which the point path cannot call.  The block is the
// image of the module's .tls section; the cell's place in it is its distance
// from the start of the template the loader copies (_tls_used, tlssup.c).
extern "C" const IMAGE_TLS_DIRECTORY _tls_used;

namespace {
__attribute__((section(".tls$B"))) ThreadState* cell = nullptr;

// The calling thread's id, at fs:0x24 of its thread environment block, where
// GetCurrentThreadId reads it: no call on the point path.
uint32_t CurrentThreadId() {
  uint32_t id;
  __asm__("movl %%fs:0x24, %0" : "=r"(id));
  return id;
}

// Whether the thread of that id has ended: known only where the system says
// so, since a slot taken from a live thread would serve two.  An id that
// names no thread, or one of another process (ids are reused), or a thread
// that has terminated (its object lives while handles to it remain).
bool HasEnded(uint32_t id) {
  const HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (thread == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0 ||
                     GetProcessIdOfThread(thread) != GetCurrentProcessId();
  CloseHandle(thread);
  return ended;
}
}  // namespace

std::ptrdiff_t thread_states::cellOffset = 0;

void StartThreadStates() {
  thread_states::cellOffset =
      reinterpret_cast<char*>(&cell) - reinterpret_cast<char*>(_tls_used.StartAddressOfRawData);
}

ThreadState* thread_states::ClaimedOrNone(ThreadState** threadCell) {
  if (*threadCell == kGivenBackMark) return nullptr;
  ThreadState* state = ClaimSlot(CurrentThreadId());
  *threadCell = state;
  return state;
}

void GiveBackCurrentThreadState() {
  ThreadState** threadCell = thread_states::CurrentCell();
  if (IsState(*threadCell)) ReleaseSlot(*threadCell);
  *threadCell = kGivenBackMark;
}

// A killed thread never reaches its thread detach, and its slot stays
// claimed.  When the pool has run dry, a thread that begins looks for such
// slots and frees them: its attach runs before its first point, and threads
// without a state, which try to claim one at every point, find them too.
// The entry point runs under the loader lock, so no two scans meet, and a
// slot's owner changes meanwhile only from 0, by a claim: a slot whose owner
// was seen to have ended is freed by the one scan that saw it.
void TakeBackSlotsOfEndedThreads() {
  if (unclaimed.load(std::memory_order_relaxed) > 0) return;
  // The thread's last-error code is the host's.
  const DWORD lastError = GetLastError();
  for (std::atomic<uint32_t>& owner : owners) {
    uint32_t id = owner.load(std::memory_order_acquire);
    if (id == 0 || !HasEnded(id)) continue;
    if (owner.compare_exchange_strong(id, 0, std::memory_order_release, std::memory_order_relaxed)) {
      unclaimed.fetch_add(1, std::memory_order_relaxed);
    }
  }
  SetLastError(lastError);
}

#else

// The thread's cell is thread_states::current, in the static TLS that the
// loader sets up for every thread when it maps the module (initial-exec: no
// allocation on first use, which dynamic TLS would make), null in every thread
// after each load.  The key's destructor gives the slot back when the thread
// ends, cancelled threads included; deleting the key at unload keeps it from
// being called into an unloaded module.
namespace {

constexpr uint32_t kNativeOwner = 1;

pthread_key_t endOfThread;
bool haveEndOfThread = false;

void GiveBackAtThreadEnd(void* state) {
  ReleaseSlot(static_cast<ThreadState*>(state));
  thread_states::current = kGivenBackMark;
}

// glibc keeps the values of the first 32 keys in the thread's own record and
// allocates a block for later ones at a thread's first setting of one: with a
// later key, threads go without states rather than allocate on the point path.
constexpr pthread_key_t kKeysInThreadRecord = 32;

__attribute__((constructor)) void StartAtLoad() { StartThreadStates(); }
__attribute__((destructor)) void StopAtUnload() {
  GiveBackCurrentThreadState();
  if (!haveEndOfThread) return;
  pthread_key_delete(endOfThread);
  haveEndOfThread = false;
}

}  // namespace

__thread ThreadState* thread_states::current __attribute__((tls_model("initial-exec"))) = nullptr;

void StartThreadStates() {
  if (pthread_key_create(&endOfThread, GiveBackAtThreadEnd) != 0) return;
  if (endOfThread >= kKeysInThreadRecord) {
    pthread_key_delete(endOfThread);
    return;
  }
  haveEndOfThread = true;
}

ThreadState* thread_states::ClaimedOrNone(ThreadState** threadCell) {
  if (*threadCell == kGivenBackMark || !haveEndOfThread) return nullptr;
  ThreadState* state = ClaimSlot(kNativeOwner);
  if (state == nullptr) return nullptr;
  if (pthread_setspecific(endOfThread, state) != 0) {
    ReleaseSlot(state);
    return nullptr;
  }
  *threadCell = state;
  return state;
}

void GiveBackCurrentThreadState() {
  if (!IsState(thread_states::current)) return;
  if (haveEndOfThread) pthread_setspecific(endOfThread, nullptr);
  ReleaseSlot(thread_states::current);
  thread_states::current = kGivenBackMark;
}

#endif

}  // namespace tessellum
