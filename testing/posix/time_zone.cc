/*
 * Sets TZ for a scope and restores the earlier value, or its absence, afterwards. It calls tzset
 * after each change so the C library's local-time functions see it.
 */
#include "testing/time_zone.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace dalvex::testing_support {

ScopedTimeZone::ScopedTimeZone(const char* rule) {
  if (const char* current = std::getenv("TZ")) {
    hadZone_ = true;
    std::strncpy(previous_, current, sizeof previous_ - 1);
  }
  setenv("TZ", rule, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (hadZone_) {
    setenv("TZ", previous_, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

int LocalOffsetHours(long long utcSeconds) {
  const std::time_t when = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
  localtime_r(&when, &local);
  // Division truncates toward zero, so an offset of -12600 s gives -3.
  return static_cast<int>(local.tm_gmtoff / 3600);
}

}  // namespace dalvex::testing_support
