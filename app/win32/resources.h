#pragma once
// Identifiers of the program's resources, shared by dalvex.rc and the code.

#define DALVEX_ICON_ID 1

#ifndef RC_INVOKED
namespace dalvex {
inline constexpr int kAppIconId = DALVEX_ICON_ID;
}  // namespace dalvex
#endif
