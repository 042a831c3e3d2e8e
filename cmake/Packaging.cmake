# What `cmake --install` lays out and what `cpack -G DEB` packs (see
# scripts/package): one self-contained program directory with the client,
# the support tool, the 7-Zip library, the icons and a sample zlkw.ini.
#
# The programs find everything beside their own file: the host system's
# System.ini, zlkw.ini, 7z.so. They refuse to run anywhere but next to
# System.ini, so no system-wide place (/usr/bin) would ever be their home:
# the package puts them into a directory of their own, /opt/zlkw/ by the
# Filesystem Hierarchy Standard's rule for add-on software, and the shop
# copies them from there into the host system's directory (README.md,
# "Installing in a shop"). A symbolic link does not do: the program's
# directory comes from /proc/self/exe, where the kernel has already
# resolved the link to /opt/zlkw/.
#
# The stand-in backup service stays out: it exists for the tests and the
# demo, a shop talks to the vendor's service.

install(TARGETS zlkw zlkw-tool RUNTIME DESTINATION .)

# The copy zlkw_place_7z_library put beside the client, that is Debian's
# library unmodified (7-Zip, GNU LGPL). Without it the client downloads the
# library on its first upload and checks its SHA-256.
if(EXISTS ${ZLKW_SYSTEM_7Z_LIBRARY})
    install(FILES $<TARGET_FILE_DIR:zlkw>/${ZLKW_7Z_LIBRARY_NAME} DESTINATION .)
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/app/icons/ DESTINATION icons FILES_MATCHING PATTERN "*.svg")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zlkw.ini DESTINATION .)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zlkw)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "翎舟")
set(CPACK_PACKAGE_CONTACT "翎舟 support <support@zlkw.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/zlkw)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "琥珀岗哨--数据保险柜: daily backup of a shop's Firebird database")
set(CPACK_PACKAGE_DESCRIPTION "The client snapshots the host system's Firebird database every day at a \
set time or on request, packs it into a 7z archive and uploads it to the vendor's backup service. \
The programs in /opt/zlkw are copied next to the host system's System.ini.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The installed programs carry no debug information; the build tree keeps it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# What the programs load besides what dpkg-shlibdeps finds in their ELF
# headers: the X11 platform plugin, the SQL drivers of the transfer
# database (QODBC with FreeTDS, or QSQLITE for a file), and the Firebird
# tools the snapshot runs (gfix, gbak with the embedded engine); and
# p7zip-full, the origin of the 7z.so copied here, which brings its licence
# and the library to copy again should the shop's copy go missing. The
# library list repeats the linked Qt modules so that the dependency holds
# even where shlibdeps is off.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), \
libqt6sql6 (>= 6.4), libqt6xml6 (>= 6.4), libqt6svg6 (>= 6.4), qt6-qpa-plugins, \
libqt6sql6-odbc, libqt6sql6-sqlite, tdsodbc, libsqlite3-0, \
firebird3.0-utils, firebird3.0-server-core, p7zip-full")
# The window's texts are Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")

include(CPack)
