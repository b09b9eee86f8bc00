/*
 * Replaces a file in stages. CreateFileBeside opens a new hidden file in the target's directory,
 * and ReplaceFile has the caller's writer fill it, then syncs it, closes it and renames it over
 * the target. On any failure after creation, the temporary file is unlinked and the target is left
 * as it was. CheckWritableTarget runs the same creation and deletes the file at once, to learn
 * beforehand whether the directory accepts a new file.
 */
#include "cli/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

namespace dalvex {

namespace {

FileError SystemError(FileErrorKind kind, const std::string& what, int error) {
  return Failure(kind, what + ": " + std::strerror(error));
}

// A name no other writer picks: the process, a counter and the clock.
std::string UniqueSuffix() {
  // The counter is static and atomic, so concurrent calls in one process get distinct counts.
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL);
}

}  // namespace

FileError CreateFileBeside(const std::string& path, int& fd, std::string& tempPath) {
  fd = -1;
  const std::filesystem::path target(path);
  const std::string name = target.filename().string();
  // A path ending in a slash, ".", or ".." has no file name to replace.
  if (name.empty() || name == "." || name == "..")
    return Failure(FileErrorKind::kBadTarget, "not a file name: " + path);
  const std::filesystem::path directory = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For example, "data/out.csv" gives "data/.out.csv.tmp-<pid>-<count>-<ticks>". Keeping the
    // file in the same directory keeps the rename on one file system.
    const std::string candidate = (directory / ("." + name + UniqueSuffix())).string();
    // 0666 and O_EXCL: a new file with the umask's permissions, never one
    // that already existed.
    const int opened = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (opened >= 0) {
      fd = opened;
      tempPath = candidate;
      return {};
    }
    // Only a name clash is retried, up to 100 times. Any other error ends the attempt at once.
    if (errno != EEXIST) {
      const std::string where = directory.empty() ? "the current directory" : directory.string();
      return SystemError(FileErrorKind::kCannotCreate, "cannot create a file in " + where, errno);
    }
  }
  return Failure(FileErrorKind::kCannotCreate, "cannot create a temporary file beside " + path);
}

FileError CheckWritableTarget(const std::string& path) {
  try {
    std::error_code error;
    // With an error_code, is_directory does not throw, and an error counts as "not a directory",
    // which leaves the creation probe to decide.
    if (std::filesystem::is_directory(path, error)) {
      return Failure(FileErrorKind::kBadTarget, path + " is a directory");
    }
    int fd = -1;
    std::string tempPath;
    FileError failure = CreateFileBeside(path, fd, tempPath);
    if (!failure.ok()) return failure;
    ::close(fd);
    ::unlink(tempPath.c_str());
    return {};
  } catch (const std::exception& error) {
    return Failure(FileErrorKind::kCannotCreate, error.what());
  }
}

FileError ReplaceFile(const std::string& path, const FileWriter& writer) {
  int fd = -1;
  std::string tempPath;
  FileError failure;
  try {
    failure = CreateFileBeside(path, fd, tempPath);
    if (!failure.ok()) return failure;
    failure = writer(fd);
  } catch (const std::exception& error) {
    failure = Failure(FileErrorKind::kCannotWrite, error.what());
  } catch (...) {
    failure = Failure(FileErrorKind::kCannotWrite, "unexpected error while writing " + path);
  }
  const auto cannotWrite = [&](const char* what) {
    failure = SystemError(FileErrorKind::kCannotWrite, what + path, errno);
  };
  // The fsync comes before the rename, so the data is on disk before the name points at it.
  if (failure.ok() && ::fsync(fd) != 0) cannotWrite("cannot write ");
  // The descriptor is closed even when writing failed. A close error is kept only if nothing
  // failed before it.
  if (fd >= 0 && ::close(fd) != 0 && failure.ok()) cannotWrite("cannot write ");
  if (failure.ok() && std::rename(tempPath.c_str(), path.c_str()) != 0) {
    cannotWrite("cannot replace ");
  }
  // Any failure after the temporary file exists, a failed rename included, removes that file.
  if (!failure.ok() && !tempPath.empty()) ::unlink(tempPath.c_str());
  return failure;
}

}  // namespace dalvex
