// An output of the renderer, reached as the shell's > reaches a name where
// that is what a user means:
// - "-" is standard output;
// - an existing device, FIFO or pipe (/dev/null, NUL, >(command)) is written
//   straight through, as the bytes are made;
// - an existing file, reached through its symbolic links, is overwritten in
//   place, so that it keeps its permissions, owner and links; one the user
//   may not write is refused;
// - a new file is written without a name and takes its name only when it is
//   complete, so that it appears whole or not at all.
//
// The bytes for an existing file are gathered in a scratch file (in its
// folder, else in the system's temporary folder) and copied in at Commit: a
// failure or a stop before then leaves the file as it was, one during the copy
// can leave it cut short.
//
// A new file leaves nothing behind however the program ends, killed outright
// too: on Linux it is an anonymous file (O_TMPFILE) until Commit links it in;
// under Windows it is NAME.PID.part marked for deletion, which the system
// carries out when the process ends however it ends, until Commit unmarks it
// and renames it.  Scratch files are made the same way.  Where a Linux file
// system keeps no anonymous files, the file is NAME.PID.part, removed on every
// path that does not commit but left behind by a process killed outright.
//
// Names are UTF-8; on Windows they go to the system's wide functions, so that
// any name a user can type works, whatever the ANSI code page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tessellum::preview {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Reaches the output that `path` names.  False with a one-line reason in
  // `error` when it is a folder or a terminal's standard output, when the
  // user may not write the file, or when its folder cannot take a new file
  // (a name longer than the folder allows among the reasons).  Opening a FIFO
  // waits for its reader, as the shell's > does.
  bool Open(const std::string& path, std::string& error);

  // Where the bytes go while they are written.
  FILE* Stream() const { return stream_; }

  bool IsStandardOutput() const { return kind_ == Kind::kStandardOutput; }

  // "'out/a.png'", or "standard output": the output as messages name it.
  std::string Description() const;

  // Whether this and `other` reach one file: one name, one existing file
  // under two names, or one stream twice.  Character devices such as
  // /dev/null take any number of outputs.
  bool SameAs(const OutputFile& other) const;

  // Sends out what is buffered: false with the reason when anything written
  // did not reach the output, and then nothing of a new file is left.
  // Separate from Commit, so that several outputs can all be complete before
  // any of them takes its place.
  bool Finish(std::string& error);

  // Finishes the output if that is not done, and puts it in place: a new file
  // takes its name, an existing one gets the bytes.  False with a reason when
  // that failed; nothing of a new file is then left.
  bool Commit(std::string& error);

  // Removes the name that Commit gave a new file: for one of two outputs that
  // must appear together or not at all.  Nothing to do for the other kinds.
  void Withdraw();

 private:
  enum class Kind { kStandardOutput, kStream, kExistingFile, kNewFile };

  bool OpenNewFile(std::string& error);
  bool PutExistingInPlace(const std::string& path, std::string& error);
  bool NameNewFile(std::string& error);
  void Discard();

  Kind kind_ = Kind::kNewFile;
  std::string path_;       // as the user gave it
  std::string finalPath_;  // for a new file, the name it takes: where the links of `path_` end
  // The name of the file the bytes go to meanwhile, where the system would
  // not remove it by itself; empty otherwise.
  std::string temporaryPath_;
  FILE* stream_ = nullptr;
  // Which file an existing file or stream is (device and inode, or volume and
  // index), where the system says.
  bool identified_ = false;
  uint64_t identity_[2] = {};
  bool finished_ = false;
  bool committed_ = false;
};

// Whether two names reach the same file: the same folder (whichever way it is
// named, through links too) and the same name in it, as the system compares
// names there (without case on Windows), or one file that both name already.
bool NameTheSameFile(const std::string& first, const std::string& second);

}  // namespace tessellum::preview
