# Everything the project compiles links zlkw_options: the language level,
# the warning set and the strict Qt macros live in this one place.

# Platform layers come as <Name>_<suffix>.cpp.
if(WIN32)
    set(ZLKW_PLATFORM_SUFFIX win)
else()
    set(ZLKW_PLATFORM_SUFFIX linux)
endif()

option(ZLKW_WERROR "Treat compiler warnings as errors" OFF)

add_library(zlkw_options INTERFACE)
target_compile_features(zlkw_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

target_compile_options(zlkw_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${ZLKW_WERROR}>:-Werror>)

target_compile_definitions(zlkw_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_UP_TO=0x060400)

# Qt 5 lacks what the sources take from Qt 6 (the string literals above
# all): every file sees its stand-ins first.
if(QT_VERSION_MAJOR EQUAL 5)
    target_compile_options(zlkw_options INTERFACE "SHELL:-include ${PROJECT_SOURCE_DIR}/src/common/QtCompat.h")
endif()

# The client loads the 7-Zip library from its own directory; in the build
# tree it gets a copy beside it, as an installation does: Debian's 7z.so,
# or on Windows the 7z.dll built from Debian's 7zip sources.
if(WIN32)
    set(ZLKW_7Z_LIBRARY_NAME 7z.dll)
    set(default_library ${ZLKW_WINDOWS_PREFIX}/bin/7z.dll)
else()
    set(ZLKW_7Z_LIBRARY_NAME 7z.so)
    set(default_library /usr/lib/p7zip/7z.so)
endif()
set(ZLKW_SYSTEM_7Z_LIBRARY ${default_library} CACHE FILEPATH "The 7-Zip library placed beside the programs")
function(zlkw_place_7z_library target)
    if(EXISTS ${ZLKW_SYSTEM_7Z_LIBRARY})
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZLKW_SYSTEM_7Z_LIBRARY}
                    $<TARGET_FILE_DIR:${target}>/${ZLKW_7Z_LIBRARY_NAME})
    endif()
endfunction()

# The library a client downloads when its own copy is missing must be the
# one this build ships: its SHA-256 and size are the settings' defaults.
# Debian's 7z.so of p7zip-full 16.02+really26.02+dfsg-0+deb12u1 on Linux
# (the vendor serves that one); on Windows the 7z.dll placed beside the
# programs.
if(WIN32 AND EXISTS ${ZLKW_SYSTEM_7Z_LIBRARY})
    file(SHA256 ${ZLKW_SYSTEM_7Z_LIBRARY} ZLKW_7Z_LIBRARY_SHA256)
    file(SIZE ${ZLKW_SYSTEM_7Z_LIBRARY} ZLKW_7Z_LIBRARY_SIZE)
else()
    set(ZLKW_7Z_LIBRARY_SHA256 496dc455eb5da96b75d3e7148d17a10e3fa2720dfa1a2835efb9a4510ab479f8)
    set(ZLKW_7Z_LIBRARY_SIZE 2771280)
endif()
