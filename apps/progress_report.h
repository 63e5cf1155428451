// How far a render has come, told on standard error: a one-line bar redrawn
// in place where standard error is a terminal, or lines for a log where it is
// not and --progress asks for them, one every kLineInterval of a stage and
// one as the stage ends.  The time left is estimated from the share of the
// stage's work done: the time its tasks took, which the workers' order of the
// picture's parts makes a fair sample of the whole (render_counts.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "render_counts.h"

namespace tessellum::preview {

class ProgressReport {
 public:
  enum class Style { kSilent, kBar, kLines };
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLineInterval{10};

  // `write` puts text on standard error; tests read it instead.
  explicit ProgressReport(Style style, std::function<void(const std::string&)> write = WriteToStandardError);

  // Starts a stage of the work ("computing", "writing"): its name leads the
  // report, and the time left is estimated from this stage's rate alone.
  void Begin(const char* stage) { Begin(stage, Clock::now()); }
  void Show(const Progress& progress) { Show(progress, Clock::now()); }
  // Ends the stage: the bar's line is cleared, so that what follows starts on
  // a clean one; a log is told the time of a stage that was `completed`.
  void Finish(bool completed) { Finish(completed, Clock::now()); }

  // The same at a given moment.
  void Begin(const char* stage, Clock::time_point now);
  void Show(const Progress& progress, Clock::time_point now);
  void Finish(bool completed, Clock::time_point now);

  static void WriteToStandardError(const std::string& text);

 private:
  Style style_;
  std::function<void(const std::string&)> write_;
  bool drawn_ = false;
  const char* stage_ = "";
  Clock::time_point start_{};
  Clock::time_point nextLine_{};
};

// The time left of a job, as the report shows it: "1:05 left", "1:02:03
// left", or "estimating" before a fiftieth of its tasks are done.  The work left is the tasks
// not begun at the mean time of those done, and what the tasks in progress
// still need of that mean, shared by the workers; once every task is begun,
// the longest of those rests.
std::string TimeLeft(const Progress& progress);

// Whether standard error is a terminal (on Windows, a console).
bool StandardErrorIsTerminal();

}  // namespace tessellum::preview
