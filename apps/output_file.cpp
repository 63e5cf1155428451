#include "output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "windows_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tessellum::preview {

namespace {

// An open file's descriptor, or under Windows its HANDLE, where there is none.
constexpr intptr_t kNoTarget = -1;
// What an existing file gets copied in at a time.
constexpr size_t kCopyBlock = size_t{1} << 20;

// The name after the folder: after the last separator.
size_t NameStart(const std::string& path) {
#if defined(_WIN32)
  const size_t separator = path.find_last_of("\\/");
#else
  const size_t separator = path.find_last_of('/');
#endif
  return separator == std::string::npos ? 0 : separator + 1;
}

// What a name reaches before anything is written: a file or a stream, then
// open for writing as the shell's > opens it but not yet changed; nothing;
// or something the system will not let this user write, with its reason.
enum class Found { kNothing, kFile, kStream, kRefused };

#if defined(_WIN32)
// The names of NTFS, FAT and exFAT hold at most this many UTF-16 units.
constexpr size_t kNameLimit = 255;

HANDLE AsHandle(intptr_t target) { return reinterpret_cast<HANDLE>(target); }

// The full path, marked so that the system takes it as it is, past MAX_PATH:
// a long file name in a deep folder exceeds those 260 units.  A device
// ("NUL", "\\.\pipe\name") keeps the full name the system gives it.
std::wstring SystemPath(const std::string& path) {
  const std::wstring wide = host::Wide(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

int ProcessId() { return _getpid(); }

size_t NameLength(const std::string& name) { return host::Wide(name).size(); }

// The first `units` UTF-16 units of `name`, not splitting a surrogate pair.
std::string NameCut(const std::string& name, size_t units) {
  std::wstring wide = host::Wide(name);
  if (units < wide.size() && units > 0 && wide[units - 1] >= 0xD800 && wide[units - 1] < 0xDC00) --units;
  return host::Utf8(wide.substr(0, units));
}

size_t NameLimit(const std::string&) { return kNameLimit; }

std::string NameTooLong() { return host::SystemMessage(ERROR_FILENAME_EXCED_RANGE); }

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void WriteStandardOutputAsBytes() { _setmode(_fileno(stdout), _O_BINARY); }

intptr_t StandardOutputTarget() { return _get_osfhandle(_fileno(stdout)); }

Found OpenExisting(const std::string& path, intptr_t& target, std::string& reason) {
  const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return Found::kNothing;
    reason = host::SystemMessage(code);
    return Found::kRefused;
  }
  target = reinterpret_cast<intptr_t>(file);
  return GetFileType(file) == FILE_TYPE_DISK ? Found::kFile : Found::kStream;
}

void CloseTarget(intptr_t target) { CloseHandle(AsHandle(target)); }

// The file to overwrite, opened when its new bytes are complete; made afresh
// if it went meanwhile.  kNoTarget with the system's reason.
intptr_t OpenToOverwrite(const std::string& path, std::string& reason) {
  const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) reason = host::SystemMessage(GetLastError());
  return reinterpret_cast<intptr_t>(file);
}

// A stream over an open file, which it then owns.
FILE* StreamOver(intptr_t target, const char* mode, std::string& reason) {
  const int descriptor = _open_osfhandle(target, _O_BINARY);
  FILE* stream = descriptor == -1 ? nullptr : _fdopen(descriptor, mode);
  if (stream == nullptr) {
    reason = std::strerror(errno);
    if (descriptor == -1) CloseTarget(target);
    else _close(descriptor);
  }
  return stream;
}

intptr_t TargetOf(FILE* stream) { return _get_osfhandle(_fileno(stream)); }

// Marks an open file for deletion when its last handle closes, which the
// system carries out however the process ends, or takes the mark away.
bool MarkForDeletion(intptr_t file, bool deleted) {
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deleted)};
  return SetFileInformationByHandle(AsHandle(file), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// A new file of that name, open for reading and writing, and marked for
// deletion; null with `exists` set when there is one already, or with the
// system's reason.  The system removes it when it is closed unless the mark
// is taken away first, so that nothing of it outlives the process.
FILE* CreateNew(const std::string& path, bool& exists, std::string& reason) {
  const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    exists = code == ERROR_FILE_EXISTS;
    reason = host::SystemMessage(code);
    return nullptr;
  }
  if (!MarkForDeletion(reinterpret_cast<intptr_t>(file), true)) {
    reason = host::SystemMessage(GetLastError());
    CloseHandle(file);
    DeleteFileW(SystemPath(path).c_str());
    return nullptr;
  }
  return StreamOver(reinterpret_cast<intptr_t>(file), "w+b", reason);
}

void Remove(const std::string& path) { DeleteFileW(SystemPath(path).c_str()); }

std::string TemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return length == 0 || length > MAX_PATH ? std::string() : host::Utf8(std::wstring(folder, length));
}

// Gives a file of CreateNew its final name by its handle, and takes the mark
// for deletion away: first the mark, as Windows is known to rename only a
// file that no deletion waits for.  False with `exists` set when the name is
// taken, or with the system's reason; then the file is marked again.
bool NamePending(FILE* stream, const std::string&, const std::string& path, bool& exists, std::string& reason) {
  const intptr_t file = TargetOf(stream);
  const std::wstring name = SystemPath(path);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  if (MarkForDeletion(file, false) &&
      SetFileInformationByHandle(AsHandle(file), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
    return true;
  }
  const DWORD code = GetLastError();
  exists = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
  reason = host::SystemMessage(code);
  MarkForDeletion(file, true);
  return false;
}

// Writes all of `bytes` to an open file; false with the system's reason.
bool WriteAllTo(intptr_t target, const char* bytes, size_t size, std::string& reason) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(AsHandle(target), bytes, static_cast<DWORD>(size), &written, nullptr)) {
      reason = host::SystemMessage(GetLastError());
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

bool Truncate(intptr_t target, std::string& reason) {
  LARGE_INTEGER start{};
  if (SetFilePointerEx(AsHandle(target), start, nullptr, FILE_BEGIN) && SetEndOfFile(AsHandle(target))) return true;
  reason = host::SystemMessage(GetLastError());
  return false;
}

bool CloseWritten(intptr_t target, std::string& reason) {
  if (CloseHandle(AsHandle(target))) return true;
  reason = host::SystemMessage(GetLastError());
  return false;
}

// Which file an open handle reaches; false where the system cannot say (a
// pipe) and for character devices.
bool FileIdentity(intptr_t target, uint64_t& volume, uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(AsHandle(target)) == FILE_TYPE_CHAR ||
      !GetFileInformationByHandle(AsHandle(target), &information)) {
    return false;
  }
  volume = information.dwVolumeSerialNumber;
  index = uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
  return true;
}

std::string LinkEnd(const std::string& path) { return path; }
#else
int ProcessId() { return static_cast<int>(getpid()); }

size_t NameLength(const std::string& name) { return name.size(); }

// The first `bytes` bytes of `name`, not splitting a UTF-8 character.
std::string NameCut(const std::string& name, size_t bytes) {
  while (bytes > 0 && bytes < name.size() && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80) --bytes;
  return name.substr(0, bytes);
}

size_t NameLimit(const std::string& folder) {
  const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : 255;
}

std::string NameTooLong() { return std::strerror(ENAMETOOLONG); }

bool IsFolder(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void WriteStandardOutputAsBytes() {}

intptr_t StandardOutputTarget() { return STDOUT_FILENO; }

Found OpenExisting(const std::string& path, intptr_t& target, std::string& reason) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor == -1) {
    if (errno == ENOENT) return Found::kNothing;
    reason = std::strerror(errno);
    return Found::kRefused;
  }
  struct stat status;
  fstat(descriptor, &status);
  target = descriptor;
  return S_ISREG(status.st_mode) ? Found::kFile : Found::kStream;
}

void CloseTarget(intptr_t target) { close(static_cast<int>(target)); }

intptr_t OpenToOverwrite(const std::string& path, std::string& reason) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (descriptor == -1) reason = std::strerror(errno);
  return descriptor;
}

FILE* StreamOver(intptr_t target, const char* mode, std::string& reason) {
  FILE* stream = fdopen(static_cast<int>(target), mode);
  if (stream == nullptr) {
    reason = std::strerror(errno);
    CloseTarget(target);
  }
  return stream;
}

// A file in `folder` that no name reaches, open for reading and writing:
// nothing of it outlives the process unless NamePending links it in.  Null
// with `unsupported` set where the file system keeps no such files.
FILE* CreateAnonymous(const std::string& folder, bool& unsupported, std::string& reason) {
  const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (descriptor == -1) {
    // A kernel without O_TMPFILE reads it as O_DIRECTORY.
    unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    reason = std::strerror(errno);
    return nullptr;
  }
  return StreamOver(descriptor, "w+b", reason);
}

FILE* CreateNew(const std::string& path, bool& exists, std::string& reason) {
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor == -1) {
    exists = errno == EEXIST;
    reason = std::strerror(errno);
    return nullptr;
  }
  FILE* stream = StreamOver(descriptor, "w+b", reason);
  if (stream == nullptr) unlink(path.c_str());
  return stream;
}

void Remove(const std::string& path) { std::remove(path.c_str()); }

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/";
}

// Gives a complete pending file its final name: links an anonymous one in,
// which fails with `exists` set when the name is taken, or renames the one
// named `temporaryPath` over it.
bool NamePending(FILE* stream, const std::string& temporaryPath, const std::string& path, bool& exists,
                 std::string& reason) {
  const std::string self = "/proc/self/fd/" + std::to_string(fileno(stream));
  const bool named = temporaryPath.empty()
                         ? linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0
                         : std::rename(temporaryPath.c_str(), path.c_str()) == 0;
  if (named) return true;
  exists = errno == EEXIST;
  reason = std::strerror(errno);
  return false;
}

bool WriteAllTo(intptr_t target, const char* bytes, size_t size, std::string& reason) {
  while (size > 0) {
    const ssize_t written = write(static_cast<int>(target), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      reason = std::strerror(written < 0 ? errno : ENOSPC);
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool Truncate(intptr_t target, std::string& reason) {
  if (ftruncate(static_cast<int>(target), 0) == 0 && lseek(static_cast<int>(target), 0, SEEK_SET) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

bool CloseWritten(intptr_t target, std::string& reason) {
  if (close(static_cast<int>(target)) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

bool FileIdentity(intptr_t target, uint64_t& device, uint64_t& inode) {
  struct stat status;
  if (fstat(static_cast<int>(target), &status) != 0 || S_ISCHR(status.st_mode)) return false;
  device = status.st_dev;
  inode = status.st_ino;
  return true;
}

// Where the symbolic links that `path` names lead, to the first name that is
// none: the file that the shell's > creates for a link that leads nowhere.
std::string LinkEnd(std::string path) {
  constexpr int kLinksFollowed = 40;  // as Linux follows them, then ELOOP
  for (int link = 0; link < kLinksFollowed; ++link) {
    std::vector<char> target(4096);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) == target.size()) break;
    const std::string next(target.data(), static_cast<size_t>(length));
    path = next[0] == '/' ? next : path.substr(0, NameStart(path)) + next;
  }
  return path;
}
#endif

// A pending file for the name `name` in `folder`: one no name reaches until
// NamePending names it, open for reading and writing.  `temporaryPath` is
// the name it has meanwhile where the system will not remove it by itself,
// else empty: NAME.PID.part, its NAME shortened where the whole would be too
// long for the folder, a number added where a file left by an earlier
// process of the same number, or the other output of this one shortened to
// the same stem, has that name.
FILE* CreatePending(const std::string& folder, const std::string& name, std::string& temporaryPath,
                    std::string& reason) {
  temporaryPath.clear();
#if !defined(_WIN32)
  bool unsupported = false;
  if (FILE* anonymous = CreateAnonymous(folder, unsupported, reason)) return anonymous;
  if (!unsupported) return nullptr;
#endif
  const size_t limit = NameLimit(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Appended piece by piece: GCC 12 warns of an overlapping copy, wrongly,
    // in the same suffix built with operator+ from a literal.
    std::string suffix = ".";
    suffix += std::to_string(ProcessId());
    if (attempt > 0) {
      suffix += '-';
      suffix += std::to_string(attempt);
    }
    suffix += ".part";
    const size_t room = limit - std::min(limit, NameLength(suffix));
    const std::string path = folder + (NameLength(name) > room ? NameCut(name, room) : name) + suffix;
    bool exists = false;
    if (FILE* stream = CreateNew(path, exists, reason)) {
#if !defined(_WIN32)
      temporaryPath = path;
#endif
      return stream;
    }
    if (!exists) break;
  }
  return nullptr;
}

// Truncates the open file `target` and copies in all that `from` holds.
bool CopyInto(FILE* from, intptr_t target, std::string& reason) {
  if (std::fseek(from, 0, SEEK_SET) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!Truncate(target, reason)) return false;
  std::vector<char> block(kCopyBlock);
  for (;;) {
    const size_t read = std::fread(block.data(), 1, block.size(), from);
    if (read > 0 && !WriteAllTo(target, block.data(), read, reason)) return false;
    if (read < block.size()) break;
  }
  if (std::ferror(from) == 0) return true;
  reason = "the scratch file could not be read back";
  return false;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path == "-") {
    if (StandardOutputIsTerminal()) {
      error = "standard output is a terminal: send it to a file or a pipe, or name a file instead of '-'";
      return false;
    }
    WriteStandardOutputAsBytes();
    kind_ = Kind::kStandardOutput;
    identified_ = FileIdentity(StandardOutputTarget(), identity_[0], identity_[1]);
    stream_ = stdout;
    return true;
  }
  if (IsFolder(path)) {
    error = "cannot write '" + path + "': it is a folder";
    return false;
  }
  std::string reason;
  intptr_t target = kNoTarget;
  switch (OpenExisting(path, target, reason)) {
    case Found::kRefused:
      error = "cannot write '" + path + "': " + reason;
      return false;
    case Found::kStream:
      kind_ = Kind::kStream;
      identified_ = FileIdentity(target, identity_[0], identity_[1]);
      stream_ = StreamOver(target, "wb", reason);
      break;
    case Found::kFile: {
      // Not held open while the picture is made: under Windows that would
      // keep other programs from opening it, to show the old picture say.
      kind_ = Kind::kExistingFile;
      identified_ = FileIdentity(target, identity_[0], identity_[1]);
      CloseTarget(target);
      const size_t nameStart = NameStart(path);
      const std::string name = path.substr(nameStart);
      stream_ = CreatePending(path.substr(0, nameStart), name, temporaryPath_, reason);
      // A folder that the user may not add to still lets the file be written.
      if (stream_ == nullptr) stream_ = CreatePending(TemporaryFolder(), name, temporaryPath_, reason);
      break;
    }
    case Found::kNothing:
      return OpenNewFile(error);
  }
  if (stream_ == nullptr) {
    error = "cannot write '" + path + "': " + reason;
    return false;
  }
  return true;
}

bool OutputFile::OpenNewFile(std::string& error) {
  kind_ = Kind::kNewFile;
  finalPath_ = LinkEnd(path_);
  const size_t nameStart = NameStart(finalPath_);
  const std::string folder = finalPath_.substr(0, nameStart), name = finalPath_.substr(nameStart);
  // Refused now rather than when the file is complete and takes its name.
  if (NameLength(name) > NameLimit(folder)) {
    error = "cannot write '" + path_ + "': " + NameTooLong();
    return false;
  }
  std::string reason;
  stream_ = CreatePending(folder, name, temporaryPath_, reason);
  if (stream_ == nullptr) {
    error = "cannot write '" + path_ + "': " + reason;
    return false;
  }
  return true;
}

std::string OutputFile::Description() const {
  return kind_ == Kind::kStandardOutput ? "standard output" : "'" + path_ + "'";
}

bool OutputFile::SameAs(const OutputFile& other) const {
  if (kind_ == Kind::kStandardOutput && other.kind_ == Kind::kStandardOutput) return true;
  if (kind_ == Kind::kNewFile && other.kind_ == Kind::kNewFile) return NameTheSameFile(finalPath_, other.finalPath_);
  return identified_ && other.identified_ && identity_[0] == other.identity_[0] &&
         identity_[1] == other.identity_[1];
}

bool OutputFile::Finish(std::string& error) {
  if (finished_) return true;
  const bool written = std::ferror(stream_) == 0;
  // What is still buffered goes out now, where a full disk is found last.
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0;
  const int reason = errno;
  if (!written || !flushed) {
    error = "writing " + Description() + " failed" + (reason != 0 ? std::string(": ") + std::strerror(reason) : "");
    Discard();
    return false;
  }
  finished_ = true;
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (!Finish(error)) return false;
  switch (kind_) {
    case Kind::kStandardOutput:
      break;
    case Kind::kStream: {
      const bool closed = std::fclose(stream_) == 0;
      stream_ = nullptr;
      if (!closed) {
        error = "writing " + Description() + " failed: " + std::strerror(errno);
        return false;
      }
      break;
    }
    case Kind::kExistingFile:
      if (!PutExistingInPlace(path_, error)) return false;
      break;
    case Kind::kNewFile:
      if (!NameNewFile(error)) return false;
      break;
  }
  committed_ = true;
  return true;
}

bool OutputFile::PutExistingInPlace(const std::string& path, std::string& error) {
  std::string reason;
  const intptr_t target = OpenToOverwrite(path, reason);
  if (target == kNoTarget) {
    error = "cannot write '" + path_ + "': " + reason;
    Discard();
    return false;
  }
  const bool written = CopyInto(stream_, target, reason) && CloseWritten(target, reason);
  Discard();
  if (!written) error = "writing '" + path_ + "' failed: " + reason + "; it may be cut short";
  return written;
}

bool OutputFile::NameNewFile(std::string& error) {
  std::string reason;
  bool exists = false;
  if (NamePending(stream_, temporaryPath_, finalPath_, exists, reason)) {
    temporaryPath_.clear();
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (closed) return true;
    error = "writing '" + path_ + "' failed: " + std::strerror(errno);
    Remove(finalPath_);
    return false;
  }
  // Another program made the file meanwhile: it is overwritten, as one that
  // was there from the start would be.
  if (exists) {
    kind_ = Kind::kExistingFile;
    return PutExistingInPlace(finalPath_, error);
  }
  error = "cannot give the finished file the name '" + finalPath_ + "': " + reason;
  Discard();
  return false;
}

void OutputFile::Withdraw() {
  if (committed_ && kind_ == Kind::kNewFile) Remove(finalPath_);
  committed_ = false;
}

void OutputFile::Discard() {
  if (stream_ != nullptr && stream_ != stdout) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporaryPath_.empty()) Remove(temporaryPath_);
  temporaryPath_.clear();
}

bool NameTheSameFile(const std::string& first, const std::string& second) {
#if defined(_WIN32)
  // The full paths settle ".", "..", both separators and the trailing dots
  // and spaces that Windows drops; the folders are then compared as files,
  // which also sees one folder under two names (a junction, a mapped drive).
  const std::wstring a = SystemPath(first), b = SystemPath(second);
  const size_t nameA = a.find_last_of(L'\\') + 1, nameB = b.find_last_of(L'\\') + 1;
  if (CompareStringOrdinal(a.c_str() + nameA, -1, b.c_str() + nameB, -1, TRUE) != CSTR_EQUAL) return false;
  const auto identity = [](const std::wstring& folder, BY_HANDLE_FILE_INFORMATION& information) {
    const HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    return known;
  };
  const std::wstring folderA = a.substr(0, nameA), folderB = b.substr(0, nameB);
  BY_HANDLE_FILE_INFORMATION infoA, infoB;
  if (identity(folderA, infoA) && identity(folderB, infoB)) {
    return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber && infoA.nFileIndexHigh == infoB.nFileIndexHigh &&
           infoA.nFileIndexLow == infoB.nFileIndexLow;
  }
  return CompareStringOrdinal(folderA.c_str(), -1, folderB.c_str(), -1, TRUE) == CSTR_EQUAL;
#else
  // The name in the folder, not the file it leads to: the finished file is
  // renamed over the name, replacing a link rather than writing through it.
  const size_t nameA = NameStart(first), nameB = NameStart(second);
  if (first.compare(nameA, std::string::npos, second, nameB, std::string::npos) != 0) return false;
  const std::string folderA = nameA == 0 ? "." : first.substr(0, nameA);
  const std::string folderB = nameB == 0 ? "." : second.substr(0, nameB);
  struct stat a, b;
  if (stat(folderA.c_str(), &a) == 0 && stat(folderB.c_str(), &b) == 0) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  return folderA == folderB;
#endif
}

}  // namespace tessellum::preview
