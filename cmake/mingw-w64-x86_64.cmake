# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix thread model: the win32 one has
# no std::thread or std::mutex). Libraries and headers come only from the mingw-w64 root and from
# the Windows kit (scripts/windows/kit.sh); programs run on the build machine, never from there.
# Programs built here run under Wine through scripts/windows/wine-run.sh (ctest uses it as the
# emulator).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The kit's folder: -DOVELIN_WIN_KIT_DIR, else $OVELIN_WIN_KIT_DIR, else ~/.cache/ovelin-win-kit.
if(NOT OVELIN_WIN_KIT_DIR)
  if(DEFINED ENV{OVELIN_WIN_KIT_DIR} AND NOT "$ENV{OVELIN_WIN_KIT_DIR}" STREQUAL "")
    set(OVELIN_WIN_KIT_DIR "$ENV{OVELIN_WIN_KIT_DIR}")
  else()
    set(OVELIN_WIN_KIT_DIR "$ENV{HOME}/.cache/ovelin-win-kit")
  endif()
endif()
# try_compile projects read this file again: hand them the same kit.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OVELIN_WIN_KIT_DIR)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${OVELIN_WIN_KIT_DIR}/prefix")
# Qt for Windows (scripts/windows/kit/qt.sh) is a prefix of its own inside the kit.
list(APPEND CMAKE_FIND_ROOT_PATH "${OVELIN_WIN_KIT_DIR}/qt6-win")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh")
