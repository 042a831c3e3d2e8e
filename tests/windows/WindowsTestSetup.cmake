# What the Windows suite needs before its tests are registered: GoogleTest
# built for Windows, Qt's test library beside the programs, and the way a
# test runs under Wine.

# GoogleTest from Debian's sources (googletest), built for Windows.
set(INSTALL_GTEST OFF)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
find_package(Qt${QT_VERSION_MAJOR} REQUIRED COMPONENTS Test)
# The GUI tests load Qt's test library; the program directory has no use for it.
add_custom_target(zlkw_test_runtime ALL
    ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt${QT_VERSION_MAJOR}::Test> ${CMAKE_BINARY_DIR}/bin/ VERBATIM)

# The transfer database through Wine's ODBC layer, which hands the calls to
# the Linux driver manager: in the tests' own odbcinst.ini, FreeTDS stands
# registered under the name of the driver every Windows ships, "SQL
# Server", so the program chooses it as on a stock Windows, speaks to it
# with that driver's keywords, and reaches the TDS responder in the test.
# The responder is not SQL Server, and FreeTDS is not Windows's driver:
# what this shows is the program's side of the ODBC calls. Tests that use
# it name ZLKW_WINE_ODBC_ENVIRONMENT in their WINE_ENVIRONMENT. A 32-bit
# program's Wine loads the i386 driver manager and driver.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(linux_libraries /usr/lib/i386-linux-gnu)
else()
    set(linux_libraries /usr/lib/x86_64-linux-gnu)
endif()
find_file(ZLKW_FREETDS_ODBC libtdsodbc.so PATHS ${linux_libraries}/odbc NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(odbc_ini_dir ${CMAKE_BINARY_DIR}/tests/odbc)
file(WRITE ${odbc_ini_dir}/odbcinst.ini "[SQL Server]\nDriver=${ZLKW_FREETDS_ODBC}\n")
set(ZLKW_WINE_ODBC_ENVIRONMENT ODBCSYSINI=${odbc_ini_dir})

# zlkw_add_wine_test(<name> <exclusions> <environment>): the test program
# run whole by CTest through Wine (CMAKE_CROSSCOMPILING_EMULATOR), labelled
# wine, without the cases of <exclusions> ("case... REASON text" groups).
function(zlkw_add_wine_test name exclusions environment)
    add_dependencies(${name} zlkw_runtime zlkw_test_runtime)
    # A reason's text may hold a ";", which splits it in two list items; a
    # case name never holds a space, so an item with one continues the reason.
    set(excluded)
    set(reason_next FALSE)
    set(in_reason FALSE)
    set(group_open FALSE)
    foreach(item IN LISTS exclusions)
        if(item STREQUAL "REASON")
            set(reason_next TRUE)
        elseif(reason_next)
            set(reason_next FALSE)
            set(in_reason TRUE)
            set(group_open FALSE)
        elseif(in_reason AND item MATCHES "[ \t]")
        else()
            list(APPEND excluded ${item})
            set(in_reason FALSE)
            set(group_open TRUE)
        endif()
    endforeach()
    if(group_open OR reason_next)
        message(FATAL_ERROR "${name}: every WINE_EXCLUDE group needs its REASON text")
    endif()
    set(filter)
    if(excluded)
        list(JOIN excluded ":" joined)
        set(filter --gtest_filter=-${joined})
    endif()
    add_test(NAME ${name} COMMAND ${name} ${filter})
    set_tests_properties(${name} PROPERTIES LABELS wine)
    if(environment)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    endif()
endfunction()
