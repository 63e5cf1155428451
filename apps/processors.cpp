#include "processors.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

namespace tessellum::preview {

std::vector<int32_t> AllowedProcessors() {
  std::vector<int32_t> processors;
#if defined(_WIN32)
  DWORD_PTR processMask = 0, systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) {
    for (int32_t i = 0; i < static_cast<int32_t>(8 * sizeof(DWORD_PTR)); ++i) {
      if ((processMask >> i) & 1) processors.push_back(i);
    }
  }
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int32_t i = 0; i < CPU_SETSIZE; ++i) {
      if (CPU_ISSET(i, &set)) processors.push_back(i);
    }
  }
#endif
  return processors;
}

std::vector<int32_t> ProcessorsForThreads(int32_t threads) {
  const std::vector<int32_t> allowed = AllowedProcessors();
  std::vector<int32_t> processors(static_cast<size_t>(threads > 0 ? threads : 0), kAnyProcessor);
  if (threads > 1 && static_cast<size_t>(threads) == allowed.size()) processors = allowed;
  return processors;
}

void KeepOnProcessor(int32_t processor) {
  if (processor == kAnyProcessor) return;
#if defined(_WIN32)
  SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << processor);
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
#endif
}

}  // namespace tessellum::preview
