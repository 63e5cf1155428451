// An output file that appears only when complete: it is written under a
// temporary name in the same folder (so that the final rename stays within one
// file system) and renamed over the final name by Commit.  Until then, and on
// every path that does not commit, the temporary file is removed.
//
// Names are UTF-8; on Windows they go to the system's wide functions, so that
// any name a user can type works, whatever the ANSI code page.
#pragma once

#include <cstdio>
#include <string>

namespace tessellum::preview {

class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates the temporary file for `path`; false with a one-line reason in
  // `error` when `path` is a folder, its name is longer than its folder
  // allows, or its folder cannot take a new file.  The temporary name is
  // NAME.PID.part, its NAME shortened where the whole would be too long.
  bool Open(const std::string& path, std::string& error);

  FILE* Stream() const { return stream_; }

  // Writes out what is buffered and closes the temporary file: false with the
  // reason when anything written did not reach the file, and the temporary
  // file is gone.  Separate from Commit, so that several files can all be
  // complete before any takes its final name.
  bool Finish(std::string& error);

  // Finishes the file if that is not done, and renames it to the final name;
  // false with a reason when that failed, and the temporary file is gone.
  bool Commit(std::string& error);

  // Removes the file that Commit put in place: for one of several files that
  // must appear together or not at all.
  void Withdraw();

  const std::string& TemporaryPath() const { return temporaryPath_; }

 private:
  void Discard();

  std::string path_;
  std::string temporaryPath_;
  FILE* stream_ = nullptr;
  bool finished_ = false;
  bool committed_ = false;
};

// Whether two names reach the same file: the same folder (whichever way it is
// named, through links too) and the same name in it, as the system compares
// names there (without case on Windows), or one file that both name already.
bool NameTheSameFile(const std::string& first, const std::string& second);

}  // namespace tessellum::preview
