# The Windows programs load Qt, its plugins, SQLite, 7-Zip and the MinGW-w64
# runtime from their own directory. The build gathers them beside the
# programs and the test programs in bin/ (target zlkw_runtime), and
# `cmake --install` lays out the program directory the installer packs
# (scripts/windows-installer): the client, the support tool, the sample
# settings and those files, nothing else.
set(qt_prefix ${ZLKW_WINDOWS_PREFIX}/qt)

# Qt's libraries and the plugins the programs load: the platforms (windows
# for the shop, offscreen and minimal for tests and the console), the SQL
# drivers of the transfer database and the native style.
set(runtime_files ${ZLKW_WINDOWS_PREFIX}/bin/sqlite3.dll)
foreach(module Core Gui Widgets Network Sql Xml)
    list(APPEND runtime_files ${qt_prefix}/bin/Qt${QT_VERSION_MAJOR}${module}.dll)
endforeach()
if(EXISTS ${ZLKW_SYSTEM_7Z_LIBRARY})
    list(APPEND runtime_files ${ZLKW_SYSTEM_7Z_LIBRARY})
endif()
# GCC's runtime unwinds with SEH on x64 and with DWARF tables on 32-bit.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(gcc_runtime libgcc_s_seh-1.dll)
else()
    set(gcc_runtime libgcc_s_dw2-1.dll)
endif()
foreach(library libstdc++-6.dll ${gcc_runtime} libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND runtime_files ${path})
endforeach()
set(runtime_plugins platforms/qwindows platforms/qoffscreen platforms/qminimal sqldrivers/qsqlodbc
                    sqldrivers/qsqlite styles/qwindowsvistastyle)
# Qt 5 has Schannel inside Qt5Network; Qt 6 loads it as a plugin.
if(QT_VERSION_MAJOR EQUAL 6)
    list(APPEND runtime_plugins tls/qschannelbackend)
endif()

set(copy_commands)
foreach(file IN LISTS runtime_files)
    list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${CMAKE_BINARY_DIR}/bin/)
endforeach()
install(FILES ${runtime_files} DESTINATION .)
foreach(plugin IN LISTS runtime_plugins)
    get_filename_component(folder ${plugin} DIRECTORY)
    list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/${folder}
                              COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_prefix}/plugins/${plugin}.dll
                                      ${CMAKE_BINARY_DIR}/bin/${folder}/)
    install(FILES ${qt_prefix}/plugins/${plugin}.dll DESTINATION ${folder})
endforeach()
add_custom_target(zlkw_runtime ALL ${copy_commands} VERBATIM)

install(TARGETS zlkw zlkw-tool RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/zlkw.ini DESTINATION .)
