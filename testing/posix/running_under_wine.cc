#include "testing/running_under_wine.h"

namespace dalvex::testing_support {

// A native Linux program is never under Wine.
bool RunningUnderWine() { return false; }

}  // namespace dalvex::testing_support
