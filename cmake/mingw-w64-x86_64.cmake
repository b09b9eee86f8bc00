# Cross-compiles the Windows program (64-bit) with Debian's mingw-w64, POSIX
# thread model (std::thread and std::mutex need it). Everything links
# statically, so dalvex.exe and the test programs need no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DALVEX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DALVEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DALVEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DALVEX_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw sysroot only, never from the
# build machine's /usr (a stray Linux header would compile and then fail).
set(CMAKE_FIND_ROOT_PATH /usr/${DALVEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Cross-built programs run under Wine (ctest, test discovery).
find_program(DALVEX_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(DALVEX_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DALVEX_WINE64})
endif()
