#pragma once
// Files for tests that run a program as a child: a fresh temporary file to
// send its output to, and the whole of a file read back (header-only; POSIX,
// so only Linux tests include it).

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace dalvex::testing_support {

// The whole of the file at `path`; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A new empty file in /tmp, named from `prefix`; the caller removes it.
inline std::string NewTemporaryFile(const std::string& prefix = "dalvex_test") {
  std::string path = "/tmp/" + prefix + "XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

}  // namespace dalvex::testing_support
