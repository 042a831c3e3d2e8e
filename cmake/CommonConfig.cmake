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
