# What the Windows build needs in place of the Linux libraries: the platform
# folder talks to the system's own services (WinHTTP, COM, code pages), so
# only GoogleTest and the header-only JSON library come from Debian, both as
# source built by the cross compiler.

# Unicode Win32 entry points (CreateWindowExW, LoadLibraryW, ...), no min/max
# macros from windows.h, and nothing older than Windows 7.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)

# GCC 12 at -O2 warns of an overlapping memcpy inside std::string's
# operator+ that cannot happen (GCC bug 105329); the cross build is the only
# optimised build with warnings shown, so it is switched off here.
add_compile_options(-Wno-restrict)

# GoogleTest from Debian's sources (package googletest), built here with the
# cross compiler and our flags; the targets get the names find_package gives.
if(BUILD_TESTING)
  set(DALVEX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${DALVEX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
endif()

# Header-only libraries from Debian (nlohmann-json, Boost.Math). The cross
# build must not see the build machine's /usr/include as a whole (its Linux
# headers would shadow the mingw ones), so it gets a folder that holds links
# to those libraries alone, reached through the targets find_package gives on
# Linux: a folder that links one of them must name its target.
set(DALVEX_HEADER_ONLY_INCLUDE ${CMAKE_BINARY_DIR}/header-only-include)
file(MAKE_DIRECTORY ${DALVEX_HEADER_ONLY_INCLUDE})
foreach(library nlohmann boost)
  if(EXISTS /usr/include/${library} AND NOT EXISTS ${DALVEX_HEADER_ONLY_INCLUDE}/${library})
    file(CREATE_LINK /usr/include/${library} ${DALVEX_HEADER_ONLY_INCLUDE}/${library} SYMBOLIC)
  endif()
endforeach()
foreach(target nlohmann_json::nlohmann_json Boost::headers)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${DALVEX_HEADER_ONLY_INCLUDE}
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${DALVEX_HEADER_ONLY_INCLUDE})
endforeach()
