# Stand-ins for libraries that must be refused: CreateObject only (the
# p7zip layout), a virtual destructor in IUnknown, and no archive formats.
# Shared by the Linux suite and the Windows one.
function(zlkw_add_fake_7z_modules sources)
    foreach(fake legacy virtual codecs)
        add_library(zlkw_fake7z_${fake} MODULE ${sources}/FakeSevenZipModule.cpp)
        target_include_directories(zlkw_fake7z_${fake} PRIVATE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(zlkw_fake7z_${fake} PRIVATE zlkw_options)
        set_target_properties(zlkw_fake7z_${fake} PROPERTIES AUTOMOC OFF)
        if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
            # Exported under their plain names, as 7z.dll's own .def does,
            # not as CreateObject@12.
            target_link_options(zlkw_fake7z_${fake} PRIVATE -Wl,--kill-at)
        endif()
    endforeach()
    target_compile_definitions(zlkw_fake7z_virtual PRIVATE FAKE_INTERFACE_TYPE=1)
    target_compile_definitions(zlkw_fake7z_codecs PRIVATE FAKE_INTERFACE_TYPE=0)
endfunction()
