#pragma once
// Runs a piece of a test under another local time zone, to show that a
// computation never goes through the machine's own zone. The zones are
// written as POSIX TZ rules, which need no time-zone database on the machine
// (a clean Debian root has none) and which the Windows runtime also reads.

namespace dalvex::testing_support {

inline constexpr const char* kNewYorkZone = "EST5EDT,M3.2.0,M11.1.0";
inline constexpr const char* kShanghaiZone = "CST-8";
inline constexpr const char* kUtcZone = "UTC0";

// Sets the process's local time zone to `rule` for its lifetime and puts the
// previous one back after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* rule);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool hadZone_ = false;
  char previous_[256] = {};
};

// The local zone's offset from UTC in hours at `utcSeconds` (e.g. -5 for
// New York in winter), as the C library sees it now: a test checks with it
// that the zone really took effect.
int LocalOffsetHours(long long utcSeconds);

}  // namespace dalvex::testing_support
