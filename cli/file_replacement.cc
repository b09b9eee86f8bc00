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

std::string SystemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// A name no other writer picks: the process, a counter and the clock.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL);
}

}  // namespace

std::string CreateFileBeside(const std::string& path, int& fd, std::string& tempPath) {
  fd = -1;
  const std::filesystem::path target(path);
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return "not a file name: " + path;
  const std::filesystem::path directory = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = (directory / ("." + name + UniqueSuffix())).string();
    // 0666 and O_EXCL: a new file with the umask's permissions, never one
    // that already existed.
    const int opened = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (opened >= 0) {
      fd = opened;
      tempPath = candidate;
      return "";
    }
    if (errno != EEXIST) {
      const std::string where = directory.empty() ? "the current directory" : directory.string();
      return SystemError("cannot create a file in " + where, errno);
    }
  }
  return "cannot create a temporary file beside " + path;
}

std::string CheckWritableTarget(const std::string& path) {
  try {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return path + " is a directory";
    int fd = -1;
    std::string tempPath;
    const std::string failure = CreateFileBeside(path, fd, tempPath);
    if (!failure.empty()) return failure;
    ::close(fd);
    ::unlink(tempPath.c_str());
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

std::string ReplaceFile(const std::string& path, const FileWriter& writer) {
  int fd = -1;
  std::string tempPath;
  std::string failure;
  try {
    failure = CreateFileBeside(path, fd, tempPath);
    if (!failure.empty()) return failure;
    failure = writer(fd);
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "unexpected error while writing " + path;
  }
  if (failure.empty() && ::fsync(fd) != 0) failure = SystemError("cannot write " + path, errno);
  if (fd >= 0 && ::close(fd) != 0 && failure.empty()) {
    failure = SystemError("cannot write " + path, errno);
  }
  if (failure.empty() && std::rename(tempPath.c_str(), path.c_str()) != 0) {
    failure = SystemError("cannot replace " + path, errno);
  }
  if (!failure.empty() && !tempPath.empty()) ::unlink(tempPath.c_str());
  return failure;
}

}  // namespace dalvex
