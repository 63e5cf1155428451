// An output file that appears only when complete: it is written under a
// temporary name in the same folder (so that the final rename stays within one
// file system) and renamed over the final name by Commit.  Until then, and on
// every path that does not commit, the temporary file is removed.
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
  // `error` when `path` is a folder or its folder cannot take a new file.
  bool Open(const std::string& path, std::string& error);

  FILE* Stream() const { return stream_; }

  // Closes the temporary file and renames it to the final name; false with a
  // reason when writing or renaming failed, and the temporary file is gone.
  bool Commit(std::string& error);

 private:
  void Discard();

  std::string path_;
  std::string temporaryPath_;
  FILE* stream_ = nullptr;
};

}  // namespace tessellum::preview
