/*
 * Sets and reads the local zone through the C runtime's TZ variable: the constructor saves any TZ
 * value and installs the rule, the destructor restores it or clears TZ with an empty value, and
 * _tzset after each change makes local-time calls see it.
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
  _putenv_s("TZ", rule);
  _tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  _putenv_s("TZ", hadZone_ ? previous_ : "");
  _tzset();
}

int LocalOffsetHours(long long utcSeconds) {
  const std::time_t when = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
  std::tm utc{};
  localtime_s(&local, &when);
  gmtime_s(&utc, &when);
  // Both read as if they were UTC: their difference is the local offset.
  const long long localDays = local.tm_yday + 365LL * local.tm_year;
  const long long utcDays = utc.tm_yday + 365LL * utc.tm_year;
  // New York in winter at 00:00 UTC on year day 11 reads locally as 19:00 on day 10, so the hours
  // are -24 + 19 - 0 = -5.
  const long long hours = (localDays - utcDays) * 24 + local.tm_hour - utc.tm_hour;
  return static_cast<int>(hours);
}

}  // namespace dalvex::testing_support
