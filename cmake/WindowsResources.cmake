# The icon, version resource and manifest of a Windows program. The icon is
# the tray's idle picture, drawn by rsvg-convert at the sizes Explorer asks
# for and packed into one .ico by ImageMagick.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
enable_language(RC)

set(ZLKW_PRODUCT "琥珀岗哨--数据保险柜")
set(ZLKW_PUBLISHER "翎舟")
set(ZLKW_ICON_SOURCE ${PROJECT_SOURCE_DIR}/src/app/icons/tray-idle-1.svg)
set(ZLKW_ICON ${CMAKE_BINARY_DIR}/windows-resources/zlkw.ico)

set(pictures)
foreach(side 16 24 32 48 64 256)
    set(picture ${CMAKE_BINARY_DIR}/windows-resources/icon-${side}.png)
    add_custom_command(OUTPUT ${picture}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows-resources
        COMMAND ${RSVG_CONVERT} --width ${side} --height ${side} --output ${picture} ${ZLKW_ICON_SOURCE}
        DEPENDS ${ZLKW_ICON_SOURCE}
        VERBATIM)
    list(APPEND pictures ${picture})
endforeach()
add_custom_command(OUTPUT ${ZLKW_ICON}
    COMMAND ${IMAGEMAGICK_CONVERT} ${pictures} ${ZLKW_ICON}
    DEPENDS ${pictures}
    VERBATIM)
add_custom_target(zlkw_icon DEPENDS ${ZLKW_ICON})

# zlkw_add_windows_resources(<target> <description>)
function(zlkw_add_windows_resources target description)
    set(ZLKW_RESOURCE_NAME ${target})
    set(ZLKW_DESCRIPTION ${description})
    set(folder ${CMAKE_BINARY_DIR}/windows-resources)
    set(ZLKW_MANIFEST ${folder}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${ZLKW_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${folder}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${folder}/${target}.rc)
    set_source_files_properties(${folder}/${target}.rc PROPERTIES OBJECT_DEPENDS "${ZLKW_ICON};${ZLKW_MANIFEST}")
    add_dependencies(${target} zlkw_icon)
endfunction()
