# Everything the project compiles links zlkw_options: the language level,
# the warning set and the strict Qt macros live in this one place.

# Platform layers come as <Name>_<suffix>.cpp; only the Linux ones exist yet.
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

# The client loads the 7-Zip library from its own directory; in the build
# tree it gets Debian's copy beside it, as an installation does.
set(ZLKW_SYSTEM_7Z_LIBRARY /usr/lib/p7zip/7z.so CACHE FILEPATH "The 7-Zip library placed beside the programs")
function(zlkw_place_7z_library target)
    if(EXISTS ${ZLKW_SYSTEM_7Z_LIBRARY})
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZLKW_SYSTEM_7Z_LIBRARY} $<TARGET_FILE_DIR:${target}>/7z.so)
    endif()
endfunction()
