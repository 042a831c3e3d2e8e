# 32-bit Windows: the programs every shop's Windows runs, 32-bit or 64-bit.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
