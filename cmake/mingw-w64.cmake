# Cross-compiling for Windows with Debian's MinGW-w64, posix threads (Qt's
# threading needs them), through mingw-w64-i686.cmake (32-bit) or
# mingw-w64-x86_64.cmake (64-bit). ZLKW_WINDOWS_PREFIX names the directory
# holding that architecture's Windows Qt, SQLite and 7-Zip builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple} $ENV{ZLKW_WINDOWS_PREFIX} ${ZLKW_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine when a build step or a test needs to.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
