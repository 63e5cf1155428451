#include "pending_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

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

// The name after the folder: after the last separator.
size_t NameStart(const std::string& path) {
#if defined(_WIN32)
  const size_t separator = path.find_last_of("\\/");
#else
  const size_t separator = path.find_last_of('/');
#endif
  return separator == std::string::npos ? 0 : separator + 1;
}

#if defined(_WIN32)
// The names of NTFS, FAT and exFAT hold at most this many UTF-16 units.
constexpr size_t kNameLimit = 255;

// The full path, marked so that the system takes it as it is, past MAX_PATH:
// a long file name in a deep folder exceeds those 260 units.
std::wstring SystemPath(const std::string& path) {
  const std::wstring wide = host::Wide(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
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

// A new file of that name, opened for writing; null with `exists` set when
// there is one already, or with the system's reason.
FILE* CreateNew(const std::string& path, bool& exists, std::string& reason) {
  const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    exists = code == ERROR_FILE_EXISTS;
    reason = host::SystemMessage(code);
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
  FILE* stream = descriptor == -1 ? nullptr : _fdopen(descriptor, "wb");
  if (stream == nullptr) {
    reason = std::strerror(errno);
    if (descriptor == -1) CloseHandle(file);
    else _close(descriptor);
    DeleteFileW(SystemPath(path).c_str());
  }
  return stream;
}

void Remove(const std::string& path) { DeleteFileW(SystemPath(path).c_str()); }

// Replaces an existing file of that name, as rename does on POSIX; Windows'
// rename refuses to.
bool RenameOver(const std::string& from, const std::string& to, std::string& reason) {
  if (MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  reason = host::SystemMessage(GetLastError());
  return false;
}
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

FILE* CreateNew(const std::string& path, bool& exists, std::string& reason) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor == -1) {
    exists = errno == EEXIST;
    reason = std::strerror(errno);
    return nullptr;
  }
  FILE* stream = fdopen(descriptor, "wb");
  if (stream == nullptr) {
    reason = std::strerror(errno);
    close(descriptor);
    unlink(path.c_str());
  }
  return stream;
}

void Remove(const std::string& path) { std::remove(path.c_str()); }

bool RenameOver(const std::string& from, const std::string& to, std::string& reason) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}
#endif

}  // namespace

PendingFile::~PendingFile() { Discard(); }

bool PendingFile::Open(const std::string& path, std::string& error) {
  if (IsFolder(path)) {
    error = "cannot write '" + path + "': it is a folder";
    return false;
  }
  const size_t nameStart = NameStart(path);
  const std::string folder = path.substr(0, nameStart), name = path.substr(nameStart);
  const size_t limit = NameLimit(folder);
  if (NameLength(name) > limit) {
    error = "cannot write '" + path + "': " + NameTooLong();
    return false;
  }
  path_ = path;
  // A name of its own that no other file has: a file left by an earlier
  // process of the same number, or the other output of this one shortened to
  // the same stem, is neither opened nor replaced.
  std::string reason;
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
    temporaryPath_ = folder + (NameLength(name) > room ? NameCut(name, room) : name) + suffix;
    bool exists = false;
    stream_ = CreateNew(temporaryPath_, exists, reason);
    if (stream_ != nullptr) return true;
    if (!exists) break;
  }
  temporaryPath_.clear();
  error = "cannot write '" + path + "': " + reason;
  return false;
}

bool PendingFile::Finish(std::string& error) {
  if (finished_) return true;
  const bool written = std::ferror(stream_) == 0;
  // What is still buffered goes out now, where a full disk is found last.
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0;
  const int flushError = errno;
  const bool closed = std::fclose(stream_) == 0;
  const int closeError = errno;
  stream_ = nullptr;
  if (!written || !flushed || !closed) {
    const int reason = flushError != 0 ? flushError : closeError;
    error = "writing '" + path_ + "' failed" + (reason != 0 ? std::string(": ") + std::strerror(reason) : "");
    Discard();
    return false;
  }
  finished_ = true;
  return true;
}

bool PendingFile::Commit(std::string& error) {
  if (!Finish(error)) return false;
  std::string reason;
  if (!RenameOver(temporaryPath_, path_, reason)) {
    error = "cannot rename the finished file to '" + path_ + "': " + reason;
    Discard();
    return false;
  }
  temporaryPath_.clear();
  committed_ = true;
  return true;
}

void PendingFile::Withdraw() {
  if (committed_) Remove(path_);
  committed_ = false;
}

void PendingFile::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporaryPath_.empty()) {
    Remove(temporaryPath_);
    temporaryPath_.clear();
  }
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
