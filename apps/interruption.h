// The user's or the system's request to stop: Ctrl-C, and the requests that
// end a program when its terminal goes or the system shuts down (SIGTERM and
// SIGHUP; under Windows Ctrl-Break and the console's close, log-off and
// shut-down events).  Each only sets a flag; the work checks it between points
// and between the rows it writes, and the program then ends with no file.
#pragma once

#include <atomic>
#include <string>

namespace tessellum::preview {

class Interruption {
 public:
  // Starts listening; from then on Requested() turns true at a request.
  static void Listen();

  static const std::atomic<bool>& Requested();

  // What to say and the status to end with, once requested: "interrupted" and
  // 130 for Ctrl-C, as a shell reports a program that Ctrl-C ended; for the
  // others their own words and 128 plus the signal's number.
  static std::string Description();
  static int ExitStatus();
};

}  // namespace tessellum::preview
