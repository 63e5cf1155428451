#include "interruption.h"

#include <csignal>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tessellum::preview {

namespace {

std::atomic<bool> requested{false};
// The signal that asked, read only after `requested` is seen true.
std::atomic<int> requestingSignal{SIGINT};

#if defined(_WIN32)
// The events of closing the console, logging off and shutting down end the
// process as soon as the handler returns, so the handler waits here for the
// main thread to remove its files and end the process itself; the system
// ends it anyway after its own timeout.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  const bool ending = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  requestingSignal.store(ending ? SIGTERM : SIGINT);
  requested.store(true);
  if (ending) Sleep(INFINITE);
  return TRUE;
}
#else
void OnSignal(int signal) {
  requestingSignal.store(signal);
  requested.store(true);
}
#endif

}  // namespace

void Interruption::Listen() {
#if defined(_WIN32)
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
#endif
}

const std::atomic<bool>& Interruption::Requested() { return requested; }

std::string Interruption::Description() {
  switch (requestingSignal.load()) {
    case SIGINT: return "interrupted";
    case SIGTERM: return "terminated";
    default: return "hung up";
  }
}

int Interruption::ExitStatus() { return 128 + requestingSignal.load(); }

}  // namespace tessellum::preview
