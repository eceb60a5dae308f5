# The Debian package of the shipped folder, built from this build by
#   scripts/package (which installs what it needs first), or
#   cmake --build build --target package
# It holds whatever build/dist holds, under /usr/lib/pixshrink, the command
# pixshrink and its manual page, the menu entry, the icon and the file
# managers' actions.

set(PACKAGE_DOC_DIR share/doc/pixshrink)

# Modes of their own, not the build tree's: a build under the umask 0002 of
# Debian 13's users would otherwise ship group-writable programs.
install(DIRECTORY ${DIST_DIR}/ DESTINATION lib/pixshrink
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        FILES_MATCHING PATTERN "*"
        PATTERN "*.exe" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE
        PATTERN "installer" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Only installed targets are stripped by CMake; the shipped folder's programs
# are files to it, so the package strips every ELF file among them here.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB shipped \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/pixshrink/*\")
    foreach(file IN LISTS shipped)
      file(READ \"\${file}\" magic LIMIT 4 HEX)
      if(magic STREQUAL \"7f454c46\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${file}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()")
# The command runs the shipped Pixshrink.exe, which reads what a user's own
# install folder lacks from /usr/lib/pixshrink, where the link leads.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ../lib/pixshrink/Pixshrink.exe ${CMAKE_BINARY_DIR}/packaging/pixshrink SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/pixshrink DESTINATION bin)

configure_file(packaging/pixshrink.1 ${CMAKE_BINARY_DIR}/packaging/pixshrink.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/pixshrink.1.gz
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/pixshrink.1 > ${CMAKE_BINARY_DIR}/packaging/pixshrink.1.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/pixshrink.1
  COMMENT "Compressing the manual page")
add_custom_target(package_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/pixshrink.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/pixshrink.1.gz DESTINATION share/man/man1)

# The menu entry opens the settings menu; it claims no file types, so that
# Pixshrink never becomes the opener of photos. Images and folders reach it
# through each file manager's own actions.
install(FILES dist/pixshrink.desktop DESTINATION share/applications)
install(FILES dist/pixshrink.svg DESTINATION share/icons/hicolor/scalable/apps)
# Each entry twice: "Resize with Pixshrink", and beside it "... for sharing"
# (copies to send: --box 1920 --under 1MB --no-metadata).
install(FILES dist/file-managers/pixshrink-resize.desktop dist/file-managers/pixshrink-share.desktop
        DESTINATION share/kio/servicemenus)
install(FILES dist/file-managers/pixshrink-resize.nemo_action
              dist/file-managers/pixshrink-share.nemo_action DESTINATION share/nemo/actions)
install(FILES dist/file-managers/pixshrink-sendto.desktop
              dist/file-managers/pixshrink-share-sendto.desktop DESTINATION share/Thunar/sendto)
install(FILES dist/file-managers/pixshrink-resize-action.desktop
        DESTINATION share/file-manager/actions RENAME pixshrink-resize.desktop)
install(FILES dist/file-managers/pixshrink-share-action.desktop
        DESTINATION share/file-manager/actions RENAME pixshrink-share.desktop)
# Nautilus and Caja read scripts from each user's folder only: pixshrink
# --desktop-launcher links these there.
install(PROGRAMS "dist/file-managers/Resize with Pixshrink"
                 "dist/file-managers/Resize with Pixshrink for sharing" DESTINATION share/pixshrink)

set(PACKAGE_MAINTAINER "Pixshrink developers <pixshrink@example.org>" CACHE STRING
    "Maintainer of the Debian package")
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${PACKAGE_DOC_DIR})
install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME pixshrink)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixshrink)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS imagemagick)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resized JPEG copies of images and folders")
set(CPACK_PACKAGE_DESCRIPTION "Pixshrink makes a JPEG copy of each image given to it, fitted into a square
box (800x800 by default) with its aspect ratio kept, beside the original;
for a folder it makes a subfolder of such copies. Drop images on its
desktop launcher (pixshrink --desktop-launcher puts it there), choose
Resize with Pixshrink in a file manager (Dolphin, Nemo, Thunar's Send To,
PCManFM, Caja, Nautilus), or run pixshrink with the names; without names
it shows a settings menu. Resize with Pixshrink for sharing, beside it,
makes copies to send: each under 1 MB, without the place where a photo was
taken or other metadata (pixshrink --box, --under, --no-metadata). It
never becomes the program that opens images.

The image work is done by ImageMagick.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack_checks.cmake)
include(CPack)
