#include <float.h>

#include <cfenv>

#include "app/floating_point.h"

namespace dalvex {

void UseDefaultFloatingPointMasked() {
  std::fesetenv(FE_DFL_ENV);
  // The default masks every exception already; say so explicitly, whatever
  // a loaded library may have set. _controlfp_s sets both the x87 and the
  // SSE control words.
  unsigned int control = 0;
  _controlfp_s(&control, _MCW_EM, _MCW_EM);
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace dalvex
