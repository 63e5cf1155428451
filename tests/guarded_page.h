// One page that a test may use, between two pages that fault on any access:
// a read or a write just before or just after it ends the test program.  The
// page starts out readable and writable; MakeReadOnly() takes writing away.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tessellum::test {

class GuardedPage {
 public:
  GuardedPage() {
#if defined(_WIN32)
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    size_ = system.dwPageSize;
    pages_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 3 * size_, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
    DWORD was;
    usable_ = pages_ != nullptr && VirtualProtect(pages_ + size_, size_, PAGE_READWRITE, &was);
#else
    size_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, 3 * size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    pages_ = mapped == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapped);
    usable_ = pages_ != nullptr && mprotect(pages_ + size_, size_, PROT_READ | PROT_WRITE) == 0;
#endif
    EXPECT_TRUE(usable_) << "could not map the guarded pages";
  }

  ~GuardedPage() {
#if defined(_WIN32)
    if (pages_ != nullptr) VirtualFree(pages_, 0, MEM_RELEASE);
#else
    if (pages_ != nullptr) munmap(pages_, 3 * size_);
#endif
  }

  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool usable() const { return usable_; }
  uint8_t* begin() const { return pages_ + size_; }
  uint8_t* end() const { return pages_ + 2 * size_; }
  size_t size() const { return size_; }

  void MakeReadOnly() {
#if defined(_WIN32)
    DWORD was;
    usable_ = usable_ && VirtualProtect(begin(), size_, PAGE_READONLY, &was);
#else
    usable_ = usable_ && mprotect(begin(), size_, PROT_READ) == 0;
#endif
    EXPECT_TRUE(usable_) << "could not make the guarded page read-only";
  }

 private:
  size_t size_ = 0;
  uint8_t* pages_ = nullptr;
  bool usable_ = false;
};

}  // namespace tessellum::test
