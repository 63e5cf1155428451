#include "thread_state.h"

#include <atomic>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#include <winternl.h>

#include <cstddef>
#else
#include <pthread.h>
#endif

namespace tessellum {

namespace {

// Hosts draw with one worker per logical processor, and the largest desktop
// and workstation processors have 128 of them.  A slot is 384,688 bytes
// (376 KiB), nearly all of it Apollo Circles' window of 1024 kept levels
// with their boxes and its 64 checkpoints, whatever the depth of the path,
// in the module's zero-initialised data, so the pool costs no file size and
// only the pages that threads touch: a thread whose paths stay shallow
// touches a few KiB, one in a cusp's chain at most its slot, 64 such threads
// 23.5 MiB.
// Threads beyond it count without a memo: the same counts, each point computed
// from the top.
constexpr int kSlots = 128;
static_assert(sizeof(ThreadState) == 384688, "the slot's size above");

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
    // point, with a memo half written.
    Forget(slots[i].sierpinski);
    Forget(slots[i].apollo);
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

#if defined(_WIN32)

int ClaimedThreadStates() {
  int claimed = 0;
  for (const std::atomic<uint32_t>& owner : owners) claimed += owner.load(std::memory_order_relaxed) != 0;
  return claimed;
}

// A thread's cell is its value at the module's TLS index, read and written
// in its thread environment block as TlsGetValue and TlsSetValue do, without
// their calls (TlsGetValue also clears the thread's last-error code, which is
// the host's).  TlsAlloc hands out an index whose value is null in every
// thread, so a thread that began before the module was loaded, or before a
// reload, finds no state and claims one.  The first 64 indexes live in the
// block itself; later ones in an array that the system makes only at a
// thread's first TlsSetValue of one, which the point path cannot call.  A
// host that took 64 indexes before loading the module (many modules take
// one) leaves it a later index, or none: then each thread's cell is instead
// a variable of the module's static TLS, of which the loader makes a block
// for every thread, those begun before the load included.  Reading it takes
// a call and three dependent loads where the thread environment block's cell
// takes one load, which is why the block's comes first.
unsigned long thread_states::tlsIndex = TLS_OUT_OF_INDEXES;
using thread_states::tlsIndex;

// The TLS block of a thread is a copy of the template that the module's TLS
// directory names (_tls_used, tlssup.c), entry _tls_index of the array at
// fs:0x2C of its thread environment block; the cell lies in it at its
// distance from the template's start.  (A secrel32 operand would give that
// distance as a constant, but the linker gives it a base relocation, which a
// copy of the module loaded at another address would then misread.)
extern "C" const IMAGE_TLS_DIRECTORY _tls_used;
extern "C" unsigned long _tls_index;

namespace {

__attribute__((section(".tls$B"))) ThreadState* staticCell = nullptr;
std::ptrdiff_t staticCellOffset = 0;

ThreadState** StaticCell() {
  char** blocks;
  __asm__("movl %%fs:0x2C, %0" : "=r"(blocks));
  return reinterpret_cast<ThreadState**>(blocks[_tls_index] + staticCellOffset);
}

constexpr DWORD kInlineTlsSlots = 64;
static_assert(offsetof(TEB, TlsSlots) == 0xE10);

// The thread environment block's own address, at fs:0x18 on 32-bit Windows
// (NtCurrentTeb reads it the same way, through a helper that this compiler
// warns about).
TEB* CurrentTeb() {
  TEB* teb;
  __asm__("movl %%fs:0x18, %0" : "=r"(teb));
  return teb;
}

static_assert(sizeof(DWORD) == sizeof(tlsIndex));

ThreadState** CurrentCell() {
  if (tlsIndex < kInlineTlsSlots) return reinterpret_cast<ThreadState**>(&CurrentTeb()->TlsSlots[tlsIndex]);
  return StaticCell();
}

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

ThreadState* thread_states::StaticCellValue() { return *StaticCell(); }

void StartThreadStates() {
  staticCellOffset =
      reinterpret_cast<char*>(&staticCell) - reinterpret_cast<char*>(_tls_used.StartAddressOfRawData);
  const DWORD index = TlsAlloc();
  // Past the inline slots the static cell serves: the index is not needed.
  if (index != TLS_OUT_OF_INDEXES && index >= kInlineTlsSlots) {
    TlsFree(index);
    return;
  }
  tlsIndex = index;
}

void StopThreadStates() {
  if (tlsIndex == TLS_OUT_OF_INDEXES) return;
  TlsFree(tlsIndex);
  tlsIndex = TLS_OUT_OF_INDEXES;
}

ThreadState* thread_states::ClaimedOrNone() {
  ThreadState** threadCell = CurrentCell();
  if (*threadCell == kGivenBackMark) return nullptr;
  ThreadState* state = ClaimSlot(CurrentThreadId());
  *threadCell = state;
  return state;
}

void GiveBackCurrentThreadState() {
  ThreadState** threadCell = CurrentCell();
  if (IsState(*threadCell)) ReleaseSlot(*threadCell);
  *threadCell = kGivenBackMark;
}

// A killed thread never reaches its thread detach, and its slot stays
// claimed.  When the pool has run dry, a thread that begins looks for such
// slots and frees them: its attach runs before its first point, and threads
// without a state, which try to claim one at every point, find them too.
// The entry point runs under the loader lock, so no two scans meet, and
// during one a slot's owner changes only from 0, by a claim (releases too
// run in the entry point): a slot whose owner was seen to have ended is
// freed by the one scan that saw it.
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

__attribute__((constructor)) void StartAtLoad() {
  if (pthread_key_create(&endOfThread, GiveBackAtThreadEnd) != 0) return;
  if (endOfThread >= kKeysInThreadRecord) {
    pthread_key_delete(endOfThread);
    return;
  }
  haveEndOfThread = true;
}

__attribute__((destructor)) void StopAtUnload() {
  GiveBackCurrentThreadState();
  if (!haveEndOfThread) return;
  pthread_key_delete(endOfThread);
  haveEndOfThread = false;
}

}  // namespace

__thread ThreadState* thread_states::current __attribute__((tls_model("initial-exec"))) = nullptr;

ThreadState* thread_states::ClaimedOrNone() {
  if (thread_states::current == kGivenBackMark || !haveEndOfThread) return nullptr;
  ThreadState* state = ClaimSlot(kNativeOwner);
  if (state == nullptr) return nullptr;
  if (pthread_setspecific(endOfThread, state) != 0) {
    ReleaseSlot(state);
    return nullptr;
  }
  thread_states::current = state;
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
