# Where Qt's SVG module is missing (the Windows Qt built here from
# Debian's qtbase sources alone), the program's SVG pictures are drawn
# at build time by rsvg-convert into PNG files, at every size the program
# asks for: the icons' sizes, and the two pictures' sizes in the window.
# SvgArt_rendered.cpp finds them under the SVG's resource name.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(ZLKW_ICON_SIDES 16 22 32 40 48 64)
set(ZLKW_PICTURE_SIZES "banner.svg:231x80" "job-background.svg:663x101")

function(zlkw_add_rendered_art target)
    set(rendered)
    foreach(icon IN LISTS ARGN)
        get_filename_component(name ${icon} NAME)
        get_filename_component(base ${icon} NAME_WE)
        set(sizes)
        foreach(side IN LISTS ZLKW_ICON_SIDES)
            list(APPEND sizes ${side}x${side})
        endforeach()
        foreach(picture IN LISTS ZLKW_PICTURE_SIZES)
            string(REPLACE ":" ";" picture ${picture})
            list(GET picture 0 pictureName)
            if(pictureName STREQUAL name)
                list(GET picture 1 pictureSize)
                list(APPEND sizes ${pictureSize})
            endif()
        endforeach()
        foreach(size IN LISTS sizes)
            string(REPLACE "x" ";" sides ${size})
            list(GET sides 0 width)
            list(GET sides 1 height)
            set(output ${CMAKE_CURRENT_BINARY_DIR}/icons/${base}-${size}.png)
            add_custom_command(OUTPUT ${output}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons
                COMMAND ${RSVG_CONVERT} --width ${width} --height ${height} --output ${output}
                        ${CMAKE_CURRENT_SOURCE_DIR}/${icon}
                DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${icon}
                VERBATIM)
            string(APPEND entries "    <file alias=\"icons/${base}-${size}.png\">${output}</file>\n")
        endforeach()
    endforeach()
    set(collection ${CMAKE_CURRENT_BINARY_DIR}/rendered-icons.qrc)
    file(CONFIGURE OUTPUT ${collection} CONTENT "<RCC>\n  <qresource prefix=\"/\">\n${entries}  </qresource>\n</RCC>\n")
    qt_add_resources(compiled ${collection})
    # Linked into every program that uses the target: a static library's
    # resources would otherwise be dropped by the linker, nothing naming them.
    add_library(${target}_rendered_art OBJECT ${compiled})
    target_link_libraries(${target}_rendered_art PRIVATE Qt::Core)
    target_sources(${target} INTERFACE $<TARGET_OBJECTS:${target}_rendered_art>)
endfunction()
