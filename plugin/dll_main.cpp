// The module's entry point.  Loading never fails for a reason of the plug-in's
// own: every notification reports success.
#include <windows.h>

#include "thread_state.h"

namespace {

// The x87 precision control, bits 8 and 9 of the control word: 10b selects
// 53-bit significands.  The rounding mode and the exception masks stay as the
// loading thread had them.
constexpr unsigned short kPrecisionControlMask = 0x0300;
constexpr unsigned short kPrecision53Bits = 0x0200;

void SetX87DoublePrecision() {
  unsigned short control;
  __asm__ __volatile__("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>((control & ~kPrecisionControlMask) | kPrecision53Bits);
  __asm__ __volatile__("fldcw %0" : : "m"(control));
}

}  // namespace

// Threads keep their states from their first point to their end (see
// thread_state.h); at unload the calling thread gives its own back, and the
// slots of the others go with the image.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      SetX87DoublePrecision();
      tessellum::StartThreadStates();
      break;
    case DLL_THREAD_ATTACH:
      tessellum::TakeBackSlotsOfEndedThreads();
      break;
    case DLL_THREAD_DETACH:
      tessellum::GiveBackCurrentThreadState();
      break;
    case DLL_PROCESS_DETACH:
      tessellum::GiveBackCurrentThreadState();
      tessellum::StopThreadStates();
      break;
    default:
      break;
  }
  return TRUE;
}
