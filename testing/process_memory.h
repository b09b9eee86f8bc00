#pragma once
// The process's resident memory as Linux reports it in /proc/self/status,
// and a reset of its peak, so a test or a benchmark can bound what one piece
// of work adds above the resident size before it. Where the file cannot be
// read (a system without it) the figures are unknown, and a caller skips its
// memory check rather than pass it on a zero.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace dalvex::testing_support {

// A field of /proc/self/status given in kB ("VmRSS", "VmHWM"), in bytes.
inline std::optional<std::uint64_t> ProcessStatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 &&
        line[field.size()] == ':') {
      try {
        return std::stoull(line.substr(field.size() + 1)) * 1024;
      } catch (...) {
        return std::nullopt;
      }
    }
  }
  return std::nullopt;
}

inline std::optional<std::uint64_t> ResidentBytes() { return ProcessStatusBytes("VmRSS"); }
inline std::optional<std::uint64_t> PeakResidentBytes() { return ProcessStatusBytes("VmHWM"); }

// Sets the peak resident size back to the present one; false when it could
// not be reset.
inline bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return static_cast<bool>(clear);
}

}  // namespace dalvex::testing_support
