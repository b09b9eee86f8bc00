#pragma once
// Peak memory of one piece of work, measured in a child process: the
// benchmark starts this same program again with arguments of its own, the
// child notes its resident size at rest, resets its peak
// (testing/process_memory.h), does the work and prints its figures on
// standard output for the parent to read. A server in
// the parent then does not count, and nothing earlier in the parent does.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/process_memory.h"

extern char** environ;

namespace dalvex::bench_support {

// A resident size in KiB, as a child prints it; -1 when unknown (the child
// then fails, and the benchmark with it).
inline long KiB(const std::optional<std::uint64_t>& bytes) {
  return bytes ? static_cast<long>(*bytes / 1024) : -1;
}

// Runs this program again with `arguments` and returns what it printed;
// nothing when it could not start or did not exit with 0.
inline std::optional<std::string> RunSelf(std::vector<std::string> arguments) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::nullopt;
  self[length] = '\0';
  std::vector<char*> argv = {self};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return text;
}

// The benchmark program's main: started as `program <childFlag><value>
// [more]` it is the child and runs `child(value, more)`; otherwise it runs
// its benchmarks.
inline int BenchmarkMainWithChild(
    int argc, char** argv, const char* childFlag,
    const std::function<int(const std::string&, const std::string&)>& child) {
  const std::size_t flagLength = std::strlen(childFlag);
  if (argc >= 2 && std::strncmp(argv[1], childFlag, flagLength) == 0) {
    return child(argv[1] + flagLength, argc >= 3 ? argv[2] : "");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace dalvex::bench_support
