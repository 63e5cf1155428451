#include "progress_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tessellum::preview {

namespace {

constexpr int kBarCells = 30;
// An estimate is shown once a job has done this fraction of its tasks.
constexpr int64_t kTasksBeforeEstimate = 50;

// "0:07", "6:31", "1:02:03".
std::string Duration(double seconds) {
  const long whole = std::lround(seconds);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

int Percent(int64_t done, int64_t total) {
  return total > 0 ? static_cast<int>(100 * done / total) : 100;
}

// The bar, the percentage and the time left.
std::string BarLine(const Progress& progress) {
  const double fraction =
      progress.total > 0 ? static_cast<double>(progress.done) / static_cast<double>(progress.total) : 1.0;
  const int filled = static_cast<int>(fraction * kBarCells);
  std::string line(kBarCells + 2, '.');
  line.front() = '[';
  line.back() = ']';
  line.replace(1, static_cast<size_t>(filled), static_cast<size_t>(filled), '#');
  char percent[16];
  std::snprintf(percent, sizeof percent, " %3d%%  ", Percent(progress.done, progress.total));
  return line + percent + TimeLeft(progress);
}

double SecondsBetween(ProgressReport::Clock::time_point start, ProgressReport::Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace

std::string TimeLeft(const Progress& progress) {
  // The first tasks to end are the cheapest: a fiftieth of them done samples
  // the costs well enough, and in the spread order comes early.
  if (progress.done <= 0 || int64_t{progress.done} * kTasksBeforeEstimate < progress.total) return "estimating";
  const double mean = progress.doneSeconds / progress.done;
  const int64_t notBegun = std::max<int64_t>(
      0, int64_t{progress.total} - progress.done - static_cast<int64_t>(progress.runningSeconds.size()));
  double unfinished = 0.0, longest = 0.0;
  for (const double running : progress.runningSeconds) {
    unfinished += std::max(0.0, mean - running);
    longest = std::max(longest, mean - running);
  }
  const double left = notBegun > 0 ? (static_cast<double>(notBegun) * mean + unfinished) / std::max(1, progress.workers)
                                   : longest;
  return Duration(left) + " left";
}

ProgressReport::ProgressReport(Style style, std::function<void(const std::string&)> write)
    : style_(style), write_(std::move(write)) {}

void ProgressReport::Begin(const char* stage, Clock::time_point now) {
  stage_ = stage;
  start_ = now;
  nextLine_ = now + kLineInterval;
}

void ProgressReport::Show(const Progress& progress, Clock::time_point now) {
  if (style_ == Style::kBar) {
    // Padded, so that a shorter line covers a longer one.
    char line[128];
    std::snprintf(line, sizeof line, "\r%-10s %-60s", stage_, BarLine(progress).c_str());
    write_(line);
    drawn_ = true;
  } else if (style_ == Style::kLines && now >= nextLine_ && progress.done < progress.total) {
    write_("tessellum-render: " + std::string(stage_) + " " + std::to_string(Percent(progress.done, progress.total)) +
           "%, " + Duration(SecondsBetween(start_, now)) + " so far, " + TimeLeft(progress) + "\n");
    while (nextLine_ <= now) nextLine_ += kLineInterval;
  }
}

void ProgressReport::Finish(bool completed, Clock::time_point now) {
  if (style_ == Style::kBar && drawn_) {
    char blank[80];
    std::snprintf(blank, sizeof blank, "\r%71s\r", "");
    write_(blank);
    drawn_ = false;
  } else if (style_ == Style::kLines && completed) {
    write_("tessellum-render: " + std::string(stage_) + " done in " + Duration(SecondsBetween(start_, now)) + "\n");
  }
}

void ProgressReport::WriteToStandardError(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

bool StandardErrorIsTerminal() {
#if defined(_WIN32)
  // _isatty holds for every character device, the null device among them, to
  // which the bar would be drawn for nothing, and slowly under Wine; only a
  // console has a console mode.
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))), &mode) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace tessellum::preview
